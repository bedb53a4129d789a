#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Trakt device login as used by the welcome screen and the login dialog:
// asks for a code, shows it, polls for the tokens, then creates (or updates)
// the profile of that Trakt user and makes it the active profile. Results
// that arrive after the owner has gone are dropped.
class DeviceLogin : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool polling READ polling NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY stateChanged)
    Q_PROPERTY(QString userCode READ userCode NOTIFY stateChanged)
    Q_PROPERTY(QString verificationUrl READ verificationUrl NOTIFY stateChanged)
public:
    using QObject::QObject;
    bool busy() const { return m_busy; }
    bool polling() const { return m_polling; }
    bool loggedIn() const { return m_loggedIn; }
    QString userCode() const { return m_userCode; }
    QString verificationUrl() const { return m_verificationUrl; }

    // Ignored while a login is starting.
    Q_INVOKABLE void start();
    // Forgets a shown code (after it expired).
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void stateChanged();
    void codeReady();
    // The service gave no device code.
    void noAnswer();
    // The code expired or was refused.
    void expired();
    void succeeded();
    void failed(const QString &error);

private:
    friend struct DeviceLoginRun;
    bool m_busy = false;
    bool m_polling = false;
    bool m_loggedIn = false;
    QString m_userCode;
    QString m_verificationUrl;
};

// The first Trakt import of a new profile with its progress, read on demand
// (the setup screen refreshes it every 500 ms).
class ProfileImport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY progressChanged)
    Q_PROPERTY(int importedMovies READ importedMovies NOTIFY progressChanged)
    Q_PROPERTY(int importedEpisodes READ importedEpisodes NOTIFY progressChanged)
public:
    using QObject::QObject;
    bool hasProgress() const { return m_hasProgress; }
    QString phase() const { return m_phase; }
    int importedMovies() const { return m_movies; }
    int importedEpisodes() const { return m_episodes; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void progressChanged();
    void finished(bool success, const QString &message);
    void failed(const QString &error);

private:
    bool m_hasProgress = false;
    QString m_phase;
    int m_movies = 0;
    int m_episodes = 0;
};

// Poster of a row item that has no poster path: fetched from the title's
// details each time the card is built.
class PosterDetails : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY requestChanged)
    Q_PROPERTY(int tmdbId READ tmdbId WRITE setTmdbId NOTIFY requestChanged)
    // True once details arrived; posterUrl is then the image address (empty
    // when the title has no poster).
    Q_PROPERTY(bool fetched READ fetched NOTIFY resultChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY resultChanged)
public:
    using QObject::QObject;
    QString type() const { return m_type; }
    void setType(const QString &t);
    int tmdbId() const { return m_id; }
    void setTmdbId(int id);
    bool fetched() const { return m_fetched; }
    QString posterUrl() const { return m_url; }

    Q_INVOKABLE void fetch();

Q_SIGNALS:
    void requestChanged();
    void resultChanged();

private:
    QString m_type;
    int m_id = 0;
    bool m_fetched = false;
    QString m_url;
};
