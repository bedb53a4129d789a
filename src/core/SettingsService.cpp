/*
 * Serves the settings from one macro list, LUMOVKA_SETTINGS, which generates the row table,
 * readers, writers and signal dispatch. Stored rows are decoded at each read from the preference
 * store or the active profile's settings.json; style rows live in m_style, which loadConfigs()
 * fills. A write goes through store(), which checks the type, encodes and saves, and
 * publishChanges() then emits signals for values that differ from those last announced. Stored
 * rows read before initialize() give their defaults; switchProfile() swaps the profile file and
 * reloads. The Webshare password goes to SecretStore, and Trakt calls go to TraktAccount.
 */
#include "SettingsService.h"

#include "AtomicFile.h"
#include "StorageNotices.h"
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
#include <type_traits>
#include <stdexcept>

using Setting = SettingsService::Setting;

namespace {

// One name in two places: the key in the credential store, and the key of an older clear copy in
// the preference store.
const QString kWebsharePass = QStringLiteral("webshare_pass");

// Bool and text do not count as numbers: a stored "5" or true in a numeric row gives the default.
// Integers and floating types are both let in because JSON may return 1.0 as the integer 1.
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

// How a value type is kept: decode() gives none for a stored value of
// another type (the reader then gives the default); encode() gives what is
// stored, in "settings.json" when inProfileFile, else in the preference store.
template <typename T>
struct Codec;

// Numbers are not converted: a stored 1 is not taken as true but gives the default.
template <>
struct Codec<bool>
{
    static std::optional<bool> decode(const QVariant &v)
    {
        return v.typeId() == QMetaType::Bool ? std::optional<bool>(v.toBool()) : std::nullopt;
    }
    static QVariant encode(bool v, bool) { return v; }
};

template <>
struct Codec<int>
{
    static std::optional<int> decode(const QVariant &v)
    {
        return isNumber(v) ? std::optional<int>(int(v.toLongLong())) : std::nullopt;
    }
    static QVariant encode(int v, bool) { return QVariant(qint64(v)); }
};

// 32-bit ARGB colours, stored as a whole number.
template <>
struct Codec<quint32>
{
    static std::optional<quint32> decode(const QVariant &v)
    {
        // The cast works modulo 2^32, so a colour stored as a negative signed number still reads
        // as that colour: -16777216 becomes 4278190080, which is 0xFF000000.
        return isNumber(v) ? std::optional<quint32>(quint32(v.toLongLong())) : std::nullopt;
    }
    // qint64 holds the full unsigned range, so 0xFFFFFFFF is stored as 4294967295 and not as -1.
    static QVariant encode(quint32 v, bool) { return QVariant(qint64(v)); }
};

template <>
struct Codec<double>
{
    // Whole numbers are accepted too, so a stored 2 reads as 2.0.
    static std::optional<double> decode(const QVariant &v)
    {
        return isNumber(v) ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
    static QVariant encode(double v, bool) { return QVariant(v); }
};

template <>
struct Codec<QString>
{
    static std::optional<QString> decode(const QVariant &v)
    {
        return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    static QVariant encode(const QString &v, bool) { return QVariant(v); }
};

// Stored by name and not by enum number, so reordering the enumerators does not change what saved
// settings mean.
template <>
struct Codec<StorageProvider>
{
    static std::optional<StorageProvider> decode(const QVariant &v)
    {
        return v.typeId() == QMetaType::QString ? storageProviderFromName(v.toString()) : std::nullopt;
    }
    static QVariant encode(StorageProvider v, bool) { return storageProviderName(v); }
};

// Playlist sources: a JSON array of objects in "settings.json", a list of
// JSON texts in the preference store.
template <>
struct Codec<QJsonArray>
{
    static std::optional<QJsonArray> decode(const QVariant &v)
    {
        // Both stored forms are accepted wherever the value comes from; the loop below tells maps
        // from texts item by item.
        if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
            return std::nullopt;
        QJsonArray out;
        for (const QVariant &item : v.toList()) {
            if (item.typeId() == QMetaType::QVariantMap) {
                out.append(QJsonObject::fromVariantMap(item.toMap()));
                continue;
            }
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(item.toString().toUtf8(), &error);
            // One bad item rejects the whole list: if the second of two texts is not a JSON
            // object, the reader gets the default and not a list of one.
            if (!doc.isObject()) {
                qInfo().noquote() << "Error parsing liveTvSources: "
                                         + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                    : QStringLiteral("not an object"));
                return std::nullopt;
            }
            out.append(doc.object());
        }
        return out;
    }
    static QVariant encode(const QJsonArray &sources, bool inProfileFile)
    {
        // The profile file keeps the sources as nested objects; the preference store gets a flat
        // list of strings, which decode() parses back.
        if (inProfileFile)
            return sources.toVariantList();
        QStringList texts;
        for (const QJsonValue &source : sources)
            texts << QString::fromUtf8(JsonText::serialize(source, false));
        return texts;
    }
};

// A row's codec: its type's, except for the two subtitle choices kept as an
// index into their list (-1 for a value outside it, clamped when loaded).
template <Setting S, typename T>
struct RowCodec : Codec<T>
{
};

template <>
struct RowCodec<Setting::SubtitleFontWeight, int>
{
    static std::optional<int> decode(const QVariant &v)
    {
        if (!isNumber(v))
            return std::nullopt;
        // Clamping keeps the subscript inside the array: 5 gives kWeights[2] and -1 gives
        // kWeights[0]. The upper bound has to follow kWeights if its length changes.
        return SubtitleStyleConfig::kWeights[std::clamp<qint64>(v.toLongLong(), 0, 2)];
    }
    static QVariant encode(int weight, bool)
    {
        const auto &weights = SubtitleStyleConfig::kWeights;
        // The position is stored and not the weight: kWeights[1] is written as 1. A weight that is
        // not in the list becomes -1 and so reads back as kWeights[0].
        const auto *it = std::find(std::begin(weights), std::end(weights), weight);
        return QVariant(qint64(it == std::end(weights) ? -1 : it - std::begin(weights)));
    }
};

template <>
struct RowCodec<Setting::SubtitleTextAlign, int>
{
    static std::optional<int> decode(const QVariant &v)
    {
        // A stored 7 reads as 2 and -4 reads as 0; something that is not a number gives the
        // default.
        return isNumber(v) ? std::optional<int>(int(std::clamp<qint64>(v.toLongLong(), 0, 2))) : std::nullopt;
    }
    // 0 to 2 are kept as they are; 3 would be stored as -1 and read back as 0.
    static QVariant encode(int align, bool) { return QVariant(qint64(align >= 0 && align <= 2 ? align : -1)); }
};

// Missing and undecodable values both end in def. The setting is a template argument so that a
// RowCodec written for one row is chosen over the general codec of its type.
template <Setting S, typename T>
T decodeOr(const std::optional<QVariant> &stored, T def)
{
    if (stored) {
        if (auto v = RowCodec<S, T>::decode(*stored))
            return *v;
    }
    return def;
}

// A value handed to store(): of the row's type, or any number for a
// numeric row.
template <typename T>
std::optional<T> variantAs(const QVariant &v)
{
    // An exact type match is the one way in for bool, text, enum and list rows.
    if (v.metaType() == QMetaType::fromType<T>())
        return v.value<T>();
    // is_arithmetic covers bool too, so bool is excluded by hand: a number must not set a bool
    // row. An int 3 handed to a double row becomes 3.0.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (isNumber(v))
            return v.value<T>();
    }
    return std::nullopt;
}

} // namespace

