// lumovka-cli history / trakt import|export: a profile's watch history and
// the bulk Trakt synchronisation from the command line.
#include "AppWiring.h"
#include "TraktQueueSender.h"
#include "CliCommand.h"
#include "ProfileService.h"
#include "TraktService.h"
#include "TraktSyncService.h"
#include "WatchedService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

// The named profile (by name, Trakt user name or id), or the only one.
// Throws with a message for the user when the choice is unclear.
QCoro::Task<std::optional<AppProfile>> chooseProfile(QStringList &args, bool required)
{
    QString wanted;
    const qsizetype at = args.indexOf(QStringLiteral("--profile"));
    // The flag may stand anywhere among the words. As the last word it has no value: for the
    // single argument "--profile", at is 0 and at + 1 equals the size, so it throws.
    if (at >= 0) {
        if (at + 1 >= args.size())
            throw std::runtime_error("--profile needs a name");
        wanted = args.at(at + 1);
        // Flag and value leave the caller's own list, which is passed by reference. Both commands
        // then reject whatever is left in it as unexpected.
        args.remove(at, 2);
    }
    AppWiring::wire();
    ProfileService &profiles = ProfileService::instance();
    co_await profiles.init();
    const QList<AppProfile> all = profiles.profiles();
    // An empty value, as in --profile "", counts as no choice and continues with the rules below.
    if (!wanted.isEmpty()) {
        // The first match in stored order wins, even if a later profile matches too. A profile
        // without a Trakt user name never matches by that field.
        for (const AppProfile &p : all)
            if (p.name == wanted || p.traktUsername == wanted || p.id == wanted)
                co_return p;
        throw std::runtime_error(("No profile named " + wanted).toStdString());
    }
    if (all.size() == 1)
        co_return all.first();
    // With required set the result always holds a profile, which trakt relies on when it
    // dereferences it. Without it, history gets nullopt and reads the default database.
    if (all.isEmpty()) {
        if (required)
            throw std::runtime_error("No profile exists yet; log in to Trakt in the application first");
        co_return std::nullopt;
    }
    QStringList names;
    for (const AppProfile &p : all)
        names << p.name;
    throw std::runtime_error(("Several profiles exist; choose one with --profile (" + names.join(", ") + ")").toStdString());
}

QCoro::Task<int> history(QStringList args)
{
    // Must run before the leftover check, since it is what takes --profile out of args. Its
    // exceptions are not caught here and pass on to whoever awaits the command.
    const std::optional<AppProfile> profile = co_await chooseProfile(args, false);
    if (!args.isEmpty())
        co_return Cli::fail(QStringLiteral("unexpected argument: ") + args.first());
    // Reads only: the profile's database, without switching settings.
    WatchedDatabase &db = WatchedDatabase::instance();
    // No profile means that none exists yet; several without a choice have already thrown.
    co_await db.init(profile ? ProfileService::instance().folderFor(*profile) : WatchedDatabase::defaultFilePath());
    const QList<WatchedItem> items = co_await db.getAllWatchedItems();
    QJsonArray out;
    for (const WatchedItem &item : items)
        out.append(item.toJsonObject());
    co_return Cli::printJson(out);
}

QJsonObject resultJson(const TraktSyncResult &r)
{
    return {{QStringLiteral("success"), r.success},
            {QStringLiteral("message"), r.message},
            {QStringLiteral("importedMovies"), r.importedMovies},
            {QStringLiteral("importedEpisodes"), r.importedEpisodes},
            {QStringLiteral("exportedMovies"), r.exportedMovies},
            {QStringLiteral("exportedEpisodes"), r.exportedEpisodes},
            {QStringLiteral("skipped"), r.skipped}};
}

QCoro::Task<int> trakt(QStringList args)
{
    // value(0) yields an empty string for an empty list, so a bare "trakt" ends in the usage
    // message and removeFirst below always has an element to remove.
    const QString action = args.value(0);
    if (action != QLatin1String("import") && action != QLatin1String("export"))
        co_return Cli::fail(QStringLiteral("usage: trakt import|export [--profile NAME]"));
    args.removeFirst();
    const std::optional<AppProfile> profile = co_await chooseProfile(args, true);
    if (!args.isEmpty())
        co_return Cli::fail(QStringLiteral("unexpected argument: ") + args.first());
    // Selected only once the whole command line has been accepted, so a stray argument does not
    // switch the profile. The login check below comes after the switch.
    co_await ProfileService::instance().selectProfile(*profile);
    // One run here and now: no periodic queue runs in a command.
    TraktQueueSender::instance().stopPeriodicSync();
    if (!TraktService::instance().isAuthenticated())
        co_return Cli::fail(QStringLiteral("The profile is not logged in to Trakt"));

    TraktSyncService &sync = TraktSyncService::instance();
    QTextStream err(stderr);
    QString lastLine;
    // The lambda captures err and lastLine, locals of this coroutine, by reference, while sync is
    // a shared instance that outlives them. The connection therefore has to be removed before the
    // function returns.
    QObject::connect(&sync, &TraktSyncService::progressChanged, &sync, [&] {
        const std::optional<SyncProgress> p = sync.currentProgress();
        if (!p)
            return;
        const QString line = QStringLiteral("%1: %2 films, %3 episodes imported, %4+%5 exported, %6 skipped")
                                 .arg(p->phase)
                                 .arg(p->importedMovies)
                                 .arg(p->importedEpisodes)
                                 .arg(p->exportedMovies)
                                 .arg(p->exportedEpisodes)
                                 .arg(p->skippedItems);
        // Signals that change none of the shown numbers print nothing. The carriage return lets
        // each new line overwrite the previous one on a terminal, and stderr keeps stdout free for
        // the JSON.
        if (line != lastLine) {
            err << "\r" << line << Qt::flush;
            lastLine = line;
        }
    });
    // Two plain statements: GCC 12 destroys the result of a conditional
    // co_await expression twice.
    TraktSyncResult result;
    if (action == QLatin1String("import"))
        result = co_await sync.importFromTrakt();
    else
        result = co_await sync.exportToTrakt();
    QObject::disconnect(&sync, &TraktSyncService::progressChanged, &sync, nullptr);
    // Ends the overwritten progress line, but only if one was written.
    if (!lastLine.isEmpty())
        err << "\n" << Qt::flush;
    // The result is printed for a failed run as well; the exit code tells the two apart.
    Cli::printJson(resultJson(result));
    co_return result.success ? 0 : 1;
}

} // namespace

// Registration happens while static objects are initialised, before main. The macro builds the
// variable name from the line number, so the two registrations here do not clash.
LUMOVKA_CLI_COMMAND(QStringLiteral("history"), QStringLiteral("history [--profile NAME]   watched records of a profile"),
                    history)
LUMOVKA_CLI_COMMAND(QStringLiteral("trakt"),
                    QStringLiteral("trakt import|export [--profile NAME]   bulk Trakt synchronisation"), trakt)
