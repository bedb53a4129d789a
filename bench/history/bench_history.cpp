// Watch history figures: continue-watching and season reads on a database of
// 100,000 records, the progress save round trip, and a full Trakt import of a
// large account from the sandbox, with where its time goes.
//
//   bench_history [--skip-import]
#include "AppConfig.h"
#include "AppWiring.h"
#include "Http.h"
#include "TraktService.h"
#include "TraktSyncService.h"
#include "WatchedService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

namespace {
// Times the watch history on two filled databases, one of 1,000 records as the reference and one
// of 100,000, and prints the ratio of their read times. A WatchedService on the large one is then
// measured saving progress, against plain UPDATE statements. Unless told to skip it, the program
// ends by starting a sandbox process, taking over its environment, importing an account into a new
// profile directory and reading the sandbox's request log. The steps build on each other: the fill
// must precede the reads and saves, and the environment must be set before the configuration is
// reloaded.
template <typename T>
T run(QCoro::Task<T> task)
{
    // The task is moved because a QCoro task can't be copied. waitFor turns an event loop until
    // the coroutine ends, so main reads as a plain sequence and a timer around this call covers
    // the whole task.
    return QCoro::waitFor(std::move(task));
}

void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Fills a database with `count` records: a quarter films, the rest episodes
// of 20-episode series (two seasons of ten); a third of them in progress.
void fill(WatchedDatabase &db, int count)
{
    std::function<void(WatchedStore &)> job = [count](WatchedStore &store) {
        // A fixed seed gives the same progress values in each run, so two runs read equal data.
        QRandomGenerator rng(42);
        // One transaction spans all the inserts. Outside a transaction SQLite commits statement by
        // statement, which would make filling 100,000 records far slower.
        WatchedStore::Transaction tx(store);
        // The cast comes before the multiplication because 100,000 * 60,000 is 6,000,000,000, too
        // large for a 32-bit int. The base lies `count` minutes in the past.
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - qint64(count) * 60000;
        for (int i = 0; i < count; ++i) {
            const double progress = rng.bounded(1.0);
            // Of 1,000 records 334 are in progress, of 100,000 it is 33,334. Both are well over
            // the 100 items that measureReads insists on.
            const WatchedStatus status = i % 3 == 0 ? WatchedStatus::InProgress : WatchedStatus::Watched;
            WatchedItem item;
            if (i % 4 == 0) {
                item = WatchedItem::movie(1000000 + i, QStringLiteral("Film %1").arg(i), QStringLiteral("/p%1.jpg").arg(i),
                                          status, progress, QJsonObject{{"trakt", 3000000 + i}, {"tmdb", 1000000 + i}});
            } else {
                // Numbers the episodes without gaps by taking out the films up to i: i = 1, 2, 3,
                // 5 give n = 0, 1, 2, 3. For i = 27, n is 27 - 6 - 1 = 20, which is show 1, season
                // 1, episode 1; i = 14 gives n = 10, show 0, season 2, episode 1.
                const int n = i - i / 4 - 1;
                const int show = n / 20;
                const int season = (n % 20) / 10 + 1;
                const int episode = n % 10 + 1;
                item = WatchedItem::episode(500000 + show, season, episode, 7000000 + i, QStringLiteral("Episode %1").arg(episode),
                                            QStringLiteral("Series %1").arg(show), std::nullopt, status, progress,
                                            QJsonObject{{"trakt", 4000000 + show}});
            }
            // Records lie one minute apart, so a higher i means a later change and no two records
            // share a time.
            item.updatedAt = QDateTime::fromMSecsSinceEpoch(base + qint64(i) * 60000);
            store.insertWatchedItem(item);
        }
        tx.commit();
    };
    run(db.withStore(std::move(job)));
}

// Mean time of one call, in milliseconds, for the two reads that measureReads repeats.
struct Reads
{
    double inProgressMs;
    double seasonMs;
};

Reads measureReads(WatchedDatabase &db, int records)
{
    // Number of complete 20-episode shows that fill wrote: 1,000 records hold 750 episodes, so 37
    // shows, and the half-filled 38th is left out. The lower bound of 1 keeps the argument of
    // bounded() positive for small counts.
    const int shows = std::max(1, records * 3 / 4 / 20);
    QElapsedTimer t;
    t.start();
    const int inProgressRuns = 50;
    for (int i = 0; i < inProgressRuns; ++i)
        if (run(db.getInProgressItems()).size() != 100)
            qFatal("unexpected continue-watching size");
    // The mean includes the event loop round trip of run(), in the same way for both databases.
    const double inProgress = double(t.nsecsElapsed()) / 1e6 / inProgressRuns;
    // Seeded anew for each database, so a repeated benchmark asks for the same seasons.
    QRandomGenerator rng(7);
    const int seasonRuns = 2000;
    t.restart();
    for (int i = 0; i < seasonRuns; ++i)
        run(db.getSeasonWatchedItems(500000 + rng.bounded(shows), 1 + int(rng.bounded(2))));
    return {inProgress, double(t.nsecsElapsed()) / 1e6 / seasonRuns};
}

// Posts JSON and waits for the answer. A body that isn't a JSON object comes back as an empty
// object, from which callers read empty strings.
QJsonObject adminPost(const QString &base, const QString &path, const QJsonObject &body)
{
    QNetworkRequest request{QUrl(base + path)};
    request.setRawHeader("Content-Type", "application/json");
    const Http::Reply reply = run(Http::send(Http::Method::Post, request, QJsonDocument(body).toJson()));
    return QJsonDocument::fromJson(reply.body).object();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const bool skipImport = app.arguments().contains(QStringLiteral("--skip-import"));
    // Declared before the databases and the sandbox process, so it is destroyed after them and its
    // files go last.
    QTemporaryDir dir;

    // 1. Reads on 100,000 records, against the same reads on 1,000.
    WatchedDatabase small;
    run(small.init(dir.filePath("small")));
    fill(small, 1000);
    run(small.init(dir.filePath("small"))); // reopened, as at the next start
    WatchedDatabase big;
    run(big.init(dir.filePath("big")));
    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(big, 100000);
    print(QStringLiteral("filled 100,000 records in %1 ms").arg(fillTimer.elapsed()));
    QElapsedTimer reopen;
    reopen.start();
    run(big.init(dir.filePath("big"))); // reopened, as at the next start
    print(QStringLiteral("reopening it (with the planner statistics): %1 ms").arg(reopen.elapsed()));
    // Both sizes are measured in one process with the same code, so a ratio near 1 means that the
    // read hardly grows with the number of records.
    const Reads ref = measureReads(small, 1000);
    const Reads large = measureReads(big, 100000);
    print(QStringLiteral("getInProgressItems:    %1 ms on 100k records, %2 ms on 1k (ratio %3)")
              .arg(large.inProgressMs, 0, 'f', 3)
              .arg(ref.inProgressMs, 0, 'f', 3)
              .arg(large.inProgressMs / ref.inProgressMs, 0, 'f', 2));
    print(QStringLiteral("getSeasonWatchedItems: %1 ms on 100k records, %2 ms on 1k (ratio %3)")
              .arg(large.seasonMs, 0, 'f', 4)
              .arg(ref.seasonMs, 0, 'f', 4)
              .arg(large.seasonMs / ref.seasonMs, 0, 'f', 2));

    // 2. The progress save round trip (read, write, enqueue in one commit),
    //    against one bare committed UPDATE of the same row.
    WatchedService svc(&big);
    run(svc.init());
    const int saves = 500;
    QElapsedTimer t;
    t.start();
    // Goes round 50 films, ten saves for each. The step of 4 matches fill, where films have i
    // divisible by 4: i = 51 saves movie_1000004. Progress rises with i, so each save brings a new
    // value.
    for (int i = 0; i < saves; ++i)
        run(svc.updateProgress(QStringLiteral("movie_%1").arg(1000000 + (i % 50) * 4), i, 0.1 + i * 0.0001));
    const double roundTrip = double(t.nsecsElapsed()) / 1e6 / saves;
    t.restart();
    // No transaction is opened in this job, so SQLite commits the UPDATE statements one by one.
    // That is the least a durable save can cost. The row is the first film that fill wrote.
    std::function<void(WatchedStore &)> bareUpdates = [saves](WatchedStore &store) {
        sqlite3 *raw = store.open();
        for (int i = 0; i < saves; ++i) {
            const QByteArray sql = QStringLiteral("UPDATE watched_items SET progress = %1 WHERE id = 'movie_1000000'")
                                       .arg(0.2 + i * 0.0001)
                                       .toUtf8();
            sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr);
        }
    };
    run(big.withStore(std::move(bareUpdates)));
    const double bare = double(t.nsecsElapsed()) / 1e6 / saves;
    // Both times are already taken here, so reading the queue for its size counts in neither.
    print(QStringLiteral("updateProgress round trip: %1 ms (bare committed UPDATE %2 ms, ratio %3); queue holds %4")
              .arg(roundTrip, 0, 'f', 3)
              .arg(bare, 0, 'f', 3)
              .arg(roundTrip / bare, 0, 'f', 2)
              .arg(run(big.getSyncQueue()).size()));

