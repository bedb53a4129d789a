/*
 * Keeps the profile list in profiles.json, the active profile, and the profiles' Trakt tokens,
 * which belong in the credential store and not in the file. init() loads the list; selectProfile()
 * reads the tokens and hands them to the Trakt client after the settings and registered handlers
 * have moved to the new folder. Logins, refreshes, sign-outs and removals change the list in
 * memory first and then go through saveProfiles(). Two id sets steer this: m_tokensKnown keeps
 * older stored tokens from replacing newer ones in memory, and m_plainTokenIds marks profiles
 * whose clear tokens must stay in the file.
 */
#include "ProfileService.h"

#include "AtomicFile.h"
#include "JsonText.h"
#include "Paths.h"
#include "SecretStore.h"
#include "SettingsService.h"
#include "StorageNotices.h"
#include "TraktAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <exception>
#include <stdexcept>

namespace {

// profiles.json exists but could neither be read nor set aside: saving would
// write over profiles nobody has seen.
bool g_profilesUnreadable = false;

// What tells a rewritten file from the one read: its modification time
// (milliseconds) and size; -1s while there is none.
QPair<qint64, qint64> fileStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {-1, -1};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

// Id "abc" and field "traktAccessToken" give "profile/abc/traktAccessToken". Reads, writes and
// removals must build the key here, or a token would be stored under one name and looked for under
// another.
QString secretKey(const QString &profileId, const char *field)
{
    return QStringLiteral("profile/%1/%2").arg(profileId, QLatin1String(field));
}

} // namespace

ProfileService &ProfileService::instance()
{
    static ProfileService *service = new ProfileService;
    return *service;
}

ProfileService::ProfileService(QObject *parent) : QObject(parent) {}

void ProfileService::setTraktAccount(TraktAccount *account)
{
    m_trakt = account;
}

void ProfileService::addSwitchHandler(SwitchHandler handler)
{
    m_switchHandlers.append(std::move(handler));
}

QString ProfileService::profilesFilePath() const
{
    return Paths::dataRoot() + QStringLiteral("/profiles.json");
}

QString ProfileService::folderFor(const AppProfile &profile) const
{
    return Paths::dataRoot() + QLatin1Char('/') + profile.folderName();
}

// A save does not update m_loadedStamp, so after one that alters the file's time or size this is
// false until init() runs again. It is also false before the first init().
bool ProfileService::isUpToDate() const { return m_loaded && fileStamp(profilesFilePath()) == m_loadedStamp; }

QCoro::Task<void> ProfileService::init()
{
    co_await loadProfiles();
    m_loaded = true;
    // Taken after loadProfiles(), which may itself rewrite the file to drop clear tokens; an
    // earlier stamp would make that rewrite look like a foreign change.
    m_loadedStamp = fileStamp(profilesFilePath());
    if (m_trakt) {
        // A repeated init replaces the subscription rather than stacking a
        // second one.
        QObject::disconnect(m_refreshConnection);
        // The handler is a coroutine whose task nobody awaits. It takes the tokens by value,
        // because the signal's argument may be gone before it ends, and logs save errors itself,
        // because no caller would receive them.
        m_refreshConnection = connect(m_trakt, &TraktAccount::tokenRefreshed, this,
                                      [this](const QJsonObject &tokens) { onTokenRefreshed(tokens); });
    }
}

