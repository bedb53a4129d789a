/*
 * Ranks one list of stream candidates on a worker thread and opens further levels from it.
 * prepare() fills the model and raises the ready flag, and until then streamAt() and
 * applyCustomFilter() have no rows to work on. refresh() and applyBannedWords() search again after
 * clearing the cache, while applyCustomFilter() narrows the rows already in the model. A new level
 * leaves through nested() as a child object holding unranked candidates, so it needs its own
 * prepare() before it shows anything.
 */
#include "StreamChoice.h"

#include "MediaText.h"
#include "StreamPreferenceFilter.h"
#include "StreamProcessingService.h"
#include "StreamSearchService.h"
#include "Tasks.h"
#include "TmdbService.h"

#include <QDebug>
#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace {
// The context comes by value, so the coroutine frame has its own copy and the search can go on
// after the level that asked for it is destroyed.
QCoro::Task<QList<StreamInfo>> searchAgain(StreamSearchContext c)
{
    if (c.isEpisode) {
        StreamSearchService::clearEpisodeCache(c.title, c.season, c.episode);
        // The context carries no TMDB id, so that argument stays empty here; searchEpisodeByName()
        // passes the one it has looked up.
        co_return co_await StreamSearchService::searchEpisode(c.episode, c.episodeTitleCz, c.episodeTitleEn, c.season,
                                                              c.title, c.showNameEn, std::nullopt, true);
    }
    StreamSearchService::clearMovieCache(c.title, c.year);
    co_return co_await StreamSearchService::searchMovie(c.title, c.year, true);
}

// Gives nullopt when no entry has the number: with episodes 1 to 3 and number 5 the loop runs out.
// An entry that matches but has no name gives an empty string instead.
std::optional<QString> episodeName(const QList<QJsonObject> &episodes, int number)
{
    for (const QJsonObject &e : episodes)
        if (e.value(QLatin1String("episode_number")).toInt() == number)
            return e.value(QLatin1String("name")).toString();
    return std::nullopt;
}

// The banned-words search of an episode looks the series up again by name
// for its English name and both episode titles.
QCoro::Task<QList<StreamInfo>> searchEpisodeByName(StreamSearchContext c)
{
    StreamSearchService::clearEpisodeCache(c.title, c.season, c.episode);
    const TmdbService czech(QStringLiteral("cs-CZ")), english(QStringLiteral("en-US"));
    std::optional<int> id;
    const QList<TvShow> en = co_await english.searchTv(c.title);
    // The first English hit wins, and the Czech search is asked only when the English one finds
    // nothing.
    if (!en.isEmpty()) {
        id = en.first().id;
    } else {
        const QList<TvShow> cs = co_await czech.searchTv(c.title);
        if (!cs.isEmpty())
            id = cs.first().id;
    }
    std::optional<QString> showNameEn, titleCz, titleEn;
    if (id) {
        const TvShow show = co_await english.fetchTvDetails(*id);
        showNameEn = show.name;
        titleEn = episodeName(co_await english.fetchSeasonEpisodes(*id, c.season), c.episode);
        titleCz = episodeName(co_await czech.fetchSeasonEpisodes(*id, c.season), c.episode);
    }
    // If neither search found the series, the names and the id are still empty here, and the
    // search goes by the title, season and episode number.
    co_return co_await StreamSearchService::searchEpisode(c.episode, titleCz, titleEn, c.season, c.title, showNameEn,
                                                          id, true);
}
} // namespace

