// Real-world release names and recorded Webshare replies (shared fixtures):
// the parser, the processing and the ranking must hold up on all of them.
#include "MediaTagParser.h"
#include "StreamProcessingService.h"
#include "WebshareProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Returns an empty string when the variable is unset or the folder is missing, and both tests then
// skip. Without the check on root, an unset variable would make the path "/realworld" at the top
// of the file system.
QString realworld()
{
    const QString root = qEnvironmentVariable("LUMOVKA_FIXTURES");
    const QString dir = root + QStringLiteral("/realworld");
    return !root.isEmpty() && QDir(dir).exists() ? dir : QString();
}

// A file that cannot be opened gives an empty list, just like an empty file, so callers must check
// that they got enough lines.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Splitting the raw bytes is sound because a newline byte never occurs inside a multi-byte
    // UTF-8 character. Trimming also removes the carriage return of Windows line ends.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString s = QString::fromUtf8(line).trimmed();
        if (!s.isEmpty())
            out.append(s);
    }
    return out;
}

// Every release name with a size: the file names of the corpora (the last
// path segment) and the recorded Webshare search names with their sizes.
QList<RawStreamItem> corpus(const QString &dir)
{
    QList<RawStreamItem> out;
    // Runs on through all three sources, so every item gets a link of its own.
    int n = 0;
    for (const QString &file : {QStringLiteral("/names/release_names.txt"), QStringLiteral("/names/czsk_names.txt")}) {
        for (const QString &line : readLines(dir + file)) {
            const QString name = line.section(QLatin1Char('/'), -1);
            // These names come without sizes, so one is made up: 0 to 8999 MiB, starting over
            // after that, e.g. n = 9001 gives 1 MiB. Neighbours thus differ in size and equal
            // names close together are not merged as duplicates.
            out.append(RawStreamItem{name, qint64(n % 9000) * 1048576, {}, QStringLiteral("x://%1").arg(n), QStringLiteral("webshare")});
            ++n;
        }
    }
    const QStringList tsv = readLines(dir + QStringLiteral("/names/webshare_search_names.tsv"));
    // Starts at 1 to leave out the first line of the table.
    for (int i = 1; i < tsv.size(); ++i) {
        const QStringList cols = tsv.at(i).split(QLatin1Char('\t'));
        // value() returns an empty string for a missing column, so a short row gets size 0 and
        // does not go out of range.
        out.append(RawStreamItem{cols.value(0), cols.value(1).toLongLong(), {}, QStringLiteral("x://%1").arg(n++), QStringLiteral("webshare")});
    }
    return out;
}

bool isTagValue(const QString &s)
{
    return s == QLatin1String("?") || (!s.isEmpty() && s.trimmed() == s);
}
} // namespace

class StreamRealWorldTest : public QObject
{
    Q_OBJECT

private slots:
    void parseAndRankEveryName()
    {
        const QString dir = realworld();
        if (dir.isEmpty())
            QSKIP("real-world fixtures not present (LUMOVKA_FIXTURES)");
        const QList<RawStreamItem> items = corpus(dir);
        // Catches corpus files that are missing or cut short, which readLines would pass over
        // silently.
        QVERIFY(items.size() > 20000);

        QElapsedTimer timer;
        timer.start();
        qint64 slowest = 0;
        QString slowestName;
        // Accepts "?", three or four digits with a lower-case p, or 4k; an unnormalised "1080P"
        // would fail.
        static const QRegularExpression resolution(QStringLiteral("^(\\?|\\d{3,4}p|4k)$"));
        for (const RawStreamItem &item : items) {
            QElapsedTimer one;
            one.start();
            // Uses the uncached call so that a repeated name is parsed and timed again. The times
            // are only reported, no limit is enforced.
            const MediaTags t = MediaTagParser::parseUncached(item.name);
            if (one.nsecsElapsed() > slowest) {
                slowest = one.nsecsElapsed();
                slowestName = item.name;
            }
            QVERIFY2(resolution.match(t.resolution).hasMatch(), qPrintable(item.name + " -> " + t.resolution));
            QVERIFY2(isTagValue(t.quality) && isTagValue(t.techTags) && isTagValue(t.languages), qPrintable(item.name));
            // Two blanks in a row would mean that an empty tag had been joined in.
            QVERIFY(!t.techTags.contains(QStringLiteral("  ")));
        }
        // The name is inserted last, so a "%1" inside it cannot be taken for a placeholder by a
        // later arg().
        qInfo().noquote() << QStringLiteral("parsed %1 names in %2 ms; slowest %3 us: %4")
                                 .arg(items.size()).arg(timer.elapsed()).arg(slowest / 1000).arg(slowestName);

        // Ranking in lists of provider size, film and episode mode.
        const QList<StreamInfo> streams = StreamProcessingService::process(items);
        int kept = 0;
        // mid() shortens the last chunk: 20100 streams would give 33 full lists and one of 300.
        for (qsizetype from = 0; from < streams.size(); from += 600) {
            const QList<StreamInfo> chunk = streams.mid(from, 600);
            // The film mode with empty title and year lets far more through than the other two,
            // which gives the sort long lists to order. The tuples must have identical types,
            // hence QString() in place of bare literals.
            for (const auto &[episode, title, year] : {std::tuple{false, QStringLiteral("Matrix"), QStringLiteral("1999")},
                                                       std::tuple{false, QString(), QString()},
                                                       std::tuple{true, QStringLiteral("Simpsonovi"), QString()}}) {
                const QList<StreamInfo> out = StreamProcessingService::filterAndSort(episode, chunk, title, year, 1, 1,
                                                                                     QStringLiteral("The Simpsons"));
                QVERIFY(out.size() <= chunk.size());
                // Equal scores may follow each other, only a rise is an error. Lists of fewer than
                // two streams have no pair to compare.
                for (qsizetype i = 1; i < out.size(); ++i)
                    QVERIFY(StreamProcessingService::score(out.at(i - 1), std::nullopt) >= StreamProcessingService::score(out.at(i), std::nullopt));
                kept += int(out.size());
            }
        }
        // If the filter dropped everything, the order checks above would pass without comparing
        // anything.
        QVERIFY(kept > 0);
    }

    void recordedWebshareReplies()
    {
        const QString dir = realworld();
        if (dir.isEmpty())
            QSKIP("real-world fixtures not present (LUMOVKA_FIXTURES)");
        const QStringList replies = QDir(dir + QStringLiteral("/webshare/api_responses")).entryList({QStringLiteral("*.xml")});
        QVERIFY(!replies.isEmpty());
        for (const QString &name : replies) {
            QFile f(dir + QStringLiteral("/webshare/api_responses/") + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString xml = QString::fromUtf8(f.readAll());
            const QList<RawStreamItem> items = WebshareProvider::parseSearchReply(xml);
            QCOMPARE(items.size(), int(xml.count(QStringLiteral("<file>"))));
            for (qsizetype i = 0; i < items.size(); ++i) {
                QVERIFY(items.at(i).link.size() == 21 && items.at(i).link.startsWith(QStringLiteral("webshare://")));
                QVERIFY(!items.at(i).name.isEmpty());
                // Sizes must run from largest to smallest, with equal neighbours allowed; the
                // first item has nothing before it.
                if (i > 0)
                    QVERIFY(items.at(i - 1).sizeBytes >= items.at(i).sizeBytes);
            }
        }
    }
};

QTEST_GUILESS_MAIN(StreamRealWorldTest)
#include "tst_stream_realworld.moc"