// Builds the new list in locals and puts it in place after the token moves have been awaited, so
// profiles() gives the previous list until then. A missing file is a valid empty list.
QCoro::Task<void> ProfileService::loadProfiles()
{
    g_profilesUnreadable = false;
    QList<AppProfile> loaded;
    QSet<QString> plainTokens;
    QSet<QString> known;
    bool hadPlainTokens = false;
    QFile file(profilesFilePath());
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            qInfo().noquote() << "Error loading profiles: " + file.errorString();
            // Never written over while its content is unknown.
            g_profilesUnreadable = true;
            StorageNotices::instance().report(
                QStringLiteral("Seznam profilů (%1) nelze přečíst; změny profilů se neuloží.").arg(file.fileName()));
            m_profiles = {};
            Q_EMIT profilesChanged();
            co_return;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Broken JSON gives a null document and lands here too. "[]" passes as a list of no
        // profiles, while "{}" is logged as "not a JSON array".
        if (!doc.isArray()) {
            qInfo().noquote() << "Error loading profiles: "
                                 + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                            : QStringLiteral("not a JSON array"));
            // The next save would write over it: keep it aside instead.
            file.close();
            const QString aside = StorageNotices::setAside(file.fileName());
            // Once the damaged file has been set aside, nothing is left to overwrite, so saving is
            // blocked just when that failed.
            g_profilesUnreadable = aside.isEmpty();
            StorageNotices::instance().report(
                aside.isEmpty()
                    ? QStringLiteral("Seznam profilů (%1) je poškozený a nelze ho odložit; změny profilů se neuloží.")
                          .arg(file.fileName())
                    : QStringLiteral("Seznam profilů byl poškozený. Byl odložen jako %1; profily je třeba přidat znovu.")
                          .arg(QFileInfo(aside).fileName()));
            m_profiles = {};
            Q_EMIT profilesChanged();
            co_return;
        }
        for (const QJsonValue &v : doc.array()) {
            if (!v.isObject())
                continue;
            AppProfile p = AppProfile::fromJson(v.toObject());
            if (p.id.isEmpty())
                continue;
            if (p.traktAccessToken || p.traktRefreshToken) {
                // A file written before tokens moved to the credential store:
                // move them now and rewrite the file without them. The clear
                // copy stays until the keychain has confirmed both: with no
                // keychain reachable the tokens would otherwise be gone after
                // a restart.
                hadPlainTokens = true;
                known.insert(p.id);
                const bool stored = co_await storeTokens(p);
                if (!stored) {
                    plainTokens.insert(p.id);
                    qInfo().noquote() << "[ProfileService] Credential store unavailable; the tokens of profile "
                                             + p.name + " stay in profiles.json for now.";
                }
            }
            loaded.append(p);
        }
    }
    // List and sets must be in place before saveProfiles(), which writes m_profiles and asks
    // m_plainTokenIds whose tokens go back into the file.
    m_profiles = loaded;
    m_plainTokenIds = plainTokens;
    m_tokensKnown = known;
    // The rewrite happens even when the keychain took none of the tokens; those profiles are in
    // m_plainTokenIds and keep their clear copy.
    if (hadPlainTokens)
        co_await saveProfiles();
    Q_EMIT profilesChanged();
}

// The tokens are stored before the file is written because the answer decides what the file holds:
// once the keychain has confirmed them, no clear copy is added. Failure is an exception and not a
// false result, so a caller that must go on has to catch it, as signOutOfTrakt() and
// onTokenRefreshed() do.
QCoro::Task<bool> ProfileService::saveProfiles()
{
    if (g_profilesUnreadable)
        throw std::runtime_error("Seznam profilů nelze uložit: původní soubor nelze přečíst ani odložit");
    // Other tasks can change m_profiles while tokens are being stored; iterating over a copy keeps
    // the loop valid.
    const QList<AppProfile> snapshot = m_profiles;
    QJsonArray array;
    for (const AppProfile &p : snapshot) {
        QJsonObject object = p.toJson();
        // A profile whose tokens were not read in this session has none here; storeTokens() then
        // writes nothing and leaves its stored entries as they are.
        const bool stored = co_await storeTokens(p);
        if (stored) {
            m_plainTokenIds.remove(p.id);
        } else if (m_plainTokenIds.contains(p.id)) {
            // Still only in the older file's clear copy: keep it there.
            const auto textOrNull = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
            object.insert(QStringLiteral("traktAccessToken"), textOrNull(p.traktAccessToken));
            object.insert(QStringLiteral("traktRefreshToken"), textOrNull(p.traktRefreshToken));
        }
        array.append(object);
    }
    QString error;
    if (!AtomicFile::write(profilesFilePath(), JsonText::serialize(array), &error)) {
        qWarning().noquote() << "[ProfileService] Cannot save profiles: " + error;
        throw std::runtime_error(("Cannot save profiles: " + error).toStdString());
    }
    co_return true;
}

