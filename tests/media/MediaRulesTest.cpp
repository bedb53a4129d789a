// The rules behind the film, series and stream screens: resume times and
// when to ask, search years, size badges, progress marks, the episode grid
// and the stream filters.
#include "MediaText.h"
#include "StreamChoice.h"
#include "TitleDetails.h"
#include "WatchedItem.h"

#include <QtTest>

// Feeds fixed values to the static helpers of MediaText, SeriesDetails and StreamChoice and
// compares what they return; no page is opened and no service is called. Qt Test runs each private
// slot as a test of its own. A slot ending in _data first fills a table, then the slot of the same
// name runs once for each row and fetches the columns by name. The class has no fields, so the
// tests pass nothing to one another and can run alone.
class MediaRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resumeTimeAndQuestion_data()
    {
        // The cells of a row must match these columns in order and type, hence the qint64 casts
        // below: a plain int would fail Qt Test's type check.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asks");
        QTest::newRow("754") << qint64(754) << "12:34" << true;
        QTest::newRow("3723") << qint64(3723) << "1:02:03" << true;
        // Together with the next row this pins the limit: a position of 10 seconds asks nothing,
        // 11 does.
        QTest::newRow("exactly 10") << qint64(10) << "00:10" << false;
        QTest::newRow("11") << qint64(11) << "00:11" << true;
        QTest::newRow("hour") << qint64(3600) << "1:00:00" << true;
    }
    void resumeTimeAndQuestion()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QFETCH(bool, asks);
        QCOMPARE(MediaText::resumeTime(seconds), text);
        QCOMPARE(MediaText::offersResume(seconds), asks);
        // With no saved position there is no question.
        QVERIFY(!MediaText::offersResume(std::nullopt));
    }

    // The search year needs four characters; Trakt's year is the part
    // before the first "-"; the list dialog's year is the first four.
    void years()
    {
        QCOMPARE(MediaText::searchYear("1999-04-01"), QStringLiteral("1999"));
        QCOMPARE(MediaText::searchYear("199"), QString());
        QCOMPARE(MediaText::searchYear(""), QString());
        QCOMPARE(MediaText::dateYear("1999-04-01"), 1999);
        // Text that is not a number yields 0, the same result as an empty date.
        QCOMPARE(MediaText::dateYear("abc-01"), 0);
        QCOMPARE(MediaText::dateYear(""), 0);
        QCOMPARE(MediaText::leadingYear("2010"), 2010);
        QCOMPARE(MediaText::leadingYear("20x0-01"), 0);
    }

    void sizeBadges()
    {
        // Units are powers of 1024: 1610612736 is 1.5 * 1024^3, and 734003200 is 700 * 1024^2.
        QCOMPARE(MediaText::sizeBadge(1610612736), QStringLiteral("1.5 GB"));
        QCOMPARE(MediaText::sizeBadge(734003200), QStringLiteral("700.0 MB"));
        // Exactly 1024^3 bytes already counts as GB.
        QCOMPARE(MediaText::sizeBadge(1073741824), QStringLiteral("1.0 GB"));
        QCOMPARE(MediaText::sizeBadge(0), QStringLiteral("0.0 MB"));
    }

    // Marks: watched wins over progress; progress shows from 5 % and rounds
    // halves away from zero.
    void episodeMarks()
    {
        // Below the threshold the optional is empty, so callers must test it before dereferencing.
        QVERIFY(!MediaText::progressPercent(0.04));
        QCOMPARE(*MediaText::progressPercent(0.05), 5.0);
        // Fractions above 1 are capped at 100.
        QCOMPARE(*MediaText::progressPercent(1.7), 100.0);
        QCOMPARE(MediaText::percentText(12.5), QStringLiteral("13%"));
        QCOMPARE(MediaText::percentText(5.0), QStringLiteral("5%"));

        auto episode = [](int number, WatchedStatus status, double progress) {
            return WatchedItem::episode(19885, 1, number, 1000 + number, "E", "Sherlock", std::nullopt, status, progress);
        };
        // Episode 1 has progress too but may appear only among the watched; episode 2 stays under
        // 5 % and gets no mark; episode 3 gives 0.125 * 100 = 12.5.
        const QList<WatchedItem> items{episode(1, WatchedStatus::Watched, 0.5), episode(2, WatchedStatus::InProgress, 0.04),
                                       episode(3, WatchedStatus::InProgress, 0.125)};
        const SeasonMarks marks = SeriesDetails::marksOf(items);
        QCOMPARE(marks.watched, QSet<int>({1}));
        QCOMPARE(marks.progress.size(), 1);
        QCOMPARE(marks.progress.value(3), 12.5);
    }

    void episodeGrid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("textSize");
        // One unit of width changes gap and text size but not the column count: 1400 still belongs
        // to the narrower step.
        QTest::newRow("1401") << 1401.0 << 4 << 32 << 13;
        QTest::newRow("1400") << 1400.0 << 4 << 20 << 14;
        QTest::newRow("900") << 900.0 << 2 << 12 << 15;
        QTest::newRow("600") << 600.0 << 1 << 8 << 13;
    }
    void episodeGrid()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, gap);
        QFETCH(int, textSize);
        const MediaText::GridLayout g = MediaText::episodeGrid(width);
        QCOMPARE(g.columns, columns);
        QCOMPARE(g.gap, gap);
        QCOMPARE(g.textSize, textSize);
    }

    // "CAM, ts" excludes every name holding cam or ts in any case, Cats too.
    void bannedWords()
    {
        // Commas and line breaks both separate; words are trimmed, empty ones dropped and their
        // case kept.
        const QStringList words = MediaText::bannedWords(" CAM, ts\n\n,");
        QCOMPARE(words, QStringList({"CAM", "ts"}));
        QStringList lower;
        // The filter is handed lower-case words here, since bannedWords leaves "CAM" as typed.
        for (const QString &w : words)
            lower.append(w.toLower());
        auto stream = [](const QString &name) {
            StreamInfo s;
            s.name = name;
            return s;
        };
        const QList<StreamInfo> kept = StreamChoice::withoutBannedWords(
            {stream("Cats.2019.1080p.mkv"), stream("Film.HDCAM.avi"), stream("Film.1080p.WEB-DL.mkv"),
             stream("Film.TS.mkv"), stream("Kolja 1996 CZ.mkv")},
            lower);
        // "Cats" and "TS" fall to ts, "HDCAM" to cam; the two names left keep their order.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.at(0).name, QStringLiteral("Film.1080p.WEB-DL.mkv"));
        QCOMPARE(kept.at(1).name, QStringLiteral("Kolja 1996 CZ.mkv"));
    }

    // The custom filter's fields: sizes are whole numbers after trimming;
    // anything else sets no bound; an empty minimum is none.
    void customFilterOptions()
    {
        // " 700 " is trimmed to 700, while "1.5" is not whole and leaves the maximum unset.
        CustomFilterOptions o = StreamChoice::filterOptions("", {"CZ"}, " 700 ", "1.5", "hdrOnly");
        QVERIFY(!o.minResolution);
        QCOMPARE(o.languages, QSet<QString>({"CZ"}));
        QCOMPARE(o.minSizeMb, std::optional<qint64>(700));
        QVERIFY(!o.maxSizeMb);
        QCOMPARE(o.hdrMode, HdrMode::HdrOnly);
        QVERIFY(o.setsCriterion());

        o = StreamChoice::filterOptions("1080p", {}, "abc", "", "any");
        QCOMPARE(o.minResolution, std::optional<QString>("1080p"));
        QVERIFY(!o.minSizeMb && !o.maxSizeMb);
        QCOMPARE(o.hdrMode, HdrMode::Any);

        // Blank fields, no languages and "any" together count as no filter at all.
        QVERIFY(!StreamChoice::filterOptions("", {}, "", " ", "any").setsCriterion());
    }
};

// Supplies main(); the moc include after it is needed because a Q_OBJECT class is defined in this
// .cpp.
QTEST_MAIN(MediaRulesTest)
#include "MediaRulesTest.moc"
