// Stream commands: release tags, ranking of hits, the stream search and
// resolving a provider link to a playable address.
#include "CliCommand.h"
#include "MediaTagParser.h"
#include "StorageProvider.h"
#include "StreamProcessingService.h"
#include "StreamSearchService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Gives scripts access to the stages of stream handling: reading tags from names, ranking hits,
// searching and resolving a link. Each command checks its arguments, passes the work to the
// services and prints their answer through Cli::printJson(), or ends in Cli::fail() with a
// message. The ranking command takes its input from stdin instead of arguments, and its parsing
// helpers report wrong types by throwing, which runCommand() in main.cpp turns into the same kind
// of failure.
QJsonObject tagsJson(const QString &name)
{
    const MediaTags t = MediaTagParser::parse(name);
    QJsonObject o;
    o.insert(u"name"_s, name);
    o.insert(u"resolution"_s, t.resolution);
    o.insert(u"quality"_s, t.quality);
    o.insert(u"techTags"_s, t.techTags);
    o.insert(u"languages"_s, t.languages);
    return o;
}

// Prints an array in the order of the arguments, even for a single name, so a caller can match
// results by position.
QCoro::Task<int> runTags(QStringList args)
{
    if (args.isEmpty())
        co_return Cli::fail(u"tags: at least one file name expected"_s);
    QJsonArray out;
    for (const QString &name : args)
        out.append(tagsJson(name));
    co_return Cli::printJson(out);
}

// A missing key and an explicit null both mean "no value"; any other type than a number throws. A
// number with no exact integer form, such as 1.5, comes back as 0 from toInteger().
std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw std::runtime_error(("rank: \"" + key + "\" must be a number").toStdString());
    return v.toInteger();
}

// No value means ranking without custom options. An empty object is different: it yields a
// CustomFilterOptions with its defaults.
std::optional<CustomFilterOptions> parseOptions(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        throw std::runtime_error("rank: \"options\" must be null or an object");
    const QJsonObject o = value.toObject();
    CustomFilterOptions options;
    const QJsonValue res = o.value(u"minResolution"_s);
    if (res.isString())
        options.minResolution = res.toString();
    // A missing list reads as an empty array and adds nothing. Upper case makes "cs" and "CS" the
    // same language.
    for (const QJsonValue &l : o.value(u"languages"_s).toArray())
        options.languages.insert(l.toString().toUpper());
    options.minSizeMb = optionalInteger(o, u"minSizeMb"_s);
    options.maxSizeMb = optionalInteger(o, u"maxSizeMb"_s);
    const QJsonValue hdr = o.value(u"hdrMode"_s);
    if (hdr.isString()) {
        const auto mode = hdrModeFromName(hdr.toString());
        // An unknown name is an error rather than a silent default; only a missing or non-string
        // value leaves hdrMode as it was constructed.
        if (!mode)
            throw std::runtime_error("rank: \"hdrMode\" must be \"any\", \"hdrOnly\" or \"sdrOnly\"");
        options.hdrMode = *mode;
    }
    return options;
}

QCoro::Task<int> runRank(QStringList args)
{
    if (!args.isEmpty())
        co_return Cli::fail(u"rank: reads its input from stdin and takes no arguments"_s);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        co_return Cli::fail(u"rank: cannot read stdin"_s);
    QJsonParseError error{};
    // readAll() returns at the end of the input, so the sender has to close its side of the pipe.
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return Cli::fail(u"rank: input is not a JSON object: "_s + error.errorString());
    const QJsonObject o = doc.object();
    const QString mode = o.value(u"mode"_s).toString();
    if (mode != u"film"_s && mode != u"episode"_s)
        co_return Cli::fail(u"rank: \"mode\" must be \"film\" or \"episode\""_s);
    QList<RawStreamItem> hits;
    // Missing "hits" gives an empty list, and the ranking then runs on no items.
    for (const QJsonValue &v : o.value(u"hits"_s).toArray())
        hits.append(RawStreamItem::fromJson(v.toObject()));
    const std::optional<CustomFilterOptions> options = parseOptions(o.value(u"options"_s));
    const QJsonValue en = o.value(u"showNameEn"_s);
    const std::optional<QString> showNameEn = en.isString() ? std::optional<QString>(en.toString()) : std::nullopt;
    // The year may be written as 1999 or "1999"; both become the text 1999. A missing year becomes
    // an empty string.
    const QJsonValue yearValue = o.value(u"year"_s);
    const QString year = yearValue.isDouble() ? QString::number(yearValue.toInteger()) : yearValue.toString();

    // Season and episode fall back to 0 when absent, and are passed in film mode too; the first
    // argument tells the two modes apart.
    const QList<StreamInfo> ranked = StreamProcessingService::filterAndSort(
        mode == u"episode"_s, StreamProcessingService::process(hits), o.value(u"title"_s).toString(), year,
        o.value(u"season"_s).toInt(), o.value(u"episode"_s).toInt(), showNameEn, std::nullopt, std::nullopt, options);
    QJsonArray out;
    for (const StreamInfo &s : ranked) {
        QJsonObject j = s.toJson();
        // Uses the same options as the ranking above, so the printed score reflects the filter
        // that was asked for.
        j.insert(u"score"_s, StreamProcessingService::score(s, options));
        out.append(j);
    }
    co_return Cli::printJson(out);
}

