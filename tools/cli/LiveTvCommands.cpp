// lumovka-cli livetv / epg: channel lists, guide import and programme queries
// without the interface.
#include "CliCommand.h"
#include "AppWiring.h"
#include "LiveTvService.h"
#include "SettingsService.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// "--flag A B --other C": the values after each flag up to the next flag.
struct Args
{
    // Words before the first flag; the subcommand and its operands have to stand there.
    QStringList positional;
    // Keyed by the flag without its dashes. A flag given without values is present with an empty
    // list.
    QHash<QString, QStringList> options;
};

// A flag takes every following word until the next flag. "now ch1 --db g.db" gives the positional
// words now and ch1 and db = [g.db], whereas "--db g.db now ch1" puts all three words under db and
// leaves nothing positional.
Args parseArgs(const QStringList &args)
{
    Args out;
    QString current;
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("--"))) {
            current = a.mid(2);
            // operator[] creates the empty entry, so contains() also finds a flag that has no
            // values. A repeated flag keeps its earlier values and adds to them.
            out.options[current];
        } else if (!current.isEmpty()) {
            out.options[current].append(a);
        } else {
            out.positional.append(a);
        }
    }
    return out;
}

QList<LiveTvSource> sourcesFrom(const QStringList &values, LiveTvSourceType type)
{
    QList<LiveTvSource> out;
    // out.size() is read before the append, so the ids end in 0, 1, 2 in the order given. The
    // value serves as both name and address, and the flag after it is true for anything that does
    // not start with "http", such as a file path.
    for (const QString &v : values)
        out.append(LiveTvSource{QStringLiteral("cli-%1-%2").arg(liveTvSourceTypeName(type)).arg(out.size()), v, v,
                                !v.startsWith(QLatin1String("http")), type});
    return out;
}

QJsonArray channelsJson(const QList<LiveChannel> &channels)
{
    QJsonArray out;
    for (const LiveChannel &c : channels)
        out.append(c.toJson());
    return out;
}

QCoro::Task<int> livetv(QStringList raw)
{
    const Args args = parseArgs(raw);
    if (args.positional.value(0) != QLatin1String("channels"))
        co_return Cli::fail(QStringLiteral("usage: livetv channels [--m3u PATH|URL...]"));
    // Given playlists are loaded directly, without wiring the application or reading its settings.
    // A bare --m3u still takes this branch, with an empty source list, and does not fall back to
    // the configured channels.
    if (args.options.contains(QStringLiteral("m3u"))) {
        const auto load = co_await LiveTvService::loadPlaylists(
            sourcesFrom(args.options.value(QStringLiteral("m3u")), LiveTvSourceType::m3u));
        co_return Cli::printJson(channelsJson(load.channels));
    }
    // Without --m3u the channels come from the application's own configuration, so the services
    // are wired and the settings loaded before the fetch.
    AppWiring::wire();
    co_await SettingsService::instance().init();
    const QList<LiveChannel> channels = co_await LiveTvService::instance().fetchChannels();
    co_return Cli::printJson(channelsJson(channels));
}

