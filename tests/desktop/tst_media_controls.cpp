// The desktop's media controls and the screensaver while a real clip plays
// in the player screen: MPRIS 2 on a private session bus (read through D-Bus
// and playerctl, as the desktop's media keys and phone remotes do) and the
// screensaver inhibit against a stand-in that records every call.
#include "ActivePlayer.h"
#include "ChannelZapper.h"
#include "DesktopIntegration.h"
#include "GamepadInput.h"
#include "MpvPlayer.h"
#include "MprisService.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "PlayerScreenHost.h"
#include "ScreenSaverInhibitor.h"
#include "SettingsService.h"
#include "TestMedia.h"
#include "UiEngine.h"
#include "VirtualPad.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {
const QString kMpris = QString::fromLatin1(MprisService::kServiceName);
const QString kPath = QString::fromLatin1(MprisService::kObjectPath);
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
} // namespace

// Stands in for the desktop's screensaver service.
class ScreenSaverStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    QSet<uint> active;
    uint next = 7;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1 (%2)").arg(application, reason);
        active.insert(next);
        return next++;
    }
    void UnInhibit(uint cookie)
    {
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
        active.remove(cookie);
    }
};

class MediaControlsTest : public QObject
{
    Q_OBJECT

    QQuickView *m_view = nullptr;
    std::unique_ptr<DesktopIntegration> m_desktop;
    ScreenSaverStandIn m_saver;
    QDBusConnection m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QDBusConnection m_standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin"));
    QString m_clip;
    QString m_long;

    PlayerScreenHost m_host;

    static PlaybackRequest localFile(const QString &path, const QString &title)
    {
        return PlayerScreenHost::localFile(path, title);
    }
    PlayerController *open(const PlaybackRequest &request) { return m_host.open(m_view, request); }
    void close() { m_host.close(); }

