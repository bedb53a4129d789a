#include "SettingsService.h"

#include "AtomicFile.h"
#include "JsonText.h"
#include "PreferenceStore.h"
#include "SecretStore.h"
#include "TraktAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kUiScale = QStringLiteral("ui_scale");
const QString kAutoUiScale = QStringLiteral("auto_ui_scale");
const QString kSubtitleSize = QStringLiteral("subtitle_size");
const QString kSubFontSize = QStringLiteral("subtitle_font_size");
const QString kSubColor = QStringLiteral("subtitle_color");
const QString kSubBgColor = QStringLiteral("subtitle_bg_color");
const QString kSubWeight = QStringLiteral("subtitle_font_weight");
const QString kSubAlign = QStringLiteral("subtitle_text_align");
const QString kSubPadding = QStringLiteral("subtitle_padding");
const QString kSubLetter = QStringLiteral("subtitle_letter_spacing");
const QString kSubWord = QStringLiteral("subtitle_word_spacing");
const QString kSubLine = QStringLiteral("subtitle_line_height");
const QString kHdr = QStringLiteral("hdr_tone_mapping");
const QString kPassthrough = QStringLiteral("audio_passthrough");
const QString kExclusive = QStringLiteral("audio_exclusive");
const QString kHwDec = QStringLiteral("hw_dec_mode");
const QString kVideoSync = QStringLiteral("video_sync_mode");
const QString kRenderDriver = QStringLiteral("render_driver");
const QString kHwAccel = QStringLiteral("hardware_acceleration");
const QString kBufferSize = QStringLiteral("buffer_size");
const QString kLiveTvSources = QStringLiteral("live_tv_sources");
const QString kDiscord = QStringLiteral("discord_rpc_enabled");
const QString kDebug = QStringLiteral("debug_mode");
const QString kWebshareUser = QStringLiteral("webshare_user");
const QString kWebsharePass = QStringLiteral("webshare_pass");
const QString kActiveProvider = QStringLiteral("active_provider");

// Keys holding doubles: JSON readers give integral numbers back as
// integers, so these are turned into doubles again on load and the file
// keeps writing them with a fraction.
bool isDoubleKey(const QString &key)
{
    return key == kUiScale || key == kSubFontSize || key == kSubPadding || key == kSubLetter || key == kSubWord
           || key == kSubLine;
}

