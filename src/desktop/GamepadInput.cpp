/*
 * Polls SDL from a timer and turns controller state into synthetic Qt key events. Button presses
 * come from SDL's event queue, while directions are read as held state after the queue is drained,
 * so that key repeat can be timed here. updateDirection() compares that state with the direction
 * last sent and emits release, press or repeat. The set of open controllers decides how often the
 * timer runs. If SDL cannot start, the object stays inert.
 */
#include "GamepadInput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>

#include <SDL.h>

namespace {
// Stick deflection that counts as a direction, and where it stops counting
// (the gap keeps a stick resting near the edge from chattering).
constexpr int kStickOn = 16000;
constexpr int kStickOff = 12000;
// Polling: often while a controller is there (key repeat needs it), seldom
// otherwise (only to notice one being plugged in).
constexpr int kActivePollMs = 16;
constexpr int kIdlePollMs = 500;

// Gives 0 for buttons without a key, which poll() then skips. The D-pad falls in that group
// because heldDirection() reads it as state; mapping it here too would send its arrows twice.
int buttonKey(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Qt::Key_Return;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return Qt::Key_Escape;
    case SDL_CONTROLLER_BUTTON_START: return Qt::Key_Menu;
    default: return 0;
    }
}
} // namespace

GamepadInput::GamepadInput(QObject *parent) : QObject(parent)
{
    // SDL must leave the process's signals (Ctrl+C, terminate) to Qt, and
    // it has no window of its own to be "in the background" of.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // On failure the timer is never started and m_available stays false, which makes poll() and
    // the destructor return at once.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qInfo().noquote() << "[Gamepad] Controllers unavailable:" << SDL_GetError();
        return;
    }
    m_available = true;
    SDL_GameControllerEventState(SDL_ENABLE);
    connect(&m_timer, &QTimer::timeout, this, &GamepadInput::poll);
    m_timer.start(kIdlePollMs);
    // SDL queues an "added" event for controllers already plugged in, so polling now opens them
    // without waiting for the first idle tick.
    poll();
}

GamepadInput::~GamepadInput()
{
    if (!m_available)
        return;
    // The handles belong to this object and must be closed while the SDL subsystem is still
    // running.
    for (void *c : std::as_const(m_controllers))
        SDL_GameControllerClose(static_cast<SDL_GameController *>(c));
    m_controllers.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamepadInput::setRepeat(int delayMs, int intervalMs)
{
    m_repeatDelay = delayMs;
    m_repeatInterval = intervalMs;
}

void GamepadInput::schedule()
{
    const int interval = m_controllers.isEmpty() ? kIdlePollMs : kActivePollMs;
    // Restarting a running timer begins its countdown anew, so it is left alone unless the
    // interval really changes.
    if (m_timer.interval() != interval)
        m_timer.start(interval);
}

void GamepadInput::poll()
{
    if (!m_available)
        return;
    SDL_Event event;
    bool changed = false;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // In an "added" event `which` is a device index, in a "removed" event it is an
            // instance id. The hash is therefore keyed by the instance id taken from the opened
            // controller.
            if (SDL_GameController *c = SDL_GameControllerOpen(event.cdevice.which)) {
                const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (m_controllers.contains(id)) {
                    // Opening a controller that is already open only raises SDL's reference count;
                    // this gives the extra reference back and keeps the stored handle.
                    SDL_GameControllerClose(c);
                } else {
                    m_controllers.insert(id, c);
                    qInfo().noquote() << "[Gamepad] Connected:" << QString::fromUtf8(SDL_GameControllerName(c));
                    changed = true;
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (void *c = m_controllers.take(event.cdevice.which)) {
                SDL_GameControllerClose(static_cast<SDL_GameController *>(c));
                qInfo().noquote() << "[Gamepad] Disconnected";
                changed = true;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const int key = buttonKey(event.cbutton.button))
                sendKey(key, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
        }
    }
    // Runs on every poll, even without events, because repeats depend on elapsed time. It also
    // releases a direction whose controller was just removed, since that one is no longer in the
    // hash.
    updateDirection();
    if (changed) {
        schedule();
        Q_EMIT controllersChanged();
    }
}

int GamepadInput::heldDirection() const
{
    // The D-pad wins over the stick; among controllers the first held one.
    for (void *p : m_controllers) {
        auto *c = static_cast<SDL_GameController *>(p);
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP))
            return Qt::Key_Up;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
            return Qt::Key_Down;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
            return Qt::Key_Left;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
            return Qt::Key_Right;
    }
    for (void *p : m_controllers) {
        auto *c = static_cast<SDL_GameController *>(p);
        const int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        // A direction already held stays held down to the lower threshold.
        auto beyond = [this](int value, int key) {
            // With the thresholds 16000 and 12000, a stick at 14000 keeps a direction that is
            // already held but does not start a new one.
            return std::abs(value) >= (m_direction == key ? kStickOff : kStickOn);
        };
        // The axis pushed further decides, and a tie goes to the horizontal one: x = -20000 with y
        // = 18000 gives Left. Negative y is up.
        if (std::abs(x) >= std::abs(y)) {
            if (x < 0 && beyond(x, Qt::Key_Left))
                return Qt::Key_Left;
            if (x > 0 && beyond(x, Qt::Key_Right))
                return Qt::Key_Right;
        } else {
            if (y < 0 && beyond(y, Qt::Key_Up))
                return Qt::Key_Up;
            if (y > 0 && beyond(y, Qt::Key_Down))
                return Qt::Key_Down;
        }
    }
    return 0;
}

void GamepadInput::updateDirection()
{
    const int direction = heldDirection();
    if (direction != m_direction) {
        // The old arrow is released before the new one is pressed, so the window does not see two
        // held at once.
        if (m_direction)
            sendKey(m_direction, false);
        m_direction = direction;
        if (direction) {
            sendKey(direction, true);
            m_heldFor.start();
            m_nextRepeatAt = m_repeatDelay;
        }
        return;
    }
    if (direction && m_heldFor.elapsed() >= m_nextRepeatAt) {
        sendKey(direction, true, true);
        // Counted from now and not from the due time, so a late poll does not cause a burst. With
        // a delay of 400 and an interval of 120, a first repeat sent at 410 ms puts the next at
        // 530 ms or later.
        m_nextRepeatAt = m_heldFor.elapsed() + m_repeatInterval;
    }
}

void GamepadInput::sendKey(int key, bool press, bool autoRepeat)
{
    if (!m_window || !m_window->isActive())
        return;
    // Return carries the carriage return a keyboard would send, for receivers that look at the
    // event's text; the other keys have none.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(m_window, &event);
}
