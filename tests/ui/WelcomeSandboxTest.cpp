// The welcome flow end to end with the real Trakt client against the
// sandbox: the pages on Enter alone, the device login (approved through the
// sandbox's admin route, as a user would on the activation page), the first
// import, and the home screen with the new profile selected.
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "UiTestSupport.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>

class WelcomeSandboxTest : public QObject
{
    Q_OBJECT
    uitest::Window w;

    static bool admin(const QString &path, const QJsonObject &body)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!done.wait(5000))
            return false;
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QCoro::waitFor(SettingsService::instance().init());
        ProfileService::instance().setTraktAccount(&TraktService::instance());
        ProfileService::instance().addSwitchHandler([](const QString &folder) -> QCoro::Task<void> {
            co_await WatchedService::instance().switchProfile(folder);
        });
        QVERIFY(admin("/admin/trakt/device-settings", {{"interval", 1}, {"expires_in", 120}}));
    }

    void welcomeToHome()
    {
        uitest::writeProfiles(0);
        w.load("welcome");
        QTRY_COMPARE(w.topName(), QStringLiteral("welcomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("introButton"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("understandButton"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("traktLoginButton"));
        w.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.find("codeView")->isVisible(), 10000);
        const QString userCode = w.find("userCode")->property("text").toString();
        QVERIFY(!userCode.isEmpty());
        w.shot("sandbox-welcome-code");
        QVERIFY(admin("/admin/trakt/approve", {{"user_code", userCode}}));
        QTRY_COMPARE_WITH_TIMEOUT(w.focusedName(), QStringLiteral("welcomeDoneButton"), 15000);
        QVERIFY(ProfileService::instance().currentProfile());
        QCOMPARE(ProfileService::instance().currentProfile()->traktUsername.value_or(QString()),
                 QStringLiteral("jana_novakova"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("profileSetupScreen"));
        QVERIFY(PreferenceStore::instance().getBool("welcome_verified").value_or(false));
        w.shot("sandbox-profile-setup");
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("homeScreen"), 30000);
        QCOMPARE(w.depth(), 1);
        w.shot("sandbox-home");
        w.reset();
    }
};

QTEST_MAIN(WelcomeSandboxTest)
#include "WelcomeSandboxTest.moc"
