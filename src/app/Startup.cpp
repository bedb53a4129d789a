#include "Startup.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "AppWiring.h"
#include "DiscordPresence.h"
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "ShellEngine.h"
#include "Tasks.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

// Peak resident memory of this process so far, in KiB (0 where unknown).
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Processor time this process has used so far (all its threads), in
// milliseconds: unlike the wall clock, it does not grow when other programs
// share the processor.
qint64 processorTimeMs()
{
    timespec spent {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0)
        return 0;
    return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1000000;
}

} // namespace

Startup::Startup(QQmlApplicationEngine &engine, QObject *parent) : QObject(parent), m_engine(engine) {}

Startup::~Startup()
{
    DiscordPresence::instance().disconnect();
}

void Startup::createWindow()
{
    lumovka::shell::prepareEngine(m_engine);
    // Made hidden: drawn for the first time once it has its first screen,
    // so no frame of an empty window competes with the start-up for the
    // processor (on a software renderer a full-screen frame costs tens of
    // milliseconds).
    m_engine.setInitialProperties({{QStringLiteral("firstScreen"), QString()},
                                   {QStringLiteral("startupError"), QString()},
                                   {QStringLiteral("visible"), false},
                                   {QStringLiteral("visibility"), int(QWindow::Hidden)}});
    m_engine.load(lumovka::shell::mainUrl());
    const auto roots = m_engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window)
        throw std::runtime_error("the main window could not be created");
    connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
        static bool first = true;
        if (!first)
            return;
        first = false;
        qInfo().noquote() << QStringLiteral("[Main] First frame rendered (peak memory %1 KiB)").arg(peakMemoryKiB());
    });
    watchFirstScreen();
}

void Startup::showWindow()
{
    if (m_shown)
        return;
    m_shown = true;
    if (m_window->windowState() & Qt::WindowMinimized)
        m_window->showNormal();
    // Without a window manager (kiosk set-ups, Xvfb) nobody resizes a
    // full-screen window for us: cover the screen ourselves first.
    if (QScreen *screen = m_window->screen())
        m_window->setGeometry(screen->geometry());
    m_window->show();
    m_window->requestActivate();
    m_window->showFullScreen();
    Q_EMIT windowShown(m_window);
}

void Startup::watchFirstScreen()
{
    // The first frame that shows the first screen ready for input (its page
    // on the stack and done loading): judged while the scene is synchronised
    // (the UI thread waits then), logged once that frame is on screen.
    QQuickWindow *window = m_window;
    auto ready = std::make_shared<std::atomic_bool>(false);
    auto done = std::make_shared<bool>(false); // touched on the render thread only
    connect(window, &QQuickWindow::beforeSynchronizing, this, [window, ready] {
        if (ready->load() || window->property("firstScreen").toString().isEmpty())
            return;
        const QObject *stack = window->property("navigator").value<QObject *>();
        const QQuickItem *page = stack ? stack->property("topItem").value<QQuickItem *>() : nullptr;
        if (page && page->isVisible() && !page->property("loading").toBool())
            ready->store(true);
    }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this, ready, done] {
        if (*done || !ready->load())
            return;
        *done = true;
        const qint64 peak = peakMemoryKiB();
        const qint64 spent = processorTimeMs();
        QMetaObject::invokeMethod(this, [this, peak, spent] {
            qInfo().noquote() << QStringLiteral("[Main] First screen ready (peak memory %1 KiB, processor time %2 ms)")
                                     .arg(peak)
                                     .arg(spent);
            settle();
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

void Startup::settle()
{
    if (m_settled || !m_window)
        return;
    m_settled = true;
    Q_EMIT firstScreenShown(m_window);
}

void Startup::showError(const QString &message)
{
    if (!m_window) {
        try {
            createWindow();
        } catch (const std::exception &) {
            return;
        }
    }
    m_window->setProperty("startupError", message.isEmpty() ? QStringLiteral("neznámá chyba") : message);
    showWindow();
    settle();
}

QCoro::Task<void> Startup::connectPresence()
{
    // One attempt; without Discord the app simply runs without presence.
    const bool shown = co_await DiscordPresence::instance().connectAndShowMenu();
    Q_UNUSED(shown);
}

QCoro::Task<void> Startup::run()
{
    try {
        qInfo().noquote() << "[Main] Bootstrap started";
        AppLogger::init();
        qInfo().noquote() << "[Main] Logger initialized";

        // libmpv parses numbers with the C locale; our users run Czech
        // locales, where mpv_create() would otherwise refuse to start.
        std::setlocale(LC_NUMERIC, "C");
        // The library itself (and the codecs it links) is opened when the
        // first engine is made, off the UI thread (MpvLibrary).
        const unsigned long api = MPV_CLIENT_API_VERSION;
        qInfo().noquote() << QStringLiteral("[Main] Player engine initialized (libmpv API %1.%2, loaded on first playback)")
                                 .arg(api >> 16).arg(api & 0xffff);

        createWindow();

        co_await SettingsService::instance().init();
        qInfo().noquote() << "[Main] Settings initialized";
        // A selected profile brings its settings, watch history, guide and
        // Trakt tokens.
        AppWiring::wire();
        co_await ProfileService::instance().init();
        qInfo().noquote() << "[Main] Profiles initialized";

        const bool welcomeVerified = PreferenceStore::instance().getBool(QStringLiteral("welcome_verified")).value_or(false);
        qInfo().noquote() << "[Main] Preferences ready, starting application";
        const bool showProfiles = welcomeVerified && !ProfileService::instance().profiles().isEmpty();
        const QString first = showProfiles ? QStringLiteral("/profiles") : QStringLiteral("/welcome");
        qInfo().noquote() << "[Main] First screen: " + first.mid(1);
        // The Discord presence is not part of the first screen: it is
        // reached once that screen is on show.
        connect(this, &Startup::firstScreenShown, this,
                [this] { fireAndForget(connectPresence(), "DiscordRPC", "Presence failed"); },
                Qt::SingleShotConnection);
        m_window->setProperty("firstScreen", first);
        showWindow();
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        AppLogger::error(QStringLiteral("Uncaught zone error"), message);
        showError(message);
    }
    co_return;
}
