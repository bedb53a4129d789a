// Track names, the language table, ffprobe chapter lists, intro detection,
// skip targets and the time texts of the player.
#include "PlayerTracks.h"

#include <QtTest>

class PlayerTracksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void displayNames_data()
    {
        QTest::addColumn<QVariantMap>("track");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<QString>("name");
        QTest::newRow("auto") << QVariantMap{{"id", "auto"}, {"title", "x"}} << 0 << false << "";
        QTest::newRow("no") << QVariantMap{{"id", "no"}} << 1 << true << "";
        QTest::newRow("title with track, cze") << QVariantMap{{"id", "1"}, {"title", "Audio Track 1"}, {"language", "cze"}}
                                              << 2 << false << "Čeština";
        QTest::newRow("title, language, channels")
            << QVariantMap{{"id", "2"}, {"title", "Dabing"}, {"language", "CS"}, {"channels", "5.1"}} << 3 << false
            << "Dabing • Čeština • 5.1ch";
        QTest::newRow("subtitle with codec") << QVariantMap{{"id", "1"}, {"language", "eng"}, {"codec", "subrip"}} << 2
                                             << true << "Angličtina • subrip";
        QTest::newRow("unknown language as given") << QVariantMap{{"id", "1"}, {"language", "ger"}} << 2 << true << "ger";
        QTest::newRow("slovak") << QVariantMap{{"id", "1"}, {"language", "slo"}} << 2 << false << "Slovenština";
        QTest::newRow("nothing, subtitle") << QVariantMap{{"id", "2"}} << 3 << true << "Titulky 4";
        QTest::newRow("nothing, audio") << QVariantMap{{"id", "1"}} << 2 << false << "Audio Stopa 3";
    }
    void displayNames()
    {
        QFETCH(QVariantMap, track);
        QFETCH(int, index);
        QFETCH(bool, subtitle);
        QFETCH(QString, name);
        QCOMPARE(PlayerTracks::displayName(track, index, subtitle), name);
    }

    void parsesFfprobeChapters()
    {
        const QByteArray json = R"({"chapters": [
            {"start_time": "0.000000", "tags": {"title": "Úvod"}},
            {"start_time": "95.5", "tags": {"TITLE": "Druhá"}},
            {"start_time": "n/a", "tags": {}},
            {"start_time": 300.25}
        ]})";
        const auto chapters = PlayerTracks::parseChapters(json);
        QVERIFY(chapters);
        QCOMPARE(chapters->size(), 4);
        QCOMPARE(chapters->at(0).title, QStringLiteral("Úvod"));
        QCOMPARE(chapters->at(1).title, QStringLiteral("Druhá"));
        QCOMPARE(chapters->at(1).start(), 95500);
        QCOMPARE(chapters->at(2).title, QStringLiteral("Kapitola"));
        QCOMPARE(chapters->at(2).startSeconds, 0.0);
        QCOMPARE(chapters->at(3).start(), 300250);
        QVERIFY(!PlayerTracks::parseChapters(R"({"format": {}})"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PlayerTracks::parseChapters("not json"));
    }

    void introDetection_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<int>("intro");
        QTest::newRow("opening holds the position") << QStringList{"Prolog", "Opening", "Děj"}
                                                    << QList<double>{0, 60, 150} << 70.0 << false << 1;
        QTest::newRow("opening not at the position") << QStringList{"Prolog", "Opening", "Děj"}
                                                     << QList<double>{0, 60, 150} << 20.0 << false << -1;
        QTest::newRow("op alone") << QStringList{"OP", "A"} << QList<double>{0, 90} << 10.0 << false << 0;
        QTest::newRow("op with a space") << QStringList{"op 2", "A"} << QList<double>{0, 90} << 10.0 << false << 0;
        QTest::newRow("operation is not op") << QStringList{"Operation", "A"} << QList<double>{0, 90} << 10.0 << false << -1;
        QTest::newRow("znělka") << QStringList{"Znělka", "A"} << QList<double>{0, 90} << 10.0 << false << 0;
        QTest::newRow("generic first chapter, film") << QStringList{"Chapter 1", "Chapter 2"} << QList<double>{0, 180}
                                                     << 10.0 << false << -1;
        QTest::newRow("generic first chapter, episode") << QStringList{"Chapter 1", "Chapter 2"} << QList<double>{0, 180}
                                                        << 10.0 << true << 0;
        QTest::newRow("number, ends 5:59") << QStringList{"1", "2"} << QList<double>{0, 359} << 10.0 << true << 0;
        QTest::newRow("number, ends 6:00") << QStringList{"1", "2"} << QList<double>{0, 360} << 10.0 << true << -1;
        QTest::newRow("number, ends 0:59") << QStringList{"1", "2"} << QList<double>{0, 59} << 10.0 << true << -1;
        QTest::newRow("generic, not starting at 0") << QStringList{"Část 1", "Část 2"} << QList<double>{5, 120}
                                                    << 10.0 << true << -1;
        QTest::newRow("last chapter runs to the end") << QStringList{"A", "Intro"} << QList<double>{0, 100} << 1400.0
                                                      << false << 1;
        QTest::newRow("past the end") << QStringList{"A", "Intro"} << QList<double>{0, 100} << 1500.0 << false << -1;
    }
    void introDetection()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<double>, starts);
        QFETCH(double, position);
        QFETCH(bool, episode);
        QFETCH(int, intro);
        QList<VideoChapter> chapters;
        for (int i = 0; i < titles.size(); ++i)
            chapters.append({titles[i], starts[i]});
        QCOMPARE(PlayerTracks::introChapterIndex(chapters, position, 1500, episode), intro);
        QCOMPARE(PlayerTracks::introChapterIndex({}, position, 1500, episode), -1);
    }

    void skipTargetsAndCurrentChapter()
    {
        const QList<VideoChapter> chapters{{"Intro", 0}, {"A", 90}, {"Outro", 1400}};
        QCOMPARE(PlayerTracks::skipTarget(chapters, 0, 1500), 90.0);
        QCOMPARE(PlayerTracks::skipTarget(chapters, 2, 1500), 1500.0);
        QCOMPARE(PlayerTracks::currentChapterIndex(chapters, 89.9), 0);
        QCOMPARE(PlayerTracks::currentChapterIndex(chapters, 90), 1);
        QCOMPARE(PlayerTracks::currentChapterIndex(chapters, 9999), 2);
    }

    void timeTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("under a minute") << qint64(7) << "0:07";
        QTest::newRow("minutes not padded") << qint64(605) << "10:05";
        QTest::newRow("just under an hour") << qint64(3599) << "59:59";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        QTest::newRow("over an hour") << qint64(3700) << "1:01:40";
    }
    void timeTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlayerTracks::formatDuration(seconds), text);
    }

    void clockTexts()
    {
        const QDateTime t(QDate(2026, 12, 15), QTime(7, 5));
        QCOMPARE(PlayerTracks::formatClock(t.toMSecsSinceEpoch()), QStringLiteral("7:05"));
        const QDateTime evening(QDate(2026, 12, 15), QTime(20, 30));
        QCOMPARE(PlayerTracks::formatClock(evening.toMSecsSinceEpoch()), QStringLiteral("20:30"));
    }
};

QTEST_GUILESS_MAIN(PlayerTracksTest)
#include "tst_player_tracks.moc"
