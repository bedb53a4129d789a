#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

// The Trakt reports the progress tracker sends directly (start reports go
// through the watched service's outbound queue).
namespace TrackerReports {
bool isTraktLoggedIn();
// body is {"ids": {...}}; kind is "movie" or "episode".
QCoro::Task<void> pauseScrobble(QJsonObject body, QString kind, double percent);
QCoro::Task<void> stopScrobble(QJsonObject body, QString kind, double percent);
}
