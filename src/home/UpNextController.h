#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One card of the continue-watching row.
struct UpNextCard
{
    QString kind; // "movie" or "episode"
    int tmdbId = 0; // the film, or the series
    int season = 0;
    int episode = 0;
    QString title;
    QString subtitle;
    QString imageUrl; // "" without an image
    double progress = 0.0;
    bool next = false; // an episode not yet started
};

class UpNextModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the up-next row")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, TmdbIdRole, SeasonRole, EpisodeRole, TitleRole, SubtitleRole,
        ImageUrlRole, ProgressRole, NextRole,
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_cards.size()); }
    const QList<UpNextCard> &cards() const { return m_cards; }
    void setCards(QList<UpNextCard> cards);

Q_SIGNALS:
    void countChanged();

private:
    QList<UpNextCard> m_cards;
};

// Builds the active profile's continue-watching row: films and episodes to
// resume, and the next unwatched episode of series in progress or recently
// finished. A failing catalogue request leaves it loading. The row is built
// when its page opens; reloadIfChanged() builds it again when the watch
// history changed since (after the player, when the page shows again).
class UpNextController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UpNextModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    static constexpr int kMaxCards = 30;
    // A film is offered only while more than this many seconds remain.
    static constexpr int kMinRemainingSeconds = 240;

    explicit UpNextController(QObject *parent = nullptr);
    UpNextModel *cards() { return &m_cards; }
    bool loading() const { return m_loading; }

    Q_INVOKABLE void load();
    // load(), when a watched record was written since the last one.
    Q_INVOKABLE void reloadIfChanged();

    // "S<season>E<episode> • <name>" without padding; empty parts stay empty.
    static QString episodeSubtitle(const QJsonObject &episode);

Q_SIGNALS:
    void loadingChanged();
    // The list is built (not emitted when a request failed).
    void loaded();

private:
    UpNextModel m_cards;
    bool m_loading = false;
    int m_generation = 0;
    bool m_historyChanged = false;
};
