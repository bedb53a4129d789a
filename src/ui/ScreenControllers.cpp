/*
 * Runs the screens' Trakt and catalogue requests as coroutines and reports their outcome through
 * signals. A login moves from busy (waiting for a code) to polling (code shown, waiting for
 * tokens) and then to a created and selected profile. The coroutines hold their owner through a
 * QPointer and test it after waiting, before touching its fields. Import progress is separate: it
 * is copied only when refresh() is called.
 */
#include "ScreenControllers.h"

#include "ProfileService.h"
#include "UiBackends.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <stdexcept>

namespace {
// Kept as UTF-8 bytes because exceptions carry plain char text; the handlers turn it back with
// fromUtf8().
constexpr auto kNoTrakt = "Služba Trakt není dostupná";

// Throws when the value is missing or not a number, since toInt() alone would quietly turn it into
// 0 and polling would start with that.
int requiredInt(const QJsonObject &reply, const char *key)
{
    const QJsonValue v = reply.value(QLatin1String(key));
    if (!v.isDouble())
        throw std::runtime_error(std::string("Chybí hodnota \"") + key + "\" v odpovědi Traktu");
    return v.toInt();
}
} // namespace

// A separate struct so that the header can befriend it without naming coroutine types; it writes
// DeviceLogin's private fields directly.
struct DeviceLoginRun
{
    static QCoro::Task<> run(QPointer<DeviceLogin> self)
    {
        try {
            TraktGateway *trakt = UiBackends::trakt();
            if (!trakt)
                throw std::runtime_error(kNoTrakt);
            const std::optional<QJsonObject> reply = co_await trakt->startDeviceFlow();
            // The screen may have been closed during the wait, which clears the pointer.
            if (!self)
                co_return;
            if (!reply) {
                self->m_busy = false;
                Q_EMIT self->stateChanged();
                Q_EMIT self->noAnswer();
                co_return;
            }
            self->m_userCode = reply->value(QLatin1String("user_code")).toString();
            self->m_verificationUrl = reply->value(QLatin1String("verification_url")).toString();
            // Both flags change before one stateChanged(), so bindings never see a state that is
            // neither busy nor polling. The code is stored by then too, ready for handlers of
            // codeReady().
            self->m_busy = false;
            self->m_polling = true;
            Q_EMIT self->stateChanged();
            Q_EMIT self->codeReady();
            const QString deviceCode = reply->value(QLatin1String("device_code")).toString();
            // Read inside the try block, so an unusable reply ends in failed() even though the
            // code has already been shown.
            const int interval = requiredInt(*reply, "interval");
            const int expiresIn = requiredInt(*reply, "expires_in");
            const std::optional<QJsonObject> tokens = co_await trakt->pollDeviceFlow(deviceCode, interval, expiresIn);
            if (!self)
                co_return;
            if (!tokens) {
                self->m_polling = false;
                Q_EMIT self->stateChanged();
                Q_EMIT self->expired();
                co_return;
            }
            // The owner is not tested between these two steps: once tokens have arrived, the
            // profile is created and selected even if the screen has gone. Only the signals are
            // then left out.
            const AppProfile profile = co_await ProfileService::instance().createProfileFromTrakt(*tokens);
            co_await ProfileService::instance().selectProfile(profile);
            if (!self)
                co_return;
            self->m_polling = false;
            self->m_loggedIn = true;
            Q_EMIT self->stateChanged();
            Q_EMIT self->succeeded();
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            // The exception may come from either phase, so both flags are cleared.
            self->m_busy = false;
            self->m_polling = false;
            Q_EMIT self->stateChanged();
            Q_EMIT self->failed(QString::fromUtf8(e.what()));
        }
    }
};

void DeviceLogin::start()
{
    if (m_busy)
        return;
    // Must be set before run(), which executes at once up to its first suspension: without a
    // gateway, failed() is emitted before start() returns.
    m_busy = true;
    m_polling = false;
    m_userCode.clear();
    m_verificationUrl.clear();
    Q_EMIT stateChanged();
    DeviceLoginRun::run(this);
}

void DeviceLogin::reset()
{
    // While a code is being requested there is nothing shown to forget, and the running login
    // still owns the state.
    if (m_busy)
        return;
    m_polling = false;
    m_userCode.clear();
    m_verificationUrl.clear();
    Q_EMIT stateChanged();
}

// ------------------------------------------------------------ profile import
void ProfileImport::start()
{
    [](QPointer<ProfileImport> self) -> QCoro::Task<> {
        TraktGateway *trakt = UiBackends::trakt();
        if (!trakt) {
            if (self)
                Q_EMIT self->failed(QString::fromUtf8(kNoTrakt));
            co_return;
        }
        try {
            const QVariantMap result = co_await trakt->importFromTrakt();
            // Keys absent from the result read as false and an empty message.
            if (self)
                Q_EMIT self->finished(result.value("success").toBool(), result.value("message").toString());
        } catch (const std::exception &e) {
            if (self)
                Q_EMIT self->failed(QString::fromUtf8(e.what()));
        }
    }(this);
}

void ProfileImport::refresh()
{
    TraktGateway *trakt = UiBackends::trakt();
    // Having no gateway is treated like having no progress, so repeated refreshes stay silent
    // instead of failing.
    const auto progress = trakt ? trakt->currentSyncProgress() : std::nullopt;
    if (!progress)
        return; // keep the last known record
    m_hasProgress = true;
    m_phase = progress->value("phase").toString();
    m_movies = progress->value("importedMovies").toInt();
    m_episodes = progress->value("importedEpisodes").toInt();
    Q_EMIT progressChanged();
}

// ------------------------------------------------------------ poster details
void PosterDetails::setType(const QString &t)
{
    if (t == m_type)
        return;
    m_type = t;
    Q_EMIT requestChanged();
}

void PosterDetails::setTmdbId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    Q_EMIT requestChanged();
}

void PosterDetails::fetch()
{
    CatalogueGateway *catalogue = UiBackends::catalogue();
    // The id is 0 until it is set, so a card without one sends no request.
    if (!catalogue || m_id <= 0)
        return;
    [](QPointer<PosterDetails> self, CatalogueGateway *catalogue, QString type, int id) -> QCoro::Task<> {
        const std::optional<QString> path = co_await catalogue->posterPath(type, id);
        // No value means no answer and changes nothing, whereas an empty path is an answer and
        // still sets m_fetched.
        if (!self || !path)
            co_return;
        self->m_fetched = true;
        self->m_url = UiBackends::tmdbImageUrl(*path, QStringLiteral("w342"));
        Q_EMIT self->resultChanged();
    }(this, catalogue, m_type, m_id);
}
