/*
 * Turns TMDB JSON objects into rows for QML lists. Filling a model replaces its whole content
 * inside a model reset and then signals the count, while data() answers per row and role. The cast
 * and season models keep only the extracted values; the episode model keeps the JSON objects,
 * reads them on request and combines them with marks that are set separately.
 */
#include "DetailModels.h"

#include "TmdbService.h"

void CastListModel::setCast(const QList<QJsonObject> &cast)
{
    beginResetModel();
    m_rows.clear();
    for (const QJsonObject &member : cast) {
        // Tested before the append, so with 12 members the loop stops at the eleventh and ten rows
        // remain.
        if (m_rows.size() == kShown)
            break;
        const QString photo = member.value(QLatin1String("profile_path")).toString();
        m_rows.append({member.value(QLatin1String("name")).toString(),
                       photo.isEmpty() ? QString() : TmdbService::imageUrl(photo, QStringLiteral("w185"))});
    }
    endResetModel();
    Q_EMIT countChanged();
}

QVariant CastListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    return role == NameRole ? m_rows.at(index.row()).first : m_rows.at(index.row()).second;
}

void SeasonListModel::setSeasons(const QList<QJsonObject> &seasons)
{
    beginResetModel();
    m_numbers.clear();
    for (const QJsonObject &s : seasons) {
        const int n = s.value(QLatin1String("season_number")).toInt();
        // toInt() also gives 0 for a missing or non-numeric value, so such seasons are dropped
        // together with the specials.
        if (n != 0)
            m_numbers.append(n);
    }
    endResetModel();
    Q_EMIT countChanged();
}

QVariant SeasonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_numbers.size() || role != NumberRole)
        return {};
    return m_numbers.at(index.row());
}

// m_marks is left as it is, so a caller that switches to another season has to call setMarks() as
// well.
void EpisodeListModel::setEpisodes(const QList<QJsonObject> &episodes)
{
    beginResetModel();
    m_episodes = episodes;
    endResetModel();
    Q_EMIT countChanged();
}

void EpisodeListModel::setMarks(const SeasonMarks &marks)
{
    if (m_marks == marks)
        return;
    m_marks = marks;
    // An empty model has no first or last row to name in the signal; the marks are then simply
    // picked up when episodes arrive.
    if (!m_episodes.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_episodes.size()) - 1), {WatchedRole, ProgressRole});
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_episodes.size())
        return {};
    const QJsonObject &e = m_episodes.at(index.row());
    const int number = e.value(QLatin1String("episode_number")).toInt();
    switch (role) {
    case NumberRole: return number;
    case NameRole: return e.value(QLatin1String("name")).toString();
    case OverviewRole: return e.value(QLatin1String("overview")).toString();
    case StillRole: {
        const QString still = e.value(QLatin1String("still_path")).toString();
        return still.isEmpty() ? QString() : TmdbService::imageUrl(still, QStringLiteral("w780"));
    }
    // Marks are looked up by episode number, not by row, so gaps in the numbering do not shift
    // them.
    case WatchedRole: return m_marks.watched.contains(number);
    case ProgressRole: return m_marks.progress.value(number, 0.0);
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const
{
    return {{NumberRole, "episodeNumber"}, {NameRole, "name"},       {OverviewRole, "overview"},
            {StillRole, "stillUrl"},       {WatchedRole, "watched"}, {ProgressRole, "progress"}};
}
