// The shared engine and its software video surface: creation options, one
// engine for several playbacks, settings in order, tracks, subtitles text,
// seeking and rendering into a real window.
#include "MpvPlayer.h"
#include "PlayerManager.h"
#include "PlayerTracks.h"
#include "SettingsService.h"
#include "TestMedia.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

// Drives one shared engine through a whole session, so the slots depend on each other and on Qt
// Test running them in declaration order. The early slots need an engine that does not exist yet;
// oneEngineWithTheCreationOptions() then creates it and puts its surface into m_view. From there
// each slot takes over the engine as the one before left it: the track, subtitle and seek checks
// work on the clip opened by playsAndRendersFrames(). A slot moved, or run alone, can therefore
// fail without any fault in the player.
class PlaybackEngineTest : public QObject
{
    Q_OBJECT
private:
    QQuickView *m_view = nullptr;
    QString m_clip;

    // Throws std::runtime_error until ensureInitialized() has run, so slots placed before
    // oneEngineWithTheCreationOptions() must not use it.
    MpvPlayer *player() { return PlayerManager::instance().player(); }

    // Samples every fourth pixel both ways: a 480x270 grab gives 120 x 68 = 8160 samples, of which
    // playsAndRendersFrames() asks for more than 50.
    static int colourfulPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                // Both scales run from 0 to 255. Greys and white drop out by saturation and
                // near-black by value, so the window's black background counts as nothing.
                if (c.saturation() > 80 && c.value() > 60)
                    ++count;
            }
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the engine is created, as the audio default is read from the HOME
        // folder.
        TestMedia::useSilentAudio();
        m_clip = TestMedia::chapteredClip();
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
        auto &settings = SettingsService::instance();
        QCoro::waitFor(settings.init());
        // Stored before the first ensureInitialized(), because the buffer size is checked as a
        // creation option.
        QCoro::waitFor(settings.setBufferSize(64));
        m_view = new QQuickView;
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(Qt::black);
        m_view->resize(480, 270);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }

    // Shuts the engine down while the window holding its surface still exists. This also runs when
    // initTestCase() fails early; m_view is then null and the delete does nothing.
    void cleanupTestCase()
    {
        PlayerManager::instance().shutdown();
        delete m_view;
    }

    void gettersFailBeforeInitialisation()
    {
        const char *expected = "PlayerManager not initialized. Call ensureInitialized() first.";
        try {
            PlayerManager::instance().player();
            // Without this a call that returns normally would leave the try block and pass
            // unnoticed.
            QFAIL("player() did not fail");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromLatin1(expected));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PlayerManager::instance().controller());
    }

    // The rows cover all four combinations of the two inputs; only acceleration on together with
    // "gpu" asks for the hardware surface.
    void surfaceAccelerationRule_data()
    {
        QTest::addColumn<bool>("acceleration");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("hardware");
        QTest::newRow("default: off, gpu") << false << "gpu" << false;
        QTest::newRow("on, gpu") << true << "gpu" << true;
        QTest::newRow("on, software") << true << "software" << false;
        QTest::newRow("off, software") << false << "software" << false;
    }
    void surfaceAccelerationRule()
    {
        QFETCH(bool, acceleration);
        QFETCH(QString, driver);
        QFETCH(bool, hardware);
        QCOMPARE(PlayerManager::wantsHardwareSurface(acceleration, driver), hardware);
    }

    void oneEngineWithTheCreationOptions()
    {
        auto &pm = PlayerManager::instance();
        // Set up before the call, since Qt Test also fails the slot if the announced message never
        // arrives.
        QTest::ignoreMessage(QtInfoMsg, "[PlayerManager] Global player initialized");
        QCoro::waitFor(pm.ensureInitialized());
        QCoro::waitFor(pm.ensureInitialized()); // logs nothing more (checked at the end of the test)
        QCOMPARE(pm.enginesCreated(), 1);
        QVERIFY(!pm.hardwareSurface());
        // The setting of 64 is in mebibytes: 64 x 1024 x 1024 = 67108864, for the forward and the
        // backward cache alike.
        QCOMPARE(player()->getProperty("demuxer-max-bytes").toLongLong(), 67108864LL);
        QCOMPARE(player()->getProperty("demuxer-max-back-bytes").toLongLong(), 67108864LL);
        QCOMPARE(player()->getProperty("sub-visibility").toBool(), false);
        // The property may come back as a list or as plain text. For a list it is enough that it
        // is not empty; the name is looked for only in text.
        QVERIFY(player()->getProperty("vo").toList().size() > 0
                || player()->getProperty("vo").toString().contains("libmpv"));
        QVERIFY(player()->renderContextReady());
        // The view has no QML root object, so its resize mode has nothing to act on and the
        // surface gets its parent and size by hand. The later frame grabs need it in this window.
        QQuickItem *surface = pm.controller();
        surface->setParentItem(m_view->contentItem());
        surface->setSize(QSizeF(m_view->width(), m_view->height()));
    }

    void playsAndRendersFrames()
    {
        MpvPlayer *p = player();
        // Created before open(), so a first frame that arrives while open() is still awaited is
        // counted too.
        QSignalSpy firstFrame(p, &MpvPlayer::firstFrameShown);
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(p->open(m_clip));
        QTRY_VERIFY_WITH_TIMEOUT(firstFrame.count() > 0, 10000);
        qInfo() << "first frame after" << t.elapsed() << "ms";
        QTRY_VERIFY_WITH_TIMEOUT(p->playing(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0.3, 5000);
        QCOMPARE(qRound(p->duration()), 12);
        QTRY_VERIFY_WITH_TIMEOUT(colourfulPixels(m_view->grabWindow()) > 50, 5000);
        m_view->grabWindow().save(QDir::tempPath() + "/engine-frame.png");
    }

    void listsTracksWithPseudoEntries()
    {
        MpvPlayer *p = player();
        // Two pseudo entries stand before the real tracks: 2 + 2 audio tracks make 4, and 2 + 1
        // subtitle track make 3 below. Real tracks start at index 2.
        QTRY_COMPARE_WITH_TIMEOUT(p->audioTracks().size(), 4, 5000);
        const QVariantList audio = p->audioTracks();
        QCOMPARE(audio[0].toMap().value("id").toString(), "auto");
        QCOMPARE(audio[1].toMap().value("id").toString(), "no");
        QCOMPARE(PlayerTracks::displayName(audio[2].toMap(), 2, false), QStringLiteral("Čeština • 1.0ch"));
        QCOMPARE(PlayerTracks::displayName(audio[3].toMap(), 3, false), QStringLiteral("Angličtina • 1.0ch"));
        const QVariantList subs = p->subtitleTracks();
        QCOMPARE(subs.size(), 3);
        QCOMPARE(PlayerTracks::displayName(subs[2].toMap(), 2, true), QStringLiteral("Čeština • subrip"));
    }

    void publishesSubtitleTextWithEngineDrawingOff()
    {
        MpvPlayer *p = player();
        // Starting from no subtitles forces the text to become empty first, so the match below
        // cannot be a leftover. The subtitle spans all 12 s, so the playing position does not
        // matter.
        QCoro::waitFor(p->setSubtitleTrack("no"));
        QTRY_COMPARE_WITH_TIMEOUT(p->subtitleText(), QString(), 3000);
        QCoro::waitFor(p->setSubtitleTrack(p->subtitleTracks()[2].toMap().value("id").toString()));
        QTRY_COMPARE_WITH_TIMEOUT(p->subtitleText(), QStringLiteral("Ahoj světe"), 3000);
        QCoro::waitFor(p->setAudioTrack("2"));
        QCOMPARE(p->getProperty("aid").toString(), QStringLiteral("2"));
    }

    void seekBeforeTheStartLandsAtTheStart()
    {
        MpvPlayer *p = player();
        // Moving to 8 s first makes the second seek visible. Unclamped, -5 would mean 12 - 5 = 7
        // s, which the limit of 2 s rejects while leaving room for playback to run on.
        QCoro::waitFor(p->seek(8.0));
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= 7.9, 3000);
        // mpv reads negative absolute targets from the end; the player clamps.
        QCoro::waitFor(p->seek(-5.0));
        QTRY_VERIFY_WITH_TIMEOUT(p->position() < 2.0, 3000);
    }

    void pauseAndPlayReportPlaying()
    {
        MpvPlayer *p = player();
        QCoro::waitFor(p->pause());
        QTRY_VERIFY_WITH_TIMEOUT(!p->playing(), 2000);
        QCoro::waitFor(p->play());
        QTRY_VERIFY_WITH_TIMEOUT(p->playing(), 2000);
    }

    // A seek past the end ends the file; a further one (a remote's Right
    // held at the end) must not wake the engine from its end state, which
    // would leave the player paused on the last frame as if mid-way.
    void seekingPastTheEndStaysAtTheEnd()
    {
        MpvPlayer *p = player();
        QCoro::waitFor(p->play());
        QTRY_VERIFY_WITH_TIMEOUT(p->playing(), 2000);
        QCoro::waitFor(p->seek(p->duration() + 5));
        QTRY_VERIFY_WITH_TIMEOUT(p->completed(), 5000);
        // Created only after the end was reached, so the change to completed is not counted
        // itself.
        QSignalSpy changed(p, &MpvPlayer::completedChanged);
        for (int i = 0; i < 2; ++i)
            QCoro::waitFor(p->seek(p->duration() + 10));
        if (changed.isEmpty())
            changed.wait(1500); // a late change would come meanwhile
        QVERIFY2(changed.isEmpty(), "the engine left its end state");
        QVERIFY(p->completed());
        // Seeking back inside the file leaves the end as before.
        QCoro::waitFor(p->seek(2));
        QTRY_VERIFY_WITH_TIMEOUT(!p->completed(), 3000);
    }

    void secondPlaybackReusesTheEngine()
    {
        auto &pm = PlayerManager::instance();
        const QString longClip = TestMedia::longClip();
        QVERIFY(!longClip.isEmpty());
        MpvPlayer *before = pm.player();
        QCoro::waitFor(pm.ensureInitialized());
        // The next file replaces one still playing at 8 s of 12: from the
        // moment it is asked for, nothing of the previous file's position or
        // length is reported (a tracker reading them would save the first
        // file's place against the second).
        MpvPlayer *p = pm.player();
        QCoro::waitFor(p->seek(8.0));
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= 7.9, 3000);
        QList<double> positions, durations;
        QObject::connect(p, &MpvPlayer::positionChanged, p, [&](double v) { positions << v; });
        QObject::connect(p, &MpvPlayer::durationChanged, p, [&](double v) { durations << v; });
        // A QCoro task runs at once up to its first suspension. The two checks below thus see the
        // state before the event loop turns again, and open() must have zeroed both values by
        // then.
        QCoro::Task<void> opening = p->open(longClip);
        QCOMPARE(p->position(), 0.0);
        QCOMPARE(p->duration(), 0.0);
        QCoro::waitFor(std::move(opening));
        QTRY_VERIFY_WITH_TIMEOUT(p->duration() > 3600, 10000);
        QObject::disconnect(p, &MpvPlayer::positionChanged, p, nullptr);
        QObject::disconnect(p, &MpvPlayer::durationChanged, p, nullptr);
        // The first file stood at 7.9 s or later, while the new one starts from 0, so a report of
        // 7 s or more can only be the old place.
        QVERIFY2(std::none_of(positions.begin(), positions.end(), [](double v) { return v >= 7.0; }),
                 qPrintable(QString::number(positions.value(0))));
        QVERIFY(std::none_of(durations.begin(), durations.end(), [](double v) { return qRound(v) == 12; }));
        QCOMPARE(pm.player(), before);
        QCOMPARE(pm.enginesCreated(), 1);
    }

    void appliesSettingsInOrderAndStopsAtAFailure()
    {
        auto &s = SettingsService::instance();
        auto &pm = PlayerManager::instance();
        QCoro::waitFor(s.setVideoSyncMode("display-resample"));
        QCoro::waitFor(s.setHwDecMode("no"));
        QCoro::waitFor(s.setAudioExclusive(true));
        QCoro::waitFor(s.setAudioPassthrough("full"));
        QCoro::waitFor(s.setHdrToneMapping("hable"));
        QCoro::waitFor(pm.updateSettings());
        MpvPlayer *p = pm.player();
        QCOMPARE(p->getProperty("video-sync").toString(), "display-resample");
        QCOMPARE(p->getProperty("hwdec").toString(), "no");
        QCOMPARE(p->getProperty("audio-exclusive").toBool(), true);
        QCOMPARE(p->getProperty("audio-spdif").toString(), "ac3,dts,eac3,truehd,dtshd");
        QCOMPARE(p->getProperty("tone-mapping").toString(), "hable");

        // An unknown passthrough value gives an empty codec list.
        QCoro::waitFor(s.setAudioPassthrough("everything"));
        QCoro::waitFor(pm.updateSettings());
        QCOMPARE(p->getProperty("audio-spdif").toString(), "");

        // A refused first value ends the call: nothing after it is applied.
        QCoro::waitFor(s.setVideoSyncMode("no-such-mode"));
        // This value and the next are valid and differ from those in force, so either one reaching
        // the engine would show in the comparisons below.
        QCoro::waitFor(s.setHwDecMode("auto-safe"));
        QCoro::waitFor(s.setAudioExclusive(false));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[PlayerManager\\] Error updating settings: .*video-sync"));
        QCoro::waitFor(pm.updateSettings());
        QCOMPARE(p->getProperty("video-sync").toString(), "display-resample");
        QCOMPARE(p->getProperty("hwdec").toString(), "no");
        QCOMPARE(p->getProperty("audio-exclusive").toBool(), true);

        // Puts an accepted mode back, otherwise every later updateSettings() would stop at its
        // first value again. The exclusive audio setting stored above as false can now be applied
        // too.
        QCoro::waitFor(s.setVideoSyncMode("audio"));
        QCoro::waitFor(s.setHwDecMode("no"));
        QCoro::waitFor(pm.updateSettings());
    }

    void reportsErrorsAndStops()
    {
        MpvPlayer *p = player();
        QSignalSpy errors(p, &MpvPlayer::errorOccurred);
        QCoro::waitFor(p->open(QDir::tempPath() + "/does-not-exist.mkv"));
        // A missing file is reported through the signal, not thrown out of open(), and the same
        // engine must still load the good clip afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
        QVERIFY(!errors.first().first().toString().isEmpty());

        QCoro::waitFor(p->open(m_clip));
        QTRY_VERIFY_WITH_TIMEOUT(p->fileLoaded(), 5000);
        QCoro::waitFor(PlayerManager::instance().stop());
        QTRY_VERIFY_WITH_TIMEOUT(!p->fileLoaded(), 3000);
        QVERIFY(!p->playing());
        QCOMPARE(PlayerManager::instance().enginesCreated(), 1);
    }

    // Leaving while a file (a zapped channel) is still being opened: the
    // engine must not start it afterwards, playing on behind the user.
    void stopWhileOpeningLoadsNothing()
    {
        MpvPlayer *p = player();
        // Relies on the stop() in the slot before: with a file still loaded, a new load might not
        // show as a change.
        QVERIFY(!p->fileLoaded());
        // Catches a load that is undone again before the final check, which fileLoaded() alone
        // would miss.
        QSignalSpy loaded(p, &MpvPlayer::fileLoadedChanged);
        // Kept without waiting so that stop() runs while the open is pending. It is awaited
        // afterwards, so the coroutine has finished before the result is judged.
        QCoro::Task<void> opening = p->open(m_clip);
        QCoro::waitFor(PlayerManager::instance().stop());
        QCoro::waitFor(std::move(opening));
        QTest::qWait(1000); // a late load would come meanwhile
        QVERIFY(!p->fileLoaded());
        QVERIFY(loaded.isEmpty());
    }
};

QTEST_MAIN(PlaybackEngineTest)
#include "tst_playback_engine.moc"
