// Stream ranking and tag parsing figures.
//
//   bench_streams [FIXTURES_DIR]   (default: $LUMOVKA_FIXTURES)
//
// 1. filterAndSort of 600 distinct hits (six queries of 100): median time,
//    and the ratio against a reference that re-parses both names inside
//    every comparison of the sort, measured in the same run.
// 2. Tag parsing throughput over the real-world release names.
#include "MediaTagParser.h"
#include "StreamProcessingService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds the same 600 hits on every call except for the run number, which goes into the names and
// links. Equal work with different names is what lets the timings be compared.
QList<StreamInfo> makeHits(int run)
{
    static const QStringList res{"2160p", "1080p", "720p", "480p", "", "4K", "FHD"};
    static const QStringList src{"BluRay", "WEB-DL", "WEBRip", "BDRip", "DVDRip", "HDTV", "Remux", ""};
    static const QStringList codec{"x265.10bit", "x264", "HEVC", "H.264", "AV1", ""};
    static const QStringList hdr{"HDR", "DV.HDR10", "", "", "HDR10+"};
    static const QStringList audio{"DTS-HD.MA.7.1", "DDP5.1", "AAC2.0", "AC3", "TrueHD.Atmos", ""};
    static const QStringList lang{"CZ", "CZ.EN", "EN.CZTITULKY", "SK", "MULTI", "ENG", "", "CZ.dabing"};
    static const QStringList ext{".mkv", ".mkv", ".mp4", ".avi"};
    QList<RawStreamItem> raw;
    for (int i = 0; i < 600; ++i) {
        QStringList parts{QStringLiteral("Pelisky"), QStringLiteral("1999")};
        for (const QStringList *list : {&res, &src, &codec, &hdr, &audio, &lang}) {
            // The i / size term moves the pick on after each full round of a list, so the
            // combinations vary. For run 0 and i = 10 the indexes are 1, 7, 5, 2, 5 and 7; the
            // empty picks are left out, which gives "Pelisky.1999.1080p.CZ.dabing.r0n10.mp4".
            const QString p = list->at((i * 7 + int(list->size()) * 3 + i / int(list->size())) % list->size());
            if (!p.isEmpty())
                parts.append(p);
        }
        parts.append(QStringLiteral("r%1n%2").arg(run).arg(i)); // every name distinct, in every run
        RawStreamItem item;
        item.name = parts.join(QLatin1Char('.')) + ext.at(i % ext.size());
        // Sizes lie between 300 and 9299 MiB, in bytes. The cast comes before the multiplication
        // because the product would not fit in 32 bits.
        item.sizeBytes = qint64(300 + (i * 37) % 9000) * 1048576;
        item.link = QStringLiteral("webshare://%1-%2").arg(run).arg(i);
        raw.append(item);
    }
    return StreamProcessingService::process(raw);
}

// The same filter, then a sort that parses both names in every comparison.
QList<StreamInfo> reference(const QList<StreamInfo> &streams, const QString &title, const QString &year)
{
    QList<StreamInfo> kept;
    QSet<QString> seen;
    for (const StreamInfo &s : streams) {
        const QString lower = s.name.toLower();
        const QString key = s.name + QLatin1Char('|') + QString::number(s.size);
        if (StreamProcessingService::isJunk(lower) || seen.contains(key))
            continue;
        // A hit is remembered before the name checks, so a repeat of a rejected one is dropped
        // without running the fuzzy match again.
        seen.insert(key);
        if (StreamProcessingService::lacksVideoEnding(lower) || (!year.isEmpty() && !lower.contains(year))
            || !StreamProcessingService::fuzzyMatch(lower, title))
            continue;
        kept.append(s);
    }
    // Highest score first. Sorting 600 hits takes in the order of 600 x 9.2, or 5,500, comparisons
    // and so about 11,000 parses, where one per name would do. Hits with equal scores end up in no
    // fixed order, which does not matter as only the count is used.
    std::sort(kept.begin(), kept.end(), [](const StreamInfo &a, const StreamInfo &b) {
        return StreamProcessingService::scoreTags(MediaTagParser::parseUncached(a.name), a, std::nullopt)
               > StreamProcessingService::scoreTags(MediaTagParser::parseUncached(b.name), b, std::nullopt);
    });
    return kept;
}

