/*
 * Watches a window's pointer events through an event filter and blanks the application's cursor
 * when a single-shot timer runs out. The watched events go to activity, which shows the cursor and
 * restarts the countdown; the timeout goes to hide. Both change the cursor through
 * setVisibleState, which keeps Qt's override-cursor stack balanced.
 */
#include "AutoHideMouseCursor.h"

#include <QGuiApplication>
#include <QQuickWindow>

AutoHideMouseCursor::AutoHideMouseCursor(QQuickItem *parent) : QQuickItem(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &AutoHideMouseCursor::hide);
}

AutoHideMouseCursor::~AutoHideMouseCursor()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Qt's override stack belongs to the whole application, so an override left behind would keep
    // the pointer blank after this item is gone.
    if (m_overrideActive)
        QGuiApplication::restoreOverrideCursor();
}

void AutoHideMouseCursor::setTimeout(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT timeoutChanged();
}

void AutoHideMouseCursor::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = data.window;
        if (m_window) {
            m_window->installEventFilter(this);
            m_timer.start(); // first started when the wrapper is shown
        } else {
            m_timer.stop();
        }
    }
    QQuickItem::itemChange(change, data);
}

bool AutoHideMouseCursor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        activity();
        break;
    default:
        break;
    }
    // The base filter's result lets the event travel on to the window; this class just observes
    // it.
    return QQuickItem::eventFilter(watched, event);
}

void AutoHideMouseCursor::activity()
{
    m_timer.stop();
    if (!m_visible)
        setVisibleState(true);
    m_timer.start();
}

void AutoHideMouseCursor::hide()
{
    if (m_window && isVisible())
        setVisibleState(false);
}

void AutoHideMouseCursor::setVisibleState(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // m_overrideActive pairs one setOverrideCursor with one restoreOverrideCursor; a second push
    // would leave the pointer blank after a single restore.
    if (!visible && !m_overrideActive) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        m_overrideActive = true;
    } else if (visible && m_overrideActive) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideActive = false;
    }
    Q_EMIT cursorVisibleChanged();
}
