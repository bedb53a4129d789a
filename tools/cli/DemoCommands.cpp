// lumovka-cli demo-history: gives the demo profiles a film and an episode
// that were left part-way, so the continue-watching row of a fresh demo has
// something to resume (a Trakt import brings finished titles and paused
// percentages, but no positions). Used by run.sh only.
#include "AppWiring.h"
#include "CliCommand.h"
#include "ProfileService.h"
#include "TmdbService.h"
#include "WatchedDatabase.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTimer>

namespace {

// Titles the sandbox's Trakt accounts do not mention, so an import never
// touches them: a film and an episode, each stopped a little under halfway.
constexpr int kDemoFilm = 11230;
constexpr int kDemoShow = 70523;
constexpr int kDemoSeason = 1;
constexpr int kDemoEpisode = 2;

QCoro::Task<QStringList> seed(WatchedDatabase &db, const QString &folder)
{
    co_await db.init(folder);
    QStringList added;
    const TmdbService tmdb(QStringLiteral("cs-CZ"));
    if (!co_await db.getMovieWatchedItem(kDemoFilm)) {
        const Movie film = co_await tmdb.fetchMovieDetails(kDemoFilm);
        const qint64 runtime = qint64(film.runtime.value_or(100)) * 60;
        WatchedItem item = WatchedItem::movie(kDemoFilm, film.title, film.posterPath, WatchedStatus::InProgress, 0.45);
        item.watchedDuration = runtime * 45 / 100;
        co_await db.insertWatchedItem(item);
        added << item.id;
    }
    if (!co_await db.getEpisodeWatchedItem(kDemoShow, kDemoSeason, kDemoEpisode)) {
        const TvShow show = co_await tmdb.fetchTvDetails(kDemoShow);
        const QList<QJsonObject> episodes = co_await tmdb.fetchSeasonEpisodes(kDemoShow, kDemoSeason);
        QJsonObject episode;
        for (const QJsonObject &e : episodes)
            if (e.value(QStringLiteral("episode_number")).toInt() == kDemoEpisode)
                episode = e;
        const qint64 runtime = qint64(episode.value(QStringLiteral("runtime")).toInt(50)) * 60;
        WatchedItem item = WatchedItem::episode(kDemoShow, kDemoSeason, kDemoEpisode,
                                                episode.value(QStringLiteral("id")).toInteger(kDemoShow),
                                                episode.value(QStringLiteral("name")).toString(), show.name,
                                                std::nullopt, WatchedStatus::InProgress, 0.4);
        item.watchedDuration = runtime * 40 / 100;
        co_await db.insertWatchedItem(item);
        added << item.id;
    }
    co_return added;
}

// demo-history [--wait SECONDS]: seeds every profile; with --wait, first
// waits up to that long for a profile to exist.
QCoro::Task<int> demoHistory(QStringList args)
{
    int wait = 0;
    const qsizetype at = args.indexOf(QStringLiteral("--wait"));
    if (at >= 0) {
        wait = args.value(at + 1).toInt();
        args.remove(at, qMin<qsizetype>(2, args.size() - at));
    }
    if (!args.isEmpty())
        co_return Cli::fail(QStringLiteral("unexpected argument: ") + args.first());
    AppWiring::wire();
    ProfileService &profiles = ProfileService::instance();
    // The application writes the profiles file when the first profile is
    // made; wait for a non-empty one.
    auto profilesWritten = [&profiles] {
        QFile file(profiles.profilesFilePath());
        return file.open(QIODevice::ReadOnly) && !QJsonDocument::fromJson(file.readAll()).array().isEmpty();
    };
    for (int waited = 0; !profilesWritten() && waited < wait * 2; ++waited) {
        QTimer timer;
        timer.start(500);
        co_await timer;
    }
    co_await profiles.init();
    const QList<AppProfile> all = profiles.profiles();
    WatchedDatabase db;
    QJsonArray out;
    for (const AppProfile &profile : std::as_const(all)) {
        try {
            const QString folder = profiles.folderFor(profile);
            const QStringList added = co_await seed(db, folder);
            out.append(QJsonObject{{QStringLiteral("profile"), profile.name},
                                   {QStringLiteral("added"), QJsonArray::fromStringList(added)}});
        } catch (const std::exception &e) {
            co_return Cli::fail(QString::fromUtf8(e.what()));
        }
    }
    db.close();
    co_return Cli::printJson(out);
}

} // namespace

LUMOVKA_CLI_COMMAND(QStringLiteral("demo-history"),
                    QStringLiteral("demo-history [--wait SECONDS]   part-watched demo titles for every profile"),
                    demoHistory)
