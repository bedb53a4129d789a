#pragma once

// SDL's virtual game controller: a pad as the operating system would report
// it, whose buttons and sticks a test sets. SDL must be running (a
// GamepadInput starts it).
#include <QTest>
#include <SDL.h>

class VirtualPad
{
public:
    bool attach()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Lumovka virtual pad";
        m_device = SDL_JoystickAttachVirtualEx(&desc);
        if (m_device < 0)
            return false;
        m_stick = SDL_JoystickOpen(m_device);
        return m_stick != nullptr;
    }
    bool detach()
    {
        SDL_JoystickClose(m_stick);
        m_stick = nullptr;
        return SDL_JoystickDetachVirtual(m_device) == 0;
    }
    // Each change is given time to be polled.
    void button(SDL_GameControllerButton b, bool down)
    {
        SDL_JoystickSetVirtualButton(m_stick, b, down ? SDL_PRESSED : SDL_RELEASED);
        QTest::qWait(60);
    }
    void tap(SDL_GameControllerButton b)
    {
        button(b, true);
        button(b, false);
    }
    void stick(SDL_GameControllerAxis axis, int value)
    {
        SDL_JoystickSetVirtualAxis(m_stick, axis, Sint16(value));
        QTest::qWait(60);
    }

private:
    int m_device = -1;
    SDL_Joystick *m_stick = nullptr;
};
