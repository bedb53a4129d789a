// A writer process is killed with SIGKILL at random moments; every reopened
// database must be sound and hold every change the writer saw committed.
#include "WatchedDatabase.h"

#include "TestSupport.h"

using TestSupport::wait;
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestWatchedCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The folder and both collections outlive the rounds, so each reopened database is checked
    // against the reports of all rounds so far, not just the latest. A record committed in round 1
    // and lost by the kill in round 5 still fails the test.
    void killedWriterLosesNothing()
    {
        QTemporaryDir dir;
        QHash<QString, double> lastProgress;
        QSet<QString> watched;
        // A fresh seed each run moves the kill moments around. The wait drawn below is 20 to 399
        // ms, as the upper bound is exclusive.
        QRandomGenerator rng(QRandomGenerator::global()->generate());
        // bench/history-kills runs many more rounds than CTest's 8.
        const int rounds = qEnvironmentVariableIntValue("LUMOVKA_KILL_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("LUMOVKA_KILL_ROUNDS")
                               : 8;
        int checked = 0;
        for (int round = 1; round <= rounds; ++round) {
            QProcess writer;
            writer.setProgram(QStringLiteral(HISTORY_CRASH_WRITER));
            writer.setArguments({dir.path(), QString::number(round)});
            writer.setProcessChannelMode(QProcess::SeparateChannels);
            writer.start();
            QVERIFY(writer.waitForStarted());
            // Killing starts only after the first output, so at least one commit has been reported
            // and the delay is not spent on the writer's startup.
            QVERIFY2(writer.waitForReadyRead(20000), "the writer reported nothing");
            // Let it run for a random while, then kill it mid-write.
            QTest::qWait(int(rng.bounded(20, 400)));
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished(10000));

            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            int reports = 0;
            for (const QByteArray &line : lines) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.value(0) == "P" && parts.size() == 3) {
                    // A later line for the same film overwrites the earlier one. That keeps the
                    // highest value, because the writer's progress starts at 0.01 in round 1 and
                    // 0.02 in round 2 and rises within a round.
                    lastProgress[QString::fromLatin1(parts[1])] = parts[2].toDouble();
                    ++reports;
                } else if (parts.value(0) == "W" && parts.size() == 2) {
                    watched.insert(QString::fromLatin1(parts[1]));
                }
            }
            // Without a single progress report the checks below could pass on an empty map.
            QVERIFY(reports > 0);

            WatchedDatabase db;
            wait(db.init(dir.path()));
            QCOMPARE(wait(db.integrityCheck()), QStringLiteral("ok"));
            for (auto it = lastProgress.begin(); it != lastProgress.end(); ++it) {
                const auto item = wait(db.getWatchedItem(it.key()));
                QVERIFY2(item, qPrintable(it.key()));
                // Never older than the last committed report (a later write
                // may have landed before the kill).
                QVERIFY2(item->progress >= it.value() - 1e-12,
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(it.key()).arg(item->progress).arg(it.value())));
            }
            // Marking as watched has to leave two traces, the status on the item and a Watched
            // entry in the sync queue, and both must survive the kill.
            QSet<QString> queuedWatched;
            for (const SyncQueueItem &e : wait(db.getSyncQueue()))
                if (e.operation == SyncOperation::Watched)
                    queuedWatched.insert(e.watchedItemId);
            for (const QString &id : std::as_const(watched)) {
                const auto item = wait(db.getWatchedItem(id));
                QVERIFY2(item && item->status == WatchedStatus::Watched, qPrintable(id));
                QVERIFY2(queuedWatched.contains(id), qPrintable("queued change lost: " + id));
            }
            // Counts a record again in every round that checks it, while the summary's distinct
            // count takes each id once.
            checked += int(lastProgress.size() + watched.size());
            db.close();
        }
        qInfo("killed %d times; %d record checks, %d distinct records, none lost", rounds, checked,
              int(lastProgress.size() + watched.size()));
    }
};

QTEST_GUILESS_MAIN(TestWatchedCrash)
#include "tst_watched_crash.moc"
