/*
 * Fetches six poster rows and the user's personal lists side by side and publishes each answer to
 * QML as it arrives. reload() puts everything into its loading state and starts seven independent
 * coroutines; finishOne() counts them down until loaded() fires. A generation number, raised by
 * each load, lets a late answer from an earlier load recognise itself and leave without touching
 * anything. The coroutines hold the controller through a QPointer and check it after the await,
 * since it may be destroyed while they wait. TraktListEntries follows the same pattern for the
 * contents of one list.
 */
#include "LibraryController.h"

#include "HomeMappers.h"
#include "SettingsService.h"
#include "Tasks.h"
#include "TraktService.h"

#include <QDebug>

using HomeMappers::TitleKind;

LibraryRow::LibraryRow(QString title, int order, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_order(order)
{
}

// Drops the old posters too, so the row does not show the previous load's items while it waits.
void LibraryRow::setLoading()
{
    m_state = Loading;
    m_error.clear();
    m_posters.setItems({});
    Q_EMIT changed();
}

void LibraryRow::setFailed(const QString &error)
{
    m_state = Failed;
    m_error = error;
    m_posters.setItems({});
    Q_EMIT changed();
}

void LibraryRow::setAnswer(const std::optional<QList<PosterItem>> &items)
{
    // Only a missing optional becomes NoAnswer; an empty list is a valid answer and gives Ready.
    m_state = items ? Ready : NoAnswer;
    m_error.clear();
    m_posters.setItems(items.value_or(QList<PosterItem>()));
    Q_EMIT changed();
}

int TraktListsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TraktListsModel::data(const QModelIndex &index, int role) const
{
    // Refuses a stale or foreign index, so at() below is not reached with a row outside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e.name;
    case ListIdRole: return e.listId;
    // Places the lists between the fixed rows: the third one gets 10 + 2 = 12, after the
    // watchlists at 3 and 4 and before the recommendations at 100 and 101. Up to 90 lists fit in
    // that gap.
    case OrderRole: return 10 + index.row();
    }
    return {};
}

QHash<int, QByteArray> TraktListsModel::roleNames() const
{
    return {{NameRole, "name"}, {ListIdRole, "listId"}, {OrderRole, "order"}};
}

void TraktListsModel::setEntries(QList<Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    Q_EMIT countChanged();
}

LibraryController::LibraryController(QObject *parent)
    : QObject(parent),
      m_movieHistory(QStringLiteral("Historie filmů"), 1, this),
      m_showHistory(QStringLiteral("Historie seriálů"), 2, this),
      m_movieWatchlist(QStringLiteral("Watchlist filmy"), 3, this),
      m_showWatchlist(QStringLiteral("Watchlist seriály"), 4, this),
      m_movieRecs(QStringLiteral("Doporučené filmy"), 100, this),
      m_showRecs(QStringLiteral("Doporučené seriály"), 101, this)
{
    // With `this` as context the connection ends with the controller. While the tab is inactive,
    // reload() returns without doing anything.
    connect(&TraktService::instance(), &TraktAccount::tokenRefreshed, this, [this] {
        qInfo().noquote() << QStringLiteral("TraktSection: Token refreshed, reloading...");
        reload();
    });
}

void LibraryController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    // Going inactive does not cancel running requests: the generation stays the same, so their
    // answers still land in the rows.
    if (m_active)
        reload();
}

void LibraryController::finishOne(int generation)
{
    // A request of an older load must not lower the counter, which by now belongs to the newer
    // load.
    if (generation != m_generation)
        return;
    --m_pending;
    Q_EMIT pendingChanged();
    if (m_pending == 0)
        Q_EMIT loaded();
}

