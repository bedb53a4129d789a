// The player screen in a real window with the real engine: resume, keys,
// overlay, chapters and intro skip, subtitles drawn with the user's style,
// live zapping with the programme on air, presence texts and leaving, the
// addresses it refuses, and ffprobe's chapter lookup.
#include "ChapterProbe.h"
#include "DiscordPresence.h"
#include "EpgDatabase.h"
#include "EpgTime.h"
#include "FocusNavigator.h"
#include "LiveTvService.h"
#include "MpvPlayer.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "PlayerScreenHost.h"
#include "SettingsService.h"
#include "TestMedia.h"
#include "UiEngine.h"
#include "WatchedService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
    PlayerScreenHost m_host;
    std::unique_ptr<QQuickItem> &m_screen = m_host.screen;

    static PlaybackRequest localFile(const QString &path, const QString &title)
    {
        return PlayerScreenHost::localFile(path, title);
    }
    PlayerController *open(const PlaybackRequest &request) { return m_host.open(m_view, request); }
    void close() { m_host.close(); }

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
    // Texts of the track dialog's marked choices under an item.
    static QStringList markedChoices(QQuickItem *under)
    {
        QStringList texts;
        if (under->property("selected").toBool())
            texts << under->property("text").toString();
        for (QQuickItem *c : under->childItems())
            texts << markedChoices(c);
        return texts;
    }

    // The focusable control that holds the keyboard focus.
    QString focusedName() const
    {
        for (QQuickItem *i = m_view->activeFocusItem(); i; i = i->parentItem())
            if (i->property("lumovkaFocusable").toBool())
                return i->objectName();
        return {};
    }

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

    static QByteArray sandbox(const QString &path, bool post)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + path));
        QNetworkReply *reply = post ? nam.post(request, QByteArray()) : nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }
    static void discordPost(const QString &path) { sandbox(path, true); }
    // The activities of the SET_ACTIVITY frames the stand-in received.
    static QJsonArray discordActivities()
    {
        QJsonArray out;
        for (const QJsonValue &frame : QJsonDocument::fromJson(sandbox("/admin/discord/frames", false)).array()) {
            const QJsonObject payload = frame.toObject().value("payload").toObject();
            if (payload.value("cmd") == "SET_ACTIVITY")
                out.append(payload.value("args").toObject().value("activity"));
        }
        return out;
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

        // The sandbox's stand-in for the Discord client receives the presence.
        QVERIFY(QCoro::waitFor(DiscordPresence::instance().connect()));

        m_view = new QQuickView;
        lumovka::ui::prepareEngine(*m_view->engine());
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
        PlaybackRequest film = localFile(m_clip, "Pelíšky");
        film.movieTmdbId = 550;
        film.startPosition = 5;
        film.posterUrl = "http://127.0.0.1:9/p.jpg";
        PlayerController *ctl = open(film);
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY(!ctl->loading());
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 5.0, 3000);
        QVERIFY(QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(550)).has_value());
        QCOMPARE(ctl->presence()->state, QStringLiteral("Film"));
        QCOMPARE(ctl->presence()->details, QStringLiteral("Pelíšky"));

        // Up outside live mode only steps into the overlay (Down returns to
        // the seek bar); Left from about 5 s lands at the start.
        QCoro::waitFor(PlayerManager::instance().player()->pause());
        QTRY_VERIFY(!ctl->playing());
        QCOMPARE(ctl->presence()->smallText, QStringLiteral("Pozastaveno"));
        QVERIFY(!ctl->presence()->startTimestampMs);
        const double before = ctl->position();
        key(Qt::Key_Up);
        QCOMPARE(ctl->zapper()->currentIndex(), 0);
        QVERIFY(!ctl->playing());
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("seekBar"));
        // Neither seeked (a seek step is seconds; the paused engine may still
        // report the last milliseconds of audio it played).
        QVERIFY2(qAbs(ctl->position() - before) < 0.5, qPrintable(QString::number(ctl->position())));
        key(Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() < 1.0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(child("durationText")->property("text").toString(), QStringLiteral("0:12"), 2000);

        // Chapters come from the engine two seconds after the start; "Intro" holds the position.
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

    // By keys only, as with a remote: Up from the seek bar reaches the
    // actions, Left/Right move along a row, Enter on "Audio/Titulky" opens
    // the track dialog and Escape returns to it; back on the seek bar Left
    // still seeks; the back arrow leaves. Every control has a Czech name.
    void overlayControlsByKeys()
    {
        PlayerController *ctl = open(localFile(m_clip, "Pelíšky"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->chapters().size(), 3, 6000);
        QCoro::waitFor(PlayerManager::instance().player()->pause());
        QTRY_VERIFY(!ctl->playing()); // the overlay stays while paused
        QCoro::waitFor(PlayerManager::instance().player()->seek(6));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 5.5, 3000);

        QSignalSpy closed(m_screen.get(), SIGNAL(closed()));
        QQuickItem *overlay = child("overlay");
        QTRY_VERIFY(child("chaptersAction") && child("chaptersAction")->isVisible());
        const QList<QQuickItem *> controls = FocusNavigator::targets(overlay);
        QCOMPARE(controls.size(), 7); // back, -10, play, +30, chapters, tracks, seek bar
        for (QQuickItem *c : controls)
            QVERIFY2(!c->property("accessibleName").toString().isEmpty(), qPrintable(c->objectName()));
        // The narrow window puts the actions under the title, which is whole.
        QTRY_VERIFY(!child("titleText")->property("truncated").toBool());
        QVERIFY(child("titleText")->width() > 100);

        key(Qt::Key_Up);
        QCOMPARE(focusedName(), QStringLiteral("chaptersAction"));
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("tracksAction"));
        key(Qt::Key_Return);
        QTRY_VERIFY(child("trackDialog")->isVisible());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!child("trackDialog")->isVisible());
        QCOMPARE(focusedName(), QStringLiteral("tracksAction"));
        QCOMPARE(closed.count(), 0); // Escape closed the dialog, not the player

        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("seekBar"));
        key(Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() < 1.0, 3000);

        key(Qt::Key_Up);
        key(Qt::Key_Up);
        QVERIFY(QStringList({"rewindButton", "playButton", "forwardButton"}).contains(focusedName()));
        key(Qt::Key_Up);
        QCOMPARE(focusedName(), QStringLiteral("backButton"));
        key(Qt::Key_Return);
        QCOMPARE(closed.count(), 1);
    }

    // The overlay's dialogs give the keys back when they close: to the
    // action that opened them while the overlay is up (paused), else, the
    // overlay having hidden under the open dialog (playing), to the player,
    // so Escape still leaves.
    void dialogsGiveTheKeysBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("playing");
        QTest::newRow("tracks, paused") << "tracksAction" << "trackDialog" << false;
        QTest::newRow("chapters, paused") << "chaptersAction" << "chaptersDialog" << false;
        QTest::newRow("tracks, overlay gone") << "tracksAction" << "trackDialog" << true;
        QTest::newRow("chapters, overlay gone") << "chaptersAction" << "chaptersDialog" << true;
    }
    void dialogsGiveTheKeysBack()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(bool, playing);
        PlayerController *ctl = open(localFile(m_clip, "Pelíšky"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->chapters().size(), 3, 6000);
        if (!playing) {
            QCoro::waitFor(PlayerManager::instance().player()->pause());
            QTRY_VERIFY(!ctl->playing());
        }
        QSignalSpy closed(m_screen.get(), SIGNAL(closed()));

        key(Qt::Key_Up);
        QTRY_COMPARE(focusedName(), QStringLiteral("chaptersAction"));
        if (action != focusedName())
            key(Qt::Key_Right);
        QCOMPARE(focusedName(), action);
        key(Qt::Key_Return);
        QQuickItem *box = child(qPrintable(dialog));
        QTRY_VERIFY(box->isVisible());
        if (playing)
            QTRY_VERIFY_WITH_TIMEOUT(!child(qPrintable(action)), 5000);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(closed.count(), 0);
        QVERIFY(!box->hasActiveFocus());
        if (!playing)
            QCOMPARE(focusedName(), action);
        key(Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
    }

    void fileWithoutIdsShowsSubtitlesInTheUsersStyle()
    {
        auto &settings = SettingsService::instance();
        settings.setSubtitleColor(0xFFFFFF00);
        settings.setSubtitleFontSize(40);
        const int recordsBefore = QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size();
        PlayerController *ctl = open(localFile(m_clip, "soubor.mkv"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(ctl->subtitleTracks()->rowCount(), 1, 3000);

        // C twice: the engine's own choice on, then off again.
        QCOMPARE(ctl->selectedSubtitleIndex(), -1);
        key(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(ctl->selectedSubtitleIndex(), 0, 2000);
        key(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(ctl->selectedSubtitleIndex(), -1, 2000);

        ctl->selectTracks(0, ctl->subtitleTracks()->tracks().at(0).index);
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
        // Laid out again by the next frame (later on a loaded machine).
        QTRY_VERIFY2_WITH_TIMEOUT(subtitleBox().height() > 0 && subtitleBox().height() < big.height() * 0.6,
                                  qPrintable(QStringLiteral("%1 vs %2").arg(subtitleBox().height()).arg(big.height())), 3000);
        QTest::qWait(100);
        shot = m_view->grabWindow();
        shot.save(QDir::tempPath() + "/subtitle-20.png");
        const QRect small = subtitleBox();
        QVERIFY2(small.height() > 0 && small.height() < big.height() * 0.6,
                 qPrintable(QStringLiteral("%1 vs %2").arg(small.height()).arg(big.height())));
        QVERIFY(pixelsOf(shot, small, QColor(255, 255, 0)) > 60);

        close();
        QCOMPARE(QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size(), recordsBefore);
        settings.resetSubtitleStyleConfig();
    }

    void overlayHidesAfterThePointerRestsOnlyWhilePlaying()
    {
        PlayerController *ctl = open(localFile(m_long, "Dlouhý"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->playing(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->controlsVisible(), 3000);
        QVERIFY(!child("overlay")->property("active").toBool());

        key(Qt::Key_Space); // pause
        QTRY_VERIFY(!ctl->playing());
        QVERIFY(child("overlay")->property("active").toBool());
        // The overlay blurs the picture on screen.
        QVERIFY(ctl->pictureShown());
        QTRY_VERIFY(child("videoBlur") && child("videoBlur")->isVisible());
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
        const int recordsBefore = QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size();
        PlaybackRequest live = localFile(m_clip, "ČT1");
        live.isLive = true;
        live.setChannelMaps({QVariantMap{{"name", "ČT1"}, {"url", m_clip}, {"epgId", "ct1"}},
                             QVariantMap{{"name", "Nova"}, {"url", m_long}, {"epgId", "nova"}}});
        live.startPosition = 5;
        PlayerController *ctl = open(live);
        ChannelZapper *zapper = ctl->zapper();
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY2(ctl->position() < 4.0, qPrintable(QString::number(ctl->position()))); // no resume seek in live mode
        QCOMPARE(ctl->presence()->state, QStringLiteral("Živé vysílání"));
        QTRY_COMPARE_WITH_TIMEOUT(zapper->programmeTitle(), QStringLiteral("Zprávy"), 3000);
        QTest::mouseMove(m_view, QPoint(200, 200));
        QTRY_VERIFY(child("programmeLine") && child("programmeLine")->isVisible());
        QCOMPARE(child("programmeLine")->property("text").toString(), QStringLiteral("Právě běží: Zprávy"));
        m_view->grabWindow().save(QDir::tempPath() + "/live-overlay.png");

        key(Qt::Key_Up); // first channel: nothing
        QTest::qWait(100);
        QCOMPARE(zapper->currentIndex(), 0);
        key(Qt::Key_Down);
        QTRY_COMPARE(zapper->currentIndex(), 1);
        QCOMPARE(ctl->currentTitle(), QStringLiteral("Nova"));
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->loading(), 5000);
        QTRY_VERIFY(!zapper->hasProgramme());
        QTRY_VERIFY_WITH_TIMEOUT(ctl->duration() > 3600, 5000);
        key(Qt::Key_Down); // last channel: nothing
        QTest::qWait(100);
        QCOMPARE(zapper->currentIndex(), 1);
        const double before = ctl->position();
        key(Qt::Key_Left); // no seeking in live mode
        QTest::qWait(300);
        QVERIFY(ctl->position() >= before);

        close();
        QCOMPARE(QCoro::waitFor(WatchedService::instance().getAllWatchedItems()).size(), recordsBefore);
    }

    void presenceTextsAndSwitchingThemOff()
    {
        discordPost("/admin/discord/frames/clear");
        PlaybackRequest episode = localFile(m_clip, "Simpsonovi");
        episode.showTmdbId = 456;
        episode.seasonNumber = 1;
        episode.episodeNumber = 2;
        PlayerController *ctl = open(episode);
        QCOMPARE(ctl->presence()->state, QStringLiteral("S01E02"));
        QSignalSpy started(ctl, &PlayerController::started);
        QVERIFY(started.wait(10000));
        QVERIFY(QCoro::waitFor(WatchedService::instance().getEpisodeWatchedItem(456, 1, 2)).has_value());
        QCoro::waitFor(PlayerManager::instance().player()->pause());
        QTRY_VERIFY(child("episodeLine") && child("episodeLine")->isVisible());
        QCOMPARE(child("episodeLine")->property("text").toString(), QStringLiteral("S1 : E2 \"\""));
        m_view->grabWindow().save(QDir::tempPath() + "/episode-overlay.png");
        QObject *tracks = m_screen->findChild<QObject *>("trackDialog");
        QMetaObject::invokeMethod(tracks, "open");
        QTRY_VERIFY(tracks->property("visible").toBool());
        // At the engine's own audio choice the track it plays is marked;
        // subtitles are off.
        QTRY_COMPARE(markedChoices(child("audioList")), QStringList{QStringLiteral("Čeština • 1.0ch")});
        QCOMPARE(markedChoices(child("noSubtitles")), QStringList{QStringLiteral("Žádné titulky")});
        QCOMPARE(markedChoices(child("subtitleList")), QStringList());
        m_view->grabWindow().save(QDir::tempPath() + "/track-dialog.png");
        close();

        // Discord got the episode while it played and the menu texts once the
        // player was left, without a time or images.
        QJsonArray activities;
        QTRY_VERIFY_WITH_TIMEOUT((activities = discordActivities()).size() >= 2
                                     && activities.last().toObject().value("state") == "Prochází menu",
                                 5000);
        const auto watching = std::find_if(activities.begin(), activities.end(), [](const QJsonValue &a) {
            return a.toObject().value("state") == "S01E02";
        });
        QVERIFY(watching != activities.end());
        QCOMPARE(watching->toObject().value("details").toString(), QStringLiteral("Simpsonovi"));
        const QJsonObject menu = activities.last().toObject();
        QCOMPARE(menu.value("details").toString(), QStringLiteral("Sleduje Lumovka"));
        QVERIFY(!menu.contains("timestamps"));
        QVERIFY(!menu.contains("assets"));

        // Switched off: nothing is published, also not when leaving.
        discordPost("/admin/discord/frames/clear");
        QCoro::waitFor(SettingsService::instance().setDiscordRpcEnabled(false));
        ctl = open(localFile(m_clip, "Bez presence"));
        QVERIFY(!ctl->presence());
        ctl->teardown();
        QVERIFY(!ctl->presence());
        close();
        QTest::qWait(300);
        QCOMPARE(discordActivities().size(), 0);
        QCoro::waitFor(SettingsService::instance().setDiscordRpcEnabled(true));
    }

    void engineErrorsShowInTheMiddle()
    {
        PlayerController *ctl = open(localFile(QDir::tempPath() + "/missing.mkv", "Chybí"));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->errorText().startsWith(QStringLiteral("Chyba: ")), 8000);
        QVERIFY(!ctl->loading());
        QVERIFY(child("errorBox")->isVisible());
        QCOMPARE(PlayerManager::instance().enginesCreated(), 1);
    }

    // Addresses from playlists, guides, provider pages and API replies are
    // network addresses only; a local file only when the user chose one.
    void addressRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://files.example/f.mkv?wst=abc" << false << true;
        QTest::newRow("udp multicast") << "udp://@239.0.0.1:1234" << false << true;
        QTest::newRow("rtsp") << "rtsp://cam.example/live" << false << true;
        QTest::newRow("rtmp") << "rtmp://tv.example/app/stream" << false << true;
        QTest::newRow("file address") << "file:///etc/passwd" << false << false;
        QTest::newRow("bare path") << "/etc/passwd" << false << false;
        QTest::newRow("engine protocol") << "av://lavfi:testsrc" << false << false;
        QTest::newRow("engine protocol, local source") << "av://lavfi:testsrc" << true << false;
        QTest::newRow("edl") << "edl://%3%/etc" << false << false;
        QTest::newRow("http without a host") << "http:///etc/passwd" << false << false;
        QTest::newRow("chosen file") << "/home/user/film.mkv" << true << true;
        QTest::newRow("chosen file address") << "file:///home/user/film.mkv" << true << true;
        QTest::newRow("relative path") << "film.mkv" << true << false;
    }
    void addressRules()
    {
        QFETCH(QString, address);
        QFETCH(bool, localFile);
        QFETCH(bool, allowed);
        QCOMPARE(PlaybackRequest::addressProblem(address, localFile).isEmpty(), allowed);
    }

    void refusedAddressShowsWhyAndOpensNothing()
    {
        // A path announced by a remote source, handed over by a QML screen
        // as a plain object.
        QQmlComponent component(m_view->engine());
        component.setData(QStringLiteral("import QtQuick\nimport Lumovka.Playback\n"
                                         "PlayerScreen { anchors.fill: parent; request: ({url: \"%1\", title: \"Podvrh\"}) }\n")
                              .arg(m_clip)
                              .toUtf8(),
                          QUrl("qrc:/test/refused.qml"));
        m_screen.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_screen, qPrintable(component.errorString()));
        m_screen->setParentItem(m_view->contentItem());
        auto *ctl = m_screen->property("controller").value<PlayerController *>();
        QCOMPARE(ctl->request().title, QStringLiteral("Podvrh"));
        QVERIFY(!ctl->request().localFile);
        QTRY_VERIFY(!ctl->loading());
        QVERIFY2(ctl->errorText().startsWith(QStringLiteral("Chyba: Adresu nelze přehrát")), qPrintable(ctl->errorText()));
        QVERIFY(child("errorBox")->isVisible());
        QTest::qWait(700);
        auto &manager = PlayerManager::instance();
        QVERIFY(!manager.isInitialized() || !manager.player()->fileLoaded());
    }

    // Without chapters from the engine ffprobe reads the stream; the address
    // (with its token) must not be on its command line, where every local
    // user can read it.
    void ffprobeNeverSeesTheAddress()
    {
        const QString token = QStringLiteral("tajnytoken%1").arg(QCoreApplication::applicationPid());
        const QString address = qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/media/lumovka-episode.mkv?wst=" + token;
        QStringList commandLines;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] { commandLines += childCommandLines(); });
        watch.start();
        const auto chapters = QCoro::waitFor(ChapterProbe::probe(address, false));
        watch.stop();
        QVERIFY(!commandLines.isEmpty());
        for (const QString &line : std::as_const(commandLines)) {
            QVERIFY2(!line.contains(token) && !line.contains("lumovka-episode"), qPrintable(line));
            QVERIFY2(line.contains("-protocol_whitelist pipe"), qPrintable(line));
        }
        QVERIFY(chapters);
        QVERIFY(!chapters->isEmpty());
        QCOMPARE(chapters->first().title, QStringLiteral("Intro"));

        // A chosen local file goes in as standard input, still seekable.
        commandLines.clear();
        watch.start();
        const auto local = QCoro::waitFor(ChapterProbe::probe(m_clip, true));
        watch.stop();
        for (const QString &line : std::as_const(commandLines))
            QVERIFY2(!line.contains("chaptered"), qPrintable(line));
        QVERIFY(local);
        QCOMPARE(local->size(), 3);
        QCOMPARE(local->at(2).title, QStringLiteral("Úvod konce"));
        QCOMPARE(local->at(2).start(), 8000);
    }

private:
    // The command lines of this process's ffprobe children.
    static QStringList childCommandLines()
    {
        QStringList out;
        const QString self = QString::number(QCoreApplication::applicationPid());
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // "pid (name) state ppid ...": the name may hold spaces.
            const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (rest.value(1) != self.toLatin1())
                continue;
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            // A child that has not yet started ffprobe still shows our own command line.
            const QString line = QString::fromUtf8(cmdline.readAll()).replace(QChar(0), QChar(' '));
            if (line.section(' ', 0, 0).endsWith("ffprobe"))
                out << line;
        }
        return out;
    }
};

QTEST_MAIN(PlayerScreenTest)
#include "tst_player_screen.moc"
