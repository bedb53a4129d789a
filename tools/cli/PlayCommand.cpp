// lumovka-cli play: opens the player screen in a window of its own with the
// given inputs (a developer aid for trying playback before the detail
// screens lead there).
#include "AppWiring.h"
#include "CliCommand.h"

#include "AppProfile.h"
#include "DiscordPresence.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerProgressTracker.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "UiEngine.h"
#include "WatchedService.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Turns the command line into a PlaybackRequest, brings up the services and runs the player screen
// until it asks to be left. parse() does the checking and hands back either a request or an error
// text, so play() starts nothing on bad input. play() is a coroutine that awaits settings,
// profiles and the leave signal in turn. The final position, duration and error are read while the
// screen still exists, then the screen and window go, and the result is printed as JSON.
struct PlayArgs
{
    QVariantMap inputs;
    PlaybackRequest request;
    // Empty means the arguments were accepted. Otherwise it is the message for the user, and
    // request must not be used.
    QString error;
};

PlayArgs parse(const QStringList &args)
{
    PlayArgs out;
    QVariantMap &in = out.inputs;
    // Returns nothing and sets out.error on failure, which also ends the loop below. Text that is
    // only partly a number, such as 12x, is refused.
    auto number = [&](const QString &name, const QString &text, qint64 min) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || v < min) {
            out.error = QStringLiteral("%1 needs a whole number of at least %2").arg(name).arg(min);
            return std::nullopt;
        }
        return v;
    };
    // Stops at the first error, so the message names the earliest problem on the line.
    for (int i = 0; i < args.size() && out.error.isEmpty(); ++i) {
        const QString a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Tested before the option is looked up, so that every args[++i] below stays inside the
        // list. The value itself is not inspected: "--title --start" makes "--start" the title.
        if (a.startsWith(QLatin1String("--")) && !hasValue) {
            out.error = a + QStringLiteral(" needs a value");
            break;
        }
        // Numeric options: name, input, smallest value, whether it is a TMDB id.
        static const struct { const char *option; const char *input; qint64 min; bool id; } numeric[] = {
            {"--movie-tmdb", "movieTmdbId", 1, true}, {"--show-tmdb", "showTmdbId", 1, true},
            {"--season", "seasonNumber", 0, false},   {"--episode", "episodeNumber", 0, false},
            {"--start", "startPosition", 0, false}};
        const auto known = std::find_if(std::begin(numeric), std::end(numeric),
                                        [&](const auto &n) { return a == QLatin1String(n.option); });
        if (known != std::end(numeric)) {
            // Ids enter the map as double and the other numbers as int. With the minimums above,
            // "--season 0" is accepted while "--movie-tmdb 0" is refused.
            if (auto v = number(a, args[++i], known->min))
                in[QLatin1String(known->input)] = known->id ? QVariant(double(*v)) : QVariant(int(*v));
        } else if (a == QLatin1String("--title")) {
            in["title"] = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            out.error = QStringLiteral("unknown option ") + a;
        } else if (!in.contains("url")) {
            in["url"] = a;
        } else {
            out.error = QStringLiteral("unexpected argument ") + a;
        }
    }
    if (!out.error.isEmpty())
        return out;
    // Also catches a URL given as an empty argument, which the loop stores like any other.
    if (in.value("url").toString().isEmpty())
        out.error = QStringLiteral("missing URL");
    else if (in.contains("movieTmdbId") && in.contains("showTmdbId"))
        out.error = QStringLiteral("--movie-tmdb and --show-tmdb exclude each other");
    else if (in.contains("showTmdbId") && !(in.contains("seasonNumber") && in.contains("episodeNumber")))
        out.error = QStringLiteral("--show-tmdb needs --season and --episode");
    // Without a title the last part of the path serves: /films/a.mkv gives a.mkv. An address with
    // no file name, such as one ending in a slash, is shown whole.
    if (!in.contains("title")) {
        const QUrl url = QUrl::fromUserInput(in.value("url").toString());
        in["title"] = url.fileName().isEmpty() ? in.value("url").toString() : url.fileName();
    }
    out.request = PlaybackRequest::fromMap(in);
    // A path typed here is a file the user chose on this computer.
    const QUrl typed(out.request.url);
    // A URL without a scheme counts as relative, so clip.mkv and /films/a.mkv are both local here,
    // as is a file: URL. Only the scheme-less ones are rewritten below, with clip.mkv resolved
    // against the working directory.
    out.request.localFile = typed.isRelative() || typed.isLocalFile();
    if (out.request.localFile && typed.isRelative())
        out.request.url = QFileInfo(out.request.url).absoluteFilePath();
    return out;
}

