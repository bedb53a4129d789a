// Game controllers drive the real window: SDL's virtual controller (a pad
// as the operating system would report it) moves the focus across two rows,
// holds a direction for repeated moves, activates a card with A and goes back
// with B; controllers come and go while the window runs.
#include "GamepadInput.h"
#include "Navigation.h"
#include "UiTestSupport.h"
#include "VirtualPad.h"

#include <QSignalSpy>

class GamepadTest : public QObject
{
    Q_OBJECT

    uitest::Window w;
    VirtualPad pad;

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
        GamepadInput input;
        QVERIFY(input.isAvailable());
        input.setWindow(w.window);
        input.setRepeat(250, 100);
        QSignalSpy plugged(&input, &GamepadInput::controllersChanged);
        QVERIFY(pad.attach());
        QTRY_COMPARE(input.controllerCount(), 1);

        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); // the first move focuses the first card
        QCOMPARE(w.focusedName(), QStringLiteral("a0"));
        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        QCOMPARE(w.focusedName(), QStringLiteral("a1"));
        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        QCOMPARE(w.focusedName(), QStringLiteral("a0"));

        // The stick held to the right repeats until the end of the row.
        pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w.focusedName(), QStringLiteral("a2"), 2000);
        pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
        // A small push is no move; down on the stick goes to the second row.
        pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 9000);
        QCOMPARE(w.focusedName(), QStringLiteral("a2"));
        pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
        pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
        QCOMPARE(w.focusedName(), QStringLiteral("b2"));
        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        QCOMPARE(w.focusedName(), QStringLiteral("b1"));

        pad.tap(SDL_CONTROLLER_BUTTON_A);
        QTRY_COMPARE(w.topName(), QStringLiteral("detailStub"));
        QCOMPARE(w.top()->property("tmdbId").toString(), QStringLiteral("b1"));
        QTRY_VERIFY(!w.busy());
        pad.tap(SDL_CONTROLLER_BUTTON_B);
        QTRY_COMPARE(w.topName(), QStringLiteral("gamepadRows"));

        // Unplugged and plugged in again while running.
        QVERIFY(pad.detach());
        QTRY_COMPARE(input.controllerCount(), 0);
        QVERIFY(pad.attach());
        QTRY_COMPARE(input.controllerCount(), 1);
        QCOMPARE(plugged.count(), 3);
        QTRY_VERIFY(!w.busy());
        w.find("a0")->forceActiveFocus();
        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        QCOMPARE(w.focusedName(), QStringLiteral("b0"));
        QVERIFY(pad.detach());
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
        GamepadInput input;
        input.setWindow(w.window);
        QVERIFY(pad.attach());
        QTRY_COMPARE(input.controllerCount(), 1);
        pad.tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        QCOMPARE(w.focusedName(), QString());
        QVERIFY(pad.detach());
    }

    void cleanup() { w.reset(); }
};

QTEST_MAIN(GamepadTest)
#include "tst_gamepad.moc"
