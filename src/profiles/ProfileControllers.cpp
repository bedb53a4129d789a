/*
 * Runs the Trakt device login and the first Trakt import behind the profile screens, as coroutines
 * that report back through fields and signals. A start method marks its controller busy and
 * launches the coroutine, which awaits the Trakt and profile services and then writes the outcome
 * into the controller. The coroutines hold the controller through a QPointer, because a screen may
 * destroy it during an await. Fields are set before stateChanged, and the outcome signal comes
 * last, so a handler reads finished state.
 */
#include "ProfileControllers.h"

#include "ProfileService.h"
#include "Tasks.h"
#include "TraktService.h"
#include "TraktSyncService.h"

#include <QJsonObject>
#include <QPointer>

#include <stdexcept>

namespace {
// Throws when the key is absent or holds another type: 5 passes, the string "5" does not. In the
// login the exception ends in DeviceLogin::fail().
int requiredInt(const QJsonObject &reply, const char *key)
{
    const QJsonValue v = reply.value(QLatin1String(key));
    if (!v.isDouble())
        throw std::runtime_error(std::string("Chybí hodnota \"") + key + "\" v odpovědi Traktu");
    return v.toInt();
}
} // namespace

struct DeviceLoginRun
{
    static QCoro::Task<> run(QPointer<DeviceLogin> self)
    {
        // Copied before the first await, since the choice is needed further down at a point where
        // the controller may already be gone.
        const bool selectsProfile = self->m_selectsProfile;
        try {
            TraktService &trakt = TraktService::instance();
            const std::optional<QJsonObject> reply = co_await trakt.startDeviceFlow();
            // The pointer turns null if the controller was destroyed during the await, so it is
            // tested again before the next member access.
            if (!self)
                co_return;
            if (!reply) {
                self->m_busy = false;
                self->m_errorText = QStringLiteral("Nepodařilo se navázat spojení s Trakt");
                Q_EMIT self->stateChanged();
                Q_EMIT self->noAnswer();
                co_return;
            }
            self->m_userCode = reply->value(QLatin1String("user_code")).toString();
            self->m_verificationUrl = reply->value(QLatin1String("verification_url")).toString();
            // Both flags change before the single stateChanged, so bindings go straight from
            // waiting for a code to waiting for the tokens.
            self->m_busy = false;
            self->m_polling = true;
            Q_EMIT self->stateChanged();
            Q_EMIT self->codeReady();
            const QString deviceCode = reply->value(QLatin1String("device_code")).toString();
            const int interval = requiredInt(*reply, "interval");
            const int expiresIn = requiredInt(*reply, "expires_in");
            const std::optional<QJsonObject> tokens = co_await trakt.pollDeviceFlow(deviceCode, interval, expiresIn);
            if (!self)
                co_return;
            // No tokens is an ordinary outcome with its own signal, while exceptions take the
            // failed() path.
            if (!tokens) {
                self->m_polling = false;
                self->m_errorText = QStringLiteral("Platnost kódu vypršela");
                Q_EMIT self->stateChanged();
                Q_EMIT self->expired();
                co_return;
            }
            ProfileService &profiles = ProfileService::instance();
            // The controller is not checked between here and the selection: once tokens have
            // arrived, the profile is stored and selected even if the screen has closed.
            const AppProfile profile = co_await profiles.createProfileFromTrakt(*tokens);
            const std::optional<AppProfile> current = profiles.currentProfile();
            // With selectsProfile false and profile "a" active, a login that yields "b" leaves "a"
            // active; one that yields "a" selects it again with the fresh record.
            if (selectsProfile || (current && current->id == profile.id))
                co_await profiles.selectProfile(profile);
            if (!self)
                co_return;
            self->m_polling = false;
            self->m_loggedIn = true;
            Q_EMIT self->stateChanged();
            Q_EMIT self->succeeded();
        } catch (const std::exception &e) {
            if (self)
                self->fail(QString::fromUtf8(e.what()));
        }
    }
};

// Clears both flags because an exception can come before or after the code was shown.
void DeviceLogin::fail(const QString &error)
{
    m_busy = false;
    m_polling = false;
    m_errorText = error;
    Q_EMIT stateChanged();
    Q_EMIT failed(error);
}

void DeviceLogin::start()
{
    if (m_busy)
        return;
    m_busy = true;
    m_polling = false;
    m_userCode.clear();
    m_verificationUrl.clear();
    m_errorText.clear();
    Q_EMIT stateChanged();
    fireAndForget(DeviceLoginRun::run(this), "DeviceLogin");
}

void DeviceLogin::reset()
{
    // While a start is pending the call does nothing, so the coroutine's state is left alone.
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
    if (m_busy)
        return;
    m_busy = true;
    m_errorText.clear();
    Q_EMIT stateChanged();
    // The lambda captures nothing and takes the controller as a parameter, because parameters live
    // in the coroutine frame while captures would die with the lambda object.
    startForOwner(this, "ProfileImport", [](QPointer<ProfileImport> self) -> QCoro::Task<> {
        QString error;
        TraktSyncResult result;
        try {
            result = co_await TraktSyncService::instance().importFromTrakt();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        self->m_busy = false;
        // An exception ends in failed(); an import that returns without success still ends in
        // finished(), with its message also kept as errorText.
        if (!error.isEmpty()) {
            self->m_errorText = error;
            Q_EMIT self->stateChanged();
            Q_EMIT self->failed(error);
            co_return;
        }
        if (!result.success)
            self->m_errorText = result.message;
        Q_EMIT self->stateChanged();
        Q_EMIT self->finished(result.success, result.message);
    });
}

// A count appears only in the two counting phases: "import_movies" with 12 movies gives
// "Synchronizuji filmy (12)...". An unknown phase gets the general text.
QString ProfileImport::statusFor(const QString &phase, int movies, int episodes)
{
    if (phase == QLatin1String("import_movies"))
        return QStringLiteral("Synchronizuji filmy (%1)...").arg(movies);
    if (phase == QLatin1String("import_episodes"))
        return QStringLiteral("Synchronizuji epizody (%1)...").arg(episodes);
    if (phase == QLatin1String("import_progress"))
        return QStringLiteral("Synchronizuji postup přehrávání...");
    return QStringLiteral("Zpracovávám data...");
}

QString ProfileImport::statusText() const
{
    // Until refresh() has seen a first record, the preparation text stands in for the phase.
    return m_hasProgress ? statusFor(m_phase, m_movies, m_episodes) : QStringLiteral("Příprava synchronizace...");
}

void ProfileImport::refresh()
{
    const std::optional<SyncProgress> progress = TraktSyncService::instance().currentProgress();
    if (!progress)
        return; // keep the last known record
    m_hasProgress = true;
    m_phase = progress->phase;
    m_movies = progress->importedMovies;
    m_episodes = progress->importedEpisodes;
    Q_EMIT progressChanged();
}
