#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Hides the mouse pointer over the whole window after `timeout` ms without
// pointer activity (press, move, enter, leave, hover); the next activity
// shows it again at once.
class AutoHideMouseCursor : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY cursorVisibleChanged)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)
public:
    explicit AutoHideMouseCursor(QQuickItem *parent = nullptr);
    ~AutoHideMouseCursor() override;

    bool cursorVisible() const { return m_visible; }
    int timeout() const { return m_timer.interval(); }
    void setTimeout(int ms);

Q_SIGNALS:
    void cursorVisibleChanged();
    void timeoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activity();
    void hide();
    void setVisibleState(bool visible);

    QTimer m_timer;
    bool m_visible = true;
    bool m_overrideActive = false;
    QPointer<QQuickWindow> m_window;
};
