/*
 * Forwards the login check and the pause and stop reports to the TraktService singleton; each
 * coroutine ends when the service's own task does.
 */
#include "TrackerReports.h"

#include "TraktService.h"

namespace TrackerReports {

bool isTraktLoggedIn()
{
    return TraktService::instance().isAuthenticated();
}

QCoro::Task<void> pauseScrobble(QJsonObject body, QString kind, double percent)
{
    co_await TraktService::instance().pauseScrobble(body, kind, percent);
}

QCoro::Task<void> stopScrobble(QJsonObject body, QString kind, double percent)
{
    co_await TraktService::instance().stopScrobble(body, kind, percent);
}

} // namespace TrackerReports