bool isGlobalKey(const QString &key)
{
    return key == kDiscord || key == kDebug || key == kWebshareUser || key == kActiveProvider;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

SettingsService &SettingsService::instance()
{
    static SettingsService *service = new SettingsService;
    return *service;
}

SettingsService::SettingsService(PreferenceStore *store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

void SettingsService::ensureStore()
{
    if (!m_store)
        m_store = &PreferenceStore::instance();
}

QCoro::Task<void> SettingsService::init()
{
    if (m_initialized)
        co_return;
    try {
        ensureStore();
        m_initialized = true;
        loadConfigs();
        qInfo().noquote() << "SettingsService: Initialized successfully";
    } catch (const std::exception &e) {
        qInfo().noquote() << "SettingsService: Failed to initialize: " + QString::fromUtf8(e.what());
        throw;
    }
}

QCoro::Task<void> SettingsService::switchProfile(const QString &profileFolder)
{
    co_await init();
    const QString path = QDir(profileFolder).filePath(QStringLiteral("settings.json"));
    if (!QFile::exists(path)) {
        QString error;
        if (!AtomicFile::write(path, "{}", &error))
            qInfo().noquote() << "Error loading profile settings: " + error;
    }
    m_profileFile = path;
    m_profileMap = {};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QString error;
        const QVariant parsed = JsonText::parse(file.readAll(), &error);
        if (parsed.typeId() == QMetaType::QVariantMap) {
            m_profileMap = parsed.toMap();
            for (auto it = m_profileMap.begin(); it != m_profileMap.end(); ++it) {
                if (isDoubleKey(it.key()) && isNumber(it.value()))
                    it.value() = it.value().toDouble();
            }
        }
        else
            qInfo().noquote() << "Error loading profile settings: " + (error.isEmpty() ? QStringLiteral("not an object") : error);
    } else {
        qInfo().noquote() << "Error loading profile settings: " + file.errorString();
    }
    loadConfigs();
}

std::optional<QVariant> SettingsService::getValue(const QString &key) const
{
    if (!m_initialized || !m_store)
        return std::nullopt;
    if (!m_profileFile.isEmpty() && !isGlobalKey(key)) {
        const auto it = m_profileMap.constFind(key);
        if (it == m_profileMap.constEnd())
            return std::nullopt;
        return *it;
    }
    if (!m_store->contains(key))
        return std::nullopt;
    return m_store->value(key);
}

std::optional<QVariant> SettingsService::rawValue(const QString &key) const
{
    return getValue(key);
}

bool SettingsService::writeProfileFile()
{
    QString error;
    if (!AtomicFile::write(m_profileFile, JsonText::serializeVariant(QVariant(m_profileMap)), &error)) {
        qWarning().noquote() << "SettingsService: Cannot write " + m_profileFile + ": " + error;
        return false;
    }
    return true;
}

bool SettingsService::setValue(const QString &key, const QVariant &value)
{
    ensureStore();
    if (!m_profileFile.isEmpty() && !isGlobalKey(key)) {
        m_profileMap.insert(key, value);
        return writeProfileFile();
    }
    return m_store->setValue(key, value);
}

double SettingsService::readDouble(const QString &key, double def) const
{
    const auto v = getValue(key);
    return v && isNumber(*v) ? v->toDouble() : def;
}

qint64 SettingsService::readInt(const QString &key, qint64 def) const
{
    const auto v = getValue(key);
    return v && isNumber(*v) ? v->toLongLong() : def;
}

bool SettingsService::readBool(const QString &key, bool def) const
{
    const auto v = getValue(key);
    return v && v->typeId() == QMetaType::Bool ? v->toBool() : def;
}

QString SettingsService::readString(const QString &key, const QString &def) const
{
    const auto v = getValue(key);
    return v && v->typeId() == QMetaType::QString ? v->toString() : def;
}

void SettingsService::loadConfigs()
{
    SubtitleStyleConfig style;
    style.fontSize = readDouble(kSubFontSize, 22.0);
    style.color = quint32(readInt(kSubColor, 0xFFFFFFFFLL));
    style.backgroundColor = quint32(readInt(kSubBgColor, 0xAA000000LL));
    style.fontWeight = SubtitleStyleConfig::kWeights[std::clamp<qint64>(readInt(kSubWeight, 0), 0, 2)];
    style.textAlign = int(std::clamp<qint64>(readInt(kSubAlign, 1), 0, 2));
    style.padding = readDouble(kSubPadding, 24.0);
    style.letterSpacing = readDouble(kSubLetter, 0.0);
    style.wordSpacing = readDouble(kSubWord, 0.0);
    style.height = readDouble(kSubLine, 1.4);
    setStyle(style);

    const double scale = readDouble(kUiScale, 1.0);
    if (scale != m_uiScale) {
        m_uiScale = scale;
        Q_EMIT uiScaleChanged();
    }
    const bool autoScale = readBool(kAutoUiScale, true);
    if (autoScale != m_autoUiScale) {
        m_autoUiScale = autoScale;
        Q_EMIT autoUiScaleChanged();
    }
    const int size = int(readInt(kSubtitleSize, 1));
    if (size != m_subtitleSize) {
        m_subtitleSize = size;
        Q_EMIT subtitleSizeChanged();
    }
}

void SettingsService::setStyle(const SubtitleStyleConfig &style)
{
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT subtitleStyleChanged();
}

int SettingsService::subtitleSizeIndex() const { return int(readInt(kSubtitleSize, 1)); }
QString SettingsService::hdrToneMapping() const { return readString(kHdr, QStringLiteral("auto")); }
QString SettingsService::audioPassthrough() const { return readString(kPassthrough, QStringLiteral("disabled")); }

QString SettingsService::audioPassthroughMpvValue() const
{
    const QString mode = audioPassthrough();
    if (mode == QLatin1String("basic"))
        return QStringLiteral("ac3,dts,eac3");
    if (mode == QLatin1String("full"))
        return QStringLiteral("ac3,dts,eac3,truehd,dtshd");
    return QString();
}

bool SettingsService::audioExclusive() const { return readBool(kExclusive, false); }
QString SettingsService::hwDecMode() const { return readString(kHwDec, QStringLiteral("auto")); }
QString SettingsService::videoSyncMode() const { return readString(kVideoSync, QStringLiteral("audio")); }
QString SettingsService::renderDriver() const { return readString(kRenderDriver, QStringLiteral("gpu")); }
bool SettingsService::hardwareAcceleration() const { return readBool(kHwAccel, false); }
int SettingsService::bufferSize() const { return int(readInt(kBufferSize, 32)); }
bool SettingsService::discordRpcEnabled() const { return readBool(kDiscord, true); }
bool SettingsService::debugMode() const { return readBool(kDebug, false); }
QString SettingsService::webshareUsername() const { return readString(kWebshareUser, QString()); }

QJsonArray SettingsService::liveTvSourcesJson() const
{
    const auto v = getValue(kLiveTvSources);
    if (!v || (v->typeId() != QMetaType::QVariantList && v->typeId() != QMetaType::QStringList))
        return {};
    QJsonArray out;
    for (const QVariant &item : v->toList()) {
        if (item.typeId() == QMetaType::QVariantMap) {
            out.append(QJsonObject::fromVariantMap(item.toMap()));
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(item.toString().toUtf8(), &error);
        if (!doc.isObject()) {
            qInfo().noquote() << "Error parsing liveTvSources: "
                                 + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                            : QStringLiteral("not an object"));
            return {};
        }
        out.append(doc.object());
    }
    return out;
}

QString SettingsService::providerName(Provider p)
{
    return p == Provider::Prehrajto ? QStringLiteral("prehrajto") : QStringLiteral("webshare");
}

SettingsService::Provider SettingsService::activeProvider() const
{
    const QString name = readString(kActiveProvider, QStringLiteral("webshare"));
    for (Provider p : {Provider::Webshare, Provider::Prehrajto}) {
        if (providerName(p) == name)
            return p;
    }
    return Provider::Webshare;
}

QString SettingsService::activeProviderId() const { return providerName(activeProvider()); }

QCoro::Task<QString> SettingsService::getWebshareUsername()
{
    co_await init();
    co_return webshareUsername();
}

QCoro::Task<QString> SettingsService::getWebsharePassword()
{
    co_await init();
    if (m_passwordCache)
        co_return QString(*m_passwordCache);
    // A password left in the plain store by an older build moves to the
    // credential store on first use.
    if (const auto plain = m_store->getString(kWebsharePass)) {
        const QString value = *plain;
        if (co_await SecretStore::instance().write(kWebsharePass, value))
            m_store->remove(kWebsharePass);
        m_passwordCache = value;
        co_return value;
    }
    const auto secret = co_await SecretStore::instance().read(kWebsharePass);
    m_passwordCache = secret.value_or(QString());
    co_return QString(*m_passwordCache);
}

QCoro::Task<bool> SettingsService::getDebugMode()
{
    co_await init();
    co_return debugMode();
}

QCoro::Task<void> SettingsService::setUiScale(double value)
{
    co_await init();
    setValue(kUiScale, QVariant(value));
    if (value != m_uiScale) {
        m_uiScale = value;
        Q_EMIT uiScaleChanged();
    }
}

QCoro::Task<void> SettingsService::setAutoUiScale(bool flag)
{
    co_await init();
    setValue(kAutoUiScale, flag);
    if (flag != m_autoUiScale) {
        m_autoUiScale = flag;
        Q_EMIT autoUiScaleChanged();
    }
}

QCoro::Task<void> SettingsService::setHdrToneMapping(const QString &value) { co_await init(); setValue(kHdr, value); }
QCoro::Task<void> SettingsService::setAudioPassthrough(const QString &value) { co_await init(); setValue(kPassthrough, value); }
QCoro::Task<void> SettingsService::setAudioExclusive(bool flag) { co_await init(); setValue(kExclusive, flag); }
QCoro::Task<void> SettingsService::setHwDecMode(const QString &value) { co_await init(); setValue(kHwDec, value); }
QCoro::Task<void> SettingsService::setVideoSyncMode(const QString &value) { co_await init(); setValue(kVideoSync, value); }
QCoro::Task<void> SettingsService::setRenderDriver(const QString &value) { co_await init(); setValue(kRenderDriver, value); }
QCoro::Task<void> SettingsService::setHardwareAcceleration(bool flag) { co_await init(); setValue(kHwAccel, flag); }
QCoro::Task<void> SettingsService::setBufferSize(int mib) { co_await init(); setValue(kBufferSize, QVariant(qint64(mib))); }

QCoro::Task<void> SettingsService::setLiveTvSourcesJson(const QJsonArray &sources)
{
    co_await init();
    if (!m_profileFile.isEmpty()) {
        setValue(kLiveTvSources, sources.toVariantList());
        co_return;
    }
    QStringList texts;
    for (const QJsonValue &source : sources)
        texts << QString::fromUtf8(JsonText::serialize(source, false));
    m_store->setStringList(kLiveTvSources, texts);
}

QCoro::Task<void> SettingsService::setDiscordRpcEnabled(bool flag) { co_await init(); setValue(kDiscord, flag); }
QCoro::Task<void> SettingsService::setDebugMode(bool flag) { co_await init(); setValue(kDebug, flag); }
QCoro::Task<void> SettingsService::setActiveProvider(Provider provider)
{
    co_await init();
    setValue(kActiveProvider, providerName(provider));
}

QCoro::Task<void> SettingsService::setWebshareCredentials(const QString &user, const QString &password)
{
    co_await init();
    setValue(kWebshareUser, user);
    co_await SecretStore::instance().write(kWebsharePass, password);
    m_store->remove(kWebsharePass);
    m_passwordCache = password;
}

// Subtitle style: publish first, then write without waiting (the write is
// synchronous and atomic on this thread, so writes can never interleave).
void SettingsService::setSubtitleFontSize(double size)
{
    auto s = m_style; s.fontSize = size; setStyle(s);
    setValue(kSubFontSize, QVariant(size));
}

void SettingsService::setSubtitleColor(quint32 argb)
{
    auto s = m_style; s.color = argb; setStyle(s);
    setValue(kSubColor, QVariant(qint64(argb)));
}

void SettingsService::setSubtitleBackgroundColor(quint32 argb)
{
    auto s = m_style; s.backgroundColor = argb; setStyle(s);
    setValue(kSubBgColor, QVariant(qint64(argb)));
}

void SettingsService::setSubtitleFontWeight(int weight)
{
    auto s = m_style; s.fontWeight = weight; setStyle(s);
    const auto *it = std::find(std::begin(SubtitleStyleConfig::kWeights), std::end(SubtitleStyleConfig::kWeights), weight);
    const qint64 index = it == std::end(SubtitleStyleConfig::kWeights) ? -1 : it - std::begin(SubtitleStyleConfig::kWeights);
    setValue(kSubWeight, QVariant(index));
}

void SettingsService::setSubtitleTextAlign(int align)
{
    auto s = m_style; s.textAlign = align; setStyle(s);
    setValue(kSubAlign, QVariant(qint64(align >= 0 && align <= 2 ? align : -1)));
}

void SettingsService::setSubtitlePadding(double padding)
{
    auto s = m_style; s.padding = padding; setStyle(s);
    setValue(kSubPadding, QVariant(padding));
}

void SettingsService::setSubtitleLetterSpacing(double value)
{
    auto s = m_style; s.letterSpacing = value; setStyle(s);
    setValue(kSubLetter, QVariant(value));
}

void SettingsService::setSubtitleWordSpacing(double value)
{
    auto s = m_style; s.wordSpacing = value; setStyle(s);
    setValue(kSubWord, QVariant(value));
}

void SettingsService::setSubtitleLineHeight(double value)
{
    auto s = m_style; s.height = value; setStyle(s);
    setValue(kSubLine, QVariant(value));
}

void SettingsService::resetSubtitleStyleConfig()
{
    setStyle(SubtitleStyleConfig{});
}

void SettingsService::initializeSubtitleSizeNotifier()
{
    const int size = subtitleSizeIndex();
    if (size != m_subtitleSize) {
        m_subtitleSize = size;
        Q_EMIT subtitleSizeChanged();
    }
}

void SettingsService::setTraktAccount(TraktAccount *account)
{
    m_trakt = account;
}

bool SettingsService::isTraktLoggedIn() const
{
    return m_trakt && m_trakt->isAuthenticated();
}

QCoro::Task<QString> SettingsService::getTraktStatus()
{
    co_return isTraktLoggedIn() ? QStringLiteral("Přihlášen k Trakt") : QStringLiteral("Nepřihlášen");
}

void SettingsService::logoutTrakt()
{
    if (m_trakt)
        m_trakt->setTokens(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<QJsonObject>> SettingsService::startTraktDeviceFlow()
{
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->startDeviceFlow();
}

QCoro::Task<std::optional<QJsonObject>> SettingsService::pollTraktDeviceFlow(QString deviceCode, int interval,
                                                                             int expiresIn)
{
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->pollDeviceFlow(deviceCode, interval, expiresIn);
}

QCoro::Task<std::optional<QJsonArray>> SettingsService::getTraktRecommendations(QString kind)
{
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->getRecommendations(kind);
}

QCoro::Task<std::optional<QJsonArray>> SettingsService::getTraktWatchlist(QString kind)
{
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->getWatchlist(kind);
}

QCoro::Task<std::optional<QJsonArray>> SettingsService::getTraktHistory(QString kind)
{
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->getHistory(kind);
}
