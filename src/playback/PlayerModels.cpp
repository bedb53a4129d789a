/*
 * Turns engine tracks, chapters and live channels into rows for QML views. Each derived model
 * builds one value list per row, in the order of the roles given to its constructor, and hands the
 * result to setRows, which compares, stores and announces it. The track model also remembers the
 * entries it does not list, because selection indexes follow the engine's list and not the visible
 * rows.
 */
#include "PlayerModels.h"

RowListModel::RowListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
}

void RowListModel::setRows(const QList<QVariantList> &rows)
{
    // Equal rows end here without a model reset, so views keep their delegates when the same list
    // arrives again.
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Custom roles start at Qt::UserRole + 1, so Qt::UserRole + 2 gives column 1, which is trackId
    // in the track model. A role that belongs to no column falls outside the row, and value() then
    // returns an invalid QVariant.
    const int column = role == Qt::DisplayRole ? 0 : role - (Qt::UserRole + 1);
    return m_rows[index.row()].value(column);
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}

TrackListModel::TrackListModel(bool subtitles, QObject *parent)
    : RowListModel({"trackIndex", "trackId", "name"}, parent), m_subtitles(subtitles)
{
}

void TrackListModel::setEngineTracks(const QVariantList &tracks)
{
    m_ids.clear();
    m_tracks.clear();
    m_engineSelected = -1;
    QList<QVariantList> rows;
    for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap t = tracks[i].toMap();
        const QString id = t.value(QStringLiteral("id")).toString();
        // The id is stored before unnamed entries are skipped: with "auto", "no" and one real
        // track, the single row has trackIndex 2 and idAt(2) finds its id.
        m_ids.append(id);
        if (m_engineSelected < 0 && t.value(QStringLiteral("selected")).toBool())
            m_engineSelected = i;
        const QString name = PlayerTracks::displayName(t, i, m_subtitles);
        if (name.isEmpty())
            continue;
        m_tracks.append({i, id, name});
        rows.append({i, id, name});
    }
    setRows(rows);
}

ChapterListModel::ChapterListModel(QObject *parent) : RowListModel({"title", "start", "startText"}, parent) {}

void ChapterListModel::setChapters(const QList<VideoChapter> &chapters)
{
    m_chapters = chapters;
    QList<QVariantList> rows;
    for (const VideoChapter &c : chapters)
        rows.append({c.title, c.startSeconds, PlayerTracks::formatDuration(c.start() / 1000)});
    setRows(rows);
}

ChannelListModel::ChannelListModel(QObject *parent) : RowListModel({"name", "url", "logo", "epgId"}, parent) {}

void ChannelListModel::setChannels(const QList<LiveChannel> &channels)
{
    m_channels = channels;
    QList<QVariantList> rows;
    for (const LiveChannel &c : channels)
        rows.append({c.name, c.url, c.logo.value_or(QString()), c.epgId});
    setRows(rows);
}
