#pragma once

#include "Movie.h"
#include "PosterListModel.h"
#include "TvShow.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One title of the dashboard's rotating header.
struct HeroItem
{
    QString type; // "movie" or "tv"
    QString title;
    int tmdbId = 0;
    // Full address of the backdrop at "original"; none when the title has
    // no backdrop (an empty path gives "").
    std::optional<QString> backdrop;
    QString overview;
    QStringList genres; // at most three

    static HeroItem fromMovie(const Movie &movie);
    static HeroItem fromShow(const TvShow &show);
};

// The header's titles for QML.
class HeroListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TypeRole = Qt::UserRole + 1, TitleRole, TmdbIdRole, BackdropRole, OverviewRole, GenresRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }
    const QList<HeroItem> &items() const { return m_items; }
    void setItems(QList<HeroItem> items);
    // One item's roles by name ({} outside the list), for the header.
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<HeroItem> m_items;
};

// Data of the dashboard tab: the trending header, the Trakt recommendations
// and the popular rows. Every request starts at once; a new load drops the
// answers of the previous one.
class DashboardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HeroListModel *heroes READ heroes CONSTANT)
    // True once the trending titles arrived (false while loading or failed).
    Q_PROPERTY(bool heroesReady READ heroesReady NOTIFY changed)
    Q_PROPERTY(PosterListModel *recommendedMovies READ recommendedMovies CONSTANT)
    Q_PROPERTY(PosterListModel *recommendedShows READ recommendedShows CONSTANT)
    Q_PROPERTY(PosterListModel *popularMovies READ popularMovies CONSTANT)
    Q_PROPERTY(PosterListModel *popularShows READ popularShows CONSTANT)
    Q_PROPERTY(bool popularMoviesLoading READ popularMoviesLoading NOTIFY changed)
    Q_PROPERTY(bool popularShowsLoading READ popularShowsLoading NOTIFY changed)
    // Requests still running for the current load.
    Q_PROPERTY(int pending READ pending NOTIFY changed)
public:
    explicit DashboardController(QObject *parent = nullptr);

    HeroListModel *heroes() { return &m_heroes; }
    bool heroesReady() const { return m_heroesReady; }
    PosterListModel *recommendedMovies() { return &m_recMovies; }
    PosterListModel *recommendedShows() { return &m_recShows; }
    PosterListModel *popularMovies() { return &m_popMovies; }
    PosterListModel *popularShows() { return &m_popShows; }
    bool popularMoviesLoading() const { return m_popMoviesLoading; }
    bool popularShowsLoading() const { return m_popShowsLoading; }
    int pending() const { return m_pending; }

    // Requests everything anew (on creation and on every refresh).
    Q_INVOKABLE void load();

    // The header's order: film 1, series 1, film 2, series 2 as far as the
    // lists reach; each pair is (is a film, index in its list).
    static QList<QPair<bool, int>> heroOrder(qsizetype films, qsizetype shows);

Q_SIGNALS:
    void changed();
    // Every request of the current load has answered.
    void loaded();

private:
    void finishOne(int generation);

    HeroListModel m_heroes;
    PosterListModel m_recMovies, m_recShows, m_popMovies, m_popShows;
    bool m_heroesReady = false;
    bool m_popMoviesLoading = false;
    bool m_popShowsLoading = false;
    int m_pending = 0;
    int m_generation = 0;
};

// The clear logo of one title, fetched whenever the title changes; `url` is
// empty until a logo arrived. `vector` tells an SVG address (any case).
class ClearLogo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY requestChanged)
    Q_PROPERTY(int tmdbId READ tmdbId WRITE setTmdbId NOTIFY requestChanged)
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool vector READ vector NOTIFY urlChanged)
public:
    using QObject::QObject;
    QString type() const { return m_type; }
    void setType(const QString &type);
    int tmdbId() const { return m_id; }
    void setTmdbId(int id);
    QString url() const { return m_url; }
    bool vector() const { return isVectorAddress(m_url); }

    static bool isVectorAddress(const QString &url);

Q_SIGNALS:
    void requestChanged();
    void urlChanged();

private:
    void restart();
    QString m_type;
    int m_id = 0;
    QString m_url;
    int m_generation = 0;
};
