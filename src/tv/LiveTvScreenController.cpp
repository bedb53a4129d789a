/*
 * Loads the channel list asynchronously and derives what the live TV screen shows: sorted category
 * rows, the filtered channels and the cards built from them. A load runs through reload, load and
 * setChannels, and a generation number lets only the newest one deliver. Picking a category
 * filters the full list again without a new fetch. The filter also records each shown channel's
 * position in the full list, so a playback request can carry all channels and still point at the
 * chosen one.
 */
#include "LiveTvScreenController.h"

#include "LiveTvService.h"
#include "Tasks.h"

#include <algorithm>

int CategoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {{NameRole, "name"}, {IconRole, "icon"}, {SelectedRole, "selected"}};
}

QVariant CategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case NameRole:
        return name;
    case IconRole:
        return iconFor(name);
    case SelectedRole:
        return name == m_selected;
    }
    return {};
}

void CategoryListModel::setNames(const QStringList &names)
{
    if (names == m_names)
        return;
    const bool countChanges = names.size() != m_names.size();
    beginResetModel();
    m_names = names;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void CategoryListModel::setSelected(const QString &name)
{
    if (name == m_selected)
        return;
    // Both the old and the new selection change their role, so the whole range is reported instead
    // of looking up the two rows.
    m_selected = name;
    if (!m_names.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_names.size()) - 1), {SelectedRole});
}

namespace {
// Lower case without diacritics ("Zprávy" -> "zpravy").
QString folded(const QString &text)
{
    QString out;
    // Decomposition splits a letter such as "á" into "a" and a combining mark, which is then
    // dropped. Case is untouched, so the caller passes text already in lower case.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out;
}
} // namespace

QString CategoryListModel::iconFor(const QString &category)
{
    // Words are looked for as written and without diacritics, so "zprav"
    // finds "Zprávy" while "děti" still does not find "Dětské".
    const QString name = category.toLower();
    const QString plain = folded(name);
    struct Rule
    {
        QStringList words;
        const char *icon;
    };
    // The first matching rule wins, so the order decides: a name with both "film" and "dokument"
    // gets "movie".
    static const Rule rules[] = {
        {{QStringLiteral("film")}, "movie"},
        {{QStringLiteral("sport")}, "sports_soccer"},
        {{QStringLiteral("dokument")}, "public"},
        {{QStringLiteral("děti"), QStringLiteral("kids")}, "child_care"},
        {{QStringLiteral("hudba")}, "music_note"},
        {{QStringLiteral("zprav")}, "newspaper"},
    };
    for (const Rule &rule : rules) {
        for (const QString &word : rule.words) {
            if (name.contains(word) || plain.contains(word))
                return QString::fromLatin1(rule.icon);
        }
    }
    return QStringLiteral("tv");
}

LiveTvScreenController::LiveTvScreenController(QObject *parent) : LiveTvScreenController(nullptr, parent) {}

// m_service is declared before m_cards, so it is already set when service() picks the service for
// the cards.
LiveTvScreenController::LiveTvScreenController(LiveTvService *service, QObject *parent)
    : QObject(parent), m_service(service), m_cards(&this->service())
{
    connect(&this->service(), &LiveTvService::guideUpdated, &m_cards, &ChannelCardModel::forgetProgrammes);
    reload();
}

LiveTvService &LiveTvScreenController::service() const
{
    return m_service ? *m_service : LiveTvService::instance();
}

void LiveTvScreenController::reload()
{
    // m_loading starts out true, so the constructor's own reload emits nothing here.
    if (!m_loading) {
        m_loading = true;
        Q_EMIT loadingChanged();
    }
    fireAndForget(load(QPointer<LiveTvScreenController>(this), ++m_loadGeneration), "LiveTv");
}

// Static with a guarded pointer, because the controller can be destroyed while the fetch is
// suspended. After the wait, a gone controller or a newer generation ends the coroutine and the
// fetched list is dropped.
QCoro::Task<> LiveTvScreenController::load(QPointer<LiveTvScreenController> self, int generation)
{
    QList<LiveChannel> channels = co_await self->service().fetchChannels();
    if (!self || self->m_loadGeneration != generation)
        co_return;
    self->setChannels(std::move(channels));
}

void LiveTvScreenController::setChannels(QList<LiveChannel> channels)
{
    m_all = std::move(channels);
    QStringList names;
    for (const LiveChannel &c : std::as_const(m_all)) {
        if (c.group && !names.contains(*c.group))
            names.append(*c.group);
    }
    std::sort(names.begin(), names.end()); // code-unit order
    m_categories.setNames(names);
    applyFilter();
    // Cleared before the two signals below, so their handlers read the finished state.
    m_loading = false;
    Q_EMIT channelsChanged();
    Q_EMIT loadingChanged();
}

void LiveTvScreenController::selectCategory(const QString &name)
{
    std::optional<QString> wanted = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (wanted == m_selected)
        return;
    m_selected = std::move(wanted);
    m_categories.setSelected(m_selected.value_or(QString()));
    Q_EMIT selectedCategoryChanged();
    applyFilter();
}

void LiveTvScreenController::applyFilter()
{
    // Both lists are filled in step. With groups A, B, A and A selected, the indexes become 0 and
    // 2, so fullIndexOf(1) gives 2. A channel without a group is shown only while no category is
    // selected.
    m_shown.clear();
    m_shownIndexes.clear();
    for (int i = 0; i < m_all.size(); ++i) {
        const LiveChannel &c = m_all.at(i);
        if (!m_selected || c.group == m_selected) {
            m_shown.append(c);
            m_shownIndexes.append(i);
        }
    }
    m_cards.setChannels(m_shown);
    Q_EMIT shownChannelsChanged();
}

void LiveTvScreenController::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

int LiveTvScreenController::fullIndexOf(int shownIndex) const
{
    // An index out of range falls back to 0, the start of the full list.
    return shownIndex >= 0 && shownIndex < m_shownIndexes.size() ? m_shownIndexes.at(shownIndex) : 0;
}

PlaybackRequest LiveTvScreenController::requestFor(int shownIndex) const
{
    PlaybackRequest request;
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return request;
    const LiveChannel &c = m_shown.at(shownIndex);
    request.url = c.url;
    request.title = c.name;
    request.showTitle = c.name;
    request.logoUrl = c.logo.value_or(QString());
    request.isLive = true;
    request.channels = m_all;
    request.channelIndex = fullIndexOf(shownIndex);
    return request;
}
