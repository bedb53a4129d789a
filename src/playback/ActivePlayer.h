#pragma once

#include <QObject>
#include <QPointer>

class PlayerController;

// The player screen that is open right now (at most one: there is one
// engine). Desktop integrations (media controls, screensaver) follow it.
class ActivePlayer : public QObject
{
    Q_OBJECT
public:
    static ActivePlayer &instance();

    PlayerController *controller() const { return m_controller; }

    // Called by the controller when its screen starts and when it leaves.
    void setController(PlayerController *controller);
    void clear(PlayerController *controller);

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<PlayerController> m_controller;
};
