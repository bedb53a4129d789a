#pragma once

#include "AppProfile.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class TraktAccount;

// The list of profiles ("<data root>/profiles.json"), the active profile and
// profile creation from a Trakt login.
class ProfileService : public QObject
{
    Q_OBJECT
public:
    static ProfileService &instance();
    explicit ProfileService(QObject *parent = nullptr);

    // The Trakt client used for tokens and the user profile.
    void setTraktAccount(TraktAccount *account);
    // Extra per-profile services (watch history, ...) that must follow a
    // profile switch, awaited in registration order after the settings.
    using SwitchHandler = std::function<QCoro::Task<void>(const QString &folder)>;
    void addSwitchHandler(SwitchHandler handler);

    // Reads the profiles file. The credential store is not asked here: a
    // profile's Trakt tokens are read from it when the profile is selected
    // (the profile selection shows without waiting for the keychain).
    QCoro::Task<void> init();
    // init() has read the profiles file as it is now (unchanged since).
    bool isUpToDate() const;
    // The profiles; the Trakt tokens are filled in for the profiles that
    // were selected, logged in or refreshed in this session.
    QList<AppProfile> profiles() const { return m_profiles; }
    std::optional<AppProfile> currentProfile() const { return m_current; }
    QCoro::Task<std::optional<QString>> currentProfilePath();
    QString folderFor(const AppProfile &profile) const;
    QString profilesFilePath() const;

    QCoro::Task<void> selectProfile(AppProfile profile);
    // Throws std::runtime_error("Failed to fetch Trakt user profile").
    QCoro::Task<AppProfile> createProfileFromTrakt(QJsonObject tokens);
    // Returns false when the file could not be written.
    QCoro::Task<bool> removeProfile(QString id);
    // Signs the active profile out of Trakt: its tokens leave the Trakt
    // client, the credential store and the profile; the profile stays.
    // False when the profiles file could not be written.
    QCoro::Task<bool> signOutOfTrakt();

Q_SIGNALS:
    void profilesChanged();
    void currentProfileChanged();

private:
    QCoro::Task<void> loadProfiles();
    QCoro::Task<bool> saveProfiles();
    QCoro::Task<bool> storeTokens(AppProfile profile);
    // The profile with its tokens from the credential store, unless they
    // are already known in this session.
    QCoro::Task<AppProfile> withTokens(AppProfile profile);
    void rememberTokens(const AppProfile &profile);
    // The listed profile with this id, or null. Not to be held across an
    // await: the list may change meanwhile.
    AppProfile *findProfile(const QString &id);
    QCoro::Task<void> onTokenRefreshed(QJsonObject tokens);

    QList<AppProfile> m_profiles;
    std::optional<AppProfile> m_current;
    bool m_loaded = false;
    QPair<qint64, qint64> m_loadedStamp; // the file's modification time and size then
    QPointer<TraktAccount> m_trakt;
    QList<SwitchHandler> m_switchHandlers;
    QMetaObject::Connection m_refreshConnection;
    // Profiles whose tokens an older profiles.json held in clear and the
    // keychain has not confirmed yet: the clear copy is kept until it has.
    QSet<QString> m_plainTokenIds;
    // Profiles whose tokens (or their absence) are known in memory: read
    // from the store, or set by a login, a refresh or a sign-out.
    QSet<QString> m_tokensKnown;
};
