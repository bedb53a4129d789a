#pragma once

#include "DetailModels.h"
#include "PosterListModel.h"
#include "WatchedItem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <exception>

class TmdbService;

// What the film and series pages share: the details and the logo requested
// once when the id is set, the facts as texts, the cast, the trailer key
// and the recommendations row.
class TitleDetails : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int tmdbId READ tmdbId WRITE setTmdbId NOTIFY tmdbIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY detailsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY detailsChanged)
    Q_PROPERTY(QString title READ title NOTIFY detailsChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailsChanged)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY detailsChanged)
    Q_PROPERTY(QString artworkUrl READ artworkUrl NOTIFY detailsChanged)
    Q_PROPERTY(QString yearText READ yearText NOTIFY detailsChanged)
    Q_PROPERTY(int traktYear READ traktYear NOTIFY detailsChanged)
    Q_PROPERTY(QString voteText READ voteText NOTIFY detailsChanged)
    Q_PROPERTY(QStringList genres READ genres NOTIFY detailsChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY detailsChanged)
    Q_PROPERTY(QString trailerKey READ trailerKey NOTIFY detailsChanged)
    Q_PROPERTY(CastListModel *cast READ cast CONSTANT)
    Q_PROPERTY(bool logoPending READ logoPending NOTIFY logoChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY logoChanged)
    Q_PROPERTY(bool logoIsSvg READ logoIsSvg NOTIFY logoChanged)
    Q_PROPERTY(PosterListModel *recommendations READ recommendations CONSTANT)
    Q_PROPERTY(bool recommendationsLoading READ recommendationsLoading NOTIFY recommendationsChanged)
public:
    explicit TitleDetails(QObject *parent = nullptr);

    int tmdbId() const { return m_tmdbId; }
    void setTmdbId(int id);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_title; }
    QString posterUrl() const;
    QString backdropUrl() const;
    // The address the colours are taken from: the poster, else the backdrop.
    QString artworkUrl() const;
    QString yearText() const { return m_date.left(4); }
    int traktYear() const;
    QString voteText() const { return QString::number(m_vote, 'f', 1); }
    QStringList genres() const { return m_genres; }
    QString overview() const { return m_overview; }
    QString trailerKey() const { return m_trailerKey; }
    CastListModel *cast() { return &m_cast; }
    bool logoPending() const { return m_logoPending; }
    QString logoUrl() const { return m_logoUrl; }
    bool logoIsSvg() const { return m_logoUrl.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive); }
    PosterListModel *recommendations() { return &m_recommendations; }
    bool recommendationsLoading() const { return m_recommendationsLoading; }

Q_SIGNALS:
    void tmdbIdChanged();
    void detailsChanged();
    void logoChanged();
    void recommendationsChanged();

protected:
    // Started once when the id is first set.
    virtual void load() = 0;
    void setFailed(const std::exception &error);
    // The facts films and series share, from their details; loaded.
    template <typename Title>
    void setDetails(const Title &title, const QString &name, const std::optional<QString> &date);
    void setLogo(const std::optional<QString> &path);
    void setRecommendations(QList<PosterItem> items);
    void setRecommendationsFailed();

    // The logo and the recommendations row, each asked for on its own (a
    // failure leaves its part empty), by the TMDB calls of the page's kind.
    using LogoMethod = QCoro::Task<std::optional<QString>> (TmdbService::*)(int) const;
    template <typename Title>
    using RecommendationsMethod = QCoro::Task<QList<Title>> (TmdbService::*)(int) const;
    template <typename Title>
    void loadLogoAndRecommendations(LogoMethod logo, RecommendationsMethod<Title> recommendations);

    int m_tmdbId = 0;
    bool m_loading = true;
    bool m_loaded = false;
    QString m_errorText;
    QString m_title;
    QString m_posterPath;
    QString m_backdropPath;
    QString m_date;
    double m_vote = 0;
    QStringList m_genres;
    QString m_overview;
    QString m_trailerKey;
    CastListModel m_cast;
    bool m_logoPending = true;
    QString m_logoUrl;
    PosterListModel m_recommendations;
    bool m_recommendationsLoading = true;
};

// The film page's data and its watched mark, which follows the watched
// service.
class MovieDetails : public TitleDetails
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY detailsChanged)
    Q_PROPERTY(bool watched READ watched NOTIFY watchedChanged)
public:
    explicit MovieDetails(QObject *parent = nullptr);
    QString runtimeText() const { return m_runtime > 0 ? QString::number(m_runtime) + QStringLiteral(" min") : QString(); }
    bool watched() const { return m_watched; }

    Q_INVOKABLE void toggleWatched();
    Q_INVOKABLE void refreshWatched();

Q_SIGNALS:
    void watchedChanged();

protected:
    void load() override;

private:
    int m_runtime = 0;
    bool m_watched = false;
    QString m_watchedId;
};

// The series page's data: seasons (specials left out), the selected season
// (the first regular one is chosen by itself), its episodes and their
// marks, refreshed by every record the watched service publishes for the
// series.
class SeriesDetails : public TitleDetails
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SeasonListModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY selectedSeasonChanged)
    Q_PROPERTY(EpisodeListModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(bool episodesLoading READ episodesLoading NOTIFY episodesLoadingChanged)
public:
    explicit SeriesDetails(QObject *parent = nullptr);
    SeasonListModel *seasons() { return &m_seasons; }
    int selectedSeason() const { return m_selected; }
    EpisodeListModel *episodes() { return &m_episodes; }
    bool episodesLoading() const { return m_episodesLoading; }

    // Loads a season unless it is the selected one.
    Q_INVOKABLE void selectSeason(int season);
    Q_INVOKABLE void markEpisode(int row);
    Q_INVOKABLE void unmarkEpisode(int row);
    Q_INVOKABLE void refreshMarks(int season);

    // The marks of a season from its records.
    static SeasonMarks marksOf(const QList<WatchedItem> &items);

Q_SIGNALS:
    void selectedSeasonChanged();
    void episodesLoadingChanged();

protected:
    void load() override;

private:
    void loadSeason(int season);
    SeasonListModel m_seasons;
    EpisodeListModel m_episodes;
    int m_selected = -1;
    bool m_episodesLoading = false;
    quint64 m_seasonGeneration = 0;
};
