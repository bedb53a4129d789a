/*
 * Shows which of the user's Trakt lists hold one title and changes those lists on request. load()
 * asks the service for the watchlist and each personal list and replaces all rows at once; add and
 * remove only change the mark of the row concerned, while create and deleteList load everything
 * again after a success. Each action is a coroutine that raises a busy flag, waits for the service
 * and stops if the controller is gone by then. QML has to set the title's properties before it
 * calls load, add or remove, as these read them at their start.
 */
#include "TraktListsController.h"

#include "Tasks.h"
#include "TraktService.h"
#include "UiKit.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The title's TMDB id in a watchlist or list item: the object under the key
// the item's "type" names ("movie", "show").
bool holdsTitle(const QJsonValue &value, int tmdbId)
{
    // With {"type": "movie", "movie": {"ids": {"tmdb": 42}}} the id is looked up under "movie". A
    // missing step yields an empty object, so an incomplete item ends as an undefined id and not
    // as an error.
    const QJsonObject item = value.toObject();
    const QJsonObject object = item.value(item.value("type"_L1).toString()).toObject();
    const QJsonValue id = object.value("ids"_L1).toObject().value("tmdb"_L1);
    // An id of 0 means that no title is set. It must not match, because toInteger also gives 0 for
    // a value that is not a number.
    return tmdbId > 0 && !id.isNull() && !id.isUndefined() && id.toInteger() == tmdbId;
}

bool holdsTitle(const QJsonArray &items, int tmdbId)
{
    for (const QJsonValue &v : items)
        if (holdsTitle(v, tmdbId))
            return true;
    return false;
}

} // namespace

QVariant TraktListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TraktListEntry &entry = m_items.at(index.row());
    switch (role) {
    case EntryIdRole: return entry.entryId;
    case NameRole: return entry.name;
    case SubtitleRole: {
        QStringList parts;
        if (!entry.description.isEmpty())
            parts << entry.description;
        // The watchlist's -1 leaves the number out. A description "Sci-fi" with 3 items reads
        // "Sci-fi • 3 položky"; without a description only the count remains.
        if (entry.count >= 0)
            parts << TraktListsController::countText(entry.count);
        return parts.join(u" • "_s);
    }
    case ContainsRole: return entry.contains;
    // Only a list that was empty when loaded qualifies. The watchlist, with its count of -1, never
    // does.
    case DeletableRole: return entry.count == 0;
    default: return {};
    }
}

QHash<int, QByteArray> TraktListModel::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"}, {ContainsRole, "contains"},
            {DeletableRole, "deletable"}};
}

void TraktListModel::setItems(QList<TraktListEntry> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

// Changes the mark in place and announces that role alone, so the view keeps its rows and
// position, which a reset would not ensure. The loop does not stop at the first match: rows
// sharing an id all change.
void TraktListModel::setContains(const QString &entryId, bool contains)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items[row].entryId != entryId)
            continue;
        m_items[row].contains = contains;
        Q_EMIT dataChanged(index(row), index(row), {ContainsRole});
    }
}

TraktListsController::TraktListsController(QObject *parent) : QObject(parent) {}

QString TraktListsController::countText(int count)
{
    // Czech has three forms here: one for 1, one for 2 to 4, and one for 0 and from 5 on, so 22
    // gives "22 položek".
    if (count == 1)
        return u"1 položka"_s;
    if (count >= 2 && count <= 4)
        return u"%1 položky"_s.arg(count);
    return u"%1 položek"_s.arg(count);
}

QString TraktListsController::entryIdOf(const QJsonObject &list)
{
    const QJsonObject ids = list.value("ids"_L1).toObject();
    const QJsonValue slug = ids.value("slug"_L1);
    if (slug.isString())
        return slug.toString();
    const QJsonValue trakt = ids.value("trakt"_L1);
    // toInteger keeps all digits; as a double, 1234567 would be printed as "1.23457e+06".
    if (trakt.isDouble())
        return QString::number(trakt.toInteger());
    if (trakt.isString())
        return trakt.toString();
    return list.value("name"_L1).toString();
}

QJsonObject TraktListsController::item() const
{
    QJsonObject item{{u"ids"_s, QJsonObject{{u"tmdb"_s, m_tmdbId}}}};
    // A title that was never set is left out, while one that is empty but set is sent.
    if (!m_title.isNull())
        item.insert(u"title"_s, m_title);
    item.insert(u"year"_s, m_year);
    return item;
}

void TraktListsController::setLoading(bool loading)
{
    // m_loading starts as true, so the first load() emits no signal here.
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void TraktListsController::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    Q_EMIT creatingChanged();
}

void TraktListsController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorTextChanged();
}