QCoro::Task<int> runSearch(QStringList args)
{
    const QString kind = args.value(0);
    bool refresh = false;
    // The flag is taken out wherever it stands after the kind, so the size checks below count only
    // the remaining arguments: 3 for a film, 4 for an episode, 6 with --show-en and its name.
    if (args.removeAll(u"--refresh"_s) > 0)
        refresh = true;
    QList<StreamInfo> result;
    if (kind == u"film"_s && args.size() == 3) {
        result = co_await StreamSearchService::searchMovie(args.at(1), args.at(2), refresh);
    } else if (kind == u"episode"_s && (args.size() == 4 || (args.size() == 6 && args.at(4) == u"--show-en"_s))) {
        // The flags tell a real 0, which is a valid number here, from text that does not parse.
        bool okS = false, okE = false;
        const int season = args.at(2).toInt(&okS);
        const int episode = args.at(3).toInt(&okE);
        if (!okS || !okE)
            co_return Cli::fail(u"search episode: SEASON and EPISODE must be numbers"_s);
        const std::optional<QString> showEn = args.size() == 6 ? std::optional<QString>(args.at(5)) : std::nullopt;
        // The episode comes before the season in this call. Both are plain integers, so the
        // compiler would not notice a swap.
        result = co_await StreamSearchService::searchEpisode(episode, std::nullopt, std::nullopt, season, args.at(1),
                                                             showEn, std::nullopt, refresh);
    } else {
        co_return Cli::fail(u"usage: search film TITLE YEAR | search episode SHOW SEASON EPISODE [--show-en NAME] [--refresh]"_s);
    }
    co_return Cli::printJson(streamInfosToJson(result));
}

// Works on exactly one link and prints the provider that was asked along with the address.
QCoro::Task<int> runResolve(QStringList args)
{
    if (args.size() != 1)
        co_return Cli::fail(u"usage: resolve LINK"_s);
    const QString link = args.first();
    std::shared_ptr<AbstractStorageProvider> provider = co_await prepareStorageProvider();
    // A link belongs to the provider that produced it, whichever is active.
    const QString owner = link.startsWith(u"webshare://"_s) ? u"webshare"_s : u"prehrajto"_s;
    if (auto p = ProviderRegistry::instance().getProvider(owner))
        provider = p;
    const std::optional<QString> url = co_await provider->getStreamUrl(link);
    if (!url)
        co_return Cli::fail(u"resolve: no playable address for "_s + link);
    co_return Cli::printJson(QJsonObject{{u"link"_s, link}, {u"url"_s, *url}, {u"provider"_s, provider->id()}});
}

} // namespace

LUMOVKA_CLI_COMMAND(u"tags"_s, u"tags NAME...                    release tags of file names"_s, runTags)
LUMOVKA_CLI_COMMAND(u"rank"_s, u"rank < INPUT.json               filter and rank provider hits (film or episode)"_s, runRank)
LUMOVKA_CLI_COMMAND(u"search"_s, u"search film TITLE YEAR | search episode SHOW SEASON EPISODE [--show-en NAME] [--refresh]"_s, runSearch)
LUMOVKA_CLI_COMMAND(u"resolve"_s, u"resolve LINK                    playable address of a provider link"_s, runResolve)
