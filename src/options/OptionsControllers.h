#pragma once

#include "LiveTvModels.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Controllers of the settings pages. Plain preferences are bound to the
// kit's `Settings` singleton directly; these cover what needs a service:
// the Webshare account, the destructive data actions, Trakt and the live TV
// sources. Each reports its outcome through signals; results that arrive
// after the page has gone are dropped.

// Webshare credentials: checked against the service, kept only when the
// service accepts them; the account's VIP state for the page.
class WebshareAccount : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // "Přihlášeno: <user> (VIP, zbývá N dní)", or the free-account notice.
    Q_PROPERTY(QString accountText READ accountText NOTIFY stateChanged)
    Q_PROPERTY(bool freeAccount READ freeAccount NOTIFY stateChanged)
public:
    using QObject::QObject;
    bool busy() const { return m_busy; }
    QString accountText() const { return m_accountText; }
    bool freeAccount() const { return m_free; }

    // Trims both texts, logs in with them and stores them when Webshare
    // accepts them; the provider in use takes them at once.
    Q_INVOKABLE void save(const QString &user, const QString &password);
    // Reads the account behind the stored credentials.
    Q_INVOKABLE void loadAccount();

Q_SIGNALS:
    void stateChanged();
    void saved();
    // A message for the user: wrong credentials, no answer, no storage.
    void failed(const QString &message);

private:
    friend struct WebshareAccountRun;
    bool m_busy = false;
    bool m_free = false;
    QString m_accountText;
};

// Clearing the search history, the watch history, the response cache, or
// everything (factory reset).
class DataActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using QObject::QObject;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void clearSearchHistory();
    Q_INVOKABLE void clearWatchedDatabase();
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void factoryReset();

Q_SIGNALS:
    void busyChanged();
    // `action`: "history", "watched", "cache" or "reset".
    void succeeded(const QString &action);
    void failed(const QString &action, const QString &error);

private:
    friend struct DataActionsRun;
    void setBusy(bool busy);
    bool m_busy = false;
};

// The Trakt page: connection state, the two bulk runs with their progress,
// sign-out and the number of changes still waiting to be sent.
class TraktSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The second progress line; empty until a progress record was read.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(int pendingChanges READ pendingChanges NOTIFY pendingChangesChanged)
public:
    explicit TraktSettings(QObject *parent = nullptr);
    QString statusText() const { return m_status; }
    bool loggedIn() const { return m_loggedIn; }
    bool busy() const { return m_busy; }
    QString progressText() const { return m_progress; }
    int pendingChanges() const { return m_pending; }

    // The line for a progress record (phase and counters).
    static QString progressLine(const QString &phase, int importedMovies, int importedEpisodes, int exportedMovies,
                                int exportedEpisodes, int skipped);

    Q_INVOKABLE void checkStatus();
    Q_INVOKABLE void runImport();
    // The export of every watched record, then the queue of single changes.
    Q_INVOKABLE void runExport();
    // Reads the sync service's current progress (the page asks every 5 s).
    Q_INVOKABLE void refreshProgress();
    Q_INVOKABLE void refreshPending();
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void stateChanged();
    void progressChanged();
    void pendingChangesChanged();
    void message(const QString &text);

private:
    friend struct TraktSettingsRun;
    void startSync(bool import);
    QString m_status = QStringLiteral("Načítání...");
    bool m_loggedIn = false;
    bool m_busy = false;
    QString m_progress;
    int m_pending = 0;
};

// The configured live TV sources as the page shows them: read once when the
// page opens; every change stores the whole list.
class LiveTvSourceList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, TypeRole, IsLocalRole };
    explicit LiveTvSourceList(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_sources.size()); }
    bool refreshing() const { return m_refreshing; }

    // A source the user adds is local exactly when its address does not
    // begin with "http" (in that case).
    Q_INVOKABLE static bool isLocalAddress(const QString &url);
    // A local file chosen in a file dialog, as a path.
    Q_INVOKABLE static QString pathFromUrl(const QUrl &url);
    // False (nothing added) while the name or the address is empty.
    // `type`: "m3u" or "epg".
    Q_INVOKABLE bool add(const QString &name, const QString &url, const QString &type);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void refreshGuide();

Q_SIGNALS:
    void countChanged();
    void refreshingChanged();
    void message(const QString &text);

private:
    void store();
    QList<LiveTvSource> m_sources;
    bool m_refreshing = false;
};
