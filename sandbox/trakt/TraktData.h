#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The sandbox Trakt's titles and accounts: every film and series of the
// sandbox TMDB catalogue (episode TMDB ids follow its numbering), a few
// titles without a TMDB id, and the generated titles of the large account
// "velky_divak".
namespace TraktData {

struct Film
{
    qint64 trakt;
    QString slug;
    std::optional<qint64> tmdb; // a few Trakt titles have no TMDB id
    QString imdb;
    QString title;
    int year;

    QJsonObject ids() const;
    QJsonObject json() const; // {"title","year","ids"}
};

struct Show
{
    qint64 trakt;
    QString slug;
    std::optional<qint64> tmdb;
    QString imdb;
    QString title;
    int year;
    QMap<int, int> seasons; // season number -> episode count
    bool synthetic = false;

    QJsonObject ids() const;
    QJsonObject json() const;
    bool hasEpisode(int season, int number) const;
    QJsonObject episodeIds(int season, int number) const;
    QJsonObject episodeJson(int season, int number) const; // {"season","number","title","ids"}
};

struct Account
{
    QString username;
    QString name;       // empty: null in replies
    QString avatar;
    QJsonArray watchedMovies;   // /sync/watched/movies elements
    QJsonArray watchedShows;    // /sync/watched/shows elements
    QJsonArray playbackMovies;
    QJsonArray playbackEpisodes;
    QJsonArray history;         // newest first
    QJsonArray watchlistMovies;
    QJsonArray watchlistShows;
    QJsonArray lists;           // list objects, each with an extra "_items" array
    QStringList friends;
    QJsonObject watching;       // empty: nothing
    qint64 nextListId = 1;
    bool vip = false;           // no limit on the number of personal lists

    QJsonObject userJson(bool full) const;
};

class Store
{
public:
    Store();
    void reset();

    const Film *film(const QJsonObject &ids) const;
    const Show *show(const QJsonObject &ids) const;
    const Film *filmByTmdb(qint64 tmdb) const;
    const Show *showByKey(const QString &key) const; // trakt id or slug
    const Show *showByTmdb(qint64 tmdb) const;
    // The episode whose ids (trakt or tmdb) match; fills show/season/number.
    bool findEpisode(const QJsonObject &ids, const Show **show, int *season, int *number) const;
    const QList<Film> &films() const { return m_films; }
    const QList<Show> &shows() const { return m_shows; }

    Account *account(const QString &username);
    QList<QString> usernames() const { return m_accounts.keys(); }

private:
    void addCatalogue();
    void addLargeAccount();
    void addAccounts();
    void index();

    QList<Film> m_films;
    QList<Show> m_shows;
    QHash<qint64, int> m_filmByTrakt, m_filmByTmdb, m_showByTrakt, m_showByTmdb;
    QHash<QString, int> m_filmBySlug, m_filmByImdb, m_showBySlug;
    QHash<qint64, std::tuple<int, int, int>> m_episodeByTrakt, m_episodeByTmdb;
    QMap<QString, Account> m_accounts;
};

// The sandbox TMDB catalogue's episode ids.
qint64 catalogueEpisodeTmdbId(qint64 showTmdbId, int season, int episode);

} // namespace TraktData