    // A key of the keyboard's media row (testlib only types text keys).
    void mediaKey(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &press);
        QCoreApplication::sendEvent(m_view, &release);
    }

    // A call from another program: the answer is awaited with the event
    // loop running, so the service in this process can answer.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kMpris, kPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = m_client.asyncCall(m, 5000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000))
            qWarning("no answer on the bus");
        return pending.reply();
    }
    QVariant property(const QString &name)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {kPlayer, name});
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        if (value.canConvert<QDBusArgument>())
            return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        return value;
    }
    bool setProperty(const QString &name, const QVariant &value)
    {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPlayer, name, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }
    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap metadata() { return property(QStringLiteral("Metadata")).toMap(); }
    bool onBus()
    {
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "NameHasOwner");
        m << kMpris;
        QDBusPendingCall pending = m_client.asyncCall(m, 5000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000))
            qWarning("no answer on the bus");
        return pending.reply().arguments().value(0).toBool();
    }

    // playerctl, the desktop's own command-line remote.
    QString playerctl(const QStringList &args)
    {
        QProcess p;
        QSignalSpy done(&p, &QProcess::finished);
        p.start(QStringLiteral("playerctl"), QStringList{"-p", "lumovka"} + args);
        if (!done.wait(10000))
            return QStringLiteral("(timeout)");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").startsWith(QLatin1String("disabled")))
            QSKIP("needs a private session bus");
        QVERIFY(m_client.isConnected() && m_standIn.isConnected());
        QVERIFY(m_standIn.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_saver, QDBusConnection::ExportAllSlots));
        QVERIFY(m_standIn.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        TestMedia::useSilentAudio();
        m_clip = TestMedia::chapteredClip();
        m_long = TestMedia::longClip();
        QVERIFY(!m_clip.isEmpty() && !m_long.isEmpty());
        QCoro::waitFor(SettingsService::instance().init());
        PlayerController::setPointerHideInterval(400);

        m_view = new QQuickView;
        lumovka::ui::prepareEngine(*m_view->engine());
        m_view->resize(640, 360);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        m_desktop = std::make_unique<DesktopIntegration>(m_view);
    }

    void cleanupTestCase()
    {
        close();
        m_desktop.reset();
        PlayerManager::instance().shutdown();
        delete m_view;
    }

    void cleanup() { close(); }

    // A film: status, title, length and position while it plays; pause and
    // play from the bus release and take the inhibit again; seeking, volume;
    // Stop leaves the player, and the service leaves the bus with it.
    void filmThroughTheBusWithTheInhibitHeldOnlyWhilePlaying()
    {
        QVERIFY(!onBus());
        PlaybackRequest film = localFile(m_long, "Zkušební film");
        film.posterUrl = "http://127.0.0.1:9/w342/plakat.jpg";
        PlayerController *ctl = open(film);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing() && ctl->position() > 0.5, 15000);
        QVERIFY(onBus());
        QTRY_COMPARE(m_saver.active.size(), 1);

        const QStringList shown = playerctl({"metadata", "--format", "{{status}}|{{xesam:title}}|{{position}}|{{mpris:artUrl}}"}).split('|');
        QCOMPARE(shown.value(0), QStringLiteral("Playing"));
        QCOMPARE(shown.value(1), QStringLiteral("Zkušební film"));
        QVERIFY2(shown.value(2).toLongLong() > 500000, qPrintable(shown.join('|')));
        QCOMPARE(shown.value(3), film.posterUrl);
        QCOMPARE(metadata().value("mpris:length").toLongLong(), 3700000000LL);
        QCOMPARE(property("CanGoNext").toBool(), false);

        call(kPlayer, "PlayPause");
        QTRY_VERIFY(!ctl->playing());
        QTRY_COMPARE(status(), QStringLiteral("Paused"));
        QTRY_VERIFY(m_saver.active.isEmpty());
        QCOMPARE(playerctl({"status"}), QStringLiteral("Paused"));

        call(kPlayer, "Play");
        QTRY_COMPARE(status(), QStringLiteral("Playing"));
        QTRY_COMPARE(m_saver.active.size(), 1);

        // Absolute and relative seeks, in microseconds.
        const QDBusObjectPath track = qvariant_cast<QDBusObjectPath>(metadata().value("mpris:trackid"));
        QVERIFY(!track.path().isEmpty());
        call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong(1800) * 1000000});
        QTRY_VERIFY_WITH_TIMEOUT(property("Position").toLongLong() >= 1800LL * 1000000, 5000);
        call(kPlayer, "Seek", {qlonglong(-600) * 1000000});
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 1200 && ctl->position() < 1300, 5000);
        // A position past the end or for another track is ignored.
        call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath("/cz/lumovka/track/other")), qlonglong(10) * 1000000});
        call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong(9000) * 1000000});
        QTest::qWait(300);
        QVERIFY(ctl->position() >= 1200);

        QVERIFY(setProperty("Volume", 0.4));
        QCOMPARE(ctl->volume(), 0.4);
        QTRY_COMPARE(PlayerManager::instance().player()->getProperty("volume").toDouble(), 40.0);
        QVERIFY(setProperty("Volume", 3.0)); // clamped
        QCOMPARE(property("Volume").toDouble(), 1.0);

        // The keyboard's media keys act in the player too.
        mediaKey(Qt::Key_VolumeDown);
        QCOMPARE(property("Volume").toDouble(), 0.95);
        mediaKey(Qt::Key_MediaPause);
        QTRY_COMPARE(status(), QStringLiteral("Paused"));
        mediaKey(Qt::Key_MediaPause); // pause stays pause
        mediaKey(Qt::Key_MediaPlay);
        QTRY_COMPARE(status(), QStringLiteral("Playing"));

        QSignalSpy leave(ctl, &PlayerController::leaveRequested);
        call(kPlayer, "Stop");
        QTRY_COMPARE(leave.count(), 1);
        close();
        QTRY_VERIFY(!onBus());
        // The release reaches the stand-in on its own connection.
        QTRY_VERIFY(m_saver.active.isEmpty());
        QCOMPARE(m_saver.calls.filter("Inhibit lumovka").size(), 3);
    }

    // An episode: its name as the title, the series as the album, season
    // and episode numbers.
    void episodeMetadata()
    {
        PlaybackRequest episode = localFile(m_clip, "Seriál");
        episode.showTmdbId = 0; // a file from this computer: no watch history
        episode.showTitle = "Seriál";
        episode.episodeTitle = "Pilot";
        episode.seasonNumber = 1;
        episode.episodeNumber = 2;
        PlayerController *ctl = open(episode);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing(), 15000);
        const QVariantMap m = metadata();
        QCOMPARE(m.value("xesam:title").toString(), QStringLiteral("Pilot"));
        QCOMPARE(m.value("xesam:album").toString(), QStringLiteral("Seriál"));
        QCOMPARE(m.value("xesam:discNumber").toInt(), 1);
        QCOMPARE(m.value("xesam:trackNumber").toInt(), 2);

        // Start on a game controller brings the hidden controls back.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        VirtualPad pad;
        QVERIFY(pad.attach());
        QTRY_COMPARE(m_desktop->gamepad().controllerCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->controlsVisible(), 3000);
        // The controls hide again 400 ms later: what counts is that they came
        // up, seen when they change. The button is held until then, so a slow
        // poll cannot miss the press.
        bool shownAgain = false;
        const auto watch = connect(ctl, &PlayerController::controlsVisibleChanged, this,
                                   [&] { shownAgain = shownAgain || ctl->controlsVisible(); });
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        const bool cameUp = QTest::qWaitFor([&] { return shownAgain; }, 5000);
        disconnect(watch);
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        QVERIFY(cameUp);
        QVERIFY(ctl->playing());
        QVERIFY(pad.detach());
    }

    // Live TV: Next and Previous zap within the channel list, the title
    // follows the channel.
    void nextAndPreviousZapLiveChannels()
    {
        PlaybackRequest live = localFile(m_clip, "ČT1");
        live.isLive = true;
        live.setChannelMaps({QVariantMap{{"name", "ČT1"}, {"url", m_clip}}, QVariantMap{{"name", "Nova"}, {"url", m_long}}});
        PlayerController *ctl = open(live);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing(), 15000);
        QCOMPARE(property("CanGoPrevious").toBool(), false);
        QCOMPARE(property("CanGoNext").toBool(), true);
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("ČT1"));

        playerctl({"next"});
        QTRY_COMPARE(ctl->zapper()->currentIndex(), 1);
        QTRY_COMPARE(metadata().value("xesam:title").toString(), QStringLiteral("Nova"));
        QCOMPARE(property("CanGoNext").toBool(), false);
        call(kPlayer, "Next"); // the last channel: nothing
        QTest::qWait(200);
        QCOMPARE(ctl->zapper()->currentIndex(), 1);
        call(kPlayer, "Previous");
        QTRY_COMPARE(ctl->zapper()->currentIndex(), 0);
        mediaKey(Qt::Key_MediaNext);
        QTRY_COMPARE(ctl->zapper()->currentIndex(), 1);
        mediaKey(Qt::Key_MediaPrevious);
        QTRY_COMPARE(ctl->zapper()->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing(), 15000);
    }

    // The inhibitor alone: a change of mind while the desktop has not
    // answered yet, release when it goes away, and no service at all.
    void inhibitorFollowsTheLastWishAndReleasesOnExit()
    {
        // The player of the case before lets its hold go over the bus: wait
        // for that rather than count a late answer of it here.
        QTRY_VERIFY_WITH_TIMEOUT(m_saver.active.isEmpty(), 5000);
        m_saver.active.clear();
        {
            ScreenSaverInhibitor inhibitor;
            inhibitor.setInhibited(true);
            inhibitor.setInhibited(false); // before the answer
            QTRY_VERIFY(!m_saver.calls.isEmpty() && m_saver.calls.last().startsWith("UnInhibit"));
            QVERIFY(m_saver.active.isEmpty());
            QVERIFY(!inhibitor.held());

            inhibitor.setInhibited(true);
            QTRY_VERIFY(inhibitor.held());
            QCOMPARE(m_saver.active.size(), 1);
        } // leaving while it holds (the application exits)
        QTRY_VERIFY(m_saver.active.isEmpty());

        QDBusConnection nobody = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("nobody"));
        m_standIn.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        {
            ScreenSaverInhibitor inhibitor(nobody);
            inhibitor.setInhibited(true);
            QTest::qWait(300);
            QVERIFY(!inhibitor.held());
        }
        QVERIFY(m_standIn.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }
};

QTEST_MAIN(MediaControlsTest)
#include "tst_media_controls.moc"
