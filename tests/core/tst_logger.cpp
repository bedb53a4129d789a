#include "AppLogger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class LoggerTest : public QObject
{
    Q_OBJECT

    QString m_appData;

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

private Q_SLOTS:
    void init()
    {
        AppLogger::resetForTests();
        m_appData = QDir::tempPath() + QStringLiteral("/appdata-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        qputenv("APPDATA", m_appData.toUtf8());
    }

    void cleanup()
    {
        qunsetenv("APPDATA");
        QDir(m_appData).removeRecursively();
    }

    void infoBeforeInitIsDropped()
    {
        AppLogger::info(QStringLiteral("too early"));
        QVERIFY(!QFile::exists(m_appData + QStringLiteral("/Lumovka/logs/lumovka.log")));
    }

    void lineFormatAndSingleBanner()
    {
        AppLogger::init();
        AppLogger::init();
        QCOMPARE(AppLogger::logFilePath(), m_appData + QStringLiteral("/Lumovka/logs/lumovka.log"));
        AppLogger::info(QStringLiteral("[Main] hello"));
        AppLogger::error(QStringLiteral("boom"), QStringLiteral("bad thing"), QStringLiteral("#0 frame\n#1 frame"));
        const QStringList lines = QString::fromUtf8(readAll(AppLogger::logFilePath())).split(QLatin1Char('\n'));
        QCOMPARE(lines.filter(QStringLiteral("=== Lumovka session start")).size(), 1);
        const QRegularExpression ts(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?\\] "));
        QVERIFY(lines.value(1).contains(ts));
        QVERIFY(lines.value(1).endsWith(QStringLiteral("] [INFO] [Main] hello")));
        QVERIFY(lines.value(2).endsWith(QStringLiteral("] [ERROR] boom | error: bad thing")));
        QCOMPARE(lines.value(3), QStringLiteral("#0 frame"));
        QCOMPARE(lines.value(4), QStringLiteral("#1 frame"));
    }

    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("exactly 5 MiB") << qint64(5242880) << true;
        QTest::newRow("one byte less") << qint64(5242879) << false;
    }

    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        const QString dir = m_appData + QStringLiteral("/Lumovka/logs");
        QDir().mkpath(dir);
        const QString live = dir + QStringLiteral("/lumovka.log");
        writeFile(live, QByteArray(size, 'x'));
        writeFile(live + QStringLiteral(".1"), "gen1");
        writeFile(live + QStringLiteral(".2"), "gen2");
        writeFile(live + QStringLiteral(".3"), "gen3");
        AppLogger::init();
        const QByteArray now = readAll(live);
        if (rotated) {
            QCOMPARE(QFileInfo(live + QStringLiteral(".1")).size(), size);
            QCOMPARE(readAll(live + QStringLiteral(".2")), QByteArray("gen1"));
            QCOMPARE(readAll(live + QStringLiteral(".3")), QByteArray("gen2"));
            QVERIFY(!QFile::exists(live + QStringLiteral(".4")));
            const QList<QByteArray> lines = now.split('\n');
            QVERIFY(lines.value(0).startsWith("=== Log rotated at "));
            QVERIFY(lines.value(1).startsWith("=== Lumovka session start "));
        } else {
            QCOMPARE(QFileInfo(live).size(), size + now.mid(size).size());
            QVERIFY(now.mid(size).startsWith("=== Lumovka session start "));
            QCOMPARE(readAll(live + QStringLiteral(".1")), QByteArray("gen1"));
        }
    }

    void longSessionRotatesAndAddressesAreMasked()
    {
        AppLogger::init();
        const QString live = AppLogger::logFilePath();
        AppLogger::info(QStringLiteral("[mpv] Failed to open http://karel:tajne@iptv.example/get.php?password=p4ss&x=1"));
        const QByteArray first = readAll(live);
        QVERIFY(first.contains("http://***@iptv.example/get.php?password=***&x=1"));
        QVERIFY(!first.contains("tajne") && !first.contains("p4ss"));
        // Passing 5 MiB while running moves the file aside at once.
        AppLogger::info(QString(5 * 1024 * 1024, QLatin1Char('x')));
        AppLogger::info(QStringLiteral("after"));
        QVERIFY(QFileInfo(live + QStringLiteral(".1")).size() > 5 * 1024 * 1024);
        const QList<QByteArray> lines = readAll(live).split('\n');
        QVERIFY(lines.value(0).startsWith("=== Log rotated at "));
        QVERIFY(lines.value(1).endsWith("] [INFO] after"));
        QCOMPARE(QFileInfo(live).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void withoutAppDataTheLogGoesToThePrivateStateFolder()
    {
        qunsetenv("APPDATA");
        const QString logs = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lumovka/logs");
        QCOMPARE(AppLogger::resolveLogDirectory(), logs);
        QCOMPARE(QFileInfo(logs).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), QFile::Permissions());
    }

    void sharedTempFolderIsPrivateAndRefusesForeignLinks()
    {
        qunsetenv("APPDATA");
        // Only used when the state folder cannot be made.
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", "/proc/self/no-such-folder");
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", state); });
        const QString temp = QDir::tempPath();
        QDir(temp + QStringLiteral("/Lumovka")).removeRecursively();
        QCOMPARE(AppLogger::resolveLogDirectory(), temp + QStringLiteral("/Lumovka/logs"));
        QCOMPARE(QFileInfo(temp + QStringLiteral("/Lumovka/logs")).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFile::Permissions());

        // A symlink planted where the shared folder should be is not followed.
        QDir(temp + QStringLiteral("/Lumovka")).removeRecursively();
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), temp + QStringLiteral("/Lumovka")));
        const QString chosen = AppLogger::resolveLogDirectory();
        QVERIFY2(!chosen.startsWith(temp + QStringLiteral("/Lumovka")), qPrintable(chosen));
        QVERIFY(!QFile::exists(elsewhere.path() + QStringLiteral("/logs")));
        QFile::remove(temp + QStringLiteral("/Lumovka"));
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
