// Soak: four sandbox episodes played to their end, back to back, through the
// player screen with the progress tracker (watched database, Trakt) and the
// Discord presence running, as the application wires them. Prints the
// resident memory after each episode and its growth from the first to the
// last, as FIGURE lines. Needs the sandbox's environment and an X server:
// bench/soak/soak.sh starts both.
#include "InterfaceRenderer.h"
#include "AppWiring.h"
#include "DiscordPresence.h"
#include "MpvPlayer.h"
#include "PlaybackRequest.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "UiEngine.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Keeps the event loop running in slices of at most 20 ms until done() holds or the time is up.
// The condition is evaluated once more on return, so one that turns true in the last slice still
// counts. A predicate that stays false makes this a plain delay with events still being served.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Parses a line such as "VmRSS:   204800 kB": mid(6) drops the label, trimming removes the
// padding, and the first word, 204800, is the result. Returns -1 when the file cannot be opened or
// has no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Blocks until the reply is finished or 10 s have passed, while the rest of the program goes on
// handling events. The body is used for POST alone. A reply that is not JSON, or is missing,
// yields an empty object, so the callers' toObject() or toArray() gives an empty container. The
// reply is declared after its manager and is therefore destroyed first.
QJsonValue sandbox(const QByteArray &method, const QString &path, const QJsonObject &body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(method == "GET" ? nam.get(request)
                                                         : nam.post(request, QJsonDocument(body).toJson()));
    waitUntil([&] { return reply->isFinished(); }, 10000);
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// The two dashes fill the columns for a reference's name and value, which this bench lacks. The
// value is rounded to a whole number, so 1.4 MiB prints as 1.
void figure(const char *name, double value, const char *unit, const char *goal, const char *verdict)
{
    std::printf("FIGURE\t%s\t%.0f\t%s\t-\t-\t%s\t%s\n", name, value, unit, goal, verdict);
}

} // namespace

int main(int argc, char **argv)
{
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("LUMOVKA_SANDBOX_BASE")) {
        std::fprintf(stderr, "bench_soak: run it through bench/soak/soak.sh (needs the sandbox)\n");
        return 2;
    }
    // An unset, non-numeric, zero or negative setting falls back to 4, so the loop below runs at
    // least once and rss is never empty when it is read.
    const int episodes = qEnvironmentVariableIntValue("LUMOVKA_SOAK_EPISODES") > 0
                             ? qEnvironmentVariableIntValue("LUMOVKA_SOAK_EPISODES")
                             : 4;

    // No sound card here: the engine plays into ALSA's null device.
    if (QFile asoundrc(qEnvironmentVariable("HOME") + "/.asoundrc");
        qEnvironmentVariableIsSet("LUMOVKA_TEST_ROOT") && asoundrc.open(QIODevice::WriteOnly))
        asoundrc.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n");

    AppWiring::wire();
    QCoro::waitFor(SettingsService::instance().init());
    QCoro::waitFor(ProfileService::instance().init());
    QCoro::waitFor(SettingsService::instance().setDiscordRpcEnabled(true));
    // A profile bound to the sandbox's Trakt account, active as after the
    // profile selection: the tracker writes its watched database and scrobbles.
    const QJsonObject tokens = sandbox("POST", "/admin/trakt/tokens", {{"username", "jana_novakova"}}).toObject();
    const AppProfile profile = QCoro::waitFor(ProfileService::instance().createProfileFromTrakt(tokens));
    QCoro::waitFor(ProfileService::instance().selectProfile(profile));
    QCoro::waitFor(DiscordPresence::instance().connectAndShowMenu());

    QQuickView view;
    lumovka::ui::prepareEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    view.resize(960, 540);
    view.show();

    QQmlComponent component(view.engine());
    // The source is given inline; the URL serves as the base for relative names and as the
    // location shown in error messages.
    component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                      QUrl("qrc:/soak/screen.qml"));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    const QString clip = qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/media/lumovka-episode.mkv";
    QList<qint64> rss;
    bool allPlayed = true;
    QElapsedTimer total;
    total.start();
    // The same clip is played each time under a new episode number, so the tracker is given a
    // different episode on every pass.
    for (int i = 1; i <= episodes; ++i) {
        PlaybackRequest request;
        request.url = clip;
        request.title = QStringLiteral("Epizoda %1").arg(i);
        request.showTitle = QStringLiteral("Perníkový táta");
        request.episodeTitle = request.title;
        request.showTmdbId = 1396;
        request.seasonNumber = 1;
        request.episodeNumber = i;
        request.traktIds = QJsonObject{{"trakt", 1388}, {"tmdb", 1396}};
        std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"request", QVariant::fromValue(request)}})));
        // The parent item only places the screen in the scene. Ownership stays with the
        // unique_ptr, which lets reset() below destroy the screen while the window lives on.
        screen->setParentItem(view.contentItem());
        screen->forceActiveFocus();
        const bool started = waitUntil([] {
            return PlayerManager::instance().isInitialized() && PlayerManager::instance().player()->fileLoaded();
        }, 30000);
        // An episode that never started skips this two-minute wait. It marks the whole run as
        // failed, but the remaining episodes are still played and measured.
        const bool ended = started && waitUntil([] { return PlayerManager::instance().player()->completed(); }, 120000);
        allPlayed = allPlayed && ended;
        screen.reset();
        // The old file has to be gone before the next pass, or a fileLoaded() left over from it
        // would satisfy the next start wait at once.
        waitUntil([] {
            return !PlayerManager::instance().player()->fileLoaded() && !PlayerProgressTracker::instance().isTracking();
        }, 10000);
        // Let the closing writes and reports settle before measuring.
        waitUntil([] { return false; }, 1000);
        rss << residentKiB();
        std::printf("episode %d: %s, resident %lld KiB\n", i, ended ? "played to the end" : "DID NOT FINISH",
                    static_cast<long long>(rss.last()));
        std::fflush(stdout);
    }

    const QJsonArray frames = sandbox("GET", "/admin/discord/frames").toArray();
    const QJsonObject received = sandbox("GET", "/admin/trakt/received").toObject();
    std::printf("played %d episodes in %.0f s; Discord frames %lld, Trakt scrobbles %lld\n", episodes,
                total.elapsed() / 1000.0, static_cast<long long>(frames.size()),
                static_cast<long long>(received.value("scrobble").toArray().size()));
    // Counting from the end of the first episode leaves out what is loaded once at startup. For
    // example, 204800 KiB growing to 210944 KiB over four episodes is 6144 KiB: 6.0 MiB, or 2048
    // KiB for each of the three steps.
    const double growthKiB = double(rss.last() - rss.first());
    figure("soak resident memory after the first episode", rss.first() / 1024.0, "MiB", "-", "n/a");
    figure("soak resident memory growth, first to last episode", growthKiB / 1024.0, "MiB", "-", "n/a");
    std::printf("soak resident growth: %.1f MiB over %d episodes (%.0f KiB per episode)\n", growthKiB / 1024.0,
                episodes - 1, episodes > 1 ? growthKiB / (episodes - 1) : 0.0);
    // A leak report at exit ends the process without flushing stdout.
    std::fflush(stdout);

    DiscordPresence::instance().disconnect();
    PlayerManager::instance().shutdown();
    // Success needs every episode played to its end and at least one Discord frame received. The
    // Trakt count and the memory growth are only printed.
    return allPlayed && !frames.isEmpty() ? 0 : 1;
}
