// The player screen in a real window with the real engine: resume, keys,
// overlay, chapters and intro skip, subtitles drawn with the user's style,
// live zapping with the programme on air, presence texts and leaving.
#include "EpgDatabase.h"
#include "EpgTime.h"
#include "LiveTvService.h"
#include "MpvPlayer.h"
#include "PlaybackQml.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "SettingsService.h"
#include "TestMedia.h"
#include "WatchedService.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace std::chrono_literals;

class PlayerScreenTest : public QObject
{
    Q_OBJECT
private:
    QQuickView *m_view = nullptr;
    QTemporaryDir m_profile;
    QString m_clip;
    QString m_long;
    std::unique_ptr<QQuickItem> m_screen;

    PlayerController *open(const QVariantMap &inputs)
    {
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                          QUrl("qrc:/test/screen.qml"));
        if (!component.isReady())
            qFatal("%s", qPrintable(component.errorString()));
        m_screen.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(inputs)));
        m_screen->setParentItem(m_view->contentItem());
        m_screen->forceActiveFocus();
        return m_screen->property("controller").value<PlayerController *>();
    }

    void close()
    {
        if (!m_screen)
            return;
        m_screen.reset();
        MpvPlayer *p = PlayerManager::instance().player();
        QTRY_VERIFY_WITH_TIMEOUT(!p->fileLoaded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!PlayerProgressTracker::instance().isTracking(), 5000);
    }

    // Items by object name, through the visual tree (delegates included).
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *c : root->childItems())
            if (QQuickItem *found = findItem(c, name))
                return found;
        return nullptr;
    }
    QQuickItem *child(const char *name) const { return findItem(m_screen.get(), QString::fromLatin1(name)); }

    void key(int k, const QString &text = {})
    {
        QTest::keyClick(m_view, Qt::Key(k), Qt::NoModifier);
        Q_UNUSED(text);
    }

    // The first subtitle line's box in the window, and how many of its
    // pixels have the colour.
    QRect subtitleBox() const
    {
        QQuickItem *box = child("subtitleBackground");
        return box ? box->mapRectToScene(box->boundingRect()).toAlignedRect() : QRect();
    }
    static int pixelsOf(const QImage &image, const QRect &area, QColor colour)
    {
        int count = 0;
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                    && qAbs(c.blue() - colour.blue()) < 40)
                    ++count;
            }
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestMedia::useSilentAudio();
        m_clip = TestMedia::chapteredClip();
        m_long = TestMedia::longClip();
        QVERIFY(!m_clip.isEmpty() && !m_long.isEmpty());
        QCoro::waitFor(SettingsService::instance().init());
        QCoro::waitFor(WatchedService::instance().switchProfile(m_profile.path()));
        PlayerController::setPointerHideInterval(400);
        PlayerProgressTracker::instance().setIntervals(150ms, 1000ms);

        // A guide with a programme on air on channel "ct1", written straight
        // into the guide database the live TV service reads.
        const QString epg = m_profile.filePath("epg.db");
        QString error;
        sqlite3 *db = EpgDatabase::openConnection(epg, &error);
        QVERIFY2(db && EpgDatabase::ensureSchema(db, &error), qPrintable(error));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString insert = QStringLiteral("INSERT INTO epg (channel_id_norm, title, description, start_time, stop_time) "
                                              "VALUES ('%1', 'Zprávy', 'Hlavní zpravodajská relace.', %2, %3)")
                                   .arg(Epg::normalizeChannelId(u"ct1"))
                                   .arg(now - 1800000)
                                   .arg(now + 1800000);
        QVERIFY2(EpgDatabase::exec(db, insert.toUtf8().constData(), &error), qPrintable(error));
        sqlite3_close(db);
        auto &live = LiveTvService::instance();
        QVERIFY(live.openDatabase(epg));
        QVERIFY(QCoro::waitFor(live.getNowPlaying("ct1")).has_value());

        m_view = new QQuickView;
        PlaybackQml::registerModule(*m_view->engine());
        m_view->setColor(Qt::black);
        m_view->resize(640, 360);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }

    void cleanupTestCase()
    {
        close();
        PlayerManager::instance().shutdown();
        delete m_view;
    }

    void cleanup() { close(); }

    void filmResumesSeeksWithKeysAndSkipsTheIntro()
    {
        PlayerController *ctl = open({{"url", m_clip}, {"title", "Pelíšky"}, {"movieTmdbId", 550.0},
                                      {"startPosition", 5}, {"posterUrl", "http://127.0.0.1:9/p.jpg"}});
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY(!ctl->loading());
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 5.0, 3000);
        QVERIFY(QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(550)).has_value());
        QCOMPARE(ctl->presence().value("state").toString(), QStringLiteral("Film"));
        QCOMPARE(ctl->presence().value("details").toString(), QStringLiteral("Pelíšky"));

        // Up does nothing outside live mode; Left from about 5 s lands at the start.
        QCoro::waitFor(PlayerManager::instance().player()->pause());
        QTRY_VERIFY(!ctl->playing());
        QCOMPARE(ctl->presence().value("smallText").toString(), QStringLiteral("Pozastaveno"));
        QVERIFY(!ctl->presence().contains("startTimestamp"));
        key(Qt::Key_Up);
        QCOMPARE(ctl->currentChannelIndex(), 0);
        key(Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() < 1.0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(child("durationText")->property("text").toString(), QStringLiteral("0:12"), 2000);

        // Chapters come from ffprobe two seconds after the start; "Intro" holds the position.
        QTRY_COMPARE_WITH_TIMEOUT(ctl->chapters().size(), 3, 6000);
        QCOMPARE(ctl->chapters()[1].title, QStringLiteral("Kapitola 2"));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->introChapterIndex(), 0, 2000);
        QQuickItem *skip = child("introSkipButton");
        QTRY_VERIFY(skip->isVisible());
        const QPointF centre = skip->mapToScene(QPointF(skip->width() / 2, skip->height() / 2));
        QTest::mouseClick(m_view, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 4.0 && ctl->position() < 6.0, 3000);
        QTRY_VERIFY(!skip->isVisible());
        // "Úvod konce" (8 s on) is an opening by its title too.
        QCoro::waitFor(PlayerManager::instance().player()->seek(9));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->introChapterIndex(), 2, 3000);

        // Escape asks to leave.
        QSignalSpy closed(m_screen.get(), SIGNAL(closed()));
        key(Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
    }

    void fileWithoutIdsShowsSubtitlesInTheUsersStyle()
    {
        auto &settings = SettingsService::instance();
        settings.setSubtitleColor(0xFFFFFF00);
        settings.setSubtitleFontSize(40);
        const int recordsBefore = QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size();
        PlayerController *ctl = open({{"url", m_clip}, {"title", "soubor.mkv"}});
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->subtitleTracks().size(), 3, 3000);

        // C twice: the engine's own choice on, then off again.
        QCOMPARE(ctl->selectedSubtitleIndex(), -1);
        key(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(ctl->selectedSubtitleIndex(), 0, 2000);
        key(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(ctl->selectedSubtitleIndex(), -1, 2000);

        ctl->applyTrackSelection({{"audio", 0}, {"subtitle", 2}});
        // Subtitles are drawn under the overlay: let it hide (playing, pointer at rest).
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->controlsVisible(), 3000);
        // The clip is short and a slow machine may be near its end by now:
        // go back to where the subtitle has seconds left (an engine seek
        // leaves the overlay hidden).
        QCoro::waitFor(PlayerManager::instance().player()->seek(1));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->subtitleText(), QStringLiteral("Ahoj světe"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(subtitleBox().height() > 0, 2000);
        QVERIFY(!ctl->controlsVisible());
        QTest::qWait(100);
        QImage shot = m_view->grabWindow();
        shot.save(QDir::tempPath() + "/subtitle-40.png");
        const QRect big = subtitleBox();
        // 40 px text at a line height of 1.4: a box about 56 px high, yellow glyphs in it.
        QVERIFY2(big.height() >= 50 && big.height() <= 72, qPrintable(QString::number(big.height())));
        QVERIFY(pixelsOf(shot, big, QColor(255, 255, 0)) > 300);

        // The style applies at once, while the subtitle is shown.
        settings.setSubtitleFontSize(20);
        QTest::qWait(200);
        shot = m_view->grabWindow();
        shot.save(QDir::tempPath() + "/subtitle-20.png");
        const QRect small = subtitleBox();
        QVERIFY2(small.height() < big.height() * 0.6, qPrintable(QStringLiteral("%1 vs %2").arg(small.height()).arg(big.height())));
        QVERIFY(pixelsOf(shot, small, QColor(255, 255, 0)) > 60);

        close();
        QCOMPARE(QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size(), recordsBefore);
        settings.resetSubtitleStyleConfig();
    }

    void overlayHidesAfterThePointerRestsOnlyWhilePlaying()
    {
        PlayerController *ctl = open({{"url", m_long}, {"title", "Dlouhý"}});
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->controlsVisible(), 3000);
        QVERIFY(!child("overlay")->property("active").toBool());

        key(Qt::Key_Space); // pause
        QTRY_VERIFY(!ctl->playing());
        QVERIFY(child("overlay")->property("active").toBool());
        QTest::mouseMove(m_view, QPoint(100, 100));
        QTest::mouseMove(m_view, QPoint(120, 110));
        QTRY_VERIFY(ctl->controlsVisible());
        QTest::qWait(700);
        QVERIFY(ctl->controlsVisible());

        // Hour formats on the seek bar.
        QCoro::waitFor(PlayerManager::instance().player()->seek(3650));
        QTRY_COMPARE_WITH_TIMEOUT(child("positionText")->property("text").toString(), QStringLiteral("1:00:50"), 3000);
        QCOMPARE(child("durationText")->property("text").toString(), QStringLiteral("1:01:40"));
    }

    void liveZapsWithinTheListAndShowsTheProgramme()
    {
        const QVariantList channels{QVariantMap{{"name", "ČT1"}, {"url", m_clip}, {"epgId", "ct1"}},
                                    QVariantMap{{"name", "Nova"}, {"url", m_long}, {"epgId", "nova"}}};
        const int recordsBefore = QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size();
        PlayerController *ctl = open({{"url", m_clip}, {"title", "ČT1"}, {"isLive", true}, {"channels", channels},
                                      {"channelIndex", 0}, {"startPosition", 5}});
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY(ctl->position() < 4.0); // no resume seek in live mode
        QCOMPARE(ctl->presence().value("state").toString(), QStringLiteral("Živé vysílání"));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->currentProgramme().value("title").toString(), QStringLiteral("Zprávy"), 3000);
        QTest::mouseMove(m_view, QPoint(200, 200));
        QTRY_VERIFY(child("programmeLine") && child("programmeLine")->isVisible());
        QCOMPARE(child("programmeLine")->property("text").toString(), QStringLiteral("Právě běží: Zprávy"));
        m_view->grabWindow().save(QDir::tempPath() + "/live-overlay.png");

        key(Qt::Key_Up); // first channel: nothing
        QTest::qWait(100);
        QCOMPARE(ctl->currentChannelIndex(), 0);
        key(Qt::Key_Down);
        QTRY_COMPARE(ctl->currentChannelIndex(), 1);
        QCOMPARE(ctl->currentTitle(), QStringLiteral("Nova"));
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->loading(), 5000);
        QTRY_VERIFY(ctl->currentProgramme().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(ctl->duration() > 3600, 5000);
        key(Qt::Key_Down); // last channel: nothing
        QTest::qWait(100);
        QCOMPARE(ctl->currentChannelIndex(), 1);
        const double before = ctl->position();
        key(Qt::Key_Left); // no seeking in live mode
        QTest::qWait(300);
        QVERIFY(ctl->position() >= before);

        close();
        QCOMPARE(QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size(), recordsBefore);
    }

    void presenceTextsAndSwitchingThemOff()
    {
        PlayerController *ctl = open({{"url", m_clip}, {"title", "Simpsonovi"}, {"showTmdbId", 456.0},
                                      {"seasonNumber", 1}, {"episodeNumber", 2}});
        QCOMPARE(ctl->presence().value("state").toString(), QStringLiteral("S01E02"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY(QCoro::waitFor(WatchedService::instance().getEpisodeWatchedItem(456, 1, 2)).has_value());
        QCoro::waitFor(PlayerManager::instance().player()->pause());
        QTRY_VERIFY(child("episodeLine") && child("episodeLine")->isVisible());
        QCOMPARE(child("episodeLine")->property("text").toString(), QStringLiteral("S1 : E2 \"\""));
        m_view->grabWindow().save(QDir::tempPath() + "/episode-overlay.png");
        QObject *tracks = m_screen->findChild<QObject *>("trackDialog");
        QMetaObject::invokeMethod(tracks, "open");
        QTRY_VERIFY(tracks->property("opened").toBool());
        m_view->grabWindow().save(QDir::tempPath() + "/track-dialog.png");
        m_screen.reset();
        close();

        QCoro::waitFor(SettingsService::instance().setDiscordRpcEnabled(false));
        ctl = open({{"url", m_clip}, {"title", "Bez presence"}});
        QVERIFY(ctl->presence().isEmpty());
        QSignalSpy presence(ctl, &PlayerController::presenceChanged);
        ctl->teardown();
        QCOMPARE(presence.count(), 0);
        QCoro::waitFor(SettingsService::instance().setDiscordRpcEnabled(true));
    }

    void engineErrorsShowInTheMiddle()
    {
        PlayerController *ctl = open({{"url", QDir::tempPath() + "/missing.mkv"}, {"title", "Chybí"}});
        QTRY_VERIFY_WITH_TIMEOUT(ctl->errorText().startsWith(QStringLiteral("Chyba: ")), 8000);
        QVERIFY(!ctl->loading());
        QVERIFY(child("errorBox")->isVisible());
        QCOMPARE(PlayerManager::instance().enginesCreated(), 1);
    }
};

QTEST_MAIN(PlayerScreenTest)
#include "tst_player_screen.moc"