// The Trakt client loses its tokens first, so it has none to use during the awaits. The active
// profile and its list entry are changed before the first await as well. Having no active profile
// counts as success.
QCoro::Task<bool> ProfileService::signOutOfTrakt()
{
    if (m_trakt)
        m_trakt->setTokens(std::nullopt, std::nullopt);
    if (!m_current)
        co_return true;
    const QString id = m_current->id;
    AppProfile updated = *m_current;
    updated.traktAccessToken.reset();
    updated.traktRefreshToken.reset();
    m_current = updated;
    if (AppProfile *listed = findProfile(id))
        *listed = updated;
    // Marks the absence of tokens as known; otherwise a later withTokens() would ask the store and
    // could pick up the entries before they are removed.
    m_tokensKnown.insert(id);
    co_await SecretStore::instance().remove(secretKey(id, "traktAccessToken"));
    co_await SecretStore::instance().remove(secretKey(id, "traktRefreshToken"));
    m_plainTokenIds.remove(id);
    bool saved = true;
    // A failed save must not undo the sign-out, which has already happened in memory: it becomes a
    // false result and the signal still goes out.
    try {
        saved = co_await saveProfiles();
    } catch (const std::exception &e) {
        qWarning().noquote() << "[ProfileService] Cannot save profiles: " + QString::fromUtf8(e.what());
        saved = false;
    }
    qInfo().noquote() << "[ProfileService] Signed out of Trakt: " + updated.name;
    Q_EMIT profilesChanged();
    co_return saved;
}

QCoro::Task<bool> ProfileService::storeTokens(AppProfile profile)
{
    // True only when the keychain itself holds every token of the profile
    // (not the in-memory stand-in used when no keychain is reachable).
    SecretStore &store = SecretStore::instance();
    bool stored = true;
    if (profile.traktAccessToken) {
        const bool ok = co_await store.write(secretKey(profile.id, "traktAccessToken"), *profile.traktAccessToken);
        stored = stored && ok;
    }
    if (profile.traktRefreshToken) {
        const bool ok = co_await store.write(secretKey(profile.id, "traktRefreshToken"), *profile.traktRefreshToken);
        stored = stored && ok;
    }
    // write() also returns true when it kept the value in memory, so the fallback is asked about
    // separately, and after the writes, since one of them may have switched it on.
    co_return stored && !store.usingMemoryFallback();
}

QCoro::Task<AppProfile> ProfileService::withTokens(AppProfile profile)
{
    if (m_tokensKnown.contains(profile.id))
        co_return profile;
    profile.traktAccessToken = co_await SecretStore::instance().read(secretKey(profile.id, "traktAccessToken"));
    profile.traktRefreshToken = co_await SecretStore::instance().read(secretKey(profile.id, "traktRefreshToken"));
    // A login or a refresh that landed meanwhile is newer than what was read.
    if (const AppProfile *listed = findProfile(profile.id); listed && m_tokensKnown.contains(profile.id))
        co_return *listed;
    rememberTokens(profile);
    co_return profile;
}

void ProfileService::rememberTokens(const AppProfile &profile)
{
    // Done even when the store had neither token: the absence is then known, and the next
    // selection does not ask the keychain again.
    m_tokensKnown.insert(profile.id);
    if (AppProfile *listed = findProfile(profile.id)) {
        listed->traktAccessToken = profile.traktAccessToken;
        listed->traktRefreshToken = profile.traktRefreshToken;
    }
}

AppProfile *ProfileService::findProfile(const QString &id)
{
    const auto it = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const AppProfile &p) { return p.id == id; });
    return it != m_profiles.end() ? &*it : nullptr;
}

QCoro::Task<std::optional<QString>> ProfileService::currentProfilePath()
{
    if (!m_current)
        co_return std::nullopt;
    co_return folderFor(*m_current);
}

QCoro::Task<void> ProfileService::selectProfile(AppProfile profile)
{
    m_current = profile;
    // No Trakt traffic while the participants switch: the previous
    // profile's tokens must not carry the new profile's data.
    if (m_trakt)
        m_trakt->setTokens(std::nullopt, std::nullopt);
    profile = co_await withTokens(profile);
    // Another selection may have run during the await; its choice must not be overwritten by this
    // older one.
    if (m_current && m_current->id == profile.id)
        m_current = profile;
    const QString folder = folderFor(profile);
    // switchProfile() creates settings.json in this folder, so the folder has to exist first.
    Paths::ensurePrivateDir(folder);
    qInfo().noquote() << "[ProfileService] Switching to profile: " + profile.name + " at " + folder;
    // The participants move in a fixed order: settings, then the handlers in
    // registration order (watch history, live TV guide), then the Trakt
    // tokens. Only then is the switch announced, so a listener reads the new
    // profile's data; a failing step still announces the switch.
    std::exception_ptr failure;
    try {
        co_await SettingsService::instance().switchProfile(folder);
        // The copy keeps the running handler's function object alive, and the loop valid, if a
        // handler is registered during an await.
        const QList<SwitchHandler> handlers = m_switchHandlers;
        for (const SwitchHandler &handler : handlers)
            co_await handler(folder);
    } catch (...) {
        // Held back so that the tokens and the signal still follow. A failed settings switch skips
        // the handlers, and a failed handler skips those after it.
        failure = std::current_exception();
    }
    if (m_trakt)
        m_trakt->setTokens(profile.traktAccessToken, profile.traktRefreshToken);
    Q_EMIT currentProfileChanged();
    if (failure)
        std::rethrow_exception(failure);
}

