/*
 * Feeds the channel cards from two stores: the ordered channel list and a hash of programmes keyed
 * by epgId. A card's request() inserts a Pending entry and queues its id; apply() takes the
 * batch's answer, marks the entries Loaded, signals the rows concerned and arms one timer for the
 * earliest due time. When that timer fires, entries that are due go back through the same queue.
 * Because the hash is separate from the rows, replacing the channel list keeps what was already
 * read.
 */
#include "ChannelCardModel.h"

#include "Tasks.h"

#include <QLocale>

namespace {
constexpr int kProgressTickMs = 30000;
// Guide queries see a programme as on air up to and including its end:
// ask again a moment after it.
constexpr qint64 kAfterEndMs = 1000;

QString hhmm(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}
} // namespace

ChannelCardModel::ChannelCardModel(LiveTvService *service, QObject *parent)
    : QAbstractListModel(parent),
      m_service(service),
      m_reads(this, [this](const QStringList &ids) { return m_service->readNowAndNext(ids); },
              [this](const QHash<QString, ChannelNowNext> &result, const QStringList &ids) { apply(result, ids); })
{
    m_refresh.setSingleShot(true);
    // Qt's default coarse timer may be off by 5% of its interval, which on a wait of an hour is up
    // to three minutes of a stale card.
    m_refresh.setTimerType(Qt::PreciseTimer);
    connect(&m_refresh, &QTimer::timeout, this, &ChannelCardModel::refreshEnded);
    m_progressTick.setInterval(kProgressTickMs);
    // data() computes progress on demand, so announcing the role is enough to move the bars. An
    // empty list is skipped because its last row would be -1.
    connect(&m_progressTick, &QTimer::timeout, this, [this] {
        if (!m_channels.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_channels.size()) - 1), {ProgressRole});
    });
    m_progressTick.start();
}

int ChannelCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_channels.size());
}

QHash<int, QByteArray> ChannelCardModel::roleNames() const
{
    return {{NameRole, "name"},         {LogoRole, "logo"},         {EpgIdRole, "epgId"},
            {LoadedRole, "loaded"},     {HasNowRole, "hasNow"},     {NowTitleRole, "nowTitle"},
            {ProgressRole, "progress"}, {HasNextRole, "hasNext"},   {NextTitleRole, "nextTitle"},
            {AccessibleRole, "accessibleText"}};
}

QVariant ChannelCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size())
        return {};
    const LiveChannel &c = m_channels.at(index.row());
    // A missing entry and a Pending one both count as not loaded, but a Pending entry may still
    // hold the programmes of an earlier read, which stay visible until the new ones arrive.
    const auto it = m_entries.constFind(c.epgId);
    const bool loaded = it != m_entries.cend() && it->state == State::Loaded;
    const std::optional<EpgProgram> now = it != m_entries.cend() ? it->programmes.now : std::nullopt;
    const std::optional<EpgProgram> next = it != m_entries.cend() ? it->programmes.next : std::nullopt;
    switch (role) {
    case NameRole:
        return c.name;
    case LogoRole:
        return c.logo.value_or(QString());
    case EpgIdRole:
        return c.epgId;
    case LoadedRole:
        return loaded;
    case HasNowRole:
        return now.has_value();
    case NowTitleRole:
        return now ? now->title : QString();
    case ProgressRole:
        return now ? now->progress() : 0.0;
    // A next programme alone does not count: without one on now this is false, even though
    // NextTitleRole still gives the title.
    case HasNextRole:
        return now.has_value() && next.has_value();
    case NextTitleRole:
        return next ? next->title : QString();
    // The "not available" text waits for a finished read, so a card still loading is announced by
    // its name alone.
    case AccessibleRole: {
        QString text = c.name;
        if (now)
            text += QStringLiteral(", %1, %2–%3").arg(now->title, hhmm(now->startTime), hhmm(now->endTime));
        else if (loaded)
            text += QStringLiteral(", Program není k dispozici");
        return text;
    }
    }
    return {};
}