// Built once, on first use. Each list entry becomes a Row with its key, scope, kind, type, default
// and the name of its signal as text.
const QList<SettingsService::Row> &SettingsService::table()
{
    static const QList<Row> rows = {
#define LUMOVKA_SETTING_ROW(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                         \
    Row{Setting::Name, QStringLiteral(key), Scope::scope, Kind::kind, QMetaType::fromType<Type>(),                   \
        QVariant::fromValue(Type(def)), QByteArrayLiteral(#notify)},
        LUMOVKA_SETTINGS(LUMOVKA_SETTING_ROW)
    };
    return rows;
}

const SettingsService::Row &SettingsService::row(Setting setting)
{
    // The enum value is the index, so the rows must stand in the enum's order without gaps.
    return table().at(int(setting));
}

SettingsService &SettingsService::instance()
{
    static SettingsService *service = new SettingsService;
    return *service;
}

SettingsService::SettingsService(PreferenceStore *store, QObject *parent)
    : QObject(parent)
{
    // Filled in table order because publishChanges() indexes it by setting. Nothing is initialized
    // yet, so stored rows give their defaults here, and the first load emits signals just for
    // values that differ from them.
    for (const Row &r : table())
        m_published << value(r.setting);
    if (store)
        watchStore(store);
}

void SettingsService::watchStore(PreferenceStore *store)
{
    m_store = store;
    // Global keys also change through their other users (start-up, welcome).
    connect(m_store, &PreferenceStore::changed, this, [this](const QString &key) {
        const auto &rows = table();
        // Changes before initialize() and keys outside the table are ignored. If a write made by
        // store() also arrives here, the second publishChanges() finds nothing new and stays
        // silent.
        if (m_initialized && std::any_of(rows.cbegin(), rows.cend(), [&](const Row &r) { return r.key == key; }))
            publishChanges();
    });
}

void SettingsService::ensureStore()
{
    // A store given to the constructor stays in use; otherwise the shared one is taken when first
    // needed.
    if (!m_store)
        watchStore(&PreferenceStore::instance());
}

void SettingsService::initialize()
{
    if (m_initialized)
        return;
    ensureStore();
    // Must be set before loadConfigs(): getValue() returns nothing while it is false, so the style
    // would load as defaults.
    m_initialized = true;
    loadConfigs();
    qInfo().noquote() << "SettingsService: Initialized successfully";
}

QCoro::Task<void> SettingsService::init()
{
    // Nothing is awaited in here, so the work is done within the call itself; as a task it can be
    // awaited by the coroutines below, which then receive its exception.
    if (m_initialized)
        co_return;
    try {
        initialize();
    } catch (const std::exception &e) {
        qInfo().noquote() << "SettingsService: Failed to initialize: " + QString::fromUtf8(e.what());
        throw;
    }
}

// Points profile settings at the settings.json of another folder and creates that file if it is
// missing. It ends in loadConfigs() whether or not the file could be read, so the style and the
// signals follow the new state, which is the defaults for a file that cannot be used.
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
    // Emptied before reading, so that no value of the previous profile shows through when the new
    // file fails to load.
    m_profileMap = {};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QString error;
        const QVariant parsed = JsonText::parse(file.readAll(), &error);
        if (parsed.typeId() == QMetaType::QVariantMap) {
            m_profileMap = parsed.toMap();
            // JSON gives integral numbers back as integers: doubles become
            // doubles again, so that the file keeps writing them with a fraction.
            for (const Row &r : table()) {
                auto it = m_profileMap.find(r.key);
                if (r.type == QMetaType::fromType<double>() && it != m_profileMap.end() && isNumber(*it))
                    *it = it->toDouble();
            }
        } else {
            qInfo().noquote() << "Error loading profile settings: "
                                     + (error.isEmpty() ? QStringLiteral("not an object") : error);
            // The next change would write over it: keep it aside instead.
            file.close();
            const QString aside = StorageNotices::setAside(path);
            StorageNotices::instance().report(
                aside.isEmpty()
                    ? QStringLiteral("Nastavení profilu (%1) je poškozené a nelze ho odložit; platí výchozí hodnoty.")
                          .arg(path)
                    : QStringLiteral("Nastavení profilu bylo poškozené. Bylo odloženo jako %1 a platí výchozí hodnoty.")
                          .arg(QFileInfo(aside).fileName()));
            if (aside.isEmpty())
                m_profileFile.clear(); // changes are then refused: the file keeps its content
        }
    } else {
        qInfo().noquote() << "Error loading profile settings: " + file.errorString();
        // A file that cannot be read is never written over either.
        m_profileFile.clear();
        StorageNotices::instance().report(
            QStringLiteral("Nastavení profilu (%1) nelze přečíst; platí výchozí hodnoty a změny se neuloží.").arg(path));
    }
    loadConfigs();
}