// Adds a profile for the login, or updates the one that has the same Trakt username, so logging in
// again makes no duplicate.
QCoro::Task<AppProfile> ProfileService::createProfileFromTrakt(QJsonObject tokens)
{
    const QString access = tokens.value(QStringLiteral("access_token")).toString();
    const QString refresh = tokens.value(QStringLiteral("refresh_token")).toString();
    if (!m_trakt)
        throw std::runtime_error("Failed to fetch Trakt user profile");
    // getUserProfile() is given no tokens, so the client must hold the new ones before it is
    // asked.
    m_trakt->setTokens(access, refresh);
    const std::optional<QJsonObject> user = co_await m_trakt->getUserProfile();
    if (!user)
        throw std::runtime_error("Failed to fetch Trakt user profile");

    const QString username = user->value(QStringLiteral("username")).toString();
    const QJsonValue nameValue = user->value(QStringLiteral("name"));
    // A null or missing name falls back to the username: name null and username "jan" give "jan".
    const QString name = nameValue.isString() ? nameValue.toString() : username;
    std::optional<QString> avatar;
    const QJsonValue full = user->value(QStringLiteral("images")).toObject().value(QStringLiteral("avatar")).toObject().value(QStringLiteral("full"));
    if (full.isString())
        avatar = full.toString();

    AppProfile result;
    const auto existing = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const AppProfile &p) {
        return p.traktUsername && *p.traktUsername == username;
    });
    if (existing == m_profiles.end()) {
        result.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        result.isKids = false;
        result.createdAt = QDateTime::currentDateTime();
    } else {
        // Keeping the id keeps the profile's secret keys valid. The kids flag and the creation
        // time are not taken from the Trakt answer, so they are carried over.
        result.id = existing->id;
        result.isKids = existing->isKids;
        result.createdAt = existing->createdAt;
    }
    result.name = name;
    result.avatarUrl = avatar;
    result.traktAccessToken = access;
    result.traktRefreshToken = refresh;
    result.traktUsername = username;

    // No await lies between the search and this use, so the iterator still points into the list.
    if (existing == m_profiles.end())
        m_profiles.append(result);
    else
        *existing = result;
    // Marked before the save is awaited, so a selection running meanwhile does not replace these
    // tokens with older ones from the store.
    m_tokensKnown.insert(result.id);
    co_await saveProfiles();
    Q_EMIT profilesChanged();
    co_return result;
}

QCoro::Task<bool> ProfileService::removeProfile(QString id)
{
    const qsizetype before = m_profiles.size();
    m_profiles.removeIf([&](const AppProfile &p) { return p.id == id; });
    m_tokensKnown.remove(id);
    // The file goes first: if the save throws, the stored tokens remain for the profile the file
    // still lists.
    co_await saveProfiles();
    if (m_profiles.size() != before) {
        co_await SecretStore::instance().remove(secretKey(id, "traktAccessToken"));
        co_await SecretStore::instance().remove(secretKey(id, "traktRefreshToken"));
    }
    Q_EMIT profilesChanged();
    co_return true;
}

QCoro::Task<void> ProfileService::onTokenRefreshed(QJsonObject tokens)
{
    if (!m_current)
        co_return;
    qInfo().noquote() << "[ProfileService] Tokens refreshed via TraktService, saving to profile...";
    AppProfile *listed = findProfile(m_current->id);
    if (!listed)
        co_return;
    // Starts from the list entry so that the other fields stay as listed. List and m_current are
    // both updated before the await, so the new tokens serve this session even if the save fails.
    AppProfile updated = *listed;
    updated.traktAccessToken = tokens.value(QStringLiteral("access_token")).toString();
    updated.traktRefreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
    *listed = updated;
    m_current = updated;
    m_tokensKnown.insert(updated.id);
    try {
        co_await saveProfiles();
        qInfo().noquote() << "[ProfileService] Profile tokens updated and saved.";
    } catch (const std::exception &e) {
        qWarning().noquote() << "[ProfileService] " + QString::fromUtf8(e.what());
    }
}
