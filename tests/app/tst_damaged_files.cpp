// The user's own files found damaged, foreign, written by a newer version or
// held locked by another program: each is told to the user in Czech, its
// content is kept whole (in place or set aside beside it, never written
// over), and the application goes on.
#include "AppWiring.h"
#include "LiveTvService.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "StorageNotices.h"
#include "TestSupport.h"
#include "WatchedDatabase.h"
#include "WatchedService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The copies a set-aside file leaves beside the original.
QStringList asideCopies(const QString &path)
{
    const QFileInfo info(path);
    QStringList copies;
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        copies << info.dir().filePath(name);
    return copies;
}

// An SQLite file whose schema version is beyond any this build knows.
QByteArray newerDatabase(const char *table)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("newer.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QByteArray sql = QByteArray("CREATE TABLE ") + table + "(id TEXT, future BLOB); INSERT INTO " + table
                           + " VALUES('x', 'y'); PRAGMA user_version = 99;";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return readAll(path);
}

const QByteArray kDiary = QByteArray("Tohle je můj deník, ne databáze.\n").repeated(300);

} // namespace

class DamagedFilesTest : public QObject
{
    Q_OBJECT

    AppProfile anna() const { return ProfileService::instance().profiles().value(0); }

private slots:
    void initTestCase()
    {
        const QJsonArray list{QJsonObject{{"id", "anna"}, {"name", "Anna"}, {"createdAt", "2026-01-01T10:00:00"},
                                          {"traktUsername", "anna"}}};
        QDir().mkpath(QFileInfo(ProfileService::instance().profilesFilePath()).absolutePath());
        writeAll(ProfileService::instance().profilesFilePath(), QJsonDocument(list).toJson());
        AppWiring::wire();
        TestSupport::wait(SettingsService::instance().init());
        TestSupport::wait(ProfileService::instance().init());
        QCOMPARE(ProfileService::instance().profiles().size(), 1);
    }

    void init() { StorageNotices::instance().takePending(); }

