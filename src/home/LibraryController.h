#pragma once

#include "PosterListModel.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One Trakt row of the library: its state and, once ready, its posters.
class LibraryRow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int order READ order CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(PosterListModel *posters READ posters CONSTANT)
public:
    enum State {
        Loading,
        Failed,   // errorText says why
        NoAnswer, // none: logged out or refused
        Ready,    // posters holds the mapped items (may be none)
    };
    Q_ENUM(State)

    LibraryRow(QString title, int order, QObject *parent);
    QString title() const { return m_title; }
    int order() const { return m_order; }
    State state() const { return m_state; }
    QString errorText() const { return m_error; }
    PosterListModel *posters() { return &m_posters; }

    void setLoading();
    void setFailed(const QString &error);
    void setAnswer(const std::optional<QList<PosterItem>> &items);

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    int m_order;
    State m_state = Loading;
    QString m_error;
    PosterListModel m_posters;
};

// The user's personal lists: name, identifier for its items, traversal order.
class TraktListsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ListIdRole, OrderRole };
    struct Entry { QString name; QString listId; };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_entries.size()); }
    void setEntries(QList<Entry> entries);

Q_SIGNALS:
    void countChanged();

private:
    QList<Entry> m_entries;
};

// The library tab: film and series history, watchlists and
// recommendations through the settings store, the personal lists from the
// Trakt client. Loads while `active`; a token refresh loads again.
class LibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(LibraryRow *movieHistory READ movieHistory CONSTANT)
    Q_PROPERTY(LibraryRow *showHistory READ showHistory CONSTANT)
    Q_PROPERTY(LibraryRow *movieWatchlist READ movieWatchlist CONSTANT)
    Q_PROPERTY(LibraryRow *showWatchlist READ showWatchlist CONSTANT)
    Q_PROPERTY(LibraryRow *movieRecommendations READ movieRecommendations CONSTANT)
    Q_PROPERTY(LibraryRow *showRecommendations READ showRecommendations CONSTANT)
    Q_PROPERTY(bool listsLoading READ listsLoading NOTIFY listsChanged)
    Q_PROPERTY(QString listsError READ listsError NOTIFY listsChanged)
    Q_PROPERTY(TraktListsModel *lists READ lists CONSTANT)
    // Requests still running for the current load.
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)
public:
    explicit LibraryController(QObject *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    LibraryRow *movieHistory() { return &m_movieHistory; }
    LibraryRow *showHistory() { return &m_showHistory; }
    LibraryRow *movieWatchlist() { return &m_movieWatchlist; }
    LibraryRow *showWatchlist() { return &m_showWatchlist; }
    LibraryRow *movieRecommendations() { return &m_movieRecs; }
    LibraryRow *showRecommendations() { return &m_showRecs; }
    bool listsLoading() const { return m_listsLoading; }
    QString listsError() const { return m_listsError; }
    TraktListsModel *lists() { return &m_lists; }
    int pending() const { return m_pending; }

    // All seven requests anew (only while active).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void activeChanged();
    void listsChanged();
    void pendingChanged();
    void loaded();

private:
    void finishOne(int generation);

    bool m_active = false;
    LibraryRow m_movieHistory, m_showHistory, m_movieWatchlist, m_showWatchlist, m_movieRecs, m_showRecs;
    bool m_listsLoading = false;
    QString m_listsError;
    TraktListsModel m_lists;
    int m_pending = 0;
    int m_generation = 0;
};

// The entries of one personal list, requested when the list id is set.
class TraktListEntries : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString listId READ listId WRITE setListId NOTIFY listIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(PosterListModel *posters READ posters CONSTANT)
public:
    using QObject::QObject;
    QString listId() const { return m_listId; }
    void setListId(const QString &id);
    bool loading() const { return m_loading; }
    PosterListModel *posters() { return &m_posters; }

Q_SIGNALS:
    void listIdChanged();
    void changed();

private:
    QString m_listId;
    bool m_loading = true;
    PosterListModel m_posters;
    int m_generation = 0;
};
