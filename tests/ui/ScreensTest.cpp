// The application shell and the kit in a real window (Xvfb): interface
// scale, Escape, pointer hiding, navigation, focus traversal and activation,
// the home frame, the information page and the debug menu. Screenshots go to
// <build>/test-artifacts/ui.
#include "AppLogger.h"
#include "AppShell.h"
#include "AppWiring.h"
#include "Navigation.h"
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "UiTestSupport.h"

#include <QQmlComponent>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
using uitest::findIn;
using uitest::writeProfiles;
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

    void openRoute(const QString &route) { QVERIFY(uitest::openRoute(navigator(), route)); }
    QString message() { return find("messageText") ? find("messageText")->property("text").toString() : QString(); }

    // Selects the second profile and waits for the home screen.
    QQuickItem *openHome()
    {
        writeProfiles(2);
        load("profiles");
        if (!QTest::qWaitFor([&] { return find("profileCard_Divák 1") != nullptr; }, 5000))
            return nullptr;
        find("profileCard_Divák 1")->forceActiveFocus();
        key(Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return top() && top()->objectName() == "homeScreen" && !navBusy(); }, 5000))
            return nullptr;
        return top();
    }

private slots:
    void initTestCase()
    {
        AppWiring::wire();
        QCoro::waitFor(SettingsService::instance().init());
        const QString fixtures = qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/ui/qml/";
        Navigation::instance().setRoute("/test/two-rows", QUrl::fromLocalFile(fixtures + "TwoRows.qml"));
        Navigation::instance().setRoute("/test/poster-rules", QUrl::fromLocalFile(fixtures + "PosterRules.qml"));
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
        openRoute("/info");
        QCOMPARE(depth(), 2);
        shot("info-page");
        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(top()->objectName(), QStringLiteral("profileSelectionScreen"));
    }

    // Full screen is left and taken again by a key, wherever the focus is.
    void fullScreenKey()
    {
        writeProfiles(1);
        load("profiles");
        QTRY_COMPARE(top()->objectName(), QStringLiteral("profileSelectionScreen"));
        QTRY_COMPARE(w.window->visibility(), QWindow::FullScreen);
        key(Qt::Key_F11);
        QTRY_COMPARE(w.window->visibility(), QWindow::Windowed);
        openRoute("/info");
        key(Qt::Key_F11);
        QTRY_COMPARE(w.window->visibility(), QWindow::FullScreen);
        QCOMPARE(depth(), 2);
    }

    // Start-up shows the window before it knows the first screen; a start-up
    // error replaces everything by the error page.
    void lateFirstScreenAndStartupError()
    {
        writeProfiles(1);
        load("");
        QCOMPARE(depth(), 0);
        w.window->setProperty("firstScreen", "/profiles");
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
        openRoute("/test/two-rows");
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

        // A card the row has made but not laid out is no target, though it
        // stands nearer than the row's own cards.
        QMetaObject::invokeMethod(page, "addUnplacedCard");
        QQuickItem *unplaced = find("unplacedCard");
        QVERIFY(unplaced && unplaced->isVisible());
        cardOf(row1, 0)->forceActiveFocus();
        key(Qt::Key_Down);
        QCOMPARE(focused(), cardOf(row2, 0));
        cardOf(row2, 1)->forceActiveFocus();
        key(Qt::Key_Left);
        QCOMPARE(focused(), cardOf(row2, 0));
        delete unplaced;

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

    void homeLayoutAndLogoTaps()
    {
        QQuickItem *home = openHome();
        QVERIFY(home);
        QCOMPARE(depth(), 1); // the selection was replaced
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
        // units; the switch is seen with the scale fixed at 1. The tab page
        // follows each switch: below the 100-unit top inset when wide, between
        // the bars when compact, never cut short or running off the screen.
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        w.window->setVisibility(QWindow::Windowed);
        // The page's top and bottom edges on the home screen.
        auto pageFits = [&](double top, double bottomBar) {
            QQuickItem *page = find("tabPage_2");
            if (!page)
                return false;
            const QPointF a = page->mapToItem(home, QPointF(0, 0));
            const QPointF b = page->mapToItem(home, QPointF(0, page->height()));
            return qAbs(a.y() - top) < 0.5 && qAbs(b.y() - (home->height() - bottomBar)) < 0.5;
        };
        w.window->resize(800, 700);
        QTRY_COMPARE(home->width(), 800.0);
        QVERIFY(find("topBar")->isVisible());
        QTRY_VERIFY(pageFits(100, 0));
        w.window->resize(799, 700);
        QTRY_COMPARE(home->width(), 799.0);
        QTRY_VERIFY(find("bottomNav")->isVisible());
        QVERIFY(!find("topBar")->isVisible());
        QCOMPARE(home->property("selectedTab").toInt(), 2);
        QVERIFY(find("tabPage_2"));
        QTRY_VERIFY(pageFits(56, 72));
        QCOMPARE(find("tabPage_2")->property("isMobile").toBool(), true);
        // A destination chosen by key in the bottom bar hands the focus to
        // the first control of its content, not to the app bar.
        auto focusIn = [&](const char *pageName) {
            QQuickItem *page = find(pageName);
            for (QQuickItem *i = focused(); i && page; i = i->parentItem())
                if (i == page)
                    return true;
            return false;
        };
        for (int tab : {3, 2}) {
            find(QStringLiteral("navDestination_%1").arg(tab))->forceActiveFocus();
            key(Qt::Key_Return);
            QTRY_COMPARE(home->property("selectedTab").toInt(), tab);
            QTRY_VERIFY2(focusIn(qPrintable(QStringLiteral("tabPage_%1").arg(tab))),
                         qPrintable(focused() ? focused()->objectName() : QStringLiteral("nothing")));
        }
        shot("home-compact");
        w.window->resize(1000, 700);
        QTRY_VERIFY(find("topBar")->isVisible());
        QCOMPARE(home->property("selectedTab").toInt(), 2);
        QTRY_VERIFY(pageFits(100, 0));
        QCOMPARE(find("tabPage_2")->property("isMobile").toBool(), false);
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

    // The search button opens the search screen; a route nobody registered
    // is reported in the log (which fails tests) and told to the user,
    // instead of doing nothing.
    void searchButtonAndUnknownRoutes()
    {
        QVERIFY(openHome());
        find("searchButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("searchScreen"));
        QCOMPARE(depth(), 2);
        key(Qt::Key_Escape);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("homeScreen"));
        QTRY_COMPARE(depth(), 1);
        QTest::ignoreMessage(QtWarningMsg, "[Navigation] Unknown route: /nowhere");
        QVERIFY(!Navigation::instance().open("/nowhere"));
        QTRY_COMPARE(message(), QStringLiteral("Tato část aplikace zatím není k dispozici."));
        QCOMPARE(top()->objectName(), QStringLiteral("homeScreen"));
    }

    // A route whose page does not compile would only fail when a user gets
    // there: every page of the table is compiled here.
    void everyRoutePageCompiles()
    {
        load(QString());
        const QStringList routes = Navigation::instance().routes();
        QVERIFY(routes.contains("/player"));
        for (const QString &route : routes) {
            QQmlComponent page(w.engine.get(), Navigation::instance().pageOf(route));
            QTRY_VERIFY2(!page.isLoading(), qPrintable(route));
            QVERIFY2(page.isReady(), qPrintable(route + ": " + page.errorString()));
        }
    }

    // The information page: reachable from home, scrolled by the keyboard
    // alone to its last section, with a true version line and licences.
    void infoPage()
    {
        QVERIFY(openHome());
        find("infoButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("infoPage"));
        QTRY_VERIFY(!navBusy());
        const QString version = find("versionLine")->property("text").toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^Verze: \\d+\\.\\d+\\.\\d+( \\([0-9a-f]{4,}\\))?$")).match(version).hasMatch(),
                 qPrintable(version));
        QQuickItem *flick = find("infoFlick");
        QVERIFY(flick->property("contentHeight").toDouble() > flick->height());
        QCOMPARE(flick->property("contentY").toDouble(), 0.0);
        for (int i = 0; i < 60 && !flick->property("atYEnd").toBool(); ++i)
            key(Qt::Key_Down);
        QVERIFY(flick->property("atYEnd").toBool());
        shot("info-page-end");
        key(Qt::Key_Home);
        QCOMPARE(flick->property("contentY").toDouble(), 0.0);
        key(Qt::Key_PageDown);
        QVERIFY(flick->property("contentY").toDouble() > 0);
        key(Qt::Key_Escape);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("homeScreen"));
    }

    // "Otevřít log v průzkumníku" without a log file says so.
    void debugMenuWithoutLogFile()
    {
        QQuickItem *home = openHome();
        QVERIFY(home);
        const QString log = AppLogger::logFilePath();
        if (!log.isEmpty())
            QFile::remove(log);
        QCoro::waitFor(SettingsService::instance().setDebugMode(true));
        for (double at : {0.0, 100.0, 200.0})
            QMetaObject::invokeMethod(home, "handleLogoTap", Q_ARG(QVariant, at));
        QTRY_COMPARE(top()->objectName(), QStringLiteral("debugMenuScreen"));
        QTRY_VERIFY(!navBusy());
        find("openLogButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(message(), QStringLiteral("Logfile nebyl nalezen."));
        QCoro::waitFor(SettingsService::instance().setDebugMode(false));
    }

    // The card of each row item: a poster path gives its w342 image; a film
    // or series with a TMDB id gets the poster and the Czech name from its
    // details (the list's English name stays while the request runs or when
    // it fails) and opens its page by that id; anything else is a card
    // without image and without action.
    void posterCardRules()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        const QString fixtures = qEnvironmentVariable("LUMOVKA_SOURCE_DIR") + "/tests/ui/qml/";
        writeProfiles(1);
        load("profiles");
        // After loading: the window registers the real pages of these routes.
        Navigation::instance().setRoute("/movie", QUrl::fromLocalFile(fixtures + "DetailStub.qml"));
        Navigation::instance().setRoute("/series", QUrl::fromLocalFile(fixtures + "DetailStub.qml"));
        openRoute("/test/poster-rules");
        QQuickItem *row = find("rulesRow");
        auto card = [&](int i) { return findIn(row, QStringLiteral("posterCard_%1").arg(i)); };
        auto image = [&](int i) { return card(i)->property("imageUrl"); };
        const QString w342 = qEnvironmentVariable("LUMOVKA_TMDB_IMAGE_BASE") + "w342";
        QCOMPARE(image(0).toString(), w342 + "/plakat.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(image(1).toString().startsWith(w342 + "/") && image(1).toString().size() > w342.size() + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(image(2).toString().startsWith(w342 + "/") && image(2).toString().size() > w342.size() + 1, 10000);
        QTest::qWait(500); // the unknown film's request has failed by now
        for (int i : {3, 4})
            QVERIFY2(image(i).isNull() || !image(i).isValid(), qPrintable(image(i).toString()));
        QCOMPARE(card(1)->property("title").toString(), QStringLiteral("Pelíšky"));
        QCOMPARE(card(2)->property("title").toString(), QStringLiteral("Perníkový táta"));
        QCOMPARE(card(4)->property("title").toString(), QStringLiteral("Neznámý film"));
        shot("poster-rules");

        // Activation: film, series, failed film and slug-only series open
        // their pages with the right id; the fourth card does nothing.
        const QList<QPair<int, QVariant>> opens{{0, 5}, {1, 12103}, {2, 1396}, {4, 987654321}, {5, "slug-f"}};
        for (const auto &[index, id] : opens) {
            card(index)->forceActiveFocus();
            key(Qt::Key_Return);
            QTRY_COMPARE(top()->objectName(), QStringLiteral("detailStub"));
            QCOMPARE(top()->property("tmdbId"), id);
            key(Qt::Key_Escape);
            QTRY_COMPARE(top()->objectName(), QStringLiteral("posterRules"));
            QTRY_VERIFY(!navBusy());
        }
        card(3)->forceActiveFocus();
        key(Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(top()->objectName(), QStringLiteral("posterRules"));
    }
};

QTEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
