// Live TV benchmarks: the guide import against `gzip -dc` and a Python 3
// standard-library pipeline on the same generated guide, playlist parsing and
// the guide's range query.
//
//   bench_livetv [--channels 2000] [--days 7] [--monitored 500]
//                [--playlist-entries 100000] [--dir DIR]
#include "EpgDatabase.h"
#include "EpgTime.h"
#include "M3uReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Generates a gzipped guide and a playlist, then runs gzip, a Python reference and the
// command-line importer on them as child processes, comparing time, peak memory and the number of
// programmes stored. Playlist parsing and the range query are timed inside this process instead.
// The guide, the playlist and the queries take their channel ids from one function, which is what
// makes them match. The steps run in a fixed order, as the last one queries the database that the
// importer has left behind.
struct Run
{
    double seconds = 0;
    double peakMiB = 0;
    // Stays -1 for a program that was ended by a signal, so it can't be taken for a success.
    int exitCode = -1;
    QByteArray output;
};

// Runs a program with stdout to a file; wall time and peak resident memory.
Run measure(const QStringList &command, const QString &stdoutPath)
{
    Run run;
    // Owns the bytes that the argv pointers refer to, so it must stay unchanged and alive until
    // the child has been started.
    std::vector<QByteArray> storage;
    for (const QString &a : command)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(stdoutPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            ::close(fd);
        }
        // Looks the program up in PATH and returns only if it couldn't be started.
        execvp(argv[0], argv.data());
        // _exit, not exit: the child has a copy of the parent's unflushed stdio buffers, and exit
        // would print them a second time. 127 is the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    struct rusage usage{};
    // Reports the usage of this child and the descendants it waited for. RUSAGE_CHILDREN would
    // give the largest peak of all the children so far and mix the programs up.
    wait4(pid, &status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    // Linux gives ru_maxrss in KiB: 51,200 becomes 50 MiB.
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after the clock has been taken, so a long output doesn't lengthen the measured time.
    QFile out(stdoutPath);
    if (out.open(QIODevice::ReadOnly))
        run.output = out.readAll();
    return run;
}

// writeGuide draws indexes below 15, the number of words here, so the two must change together.
// The words go into the XML unescaped and therefore must not contain & or <.
const char *const kWords[] = {"Zprávy", "Počasí", "Sport", "Film", "Seriál", "Dokument", "Magazín", "Soutěž",
                              "Koncert", "Pohádka", "Reportáž", "Talk show", "Hokej", "Fotbal", "Cestopis"};

QString channelId(int i)
{
    return QStringLiteral("Kanal%1.cz").arg(i);
}

// A guide of `channels` x `days` with programmes of 20 to 60 minutes (mean
// 40), every one with a title, a description and a category.
qint64 writeGuide(const QString &path, int channels, int days)
{
    gzFile gz = gzopen(path.toLocal8Bit().constData(), "wb6");
    // zlib accepts a new buffer size only before the first write to the file.
    gzbuffer(gz, 1 << 20);
    QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < channels; ++c)
        head += "  <channel id=\"" + channelId(c).toUtf8() + "\"><display-name>Kanál " + QByteArray::number(c)
            + "</display-name></channel>\n";
    gzwrite(gz, head.constData(), unsigned(head.size()));
    // The integer division rounds down to midnight UTC, and one more day is taken off, so the
    // guide starts yesterday. The query at the end of main asks for today, which needs at least
    // two days of guide.
    const qint64 from = QDateTime::currentSecsSinceEpoch() / 86400 * 86400 - 86400;
    const qint64 to = from + qint64(days) * 86400;
    QRandomGenerator rng(42);
    qint64 count = 0;
    QByteArray block;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = channelId(c).toUtf8();
        for (qint64 t = from; t < to;) {
            // bounded(41) gives 0 to 40, hence 20 to 60 minutes. At a mean of 40 that is about 36
            // programmes a day, so 2,000 channels over 7 days come to roughly 504,000.
            const qint64 end = t + 60 * (20 + rng.bounded(41));
            const char *w1 = kWords[rng.bounded(15)];
            const char *w2 = kWords[rng.bounded(15)];
            block += "  <programme start=\""
                + QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8()
                + " +0000\" stop=\""
                + QDateTime::fromSecsSinceEpoch(end, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8()
                + " +0000\" channel=\"" + id + "\">\n    <title lang=\"cs\">" + w1 + " &amp; " + w2
                + "</title>\n    <desc lang=\"cs\">" + w2 + ": díl " + QByteArray::number(count % 500)
                + ". Pořad o tom, co se děje doma i ve světě, s hosty a reportážemi.</desc>\n"
                + "    <category lang=\"cs\">" + w1 + "</category>\n  </programme>\n";
            // The next programme starts where this one ends, so a channel has no gaps. The last
            // one may run past `to`.
            t = end;
            ++count;
            // Written out whenever it exceeds 1 MiB, so the guide isn't held in memory as a whole.
            // What remains goes out with the closing tag below.
            if (block.size() > (1 << 20)) {
                gzwrite(gz, block.constData(), unsigned(block.size()));
                block.clear();
            }
        }
    }
    block += "</tv>\n";
    gzwrite(gz, block.constData(), unsigned(block.size()));
    // Writes the remaining compressed data and the gzip trailer. The programs measured later read
    // the file by its path, so it must be complete by then.
    gzclose(gz);
    return count;
}