void LibraryController::reload()
{
    if (!m_active)
        return;
    const int generation = ++m_generation;
    // Six rows plus the personal lists. This must match the number of coroutines started below, or
    // loaded() would come early or not at all. It is set before the first start because a
    // coroutine that never suspends calls finishOne() at once.
    m_pending = 7;
    Q_EMIT pendingChanged();

    enum class Source { History, Watchlist, Recommendations };
    struct Request { LibraryRow *row; Source source; TitleKind kind; };
    const QList<Request> requests = {
        {&m_movieHistory, Source::History, TitleKind::Movies},
        {&m_showHistory, Source::History, TitleKind::Shows},
        {&m_movieWatchlist, Source::Watchlist, TitleKind::Movies},
        {&m_showWatchlist, Source::Watchlist, TitleKind::Shows},
        {&m_movieRecs, Source::Recommendations, TitleKind::Movies},
        {&m_showRecs, Source::Recommendations, TitleKind::Shows},
    };
    for (const Request &r : requests)
        r.row->setLoading();
    m_listsLoading = true;
    m_listsError.clear();
    m_lists.setEntries({});
    Q_EMIT listsChanged();

    for (const Request &request : requests) {
        // The values travel as parameters, which are copied into the coroutine frame; captures
        // would be gone with the temporary lambda while the coroutine still waits.
        fireAndForget([](QPointer<LibraryController> self, int generation, Request request) -> QCoro::Task<> {
            SettingsService &settings = SettingsService::instance();
            const QString kind = request.kind == TitleKind::Movies ? QStringLiteral("movies") : QStringLiteral("shows");
            std::optional<QJsonArray> answer;
            QString error;
            try {
                switch (request.source) {
                case Source::History: answer = co_await settings.getTraktHistory(kind); break;
                case Source::Watchlist: answer = co_await settings.getTraktWatchlist(kind); break;
                case Source::Recommendations: answer = co_await settings.getTraktRecommendations(kind); break;
                }
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            // request.row points into the controller, so it may be used only after this check.
            if (!self || self->m_generation != generation)
                co_return;
            if (!error.isEmpty())
                request.row->setFailed(error);
            else if (!answer)
                request.row->setAnswer(std::nullopt);
            else
                request.row->setAnswer(HomeMappers::mapTitles(answer, request.kind));
            self->finishOne(generation);
        }(QPointer<LibraryController>(this), generation, request), "TraktSection");
    }

    fireAndForget([](QPointer<LibraryController> self, int generation) -> QCoro::Task<> {
        QJsonArray lists;
        QString error;
        try {
            lists = co_await TraktService::instance().getLists();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self || self->m_generation != generation)
            co_return;
        QList<TraktListsModel::Entry> entries;
        for (const QJsonValue &v : std::as_const(lists)) {
            const QJsonObject list = v.toObject();
            entries.append({list.value(QStringLiteral("name")).toString(), HomeMappers::listIdentifier(list)});
        }
        // After a failed request `lists` is still empty, so the model stays empty and only the
        // error text tells this apart from a user without lists. Either way the request counts as
        // finished.
        self->m_lists.setEntries(entries);
        self->m_listsLoading = false;
        self->m_listsError = error;
        Q_EMIT self->listsChanged();
        self->finishOne(generation);
    }(QPointer<LibraryController>(this), generation), "TraktSection");
}

void TraktListEntries::setListId(const QString &id)
{
    if (id == m_listId)
        return;
    m_listId = id;
    Q_EMIT listIdChanged();
    // When the id changes from A to B while A is loading, A's late answer carries the old number
    // and is dropped.
    const int generation = ++m_generation;
    m_loading = true;
    m_posters.setItems({});
    Q_EMIT changed();
    fireAndForget([](QPointer<TraktListEntries> self, int generation, QString id) -> QCoro::Task<> {
        const QJsonArray entries = co_await TraktService::instance().getListItems(id);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_posters.setItems(HomeMappers::mapListEntries(entries));
        self->m_loading = false;
        Q_EMIT self->changed();
    }(QPointer<TraktListEntries>(this), generation, id), "TraktSection");
}