// Takes the arguments by value, so the coroutine frame keeps its own copy across suspensions. The
// return value becomes the exit code of the process.
QCoro::Task<int> play(QStringList args)
{
    const PlayArgs parsed = parse(args);
    if (!parsed.error.isEmpty())
        co_return Cli::fail(parsed.error);
    // main() builds a QGuiApplication for this command name only, and no window can be made under
    // a plain QCoreApplication.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        co_return Cli::fail(QStringLiteral("play needs a graphical session"));

    // The same start-up as the application: settings, profiles with their
    // Trakt tokens and watch history, then the window.
    co_await SettingsService::instance().init();
    AppWiring::wire();
    auto &profiles = ProfileService::instance();
    co_await profiles.init();
    QString profileName;
    // The first profile in the list is used. With no profiles playback still goes ahead, and
    // "profile" in the result is empty.
    if (!profiles.profiles().isEmpty()) {
        const AppProfile profile = profiles.profiles().first();
        profileName = profile.name;
        co_await profiles.selectProfile(profile);
    }

    // Not awaited: the empty continuation drops the outcome, so start-up does not wait for the
    // connection.
    DiscordPresence::instance().connect().then([](bool) {});

    // Qt requires this choice before the first QQuickWindow is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQmlApplicationEngine engine;
    lumovka::ui::prepareEngine(engine);
    QQmlComponent windowComponent(&engine);
    windowComponent.setData(R"(
        import QtQuick
        import QtQuick.Window
        Window { width: 1280; height: 720; visible: true; color: "black"; title: "Lumovka" }
    )", QUrl(QStringLiteral("qrc:/lumovka-cli/window.qml")));
    // The engine is declared before the window and the window before the screen, so an early
    // return destroys them in the reverse order, engine last.
    std::unique_ptr<QObject> window(windowComponent.create());
    if (!window)
        co_return Cli::fail(windowComponent.errorString());
    // The inputs are set before the screen completes (and starts playing).
    QQmlComponent screenComponent(&engine);
    // The screen is created without a parent. Its anchors take hold once setParentItem() below
    // places it in the window.
    screenComponent.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                            QUrl(QStringLiteral("qrc:/lumovka-cli/screen.qml")));
    if (!screenComponent.isReady())
        co_return Cli::fail(screenComponent.errorString());
    std::unique_ptr<QObject> screenObject(
        screenComponent.createWithInitialProperties({{QStringLiteral("request"), QVariant::fromValue(parsed.request)}}));
    auto *screen = qobject_cast<QQuickItem *>(screenObject.get());
    if (!screen)
        co_return Cli::fail(screenComponent.errorString());
    // Sets the visual parent only; screenObject remains the owner and must be reset before the
    // window.
    screen->setParentItem(qobject_cast<QQuickWindow *>(window.get())->contentItem());
    screen->forceActiveFocus();
    auto *controller = screen->property("controller").value<PlayerController *>();
    if (!controller)
        co_return Cli::fail(QStringLiteral("the player screen has no controller"));

    // Suspends here for the whole playback while the event loop keeps running.
    co_await qCoro(controller, &PlayerController::leaveRequested);
    const double position = controller ? controller->property("position").toDouble() : 0;
    const double duration = controller ? controller->property("duration").toDouble() : 0;
    const QString error = controller ? controller->property("errorText").toString() : QString();
    auto &tracker = PlayerProgressTracker::instance();
    // Sampled before the teardown, because the answer decides whether there is a stop to wait for
    // afterwards.
    const bool tracking = tracker.isTracking();
    screenObject.reset();
    window.reset();
    // The wait is bounded: after ten seconds the result is printed even if the signal has not
    // come.
    if (tracking)
        co_await qCoro(&tracker, &PlayerProgressTracker::trackingStopped, std::chrono::seconds(10));
    QJsonObject result{{"url", parsed.request.url},
                       {"position", position},
                       {"duration", duration},
                       {"tracked", tracking},
                       {"profile", profileName}};
    // The key is present only when the player had an error text. The exit code is still 0, since
    // the result goes through printJson().
    if (!error.isEmpty())
        result.insert("error", error);
    co_return Cli::printJson(result);
}

} // namespace

LUMOVKA_CLI_COMMAND(QStringLiteral("play"),
                    QStringLiteral("play URL [--title T] [--movie-tmdb ID | --show-tmdb ID --season S --episode E] "
                                   "[--start SECONDS]"),
                    play)