std::optional<QVariant> SettingsService::getValue(const QString &key, Scope scope) const
{
    // Before initialize() nothing counts as stored, which sends the readers to their defaults.
    if (!m_initialized || !m_store)
        return std::nullopt;
    if (usesProfileFile(scope)) {
        const auto it = m_profileMap.constFind(key);
        if (it == m_profileMap.constEnd())
            return std::nullopt;
        return *it;
    }
    if (!m_store->contains(key))
        return std::nullopt;
    return m_store->value(key);
}

std::optional<QVariant> SettingsService::storedValue(Setting setting) const
{
    const Row &r = row(setting);
    return getValue(r.key, r.scope);
}

std::optional<QVariant> SettingsService::rawValue(const QString &key) const
{
    const auto it = std::find_if(table().cbegin(), table().cend(), [&](const Row &r) { return r.key == key; });
    // A key that is not in the table is looked up as profile scope.
    return getValue(key, it == table().cend() ? Scope::Profile : it->scope);
}

// Writes the whole map, including keys from the file that the table does not know, so those
// survive a change to another setting.
bool SettingsService::writeProfileFile()
{
    QString error;
    if (!AtomicFile::write(m_profileFile, JsonText::serializeVariant(QVariant(m_profileMap)), &error)) {
        qWarning().noquote() << "SettingsService: Cannot write " + m_profileFile + ": " + error;
        return false;
    }
    return true;
}

