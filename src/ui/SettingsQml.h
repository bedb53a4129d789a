#pragma once

#include "SettingsService.h"

#include <QColor>
#include <QCoro/QCoroQmlTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The settings for QML: one typed, read-only property per row of the
// settings table, following the shared settings service, and one setter per
// writable row giving whether the value was kept:
//
//     Slider { value: Settings.uiScale; onMoved: if (!Settings.setUiScale(value)) bar.show("Chyba: ...") }
//
// Colours are QML colours, the active provider is its id ("webshare",
// "prehrajto"); a setter given an invalid colour or an unknown provider
// stores nothing and gives false.
class SettingsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

#define LUMOVKA_SETTING_QML_PROPERTY(Name, name, Type, QmlType, key, def, scope, kind, notify, field) \
    Q_PROPERTY(QmlType name READ name NOTIFY notify)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_PROPERTY)
#undef LUMOVKA_SETTING_QML_PROPERTY

public:
    explicit SettingsQml(SettingsService *service, QObject *parent = nullptr);
    // The singleton wraps the shared settings service.
    static SettingsQml *create(QQmlEngine *, QJSEngine *);

#define LUMOVKA_SETTING_QML_READER(Name, name, Type, QmlType, ...) QmlType name() const;
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_READER)
#undef LUMOVKA_SETTING_QML_READER

#define LUMOVKA_SETTING_QML_WRITER(Name, name, Type, QmlType, key, def, scope, kind, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_QML_WRITER_, kind)(Name, QmlType)
#define LUMOVKA_SETTING_QML_WRITER_Stored(Name, QmlType) Q_INVOKABLE bool set##Name(const QmlType &value);
#define LUMOVKA_SETTING_QML_WRITER_Style LUMOVKA_SETTING_QML_WRITER_Stored
#define LUMOVKA_SETTING_QML_WRITER_ReadOnly(Name, QmlType)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_WRITER)
#undef LUMOVKA_SETTING_QML_WRITER
#undef LUMOVKA_SETTING_QML_WRITER_Stored
#undef LUMOVKA_SETTING_QML_WRITER_Style
#undef LUMOVKA_SETTING_QML_WRITER_ReadOnly

    // The live subtitle style back to the defaults (the stored keys stay).
    Q_INVOKABLE void resetSubtitleStyle();
    // Resolves to the Webshare password (from the credential store).
    Q_INVOKABLE QCoro::QmlTask websharePassword();
    // Resolves to true when the user name and the password were both kept.
    Q_INVOKABLE QCoro::QmlTask setWebshareCredentials(const QString &user, const QString &password);

Q_SIGNALS:
#define LUMOVKA_SETTING_QML_SIGNAL(Name, name, Type, QmlType, key, def, scope, kind, notify, ...) \
    LUMOVKA_SETTINGS_BY_KIND(LUMOVKA_SETTING_QML_SIGNAL_, kind)(notify)
#define LUMOVKA_SETTING_QML_SIGNAL_Stored(notify) void notify();
#define LUMOVKA_SETTING_QML_SIGNAL_ReadOnly(notify) void notify();
#define LUMOVKA_SETTING_QML_SIGNAL_Style(notify)
    LUMOVKA_SETTINGS(LUMOVKA_SETTING_QML_SIGNAL)
#undef LUMOVKA_SETTING_QML_SIGNAL
#undef LUMOVKA_SETTING_QML_SIGNAL_Stored
#undef LUMOVKA_SETTING_QML_SIGNAL_ReadOnly
#undef LUMOVKA_SETTING_QML_SIGNAL_Style
    void subtitleStyleChanged();

private:
    QPointer<SettingsService> m_service;
};
