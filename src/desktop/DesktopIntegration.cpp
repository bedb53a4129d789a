/*
 * Keeps the media controls and the screensaver inhibit on whichever controller ActivePlayer
 * reports, through one replaceable connection to its playing state.
 */
#include "DesktopIntegration.h"

#include "ActivePlayer.h"
#include "GamepadInput.h"
#include "MprisService.h"
#include "PlayerController.h"
#include "ScreenSaverInhibitor.h"

void raiseWindow(QWindow *window)
{
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

DesktopIntegration::DesktopIntegration(QWindow *window, QObject *parent)
    : QObject(parent), m_window(window), m_gamepad(std::make_unique<GamepadInput>()),
      m_mpris(std::make_unique<MprisService>()), m_inhibitor(std::make_unique<ScreenSaverInhibitor>())
{
    m_gamepad->setWindow(window);
    m_mpris->setWindow(window);
    connect(&ActivePlayer::instance(), &ActivePlayer::controllerChanged, this, &DesktopIntegration::followPlayer);
    followPlayer();
}

DesktopIntegration::~DesktopIntegration()
{
    // Members are destroyed before the QObject base drops its connections, so without this a late
    // playingChanged could reach an inhibitor that is already gone.
    disconnect(m_playing);
}

void DesktopIntegration::followPlayer()
{
    PlayerController *controller = ActivePlayer::instance().controller();
    // Dropped before switching, so the former player can no longer drive the inhibit; on the first
    // call the connection is empty and this does nothing.
    disconnect(m_playing);
    m_mpris->setController(controller);
    if (controller) {
        m_playing = connect(controller, &PlayerController::playingChanged, this,
                            [this, controller] { m_inhibitor->setInhibited(controller->playing()); });
    }
    m_inhibitor->setInhibited(controller && controller->playing());
}