bool SettingsService::writeValue(const QString &key, Scope scope, const QVariant &encoded)
{
    ensureStore();
    if (!usesProfileFile(scope))
        return m_store->setValue(key, encoded);
    const auto previous = m_profileMap.constFind(key);
    // Copied before the insert, which may invalidate the iterator; this is what the map goes back
    // to if the file cannot be written.
    const std::optional<QVariant> old = previous != m_profileMap.cend() ? std::optional<QVariant>(*previous) : std::nullopt;
    m_profileMap.insert(key, encoded);
    if (writeProfileFile())
        return true;
    // The file keeps the old value, and so does the map.
    if (old)
        m_profileMap.insert(key, *old);
    else
        m_profileMap.remove(key);
    return false;
}

void SettingsService::loadConfigs()
{
    // Weight and alignment indices are clamped by their codecs, so a stored
    // -1 gives normal weight or left alignment.
    SubtitleStyleConfig style;
// Expands once per row and picks a second macro by the row's kind. Style rows are decoded into the
// local style; the other kinds expand to nothing, because their readers decode on demand.
#define LUMOVKA_SETTING_LOAD(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                        \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_LOAD_, kind)(Name, Type, def, field)
#define LUMOVKA_SETTING_LOAD_Style(Name, Type, def, field)                                                            \
    style.field = decodeOr<Setting::Name, Type>(storedValue(Setting::Name), Type(def));
#define LUMOVKA_SETTING_LOAD_Stored(...)
#define LUMOVKA_SETTING_LOAD_ReadOnly(...)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_LOAD)
    setStyle(style);
    publishChanges();
}

void SettingsService::setStyle(const SubtitleStyleConfig &style)
{
    // One signal stands for the whole struct, so setting an equal style must stay silent.
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT subtitleStyleChanged();
}

// Compares each non-style value with the one last announced and emits the row's signal if they
// differ. Style rows are left out because setStyle() announces them together.
void SettingsService::publishChanges()
{
    for (const Row &r : table()) {
        if (r.kind == Kind::Style)
            continue;
        const QVariant now = value(r.setting);
        QVariant &published = m_published[int(r.setting)];
        if (now == published)
            continue;
        // Recorded before the signal goes out: a slot that writes a setting leads back here, and
        // the same change must not be announced again.
        published = now;
        switch (r.setting) {
// Turns the setting known at run time into a call of that row's own signal.
#define LUMOVKA_SETTING_EMIT(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                         \
    case Setting::Name:                                                                                              \
        Q_EMIT notify();                                                                                             \
        break;
            LUMOVKA_SETTINGS(LUMOVKA_SETTING_EMIT)
        }
    }
}

// Readers.
#define LUMOVKA_SETTING_READER(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                      \
    Type SettingsService::name() const { LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_READER_, kind)(Name, Type, def, field) }
