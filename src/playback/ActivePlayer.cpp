/*
 * Keeps one guarded pointer to the open controller and signals changes; a controller leaving late
 * cannot clear its successor, because clear() ignores non-current ones.
 */
#include "ActivePlayer.h"

#include "PlayerController.h"

ActivePlayer &ActivePlayer::instance()
{
    static ActivePlayer *active = new ActivePlayer;
    return *active;
}

void ActivePlayer::setController(PlayerController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

void ActivePlayer::clear(PlayerController *controller)
{
    if (m_controller != controller)
        return;
    m_controller = nullptr;
    Q_EMIT controllerChanged();
}
