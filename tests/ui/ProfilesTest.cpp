// The profile screens in a real window (Xvfb) against the sandbox: the
// selection with its cards, management and centred rows, avatars, the
// add-profile login dialog and the setup screen, including their errors.
#include "ProfileControllers.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "TraktSyncService.h"
#include "UiTestSupport.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <QtTest>

using uitest::findIn;
using uitest::sandboxAdmin;
using uitest::writeProfiles;

class ProfilesTest : public QObject
{
    Q_OBJECT
    uitest::Window w;

    QQuickItem *find(const QString &name) { return w.find(name); }
    void key(Qt::Key k) { w.key(k); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QVERIFY(uitest::prepareSandboxServices());
    }

    void cleanup() { uitest::closeAndClearFaults(w); }

    void addCardHidesAtFiveProfiles()
    {
        writeProfiles(5);
        w.load("profiles");
        QTRY_VERIFY(find("manageButton") && find("manageButton")->isVisible());
        QTRY_VERIFY(find("profileCard_Divák 4"));
        QVERIFY(!find("addProfileCard")->isVisible());
        w.shot("profiles-five");
        cleanup();
        writeProfiles(4);
        w.load("profiles");
        QTRY_VERIFY(find("addProfileCard") && find("addProfileCard")->isVisible());
        // The profile with an empty name shows "?".
        QTRY_VERIFY(find("profileCard_"));
        QCOMPARE(findIn(find("profileCard_"), "avatarLetter")->property("text").toString(), QStringLiteral("?"));
        QCOMPARE(findIn(find("profileCard_Divák 2"), "avatarLetter")->property("text").toString(), QStringLiteral("D"));
        w.shot("profiles-four");
    }