// Works on its own copy, so the caller's samples keep their order. An even count takes the upper
// of the two middle values: with 60 runs, the 31st smallest. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void out(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before anything is timed, since writing log lines would be counted in the figures.
    // It swallows warnings too, so results have to go through out().
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // no per-call log lines
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("LUMOVKA_FIXTURES");

    // Warm up patterns and code paths.
    StreamProcessingService::filterAndSort(false, makeHits(-1), QStringLiteral("Pelíšky"), QStringLiteral("1999"));

    const int runs = 60;
    std::vector<double> ours, ref;
    qsizetype keptOurs = 0, keptRef = 0;
    for (int run = 0; run < runs; ++run) {
        // Fresh names per run and per variant: no parse result is reused between runs.
        const QList<StreamInfo> a = makeHits(2 * run);
        // Run 0 uses name sets 0 and 1, run 59 uses 118 and 119; the warm-up had -1. Both lists
        // are built before the clock starts, so their cost is not measured.
        const QList<StreamInfo> b = makeHits(2 * run + 1);
        QElapsedTimer t;
        t.start();
        // The two variants alternate within each run, so a slow spell of the computer tends to
        // affect both medians. The kept counts are those of the last run and show whether both
        // filters let the same number through.
        keptOurs = StreamProcessingService::filterAndSort(false, a, QStringLiteral("Pelíšky"), QStringLiteral("1999")).size();
        ours.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        keptRef = reference(b, QStringLiteral("Pelíšky"), QStringLiteral("1999")).size();
        ref.push_back(t.nsecsElapsed() / 1e6);
    }
    const double m = median(ours), r = median(ref);
    out(QStringLiteral("filterAndSort, 600 distinct hits (%1 kept), %2 runs: median %3 ms")
            .arg(keptOurs).arg(runs).arg(m, 0, 'f', 3));
    out(QStringLiteral("reference (re-parse in every comparison, %1 kept): median %2 ms")
            .arg(keptRef).arg(r, 0, 'f', 3));
    // Above 1 means filterAndSort is the faster one: 30 ms against 1.5 ms prints 20.0x.
    out(QStringLiteral("ratio reference / filterAndSort: %1x  (goal: under 2 ms for 600 hits)").arg(r / m, 0, 'f', 1));
    out(QStringLiteral("FIGURE\tstream ranking, 600 hits\t%1\tms\tre-parse in every comparison\t%2\t< 2 ms\t%3")
            .arg(m, 0, 'f', 3)
            .arg(r, 0, 'f', 3)
            .arg(m < 2.0 ? "ok" : "ABOVE"));

    // Tag parsing throughput.
    QStringList names;
    QFile file(fixtures + QStringLiteral("/realworld/names/release_names.txt"));
    if (file.open(QIODevice::ReadOnly)) {
        // Only the part after the last slash is kept, so "folder/name.mkv" becomes "name.mkv".
        // Blank lines are skipped.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                names.append(QString::fromUtf8(line).section(QLatin1Char('/'), -1).trimmed());
    } else {
        out(QStringLiteral("real-world names not found under %1/realworld: using the synthetic names").arg(fixtures));
        // Sets 1000 to 1019 do not overlap with those used for ranking.
        for (int i = 0; i < 20; ++i)
            for (const StreamInfo &s : makeHits(1000 + i))
                names.append(s.name);
    }
    QElapsedTimer t;
    std::vector<double> rates;
    // Each pass restarts the clock and parses the full list; the median of the three rates drops
    // one disturbed pass.
    for (int pass = 0; pass < 3; ++pass) {
        t.start();
        for (const QString &n : names)
            MediaTagParser::parseUncached(n);
        rates.push_back(names.size() / (t.nsecsElapsed() / 1e9));
    }
    const double uncached = median(rates);
    // The per-name memory holds a few thousand names (lists are a few hundred).
    const QStringList some = names.mid(0, 4000);
    // The first round fills the memory and only the second is timed, so that it measures lookups.
    // The cap of 4000 names keeps the early ones from being pushed out before they are asked for
    // again.
    for (const QString &n : some)
        MediaTagParser::parse(n);
    t.start();
    for (const QString &n : some)
        MediaTagParser::parse(n);
    const double cached = some.size() / (t.nsecsElapsed() / 1e9);
    // Rates are turned into time per name: 200,000 names/s is 5.0 us.
    out(QStringLiteral("tag parsing, %1 names: %2 names/s (%3 us/name); remembered names: %4 names/s (ratio %5x)")
            .arg(names.size()).arg(uncached, 0, 'f', 0).arg(1e6 / uncached, 0, 'f', 1).arg(cached, 0, 'f', 0)
            .arg(cached / uncached, 0, 'f', 1));
    out(QStringLiteral("FIGURE\ttag parsing per release name\t%1\tus\tremembered name\t%2\t-\tn/a")
            .arg(1e6 / uncached, 0, 'f', 2)
            .arg(1e6 / cached, 0, 'f', 2));
    return 0;
}
