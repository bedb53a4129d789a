#pragma once

#include "SettingsTable.h"
#include "StorageProviderKind.h"
#include "SubtitleStyleConfig.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class PreferenceStore;
class TraktAccount;

// User preferences, one typed reader, writer and change signal for each row
// of the settings table (SettingsTable.h). Keys of profile scope live in the
// active profile's "settings.json" once a profile is active, and in the
// preference store before that; global keys always live in the preference
// store. The Webshare password lives in the protected credential store.
//
// Writers report whether the value reached the disk: on a failed write the
// stored value stays as it was (the live subtitle style alone keeps the new
// value, as it is published before the write).
class SettingsService : public QObject
{
    Q_OBJECT
public:
    enum class Scope { Profile, Global };
    enum class Kind { Stored, ReadOnly, Style };
#define LUMOVKA_SETTING_ENUM(Name, ...) Name,
    enum class Setting { LUMOVKA_SETTINGS(LUMOVKA_SETTING_ENUM) };
#undef LUMOVKA_SETTING_ENUM

    // One row of the table, for code that walks every setting.
    struct Row
    {
        Setting setting;
        QString key;
        Scope scope;
        Kind kind;
        QMetaType type;
        QVariant defaultValue;
        QByteArray notify;
    };
    static const QList<Row> &table();
    static const Row &row(Setting setting);

    static SettingsService &instance();
    // Tests may build a private instance over their own store.
    explicit SettingsService(PreferenceStore *store = nullptr, QObject *parent = nullptr);

    QCoro::Task<void> init();
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<void> switchProfile(const QString &profileFolder);
    QString profileSettingsPath() const { return m_profileFile; }

    // Readers (defaults while uninitialised or absent); Style rows read the
    // live subtitle style.
#define LUMOVKA_SETTING_READER(Name, name, Type, ...) Type name() const;
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_READER)
#undef LUMOVKA_SETTING_READER

    // Writers. Stored rows: asynchronous, the store is initialised first.
    // Style rows: synchronous; the live style changes (and is announced)
    // first, then the key is written. Each gives whether the write succeeded.
#define LUMOVKA_SETTING_WRITER(Name, name, Type, QmlType, key, def, scope, kind, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_WRITER_, kind)(Name, Type)
#define LUMOVKA_SETTING_WRITER_Stored(Name, Type) QCoro::Task<bool> set##Name(Type value);
#define LUMOVKA_SETTING_WRITER_Style(Name, Type) bool set##Name(Type value);
#define LUMOVKA_SETTING_WRITER_ReadOnly(Name, Type)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_WRITER)
#undef LUMOVKA_SETTING_WRITER
#undef LUMOVKA_SETTING_WRITER_Stored
#undef LUMOVKA_SETTING_WRITER_Style
#undef LUMOVKA_SETTING_WRITER_ReadOnly

    // Any row by its name in the table: the value as a QVariant of the row's
    // type, and a synchronous write (which initialises the store first for
    // rows that are not Style rows). store() refuses ReadOnly rows and
    // values of another type.
    QVariant value(Setting setting) const;
    bool store(Setting setting, const QVariant &value);

    SubtitleStyleConfig subtitleStyleConfig() const { return m_style; }
    QString audioPassthroughMpvValue() const;
    QString activeProviderId() const { return storageProviderName(activeProvider()); }

    QCoro::Task<QString> getWebshareUsername();
    QCoro::Task<QString> getWebsharePassword();
    QCoro::Task<bool> getDebugMode();
    // Stores the user name, then the password in the credential store; true
    // when both were kept.
    QCoro::Task<bool> setWebshareCredentials(const QString &user, const QString &password);

    // The live style goes back to the defaults; the stored keys stay, so the
    // stored style returns at the next load.
    void resetSubtitleStyleConfig();
    // Announces "subtitle_size" again if it changed since it was last read.
    void initializeSubtitleSizeNotifier();

    // Trakt, for the settings screens: each hands its arguments to the Trakt
    // client and gives its result (logged out / none while no client is set).
    void setTraktAccount(TraktAccount *account);
    bool isTraktLoggedIn() const;
    QCoro::Task<QString> getTraktStatus();
    void logoutTrakt();
    QCoro::Task<std::optional<QJsonObject>> startTraktDeviceFlow();
    QCoro::Task<std::optional<QJsonObject>> pollTraktDeviceFlow(QString deviceCode, int interval, int expiresIn);
    QCoro::Task<std::optional<QJsonArray>> getTraktRecommendations(QString kind);
    QCoro::Task<std::optional<QJsonArray>> getTraktWatchlist(QString kind);
    QCoro::Task<std::optional<QJsonArray>> getTraktHistory(QString kind);

    // Factory reset: the steps other modules register (watch history and
    // its Trakt queue, response cache, search history, programme guide, in
    // registration order), then the Trakt client's tokens are dropped, and
    // last the whole preference store and the Webshare password are
    // cleared. Profiles, "profiles.json" and every "settings.json" stay.
    // Throws std::runtime_error when a step or the store fails; the steps
    // run before it stay done.
    using ResetStep = std::function<QCoro::Task<void>()>;
    void addResetStep(ResetStep step);
    QCoro::Task<void> factoryReset();

    // Raw access by key in the current scope (profile map or preference store).
    std::optional<QVariant> rawValue(const QString &key) const;

Q_SIGNALS:
#define LUMOVKA_SETTING_SIGNAL(Name, name, Type, QmlType, key, def, Scope, Kind, notify, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_SIGNAL_, Kind)(notify)
#define LUMOVKA_SETTING_SIGNAL_Stored(notify) void notify();
#define LUMOVKA_SETTING_SIGNAL_ReadOnly(notify) void notify();
#define LUMOVKA_SETTING_SIGNAL_Style(notify)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_SIGNAL)
#undef LUMOVKA_SETTING_SIGNAL
#undef LUMOVKA_SETTING_SIGNAL_Stored
#undef LUMOVKA_SETTING_SIGNAL_ReadOnly
#undef LUMOVKA_SETTING_SIGNAL_Style
    // Every Style row.
    void subtitleStyleChanged();

private:
    void watchStore(PreferenceStore *store);
    void ensureStore();
    void initialize();
    bool usesProfileFile(Scope scope) const { return scope == Scope::Profile && !m_profileFile.isEmpty(); }
    std::optional<QVariant> getValue(const QString &key, Scope scope) const;
    bool writeValue(const QString &key, Scope scope, const QVariant &encoded);
    bool writeProfileFile();
    // The stored value of a row in its scope, none when absent.
    std::optional<QVariant> storedValue(Setting setting) const;
    template <Setting S, typename T> bool storeRow(const T &value);
    void loadConfigs();
    void setStyle(const SubtitleStyleConfig &style);
    void publishChanges();

    PreferenceStore *m_store = nullptr;
    bool m_initialized = false;
    QString m_profileFile;
    QVariantMap m_profileMap;
    // The value of each non-Style row as last announced.
    QVariantList m_published;
    SubtitleStyleConfig m_style;
    std::optional<QString> m_passwordCache;
    QPointer<TraktAccount> m_trakt;
    QList<ResetStep> m_resetSteps;
};
