/*
 * Gives QML two bindable scale values under the name AppSettings, written through setters and not
 * by assignment. Debug mode and the welcome flag are plain calls without a change signal, so a
 * binding that uses them is not refreshed when they change.
 */
#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// SettingsService and the start-up preferences for the screens.
class SettingsBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppSettings)
    QML_SINGLETON
    Q_PROPERTY(double uiScale READ uiScale NOTIFY uiScaleChanged)
    Q_PROPERTY(bool autoUiScale READ autoUiScale NOTIFY autoUiScaleChanged)
public:
    explicit SettingsBridge(QObject *parent = nullptr);
    double uiScale() const;
    bool autoUiScale() const;

    Q_INVOKABLE bool debugMode() const;
    Q_INVOKABLE bool welcomeVerified() const;
    Q_INVOKABLE void setWelcomeVerified();
    Q_INVOKABLE QCoro::QmlTask setUiScale(double value);
    Q_INVOKABLE QCoro::QmlTask setAutoUiScale(bool flag);
    Q_INVOKABLE QCoro::QmlTask setDebugMode(bool flag);

Q_SIGNALS:
    void uiScaleChanged();
    void autoUiScaleChanged();
};
