// Faults of the network and of the services, injected by the sandbox while
// the real window runs with the application's wiring: time-outs fire, the
// window keeps drawing and answering keys, the user gets a Czech message,
// and queued Trakt changes survive every fault and are sent once after it.
// Each fault's longest gap between two frames (the window is asked for a
// frame every 16 ms) is printed as "FAULT <name>: longest frame gap <n> ms".
#include "AppConfig.h"
#include "TraktQueueSender.h"
#include "TraktService.h"
#include "TraktTestSupport.h"
#include "UiTestSupport.h"
#include "WatchedService.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <mutex>

namespace {

// The longest time between two frames the window put on screen.
class FrameGaps
{
public:
    explicit FrameGaps(QQuickWindow *window) : m_window(window)
    {
        // frameSwapped comes from the render thread.
        m_connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { frame(); },
                                        Qt::DirectConnection);
        m_ticker.setInterval(16);
        QObject::connect(&m_ticker, &QTimer::timeout, window, [window] { window->update(); });
        std::lock_guard lock(m_mutex);
        m_clock.start();
        m_last = 0;
        m_ticker.start();
    }
    ~FrameGaps() { QObject::disconnect(m_connection); }

    qint64 longest()
    {
        std::lock_guard lock(m_mutex);
        return std::max(m_longest, m_clock.elapsed() - m_last);
    }
    int frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    void frame()
    {
        std::lock_guard lock(m_mutex);
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_frames;
    }

    QQuickWindow *m_window;
    QMetaObject::Connection m_connection;
    QTimer m_ticker;
    std::mutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_frames = 0;
};

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void setBase(const char *variable, const QString &value)
{
    qputenv(variable, value.toUtf8());
    AppConfig::reload();
}

// Far above any frame under load (and the sanitizers), far below the
// client's time-out that a blocking wait would show.
constexpr qint64 kFreezeLimitMs = 5000;
} // namespace

class NetworkFaultsTest : public QObject
{
    Q_OBJECT
    uitest::Window w;
    QString m_tmdbBase;
    QString m_traktBase;

    QQuickItem *find(const QString &name) { return w.find(name); }