StreamChoice::StreamChoice(QList<StreamInfo> candidates, StreamSearchContext context,
                           std::optional<CustomFilterOptions> activeFilter, bool bannedWordsActive, QObject *parent)
    : QObject(parent), m_candidates(std::move(candidates)), m_context(std::move(context)),
      m_filter(std::move(activeFilter)), m_bannedWordsActive(bannedWordsActive)
{
    // Keeps the QML garbage collector from deleting the object once it has been handed to the UI;
    // a nested level lives as long as its C++ parent.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// A filter object alone does not count as active: it must also set a criterion, otherwise the
// banned-words flag decides.
bool StreamChoice::filtersActive() const
{
    if (m_filter && m_filter->setsCriterion())
        return true;
    return m_bannedWordsActive;
}

// The index counts rows of the ranked model, not of m_candidates. Index -1, which stands for no
// pick, falls out of range and gives nullopt.
std::optional<StreamInfo> StreamChoice::streamAt(int index) const
{
    if (index < 0 || index >= m_model.streams().size())
        return std::nullopt;
    return m_model.streams().at(index);
}

void StreamChoice::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void StreamChoice::prepare()
{
    startForOwner(this, "StreamChoice", [](QPointer<StreamChoice> self) -> QCoro::Task<> {
        // The worker gets copies, because the level may be destroyed while it is still ranking.
        const QList<StreamInfo> candidates = self->m_candidates;
        const StreamSearchContext c = self->m_context;
        const std::optional<CustomFilterOptions> filter = self->m_filter;
        auto work = [candidates, c, filter] {
            return StreamProcessingService::filterAndSort(c.isEpisode, candidates, c.title, c.year, c.season,
                                                          c.episode, c.showNameEn, c.episodeTitleCz,
                                                          c.episodeTitleEn, filter);
        };
        QFuture<QList<StreamInfo>> future = QtConcurrent::run(work);
        QList<StreamInfo> ranked = co_await future;
        if (!self)
            co_return;
        // The rows go in before the flag and the signal, so a handler of readyChanged already
        // finds the final list.
        self->m_model.setStreams(std::move(ranked));
        self->m_ready = true;
        Q_EMIT self->readyChanged();
    });
}

// The child keeps the same context, so a refresh on a deeper level searches for the same title.
// Being parented to this level, it is destroyed with it.
StreamChoice *StreamChoice::makeNested(QList<StreamInfo> streams, std::optional<CustomFilterOptions> filter, bool banned)
{
    auto *child = new StreamChoice(std::move(streams), m_context, std::move(filter), banned, this);
    return child;
}

void StreamChoice::refresh()
{
    if (m_busy)
        return;
    setBusy(true);
    startForOwner(this, "StreamChoice", [](QPointer<StreamChoice> self) -> QCoro::Task<> {
        QList<StreamInfo> fresh;
        try {
            fresh = co_await searchAgain(self->m_context);
        } catch (const std::exception &e) {
            // A failed search is logged and leaves the list empty, so the nested level still
            // opens, with no candidates.
            qInfo().noquote() << QStringLiteral("Refresh error: ") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        // Busy is cleared before nested() goes out, so a handler may start another action on this
        // level at once.
        self->setBusy(false);
        Q_EMIT self->nested(self->makeNested(std::move(fresh), std::nullopt, false));
    });
}

void StreamChoice::applyBannedWords(const QString &text)
{
    QStringList words = MediaText::bannedWords(text);
    if (words.isEmpty() || m_busy)
        return;
    for (QString &w : words)
        w = w.toLower();
    setBusy(true);
    startForOwner(this, "StreamChoice", [words_ = words](QPointer<StreamChoice> self) -> QCoro::Task<> {
        const QStringList words = words_; // the lambda is gone after the first suspension
        const StreamSearchContext c = self->m_context;
        QList<StreamInfo> fresh;
        // The catch block just stores the text; self has to be tested before busy is cleared and
        // failed() is emitted.
        QString error;
        try {
            if (c.isEpisode) {
                fresh = co_await searchEpisodeByName(c);
            } else {
                StreamSearchService::clearMovieCache(c.title, c.year);
                fresh = co_await StreamSearchService::searchMovie(c.title, c.year, true);
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        self->setBusy(false);
        if (!error.isEmpty()) {
            Q_EMIT self->failed(QStringLiteral("Chyba: ") + error);
            co_return;
        }
        // Unlike refresh(), this passes the active filter on, and the child's prepare() applies it
        // to the new list.
        Q_EMIT self->nested(self->makeNested(withoutBannedWords(fresh, words), self->m_filter, true));
    });
}

QList<StreamInfo> StreamChoice::withoutBannedWords(const QList<StreamInfo> &streams, const QStringList &words)
{
    QList<StreamInfo> kept;
    for (const StreamInfo &s : streams)
        if (MediaText::passesBannedWords(s.name, words))
            kept.append(s);
    return kept;
}

// Empty resolution text leaves that criterion unset, and an HDR mode name that is not recognised
// falls back to Any.
CustomFilterOptions StreamChoice::filterOptions(const QString &minResolution, const QStringList &languages,
                                                const QString &minSizeMb, const QString &maxSizeMb,
                                                const QString &hdrMode)
{
    CustomFilterOptions o;
    if (!minResolution.isEmpty())
        o.minResolution = minResolution;
    o.languages = QSet<QString>(languages.cbegin(), languages.cend());
    o.minSizeMb = MediaText::sizeBound(minSizeMb);
    o.maxSizeMb = MediaText::sizeBound(maxSizeMb);
    o.hdrMode = hdrModeFromName(hdrMode).value_or(HdrMode::Any);
    return o;
}

void StreamChoice::applyCustomFilter(const QString &minResolution, const QStringList &languages,
                                     const QString &minSizeMb, const QString &maxSizeMb, const QString &hdrMode)
{
    const CustomFilterOptions options = filterOptions(minResolution, languages, minSizeMb, maxSizeMb, hdrMode);
    // Narrowing starts from the visible rows, so custom filters add up from level to level. The
    // child stores just the new options; earlier ones live on through the shortened list.
    const QList<StreamInfo> narrowed = StreamPreferenceFilter::sortStreamsByPreference(
        StreamPreferenceFilter::applyCustomFilter(m_model.streams(), options), options);
    Q_EMIT nested(makeNested(narrowed, options, m_bannedWordsActive));
}