    void damagedFileAtProfileSwitch_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QString>("notice");
        QTest::newRow("settings, torn") << "settings.json" << QByteArray("{\"ui_scale\": 2.") << true
                                        << "Nastavení profilu bylo poškozené";
        QTest::newRow("settings, not an object") << "settings.json" << QByteArray("[1, 2]") << true
                                                 << "Nastavení profilu bylo poškozené";
        QTest::newRow("history, not a database") << "watched.db" << kDiary << false << "historie sledování";
        QTest::newRow("history, newer version") << "watched.db" << newerDatabase("watched_items") << false
                                                << "z novější verze";
        QTest::newRow("guide, not a database") << "epg.db" << kDiary << true << "programového průvodce";
        QTest::newRow("guide, newer version") << "epg.db" << newerDatabase("epg") << true << "programového průvodce";
    }

    void damagedFileAtProfileSwitch()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, setAside);
        QFETCH(QString, notice);
        const QString folder = ProfileService::instance().folderFor(anna());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(file);
        writeAll(path, content);

        QSignalSpy switched(&ProfileService::instance(), &ProfileService::currentProfileChanged);
        // The profile opens whatever its files hold.
        TestSupport::wait(ProfileService::instance().selectProfile(anna()));
        QCOMPARE(switched.size(), 1);
        if (file == QLatin1String("epg.db"))
            QVERIFY(LiveTvService::instance().openDatabase(path));

        // The history reports from its own thread: its notice may land a
        // moment after the switch has finished.
        QString told;
        const auto heard = [&] {
            told += StorageNotices::instance().takePending().join(QLatin1Char('\n'));
            return told.contains(notice, Qt::CaseInsensitive);
        };
        QTRY_VERIFY2(heard(), qPrintable(told));
        const QStringList copies = asideCopies(path);
        if (setAside) {
            QCOMPARE(copies.size(), 1);
            QCOMPARE(readAll(copies.first()), content);
        } else {
            QVERIFY(copies.isEmpty());
            QCOMPARE(readAll(path), content);
            QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        }

        // The application goes on, and what it writes next leaves the kept
        // content alone.
        QVERIFY(TestSupport::wait(SettingsService::instance().setAutoUiScale(false)));
        QCOMPARE(SettingsService::instance().autoUiScale(), false);
        if (setAside)
            QCOMPARE(readAll(asideCopies(path).value(0)), content);
        else
            QCOMPARE(readAll(path), content);
        // A second switch to the same damaged history says nothing new.
        if (file == QLatin1String("watched.db")) {
            TestSupport::wait(ProfileService::instance().selectProfile(anna()));
            QVERIFY(StorageNotices::instance().takePending().isEmpty());
        }
    }

    // profiles.json torn at start: the list is set aside, the user is told,
    // and adding a profile afterwards writes a new list beside the kept one.
    void damagedProfileListAtStart()
    {
        const QString path = ProfileService::instance().profilesFilePath();
        const QByteArray torn = readAll(path).left(40);
        writeAll(path, torn);
        TestSupport::wait(ProfileService::instance().init());
        QVERIFY(ProfileService::instance().profiles().isEmpty());
        const QString told = StorageNotices::instance().takePending().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("Seznam profilů byl poškozený")), qPrintable(told));
        QCOMPARE(asideCopies(path).size(), 1);
        QVERIFY(TestSupport::wait(ProfileService::instance().removeProfile(QStringLiteral("nobody"))));
        QCOMPARE(QJsonDocument::fromJson(readAll(path)).array().size(), 0);
        QCOMPARE(readAll(asideCopies(path).value(0)), torn);
        // Back to the usual list for the other cases.
        initTestCase();
    }

    // Another program holds the history's write lock: a write waits for it
    // and goes through once the lock is gone; when the lock outlasts the
    // patience, the write is refused and the user told, and nothing already
    // stored is touched.
    void lockedHistoryWaitsThenReports_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("written");
        QTest::newRow("released within the patience") << 1000 << true;
        QTest::newRow("held past the patience") << 3000 << false;
    }

    void lockedHistoryWaitsThenReports()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, written);
        QTemporaryDir dir;
        WatchedDatabase db;
        db.setLockPatience(std::chrono::milliseconds(written ? 5000 : 1000));
        TestSupport::wait(db.init(dir.path()));
        TestSupport::wait(db.insertWatchedItem(WatchedItem::movie(1, QStringLiteral("Pelíšky"), std::nullopt,
                                                               WatchedStatus::InProgress, 0.3)));
        std::promise<void> locked;
        std::thread other([&, path = db.filePath().toUtf8()] {
            sqlite3 *conn = nullptr;
            sqlite3_open(path.constData(), &conn);
            sqlite3_exec(conn, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(conn);
        });
        locked.get_future().wait();
        const WatchedItem second = WatchedItem::movie(2, QStringLiteral("Kolja"), std::nullopt,
                                                      WatchedStatus::InProgress, 0.5);
        bool ok = true;
        try {
            TestSupport::wait(db.insertWatchedItem(second));
        } catch (const std::exception &) {
            ok = false;
        }
        other.join();
        QCOMPARE(ok, written);
        // The notice comes over from the history's worker thread.
        QString told;
        const auto heard = [&] {
            told += StorageNotices::instance().takePending().join(QLatin1Char('\n'));
            return told.contains(QStringLiteral("používá jiný program"));
        };
        if (written) {
            QCoreApplication::processEvents();
            QVERIFY2(!heard(), qPrintable(told));
        } else {
            QTRY_VERIFY2(heard(), qPrintable(told));
        }
        QVERIFY(TestSupport::wait(db.getMovieWatchedItem(1)));
        // Once the other program lets go, the same write goes through.
        if (!written)
            TestSupport::wait(db.insertWatchedItem(second));
        QVERIFY(TestSupport::wait(db.getMovieWatchedItem(2)));
        QCOMPARE(TestSupport::wait(db.integrityCheck()), QStringLiteral("ok"));
    }

    // Another program keeps the history locked for 10 s while the player
    // saves its position twice: the saves wait off the interface's thread,
    // whose event loop keeps turning, and both land, in order, once the lock
    // is gone; a read asked for after them sees the second.
    void lockedHistoryLeavesTheInterfaceRunning()
    {
        QTemporaryDir dir;
        WatchedDatabase db;
        WatchedService service(&db);
        TestSupport::wait(service.switchProfile(dir.path()));
        const WatchedItem film = TestSupport::wait(service.createOrUpdateMovieItem(QStringLiteral("Pelíšky"), 1));

        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold-lock"), db.filePath(), QStringLiteral("10000")});
        QVERIFY(other.waitForReadyRead(20000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("locked"));

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this,
                [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();

        QElapsedTimer saving;
        saving.start();
        QCoro::Task<WatchedItem> first = service.updateProgress(film.id, 2000, 0.30);
        QCoro::Task<WatchedItem> second = service.updateProgress(film.id, 4000, 0.60);
        QCoro::Task<std::optional<WatchedItem>> read = db.getWatchedItem(film.id);
        QCOMPARE(TestSupport::wait(std::move(first)).progress, 0.30);
        QCOMPARE(TestSupport::wait(std::move(second)).progress, 0.60);
        const std::optional<WatchedItem> stored = TestSupport::wait(std::move(read));
        ticker.stop();
        QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);

        // The saves really waited for the lock (held 10 s from before they
        // were asked for) rather than failing or skipping it.
        QVERIFY2(saving.elapsed() >= 9000, qPrintable(QString::number(saving.elapsed())));
        qInfo("longest pause of the event loop while the history was locked: %lld ms", longestGap);
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY(stored);
        QCOMPARE(stored->progress, 0.60);
        QVERIFY(stored->watchedDuration == 4000);
        const QList<SyncQueueItem> queue = TestSupport::wait(db.getSyncQueue());
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().payload.value(QStringLiteral("progress")).toInt(), 60);
        QCoreApplication::processEvents();
        QVERIFY(!StorageNotices::instance().takePending().join(QLatin1Char('\n')).contains(
            QStringLiteral("používá jiný program")));
    }
};

// The other program of the lock cases: holds the history's write lock for
// the given time, then lets go.
int holdLock(const char *path, int ms)
{
    sqlite3 *conn = nullptr;
    if (sqlite3_open(path, &conn) != SQLITE_OK || sqlite3_exec(conn, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int rc = sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(conn);
    return rc == SQLITE_OK ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    DamagedFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_damaged_files.moc"
