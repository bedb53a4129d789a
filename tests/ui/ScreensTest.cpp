// The application shell and the first screens in a real window (Xvfb):
// interface scale, Escape, pointer hiding, focus traversal and activation,
// the profile selection, the home frame and the welcome flow. Screenshots go
// to <build>/test-artifacts/ui.
#include "AppShell.h"
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktAccount.h"
#include "UiBackends.h"
#include "UiEngine.h"
#include "UiTestSupport.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>

namespace {
using uitest::findIn;
using uitest::writeProfiles;

// The Trakt account the profile service asks for the user after a login.
class SandboxlessAccount : public TraktAccount
{
public:
    void setTokens(const std::optional<QString> &, const std::optional<QString> &) override {}
    QCoro::Task<std::optional<QJsonObject>> getUserProfile() override
    {
        co_return QJsonObject{{"username", "novak"}, {"name", "Jan Novák"}};
    }
};

// Device login and import as the Trakt service answers them.
class ScriptedTrakt : public TraktGateway
{
public:
    QCoro::Task<std::optional<QJsonObject>> startDeviceFlow() override
    {
        co_return QJsonObject{{"device_code", "dev"}, {"user_code", "ABCD1234"},
                              {"verification_url", "https://trakt.tv/activate"}, {"interval", 1},
                              {"expires_in", 600}};
    }
    QCoro::Task<std::optional<QJsonObject>> pollDeviceFlow(QString, int, int) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(700);
        co_await timer;
        co_return QJsonObject{{"access_token", "a"}, {"refresh_token", "r"}};
    }
    QCoro::Task<QVariantMap> importFromTrakt() override
    {
        m_progress = QVariantMap{{"phase", "import_movies"}, {"importedMovies", 3}, {"importedEpisodes", 0}};
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1200);
        co_await timer;
        m_progress.reset();
        ++imports;
        co_return QVariantMap{{"success", true}, {"message", "OK"}};
    }
    std::optional<QVariantMap> currentSyncProgress() const override { return m_progress; }
    int imports = 0;

private:
    std::optional<QVariantMap> m_progress;
};
} // namespace

class ScreensTest : public QObject
{
    Q_OBJECT

    uitest::Window w;

    QObject *navigator() { return w.navigator(); }
    QQuickItem *top() { return w.top(); }
    int depth() { return w.depth(); }
    bool navBusy() { return w.busy(); }
    QQuickItem *find(const QString &name) { return w.find(name); }
    QQuickItem *focused() { return w.focused(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { w.key(k, mods); }
    void shot(const QString &name) { w.shot(name); }
    void load(const QString &firstScreen, const QString &error = {}) { w.load(firstScreen, error); }

    void openPage(const QUrl &url)
    {
        QMetaObject::invokeMethod(navigator(), "navigateWithTransition", Q_ARG(QVariant, QVariant(url)),
                                  Q_ARG(QVariant, QVariant(QVariantMap())));
        QTRY_VERIFY(!navBusy());
    }

private slots:
    void initTestCase()
    {
        QCoro::waitFor(SettingsService::instance().init());
        static SandboxlessAccount account;
        ProfileService::instance().setTraktAccount(&account);
    }

    void cleanup() { w.reset(); }

    void scaleFormula_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("autoScale");
        QTest::addColumn<double>("expected");
        QTest::newRow("1000 auto") << 1000.0 << 1.0 << true << 0.78125;
        QTest::newRow("1280 auto") << 1280.0 << 1.0 << true << 1.0;
        QTest::newRow("700 auto") << 700.0 << 1.0 << true << 1.0;
        QTest::newRow("1000 manual 1.25") << 1000.0 << 1.25 << false << 1.25;
        QTest::newRow("720 auto 1.5") << 720.0 << 1.5 << true << 1.5 * 720 / 1280;
        QTest::newRow("zero width") << 0.0 << 2.0 << true << 1.0;
    }
    void scaleFormula()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(bool, autoScale);
        QFETCH(double, expected);
        QCOMPARE(AppShell::effectiveScale(width, scale, autoScale), expected);
    }

