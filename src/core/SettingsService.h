#pragma once

#include "SubtitleStyleConfig.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

class PreferenceStore;
class TraktAccount;

// User preferences by key. Keys of profile scope live in the active profile's
// "settings.json" once a profile is active, and in the preference store
// before that; global keys always live in the preference store. The
// Webshare password lives in the protected credential store.
class SettingsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double uiScale READ uiScale NOTIFY uiScaleChanged)
    Q_PROPERTY(bool autoUiScale READ autoUiScale NOTIFY autoUiScaleChanged)
    Q_PROPERTY(int subtitleSize READ subtitleSize NOTIFY subtitleSizeChanged)
    Q_PROPERTY(SubtitleStyleConfig subtitleStyle READ subtitleStyleConfig NOTIFY subtitleStyleChanged)
public:
    enum class Provider { Webshare, Prehrajto };

    static SettingsService &instance();
    // Tests may build a private instance over their own store.
    explicit SettingsService(PreferenceStore *store = nullptr, QObject *parent = nullptr);

    QCoro::Task<void> init();
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<void> switchProfile(const QString &profileFolder);
    QString profileSettingsPath() const { return m_profileFile; }

    // Live values.
    double uiScale() const { return m_uiScale; }
    bool autoUiScale() const { return m_autoUiScale; }
    int subtitleSize() const { return m_subtitleSize; }
    SubtitleStyleConfig subtitleStyleConfig() const { return m_style; }

    // Readers (defaults when uninitialised or absent).
    int subtitleSizeIndex() const;
    QString hdrToneMapping() const;
    QString audioPassthrough() const;
    QString audioPassthroughMpvValue() const;
    bool audioExclusive() const;
    QString hwDecMode() const;
    QString videoSyncMode() const;
    QString renderDriver() const;
    bool hardwareAcceleration() const;
    int bufferSize() const;
    // The stored playlist sources as JSON objects (the live TV module turns
    // them into records). Empty on any decoding failure.
    QJsonArray liveTvSourcesJson() const;
    bool discordRpcEnabled() const;
    bool debugMode() const;
    QString webshareUsername() const;
    Provider activeProvider() const;
    QString activeProviderId() const;
    static QString providerName(Provider p);

    QCoro::Task<QString> getWebshareUsername();
    QCoro::Task<QString> getWebsharePassword();
    QCoro::Task<bool> getDebugMode();

    // Writers.
    QCoro::Task<void> setUiScale(double value);
    QCoro::Task<void> setAutoUiScale(bool flag);
    QCoro::Task<void> setHdrToneMapping(const QString &value);
    QCoro::Task<void> setAudioPassthrough(const QString &value);
    QCoro::Task<void> setAudioExclusive(bool flag);
    QCoro::Task<void> setHwDecMode(const QString &value);
    QCoro::Task<void> setVideoSyncMode(const QString &value);
    QCoro::Task<void> setRenderDriver(const QString &value);
    QCoro::Task<void> setHardwareAcceleration(bool flag);
    QCoro::Task<void> setBufferSize(int mib);
    QCoro::Task<void> setLiveTvSourcesJson(const QJsonArray &sources);
    QCoro::Task<void> setDiscordRpcEnabled(bool flag);
    QCoro::Task<void> setDebugMode(bool flag);
    QCoro::Task<void> setActiveProvider(Provider provider);
    QCoro::Task<void> setWebshareCredentials(const QString &user, const QString &password);

    // Subtitle style: the live value changes at once, the write follows.
    void setSubtitleFontSize(double size);
    void setSubtitleColor(quint32 argb);
    void setSubtitleBackgroundColor(quint32 argb);
    void setSubtitleFontWeight(int weight);
    void setSubtitleTextAlign(int align);
    void setSubtitlePadding(double padding);
    void setSubtitleLetterSpacing(double value);
    void setSubtitleWordSpacing(double value);
    void setSubtitleLineHeight(double value);
    void resetSubtitleStyleConfig();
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

    // Raw access by key in the current scope (profile map or preference store).
    std::optional<QVariant> rawValue(const QString &key) const;

Q_SIGNALS:
    void uiScaleChanged();
    void autoUiScaleChanged();
    void subtitleSizeChanged();
    void subtitleStyleChanged();

private:
    void ensureStore();
    std::optional<QVariant> getValue(const QString &key) const;
    bool setValue(const QString &key, const QVariant &value);
    bool writeProfileFile();
    void loadConfigs();
    void setStyle(const SubtitleStyleConfig &style);
    double readDouble(const QString &key, double def) const;
    qint64 readInt(const QString &key, qint64 def) const;
    bool readBool(const QString &key, bool def) const;
    QString readString(const QString &key, const QString &def) const;

    PreferenceStore *m_store = nullptr;
    bool m_initialized = false;
    QString m_profileFile;
    QVariantMap m_profileMap;
    double m_uiScale = 1.0;
    bool m_autoUiScale = true;
    int m_subtitleSize = 1;
    SubtitleStyleConfig m_style;
    std::optional<QString> m_passwordCache;
    QPointer<TraktAccount> m_trakt;
};
