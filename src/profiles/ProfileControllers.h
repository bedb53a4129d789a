#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Controllers of the profile screens. Like every screen controller they
// expose `busy`, `errorText` (the last failure, cleared when new work
// starts) and signals for their outcomes; results that arrive after the
// controller has gone are dropped.

// Trakt device login as used by the welcome screen and the login dialog:
// asks for a code, shows it, polls for the tokens, then creates (or updates)
// the profile of that Trakt user and makes it the active profile.
class DeviceLogin : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A login is starting (no code yet).
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // A code is shown and the tokens are awaited.
    Q_PROPERTY(bool polling READ polling NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY stateChanged)
    Q_PROPERTY(QString userCode READ userCode NOTIFY stateChanged)
    Q_PROPERTY(QString verificationUrl READ verificationUrl NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // False: the profile of the Trakt user is created or updated, but the
    // active profile stays (the Trakt settings page); it only takes the new
    // tokens when it is that user's profile.
    Q_PROPERTY(bool selectsProfile MEMBER m_selectsProfile NOTIFY stateChanged)
public:
    using QObject::QObject;
    bool busy() const { return m_busy; }
    bool polling() const { return m_polling; }
    bool loggedIn() const { return m_loggedIn; }
    QString userCode() const { return m_userCode; }
    QString verificationUrl() const { return m_verificationUrl; }
    QString errorText() const { return m_errorText; }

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
    void fail(const QString &error);
    bool m_busy = false;
    bool m_polling = false;
    bool m_loggedIn = false;
    bool m_selectsProfile = true;
    QString m_userCode;
    QString m_verificationUrl;
    QString m_errorText;
};

// The first Trakt import of a new profile with its progress, read on demand
// (the setup screen refreshes it every 500 ms).
class ProfileImport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY progressChanged)
    Q_PROPERTY(int importedMovies READ importedMovies NOTIFY progressChanged)
    Q_PROPERTY(int importedEpisodes READ importedEpisodes NOTIFY progressChanged)
    // The status line of the latest progress record.
    Q_PROPERTY(QString statusText READ statusText NOTIFY progressChanged)
public:
    using QObject::QObject;
    static QString statusFor(const QString &phase, int movies, int episodes);
    QString statusText() const;
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool hasProgress() const { return m_hasProgress; }
    QString phase() const { return m_phase; }
    int importedMovies() const { return m_movies; }
    int importedEpisodes() const { return m_episodes; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void stateChanged();
    void progressChanged();
    // The import ran to its end: success, or the service's message.
    void finished(bool success, const QString &message);
    // The import broke off with an error.
    void failed(const QString &error);

private:
    bool m_busy = false;
    QString m_errorText;
    bool m_hasProgress = false;
    QString m_phase;
    int m_movies = 0;
    int m_episodes = 0;
};