    // The scale follows the settings at once.
    void scaleIsLive()
    {
        writeProfiles(1);
        load("profiles");
        QQuickItem *content = find("profileSelectionScreen");
        QVERIFY(content);
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        QCoro::waitFor(SettingsService::instance().setUiScale(1.25));
        QTRY_COMPARE(content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).width(),
                     double(w.window->width()));
        QTRY_COMPARE(content->width(), w.window->width() / 1.25);
        shot("profiles-scale-1.25");
        QCoro::waitFor(SettingsService::instance().setUiScale(1.0));
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(true));
        QTRY_COMPARE(content->width(), double(w.window->width()));
    }

    void escapeOnlyPopsWhatCanBePopped()
    {
        writeProfiles(2);
        load("profiles");
        QTRY_VERIFY(find("addProfileCard"));
        key(Qt::Key_Escape);
        QCOMPARE(depth(), 1);
        QVERIFY(w.window->isVisible());
        openPage(QUrl(QStringLiteral("qrc:/qt/qml/Lumovka/Ui/qml/InfoPage.qml")));
        QCOMPARE(depth(), 2);
        shot("info-page");
        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(top()->objectName(), QStringLiteral("profileSelectionScreen"));
    }

    // Start-up shows the window before it knows the first screen; a start-up
    // error replaces everything by the error page.
    void lateFirstScreenAndStartupError()
    {
        writeProfiles(1);
        load("");
        QCOMPARE(depth(), 0);
        w.window->setProperty("firstScreen", "profiles");
        QTRY_COMPARE(top()->objectName(), QStringLiteral("profileSelectionScreen"));
        w.window->setProperty("startupError", "disk full");
        QTRY_VERIFY(find("startupErrorPage")->isVisible());
        QCOMPARE(find("startupErrorText")->property("text").toString(), QStringLiteral("Chyba: disk full"));
        shot("startup-error");
    }

    void pointerHidesAfterFiveSeconds()
    {
        writeProfiles(1);
        load("profiles");
        QObject *hider = w.window->property("cursorHider").value<QObject *>();
        QVERIFY(hider);
        QTest::mouseMove(w.window, QPoint(100, 100));
        QVERIFY(hider->property("cursorVisible").toBool());
        QTest::qWait(4000);
        QVERIFY(hider->property("cursorVisible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!hider->property("cursorVisible").toBool(), 2500);
        QTest::mouseMove(w.window, QPoint(300, 200));
        QTRY_VERIFY(hider->property("cursorVisible").toBool());
    }

    void arrowsTabAndActivation()
    {
        writeProfiles(1);
        load("profiles");
        openPage(QUrl::fromLocalFile(qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/ui/qml/TwoRows.qml"));
        QQuickItem *page = top();
        QCOMPARE(page->objectName(), QStringLiteral("twoRows"));
        QQuickItem *row1 = find("row1");
        QQuickItem *row2 = find("row2");
        auto cardOf = [](QQuickItem *row, int i) {
            return findIn(row, QStringLiteral("posterCard_%1").arg(i));
        };
        QVERIFY(!focused()); // nothing focused until a key is pressed

        key(Qt::Key_Right); // the first key focuses the first target
        QCOMPARE(focused(), cardOf(row1, 0));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(focused(), cardOf(row1, 2));
        QTRY_COMPARE(focused()->scale(), 1.05);
        shot("rows-focus-row1");
        key(Qt::Key_Down); // into the second row, same column
        QCOMPARE(focused(), cardOf(row2, 2));
        key(Qt::Key_Down); // out of the rows to the control right below
        QCOMPARE(focused()->objectName(), QStringLiteral("inertButton"));
        key(Qt::Key_Left);
        QCOMPARE(focused()->objectName(), QStringLiteral("countingButton"));
        key(Qt::Key_Up); // back into the second row, above the button
        QVERIFY(focused() == cardOf(row2, 0) || focused() == cardOf(row2, 1));

        // Tab walks a row in order before leaving it.
        cardOf(row1, 0)->forceActiveFocus();
        for (int i = 1; i < 5; ++i) {
            key(Qt::Key_Tab);
            QCOMPARE(focused(), cardOf(row1, i));
        }
        key(Qt::Key_Backtab);
        QCOMPARE(focused(), cardOf(row1, 3));

        // Far along a row the focused card is scrolled into the middle.
        for (int i = 0; i < 6; ++i)
            key(Qt::Key_Right);
        QQuickItem *far = focused();
        QCOMPARE(far, cardOf(row1, 9));
        QTRY_VERIFY(qAbs(far->mapToItem(row1, QPointF(far->width() / 2, 0)).x() - row1->width() / 2) < 2
                    || row1->property("atXEnd").toBool());
        shot("rows-scrolled");

        // Enter held down activates once.
        QQuickItem *button = find("countingButton");
        button->forceActiveFocus();
        QTest::keyPress(w.window, Qt::Key_Return);
        for (int i = 0; i < 5; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(w.window, &repeat);
        }
        QTest::keyRelease(w.window, Qt::Key_Return);
        QCOMPARE(page->property("buttonActivations").toInt(), 1);
        key(Qt::Key_Space);
        QCOMPARE(page->property("buttonActivations").toInt(), 2);

        // A control without action zooms and glows but does nothing.
        QQuickItem *inert = find("inertButton");
        inert->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(inert->scale(), 1.05);
        QCOMPARE(page->property("buttonActivations").toInt(), 2);
        QCOMPARE(depth(), 2);
        // Badge and bar never show together; progress is clamped.
        QVERIFY(findIn(find("wideBadge"), "nextBadge")->isVisible());
        QVERIFY(!findIn(find("wideBadge"), "progressBar")->isVisible());
        QVERIFY(findIn(find("wideProgress"), "progressBar")->isVisible());
        shot("rows-inert-focused");

        // Clicking activates without moving focus; hovering never focuses.
        QTest::mouseMove(w.window, button->mapToScene(QPointF(10, 10)).toPoint());
        QCOMPARE(focused(), inert);
        QTest::mouseClick(w.window, Qt::LeftButton, {}, button->mapToScene(QPointF(10, 10)).toPoint());
        QCOMPARE(page->property("buttonActivations").toInt(), 3);
        QCOMPARE(focused(), inert);
    }

    void addCardHidesAtFiveProfiles()
    {
        writeProfiles(5);
        load("profiles");
        QTRY_VERIFY(find("manageButton") && find("manageButton")->isVisible());
        QTRY_VERIFY(find("profileCard_Divák 4"));
        QVERIFY(!find("addProfileCard")->isVisible());
        shot("profiles-five");
        cleanup();
        writeProfiles(4);
        load("profiles");
        QTRY_VERIFY(find("addProfileCard") && find("addProfileCard")->isVisible());
        // The profile with an empty name shows "?".
        QTRY_VERIFY(find("profileCard_"));
        shot("profiles-four");
    }

    void deleteAsksForConfirmation()
    {
        writeProfiles(3);
        load("profiles");
        QTRY_VERIFY(find("profileCard_Divák 2"));
        find("manageButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QVERIFY(!find("addProfileCard")->isVisible());
        find("profileCard_Divák 2")->forceActiveFocus();
        key(Qt::Key_Return);
        QQuickItem *dialog = find("deleteDialog");
        QTRY_VERIFY(dialog->isVisible());
        shot("profiles-delete-dialog");
        key(Qt::Key_Escape); // cancel keeps the profile
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(depth(), 1);
        QCOMPARE(ProfileService::instance().profiles().size(), 3);
        find("profileCard_Divák 2")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(dialog->isVisible());
        find("deleteConfirm")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(ProfileService::instance().profiles().size(), 2);
        QTRY_VERIFY(!find("profileCard_Divák 2"));
    }

    void homeLayoutAndLogoTaps()
    {
        writeProfiles(2);
        load("profiles");
        QTRY_VERIFY(find("profileCard_Divák 1"));
        find("profileCard_Divák 1")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("homeScreen"));
        QTRY_VERIFY(!navBusy());
        QCOMPARE(depth(), 1); // the selection was replaced
        QQuickItem *home = top();
        QVERIFY(!focused()); // nothing takes focus by itself
        shot("home-wide");

        // Arrow keys reach the tabs; Enter selects one.
        key(Qt::Key_Right);
        QVERIFY(focused());
        find("tab_2")->forceActiveFocus();
        key(Qt::Key_Return);
        QCOMPARE(home->property("selectedTab").toInt(), 2);
        QTRY_VERIFY(find("tabPage_2"));
        shot("home-wide-library");

        // With auto scale on, widths from 720 to 1280 all lay out as 1280
        // units; the switch is seen with the scale fixed at 1.
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        w.window->setVisibility(QWindow::Windowed);
        w.window->resize(800, 700);
        QTRY_COMPARE(home->width(), 800.0);
        QVERIFY(find("topBar")->isVisible());
        w.window->resize(799, 700);
        QTRY_COMPARE(home->width(), 799.0);
        QTRY_VERIFY(find("bottomNav")->isVisible());
        QVERIFY(!find("topBar")->isVisible());
        QCOMPARE(home->property("selectedTab").toInt(), 2);
        QVERIFY(find("tabPage_2"));
        shot("home-compact");
        w.window->resize(1000, 700);
        QTRY_VERIFY(find("topBar")->isVisible());
        QCOMPARE(home->property("selectedTab").toInt(), 2);
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(true));

        // Logo taps: debug mode off does nothing.
        auto tap = [&](double at) { QMetaObject::invokeMethod(home, "handleLogoTap", Q_ARG(QVariant, at)); };
        QCoro::waitFor(SettingsService::instance().setDebugMode(false));
        tap(0); tap(100); tap(200);
        QTest::qWait(100);
        QCOMPARE(depth(), 1);
        QCoro::waitFor(SettingsService::instance().setDebugMode(true));
        tap(10000); tap(10400); tap(11000); // 600 ms gap: a new series starts
        QTest::qWait(100);
        QCOMPARE(depth(), 1);
        tap(11300); tap(11700); // completes the series begun at 11000
        QTRY_COMPARE(depth(), 2);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("debugMenuScreen"));
        shot("debug-menu");
        QCoro::waitFor(SettingsService::instance().setDebugMode(false));
    }

    void welcomeFlowToHome()
    {
        ScriptedTrakt trakt;
        UiBackends::setTrakt(&trakt);
        writeProfiles(0);
        load("welcome");
        QTRY_COMPARE(top()->objectName(), QStringLiteral("welcomeScreen"));
        shot("welcome-intro");
        // Each page button takes the focus: the whole flow runs on Enter.
        QTRY_COMPARE(focused() ? focused()->objectName() : QString(), QStringLiteral("introButton"));
        key(Qt::Key_Return);
        QTRY_COMPARE(focused() ? focused()->objectName() : QString(), QStringLiteral("understandButton"));
        shot("welcome-before");
        key(Qt::Key_Return);
        QTRY_COMPARE(focused() ? focused()->objectName() : QString(), QStringLiteral("traktLoginButton"));
        key(Qt::Key_Return);
        QTRY_VERIFY(find("codeView")->isVisible());
        QCOMPARE(find("userCode")->property("text").toString(), QStringLiteral("ABCD1234"));
        shot("welcome-code");
        QTRY_COMPARE(focused() ? focused()->objectName() : QString(), QStringLiteral("welcomeDoneButton"));
        shot("welcome-done");
        QVERIFY(ProfileService::instance().currentProfile());
        QCOMPARE(ProfileService::instance().currentProfile()->name, QStringLiteral("Jan Novák"));
        key(Qt::Key_Return);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("profileSetupScreen"));
        QVERIFY(PreferenceStore::instance().getBool("welcome_verified").value_or(false));
        QTRY_VERIFY(find("statusText")->property("text").toString().startsWith("Synchronizuji filmy"));
        shot("profile-setup");
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("homeScreen"), 5000);
        QCOMPARE(trakt.imports, 1);
        QCOMPARE(depth(), 1);
        shot("welcome-home");
        UiBackends::setTrakt(nullptr);
    }
};

QTEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
