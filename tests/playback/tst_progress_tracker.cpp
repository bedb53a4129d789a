// The progress tracker against the real watched service (SQLite in a
// profile folder) and the sandbox Trakt: saves on a short-interval clock,
// watched thresholds, pause/stop reports and resume positions.
#include "PlayerProgressTracker.h"
#include "SandboxTrakt.h"
#include "TraktService.h"
#include "WatchedService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

class ProgressTrackerTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_profile;
    double m_position = 0;
    double m_duration = 0;

    std::unique_ptr<PlayerProgressTracker> tracker()
    {
        return std::make_unique<PlayerProgressTracker>(60ms, 200ms);
    }
    PlayerProgressTracker::Source position()
    {
        return [this] { return m_position; };
    }
    PlayerProgressTracker::Source duration()
    {
        return [this] { return m_duration; };
    }
    static std::optional<WatchedItem> movie(qint64 id)
    {
        return QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(id));
    }
    static void waitForSave(PlayerProgressTracker &t)
    {
        QSignalSpy saved(&t, &PlayerProgressTracker::progressSaved);
        QVERIFY(saved.wait(3000));
    }
    static void stop(PlayerProgressTracker &t, bool skip = false)
    {
        QSignalSpy stopped(&t, &PlayerProgressTracker::trackingStopped);
        t.stopTracking(skip);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.count() == 1, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (SandboxTrakt::base().isEmpty())
            QSKIP("needs the sandbox");
        const QJsonObject tokens = SandboxTrakt::tokens();
        QVERIFY(tokens.contains("access_token"));
        TraktService::instance().setTokens(tokens.value("access_token").toString(),
                                           tokens.value("refresh_token").toString());
        QCoro::waitFor(WatchedService::instance().switchProfile(m_profile.path()));
    }

    void init()
    {
        m_position = 0;
        m_duration = 0;
        SandboxTrakt::clear();
    }

    void filmSavesOnTheClockWithTheWatchedThreshold()
    {
        auto t = tracker();
        int watchedCalls = 0;
        QCoro::waitFor(t->startTrackingMovie(603, "Matrix", QStringLiteral("/p.jpg"), position(), duration(),
                                             [&] { ++watchedCalls; }));
        auto item = movie(603);
        QVERIFY(item);
        QCOMPARE(item->status, WatchedStatus::InProgress);
        QCOMPARE(item->progress, 0.0);

        m_duration = 100.9; // whole seconds by truncation: 100
        m_position = 50.7;
        waitForSave(*t);
        item = movie(603);
        QCOMPARE(item->watchedDuration.value_or(-1), 50);
        QCOMPARE(item->progress, 0.5);

        // A position beyond the length, or a length under a second, saves nothing.
        m_position = 120;
        QTest::qWait(250);
        QCOMPARE(movie(603)->watchedDuration.value_or(-1), 50);
        m_duration = 0.5;
        m_position = 0.2;
        QTest::qWait(250);
        QCOMPARE(movie(603)->watchedDuration.value_or(-1), 50);

        m_duration = 100;
        m_position = 92;
        QTRY_COMPARE_WITH_TIMEOUT(movie(603)->status, WatchedStatus::Watched, 3000);
        QCOMPARE(watchedCalls, 1);
        stop(*t);
    }

    // The start report: the first save of a session, sent to Trakt at once
    // as a scrobble start. A position of 0 is saved as 1 s; without a
    // length the percent is 1 for a position above 0 and 0 otherwise.
    void startReport_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("length");
        QTest::addColumn<qint64>("savedPosition");
        QTest::addColumn<double>("percent");
        QTest::newRow("at the start") << 0.0 << 1200.0 << qint64(1) << 0.0;
        QTest::newRow("resumed at a quarter") << 300.9 << 1200.0 << qint64(300) << 25.0;
        QTest::newRow("length unknown, position known") << 42.0 << 0.4 << qint64(42) << 1.0;
        QTest::newRow("nothing known") << 0.0 << 0.0 << qint64(1) << 0.0;
    }
    void startReport()
    {
        QFETCH(double, position);
        QFETCH(double, length);
        QFETCH(qint64, savedPosition);
        QFETCH(double, percent);
        static int episodes = 0;
        const int episode = 2 + ++episodes;
        // Long intervals: only the start report writes during the test.
        PlayerProgressTracker t(10s, 30s);
        m_position = position;
        m_duration = length;
        // The sandbox's Trakt id of the series is 13992.
        QCoro::waitFor(t.startTrackingEpisode(1399, 1, episode, "Episode", "Game of Thrones", std::nullopt,
                                              QJsonObject{{"trakt", 13992}}, this->position(), duration()));
        auto record = [episode] {
            return QCoro::waitFor(WatchedService::instance().getEpisodeWatchedItem(1399, 1, episode));
        };
        QTRY_COMPARE_WITH_TIMEOUT(record()->watchedDuration.value_or(-1), savedPosition, 3000);
        QCOMPARE(record()->progress, percent / 100.0);
        // The forced sync sends it to Trakt as a start of the episode (the
        // Trakt client reports at least 1 %).
        QTRY_COMPARE_WITH_TIMEOUT(SandboxTrakt::scrobbles("start").size(), 1, 5000);
        const QJsonObject start = SandboxTrakt::scrobbles("start")[0].toObject();
        QVERIFY(start.value("episode").toObject().value("ids").toObject().contains("trakt"));
        QCOMPARE(start.value("progress").toDouble(), qMax(1.0, percent));
        stop(t, true);
    }

    void pauseAtZeroReportsOnePercentAndResumeKeepsSaving()
    {
        auto t = tracker();
        m_duration = 100;
        QCoro::waitFor(t->startTrackingMovie(604, "Reloaded", std::nullopt, position(), duration()));
        QCoro::waitFor(t->pauseTracking());
        QVERIFY(!t->timersActive());
        const QJsonArray pauses = SandboxTrakt::scrobbles("pause");
        QCOMPARE(pauses.size(), 1);
        QCOMPARE(pauses[0].toObject().value("progress").toDouble(), 1.0);
        QCOMPARE(pauses[0].toObject().value("movie").toObject().value("ids").toObject().value("tmdb").toInt(), 604);

        t->resumeTracking();
        QVERIFY(t->timersActive());
        m_position = 30;
        waitForSave(*t);
        QCOMPARE(movie(604)->watchedDuration.value_or(-1), 30);
        stop(*t);
    }

    void stopReportsNinetyFiveFromTheThreshold_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<double>("reported");
        QTest::newRow("film at 93 %") << false << 95.0;
        QTest::newRow("episode at 93 %") << true << 93.0;
    }
    void stopReportsNinetyFiveFromTheThreshold()
    {
        QFETCH(bool, episode);
        QFETCH(double, reported);
        auto t = tracker();
        m_duration = 1000;
        m_position = 930;
        if (episode)
            QCoro::waitFor(t->startTrackingEpisode(1399, 1, 2, "The Kingsroad", "Game of Thrones", std::nullopt,
                                                   QJsonObject{{"trakt", 1390}}, position(), duration()));
        else
            QCoro::waitFor(t->startTrackingMovie(605, "Revolutions", std::nullopt, position(), duration()));
        stop(*t);
        // The outbound queue may end a finished viewing first (Trakt then
        // refuses this report as the same play); the tracker's own report
        // is the last stop of the title's kind.
        QJsonArray stops;
        for (const QJsonValue &v : SandboxTrakt::scrobbles("stop"))
            if (v.toObject().contains(episode ? "episode" : "movie"))
                stops.append(v);
        QVERIFY(!stops.isEmpty());
        QCOMPARE(stops.last().toObject().value("progress").toDouble(), reported);
        QVERIFY(!t->isTracking());
        QVERIFY(!t->currentItem());
    }

    void liveStopWritesAndReportsNothing()
    {
        auto t = tracker();
        m_duration = 100;
        m_position = 10;
        QCoro::waitFor(t->startTrackingMovie(606, "Animatrix", std::nullopt, position(), duration()));
        const auto before = movie(606);
        m_position = 60;
        stop(*t, true);
        QCOMPARE(movie(606)->watchedDuration, before->watchedDuration);
        QCOMPARE(SandboxTrakt::scrobbles("stop").size(), 0);
    }

    void seekSavesOnlyAfterTheFirstSave()
    {
        auto t = tracker();
        m_duration = 0; // not loaded yet
        QCoro::waitFor(t->startTrackingMovie(607, "Seek", std::nullopt, position(), duration()));
        const auto before = movie(607);
        QCoro::waitFor(t->onSeek(40));
        QCOMPARE(movie(607)->watchedDuration, before->watchedDuration);
        m_duration = 200;
        m_position = 20;
        waitForSave(*t);
        QCoro::waitFor(t->onSeek(150));
        QCOMPARE(movie(607)->watchedDuration.value_or(-1), 150);
        QCOMPARE(movie(607)->progress, 0.75);
        stop(*t, true);
    }

    void resumePosition_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("under 5 %") << 0.04 << qint64(240) << qint64(-1);
        QTest::newRow("5 %") << 0.05 << qint64(600) << qint64(600);
        QTest::newRow("watched") << 0.97 << qint64(5800) << qint64(-1);
    }
    void resumePosition()
    {
        QFETCH(double, progress);
        QFETCH(qint64, position);
        QFETCH(qint64, expected);
        static qint64 id = 700;
        ++id;
        auto &watched = WatchedService::instance();
        const WatchedItem item = QCoro::waitFor(watched.createOrUpdateMovieItem("Resume", id));
        QCoro::waitFor(watched.updateProgress(item.id, position, progress));
        const auto resume = QCoro::waitFor(PlayerProgressTracker::instance().getResumePosition(id));
        QCOMPARE(resume.value_or(-1), expected);
    }
};

QTEST_MAIN(ProgressTrackerTest)
#include "tst_progress_tracker.moc"
