// The welcome flow end to end with the real Trakt client against the
// sandbox: the pages on Enter alone, the device login (approved through the
// sandbox's admin route, as a user would on the activation page), the first
// import, and the home screen with the new profile selected; and a login
// that fails after the code was shown.
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "UiTestSupport.h"

#include <QCoro/QCoroTask>

using uitest::sandboxAdmin;

class WelcomeSandboxTest : public QObject
{
    Q_OBJECT
    uitest::Window w;

    QString message() { return w.find("messageText")->property("text").toString(); }

    // Opens the welcome screen and walks to the Trakt page with Enter alone.
    void toLoginPage()
    {
        w.load("welcome");
        QTRY_COMPARE(w.topName(), QStringLiteral("welcomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("introButton"));
        w.shot("welcome-intro");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("understandButton"));
        w.shot("welcome-before");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("traktLoginButton"));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QVERIFY(uitest::prepareSandboxServices());
    }

    void cleanup() { uitest::closeAndClearFaults(w); }

    void welcomeToHome()
    {
        uitest::writeProfiles(0);
        toLoginPage();
        w.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.find("codeView")->isVisible(), 10000);
        const QString userCode = w.find("userCode")->property("text").toString();
        QVERIFY(!userCode.isEmpty());
        w.shot("sandbox-welcome-code");
        QVERIFY(sandboxAdmin("/admin/trakt/approve", {{"user_code", userCode}}));
        QTRY_COMPARE_WITH_TIMEOUT(w.focusedName(), QStringLiteral("welcomeDoneButton"), 15000);
        QTRY_COMPARE(message(), QStringLiteral("Úspěšně přihlášeno k Trakt!"));
        QVERIFY(ProfileService::instance().currentProfile());
        QCOMPARE(ProfileService::instance().currentProfile()->traktUsername.value_or(QString()),
                 QStringLiteral("jana_novakova"));
        w.shot("welcome-done");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("profileSetupScreen"));
        QVERIFY(PreferenceStore::instance().getBool("welcome_verified").value_or(false));
        w.shot("sandbox-profile-setup");
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("homeScreen"), 30000);
        QCOMPARE(w.depth(), 1);
        w.shot("sandbox-home");
    }

    // The Trakt user cannot be read after the approval: the message bar
    // reports the error, the code stays on the page and nothing is marked
    // as logged in or completed.
    void loginErrorAfterTheCode()
    {
        PreferenceStore::instance().setBool("welcome_verified", false);
        uitest::writeProfiles(0);
        QCoro::waitFor(ProfileService::instance().init());
        toLoginPage();
        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "^/trakt/users/me$"}, {"status", 500}, {"count", 20}}));
        w.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.find("codeView")->isVisible(), 10000);
        QVERIFY(sandboxAdmin("/admin/trakt/approve", {{"user_code", w.find("userCode")->property("text").toString()}}));
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(QStringLiteral("Chyba při přihlašování: ")), 15000);
        w.shot("welcome-login-error");
        QVERIFY(w.find("codeView")->isVisible());
        QVERIFY(!w.find("welcomeDoneButton")->isVisible());
        QVERIFY(ProfileService::instance().profiles().isEmpty());
        QVERIFY(!PreferenceStore::instance().getBool("welcome_verified").value_or(false));
    }
};

QTEST_MAIN(WelcomeSandboxTest)
#include "WelcomeSandboxTest.moc"
