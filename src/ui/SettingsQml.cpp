/*
 * Expands the settings table into the bodies of a QML object: a getter per row, a setter per
 * writable row and the signal connections. Each value passes through QmlValue, which converts
 * between the row's C++ type and its QML type and may reject a value on the way in. The kind
 * column picks the macro variant for setters and connections. Credentials bypass the table and run
 * as coroutines on the service.
 */
#include "SettingsQml.h"

#include <QQmlEngine>
#include <optional>

using Setting = SettingsService::Setting;

namespace {

// Between a row's C++ type and its QML type: the same value for most rows.
template <typename T>
struct QmlValue
{
    static T toQml(const T &v) { return v; }
    static std::optional<T> fromQml(const T &v) { return v; }
};

template <>
struct QmlValue<quint32>
{
    static QColor toQml(quint32 argb) { return QColor::fromRgba(argb); }
    static std::optional<quint32> fromQml(const QColor &c)
    {
        // rgba() of an invalid colour would be opaque black, which looks like a real choice, so
        // validity is tested first.
        return c.isValid() ? std::optional<quint32>(c.rgba()) : std::nullopt;
    }
};

template <>
struct QmlValue<StorageProvider>
{
    static QString toQml(StorageProvider p) { return storageProviderName(p); }
    static std::optional<StorageProvider> fromQml(const QString &name) { return storageProviderFromName(name); }
};

} // namespace

SettingsQml::SettingsQml(SettingsService *service, QObject *parent) : QObject(parent), m_service(service)
{
// Stored and ReadOnly rows each connect a signal of their own; Style rows expand to nothing here
// because they share the one subtitleStyleChanged connection made after the table.
#define LUMOVKA_SETTING_QML_CONNECT(Name, name, Type, QmlType, key, def, scope, kind, notify, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_QML_CONNECT_, kind)(notify)
#define LUMOVKA_SETTING_QML_CONNECT_Stored(notify) \
    connect(service, &SettingsService::notify, this, &SettingsQml::notify);
#define LUMOVKA_SETTING_QML_CONNECT_ReadOnly LUMOVKA_SETTING_QML_CONNECT_Stored
#define LUMOVKA_SETTING_QML_CONNECT_Style(notify)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_CONNECT)
    connect(service, &SettingsService::subtitleStyleChanged, this, &SettingsQml::subtitleStyleChanged);
}

SettingsQml *SettingsQml::create(QQmlEngine *, QJSEngine *)
{
    // No parent is set, since the QML engine takes ownership of what a singleton factory returns.
    return new SettingsQml(&SettingsService::instance());
}

// With the service gone the getter falls back to the row's default from the table.
#define LUMOVKA_SETTING_QML_READER(Name, name, Type, QmlType, key, def, ...) \
    QmlType SettingsQml::name() const { return QmlValue<Type>::toQml(m_service ? m_service->name() : Type(def)); }
LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_READER)

#define LUMOVKA_SETTING_QML_WRITER(Name, name, Type, QmlType, key, def, scope, kind, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_QML_WRITER_, kind)(Name, Type, QmlType)
#define LUMOVKA_SETTING_QML_WRITER_Stored(Name, Type, QmlType)                    \
    bool SettingsQml::set##Name(const QmlType &value)                             \
    {                                                                             \
        const std::optional<Type> v = QmlValue<Type>::fromQml(value);             \
        return m_service && v && m_service->store(Setting::Name, QVariant::fromValue(*v)); \
    }
#define LUMOVKA_SETTING_QML_WRITER_Style LUMOVKA_SETTING_QML_WRITER_Stored
#define LUMOVKA_SETTING_QML_WRITER_ReadOnly(...)
LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_WRITER)

void SettingsQml::resetSubtitleStyle()
{
    if (m_service)
        m_service->resetSubtitleStyleConfig();
}

QCoro::QmlTask SettingsQml::websharePassword()
{
    // The coroutine carries its own QPointer and does not use this, so a pending call does not
    // depend on the SettingsQml object.
    return [](QPointer<SettingsService> service) -> QCoro::Task<QVariant> {
        if (!service)
            co_return QString();
        co_return co_await service->getWebsharePassword();
    }(m_service);
}

QCoro::QmlTask SettingsQml::setWebshareCredentials(const QString &user, const QString &password)
{
    // The strings are taken by value because the caller's references may be gone when the
    // coroutine resumes.
    return [](QPointer<SettingsService> service, QString user, QString password) -> QCoro::Task<QVariant> {
        if (!service)
            co_return false;
        co_return co_await service->setWebshareCredentials(user, password);
    }(m_service, user, password);
}
