#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <optional>

// Keeps the screen from blanking (and the computer from idling to sleep)
// through the desktop's org.freedesktop.ScreenSaver interface on the session
// bus. Calls are asynchronous; a change of mind while a call is under way is
// applied when its answer arrives. Whatever is held is released when the
// object goes away.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // What is wanted now.
    void setInhibited(bool inhibited);
    bool wanted() const { return m_wanted; }
    // The desktop has granted an inhibit that is not released yet.
    bool held() const { return m_cookie.has_value(); }

Q_SIGNALS:
    void heldChanged(bool held);

private:
    void sync();
    void release(bool wait);

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<QDBusPendingCall> m_call;
    std::optional<uint> m_cookie;
};