    if (skipImport)
        return 0;

    // 3. A full import of "velky_divak" (2,000 films, 300 series of 20
    //    episodes) from a private sandbox.
    QProcess sandbox;
    const QString envFile = dir.filePath("sandbox.env");
    sandbox.start(QStringLiteral(LUMOVKA_SANDBOX_BIN), {"--env-file", envFile, "--media-dir", dir.filePath("media")});
    // A fresh media directory makes the sandbox generate its clips first,
    // which takes a while on a busy machine.
    for (int i = 0; i < 3000 && !QFileInfo(envFile).size(); ++i)
        QThread::msleep(100);
    // The wait before this ends once the file has content, or after 3,000 * 100 ms, which is five
    // minutes. If there is still no file, opening it fails.
    QFile env(envFile);
    if (!env.open(QIODevice::ReadOnly))
        qFatal("the sandbox did not start");
    QString sandboxBase;
    for (const QByteArray &line : env.readAll().split('\n')) {
        // Splits at the first equals sign, so others stay in the value: X='a=b' sets X to a=b.
        // Lines without one are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.startsWith('\'') && value.endsWith('\''))
            value = value.mid(1, value.size() - 2);
        qputenv(line.left(eq).constData(), value);
        if (line.startsWith("LUMOVKA_SANDBOX_BASE"))
            sandboxBase = QString::fromUtf8(value);
    }
    // Has to follow the loop above: the reload can see the sandbox's settings only once they are
    // in this process's environment.
    AppConfig::reload();
    const QJsonObject tokens = adminPost(sandboxBase, "/admin/trakt/tokens", {{"username", "velky_divak"}});
    AppWiring::wire();
    TraktService &trakt = TraktService::instance();
    trakt.setTokens(tokens.value("access_token").toString(), tokens.value("refresh_token").toString());
    WatchedService &shared = WatchedService::instance();
    // A directory of its own under the temporary one, so the import doesn't meet the records
    // filled above.
    run(shared.switchProfile(dir.filePath("import")));
    TraktSyncService &sync = TraktSyncService::instance();
    // Restarted after login and profile switch, so the wall time is that of the import alone.
    t.restart();
    const TraktSyncResult result = run(sync.importFromTrakt());
    const qint64 wall = t.elapsed();
    const SyncTimings timings = sync.lastTimings();
    print(result.toString());
    // For example, 8,000 records in 40,000 ms are 200 records/s. The divisor is at least 1, so a
    // wall time of 0 ms can't divide by zero.
    print(QStringLiteral("import: %1 s wall for %2 films and %3 episodes (%4 records/s)")
              .arg(wall / 1000.0, 0, 'f', 1)
              .arg(result.importedMovies)
              .arg(result.importedEpisodes)
              .arg((result.importedMovies + result.importedEpisodes) * 1000.0 / std::max<qint64>(wall, 1), 0, 'f', 0));
    print(QStringLiteral("  Trakt collections (paged): %1 ms").arg(timings.traktFetchMs));
    // The sum over parallel workers can exceed the wall time, so these parts don't add up to it.
    print(QStringLiteral("  episode id lookups: %1 ms summed over 4 workers (%2 Trakt season lists, %3 TMDB seasons)")
              .arg(timings.episodeLookupMs)
              .arg(timings.showSeasonRequests)
              .arg(timings.tmdbSeasonRequests));
    print(QStringLiteral("  database reads and writes: %1 ms summed").arg(timings.databaseMs));
    print(QStringLiteral("  floor set by the 120 ms pauses: %1 ms (%2 % of the wall time)")
              .arg(timings.pauseMs)
              .arg(100.0 * timings.pauseMs / std::max<qint64>(wall, 1), 0, 'f', 0));
    // What Trakt saw: authenticated GETs of the run, and the most of them in
    // any 5-minute window (Trakt allows 1,000 per user).
    const Http::Reply log = run(Http::send(Http::Method::Get,
                                           QNetworkRequest(QUrl(sandboxBase + "/admin/requests?path=%5E/trakt/")), {}));
    QList<qint64> gets;
    for (const QJsonValue &v : QJsonDocument::fromJson(log.body).array()) {
        const QJsonObject entry = v.toObject();
        if (entry.value("method").toString() == QLatin1String("GET"))
            gets << QDateTime::fromString(entry.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    }
    const Http::Reply state =
        run(Http::send(Http::Method::Get, QNetworkRequest(QUrl(sandboxBase + "/admin/trakt/state")), {}));
    const int limited = QJsonDocument::fromJson(state.body).object().value("gets_limited").toInt();
    // The window count below needs ascending times.
    std::sort(gets.begin(), gets.end());
    qsizetype busiest = 0;
    // Sliding window: j is moved up to the first GET less than 300,000 ms before GET i, and i - j
    // + 1 counts those between. With times 0, 100000, 299999 and 300000 the third gives 3; at the
    // fourth j moves to 1, which gives 3 again. The inner loop stops at j = i at the latest, where
    // the difference is 0.
    for (qsizetype i = 0, j = 0; i < gets.size(); ++i) {
        while (gets.at(i) - gets.at(j) >= 300000)
            ++j;
        busiest = std::max(busiest, i - j + 1);
    }
    print(QStringLiteral("  Trakt GET requests: %1 (%2 answered 429), at most %3 in any 5 minutes")
              .arg(gets.size())
              .arg(limited)
              .arg(busiest));
    // 300 series of 20 episodes make 6,000. Without this check an import that stopped early would
    // look fast and pass.
    const bool complete = result.success && result.importedMovies == 2000 && result.importedEpisodes == 6000;
    // Tab-separated in the field order of bench::figure, with "-" for the reference name and
    // value.
    print(QStringLiteral("FIGURE\tTrakt first import, large account\t%1\ts\t-\t-\t<= 60 s\t%2")
              .arg(wall / 1000.0, 0, 'f', 1)
              .arg(complete && wall <= 60000 ? "ok" : "ABOVE"));
    print(QStringLiteral("FIGURE\tTrakt import GETs in any 5 minutes\t%1\trequests\t-\t-\t<= 1000\t%2")
              .arg(busiest)
              .arg(busiest <= 1000 ? "ok" : "ABOVE"));
    sandbox.terminate();
    sandbox.waitForFinished(5000);
    // The exit code follows the import's own success. A figure marked ABOVE doesn't change it.
    return result.success ? 0 : 1;
}
