#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>

class GamepadInput;
class MprisService;
class ScreenSaverInhibitor;

// Brings the window to the front: out of the minimised state, raised and
// activated (the window manager may still decide otherwise).
void raiseWindow(QWindow *window);

// The desktop around the main window: game controllers, the media controls
// and the screensaver inhibit follow the open player screen.
class DesktopIntegration : public QObject
{
    Q_OBJECT
public:
    explicit DesktopIntegration(QWindow *window, QObject *parent = nullptr);
    ~DesktopIntegration() override;

    GamepadInput &gamepad() { return *m_gamepad; }
    MprisService &mpris() { return *m_mpris; }
    ScreenSaverInhibitor &inhibitor() { return *m_inhibitor; }

private:
    void followPlayer();

    QPointer<QWindow> m_window;
    std::unique_ptr<GamepadInput> m_gamepad;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    QMetaObject::Connection m_playing;
};