// Decodes anew at each call, so there is no cached copy that a profile switch would have to
// refresh.
#define LUMOVKA_SETTING_READER_Stored(Name, Type, def, field)                                                         \
    return decodeOr<Setting::Name, Type>(storedValue(Setting::Name), Type(def));
#define LUMOVKA_SETTING_READER_ReadOnly LUMOVKA_SETTING_READER_Stored
// Comes from m_style and not from storage, so a style change shows even when it could not be
// saved.
#define LUMOVKA_SETTING_READER_Style(Name, Type, def, field) return m_style.field;
LUMOVKA_SETTINGS(LUMOVKA_SETTING_READER)

QVariant SettingsService::value(Setting setting) const
{
    switch (setting) {
// Goes through the typed reader, so the variant holds the row's own type and publishChanges()
// compares like with like.
#define LUMOVKA_SETTING_VALUE(Name, name, ...)                                                                        \
    case Setting::Name:                                                                                              \
        return QVariant::fromValue(name());
        LUMOVKA_SETTINGS(LUMOVKA_SETTING_VALUE)
    }
    return {};
}

// Writers.
bool SettingsService::store(Setting setting, const QVariant &value)
{
    // A value of the wrong type is refused before anything is touched. The macro for each kind
    // ends in a return, so no case runs into the next.
    switch (setting) {
#define LUMOVKA_SETTING_STORE(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                       \
    case Setting::Name: {                                                                                            \
        const std::optional<Type> v = variantAs<Type>(value);                                                        \
        if (!v)                                                                                                      \
            return false;                                                                                            \
        LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_STORE_, kind)(Name, Type, field)                                     \
    }
// initialize() comes first because store() can be called without awaiting init(). Signals follow a
// successful write; when writing the profile file fails, writeValue() has already put the old
// value back and there is nothing to announce.
#define LUMOVKA_SETTING_STORE_Stored(Name, Type, field)                                                               \
    initialize();                                                                                                    \
    const Row &r = row(Setting::Name);                                                                               \
    const bool ok = writeValue(r.key, r.scope, RowCodec<Setting::Name, Type>::encode(*v, usesProfileFile(r.scope))); \
    if (ok)                                                                                                          \
        publishChanges();                                                                                            \
    return ok;
#define LUMOVKA_SETTING_STORE_ReadOnly(...) return false;
// Applied to m_style and announced before the write, so the new style holds for now even if saving
// fails; the result tells whether it was saved.
#define LUMOVKA_SETTING_STORE_Style(Name, Type, field)                                                                \
    SubtitleStyleConfig style = m_style;                                                                             \
    style.field = *v;                                                                                                \
    setStyle(style);                                                                                                 \
    const Row &r = row(Setting::Name);                                                                               \
    return writeValue(r.key, r.scope, RowCodec<Setting::Name, Type>::encode(*v, usesProfileFile(r.scope)));
        LUMOVKA_SETTINGS(LUMOVKA_SETTING_STORE)
    }
    return false;
}

#define LUMOVKA_SETTING_WRITER(Name, name, Type, QmlType, key, def, scope, kind, notify, field)                      \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_WRITER_, kind)(Name, Type)
// Stored rows get an awaitable setter, through which an error from init() reaches the caller.
// Passing on to store() keeps one path for the type check, encoding and signals.
#define LUMOVKA_SETTING_WRITER_Stored(Name, Type)                                                                     \
    QCoro::Task<bool> SettingsService::set##Name(Type value)                                                         \
    {                                                                                                                \
        co_await init();                                                                                             \
        co_return store(Setting::Name, QVariant::fromValue(value));                                                  \
    }
// Style rows get a plain call that takes effect before it returns.
#define LUMOVKA_SETTING_WRITER_Style(Name, Type)                                                                      \
    bool SettingsService::set##Name(Type value) { return store(Setting::Name, QVariant::fromValue(value)); }
// Expands to nothing, so read-only rows have no setter, in line with store() refusing them.
#define LUMOVKA_SETTING_WRITER_ReadOnly(Name, Type)
LUMOVKA_SETTINGS(LUMOVKA_SETTING_WRITER)

