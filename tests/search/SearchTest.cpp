// The search screen, the on-screen keyboard, the Trakt list manager and the
// trailer dialog in a real window (Xvfb) against the sandbox.
#include "InterfaceRenderer.h"
#include "HistoryService.h"
#include "PlaybackRequest.h"
#include "SearchController.h"
#include "SettingsService.h"
#include "StorageProviderKind.h"
#include "TraktListsController.h"
#include "TmdbService.h"
#include "TraktService.h"
#include "UiTestSupport.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include <algorithm>
#include <unistd.h>

using uitest::findIn;
using uitest::sandboxAdmin;

namespace {

QList<QJsonObject> history()
{
    return QCoro::waitFor(HistoryService::instance().getSearchHistory());
}

// Reads one role of all rows, in row order, so two snapshots can be compared for a change. The
// role is found by its QML name; QHash::key falls back to 0 for an unknown name, which is the
// display role.
QStringList column(QAbstractItemModel *model, const QByteArray &role)
{
    const int r = model->roleNames().key(role);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Takes the number out of a line such as "VmRSS:   12345 kB": the six characters of the label are
// dropped, the rest is trimmed and split, giving 12345. A process that has ended meanwhile, or a
// kernel thread without that line, counts as 0.
long residentKiBOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident memory of this process and its descendants (the web engine's
// helper processes) in KiB.
long residentKiB()
{
    // The whole process table is read first, because a process names its parent but not its
    // children. Descendants are then found by climbing from each process towards the root.
    QHash<QString, QString> parentOf;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid.toInt() > 0 && stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            // The command name in brackets may itself hold spaces or brackets, so fields are
            // counted from the last ')'. From "42 (a b) S 7 ..." the text after it is "S 7 ...",
            // and its second field is the parent, 7.
            parentOf.insert(pid, QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1)));
        }
    }
    const QString self = QString::number(getpid());
    long total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString p = it.key();
        // Climbs at most eight levels. An unknown parent gives an empty string and ends the climb,
        // so a process that vanished during the scan cannot cause an endless walk.
        for (int depth = 0; depth < 8 && !p.isEmpty() && p != self; ++depth)
            p = parentOf.value(p);
        if (p == self)
            total += residentKiBOf(it.key());
    }
    return total;
}

// Measurements for the record are printed only when asked for.
bool figures() { return qEnvironmentVariableIsSet("LUMOVKA_FIGURES"); }