    void deleteAsksForConfirmation()
    {
        writeProfiles(3);
        w.load("profiles");
        QTRY_VERIFY(find("profileCard_Divák 2"));
        find("manageButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QVERIFY(!find("addProfileCard")->isVisible());
        find("profileCard_Divák 2")->forceActiveFocus();
        key(Qt::Key_Return);
        QQuickItem *dialog = find("deleteDialog");
        QTRY_VERIFY(dialog->isVisible());
        w.shot("profiles-delete-dialog");
        key(Qt::Key_Escape); // cancel keeps the profile
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(w.depth(), 1);
        QCOMPARE(ProfileService::instance().profiles().size(), 3);
        find("profileCard_Divák 2")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(dialog->isVisible());
        find("deleteConfirm")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(ProfileService::instance().profiles().size(), 2);
        QTRY_VERIFY(!find("profileCard_Divák 2"));
    }

    // Three profiles and the add card in a narrow window: three cards in the
    // first row, the fourth alone and centred below them; an avatar that
    // cannot be loaded gives way to the name's first letter.
    void shortLastRowIsCentredAndBrokenAvatarShowsInitial()
    {
        writeProfiles(3, qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/missing/avatar.jpg");
        w.load("profiles");
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        w.window->setVisibility(QWindow::Windowed);
        w.window->resize(560, 800);
        QTRY_VERIFY(find("addProfileCard") && find("addProfileCard")->isVisible());
        QQuickItem *page = find("profileSelectionScreen");
        auto centreX = [&](const QString &name) {
            QQuickItem *card = find(name);
            return card->mapToItem(page, QPointF(card->width() / 2, 0)).x();
        };
        auto top = [&](const QString &name) { return find(name)->mapToItem(page, QPointF(0, 0)).y(); };
        QTRY_VERIFY(top("addProfileCard") > top("profileCard_Divák 2"));
        QCOMPARE(top("profileCard_"), top("profileCard_Divák 2"));
        QVERIFY(qAbs(centreX("addProfileCard") - page->width() / 2) < 1);
        QVERIFY(qAbs(centreX("profileCard_Divák 1") - page->width() / 2) < 1);
        QQuickItem *letter = findIn(find("profileCard_Divák 1"), "avatarLetter");
        QTRY_VERIFY_WITH_TIMEOUT(letter->isVisible(), 10000);
        QCOMPARE(letter->property("text").toString(), QStringLiteral("D"));
        w.shot("profiles-narrow-centred");
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(true));
    }

    // The add card's login dialog: a service that gives no code shows the
    // error inside the dialog; a second attempt shows the code, and after the
    // approval the new profile is selected and its setup screen runs. An
    // import that cannot start (another one is still running) leaves the
    // setup screen in its error state, from which the user continues to the
    // home screen.
    void addProfileThroughLoginDialog()
    {
        writeProfiles(1);
        w.load("profiles");
        QTRY_VERIFY(find("addProfileCard") && find("addProfileCard")->isVisible());
        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "/trakt/oauth/device/code$"}, {"status", 500}, {"count", 1}}));
        find("addProfileCard")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(find("traktLoginDialog") && find("traktLoginDialog")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(find("loginError")->property("text").toString(),
                                  QStringLiteral("Nepodařilo se navázat spojení s Trakt"), 10000);
        QVERIFY(find("loginError")->isVisible());
        w.shot("login-dialog-error");
        find("loginCancel")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(!find("traktLoginDialog"));

        find("addProfileCard")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(find("traktLoginDialog") && find("traktLoginDialog")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!find("dialogUserCode")->property("text").toString().isEmpty(), 10000);
        QVERIFY(!find("loginError")->isVisible());
        w.shot("login-dialog-code");
        // A synchronisation of the same account is still running (its first
        // page hangs for a while) when the new profile's import starts.
        const std::optional<QJsonObject> tokens = uitest::sandboxAdminReply("/admin/trakt/tokens", {{"username", "jana_novakova"}});
        QVERIFY(tokens);
        TraktService::instance().setTokens(tokens->value("access_token").toString(), tokens->value("refresh_token").toString());
        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "^/trakt/sync/watched/movies"}, {"status", 0}, {"stallMs", 6000}, {"count", 1}}));
        QCoro::Task<TraktSyncResult> running = TraktSyncService::instance().importFromTrakt();
        QVERIFY(sandboxAdmin("/admin/trakt/approve", {{"user_code", find("dialogUserCode")->property("text").toString()}}));
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("profileSetupScreen"), 15000);
        QCOMPARE(ProfileService::instance().profiles().size(), 2);
        QCOMPARE(ProfileService::instance().currentProfile()->traktUsername.value_or(QString()),
                 QStringLiteral("jana_novakova"));
        QTRY_VERIFY_WITH_TIMEOUT(find("continueAnywayButton") && find("continueAnywayButton")->isVisible(), 30000);
        QCOMPARE(find("errorText")->property("text").toString(), QStringLiteral("Synchronizace selhala: Sync already in progress"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("continueAnywayButton"));
        w.shot("profile-setup-error");
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        QCOMPARE(w.depth(), 1);
        QVERIFY(QCoro::waitFor(std::move(running)).success);
    }

    // The setup screen's status line for each phase of the import.
    void setupStatusTexts_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("text");
        QTest::newRow("films") << "import_movies" << "Synchronizuji filmy (3)...";
        QTest::newRow("episodes") << "import_episodes" << "Synchronizuji epizody (7)...";
        QTest::newRow("progress") << "import_progress" << "Synchronizuji postup přehrávání...";
        QTest::newRow("export") << "export_movies" << "Zpracovávám data...";
        QTest::newRow("none") << "" << "Zpracovávám data...";
    }
    void setupStatusTexts()
    {
        QFETCH(QString, phase);
        QFETCH(QString, text);
        QCOMPARE(ProfileImport::statusFor(phase, 3, 7), text);
    }

    // A damaged watch history does not keep the user out of the profile:
    // home opens and the message bar says what happened to the file, which
    // stays as it was.
    void damagedHistoryStillOpensTheProfile()
    {
        writeProfiles(2);
        QCoro::waitFor(ProfileService::instance().init());
        const AppProfile viewer = ProfileService::instance().profiles().value(1);
        const QString history = ProfileService::instance().folderFor(viewer) + QStringLiteral("/watched.db");
        QDir().mkpath(QFileInfo(history).absolutePath());
        const QByteArray diary = QByteArray("Můj deník.\n").repeated(500);
        {
            QFile f(history);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(diary);
        }
        w.load("profiles");
        QTRY_VERIFY(find("profileCard_Divák 1"));
        find("profileCard_Divák 1")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        QTRY_VERIFY(find("messageText")->property("text").toString().contains(QStringLiteral("historie sledování")));
        QVERIFY(find("messageText")->property("text").toString().contains(history));
        w.shot("profiles-damaged-history");
        QFile f(history);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), diary);
    }

    // Names come from Trakt: markup in them is shown as text and never
    // fetches anything.
    void namesAreShownAsPlainText()
    {
        const QString marked = QStringLiteral("<b>Jana</b><img src=\"%1/markup/fetched.png\">")
                                   .arg(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE"));
        const QJsonArray list{QJsonObject{{"id", "marked"}, {"name", marked}, {"createdAt", "2026-01-01T10:00:00"},
                                          {"traktUsername", "jana"}}};
        QFile file(ProfileService::instance().profilesFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(list).toJson());
        file.close();
        w.load("profiles");
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = find("profileCard_" + marked)));
        QTest::qWait(500);
        w.shot("profiles-markup-name");
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(
            QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/admin/requests?path=markup"))));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).array().size(), 0);
        // The name under the card is the raw text in plain-text format.
        std::function<bool(QQuickItem *)> plain = [&](QQuickItem *item) {
            if (item->property("text").toString() == marked && item->property("textFormat").toInt() == Qt::PlainText)
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), plain);
        };
        QVERIFY(plain(card));
    }
};

QTEST_MAIN(ProfilesTest)
#include "ProfilesTest.moc"
