#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

// Game controllers through SDL2's game-controller interface, turned into the
// keys the interface already understands and sent to the window's focused
// item: the D-pad and the left stick are the arrow keys (held, they repeat
// like a held key), A is Enter, B and Back are Escape, Start is the menu key
// (the player shows its overlay). Controllers may come and go while the app
// runs. Keys go to the window only while it is the active one.
class GamepadInput : public QObject
{
    Q_OBJECT
public:
    explicit GamepadInput(QObject *parent = nullptr);
    ~GamepadInput() override;

    void setWindow(QWindow *window) { m_window = window; }
    // SDL's controller support could be started.
    bool isAvailable() const { return m_available; }
    int controllerCount() const { return int(m_controllers.size()); }

    // Held-direction timing: the first repeat after `delayMs`, then one every `intervalMs`.
    void setRepeat(int delayMs, int intervalMs);

    // Reads what the controllers did since the last call (the timer calls it).
    void poll();

Q_SIGNALS:
    void controllersChanged();

private:
    void sendKey(int key, bool press, bool autoRepeat = false);
    int heldDirection() const;
    void updateDirection();
    void schedule();

    bool m_available = false;
    QPointer<QWindow> m_window;
    QTimer m_timer;
    QHash<int, void *> m_controllers; // SDL instance id -> SDL_GameController
    int m_direction = 0;              // the arrow key held, 0 for none
    QElapsedTimer m_heldFor;
    qint64 m_nextRepeatAt = 0;
    int m_repeatDelay = 400;
    int m_repeatInterval = 120;
};
