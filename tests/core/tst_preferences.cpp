#include "AtomicFile.h"
#include "JsonText.h"
#include "PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// In writer mode (used by the crash test) this program rewrites a
// preference file and a JSON document as fast as it can until killed.
static int runWriter(const QString &dir)
{
    PreferenceStore store(dir + QStringLiteral("/preferences.json"));
    const QByteArray big(64 * 1024, 'p');
    for (qint64 i = 0;; ++i) {
        store.setString(QStringLiteral("payload"), QString::fromLatin1(big) + QString::number(i));
        store.setInt(QStringLiteral("counter"), i);
        AtomicFile::write(dir + QStringLiteral("/profiles.json"),
                          "[{\"id\":\"" + QByteArray::number(i) + "\",\"pad\":\"" + big + "\"}]");
    }
}

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class PreferencesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirTypeAcrossRestart()
    {
        const QString path = QDir::tempPath() + QStringLiteral("/prefs-types.json");
        {
            PreferenceStore store(path);
            QVERIFY(store.setBool(QStringLiteral("b"), true));
            QVERIFY(store.setInt(QStringLiteral("i"), 0xAA000000LL));
            QVERIFY(store.setDouble(QStringLiteral("d"), 1.0));
            QVERIFY(store.setString(QStringLiteral("s"), QStringLiteral("Pelíšky")));
            QVERIFY(store.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QStringLiteral("{\"x\":1}")}));
            QVERIFY(!store.setValue(QStringLiteral("bad"), QVariant::fromValue(QPoint(1, 2))));
        }
        PreferenceStore reopened(path);
        QCOMPARE(reopened.typeOf(QStringLiteral("d")), PreferenceStore::Type::Double);
        QCOMPARE(reopened.getDouble(QStringLiteral("d")), std::optional<double>(1.0));
        QVERIFY(!reopened.getInt(QStringLiteral("d")));
        QCOMPARE(reopened.getInt(QStringLiteral("i")), std::optional<qint64>(0xAA000000LL));
        QCOMPARE(reopened.getBool(QStringLiteral("b")), std::optional<bool>(true));
        QCOMPARE(reopened.getString(QStringLiteral("s")), std::optional<QString>(QStringLiteral("Pelíšky")));
        QCOMPARE(reopened.getStringList(QStringLiteral("l"))->value(1), QStringLiteral("{\"x\":1}"));
        QVERIFY(!reopened.contains(QStringLiteral("bad")));
        QVERIFY(reopened.remove(QStringLiteral("s")));
        QVERIFY(!PreferenceStore(path).contains(QStringLiteral("s")));
    }

    void corruptFileIsSetAsideNotOverwritten()
    {
        const QString path = QDir::tempPath() + QStringLiteral("/prefs-corrupt.json");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"entries\": {\"ui_scale\": ");
        }
        PreferenceStore store(path);
        QVERIFY(store.keys().isEmpty());
        const QStringList aside = QDir(QDir::tempPath()).entryList({QStringLiteral("prefs-corrupt.json.damaged-*")});
        QCOMPARE(aside.size(), 1);
    }

    // A disk that fills up mid-write (a file size limit in a child process,
    // with SIGXFSZ ignored so that writes fail with EFBIG): every rewrite
    // reports the failure and the previous file stays whole.
    void writeThatDoesNotFitKeepsThePreviousFile()
    {
        const QString dir = QDir::tempPath() + QStringLiteral("/full");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const QString prefs = dir + QStringLiteral("/preferences.json");
        const QString other = dir + QStringLiteral("/profiles.json");
        {
            PreferenceStore store(prefs);
            QVERIFY(store.setString(QStringLiteral("name"), QStringLiteral("Pelíšky")));
            QVERIFY(AtomicFile::write(other, "[{\"id\":\"a\"}]"));
        }
        const QByteArray prefsBefore = readAll(prefs);
        const QByteArray otherBefore = readAll(other);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 * 1024, 16 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            const QByteArray big(256 * 1024, 'x');
            PreferenceStore store(prefs);
            int code = 0;
            if (store.setString(QStringLiteral("name"), QString::fromLatin1(big)))
                code |= 1; // reported success
            if (store.getString(QStringLiteral("name")) != QStringLiteral("Pelíšky"))
                code |= 2; // the value in memory no longer matches the file
            QString error;
            if (AtomicFile::write(other, big, &error) || error.isEmpty())
                code |= 4;
            _exit(code);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readAll(prefs), prefsBefore);
        QCOMPARE(readAll(other), otherBefore);
        // No half-written temporary file is left beside them.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({QStringLiteral("preferences.json"), QStringLiteral("profiles.json")}));
    }

    void doublesKeepAFractionInJsonText()
    {
        const QVariantMap o{{QStringLiteral("d"), 1.0}, {QStringLiteral("i"), qint64(1)}, {QStringLiteral("f"), 0.1}};
        const QByteArray text = JsonText::serializeVariant(QVariant(o), false);
        QCOMPARE(text, QByteArray("{\"d\":1.0,\"f\":0.1,\"i\":1}"));
        const QVariantMap back = JsonText::parse(text).toMap();
        QCOMPARE(back.value(QStringLiteral("d")).toDouble(), 1.0);
        QCOMPARE(back.value(QStringLiteral("i")).typeId(), int(QMetaType::LongLong));
    }

    void killedWriterNeverLeavesATornFile()
    {
        const QString dir = QDir::tempPath() + QStringLiteral("/crash");
        QDir().mkpath(dir);
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.setProgram(QCoreApplication::applicationFilePath());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LUMOVKA_TEST_WRITER"), dir);
            writer.setProcessEnvironment(env);
            writer.start();
            QVERIFY(writer.waitForStarted());
            QTest::qWait(30 + int(QRandomGenerator::global()->bounded(120)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            writer.waitForFinished();

            PreferenceStore store(dir + QStringLiteral("/preferences.json"));
            QVERIFY2(QDir(dir).entryList({QStringLiteral("preferences.json.damaged-*")}).isEmpty(), "torn preference file");
            if (store.contains(QStringLiteral("counter")))
                QVERIFY(store.getString(QStringLiteral("payload")).has_value());
            QFile profiles(dir + QStringLiteral("/profiles.json"));
            if (profiles.open(QIODevice::ReadOnly))
                QVERIFY2(QJsonDocument::fromJson(profiles.readAll()).isArray(), "torn profiles file");
        }
    }
};

int main(int argc, char **argv)
{
    const QByteArray writerDir = qgetenv("LUMOVKA_TEST_WRITER");
    if (!writerDir.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(writerDir));
    }
    QCoreApplication app(argc, argv);
    PreferencesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preferences.moc"
