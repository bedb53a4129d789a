// Where the application keeps its files on a Linux desktop, and the single
// running instance: a second start brings the first window to the front and
// leaves without touching anything.
#include "Paths.h"
#include "PreferenceStore.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The tests read their folders from environment variables, and the processes they start inherit
// the same environment. A change to a variable or to the shared PreferenceStore therefore reaches
// later tests unless it is undone.
class DesktopSessionTest : public QObject
{
    Q_OBJECT

    static QString home() { return qEnvironmentVariable("HOME"); }
    static QString logPath() { return Paths::stateDir() + QStringLiteral("/logs/lumovka.log"); }
    // A log that cannot be opened reads as empty text, so the polling checks simply go on waiting
    // until the application has created it.
    static QString readLog()
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QString appPath() { return qEnvironmentVariable("LUMOVKA_BUILD_DIR") + QStringLiteral("/src/app/lumovka"); }

private Q_SLOTS:
    // The rows pin down the order of choice: environment variable, then preference, then an older
    // install in the documents folder, then the XDG folder. Rows set a lower choice beside a
    // higher one to show which wins, and relative paths in the first two fall through to the XDG
    // folder.
    void dataFolder_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<bool>("legacyProfiles");
        QTest::addColumn<QString>("expected");
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString moved = qEnvironmentVariable("LUMOVKA_TEST_ROOT") + "/moved";
        QTest::newRow("XDG data folder") << QString() << QString() << false << data + "/lumovka";
        QTest::newRow("older install in documents") << QString() << QString() << true << home() + "/Documents/lumovka_data";
        QTest::newRow("preference") << QString() << moved + "/pref" << true << moved + "/pref";
        QTest::newRow("environment over preference") << moved + "/env" << moved + "/pref" << false << moved + "/env";
        QTest::newRow("relative values ignored") << QString("relative") << QString("also/relative") << false << data + "/lumovka";
    }

    void dataFolder()
    {
        QFETCH(QString, env);
        QFETCH(QString, preference);
        QFETCH(bool, legacyProfiles);
        QFETCH(QString, expected);
        const QString legacy = home() + "/Documents/lumovka_data";
        // Clears what an earlier row may have left, so the older install exists only when this row
        // asks for it.
        QDir(legacy).removeRecursively();
        if (legacyProfiles) {
            QVERIFY(QDir().mkpath(legacy));
            QFile f(legacy + "/profiles.json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[]");
        }
        // An empty column means the variable is absent, not set to an empty string.
        if (env.isEmpty())
            qunsetenv("LUMOVKA_DATA_DIR");
        else
            qputenv("LUMOVKA_DATA_DIR", env.toUtf8());
        auto &prefs = PreferenceStore::instance();
        if (preference.isEmpty())
            prefs.remove("data_folder");
        else
            QVERIFY(prefs.setString("data_folder", preference));

        // Rows expect different folders within one process, so dataRoot() has to follow the
        // current variable and preference instead of keeping its first answer.
        QCOMPARE(Paths::dataRoot(), expected);
        // This test creates no folder but the older install's, so the others are expected to exist
        // as a result of the call above.
        QVERIFY(QFileInfo(expected).isDir());
        // The mask keeps just the read bits of group and others, and none may be left: mode 0700
        // passes, 0750 fails on the group bit.
        QCOMPARE(QFileInfo(expected).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Applications started by a later test would inherit this variable and use the row's
        // folder.
        qunsetenv("LUMOVKA_DATA_DIR");
        prefs.remove("data_folder");
        QDir(legacy).removeRecursively();
    }

    // One socket per data folder; a socket file left by a crash does not
    // keep the next start from running.
    void socketPerDataFolderAndStaleSocketTakenOver()
    {
        QVERIFY(SingleInstance::socketPath("/a/data") != SingleInstance::socketPath("/b/data"));
        // A trailing slash names the same folder, so it must not lead to a second socket and a
        // second instance.
        QCOMPARE(SingleInstance::socketPath("/a/data/"), SingleInstance::socketPath("/a/data"));
        QVERIFY(SingleInstance::socketPath("/a/data").startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));

        const QString key = qEnvironmentVariable("LUMOVKA_TEST_ROOT") + "/stale";
        // An ordinary file with nobody listening occupies the socket's path, and claim() has to
        // succeed in spite of it.
        QFile leftover(SingleInstance::socketPath(key));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance instance(key);
        QVERIFY(instance.claim());
        QVERIFY(QFileInfo(SingleInstance::socketPath(key)).permissions() & QFile::ReadOwner);
        QCOMPARE(QFileInfo(SingleInstance::socketPath(key)).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    }

    // The real application, started twice with the same data folder.
    void secondStartRaisesTheFirstAndLeaves()
    {
        // The counts below cover the whole log, so it must hold nothing from earlier runs.
        QFile::remove(logPath());
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(appPath());
        QVERIFY(first.waitForStarted());
        // Waits for the first screen so that the second start meets an instance that is already up
        // and has a window to raise.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("[Main] First screen: "), 60000);

        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        // Connected before start(), so even a very quick exit is recorded.
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(appPath());
        QVERIFY(finished.wait(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("already running"));
        // The first process writes this line on its own schedule, possibly after the second has
        // exited, so the log is polled instead of read once.
        QTRY_VERIFY(readLog().contains("[Main] Second start: window brought to the front"));
        // The second start never opened the log (nor anything else).
        QCOMPARE(readLog().count("[Main] Logger initialized"), 1);
        // Being raised must not end the first instance.
        QCOMPARE(first.state(), QProcess::Running);

        // A different data folder is a different instance.
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the data folder differs; the rest of the environment is inherited.
        env.insert("LUMOVKA_DATA_DIR", qEnvironmentVariable("LUMOVKA_TEST_ROOT") + "/other-data");
        other.setProcessEnvironment(env);
        other.start(appPath());
        QVERIFY(other.waitForStarted());
        // The log lies under the state folder, not the data folder, so both instances write to the
        // same file. The count goes from 1 to 2, which also shows that the new instance did not
        // erase the earlier lines.
        QTRY_COMPARE_WITH_TIMEOUT(readLog().count("[Main] Logger initialized"), 2, 30000);
        QCOMPARE(other.state(), QProcess::Running);
        other.terminate();
        QVERIFY(other.waitForFinished(10000));

        // Each process is asked to end and waited for, so that none outlives the test.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(DesktopSessionTest)
#include "tst_desktop_session.moc"