    void openHome()
    {
        uitest::writeProfiles(2);
        w.load("profiles");
        QTRY_VERIFY(find("profileCard_Divák 1"));
        find("profileCard_Divák 1")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.topName() == "homeScreen" && !w.busy(), 10000);
    }

    // The page of one film; its details controller.
    QObject *openFilm(int tmdbId)
    {
        if (!uitest::openRoute(w.navigator(), "/movie", {{"tmdbId", tmdbId}}))
            return nullptr;
        QQuickItem *page = w.top();
        return page && page->objectName() == "movieDetailScreen" ? page->property("details").value<QObject *>() : nullptr;
    }

    // Pressing arrows on the home screen moves the focus.
    bool homeAnswersKeys()
    {
        const QString before = w.focusedName();
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            w.key(k);
            if (QTest::qWaitFor([&] { return w.focusedName() != before; }, 1000))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(uitest::prepareSandboxServices());
        TraktQueueSender::instance().stopPeriodicSync();
        m_tmdbBase = qEnvironmentVariable("LUMOVKA_TMDB_API_BASE");
        m_traktBase = qEnvironmentVariable("LUMOVKA_TRAKT_API_BASE");
        openHome();
        QVERIFY(!QTest::currentTestFailed());
    }

    void cleanupTestCase() { w.reset(); }

    void init()
    {
        uitest::sandboxAdmin("/admin/fault/clear");
        setBase("LUMOVKA_TMDB_API_BASE", m_tmdbBase);
        setBase("LUMOVKA_TRAKT_API_BASE", m_traktBase);
    }

    void filmPageUnderFaults_data()
    {
        QTest::addColumn<int>("tmdbId");
        QTest::addColumn<QJsonObject>("fault");   // for /admin/fault, "path" added here
        QTest::addColumn<QString>("tmdbBase");    // another address for TMDB, or none
        QTest::addColumn<QString>("message");     // part of what the page says

        const QJsonObject none;
        QTest::newRow("stalled reply") << 603 << QJsonObject{{"mode", "stall"}, {"stallMs", 120000}, {"count", 2}}
                                       << QString() << "Server neodpověděl včas";
        QTest::newRow("truncated body") << 550 << QJsonObject{{"mode", "truncate"}, {"count", 3}} << QString()
                                        << "Server ukončil spojení";
        QTest::newRow("dropped connection") << 155 << QJsonObject{{"mode", "drop"}, {"count", 3}} << QString()
                                            << "Server ukončil spojení";
        QTest::newRow("5xx burst") << 27205 << QJsonObject{{"status", 503}, {"count", 5}} << QString() << "503";
        QTest::newRow("429 storm with Retry-After")
            << 157336 << QJsonObject{{"status", 429}, {"retryAfter", 1}, {"count", 50}} << QString() << "429";
        QTest::newRow("refused connection") << 13 << none
                                            << QStringLiteral("http://127.0.0.1:%1/tmdb/3").arg(closedPort())
                                            << "Server odmítl spojení";
        QTest::newRow("unknown host (DNS)") << 680 << none << "http://tmdb.lumovka.invalid/tmdb/3"
                                            << "Server se nepodařilo najít";
    }

    void filmPageUnderFaults()
    {
        QFETCH(int, tmdbId);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, tmdbBase);
        QFETCH(QString, message);
        const bool stall = fault.value("mode").toString() == u"stall";
        if (!fault.isEmpty()) {
            fault.insert("path", QStringLiteral("^/tmdb/3/movie/%1$").arg(tmdbId));
            QVERIFY(uitest::sandboxAdmin("/admin/fault", fault));
        }
        if (!tmdbBase.isEmpty())
            setBase("LUMOVKA_TMDB_API_BASE", tmdbBase);

        QObject *details = openFilm(tmdbId);
        QVERIFY(details);
        // From the page on screen to its message: the time the reply is awaited.
        FrameGaps gaps(w.window);
        if (stall) {
            // While the reply hangs the user leaves the page and goes on at home.
            QTRY_VERIFY(details->property("loading").toBool());
            w.key(Qt::Key_Escape);
            QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
            QVERIFY(homeAnswersKeys());
            details = openFilm(tmdbId);
            QVERIFY(details);
        }
        // The time-out of a stall is the client's own (20 s).
        QTRY_VERIFY_WITH_TIMEOUT(!details->property("errorText").toString().isEmpty(), 40000);
        const QQuickItem *error = find("detailError");
        QVERIFY(error && error->isVisible());
        // Nothing of the page is drawn over the message: only the way back.
        const QQuickItem *recommendations = find("recommendations");
        QVERIFY(!recommendations || !recommendations->isVisible());
        const QString shown = error->property("text").toString();
        QVERIFY2(shown.startsWith("Chyba: ") && shown.contains(message), qPrintable(shown));
        w.shot(QStringLiteral("fault-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        const qint64 longest = gaps.longest();
        qInfo().noquote() << QStringLiteral("FAULT %1: longest frame gap %2 ms over %3 frames")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(longest)
                                 .arg(gaps.frames());
        QVERIFY2(longest < kFreezeLimitMs, qPrintable(QString::number(longest)));

        // The fault over, the same page loads.
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
        uitest::sandboxAdmin("/admin/fault/clear");
        setBase("LUMOVKA_TMDB_API_BASE", m_tmdbBase);
        details = openFilm(tmdbId);
        QVERIFY(details);
        QTRY_VERIFY_WITH_TIMEOUT(details->property("loaded").toBool(), 10000);
        QVERIFY(details->property("errorText").toString().isEmpty());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
    }

    void queuedTraktChangesSurviveFaults()
    {
        WatchedService &watched = WatchedService::instance();
        TraktQueueSender &sender = TraktQueueSender::instance();
        TraktService &trakt = TraktService::instance();
        Sandbox::call("POST", "/admin/trakt/reset");
        const QJsonObject tokens = Sandbox::tokens("jana_novakova");
        trakt.setTokens(tokens.value("access_token").toString(), tokens.value("refresh_token").toString());
        // A film watched to the end and one half seen, queued for Trakt.
        const WatchedItem done = wait(watched.createOrUpdateMovieItem("Matrix", 603, {}, 0.3,
                                                                      QJsonObject{{"trakt", 6031}, {"tmdb", 603}}));
        wait(watched.markAsWatched(done.id));
        wait(watched.createOrUpdateMovieItem("Klub rváčů", 550, {}, 0.5, QJsonObject{{"trakt", 5501}, {"tmdb", 550}}));
        const QList<SyncQueueItem> queued = wait(watched.getSyncQueue());
        QVERIFY(!queued.isEmpty());
        Sandbox::clearRequests();

        struct Fault
        {
            QString name;
            QList<QJsonObject> faults;
            QString traktBase;
        };
        const QString anyTrakt = QStringLiteral("^/trakt/(sync|scrobble)/");
        const QJsonObject rateLimited{{"path", anyTrakt}, {"status", 429}, {"retryAfter", 1},
                                      {"count", 1 + TraktService::kMaxRateLimitRetries}};
        const QJsonObject unavailable{{"path", anyTrakt}, {"status", 503}, {"count", 5}};
        const QJsonObject dropped{{"path", anyTrakt}, {"mode", "drop"}, {"count", 5}};
        const QJsonObject unauthorized{{"path", anyTrakt}, {"status", 401}, {"count", 5}};
        const QJsonObject refreshRefused{{"path", "^/trakt/oauth/token$"}, {"status", 401}, {"count", 5}};
        const QList<Fault> faults{
            {QStringLiteral("429 storm with Retry-After"), {rateLimited}, {}},
            {QStringLiteral("5xx burst"), {unavailable}, {}},
            {QStringLiteral("dropped connection"), {dropped}, {}},
            {QStringLiteral("401 with a failing refresh"), {unauthorized, refreshRefused}, {}},
            {QStringLiteral("refused connection"), {}, QStringLiteral("http://127.0.0.1:%1/trakt").arg(closedPort())},
            {QStringLiteral("unknown host (DNS)"), {}, QStringLiteral("http://trakt.lumovka.invalid/trakt")},
        };
        for (const Fault &f : faults) {
            uitest::sandboxAdmin("/admin/fault/clear");
            for (const QJsonObject &fault : f.faults)
                QVERIFY(uitest::sandboxAdmin("/admin/fault", fault));
            setBase("LUMOVKA_TRAKT_API_BASE", f.traktBase.isEmpty() ? m_traktBase : f.traktBase);
            FrameGaps gaps(w.window);
            wait(sender.forceSyncNow());
            QVERIFY2(homeAnswersKeys(), qPrintable(f.name));
            qInfo().noquote() << QStringLiteral("FAULT Trakt queue, %1: longest frame gap %2 ms").arg(f.name).arg(gaps.longest());
            QVERIFY2(gaps.longest() < kFreezeLimitMs, qPrintable(f.name));
            // Nothing was lost and no attempt was used up.
            const QList<SyncQueueItem> now = wait(watched.getSyncQueue());
            QCOMPARE(now.size(), queued.size());
            for (int i = 0; i < now.size(); ++i) {
                QCOMPARE(now[i].id, queued[i].id);
                QCOMPARE(now[i].retryCount, 0);
            }
            QVERIFY2(trakt.isAuthenticated(), qPrintable(f.name));
        }
        QVERIFY(Sandbox::received().value("history").toArray().isEmpty());

        // Recovered: each change reaches Trakt once, and only once.
        uitest::sandboxAdmin("/admin/fault/clear");
        setBase("LUMOVKA_TRAKT_API_BASE", m_traktBase);
        wait(sender.forceSyncNow());
        QVERIFY(wait(watched.getSyncQueue()).isEmpty());
        wait(sender.forceSyncNow());
        const QJsonObject received = Sandbox::received();
        const QJsonArray history = received.value("history").toArray();
        QCOMPARE(history.size(), 1);
        const QJsonArray movies = history.first().toObject().value("body").toObject().value("movies").toArray();
        QCOMPARE(movies.size(), 1);
        QCOMPARE(movies.first().toObject().value("ids").toObject().value("trakt").toInt(), 6031);
        const QJsonArray scrobbles = received.value("scrobble").toArray();
        QCOMPARE(scrobbles.size(), 1);
        QCOMPARE(scrobbles.first().toObject().value("body").toObject().value("movie").toObject()
                     .value("ids").toObject().value("trakt").toInt(), 5501);
    }
};

QTEST_MAIN(NetworkFaultsTest)
#include "tst_network_faults.moc"
