/*
 * Brings the one inhibit held on the D-Bus screensaver service in line with the state last asked
 * for. setInhibited() records the wish, and sync() compares it with the cookie that proves an
 * inhibit is held. While an Inhibit call is under way no other is started; its successful answer
 * runs sync() again.
 */
#include "ScreenSaverInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // At exit the answers are awaited (briefly), so the release is sent
    // before the connection closes, also for an inhibit still under way.
    if (m_pending && m_call) {
        QDBusPendingReply<uint> reply = *m_call;
        reply.waitForFinished();
        if (reply.isValid())
            m_cookie = reply.value();
    }
    release(true);
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    if (inhibited == m_wanted)
        return;
    m_wanted = inhibited;
    sync();
}

void ScreenSaverInhibitor::sync()
{
    if (m_pending)
        return; // decided again when the answer arrives
    if (!m_wanted) {
        release(false);
        return;
    }
    // A cookie means the inhibit is already held; a second one would need its own release.
    if (m_cookie || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("lumovka") << QStringLiteral("Přehrávání videa");
    m_pending = true;
    m_call = m_bus.asyncCall(call, 5000);
    auto *watcher = new QDBusPendingCallWatcher(*m_call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        m_call.reset();
        const QDBusPendingReply<uint> reply = *w;
        // The wish stays recorded, but nothing is retried until it changes again.
        if (reply.isError()) {
            qInfo().noquote() << "[Desktop] Screensaver inhibit unavailable:" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        Q_EMIT heldChanged(true);
        // The wish may have changed during the call: if playback paused meanwhile, the cookie just
        // received is released here.
        sync();
    });
}

void ScreenSaverInhibitor::release(bool wait)
{
    if (!m_cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    // Cleared before sending, so another release finds nothing to give back.
    m_cookie.reset();
    if (wait)
        m_bus.call(call, QDBus::Block, 1000);
    else
        m_bus.asyncCall(call, 5000);
    Q_EMIT heldChanged(false);
}
