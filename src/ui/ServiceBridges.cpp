/*
 * Passes reads, writes and change signals between QML and the two shared services. The getters
 * keep no copy of a value, so a read always gives what the service holds at that moment. The scale
 * and debug setters start a coroutine and hand QML a task that finishes after the service call
 * has.
 */
#include "ServiceBridges.h"

#include "PreferenceStore.h"
#include "SettingsService.h"

SettingsBridge::SettingsBridge(QObject *parent) : QObject(parent)
{
    SettingsService &s = SettingsService::instance();
    connect(&s, &SettingsService::uiScaleChanged, this, &SettingsBridge::uiScaleChanged);
    connect(&s, &SettingsService::autoUiScaleChanged, this, &SettingsBridge::autoUiScaleChanged);
}

double SettingsBridge::uiScale() const { return SettingsService::instance().uiScale(); }
bool SettingsBridge::autoUiScale() const { return SettingsService::instance().autoUiScale(); }
bool SettingsBridge::debugMode() const { return SettingsService::instance().debugMode(); }

bool SettingsBridge::welcomeVerified() const
{
    // An absent value counts as not verified.
    return PreferenceStore::instance().getBool(QStringLiteral("welcome_verified")).value_or(false);
}

void SettingsBridge::setWelcomeVerified() { PreferenceStore::instance().setBool(QStringLiteral("welcome_verified"), true); }

QCoro::QmlTask SettingsBridge::setUiScale(double value)
{
    // The lambda captures nothing: captures would die with the temporary lambda at the first
    // suspension, while parameters are copied into the coroutine frame.
    return [](double v) -> QCoro::Task<QVariant> {
        co_await SettingsService::instance().setUiScale(v);
        co_return true;
    }(value);
}

QCoro::QmlTask SettingsBridge::setAutoUiScale(bool flag)
{
    return [](bool v) -> QCoro::Task<QVariant> {
        co_await SettingsService::instance().setAutoUiScale(v);
        co_return true;
    }(flag);
}

QCoro::QmlTask SettingsBridge::setDebugMode(bool flag)
{
    return [](bool v) -> QCoro::Task<QVariant> {
        co_await SettingsService::instance().setDebugMode(v);
        co_return true;
    }(flag);
}