QString SettingsService::audioPassthroughMpvValue() const
{
    // "basic" names AC-3, DTS and E-AC-3; "full" adds TrueHD and DTS-HD. Another mode gives a null
    // string, which names no codec.
    const QString mode = audioPassthrough();
    if (mode == QLatin1String("basic"))
        return QStringLiteral("ac3,dts,eac3");
    if (mode == QLatin1String("full"))
        return QStringLiteral("ac3,dts,eac3,truehd,dtshd");
    return QString();
}

QCoro::Task<QString> SettingsService::getWebshareUsername()
{
    co_await init();
    co_return webshareUsername();
}

QCoro::Task<QString> SettingsService::getWebsharePassword()
{
    co_await init();
    // The places are asked in order: this session's cache, the preference store, then the
    // credential store.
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
    // An absent password is cached as a null string, so later calls do not ask the credential
    // store again.
    m_passwordCache = secret.value_or(QString());
    co_return QString(*m_passwordCache);
}

QCoro::Task<bool> SettingsService::getDebugMode()
{
    co_await init();
    co_return debugMode();
}

// Both parts are tried even when the first fails, and the result is true when both were kept. The
// password is read again after an await, so the caller's string must live until the task ends.
QCoro::Task<bool> SettingsService::setWebshareCredentials(const QString &user, const QString &password)
{
    co_await init();
    const bool userKept = store(Setting::WebshareUsername, user);
    const bool passwordKept = co_await SecretStore::instance().write(kWebsharePass, password);
    // getWebsharePassword() looks in the preference store before the credential store, so an old
    // copy left here would win over the new password in the next session.
    m_store->remove(kWebsharePass);
    if (passwordKept)
        m_passwordCache = password;
    co_return userKept && passwordKept;
}

void SettingsService::resetSubtitleStyleConfig()
{
    // Changes m_style and nothing that is stored: saved style rows come back with the next
    // loadConfigs().
    setStyle(SubtitleStyleConfig{});
}

void SettingsService::initializeSubtitleSizeNotifier()
{
    // Emits for non-style values that changed since they were last announced, so a repeated call
    // with no change is silent.
    publishChanges();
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

void SettingsService::addResetStep(ResetStep step)
{
    m_resetSteps.append(std::move(step));
}

// Runs the registered steps one after another, then signs the Trakt client out, clears the
// preference store and removes the Webshare password. An exception from a step, or a failed clear,
// ends the reset there and leaves the rest undone.
QCoro::Task<void> SettingsService::factoryReset()
{
    co_await init();
    qInfo().noquote() << "SettingsService: Factory reset";
    // Copied so that the loop stays valid if a step is registered during an await.
    const QList<ResetStep> steps = m_resetSteps;
    for (const ResetStep &step : steps)
        co_await step();
    logoutTrakt();
    if (!m_store->clear())
        throw std::runtime_error("Nelze zapsat úložiště nastavení");
    const bool secretRemoved = co_await SecretStore::instance().remove(kWebsharePass);
    if (!secretRemoved)
        qInfo().noquote() << "SettingsService: Could not remove the Webshare password from the credential store";
    // Set to a null string and not reset: the next getWebsharePassword() is then answered from the
    // cache without asking the credential store.
    m_passwordCache = QString();
    // Keys of profile scope fall back to their defaults while no profile is
    // active; a profile's own file is left as it is.
    loadConfigs();
    publishChanges();
    qInfo().noquote() << "SettingsService: Factory reset done";
}

// Takes the tokens from the client alone; ProfileService::signOutOfTrakt() is what also removes
// them from the profile and the credential store.
void SettingsService::logoutTrakt()
{
    if (m_trakt)
        m_trakt->setTokens(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<QJsonObject>> SettingsService::startTraktDeviceFlow()
{
    // Without a client the answer is nullopt at once, as in the four Trakt calls below; otherwise
    // the client's own answer is passed on.
    const QPointer<TraktAccount> trakt = m_trakt;
    if (!trakt)
        co_return std::nullopt;
    co_return co_await trakt->startDeviceFlow();
}

// The device code comes by value because polling can outlast the caller's string.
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
