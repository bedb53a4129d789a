#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What a friend's card says, decided from the friend's current activity and
// last history entry before the show title is known.
struct FriendActivityPlan
{
    QString prefix;           // "sleduje ", "naposledy: ", or the whole text ("je online", "offline")
    QString movieTitle;       // for a film
    std::optional<QJsonObject> show; // for an episode: the show whose title is resolved
    std::optional<int> season;
    std::optional<int> number;
    QString posterKind;       // "movie", "tv" or "" (no poster and no action)
    int posterTmdbId = 0;

    bool isEpisode() const { return show.has_value(); }
    // The card's text once the show title is known ("..." while it is not).
    QString text(const QString &showTitle = QStringLiteral("...")) const;

    static FriendActivityPlan from(const std::optional<QJsonObject> &watching,
                                   const std::optional<QJsonArray> &history);
    // " S01E05"; a missing number reads "--".
    static QString episodeCode(std::optional<int> season, std::optional<int> number);
};

// The friends: display name, user name, avatar address and its letter.
class FriendListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the friends feed")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { UsernameRole = Qt::UserRole + 1, DisplayNameRole, AvatarUrlRole, InitialRole };
    struct Friend { QString username; QString displayName; QString avatarUrl; };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_friends.size()); }
    void setFriends(QList<Friend> friends);

    static Friend fromJson(const QJsonObject &entry);
    // The avatar letter: first character of the trimmed display name, else
    // of the trimmed user name, else "?", in capitals.
    static QString initial(const QString &displayName, const QString &username);

Q_SIGNALS:
    void countChanged();

private:
    QList<Friend> m_friends;
};

// The friends feed of the dashboard: the friends list, requested once, and
// the show titles, each resolved once for the feed's lifetime.
class FriendsFeedController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(FriendListModel *friends READ friends CONSTANT)
public:
    explicit FriendsFeedController(QObject *parent = nullptr);
    bool loading() const { return m_loading; }
    FriendListModel *friends() { return &m_friends; }

    Q_INVOKABLE void load();
    // The show's title by its Trakt (else TMDB) id; "neznámý seriál" when
    // unknown. Cards asking for the same show share one request.
    QCoro::Task<QString> showTitle(QJsonObject show);

Q_SIGNALS:
    void loadingChanged();
    void titleResolved(const QString &key);

private:
    bool m_loading = false;
    bool m_started = false;
    FriendListModel m_friends;
    QHash<QString, QString> m_titles;
    QSet<QString> m_resolving;
};

// One friend's card: activity text, poster and what activating opens.
class FriendActivity : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FriendsFeedController *feed READ feed WRITE setFeed NOTIFY requestChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY requestChanged)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString posterKind READ posterKind NOTIFY changed)
    Q_PROPERTY(int posterTmdbId READ posterTmdbId NOTIFY changed)
    // The poster's address once fetched ("" while loading or without one).
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
public:
    using QObject::QObject;
    FriendsFeedController *feed() const { return m_feed; }
    void setFeed(FriendsFeedController *feed);
    QString username() const { return m_username; }
    void setUsername(const QString &name);
    QString text() const { return m_text; }
    QString posterKind() const { return m_plan.posterKind; }
    int posterTmdbId() const { return m_plan.posterTmdbId; }
    QString posterUrl() const { return m_posterUrl; }

Q_SIGNALS:
    void requestChanged();
    void changed();

private:
    void restart();
    QPointer<FriendsFeedController> m_feed;
    QString m_username;
    QString m_text = QStringLiteral("Načítání...");
    FriendActivityPlan m_plan;
    QString m_posterUrl;
    int m_generation = 0;
};
