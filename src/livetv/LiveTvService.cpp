/*
 * Loads the channels of the configured playlists, keeps the guide database filled from the guide
 * sources and answers questions about it. A refresh opens the database, reads the playlists,
 * stores guide addresses they announce as new sources, and then imports the guide sources for the
 * ids of the channels found. Two connections serve reading: m_db answers single-channel queries on
 * the calling thread, while m_reader belongs to the one-thread pool that answers queries for many
 * channels. Both must let go of the file before a guide is deleted.
 */
#include "LiveTvService.h"

#include "StorageNotices.h"

#include "EpgTime.h"
#include "Http.h"
#include "NetworkFailure.h"
#include "M3uReader.h"
#include "MediaAddress.h"
#include "Paths.h"
#include "ProfileService.h"
#include "SettingsService.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int kPlaylistTimeoutMs = 30000;

QString decodeStrictUtf8(const QByteArray &bytes, bool *ok)
{
    // Invalid bytes do not stop the decoder: it puts replacement characters in their place and
    // records an error, so the text is usable only when *ok is true.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

bool startsWithHtmlDoctype(const QString &text)
{
    // A server may answer with a web page in place of a playlist, and readPlaylist() passes it on
    // whatever the HTTP status. Leading white space is skipped, so "\n  <!DOCTYPE html>" is
    // recognised too.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return QStringView(text).mid(i).startsWith(u"<!DOCTYPE html");
}
} // namespace

LiveTvService &LiveTvService::instance()
{
    // Built on the first call; with no settings passed in, settings() falls back to the shared
    // SettingsService each time it is asked.
    static LiveTvService service;
    return service;
}

LiveTvService::LiveTvService(SettingsService *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_reader(std::make_unique<EpgDatabase>())
{
    // One thread makes the reads run one after another. m_reader has no lock here, so a second
    // thread would let two reads use the same connection at once.
    m_readPool.setMaxThreadCount(1);
    m_readPool.setObjectName(QStringLiteral("EpgReader"));
}

LiveTvService::~LiveTvService() = default;

SettingsService &LiveTvService::settings() const
{
    return m_settings ? *m_settings : SettingsService::instance();
}

QCoro::Task<void> LiveTvService::init()
{
    if (m_db.isOpen())
        co_return;
    const std::optional<QString> folder = co_await ProfileService::instance().currentProfilePath();
    // The check is repeated because another caller may have opened a database while this coroutine
    // was suspended; without it that database would be opened over.
    if (!folder || m_db.isOpen())
        co_return;
    openProfileDatabase(*folder);
}

void LiveTvService::openProfileDatabase(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("epg.db"));
    // Only the same file counts as already open, so a switch to another profile goes on to
    // openDatabase().
    if (m_db.isOpen() && m_db.path() == path)
        return;
    // SQLite can create a missing database file but not the folder around it, so the folder comes
    // first.
    Paths::ensurePrivateDir(folder);
    openDatabase(path);
}

