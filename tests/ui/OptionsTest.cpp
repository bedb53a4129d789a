// The settings hub and its pages in a real window (Xvfb) against the
// sandbox, with the credential store in a private keyring: every page is
// driven by keys, its values checked in the settings, and photographed.
// The factory reset runs last, against real files of two profiles.
#include "AppShell.h"
#include "CacheService.h"
#include "EpgDatabase.h"
#include "HistoryService.h"
#include "LiveTvService.h"
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "TraktService.h"
#include "UiTestSupport.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QtTest>

#include <sqlite3.h>

using uitest::findIn;
using uitest::sandboxAdmin;

namespace {
// Drives the settings pages in a window: a test puts the service singletons into a starting state,
// opens a page from the hub, presses keys, then compares the page's items with the values the
// services hold. Asynchronous service calls are run to their end with wait, while changes in the
// window are polled with the QTRY macros. The tests share one window object, the settings and the
// profile chosen in initTestCase, and cleanup runs after each of them. Qt Test runs the slots in
// the order of their declaration, so the factory reset must stay last.
template <typename T> T wait(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
inline void wait(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// Every file under a folder with a hash of its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // The map is keyed by path, so comparing two snapshots reveals an added or removed file as
    // well as a changed one. A file that cannot be opened is left out.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// A guide with one programme, written through a connection of its own.
void writeGuide(const QString &path)
{
    // The function is void because QVERIFY returns without a value. A failed check ends this
    // helper only; the calling test goes on to its own next check.
    QString error;
    sqlite3 *db = EpgDatabase::openConnection(path, &error);
    QVERIFY2(db, qPrintable(error));
    QVERIFY(EpgDatabase::ensureSchema(db, &error));
    QVERIFY(EpgDatabase::exec(db, "INSERT INTO epg (channel_id_norm, title, start_time, stop_time) "
                                  "VALUES ('kanal1', 'Zprávy', 0, 4102444800000)", &error));
    // Closed before returning, so that the counts and snapshots taken later do not meet a
    // connection left open by this helper.
    sqlite3_close(db);
}

// Returns -1 when the database cannot be opened. That keeps a failed open apart from an empty
// guide, which gives 0, the value the factory reset test expects at its end.
qint64 programmesIn(const QString &path)
{
    EpgDatabase db;
    return db.open(path) ? db.programmeCount() : -1;
}
} // namespace

// What a slot stores outlives its window, because it sits in the singletons. traktSettings, for
// example, adds a profile, so the reset test counts the profiles afresh instead of expecting the
// two written at the start.
class OptionsTest : public QObject
{
    Q_OBJECT
    uitest::Window w;
    // Bound while the test object is built, which is after QTEST_MAIN has created the application
    // but before initTestCase runs.
    SettingsService &settings = SettingsService::instance();

    QQuickItem *find(const QString &name) { return w.find(name); }
    void key(Qt::Key k) { w.key(k); }
    // Both lookups are dereferenced at once, so the row must already exist and contain a
    // rowSubtitle item. Callers wait for the page first.
    QString subtitleOf(const QString &row) { return findIn(find(row), "rowSubtitle")->property("text").toString(); }
    // Puts the focus straight on the item and sends Return, so the arrow-key path to it is not
    // covered here. The item must exist at the time of the call: a missing one fails at once, and
    // only its becoming visible is waited for.
    void press(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTRY_VERIFY2(item->isVisible(), qPrintable(name));
        item->forceActiveFocus();
        key(Qt::Key_Return);
    }
    // Opens a page through the hub of the home screen, by keys.
    void openFromHub(const QString &category, const QString &pageName)
    {
        w.load("/home");
        QTRY_VERIFY(find("homeScreen"));
        // The tab is chosen by property; keys take over from the category row on. The rows are
        // polled for afterwards, since they need not exist as soon as the property changes.
        find("homeScreen")->setProperty("selectedTab", 3);
        QTRY_VERIFY(find("category_" + category));
        press("category_" + category);
        QTRY_COMPARE(w.topName(), pageName);
        // The page can be on top while the window still reports busy. Waiting here lets callers
        // check focus and take pictures of a settled page.
        QTRY_VERIFY(!w.busy());
    }

    // init has to finish before the list is read, because at() requires an index inside the list.
    void selectProfile(int index)
    {
        wait(ProfileService::instance().init());
        wait(ProfileService::instance().selectProfile(ProfileService::instance().profiles().at(index)));
    }
    // Reads the list as it stands, so selectProfile must have run before, as it does in
    // initTestCase.
    QString profileFolder(int index)
    {
        return ProfileService::instance().folderFor(ProfileService::instance().profiles().at(index));
    }

private slots:
    void initTestCase()
    {
        // A skip inside initTestCase skips all tests of the class, so without the sandbox none of
        // them fails for lack of a server.
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QVERIFY(uitest::prepareSandboxServices());
        // Written before selectProfile reads the list. The second profile becomes the active one,
        // which leaves index 0 as the profile the factory reset must not touch.
        uitest::writeProfiles(2);
        selectProfile(1);
    }

    void cleanup() { uitest::closeAndClearFaults(w); }

    // The hub lists its seven pages in order; the scale slider shows the
    // stored scale, one step right stores 0.9 and the window rescales.
    void hubAndAppSettings()
    {
        // Stored before the window loads, so the slider has to pick the value up from the
        // settings. 0.85 must read "85 %", and one step of 0.05 to the right gives 0.9 and "90 %".
        QVERIFY(wait(settings.setUiScale(0.85)));
        w.load("/home");
        find("homeScreen")->setProperty("selectedTab", 3);
        QTRY_VERIFY(find("category_app"));
        QTRY_VERIFY(!find("tabPage_0")); // the cross-fade has ended
        const QStringList keys{"app", "player", "storage", "livetv", "trakt", "data", "subtitles"};
        const QStringList titles{"Aplikace", "Přehrávač", "Úložiště", "Live TV", "Trakt", "Data", "Titulky"};
        qreal lastY = -1;
        for (int i = 0; i < keys.size(); ++i) {
            QQuickItem *row = find("category_" + keys[i]);
            QVERIFY2(row, qPrintable(keys[i]));
            QCOMPARE(row->property("title").toString(), titles[i]);
            // Scene coordinates make the rows comparable whatever their parents are. Starting from
            // -1 allows the first row to sit at 0, and strict growth proves the order on screen
            // from top to bottom.
            const qreal y = row->mapToScene(QPointF(0, 0)).y();
            QVERIFY(y > lastY);
            lastY = y;
        }
        w.shot("options-hub");
        press("category_app");
        QTRY_COMPARE(w.topName(), QStringLiteral("appSettingsPage"));
        QTRY_VERIFY(!w.busy());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("debugSwitch")); // a remote starts at the first row
        QCOMPARE(subtitleOf("scaleSlider"), QStringLiteral("85 %"));
        w.shot("options-app");
        find("scaleSlider")->forceActiveFocus();
        key(Qt::Key_Right);
        // QCOMPARE allows a small relative difference between doubles, so a value reached by
        // adding a step need not match 0.9 to the last bit.
        QCOMPARE(settings.uiScale(), 0.9);
        QCOMPARE(subtitleOf("scaleSlider"), QStringLiteral("90 %"));
        const double expected = AppShell::effectiveScale(w.window->width(), 0.9, settings.autoUiScale());
        // The page is laid out in unscaled units, so its width times the effective scale has to
        // fill the window. With an effective scale of 0.9, a window 1920 wide needs a page about
        // 2133 wide. The tolerance of one pixel absorbs rounding, and the check is polled because
        // the new layout may follow the key press later.
        QTRY_VERIFY(qAbs(w.top()->width() * expected - w.window->width()) < 1.0);
        key(Qt::Key_Left);
        QCOMPARE(settings.uiScale(), 0.85);
        // Switches toggle with Enter and are stored.
        const bool debug = settings.debugMode();
        press("debugSwitch");
        QCOMPARE(settings.debugMode(), !debug);
        QCOMPARE(find("debugSwitch")->property("checked").toBool(), !debug);
        // The second press restores the value found at the start, whichever it was, so later tests
        // see the debug mode unchanged.
        press("debugSwitch");
        QCOMPARE(settings.debugMode(), debug);
        // Puts the scale to 1.0 for the tests that follow; otherwise their windows would load with
        // the 0.85 left by the Left key.
        QVERIFY(wait(settings.setUiScale(1.0)));
    }

    // Option rows: an unknown stored mode shows the first option; the
    // buffer dialog stores its choice; Escape in a dialog stores nothing.
    void playerSettings()
    {
        QVERIFY(wait(settings.setHwDecMode(QStringLiteral("vaapi-unknown"))));
        QVERIFY(wait(settings.setBufferSize(32)));
        openFromHub("player", "playerSettingsPage");
        // Only the beginning is compared, because the subtitle goes on with more text after the
        // line break.
        QVERIFY(subtitleOf("hwDecRow").startsWith(QStringLiteral("Auto (Výchozí)\n")));
        QCOMPARE(subtitleOf("bufferRow"), QStringLiteral("32 MB"));
        w.shot("options-player");
        press("bufferRow");
        QQuickItem *dialog = find("optionDialog");
        QTRY_VERIFY(dialog->isVisible());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("option_32"));
        w.shot("options-player-buffer-dialog");
        // The dialog opened on the stored option, so Down moves the focus to another one. Escape
        // must then drop that move, which shows that focusing an option does not store it.
        key(Qt::Key_Down);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(settings.bufferSize(), 32);
        press("bufferRow");
        QTRY_VERIFY(dialog->isVisible());
        press("option_256");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(settings.bufferSize(), 256);
        QCOMPARE(subtitleOf("bufferRow"), QStringLiteral("256 MB"));
        // The focus must come back to the row that opened the dialog, or a user with a remote
        // would lose their place on the page.
        QCOMPARE(w.focusedName(), QStringLiteral("bufferRow"));
        // The pointer found for the buffer row is used again: both rows open the same dialog item,
        // which must show the options of the row just pressed.
        press("hwDecRow");
        QTRY_VERIFY(dialog->isVisible());
        press("option_no");
        QCOMPARE(settings.hwDecMode(), QStringLiteral("no"));
        QVERIFY(subtitleOf("hwDecRow").startsWith(QStringLiteral("Vypnuto (SW)")));
    }