void TraktListsController::load()
{
    setLoading(true);
    setError({});
    fireAndForget([](QPointer<TraktListsController> self) -> QCoro::Task<> {
        TraktService &trakt = TraktService::instance();
        // Read before the first wait, so the whole load works for one title even if QML changes
        // the properties meanwhile. self needs no test yet, because the coroutine runs inside
        // load() up to its first suspension.
        const QString kind = self->m_kind;
        const int tmdbId = self->m_tmdbId;
        const QJsonArray lists = co_await trakt.getLists();
        if (!self)
            co_return;
        const std::optional<QJsonArray> watchlist = co_await trakt.getWatchlist(kind);
        if (!self)
            co_return;
        QList<TraktListEntry> entries;
        // A watchlist that comes back without a value counts as empty: its row still stands first,
        // but unmarked.
        entries.append({u"watchlist"_s, u"Watchlist"_s, u"Váš hlavní Trakt watchlist"_s, -1,
                        holdsTitle(watchlist.value_or(QJsonArray()), tmdbId)});
        // One list after another.
        for (const QJsonValue &value : lists) {
            const QJsonObject list = value.toObject();
            const QString entryId = entryIdOf(list);
            // One request for each list yields both its count and whether it holds the title.
            // Three lists thus make five calls, with the two above.
            const QJsonArray items = co_await trakt.getListItems(entryId);
            if (!self)
                co_return;
            entries.append({entryId, list.value("name"_L1).toString(), list.value("description"_L1).toString(),
                            int(items.size()), holdsTitle(items, tmdbId)});
        }
        // The rows are replaced only when all lists have been read; until then the view keeps the
        // previous ones.
        self->m_lists.setItems(std::move(entries));
        self->setLoading(false);
    }(this), "TraktLists");
}

void TraktListsController::add(const QString &entryId)
{
    setLoading(true);
    fireAndForget([](QPointer<TraktListsController> self, QString entryId) -> QCoro::Task<> {
        // The title is put together before the wait, so a later change of the properties cannot
        // alter what is added.
        const QJsonObject item = self->item();
        const QString kind = self->m_kind;
        const TraktListResult result = co_await TraktService::instance().addToList(entryId, item, kind);
        if (!self)
            co_return;
        // The mark follows the service's answer, so a failed attempt leaves the row as it was.
        if (result)
            self->m_lists.setContains(entryId, true);
        self->setLoading(false);
        UiKit::instance().showMessage(result ? u"Přidáno do seznamu."_s : result.message(u"Chyba při přidávání."_s));
    }(this, entryId), "TraktLists");
}

void TraktListsController::remove(const QString &entryId)
{
    setLoading(true);
    fireAndForget([](QPointer<TraktListsController> self, QString entryId) -> QCoro::Task<> {
        const QJsonObject item = self->item();
        const QString kind = self->m_kind;
        const bool removed = co_await TraktService::instance().removeFromList(entryId, item, kind);
        if (!self)
            co_return;
        if (removed)
            self->m_lists.setContains(entryId, false);
        self->setLoading(false);
        UiKit::instance().showMessage(removed ? u"Odebráno ze seznamu."_s : u"Chyba při odebírání."_s);
    }(this, entryId), "TraktLists");
}

void TraktListsController::create(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A second call while one is running is ignored, so a double press does not create the list
    // twice.
    if (trimmed.isEmpty() || m_creating)
        return;
    setCreating(true);
    fireAndForget([](QPointer<TraktListsController> self, QString trimmed) -> QCoro::Task<> {
        const TraktListResult result = co_await TraktService::instance().createList(trimmed);
        if (!self)
            co_return;
        // Lowered before listCreated is emitted, so a handler of that signal could already create
        // the next list.
        self->setCreating(false);
        if (result) {
            // Emitted before the reload, so the name field empties without waiting for the lists.
            Q_EMIT self->listCreated();
            self->load();
        } else if (result.accountLimit()) {
            UiKit::instance().showMessage(result.message({}));
        }
    }(this, trimmed), "TraktLists");
}

void TraktListsController::deleteList(const QString &entryId)
{
    setLoading(true);
    fireAndForget([](QPointer<TraktListsController> self, QString entryId) -> QCoro::Task<> {
        const bool deleted = co_await TraktService::instance().deleteList(entryId);
        if (!self)
            co_return;
        if (deleted) {
            UiKit::instance().showMessage(u"Seznam byl odstraněn."_s);
            // Loading is still raised here and load() lowers it once the rows are in. Only the
            // failure branch has to lower it itself.
            self->load();
        } else {
            self->setLoading(false);
            UiKit::instance().showMessage(u"Chyba při odstraňování seznamu."_s);
        }
    }(this, entryId), "TraktLists");
}