bool LiveTvService::openDatabase(const QString &path)
{
    // At most two attempts are made, the second on a fresh file after the first was moved aside.
    // Each path that returns false has reported a notice to the user.
    QString error;
    if (m_db.open(path, &error))
        return true;
    qInfo().noquote() << QStringLiteral("[EPG] Cannot open guide database %1: %2").arg(path, error);
    // A file another program holds locked past the busy wait is sound: it is
    // left alone (SQLite names that state "database is locked").
    if (error.contains(QLatin1String("is locked"))) {
        StorageNotices::instance().report(
            QStringLiteral("Databázi programového průvodce teď používá jiný program. Průvodce teď nebude k dispozici."));
        return false;
    }
    // The guide can always be imported again: an unreadable or foreign file
    // is set aside (never deleted) and a fresh database takes its place.
    const QString aside = StorageNotices::setAside(path);
    // An empty name means the file was not moved. Trying again at the same path would meet the
    // same file, so the attempt ends here.
    if (aside.isEmpty()) {
        StorageNotices::instance().report(
            QStringLiteral("Databázi programového průvodce nelze otevřít (%1). Průvodce teď nebude k dispozici.").arg(path));
        return false;
    }
    // The journal files must move before the new database is opened, or SQLite would find an old
    // "-wal" beside it. They also belong with the old file, since a write-ahead log can hold
    // committed data not yet copied into it.
    for (const char *suffix : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    if (!m_db.open(path, &error)) {
        qInfo().noquote() << QStringLiteral("[EPG] Cannot create guide database %1: %2").arg(path, error);
        StorageNotices::instance().report(
            QStringLiteral("Databázi programového průvodce nelze vytvořit (%1). Průvodce teď nebude k dispozici.").arg(path));
        return false;
    }
    qInfo().noquote() << "[EPG] Unreadable guide database moved to " + aside + "; a new one was created.";
    StorageNotices::instance().report(
        QStringLiteral("Databáze programového průvodce byla poškozená nebo z novější verze. Byla odložena jako %1 "
                       "a průvodce se znovu stáhne.")
            .arg(QFileInfo(aside).fileName()));
    return true;
}

QList<LiveTvSource> LiveTvService::sources() const
{
    // The list is decoded as a whole, so one malformed source leaves the caller with none; the
    // exception stops here.
    try {
        return LiveTvSources::fromJsonArray(settings().liveTvSourcesJson());
    } catch (const std::exception &e) {
        qInfo().noquote() << "Error parsing liveTvSources: " + QString::fromUtf8(e.what());
        return {};
    }
}

QCoro::Task<void> LiveTvService::setSources(QList<LiveTvSource> list)
{
    // The signal is held back until the save has finished; if saving throws, it is not sent.
    co_await settings().setLiveTvSourcesJson(LiveTvSources::toJsonArray(list));
    Q_EMIT sourcesChanged();
}

QString LiveTvService::autoSourceId(const QString &url)
{
    // FNV-1a (64 bit) of the UTF-8 address: stable across runs and builds.
    quint64 hash = 14695981039346656037ULL;
    // The cast matters where char is signed: byte 0xC3 would otherwise widen to 0xFFFFFFFFFFFFFFC3
    // and flip the upper bits of the hash. The multiplication wraps modulo 2^64, as FNV-1a
    // intends.
    for (const char c : url.toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    return QStringLiteral("auto-") + QString::number(hash);
}

QSet<QString> LiveTvService::monitoredIds(const QList<LiveChannel> &channels)
{
    // Ids are normalised the same way as in the queries below, so the guide is stored under the
    // keys later asked for. Channels sharing an id collapse into one entry, which makes the set
    // smaller than the channel list.
    QSet<QString> ids;
    for (const LiveChannel &c : channels)
        ids.insert(Epg::normalizeChannelId(c.epgId));
    return ids;
}

QCoro::Task<std::optional<QString>> LiveTvService::readPlaylist(LiveTvSource source)
{
    // The source is taken by value because the coroutine outlives its first suspension, when a
    // reference to the caller's object could dangle. Every failure ends as none, so callers cannot
    // tell a missing file from a bad encoding.
    if (source.isLocal) {
        const auto path = LiveTvSources::resolvePath(source.url);
        if (!path)
            co_return std::nullopt;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        bool ok = false;
        // Local files must be UTF-8: an invalid byte rejects the whole file, with no fallback to
        // another charset.
        QString text = decodeStrictUtf8(file.readAll(), &ok);
        co_return ok ? std::optional<QString>(std::move(text)) : std::nullopt;
    }
    const QUrl url(source.url);
    if (!MediaAddress::isWebAddress(url))
        co_return std::nullopt;
    Http::Limits limits;
    limits.idleTimeoutMs = kPlaylistTimeoutMs;
    limits.maxBodyBytes = Http::kMaxPlaylistBytes;
    const Http::Reply reply = co_await Http::get(QNetworkRequest(url), limits);
    // Only a failed transfer stops here. A reply such as 404 goes on with its body, which is why
    // loadPlaylists() looks for a web page.
    if (reply.networkFailed()) {
        qInfo().noquote() << QStringLiteral("[LiveTV] Playlist %1 not loaded: %2")
                                 .arg(Http::maskSecrets(source.name), Http::maskSecrets(reply.errorString));
        co_return std::nullopt;
    }
    // The body is decoded with the charset of the reply (ISO-8859-1 when none
    // is named), whatever the status.
    static const QRegularExpression charsetRe(QStringLiteral(R"(charset\s*=\s*"?([^\s;"]+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    // From `text/plain; charset="utf-8"` this captures utf-8: the optional quote is skipped and
    // the name ends at a blank, semicolon or quote.
    const QRegularExpressionMatch m = charsetRe.match(QString::fromLatin1(reply.header("Content-Type")));
    const QString charset = m.hasMatch() ? m.captured(1) : QStringLiteral("ISO-8859-1");
    QStringDecoder decoder(charset.toLatin1().constData());
    // A charset unknown to the decoder rejects the playlist rather than guessing. The ISO-8859-1
    // fallback cannot fail, as every byte is a character in it.
    if (!decoder.isValid())
        co_return std::nullopt;
    QString text = decoder.decode(reply.body);
    if (decoder.hasError())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<LiveTvService::PlaylistLoad> LiveTvService::loadPlaylists(QList<LiveTvSource> playlists)
{
    PlaylistLoad load;
    for (const LiveTvSource &source : playlists) {
        const std::optional<QString> text = co_await readPlaylist(source);
        // A playlist that cannot be used is skipped and the rest still load, so the result may be
        // empty without an error.
        if (!text || startsWithHtmlDoctype(*text))
            continue;
        // Looked up before the entries are parsed, so an announced guide counts even when the
        // parser then finds the playlist unusable.
        if (const auto guide = M3uReader::extractEpgUrl(*text)) {
            // An announced guide is fetched like any remote source, so only a
            // network address is taken (never "file:///..." or a path).
            if (MediaAddress::isWebAddress(*guide))
                load.announcedGuides.append(*guide);
            else
                qInfo().noquote() << "[EPG] Ignored a guide address announced in a playlist: not a network address";
        }
        // Playlists of tens of thousands of entries are parsed off the UI thread.
        // (The future is a named local: GCC 12 mishandles temporaries inside
        // a co_await expression.)
        QFuture<std::optional<QList<LiveChannel>>> parsing =
            QtConcurrent::run([playlist = *text] { return M3uReader::parse(playlist); });
        std::optional<QList<LiveChannel>> channels = co_await parsing;
        if (!channels)
            continue;
        if (!source.isLocal) {
            // A remote playlist names streams on the network only; local
            // files and the player's own protocols come from local playlists.
            const qsizetype dropped = channels->removeIf(
                [](const LiveChannel &c) { return !MediaAddress::isNetworkAddress(c.url); });
            if (dropped > 0)
                qInfo().noquote() << QStringLiteral("[LiveTV] Skipped %1 entries of a remote playlist that are not "
                                                    "network addresses").arg(dropped);
        }
        load.channels += *channels;
    }
    co_return load;
}

QCoro::Task<void> LiveTvService::addAnnouncedGuide(QString url)
{
    // The stored list is read afresh on each call, so an address announced by two playlists is
    // added once. Any source with exactly this address counts, whatever its type.
    QList<LiveTvSource> list = sources();
    for (const LiveTvSource &s : list) {
        if (s.url == url)
            co_return;
    }
    list.append(LiveTvSource{autoSourceId(url), QStringLiteral("Auto EPG"), url, false, LiveTvSourceType::epg});
    qInfo().noquote() << "[EPG] Found guide address in playlist; added source \"Auto EPG\"";
    co_await setSources(list);
}

QCoro::Task<QList<LiveChannel>> LiveTvService::fetchChannels()
{
    QList<LiveTvSource> playlists;
    for (const LiveTvSource &s : sources()) {
        if (s.type == LiveTvSourceType::m3u)
            playlists.append(s);
    }
    PlaylistLoad load = co_await loadPlaylists(playlists);
    // Awaited one at a time on purpose: each call reads the list, appends and saves. Overlapping
    // calls could start from the same old list, and the last save would lose the other's source.
    for (const QString &guide : std::as_const(load.announcedGuides))
        co_await addAnnouncedGuide(guide);
    co_return load.channels;
}

QCoro::Task<GuideImportReport> LiveTvService::importGuides(QSet<QString> monitored, QList<LiveTvSource> guides)
{
    // The worker receives the path and copies of the lists, not m_db, which stays with the calling
    // thread. The caller must have a database open, as refreshEpg() checks.
    const QString path = m_db.path();
    QFuture<GuideImportReport> import =
        QtConcurrent::run([path, monitored, guides] { return GuideImporter::run(path, monitored, guides); });
    GuideImportReport report = co_await import;
    for (const GuideSourceReport &r : std::as_const(report.sources)) {
        if (r.ok)
            qInfo().noquote() << QStringLiteral("[EPG] Importováno %1 pořadů ze zdroje %2").arg(r.programmes).arg(r.name);
        else
            qInfo().noquote() << QStringLiteral("EPG Refresh Error: %1: %2").arg(r.name, Http::maskSecrets(r.error));
    }
    if (!report.error.isEmpty())
        qInfo().noquote() << "EPG Refresh Error: " + report.error;
    // Sent only when the new guide took over, and before the caller sees the report; refreshEpg()
    // may still throw afterwards.
    if (report.replaced)
        Q_EMIT guideUpdated();
    co_return report;
}

QCoro::Task<GuideImportReport> LiveTvService::refreshEpg()
{
    // This stands before the Reset guard, so a rejected call does not clear the flag of the
    // refresh still running. There is no suspension between test and set, so another call on this
    // thread cannot slip in.
    if (m_refreshing)
        throw EpgRefreshError(QStringLiteral("Aktualizace EPG již probíhá"));
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // Lives in the coroutine frame, so the flag is cleared and announced on every way out below,
    // including the throws.
    struct Reset
    {
        LiveTvService *self;
        ~Reset()
        {
            self->m_refreshing = false;
            Q_EMIT self->refreshingChanged();
        }
    } reset{this};

    co_await init();
    // Must come before the guide sources are collected: it may store a newly announced guide,
    // which sources() then returns for this same refresh.
    const QList<LiveChannel> channels = co_await fetchChannels();
    const QSet<QString> monitored = monitoredIds(channels);
    qInfo().noquote() << QStringLiteral("[EPG] Start refresh. Monitoring %1 channels.").arg(monitored.size());

    QList<LiveTvSource> guides;
    for (const LiveTvSource &s : sources()) {
        if (s.type == LiveTvSourceType::epg)
            guides.append(s);
    }
    // Playlists were still read and announced guides stored. The empty report has no error and
    // zero imported sources, so callers should not take a normal return as proof of an import.
    if (!m_db.isOpen()) {
        qInfo().noquote() << "[EPG] No guide database is open (no active profile); the guide is not stored.";
        co_return GuideImportReport{};
    }
    // Without guide sources or channels an import could only empty the guide:
    // the current one is kept.
    if (guides.isEmpty()) {
        qInfo().noquote() << "EPG Refresh Error: no guide source configured";
        throw EpgRefreshError(QStringLiteral("Není nastaven žádný zdroj EPG"));
    }
    if (monitored.isEmpty()) {
        qInfo().noquote() << "EPG Refresh Error: the playlists gave no channels";
        throw EpgRefreshError(QStringLiteral("Playlisty neobsahují žádné kanály"));
    }
    GuideImportReport report = co_await importGuides(monitored, guides);
    // Tested before the source count, because a database failure can also leave that count at zero
    // and is the more exact message.
    if (!report.error.isEmpty())
        throw EpgRefreshError(QStringLiteral("Chyba databáze EPG: ") + report.error);
    // One imported source is enough: with two of three failing, the report is returned and carries
    // their errors.
    if (report.importedSources == 0)
        throw EpgRefreshError(QStringLiteral("Žádný zdroj EPG se nepodařilo načíst"));
    co_return report;
}

QCoro::Task<std::optional<EpgProgram>> LiveTvService::getNowPlaying(QString epgId, QDateTime now)
{
    co_await init();
    // The default argument is an invalid QDateTime, which stands for the current time.
    const qint64 t = (now.isValid() ? now : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    co_return m_db.nowPlaying(Epg::normalizeChannelId(epgId), t);
}

QCoro::Task<QList<EpgProgram>> LiveTvService::getSchedule(QString epgId, QDateTime now)
{
    co_await init();
    const qint64 t = (now.isValid() ? now : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    co_return m_db.schedule(Epg::normalizeChannelId(epgId), t);
}

QCoro::Task<QList<EpgProgram>> LiveTvService::getProgramsForRange(QString epgId, QDateTime from, QDateTime to)
{
    co_await init();
    // Unlike `now` above, the bounds have no fallback, so callers must pass two valid times.
    co_return m_db.programsForRange(Epg::normalizeChannelId(epgId), from.toMSecsSinceEpoch(),
                                    to.toMSecsSinceEpoch());
}

namespace {
// Opens (or re-opens, after a profile switch) the worker's connection to the
// guide at `path`; false when there is no guide to read.
bool readerAt(EpgDatabase &reader, const QString &path)
{
    if (path.isEmpty())
        return false;
    // Comparing paths is how the worker notices a profile switch: the job brings the path current
    // when it was queued.
    if (reader.isOpen() && reader.path() == path)
        return true;
    QString error;
    if (reader.open(path, &error))
        return true;
    qInfo().noquote() << QStringLiteral("[EPG] Cannot read guide database %1: %2").arg(path, error);
    return false;
}
} // namespace

QCoro::Task<QHash<QString, ChannelNowNext>> LiveTvService::readNowAndNext(QStringList epgIds, QDateTime now)
{
    co_await init();
    // Path and time are fixed on the calling thread, so the job never touches m_db and all
    // channels are judged at the same instant.
    const QString path = m_db.path();
    const qint64 t = (now.isValid() ? now : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    EpgDatabase *reader = m_reader.get();
    auto work = [reader, path, epgIds, t] {
        QHash<QString, ChannelNowNext> out;
        if (!readerAt(*reader, path))
            return out;
        for (const QString &id : epgIds) {
            const QString norm = Epg::normalizeChannelId(id);
            ChannelNowNext entry;
            entry.now = reader->nowPlaying(norm, t);
            const QList<EpgProgram> schedule = reader->schedule(norm, t);
            // The second entry of the schedule is the next programme; with fewer than two, `next`
            // stays empty.
            if (schedule.size() > 1)
                entry.next = schedule.at(1);
            // Stored under the id as given, not the normalised one, so two spellings of one
            // channel each get an entry.
            if (entry.now || entry.next)
                out.insert(id, std::move(entry));
        }
        return out;
    };
    // It has to be this pool and not the global one, since m_reader relies on its single thread.
    // The job holds a bare pointer to the reader, which stays alive because the pool is destroyed
    // first and waits.
    QFuture<QHash<QString, ChannelNowNext>> reading = QtConcurrent::run(&m_readPool, work);
    co_return co_await reading;
}

QCoro::Task<QHash<QString, QList<EpgProgram>>> LiveTvService::readProgramsForRange(QStringList epgIds, QDateTime from,
                                                                                   QDateTime to)
{
    co_await init();
    const QString path = m_db.path();
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    EpgDatabase *reader = m_reader.get();
    auto work = [reader, path, epgIds, fromMs, toMs] {
        QHash<QString, QList<EpgProgram>> out;
        if (!readerAt(*reader, path))
            return out;
        for (const QString &id : epgIds) {
            QList<EpgProgram> programmes = reader->programsForRange(Epg::normalizeChannelId(id), fromMs, toMs);
            if (!programmes.isEmpty())
                out.insert(id, std::move(programmes));
        }
        return out;
    };
    QFuture<QHash<QString, QList<EpgProgram>>> reading = QtConcurrent::run(&m_readPool, work);
    co_return co_await reading;
}

void LiveTvService::deleteGuide(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("epg.db"));
    // Noted before closing, since isOpen() can no longer tell afterwards. A database open for
    // another profile is left alone.
    const bool wasOpen = m_db.isOpen() && m_db.path() == path;
    if (wasOpen)
        m_db.close();
    // The worker's own connection must not keep reading the deleted file:
    // let its current read finish, then close it (it reopens on next use).
    m_readPool.waitForDone();
    // Allowed on this thread only because the pool has just run dry; waitForDone() blocks the
    // caller until queued reads have finished too.
    m_reader->close();
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        // The journal files are often absent, so only a file that exists and resists removal is
        // logged.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            qInfo().noquote() << QStringLiteral("[EPG] Cannot delete %1").arg(file);
    }
    if (wasOpen)
        openDatabase(path);
    // Sent even when a removal failed or another profile's guide is open, so listeners must simply
    // read again.
    Q_EMIT guideUpdated();
}