void ChannelCardModel::setChannels(const QList<LiveChannel> &channels)
{
    const bool countChanges = channels.size() != m_channels.size();
    beginResetModel();
    // m_entries is left alone, so a channel that returns after a filter change shows its
    // programmes without another read.
    m_channels = channels;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void ChannelCardModel::request(int row)
{
    if (row < 0 || row >= m_channels.size())
        return;
    const QString &id = m_channels.at(row).epgId;
    if (m_entries.contains(id))
        return;
    // The Pending entry goes in before the read is queued and marks the id as taken: repeated
    // requests, or a second row with the same epgId, stop at the check above.
    m_entries.insert(id, Entry{});
    scheduleRead(id);
}

void ChannelCardModel::scheduleRead(const QString &epgId)
{
    if (m_service)
        m_reads.add(epgId);
}

void ChannelCardModel::apply(const QHash<QString, ChannelNowNext> &result, const QStringList &asked)
{
    QSet<QString> changed;
    // Walks the ids asked for, not the result, so a channel the guide has nothing for also becomes
    // Loaded, with empty programmes, instead of staying Pending.
    for (const QString &id : asked) {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            continue;
        it->state = State::Loaded;
        it->programmes = result.value(id);
        changed.insert(id);
    }
    rowsChangedFor(changed, {LoadedRole, HasNowRole, NowTitleRole, ProgressRole, HasNextRole, NextTitleRole,
                             AccessibleRole});
    armRefresh();
    Q_EMIT programmesRead();
}

void ChannelCardModel::rowsChangedFor(const QSet<QString> &epgIds, const QList<int> &roles)
{
    if (epgIds.isEmpty())
        return;
    // The scan does not stop at the first match, since several channels may share one epgId.
    for (int row = 0; row < m_channels.size(); ++row) {
        if (epgIds.contains(m_channels.at(row).epgId))
            Q_EMIT dataChanged(index(row), index(row), roles);
    }
}

namespace {
// When what a card shows stops being true: the end of the programme on now,
// or without one the start of the next.
std::optional<QDateTime> dueAt(const ChannelNowNext &p)
{
    if (p.now)
        return p.now->endTime;
    if (p.next)
        return p.next->startTime;
    return std::nullopt;
}
} // namespace

QDateTime ChannelCardModel::nextRefresh() const
{
    QDateTime earliest;
    for (const Entry &e : m_entries) {
        // A Pending entry still carries its old due time; counting it would fire the timer again
        // while its read is under way.
        if (e.state != State::Loaded)
            continue;
        const auto due = dueAt(e.programmes);
        if (due && (!earliest.isValid() || *due < earliest))
            earliest = *due;
    }
    return earliest;
}

void ChannelCardModel::armRefresh()
{
    const QDateTime due = nextRefresh();
    if (!due.isValid()) {
        m_refresh.stop();
        return;
    }
    // With an end at 20:00:00 and the clock at 19:59:30 the wait is 31000 ms. An overdue time
    // gives 0, and the cap of one day keeps the value within int; if the timer fires before
    // anything is due, refreshEnded() just arms it again.
    const qint64 wait = QDateTime::currentDateTime().msecsTo(due) + kAfterEndMs;
    m_refresh.start(int(std::clamp<qint64>(wait, 0, 24LL * 3600 * 1000)));
}

void ChannelCardModel::refreshEnded()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->state != State::Loaded)
            continue;
        const auto due = dueAt(it->programmes);
        if (due && *due <= now) {
            // Pending takes the entry out of nextRefresh() until apply() stores the new programmes
            // and arms the timer anew.
            it->state = State::Pending;
            scheduleRead(it.key());
        }
    }
    armRefresh();
}

void ChannelCardModel::forgetProgrammes()
{
    m_reads.reset();
    // The keys are copied first because clear() empties the hash they come from. Unlike a refresh
    // at a programme's end, this drops the old programmes at once.
    const QStringList known = m_entries.keys();
    m_entries.clear();
    m_refresh.stop();
    for (const QString &id : known) {
        m_entries.insert(id, Entry{});
        scheduleRead(id);
    }
}