// args is a reference into epg's frame, which stays alive because epg awaits this call directly.
QCoro::Task<int> epgImport(const Args &args)
{
    const QString db = args.options.value(QStringLiteral("db")).value(0);
    const QList<LiveTvSource> playlists = sourcesFrom(args.options.value(QStringLiteral("m3u")), LiveTvSourceType::m3u);
    QList<LiveTvSource> guides = sourcesFrom(args.options.value(QStringLiteral("xmltv")), LiveTvSourceType::epg);
    // A database path and at least one source of either kind are needed; playlists alone will do,
    // because they can announce guides themselves. Only the first value of --db counts.
    if (db.isEmpty() || (playlists.isEmpty() && guides.isEmpty()))
        co_return Cli::fail(QStringLiteral("usage: epg import --db PATH --m3u SRC... --xmltv SRC..."));
    LiveTvService service;
    if (!service.openDatabase(db))
        co_return Cli::fail(QStringLiteral("cannot open %1").arg(db));
    const LiveTvService::PlaylistLoad load = co_await LiveTvService::loadPlaylists(playlists);
    // Guides announced by the playlists are imported too, as the application does.
    for (const QString &url : load.announcedGuides) {
        // Compares with the list as it grows, so a guide that was passed with --xmltv, or is
        // announced by two playlists, is imported once.
        const bool known = std::any_of(guides.cbegin(), guides.cend(), [&](const LiveTvSource &s) { return s.url == url; });
        if (!known)
            guides.append(LiveTvSource{LiveTvService::autoSourceId(url), QStringLiteral("Auto EPG"), url, false,
                                       LiveTvSourceType::epg});
    }
    // The set comes from the playlist channels alone; guides passed with --xmltv add nothing to
    // it.
    const QSet<QString> monitored = LiveTvService::monitoredIds(load.channels);
    qInfo().noquote() << QStringLiteral("[EPG] Start refresh. Monitoring %1 channels.").arg(monitored.size());
    const GuideImportReport report = co_await service.importGuides(monitored, guides);
    QJsonArray sources;
    // Each source reports its own outcome, with error null when it went well, so one bad guide can
    // be told from the rest.
    for (const GuideSourceReport &r : report.sources)
        sources.append(QJsonObject{{QStringLiteral("name"), r.name},
                                   {QStringLiteral("url"), r.url},
                                   {QStringLiteral("ok"), r.ok},
                                   {QStringLiteral("programmes"), r.programmes},
                                   {QStringLiteral("error"), r.ok ? QJsonValue() : QJsonValue(r.error)}});
    Cli::printJson(QJsonObject{{QStringLiteral("database"), QFileInfo(db).absoluteFilePath()},
                               {QStringLiteral("channels"), load.channels.size()},
                               {QStringLiteral("monitored"), monitored.size()},
                               {QStringLiteral("sources"), sources},
                               {QStringLiteral("programmes"), report.programmes},
                               {QStringLiteral("replaced"), report.replaced},
                               {QStringLiteral("error"), report.error.isEmpty() ? QJsonValue() : QJsonValue(report.error)}});
    // The exit code follows report.replaced alone, not the ok values of the single sources.
    co_return report.replaced ? 0 : 1;
}

// With --db the given file is opened. Otherwise the service opens its usual database, and since
// init() is not asked for a result here, isDatabaseOpen() tells whether that worked.
QCoro::Task<bool> openGuide(LiveTvService &service, const Args &args)
{
    const QString db = args.options.value(QStringLiteral("db")).value(0);
    if (!db.isEmpty())
        co_return service.openDatabase(db);
    co_await service.init();
    co_return service.isDatabaseOpen();
}

// Tries the format with milliseconds first, then plain ISO. Text that fits neither comes back as
// an invalid QDateTime, which the caller has to check. A time without an offset, such as
// 2026-01-01T10:00:00, is read as local time.
QDateTime parseTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QCoro::Task<int> epg(QStringList raw)
{
    const Args args = parseArgs(raw);
    const QString sub = args.positional.value(0);
    if (sub == QLatin1String("import"))
        co_return co_await epgImport(args);
    LiveTvService service;
    // The count includes the subcommand, so 2 means "now" and one EPGID. A missing or extra word
    // skips the branch and ends at the usage message.
    if (sub == QLatin1String("now") && args.positional.size() == 2) {
        if (!co_await openGuide(service, args))
            co_return Cli::fail(QStringLiteral("no guide database (pass --db PATH)"));
        const auto programme = co_await service.getNowPlaying(args.positional.at(1));
        // Nothing on air is a valid answer: it prints null and returns 0.
        co_return Cli::printJson(programme ? QJsonValue(programme->toJson()) : QJsonValue(QJsonValue::Null));
    }
    // Four words: range, EPGID, FROM and TO. Both times are checked before the database is opened,
    // so a mistyped time is reported first.
    if (sub == QLatin1String("range") && args.positional.size() == 4) {
        const QDateTime from = parseTime(args.positional.at(2));
        const QDateTime to = parseTime(args.positional.at(3));
        if (!from.isValid() || !to.isValid())
            co_return Cli::fail(QStringLiteral("FROM and TO must be ISO-8601 times"));
        if (!co_await openGuide(service, args))
            co_return Cli::fail(QStringLiteral("no guide database (pass --db PATH)"));
        const QList<EpgProgram> programmes = co_await service.getProgramsForRange(args.positional.at(1), from, to);
        QJsonArray out;
        for (const EpgProgram &p : programmes)
            out.append(p.toJson());
        co_return Cli::printJson(out);
    }
    // Reached by an unknown or absent subcommand and by a wrong number of words.
    co_return Cli::fail(QStringLiteral("usage: epg import|now|range ..."));
}

} // namespace

LUMOVKA_CLI_COMMAND(QStringLiteral("livetv"), QStringLiteral("livetv channels [--m3u PATH|URL...]"), livetv)
LUMOVKA_CLI_COMMAND(QStringLiteral("epg"),
                    QStringLiteral("epg import --db PATH --m3u SRC... --xmltv SRC... | epg now EPGID [--db PATH] | "
                                   "epg range EPGID FROM TO [--db PATH]"),
                    epg)
