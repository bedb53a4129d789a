// Game controllers drive the real window: SDL's virtual controller (a pad
// as the operating system would report it) moves the focus across two rows,
// holds a direction for repeated moves, activates a card with A and goes back
// with B; controllers come and go while the window runs.
#include "GamepadInput.h"
#include "Navigation.h"
#include "UiTestSupport.h"

#include <QSignalSpy>
#include <SDL.h>

class GamepadTest : public QObject
{
    Q_OBJECT

    uitest::Window w;
    int m_device = -1;
    SDL_Joystick *m_stick = nullptr;

    void attach()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Lumovka virtual pad";
        m_device = SDL_JoystickAttachVirtualEx(&desc);
        QVERIFY2(m_device >= 0, SDL_GetError());
        m_stick = SDL_JoystickOpen(m_device);
        QVERIFY2(m_stick, SDL_GetError());
    }
    void detach()
    {
        SDL_JoystickClose(m_stick);
        m_stick = nullptr;
        QVERIFY(SDL_JoystickDetachVirtual(m_device) == 0);
    }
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

private Q_SLOTS:
    void initTestCase()
    {
        AppWiring::wire();
        QCoro::waitFor(SettingsService::instance().init());
        const QString fixtures = qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/";
        Navigation::instance().setRoute("/test/gamepad-rows", QUrl::fromLocalFile(fixtures + "desktop/qml/GamepadRows.qml"));
        Navigation::instance().setRoute("/test/detail", QUrl::fromLocalFile(fixtures + "ui/qml/DetailStub.qml"));
    }

    void movesActivatesGoesBackAndFollowsHotPlug()
    {
        uitest::writeProfiles(1);
        w.load("profiles");
        QVERIFY(uitest::openRoute(w.navigator(), "/test/gamepad-rows"));
        GamepadInput pad;
        QVERIFY(pad.isAvailable());
        pad.setWindow(w.window);
        pad.setRepeat(250, 100);
        QSignalSpy plugged(&pad, &GamepadInput::controllersChanged);
        attach();
        QTRY_COMPARE(pad.controllerCount(), 1);

        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); // the first move focuses the first card
        QCOMPARE(w.focusedName(), QStringLiteral("a0"));
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        QCOMPARE(w.focusedName(), QStringLiteral("a1"));
        tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        QCOMPARE(w.focusedName(), QStringLiteral("a0"));

        // The stick held to the right repeats until the end of the row.
        stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w.focusedName(), QStringLiteral("a2"), 2000);
        stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
        // A small push is no move; down on the stick goes to the second row.
        stick(SDL_CONTROLLER_AXIS_LEFTY, 9000);
        QCOMPARE(w.focusedName(), QStringLiteral("a2"));
        stick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
        stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
        QCOMPARE(w.focusedName(), QStringLiteral("b2"));
        tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        QCOMPARE(w.focusedName(), QStringLiteral("b1"));

        tap(SDL_CONTROLLER_BUTTON_A);
        QTRY_COMPARE(w.topName(), QStringLiteral("detailStub"));
        QCOMPARE(w.top()->property("tmdbId").toString(), QStringLiteral("b1"));
        QTRY_VERIFY(!w.busy());
        tap(SDL_CONTROLLER_BUTTON_B);
        QTRY_COMPARE(w.topName(), QStringLiteral("gamepadRows"));

        // Unplugged and plugged in again while running.
        detach();
        QTRY_COMPARE(pad.controllerCount(), 0);
        attach();
        QTRY_COMPARE(pad.controllerCount(), 1);
        QCOMPARE(plugged.count(), 3);
        QTRY_VERIFY(!w.busy());
        w.find("a0")->forceActiveFocus();
        tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        QCOMPARE(w.focusedName(), QStringLiteral("b0"));
        detach();
    }

    // Keys go only to the active window: a pad does not drive a window the
    // user has left for another program.
    void inactiveWindowGetsNoKeys()
    {
        uitest::writeProfiles(1);
        w.load("profiles");
        QVERIFY(uitest::openRoute(w.navigator(), "/test/gamepad-rows"));
        QWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        GamepadInput pad;
        pad.setWindow(w.window);
        attach();
        QTRY_COMPARE(pad.controllerCount(), 1);
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        QCOMPARE(w.focusedName(), QString());
        detach();
    }

    void cleanup() { w.reset(); }
};

QTEST_MAIN(GamepadTest)
#include "tst_gamepad.moc"