    // The preview follows the style; the colour dialog changes the colour
    // only through "OK"; sliders step by keys.
    void subtitleSettings()
    {
        openFromHub("subtitles", "subtitleSettingsPage");
        QQuickItem *preview = find("subtitlePreview");
        // Nothing is stored beforehand, so this relies on no earlier slot having changed the
        // subtitle colour.
        QCOMPARE(preview->property("color").value<QColor>(), QColor(Qt::white));
        w.shot("options-subtitles");

        press("textColorRow");
        QQuickItem *dialog = find("colorDialog");
        QTRY_VERIFY(dialog->isVisible());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("redSlider"));
        key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("greenSlider"));
        // Each Left lowers the channel by one, so five presses take green from 255 to 250 and the
        // dialog's own preview shows 255, 250, 255.
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Left);
        QCOMPARE(find("colorPreview")->property("color").value<QColor>(), QColor(255, 250, 255));
        press("colorCancel");
        QTRY_VERIFY(!dialog->isVisible());
        // The stored number holds alpha, red, green and blue from the highest byte down. It is
        // still opaque white, so the 250 seen in the dialog went no further than its preview.
        QCOMPARE(settings.subtitleColor(), 0xFFFFFFFFu);

        press("textColorRow");
        QTRY_VERIFY(dialog->isVisible());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("redSlider"));
        // Two steps down lead from red over green to blue. The dialog must start from the stored
        // white again: had the cancelled green of 250 survived, the result below would be
        // 0xFFFFFA00 instead of 0xFFFFFF00.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        for (int i = 0; i < 255; ++i) // blue to 0: yellow
            QTest::keyClick(w.window, Qt::Key_Left);
        w.shot("options-subtitles-colour");
        press("colorOk");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(settings.subtitleColor(), 0xFFFFFF00u);
        QTRY_COMPARE(preview->property("color").value<QColor>(), QColor(255, 255, 0));

        // The fourth step of the letter spacing is 1.5; the padding is one
        // inset stored and shown as it is.
        find("letterSpacingSlider")->forceActiveFocus();
        // Three presses from the first stop land on the fourth.
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Right);
        QCOMPARE(settings.subtitleLetterSpacing(), 1.5);
        QCOMPARE(findIn(find("letterSpacingSlider"), "valueLabel")->property("text").toString(), QStringLiteral("1.5"));
        QCOMPARE(preview->property("font").value<QFont>().letterSpacing(), 1.5);
        find("paddingSlider")->forceActiveFocus();
        key(Qt::Key_Right);
        QCOMPARE(settings.subtitlePadding(), 26.0);
        QCOMPARE(findIn(find("paddingSlider"), "valueLabel")->property("text").toString(), QStringLiteral("26 px"));
        // rawValue reads the stored entry itself. Together with the getter and the label it shows
        // that 26 passes through all three without being converted.
        QCOMPARE(settings.rawValue("subtitle_padding")->toDouble(), 26.0);
        w.shot("options-subtitles-changed");

        // The reset brings the live defaults back, the stored keys stay.
        press("resetStyleButton");
        QCOMPARE(settings.subtitleColor(), 0xFFFFFFFFu);
        // After the reset the getter gives white while the stored entry still holds yellow, so the
        // two must be read separately. The comparison is made in 64 bits because 0xFFFFFF00 is too
        // large for a signed 32-bit int.
        QCOMPARE(settings.rawValue("subtitle_color")->toLongLong(), qint64(0xFFFFFF00u));
    }

    // Credentials are kept only when Webshare accepts them; the account
    // line tells a free account; Prehrajto hides the Webshare section.
    void storageSettings()
    {
        // Set first because the Webshare section is visible only while Webshare is the active
        // provider.
        QVERIFY(wait(settings.setActiveProvider(StorageProvider::Webshare)));
        openFromHub("storage", "storageSettingsPage");
        QVERIFY(find("webshareSection")->isVisible());
        QQuickItem *user = find("webshareUser");
        QQuickItem *password = find("websharePassword");
        user->setProperty("text", "  tester ");
        password->setProperty("text", "spatne-heslo");
        press("webshareSave");
        // The verdict comes from the server, so the wait is longer than the default five seconds
        // of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(find("webshareError")->isVisible(), 10000);
        QVERIFY(find("webshareError")->property("text").toString().startsWith(QStringLiteral("Nesprávné")));
        QCOMPARE(settings.webshareUsername(), QString());
        QCOMPARE(wait(settings.getWebsharePassword()), QString());
        w.shot("options-storage-wrong-password");

        // Enter in the user field moves on; Enter in the password field saves.
        user->forceActiveFocus();
        key(Qt::Key_Return);
        QVERIFY(password->hasActiveFocus());
        password->setProperty("text", "Pelíšky&1999");
        // Setting a property does not move the focus, so the next Return still goes to the
        // password field. The user name is stored without its outer spaces, " divak " as "divak",
        // and the accents and the ampersand of the password must come back from the credential
        // store unchanged.
        user->setProperty("text", " divak ");
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find("webshareAccount")->isVisible(), 10000);
        QCOMPARE(settings.webshareUsername(), QStringLiteral("divak"));
        QCOMPARE(wait(settings.getWebsharePassword()), QStringLiteral("Pelíšky&1999"));
        QVERIFY(find("webshareAccount")->property("text").toString().contains(QStringLiteral("bez VIP")));
        QVERIFY(!find("webshareError")->isVisible());
        w.shot("options-storage");

        press("providerRow");
        QTRY_VERIFY(find("providerDialog")->isVisible());
        press("option_prehrajto");
        QCOMPARE(settings.activeProviderId(), QStringLiteral("prehrajto"));
        QTRY_VERIFY(!find("webshareSection")->isVisible());
        QCOMPARE(subtitleOf("providerRow"), QStringLiteral("Prehrajto"));
        w.shot("options-storage-prehrajto");
        press("providerRow");
        press("option_webshare");
        QTRY_VERIFY(find("webshareSection")->isVisible());
        // The pointer was found before the provider changed, so the field must have been hidden
        // and not destroyed. Its text is now the stored name, without the spaces typed earlier.
        QTRY_COMPARE(user->property("text").toString(), QStringLiteral("divak"));
    }

    // Sources: the name and the address are both needed; a Windows path and
    // "HTTP://..." are local, "https://..." remote; removing stores the list;
    // the guide refresh shows its spinner and its outcome.
    void liveTvSources()
    {
        // Starts from an empty list, so the sizes 0, 3 and 2 checked below are exact.
        wait(LiveTvService::instance().setSources({}));
        openFromHub("livetv", "liveTvSettingsPage");
        w.shot("options-livetv-empty");
        // type serves twice: as the end of the button's name, type_m3u or type_epg, and as the
        // type expected in the stored source.
        struct Case { QString name, url, type; bool local; };
        const QList<Case> cases{{"Disk", "C:\\Users\\tv\\kanaly.m3u", "m3u", true},
                                {"Velká písmena", "HTTP://X", "m3u", true},
                                {"Průvodce", "https://example.org/guide.xml", "epg", false}};
        QQuickItem *dialog = find("addSourceDialog");
        press("addSourceButton");
        QTRY_VERIFY(dialog->isVisible());
        find("sourceUrl")->setProperty("text", "http://x");
        press("addConfirm"); // no name: stays open, adds nothing
        QVERIFY(dialog->isVisible());
        QCOMPARE(LiveTvService::instance().sources().size(), 0);
        press("addCancel");
        for (const Case &c : cases) {
            press("addSourceButton");
            QTRY_VERIFY(dialog->isVisible());
            QTRY_VERIFY(find("sourceName")->hasActiveFocus());
            // Typed characters are added to what the field already holds. The exact comparison of
            // names below therefore also proves that the dialog opens with an empty name after an
            // earlier source was added.
            for (const QChar ch : c.name) // typed by keys, accents included
                QTest::sendKeyEvent(QTest::Click, w.window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            find("sourceUrl")->setProperty("text", c.url);
            press("type_" + c.type);
            w.shot("options-livetv-add");
            press("addConfirm");
            QTRY_VERIFY(!dialog->isVisible());
        }
        QTRY_COMPARE(LiveTvService::instance().sources().size(), 3);
        const QList<LiveTvSource> stored = LiveTvService::instance().sources();
        for (int i = 0; i < cases.size(); ++i) {
            QCOMPARE(stored[i].name, cases[i].name);
            QCOMPARE(stored[i].url, cases[i].url);
            QCOMPARE(stored[i].isLocal, cases[i].local);
            QCOMPARE(stored[i].type == LiveTvSourceType::epg, cases[i].type == QLatin1String("epg"));
            // A text that is no UUID parses to a null QUuid, whose version is unknown, so this
            // check also rejects malformed and empty ids.
            QCOMPARE(QUuid(stored[i].id).version(), QUuid::Random);
        }
        w.shot("options-livetv");
        press("deleteSource_Velká písmena");
        // Removing the middle one of three moves "Průvodce" from index 2 to index 1, so the order
        // of the remaining sources is checked along with the size.
        QTRY_COMPARE(LiveTvService::instance().sources().size(), 2);
        QCOMPARE(LiveTvService::instance().sources().at(1).name, QStringLiteral("Průvodce"));

        // A playlist that stalls keeps the refresh running: spinner, no button.
        const QString base = qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
        wait(LiveTvService::instance().setSources(
            {LiveTvSource{"p", "Playlist", base + "/iptv/playlist.m3u", false, LiveTvSourceType::m3u},
             LiveTvSource{"g", "EPG", base + "/iptv/guide.xml", false, LiveTvSourceType::epg}}));
        // The fault must be in place before the button is pressed. Its path is a regular
        // expression, hence the escaped dot, and it matches the playlist but not the guide. The
        // stall of 1.5 s keeps the spinner up long enough for the polling and for the check of the
        // disabled button.
        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "^/iptv/playlist\\.m3u$"}, {"status", 0}, {"stallMs", 1500}}));
        press("refreshEpgButton");
        QTRY_VERIFY(find("refreshSpinner")->isVisible());
        QVERIFY(!find("refreshEpgButton")->isEnabled());
        w.shot("options-livetv-refreshing");
        QTRY_VERIFY_WITH_TIMEOUT(!find("refreshSpinner")->isVisible(), 20000);
        QVERIFY(find("refreshEpgButton")->isEnabled());
    }

    // Logged in: an import shows its progress (read every 5 s); the queue's
    // waiting changes are shown and an export sends them all.
    void traktSettings()
    {
        QVERIFY(sandboxAdmin("/admin/trakt/reset"));
        // Tokens fetched from the sandbox make the profile logged in at once; the login by device
        // code is tested separately at the end.
        const QJsonObject tokens = *uitest::sandboxAdminReply("/admin/trakt/tokens", {{"username", "jana_novakova"}});
        TraktService::instance().setTokens(tokens.value("access_token").toString(),
                                           tokens.value("refresh_token").toString());
        WatchedService &watched = WatchedService::instance();
        wait(watched.clearAllWatchedData());
        wait(watched.createOrUpdateMovieItem("Forrest Gump", 13, {}, 1.0));
        wait(watched.createOrUpdateMovieItem("Počátek", 27205, {}, 0.4));
        // The number of waiting changes is read back rather than assumed, and the row's title is
        // compared with it. It must be above zero, or the export would have nothing to prove.
        const int queued = int(wait(watched.getSyncQueue()).size());
        QVERIFY(queued > 0);

        openFromHub("trakt", "traktSettingsPage");
        QTRY_COMPARE(find("traktStatusRow")->property("title").toString(), QStringLiteral("Přihlášen k Trakt"));
        QTRY_COMPARE(find("pendingRow")->property("title").toString(), QStringLiteral("Čeká na odeslání: %1").arg(queued));
        QVERIFY(find("importRow")->isEnabled() && find("exportRow")->isEnabled());
        w.shot("options-trakt");

        // The paused positions stall 6 s: the import sits in its last phase
        // long enough for the 5-second read.
        QVERIFY(sandboxAdmin("/admin/fault", {{"path", "^/trakt/sync/playback/movies$"}, {"status", 0}, {"stallMs", 6000}}));
        press("importRow");
        QTRY_VERIFY(find("progressBlock")->isVisible());
        QVERIFY(!find("importRow")->isEnabled() && !find("exportRow")->isEnabled());
        // With a read every 5 s, the limit of 12 s leaves room for two reads before the test gives
        // up.
        QTRY_VERIFY_WITH_TIMEOUT(find("progressLine")->property("text").toString().startsWith(QStringLiteral("Import: filmy ")),
                                 12000);
        w.shot("options-trakt-importing");
        // Import and export rows are both disabled while the import runs, so the export has to
        // wait until the progress block is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!find("progressBlock")->isVisible(), 30000);

        press("exportRow");
        QTRY_VERIFY_WITH_TIMEOUT(find("exportRow")->isEnabled(), 20000);
        QTRY_COMPARE(find("pendingRow")->property("title").toString(), QStringLiteral("Všechny změny jsou odeslané"));
        QCOMPARE(wait(watched.getSyncQueue()).size(), 0);
        w.shot("options-trakt-exported");

        // Signing out asks first, then forgets the profile's tokens.
        press("signOutRow");
        QTRY_VERIFY(find("signOutDialog")->isVisible());
        key(Qt::Key_Return); // "Zrušit" has the focus
        QTRY_VERIFY(!find("signOutDialog")->isVisible());
        QVERIFY(TraktService::instance().isAuthenticated());
        press("signOutRow");
        // press moves the focus to the accept button itself; a bare Return would hit the cancel
        // button, as it did the first time.
        press("confirmAccept");
        QTRY_COMPARE(find("traktStatusRow")->property("title").toString(), QStringLiteral("Nepřihlášen"));
        QVERIFY(!ProfileService::instance().currentProfile()->traktAccessToken);
        QVERIFY(!find("importRow")->isEnabled());
        // This also prepares the login below, whose bare Return goes to whatever item has the
        // focus.
        QCOMPARE(w.focusedName(), QStringLiteral("traktStatusRow"));
        w.shot("options-trakt-signed-out");

        // A device login from here shows the code with its QR code; the
        // Trakt user gets a profile, the active profile stays.
        ProfileService &profiles = ProfileService::instance();
        const QString activeId = profiles.currentProfile()->id;
        const qsizetype profileCount = profiles.profiles().size();
        key(Qt::Key_Return);
        QTRY_VERIFY(find("traktAuthDialog")->isVisible());
        // The dialog can be visible before its code has arrived, and the approval below needs the
        // text.
        QTRY_VERIFY(!find("authCode")->property("text").toString().isEmpty());
        w.shot("options-trakt-login");
        // Approves exactly the code shown on the screen, so a wrongly displayed code would leave
        // the login waiting until the timeout.
        QVERIFY(sandboxAdmin("/admin/trakt/approve", {{"user_code", find("authCode")->property("text").toString()}}));
        QTRY_COMPARE_WITH_TIMEOUT(find("traktStatusRow")->property("title").toString(), QStringLiteral("Přihlášen k Trakt"),
                                  15000);
        QVERIFY(!find("traktAuthDialog")->isVisible());
        QCOMPARE(profiles.currentProfile()->id, activeId);
        QCOMPARE(profiles.profiles().size(), profileCount + 1);
    }

    // Cancelling any confirmation keeps every datum; the factory reset
    // clears the active profile's history, queue, guide, the search history,
    // the cache and every preference, keeps the profiles and each profile's
    // settings, touches no file of the other profile and shows the welcome
    // screen.
    void dataSettingsAndFactoryReset()
    {
        const QString active = profileFolder(1);
        const QString other = profileFolder(0);
        QDir().mkpath(other);
        // Gives the other profile real files. With an empty folder the final comparison of
        // snapshots would have no contents to compare.
        writeGuide(other + "/epg.db");
        {
            // The inner block ends the life of the file object, which flushes and closes it before
            // the snapshot reads the bytes.
            QFile f(other + "/settings.json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"ui_scale\": 1.25}");
        }
        // The service opens the guide before the programme is written, so it holds the database
        // during the reset. This is the harder case, in which the file must be closed before it is
        // deleted.
        LiveTvService::instance().openProfileDatabase(active);
        QVERIFY(LiveTvService::instance().isDatabaseOpen());
        writeGuide(active + "/epg.db");
        const qint64 programmes = programmesIn(active + "/epg.db");
        QVERIFY(programmes > 0);
        // These values fare differently: the buffer size is written to the profile's settings.json
        // and must survive the reset, while the debug mode and the credentials must be gone.
        QVERIFY(wait(settings.setBufferSize(512)));
        QVERIFY(wait(settings.setDebugMode(true)));
        QVERIFY(wait(settings.setWebshareCredentials("divak", "Pelíšky&1999")));
        WatchedService &watched = WatchedService::instance();
        wait(watched.clearAllWatchedData());
        wait(watched.createOrUpdateMovieItem("Pelíšky", 11655, {}, 0.5));
        wait(HistoryService::instance().addSearchQuery("Pelíšky", "movie"));
        CacheService::instance().set("tmdb_test", QJsonObject{{"a", 1}}, 3600);

        const QByteArray profilesJson = [] {
            QFile f(ProfileService::instance().profilesFilePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // Taken after the preparations and before the page opens, so a difference found later
        // comes from what the page did.
        const QMap<QString, QByteArray> otherFiles = snapshot(other);
        const qsizetype profileCount = ProfileService::instance().profiles().size();
        QFile activeSettings(active + "/settings.json");
        QVERIFY(activeSettings.open(QIODevice::ReadOnly));
        const QByteArray activeSettingsBytes = activeSettings.readAll();
        // Closed so that the same object can be opened again after the reset and read from the
        // start.
        activeSettings.close();
        QVERIFY(activeSettingsBytes.contains("buffer_size"));

        // Reads everything anew on each call. The first call proves that the preparations took
        // effect, the second that four cancelled dialogs changed nothing; without the first, data
        // missing from the start could be blamed on the dialogs.
        auto allThere = [&] {
            return wait(watched.getAllWatchedItems()).size() == 1 && !wait(watched.getSyncQueue()).isEmpty()
                   && wait(HistoryService::instance().getSearchHistory()).size() == 1
                   && CacheService::instance().get("tmdb_test").has_value() && settings.debugMode()
                   && programmesIn(active + "/epg.db") == programmes;
        };
        QVERIFY(allThere());

        openFromHub("data", "dataSettingsPage");
        w.shot("options-data");
        const QStringList rows{"clearSearchHistoryRow", "clearWatchedRow", "clearCacheRow", "factoryResetRow"};
        const QStringList dialogs{"historyDialog", "watchedDialog", "cacheDialog", "resetDialog"};
        // Row and dialog belong together by index. Even indexes cancel with Return and odd ones
        // with Escape, so the history and cache dialogs get the former, the watched and reset
        // dialogs the latter.
        for (int i = 0; i < rows.size(); ++i) {
            press(rows[i]);
            QTRY_VERIFY(find(dialogs[i])->isVisible());
            if (i == 3)
                w.shot("options-data-reset-dialog");
            // Enter lands on "Zrušit"; Escape cancels as well.
            key(i % 2 ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(!find(dialogs[i])->isVisible());
            QCOMPARE(w.topName(), QStringLiteral("dataSettingsPage"));
        }
        QVERIFY(allThere());

        press("factoryResetRow");
        QTRY_VERIFY(find("resetDialog")->isVisible());
        press("confirmAccept");
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("welcomeScreen"), 10000);
        // A depth of 1 means the welcome screen replaced the whole stack, so Back cannot lead to a
        // page that still shows the erased data.
        QCOMPARE(w.depth(), 1);
        w.shot("options-after-reset");

        QCOMPARE(wait(watched.getAllWatchedItems()).size(), 0);
        QCOMPARE(wait(watched.getSyncQueue()).size(), 0);
        QCOMPARE(wait(HistoryService::instance().getSearchHistory()).size(), 0);
        QVERIFY(!CacheService::instance().get("tmdb_test"));
        // The guide was closed, deleted and opened again, empty.
        QVERIFY(LiveTvService::instance().isDatabaseOpen());
        QCOMPARE(programmesIn(active + "/epg.db"), 0);
        QCOMPARE(PreferenceStore::instance().keys(), QStringList());
        QVERIFY(!settings.debugMode());
        QCOMPARE(settings.webshareUsername(), QString());
        QCOMPARE(wait(settings.getWebsharePassword()), QString());
        QVERIFY(!TraktService::instance().isAuthenticated());
        // What stays: the profiles, each settings.json, the other profile.
        QFile f(ProfileService::instance().profilesFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), profilesJson);
        QCOMPARE(ProfileService::instance().profiles().size(), profileCount);
        QVERIFY(activeSettings.open(QIODevice::ReadOnly));
        QCOMPARE(activeSettings.readAll(), activeSettingsBytes);
        // The running service must agree with the untouched file: still 512, not a default brought
        // in by the reset.
        QCOMPARE(settings.bufferSize(), 512);
        QCOMPARE(snapshot(other), otherFiles);
    }
};

QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