// Takes the place of the system browser: QDesktopServices calls open by its name through the
// meta-object system, so it has to stay a slot taking one QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT
    uitest::Window w;

    QQuickItem *find(const QString &name) const { return w.find(name); }
    void key(Qt::Key k) { w.key(k); }
    // Looked up anew on each call, as the controller hangs on the search screen that is loaded
    // now. Call openSearch first.
    SearchController *controller() const
    {
        return find("searchScreen")->property("controller").value<SearchController *>();
    }
    // Waits for the focus as well as the screen, because type and key send their events to the
    // window and the focused item receives them.
    void openSearch()
    {
        w.load("/search");
        QTRY_VERIFY(find("searchScreen"));
        QTRY_VERIFY(find("searchField")->hasActiveFocus());
    }
    // Sends real key presses, one per character. Only Latin-1 characters can go this way, as
    // others convert to 0; the short wait at the end lets the events and their bindings run.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(w.window, c.toLatin1());
        QTest::qWait(30);
    }
    void useProvider(StorageProvider provider)
    {
        QVERIFY(QCoro::waitFor(SettingsService::instance().setActiveProvider(provider)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("LUMOVKA_SANDBOX_BASE").isEmpty())
            QSKIP("needs the sandbox");
        QVERIFY(uitest::prepareSandboxServices());
    }

    // The history is stored outside the window and would carry over; the tests below count its
    // entries from zero.
    void init() { QCoro::waitFor(HistoryService::instance().clearSearchHistory()); }
    // Runs after failed tests too, so a test that switched the provider need not switch it back
    // itself.
    void cleanup()
    {
        uitest::closeAndClearFaults(w);
        useProvider(StorageProvider::Webshare);
    }

    // The divisor is 1024 and one decimal is kept: 1536 / 1024 gives 1.5 KB, while 1023 is still
    // bytes. 2048 * 2^40 bytes checks the end of the unit list, where the number grows instead of
    // the unit. Zero gives an empty text.
    void sizeAndExtensionRules_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << QString();
        QTest::newRow("bytes") << qint64(1023) << QStringLiteral("1023.0 B");
        QTest::newRow("kilo") << qint64(1536) << QStringLiteral("1.5 KB");
        QTest::newRow("giga") << qint64(1073741824) << QStringLiteral("1.0 GB");
        QTest::newRow("tera stays tera") << qint64(1024) * 1024 * 1024 * 1024 * 2048 << QStringLiteral("2048.0 TB");
    }
    void sizeAndExtensionRules()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SearchController::formatSize(bytes), text);
        QVERIFY(SearchController::hasVideoExtension(QStringLiteral("Pelisky.1999.MKV")));
        QVERIFY(!SearchController::hasVideoExtension(QStringLiteral("Pelisky 1999 CZ titulky.srt")));
        QVERIFY(!SearchController::hasVideoExtension(QStringLiteral("Pelisky.mkv.part")));
    }

    // Typing searches without touching the history; Enter remembers the
    // query once; switching the type searches again and remembers it under
    // the new type.
    void typingSubmittingAndSwitchingType()
    {
        openSearch();
        QVERIFY(find("historyEmpty")->isVisible());
        type("k");
        QTRY_VERIFY(find("searchHint")->isVisible());
        type("o");
        QTRY_VERIFY(find("mediaGrid")->isVisible());
        SearchController *ctl = controller();
        QVERIFY(ctl->resultCount() > 1);
        QVERIFY(history().isEmpty());
        // Films and series together, best rated first.
        const auto *model = ctl->mediaResults();
        for (int i = 1; i < model->items().size(); ++i)
            QVERIFY(model->items().at(i - 1).voteAverage >= model->items().at(i).voteAverage);
        QVERIFY(std::any_of(model->items().begin(), model->items().end(), [](const MediaResult &r) { return r.isMovie; }));
        QVERIFY(std::any_of(model->items().begin(), model->items().end(), [](const MediaResult &r) { return !r.isMovie; }));
        QTRY_VERIFY(find("resultCard0"));
        w.shot("search-media");

        key(Qt::Key_Return);
        QTRY_COMPARE(history().size(), 1);
        QCOMPARE(history().first().value("query").toString(), QStringLiteral("ko"));
        QCOMPARE(history().first().value("type").toString(), QStringLiteral("media"));

        // Down reaches the type selector, Up returns to the field.
        key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("typeMedia"));
        key(Qt::Key_Up);
        QVERIFY(find("searchField")->hasActiveFocus());
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), QStringLiteral("typeFile"));
        key(Qt::Key_Return);
        QTRY_COMPARE(ctl->searchType(), QStringLiteral("file"));
        QTRY_COMPARE(history().first().value("type").toString(), QStringLiteral("file"));
        // Switching the type rewrites the entry of the same query instead of adding a second one.
        QCOMPARE(history().size(), 1);
        QTRY_VERIFY(!ctl->busy());
        find("searchField")->forceActiveFocus();
        type("lja");
        QTRY_VERIFY(find("fileList")->isVisible());
        QTRY_VERIFY(find("fileRow0"));
        QVERIFY(findIn(find("fileRow0"), "fileSubtitle0")->property("text").toString().contains(" • "));
        w.shot("search-files");

        // An empty field shows the history with the kind's icon.
        find("searchField")->forceActiveFocus();
        find("searchField")->setProperty("text", QString());
        QTRY_VERIFY(find("historyView")->isVisible());
        QTRY_VERIFY(find("historyChip0"));
        // The chip carries the file icon because the query was last recorded under the file type.
        QVERIFY(findIn(find("historyChip0"), "historyIcon_file"));
        w.shot("search-history");
        QMetaObject::invokeMethod(find("clearHistory"), "activate");
        QTRY_VERIFY(find("historyEmpty")->isVisible());
        QVERIFY(history().isEmpty());
    }

    // The answer to an older query that arrives late never replaces the
    // answer to the latest one.
    void lateAnswerDoesNotReplaceTheLatest()
    {
        // The sizes are fetched before the delay is set up, since these requests would otherwise
        // use up the two delayed answers. The film and series counts are added because the grid
        // shows both.
        const TmdbService tmdb;
        const auto answerSize = [&tmdb](const QString &q) {
            return QCoro::waitFor(tmdb.searchMovies(q)).size() + QCoro::waitFor(tmdb.searchTv(q)).size();
        };
        const qsizetype older = answerSize("ko"), latest = answerSize("kol");
        // Different sizes are what lets the count tell which answer is on screen.
        QVERIFY(older != latest && latest > 0);
        // Count 2 holds back one film and one series request for "ko". The pattern needs an
        // ampersand or the end after "ko", so "kol" is not delayed and can overtake.
        QVERIFY(sandboxAdmin("/admin/delay", {{"path", "^/tmdb/3/search/"}, {"query", "(^|&)query=ko(&|$)"},
                                              {"delayMs", 1200}, {"count", 2}}));
        openSearch();
        type("ko");
        QTRY_VERIFY(controller()->busy());
        type("l");
        QTRY_VERIFY(find("mediaGrid")->isVisible());
        const QStringList shown = column(controller()->mediaResults(), "title");
        QCOMPARE(shown.size(), latest);
        // Let both held answers arrive.
        QTest::qWait(1500);
        // The answers were held for 1200 ms and the wait was 1500, so both are in by now and must
        // have been dropped.
        QCOMPARE(column(controller()->mediaResults(), "title"), shown);
        QCOMPARE(controller()->query(), QStringLiteral("kol"));
        QVERIFY(!controller()->busy());
    }

    // Webshare lists only video files, Prehrajto (page titles) everything.
    void fileResultsFollowTheProvider()
    {
        const auto names = [this] { return column(controller()->fileResults(), "name"); };
        const auto hasSubtitleFile = [](const QStringList &list) {
            return std::any_of(list.begin(), list.end(), [](const QString &n) { return n.endsWith(".srt"); });
        };
        for (const StorageProvider provider : {StorageProvider::Webshare, StorageProvider::Prehrajto}) {
            useProvider(provider);
            openSearch();
            controller()->setSearchType(QStringLiteral("file"));
            type("Pelisky");
            QTRY_VERIFY(find("fileList")->isVisible());
            QVERIFY(!names().isEmpty());
            // One check covers both providers: a subtitle file must be absent for Webshare and
            // present for Prehrajto. The search text therefore has to match at least one .srt file
            // in the sandbox.
            QCOMPARE(hasSubtitleFile(names()), provider == StorageProvider::Prehrajto);
            w.reset();
        }
    }

    void gridColumnsFollowTheWidth()
    {
        // With automatic scaling off, the page is as wide as the window in pixels, which the
        // widths below depend on.
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        openSearch();
        // 900 and 901 sit on either side of a layout limit, where the columns jump from 3 to 5.
        for (const auto &[width, columns] : {std::pair{900, 3}, std::pair{901, 5}, std::pair{1280, 7}}) {
            w.window->resize(width, 700);
            QTRY_COMPARE(find("searchScreen")->width(), qreal(width));
            QCOMPARE(find("mediaGrid")->property("columns").toInt(), columns);
        }
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(true));
    }

    // A chosen file is resolved by the provider and the player takes the
    // search page's place.
    void choosingAFilePlaysIt()
    {
        useProvider(StorageProvider::Prehrajto);
        openSearch();
        controller()->setSearchType(QStringLiteral("file"));
        type("Kolja");
        QTRY_VERIFY(find("fileRow0"));
        // Taken before playing: an unchanged depth afterwards means that the player replaced the
        // search page rather than being put on top of it.
        const int depth = w.depth();
        find("fileRow0")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("playerScreen"));
        QCOMPARE(w.depth(), depth);
        const PlaybackRequest request = w.top()->property("request").value<PlaybackRequest>();
        QVERIFY(request.url.startsWith("http"));
        QVERIFY(request.title.contains("Kolja"));
        // A plain file has no show or film behind it: the show title repeats the file's title, the
        // film id stays 0 and it counts as neither live nor episode.
        QCOMPARE(request.showTitle, request.title);
        QVERIFY(!request.isLive && request.movieTmdbId == 0 && !request.isEpisode());
    }

    // The remote's way of typing: Enter on the field opens the keyboard,
    // arrows and Enter type, "Hotovo" submits.
    void onScreenKeyboardTypesWithArrowsAndEnter()
    {
        openSearch();
        key(Qt::Key_Return);
        QTRY_VERIFY(find("onScreenKeyboard"));
        QQuickItem *keyboard = find("onScreenKeyboard");
        // Arrow keys below start from the focused key, so the walk has to wait until the keyboard
        // has taken the focus.
        QTRY_VERIFY(w.focused() && w.focused()->objectName().startsWith("key_"));
        // Walks to a key: rows first (Up/Down), then along the row.
        const auto pressKey = [&](const QString &value) {
            QQuickItem *target = findIn(keyboard, "key_" + value);
            QVERIFY2(target, qPrintable(value));
            const int row = target->property("row").toInt();
            // The limits of 12 and 14 steps stop a walk that cannot reach its key; the comparison
            // after it then reports the failure.
            for (int i = 0; i < 12 && w.focused()->property("row").toInt() != row; ++i)
                key(w.focused()->property("row").toInt() < row ? Qt::Key_Down : Qt::Key_Up);
            for (int i = 0; i < 14 && w.focused() != target; ++i) {
                // The sign of the horizontal distance in scene coordinates picks Right or Left,
                // and it is measured anew after each step.
                const qreal dx = target->mapToScene({0, 0}).x() - w.focused()->mapToScene({0, 0}).x();
                key(dx > 0 ? Qt::Key_Right : Qt::Key_Left);
            }
            QCOMPARE(w.focused(), target);
            key(Qt::Key_Return);
        };
        // Shift is pressed once, yet only the first letter may come out as a capital: the expected
        // text is "Pelíšky".
        for (const char *value : {"shift", "p", "e", "l", "í", "š", "k", "y"})
            pressKey(QString::fromUtf8(value));
        QCOMPARE(find("searchField")->property("text").toString(), QStringLiteral("Pelíšky"));
        QTRY_VERIFY(find("mediaGrid")->isVisible());
        w.shot("search-keyboard");
        pressKey("done");
        QTRY_VERIFY(!find("onScreenKeyboard"));
        QTRY_COMPARE(history().size(), 1);
        QCOMPARE(history().first().value("query").toString(), QStringLiteral("Pelíšky"));
        QVERIFY(find("searchField")->hasActiveFocus());
        // A physical keyboard types straight in; its Enter submits.
        type(" 2");
        key(Qt::Key_Return);
        QVERIFY(!find("onScreenKeyboard"));
        QTRY_COMPARE(history().first().value("query").toString(), QStringLiteral("Pelíšky 2"));
    }

    // Works on a reset sandbox account and checks changes from two sides: in the dialog's rows,
    // and by asking the service for what the account now holds. The last line drops the tokens so
    // that later tests do not use this account.
    void traktListManager()
    {
        // The reset makes list ids predictable: they are numbered from list-1 in the order of
        // creation.
        QVERIFY(sandboxAdmin("/admin/trakt/reset"));
        const QJsonObject tokens = *uitest::sandboxAdminReply("/admin/trakt/tokens", {{"username", "vip_divak"}});
        TraktService &trakt = TraktService::instance();
        trakt.setTokens(tokens.value("access_token").toString(), tokens.value("refresh_token").toString());
        // Lists "list-1" to "list-5" of 1, 2, 3, 5 and 0 items.
        const QList<QList<int>> lists = {{155}, {155, 13}, {155, 13, 12103}, {155, 13, 12103, 11230, 238}, {}};
        // The loop variable must stay a reference: its address minus that of the first element
        // gives the position, so the third list gets 2 + 1 = 3 and its items go to "list-3".
        for (const QList<int> &ids : lists) {
            QVERIFY(QCoro::waitFor(trakt.createList(QStringLiteral("Seznam %1").arg(ids.size()))).ok);
            for (int id : ids)
                QVERIFY(QCoro::waitFor(trakt.addToList(QStringLiteral("list-%1").arg(&ids - &lists[0] + 1),
                                                       QJsonObject{{"ids", QJsonObject{{"tmdb", id}}}}, "movies"))
                            .ok);
        }
        openSearch();
        // Pelíšky (12103): in the lists of 3 and 5, not on the watchlist.
        QVERIFY(uitest::openRoute(w.navigator(), "/trakt-lists",
                                  {{"kind", "movies"}, {"tmdbId", 12103}, {"title", "Pelíšky"}, {"year", 1999}}));
        QTRY_VERIFY(find("traktListsDialog"));
        QTRY_VERIFY(find("listRow_list-5"));
        QVERIFY(find("searchScreen")->isVisible());
        const auto subtitle = [this](const QString &id) { return find("listSubtitle_" + id)->property("text").toString(); };
        // The texts cover the Czech plural forms: 1 takes položka, 2 and 3 take položky, 5 and 0
        // take položek.
        QCOMPARE(subtitle("watchlist"), QStringLiteral("Váš hlavní Trakt watchlist"));
        QCOMPARE(subtitle("list-1"), QStringLiteral("1 položka"));
        QCOMPARE(subtitle("list-2"), QStringLiteral("2 položky"));
        QCOMPARE(subtitle("list-3"), QStringLiteral("3 položky"));
        QCOMPARE(subtitle("list-4"), QStringLiteral("5 položek"));
        QCOMPARE(subtitle("list-5"), QStringLiteral("0 položek"));
        // The button's name shows the state: removeFrom where the film is already in the list,
        // addTo where it is not.
        QVERIFY(find("removeFrom_list-3") && find("removeFrom_list-4") && find("addTo_list-1") && find("addTo_watchlist"));
        QVERIFY(find("delete_list-5")->isVisible());
        QVERIFY(!find("delete_list-1")->isVisible());
        w.shot("trakt-lists");

        // Adding and removing change the mark and the account, not the count.
        find("addTo_watchlist")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(find("removeFrom_watchlist"));
        // The row keeps the focus across the reload.
        QTRY_COMPARE(w.focusedName(), QStringLiteral("removeFrom_watchlist"));
        // Asks the service rather than the dialog, so a mark that changed without the account
        // would be noticed. No answer counts as an empty list.
        const auto onWatchlist = [&] {
            const QJsonArray items = QCoro::waitFor(trakt.getWatchlist("movies")).value_or(QJsonArray());
            return std::any_of(items.begin(), items.end(), [](const QJsonValue &v) {
                return v["movie"]["ids"]["tmdb"].toInt() == 12103;
            });
        };
        QVERIFY(onWatchlist());
        QMetaObject::invokeMethod(find("removeFrom_list-3"), "activate");
        QTRY_VERIFY(find("addTo_list-3"));
        QCOMPARE(QCoro::waitFor(trakt.getListItems("list-3")).size(), 2);
        QCOMPARE(subtitle("list-3"), QStringLiteral("3 položky"));
        QMetaObject::invokeMethod(find("removeFrom_watchlist"), "activate");
        QTRY_VERIFY(find("addTo_watchlist"));
        QVERIFY(!onWatchlist());

        // Only a name with text creates a list; an empty list can be deleted.
        find("newListName")->setProperty("text", QStringLiteral("   "));
        QMetaObject::invokeMethod(find("createList"), "activate");
        find("newListName")->setProperty("text", QStringLiteral("  Nový  "));
        QMetaObject::invokeMethod(find("createList"), "activate");
        // The next id being list-6, and a total of 6, shows that the name of three spaces created
        // nothing. The second name is stored without its outer spaces.
        QTRY_VERIFY(find("listRow_list-6"));
        QCOMPARE(QCoro::waitFor(trakt.getLists()).size(), 6);
        QCOMPARE(QCoro::waitFor(trakt.getLists()).last()["name"].toString(), QStringLiteral("Nový"));
        QCOMPARE(find("newListName")->property("text").toString(), QString());
        QMetaObject::invokeMethod(find("delete_list-5"), "activate");
        QTRY_VERIFY(!find("listRow_list-5") && find("listRow_list-6"));
        QCOMPARE(QCoro::waitFor(trakt.getLists()).size(), 5);

        // Escape closes the overlay; the search page beneath is as it was.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find("traktListsDialog"));
        QCOMPARE(w.topName(), QStringLiteral("searchScreen"));
        trakt.setTokens(std::nullopt, std::nullopt);
    }

    // The trailer's embed page from the configured address in a web view
    // that exists only while the dialog is open.
    void trailerShowsTheEmbedPageAndFreesTheView()
    {
        openSearch();
        type("kolja");
        QTRY_VERIFY(find("mediaGrid")->isVisible());
        const long before = residentKiB();
        QVERIFY(uitest::openRoute(w.navigator(), "/trailer", {{"videoKey", "abc_123-X"}}));
        QTRY_VERIFY(find("trailerWebView"));
        // A guarded pointer turns null when the item is destroyed, which is how the test sees that
        // the view is really gone and not just hidden.
        QPointer<QQuickItem> web = find("trailerWebView");
        QCOMPARE(web->property("url").toUrl().toString(),
                 qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/youtube/embed/abc_123-X");
        // The title comes from the page itself, so it proves that the page was loaded; starting
        // the engine can be slow, hence the 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("Trailer abc_123-X"), 20000);
        // Mapped to the scene so that scaling by a parent is included. The shape must be 16:9 with
        // a top and left margin of at least 16, half a unit being allowed for rounding.
        const QRectF box = web->mapRectToScene(QRectF(0, 0, web->width(), web->height()));
        QVERIFY(qAbs(box.width() / box.height() - 16.0 / 9.0) < 0.01);
        QVERIFY(box.top() >= 16 - 0.5 && box.left() >= 16 - 0.5);
        QTest::qWait(1500);
        w.shot("trailer");
        const long open = residentKiB();
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find("trailerDialog"));
        QTRY_VERIFY(web.isNull());
        QCOMPARE(w.topName(), QStringLiteral("searchScreen"));
        QCOMPARE(find("searchField")->property("text").toString(), QStringLiteral("kolja"));
        if (figures())
            QTest::qWait(1000); // helper processes settle
        const long closed = residentKiB();
        if (figures())
            qInfo().noquote() << QStringLiteral("Figure: resident memory (with child processes) %1 KiB before the trailer, +%2 KiB open, +%3 KiB after close")
                                 .arg(before).arg(open - before).arg(closed - before);

        // Replacing from an overlay closes it and opens the page above its
        // opener, so Back returns to the opener.
        const int depth = w.depth();
        QVERIFY(uitest::openRoute(w.navigator(), "/trailer", {{"videoKey", "abc"}}));
        QTRY_VERIFY(find("trailerWebView"));
        web = find("trailerWebView");
        QVERIFY(Navigation::instance().replace("/info"));
        QTRY_COMPARE(w.topName(), QStringLiteral("infoPage"));
        // One more than before: the trailer is gone, the search page is still there and the info
        // page lies on it.
        QCOMPARE(w.depth(), depth + 1);
        QTRY_VERIFY(web.isNull() && !find("trailerDialog"));
        QTRY_VERIFY(!w.busy());
        key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("searchScreen"));
    }

    // When the web view reports that it cannot run, the trailer goes to the
    // system browser and the dialog gives way to a message.
    void trailerFallsBackToTheBrowser()
    {
        UrlCatcher browser;
        // The handler catches "http" addresses, which the sandbox is expected to use, so no real
        // browser is started.
        QDesktopServices::setUrlHandler("http", &browser, "open");
        openSearch();
        QVERIFY(uitest::openRoute(w.navigator(), "/trailer", {{"videoKey", "xyz"}}));
        QTRY_VERIFY(find("trailerWebView"));
        QMetaObject::invokeMethod(find("trailerWebView"), "failed", Q_ARG(QString, "render process refused"));
        QTRY_VERIFY(!find("trailerDialog"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/youtube/embed/xyz")});
        QTRY_VERIFY(find("messageText") && find("messageText")->property("text").toString().contains("prohlížeči"));
        QCOMPARE(w.topName(), QStringLiteral("searchScreen"));

        // Run as root with the engine's sandbox on, the engine would abort
        // the whole process: the view is never made, the browser opens.
        if (geteuid() == 0) {
            const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
            // main sets this variable for root; it is taken away to provoke the case and then put
            // back, since trailer views in other tests need it.
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
            QVERIFY(uitest::openRoute(w.navigator(), "/trailer", {{"videoKey", "root"}}));
            QTRY_VERIFY(!find("trailerDialog"));
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
            QTRY_COMPARE(browser.opened.size(), 2);
            QCOMPARE(browser.opened.last(), QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/youtube/embed/root"));
            QCOMPARE(w.topName(), QStringLiteral("searchScreen"));
        }
        QDesktopServices::unsetUrlHandler("http");
    }

    // Figure, not a check (LUMOVKA_FIGURES=1): keystroke to results drawn
    // for a media search.
    void keystrokeToResultsDrawn()
    {
        if (!figures())
            QSKIP("figures only with LUMOVKA_FIGURES=1");
        openSearch();
        QList<qint64> times;
        for (const QString query : {"ko", "pe", "ma", "st", "ho", "le", "ve"}) {
            // Setting the first letter through the property starts a round from the hint state;
            // only the second letter is a real key press and timed.
            find("searchField")->setProperty("text", QString(query.at(0)));
            QTRY_VERIFY(find("searchHint")->isVisible());
            QElapsedTimer clock;
            QSignalSpy frames(w.window, &QQuickWindow::frameSwapped);
            clock.start();
            QTest::keyClick(w.window, query.at(1).toLatin1());
            QTRY_VERIFY(find("mediaGrid")->isVisible() || find("noResults")->isVisible());
            // The visible property changes before anything is painted, so time runs on until the
            // next swapped frame.
            frames.clear();
            QVERIFY(frames.wait(2000));
            times << clock.elapsed();
        }
        std::sort(times.begin(), times.end());
        qInfo().noquote() << QStringLiteral("Figure: keystroke to results drawn, median %1 ms (min %2, max %3)")
                                 .arg(times.at(times.size() / 2)).arg(times.first()).arg(times.last());
    }
};

// main is written out instead of using a QTest macro because the renderer and the engine's
// variable have to be set before the application object exists.
int main(int argc, char **argv)
{
    // The window drawn as the application draws it on this computer (with
    // OpenGL, the trailer's web view shares the window's context).
    // Chromium's own sandbox refuses to run as root.
    lumovka::ui::setUpInterfaceRenderer();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QGuiApplication app(argc, argv);
    SearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SearchTest.moc"
