/*
 * Searches as the user types, either for films and series on TMDB or for files of the active
 * provider, and fills the list models that QML shows. Text enters through setQuery or submit and
 * reaches search(), which takes a new request number and starts a coroutine; its answer goes to
 * showMedia or showFiles only while that number is still the latest. Coroutines hold the
 * controller by QPointer and test it after waiting, because it may be destroyed meanwhile. The
 * history has a counter of its own, so reloading it does not cancel a search. Playing a file is a
 * separate path that ends in the fileReady signal.
 */
#include "SearchController.h"

#include "HistoryService.h"
#include "PlaybackRequest.h"
#include "StorageProvider.h"
#include "StreamProcessingService.h"
#include "Tasks.h"
#include "TmdbService.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Keeps what stands before the first dash: "1999-03-31" gives "1999". Without a date the result is
// empty and the card's subtitle ends after the dot.
QString yearOf(const std::optional<QString> &date)
{
    return date ? date->section(QLatin1Char('-'), 0, 0) : QString();
}

// Turns an exception into nullopt, so the caller can tell a failed request from one without hits.
// The parameters are taken by value because the coroutine frame must own them while it is
// suspended.
QCoro::Task<std::optional<QList<Movie>>> searchMoviesSafely(TmdbService tmdb, QString query)
{
    try {
        co_return co_await tmdb.searchMovies(query);
    } catch (const std::exception &e) {
        qInfo().noquote() << u"[Search] Film search failed: %1"_s.arg(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<TvShow>>> searchTvSafely(TmdbService tmdb, QString query)
{
    try {
        co_return co_await tmdb.searchTv(query);
    } catch (const std::exception &e) {
        qInfo().noquote() << u"[Search] Series search failed: %1"_s.arg(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// The active provider's hits for a query, processed and, except on
// Prehrajto (whose page titles carry no extension), only video files.
QCoro::Task<QList<StreamInfo>> searchFiles(QString query)
{
    // Declared outside the try, so a missing provider or a failed search also ends in a list, an
    // empty one.
    QList<StreamInfo> kept;
    try {
        const std::shared_ptr<AbstractStorageProvider> provider = co_await prepareStorageProvider();
        if (!provider)
            co_return kept;
        const QList<RawStreamItem> hits = co_await provider->search(query);
        const bool anyName = provider->id() == "prehrajto"_L1;
        for (const StreamInfo &info : StreamProcessingService::process(hits)) {
            if (anyName || SearchController::hasVideoExtension(info.name))
                kept.append(info);
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << u"[Search] File search failed: %1"_s.arg(QString::fromUtf8(e.what()));
    }
    co_return kept;
}

} // namespace

QVariant MediaResultModel::data(const QModelIndex &index, int role) const
{
    // A valid index has a row of at least 0, so only the upper bound is left to test.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const MediaResult &item = m_items.at(index.row());
    switch (role) {
    case TmdbIdRole: return item.tmdbId;
    case IsMovieRole: return item.isMovie;
    case TitleRole: return item.title;
    case SubtitleRole: return item.subtitle;
    case PosterUrlRole: return item.posterUrl;
    default: return {};
    }
}

QHash<int, QByteArray> MediaResultModel::roleNames() const
{
    return {{TmdbIdRole, "tmdbId"}, {IsMovieRole, "isMovie"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {PosterUrlRole, "posterUrl"}};
}

void MediaResultModel::setItems(QList<MediaResult> items)
{
    // The rows must change between the two reset calls: views then drop their old indexes and read
    // everything anew.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

QVariant FileResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const StreamInfo &item = m_items.at(index.row());
    switch (role) {
    case NameRole: return item.name;
    case SubtitleRole:
        // 1536 bytes put "1.5 KB" in the middle. A size below one byte leaves that part empty, but
        // both dots stay.
        return item.quality + u" • "_s + SearchController::formatSize(item.size) + u" • "_s + item.language;
    default: return {};
    }
}

QHash<int, QByteArray> FileResultModel::roleNames() const { return {{NameRole, "name"}, {SubtitleRole, "subtitle"}}; }

void FileResultModel::setItems(QList<StreamInfo> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

QVariant SearchHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const QJsonObject &item = m_items.at(index.row());
    switch (role) {
    // The detour through QVariant also turns a stored number into text, where QJsonValue::toString
    // would give an empty string.
    case QueryRole: return item.value("query"_L1).toVariant().toString();
    case TypeRole: return item.value("type"_L1).toVariant().toString();
    case IconRole: return iconFor(item.value("type"_L1).toVariant().toString());
    default: return {};
    }
}

QHash<int, QByteArray> SearchHistoryModel::roleNames() const
{
    return {{QueryRole, "query"}, {TypeRole, "type"}, {IconRole, "iconName"}};
}

void SearchHistoryModel::setItems(QList<QJsonObject> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

QString SearchHistoryModel::iconFor(const QString &type)
{
    if (type == "media"_L1)
        return u"film_strip"_s;
    if (type == "movie"_L1)
        return u"movie"_s;
    if (type == "tv"_L1)
        return u"tv"_s;
    if (type == "file"_L1)
        return u"file"_s;
    return u"history"_s;
}

SearchController::SearchController(QObject *parent) : QObject(parent)
{
    loadHistory();
}

int SearchController::resultCount() const
{
    // Counts the model of the current type, so the number can change on a switch of type alone;
    // setSearchType emits resultsChanged for that reason.
    return m_type == "file"_L1 ? m_files.rowCount() : m_media.rowCount();
}

void SearchController::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    Q_EMIT queryChanged();
    // Also called when the text has become too short, since search() then drops the request still
    // running.
    search();
}

void SearchController::submit(const QString &text)
{
    // Blank text is neither searched nor remembered. Other text keeps its outer spaces, as
    // trimming serves only this test.
    if (text.trimmed().isEmpty())
        return;
    // Unlike setQuery, the same text goes on to search again, so Enter can repeat a request.
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    search();
    const QString type = m_type;
    // The lambda captures nothing and gets its values as parameters: these live in the coroutine
    // frame, while captures would be gone with the temporary lambda after the first suspension.
    fireAndForget([](QPointer<SearchController> self, QString text, QString type) -> QCoro::Task<> {
        // The reload waits for this to finish; a load started earlier could miss the new entry.
        co_await HistoryService::instance().addSearchQuery(text, type);
        if (self)
            self->loadHistory();
    }(this, text, type), "Search");
}

void SearchController::setSearchType(const QString &type)
{
    // Other types are ignored, so the rest of the class can treat whatever is not "file" as
    // "media".
    if (type == m_type || (type != "media"_L1 && type != "file"_L1))
        return;
    m_type = type;
    Q_EMIT searchTypeChanged();
    Q_EMIT resultsChanged();
    // Going through submit also records the query in the history under the new type.
    if (!m_query.isEmpty())
        submit(m_query);
}

void SearchController::loadHistory()
{
    // Loads can overlap and finish out of order. If load 2 starts while load 1 waits, the counter
    // stands at 2 and load 1 leaves without touching the rows.
    const quint64 load = ++m_historyLoad;
    fireAndForget([](QPointer<SearchController> self, quint64 load) -> QCoro::Task<> {
        const QList<QJsonObject> entries = co_await HistoryService::instance().getSearchHistory();
        if (!self || load != self->m_historyLoad)
            co_return;
        self->m_history.setItems(entries);
        Q_EMIT self->historyChanged();
    }(this, load), "Search");
}

void SearchController::clearHistory()
{
    fireAndForget([](QPointer<SearchController> self) -> QCoro::Task<> {
        co_await HistoryService::instance().clearSearchHistory();
        if (self)
            self->loadHistory();
    }(this), "Search");
}

void SearchController::search()
{
    // The number is taken before the length test, so a shortened query also outdates the running
    // request. With request 5 on its way and the text cut to "a", the counter becomes 6 and answer
    // 5 is dropped. Busy has to be cleared here, because a dropped answer does not do it.
    const quint64 request = ++m_request;
    if (m_query.size() < 2) {
        setBusy(false);
        return;
    }
    setBusy(true);
    const QString query = m_query;
    if (m_type == "file"_L1) {
        fireAndForget([](QPointer<SearchController> self, quint64 request, QString query) -> QCoro::Task<> {
            QList<StreamInfo> files = co_await searchFiles(query);
            if (self && request == self->m_request)
                self->showFiles(std::move(files));
        }(this, request, query), "Search");
        return;
    }
    fireAndForget([](QPointer<SearchController> self, quint64 request, QString query) -> QCoro::Task<> {
        const TmdbService tmdb(u"cs-CZ"_s);
        // Both requests run at once.
        QCoro::Task<std::optional<QList<Movie>>> moviesTask = searchMoviesSafely(tmdb, query);
        QCoro::Task<std::optional<QList<TvShow>>> tvTask = searchTvSafely(tmdb, query);
        // QCoro tasks start when they are called, so both requests are already under way and the
        // order of these waits costs no time.
        const std::optional<QList<Movie>> movies = co_await std::move(moviesTask);
        const std::optional<QList<TvShow>> shows = co_await std::move(tvTask);
        // An outdated answer leaves busy alone too, because the flag now belongs to the newer
        // request.
        if (!self || request != self->m_request)
            co_return;
        QList<MediaResult> items;
        // A failed request shows the same as an empty answer.
        if (movies && shows) {
            for (const Movie &m : *movies) {
                const QString year = yearOf(m.releaseDate);
                // The values follow the field order of MediaResult. A missing or empty poster path
                // gives an empty address, which stands for no poster.
                items.append({m.id, true, m.title, u"Film • "_s + year,
                              m.posterPath && !m.posterPath->isEmpty() ? TmdbService::imageUrl(*m.posterPath, u"w342"_s) : QString(),
                              m.voteAverage});
            }
            for (const TvShow &s : *shows) {
                const QString year = yearOf(s.firstAirDate);
                items.append({s.id, false, s.name, u"Seriál • "_s + year,
                              s.posterPath && !s.posterPath->isEmpty() ? TmdbService::imageUrl(*s.posterPath, u"w342"_s) : QString(),
                              s.voteAverage});
            }
            // Best rated first. The sort is stable, so equal ratings keep the order of appending,
            // films before series: films 7.5 and 8.0 with a series 8.0 become film 8.0, series
            // 8.0, film 7.5.
            std::stable_sort(items.begin(), items.end(),
                             [](const MediaResult &a, const MediaResult &b) { return a.voteAverage > b.voteAverage; });
        }
        self->showMedia(std::move(items));
    }(this, request, query), "Search");
}

void SearchController::showMedia(QList<MediaResult> items)
{
    // The rows go in first, so whoever reads resultCount on either signal finds the new number.
    m_media.setItems(std::move(items));
    setBusy(false);
    Q_EMIT resultsChanged();
}

void SearchController::showFiles(QList<StreamInfo> items)
{
    m_files.setItems(std::move(items));
    setBusy(false);
    Q_EMIT resultsChanged();
}

void SearchController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SearchController::setResolving(bool resolving)
{
    if (resolving == m_resolving)
        return;
    m_resolving = resolving;
    Q_EMIT resolvingChanged();
}

void SearchController::playFile(int row)
{
    // One file is resolved at a time; further calls are ignored until the running one has ended.
    if (row < 0 || row >= m_files.items().size() || m_resolving)
        return;
    // A copy, because a new search may replace the model's rows while the address is being
    // resolved.
    const StreamInfo file = m_files.items().at(row);
    setResolving(true);
    fireAndForget([](QPointer<SearchController> self, StreamInfo file) -> QCoro::Task<> {
        std::optional<QString> address;
        try {
            const std::shared_ptr<AbstractStorageProvider> provider = co_await prepareStorageProvider();
            if (provider)
                address = co_await provider->getStreamUrl(file.url);
        } catch (const std::exception &e) {
            qInfo().noquote() << u"[Search] Resolving the file failed: %1"_s.arg(QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        // Cleared before the address is looked at, so a failed attempt also lets the user choose
        // again. An exception leaves the address unset and takes the same way out.
        self->setResolving(false);
        if (!address || address->isEmpty()) {
            qInfo().noquote() << u"[Search] No playable address for %1"_s.arg(file.name);
            co_return;
        }
        // No identifiers: the player plays without tracking progress.
        PlaybackRequest request;
        request.url = *address;
        request.title = file.name;
        request.showTitle = file.name;
        request.isLive = false;
        Q_EMIT self->fileReady(QVariant::fromValue(request));
    }(this, file), "Search");
}

int SearchController::columnsFor(qreal width)
{
    // One column for each full 180 units, at most 10: 1000 gives 5 and 1920 gives 10. Up to 900 it
    // is a fixed 3, so the count jumps from 3 to 5 just above that width.
    if (width > 900)
        return std::clamp(int(std::floor(width / 180.0)), 3, 10);
    return 3;
}

QString SearchController::formatSize(qint64 bytes)
{
    if (bytes < 1)
        return {};
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // Steps of 1024, at most four of them, so sizes beyond terabytes stay in TB. 1536 takes one
    // step to "1.5 KB", 1073741824 takes three to "1.0 GB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

bool SearchController::hasVideoExtension(const QString &name)
{
    static const QSet<QString> video = {u"mp4"_s, u"mkv"_s, u"avi"_s, u"mov"_s, u"webm"_s, u"m4v"_s,
                                        u"ts"_s,  u"mpg"_s, u"mpeg"_s, u"wmv"_s, u"flv"_s, u"3gp"_s};
    // Only the part after the last dot counts, in lower case: "Film.CZ.MKV" gives "mkv". Without a
    // dot lastIndexOf returns -1 and the whole name is looked up.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return video.contains(name.mid(dot + 1).toLower());
}