// Entry i stands for channel i * stride, which spreads a short playlist over the whole guide: 500
// entries with stride 4 take channels 0, 4, 8 up to 1996.
QString playlistText(int entries, int stride)
{
    QString text = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < entries; ++i)
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\" tvg-name=\"Kanál %2\" tvg-logo=\"http://logo.example/%2.png\" "
                               "group-title=\"Skupina %3\",Kanál %2 HD\n#EXTVLCOPT:http-user-agent=Bench\n"
                               "http://stream.example/live/%2/index.m3u8\n")
                    .arg(channelId(i * stride))
                    .arg(i * stride)
                    .arg(i % 40);
    return text;
}

// Sorts a copy. With an even count it takes the upper of the two middle values: of 500 values the
// one at index 250. No values give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Falls back to the default if the option is absent or is the last argument with no value after
// it.
int option(const QStringList &args, const QString &name, int def)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : def;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int channels = option(args, "--channels", 2000);
    const int days = option(args, "--days", 7);
    // Capped at the number of channels, so the stride channels / monitoredCount doesn't round down
    // to 0 and repeat one channel.
    const int monitoredCount = std::min(option(args, "--monitored", 500), channels);
    const int playlistEntries = option(args, "--playlist-entries", 100000);
    QTemporaryDir tmp;
    const int dirIndex = args.indexOf("--dir");
    // Files in a directory given by --dir stay after the run. The temporary one is removed with
    // `tmp`.
    const QString dir = dirIndex >= 0 ? args.value(dirIndex + 1) : tmp.path();
    QDir().mkpath(dir);

    const QString guide = dir + "/guide.xml.gz";
    const QString playlist = dir + "/monitored.m3u";
    std::printf("Generating %d channels x %d days...\n", channels, days);
    const qint64 programmes = writeGuide(guide, channels, days);
    {
        // The block closes the file, and so flushes it, before a child process reads it.
        QFile f(playlist);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(playlistText(monitoredCount, channels / monitoredCount).toUtf8());
    }
    std::printf("guide: %lld programmes, %.1f MiB gzip; playlist monitors %d channels\n\n", programmes,
                QFileInfo(guide).size() / 1048576.0, monitoredCount);

    // The argument after the script becomes $0 in `sh -c`, so the path needs no quoting of its
    // own. The output is thrown away, which leaves the cost of decompression.
    const Run gunzip = measure({"sh", "-c", "gzip -dc \"$0\" > /dev/null", guide}, dir + "/gzip.out");
    // With --dir, a database of an earlier run may still be there. Both importers have to start
    // from none.
    QFile::remove(dir + "/python.db");
    // The interpreter itself, not a version-manager shim in front of it.
    const Run where = measure({"python3", "-c", "import sys; print(sys.executable)"}, dir + "/python-path.out");
    const QString interpreter = where.exitCode == 0 ? QString::fromLocal8Bit(where.output.trimmed()) : "python3";
    const Run python = measure({interpreter, LUMOVKA_BENCH_REFERENCE, playlist, guide, dir + "/python.db"},
                               dir + "/python.out");
    QFile::remove(dir + "/lumovka.db");
    const Run ours = measure({LUMOVKA_CLI_PATH, "epg", "import", "--db", dir + "/lumovka.db", "--m3u", playlist,
                              "--xmltv", guide},
                             dir + "/lumovka.out");
    // -1 stands for an answer without a count. Python's count falls back to 0, so two failed runs
    // don't pass as equal.
    const qint64 ourCount = QJsonDocument::fromJson(ours.output).object().value("programmes").toInteger(-1);
    const qint64 pyCount = python.output.trimmed().toLongLong();

    std::printf("Guide import (%lld programmes stored)\n", ourCount);
    std::printf("  %-28s %8.2f s  %8.1f MiB peak\n", "gzip -dc (decompress only)", gunzip.seconds, gunzip.peakMiB);
    std::printf("  %-28s %8.2f s  %8.1f MiB peak  (%lld stored)\n", "Python 3 iterparse+sqlite3", python.seconds,
                python.peakMiB, pyCount);
    std::printf("  %-28s %8.2f s  %8.1f MiB peak\n", "lumovka-cli epg import", ours.seconds, ours.peakMiB);
    std::printf("  speed-up over Python: %.2fx (aim >= 3x); time / gzip -dc: %.2fx; peak memory %s 64 MiB\n",
                python.seconds / ours.seconds, ours.seconds / gunzip.seconds, ours.peakMiB < 64 ? "below" : "ABOVE");
    if (ours.exitCode != 0 || python.exitCode != 0 || ourCount != pyCount)
        std::printf("  WARNING: exit codes %d / %d, counts %lld / %lld differ\n", ours.exitCode, python.exitCode,
                    ourCount, pyCount);

    // Playlist parsing.
    const QString big = playlistText(playlistEntries, 1);
    std::vector<double> parseMs;
    qsizetype parsed = 0;
    for (int i = 0; i < 7; ++i) {
        // The channels are freed after the clock stops: parsing, not freeing.
        QElapsedTimer t;
        t.start();
        const std::optional<QList<LiveChannel>> channels = M3uReader::parse(big);
        parseMs.push_back(t.nsecsElapsed() / 1e6);
        parsed = channels ? channels->size() : 0;
    }
    // A QString holds two bytes per UTF-16 unit, so the size shown is the text in memory, not that
    // of a UTF-8 file.
    std::printf("\nPlaylist of %d entries (%.1f MiB): %lld channels, median parse %.1f ms over 7 runs\n",
                playlistEntries, big.size() * 2 / 1048576.0, qint64(parsed), median(parseMs));
    const double ratio = ours.seconds / gunzip.seconds;
    // Part of both time verdicts below: an import that failed, or stored another number of
    // programmes than Python, is ABOVE however fast it was.
    const bool stored = ours.exitCode == 0 && ourCount == pyCount;
    std::printf("FIGURE\tguide import (%lld programmes)\t%.2f\ts\tgzip -dc\t%.2f\t<= 2.5x\t%s\n", ourCount,
                ours.seconds, gunzip.seconds, stored && ratio <= 2.5 ? "ok" : "ABOVE");
    // The goal of a third is checked by multiplying: 5 s against 15 s gives 15 <= 15 and just
    // passes.
    std::printf("FIGURE\tguide import against Python\t%.2f\ts\tPython 3 iterparse+sqlite3\t%.2f\t<= 0.33x\t%s\n",
                ours.seconds, python.seconds, stored && ours.seconds * 3 <= python.seconds ? "ok" : "ABOVE");
    std::printf("FIGURE\tepg import process peak memory\t%.1f\tMiB\t-\t-\t< 64 MiB\t%s\n", ours.peakMiB,
                ours.peakMiB < 64 ? "ok" : "ABOVE");
    std::printf("FIGURE\tplaylist parse, %d entries\t%.1f\tms\t-\t-\t< 150 ms\t%s\n", playlistEntries,
                median(parseMs), median(parseMs) < 150 ? "ok" : "ABOVE");

    // 24-hour window queries on the imported guide.
    EpgDatabase db;
    if (db.open(dir + "/lumovka.db")) {
        // Today's midnight UTC in milliseconds, the unit of the range query, whereas writeGuide
        // counts in seconds.
        const qint64 from = (QDateTime::currentSecsSinceEpoch() / 86400 * 86400) * 1000;
        std::vector<double> queryUs;
        qsizetype rows = 0;
        for (int i = 0; i < 500; ++i) {
            // Steps through the channels with the playlist's stride, because the others weren't in
            // the playlist given to the importer. With 500 of 2,000 channels, i = 3 asks for
            // channel 12.
            const QString id = Epg::normalizeChannelId(channelId((i % monitoredCount) * (channels / monitoredCount)));
            QElapsedTimer t;
            t.start();
            // The result is built inside the timed part, so fetching the rows counts too. `rows`
            // keeps the number from the last query, and that is the one printed.
            rows = db.programsForRange(id, from, from + 86400000).size();
            queryUs.push_back(t.nsecsElapsed() / 1e3);
        }
        std::printf("getProgramsForRange, 24-hour window (%lld programmes): median %.1f us over 500 queries\n",
                    qint64(rows), median(queryUs));
    }
    // Figures marked ABOVE and failed imports are shown in the output and don't change the exit
    // code.
    return 0;
}
