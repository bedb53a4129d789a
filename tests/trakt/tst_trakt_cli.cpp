/*
 * Runs the command-line program as a separate process against a profile made in this one. The test
 * logs in with sandbox tokens and then imports, lists and exports through the program, reading its
 * JSON output. Both processes must see the same stored profile and secrets, so the order of the
 * steps matters.
 */
#include "ProfileService.h"
#include "SecretStore.h"
#include "TraktService.h"
#include "TraktTestSupport.h"

#include <QProcess>
#include <QTest>

class TestTraktCli : public QObject
{
    Q_OBJECT

    static QJsonValue cli(const QStringList &args, int expectedExit = 0, QByteArray *stderrText = nullptr)
    {
        QProcess p;
        // LUMOVKA_CLI_BIN is set by the build and has to be a string literal.
        p.start(QStringLiteral(LUMOVKA_CLI_BIN), args);
        if (!p.waitForFinished(90000))
            return QJsonValue(QStringLiteral("timeout"));
        // Reading empties the buffer, so the text goes to the caller who asked for it.
        if (stderrText)
            *stderrText = p.readAllStandardError();
        if (p.exitCode() != expectedExit)
            qWarning() << "exit" << p.exitCode() << p.readAllStandardError();
        const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

private Q_SLOTS:
    void importAndList()
    {
        ProfileService &profiles = ProfileService::instance();
        // The account must be set before a profile is created from Trakt tokens.
        profiles.setTraktAccount(&TraktService::instance());
        wait(profiles.init());
        const AppProfile profile = wait(profiles.createProfileFromTrakt(Sandbox::tokens("jana_novakova")));
        QCOMPARE(profile.traktUsername, QStringLiteral("jana_novakova"));
        if (SecretStore::instance().usingMemoryFallback())
            QSKIP("no keyring: the tokens cannot reach another process");

        QByteArray progress;
        const QJsonObject imported = cli({"trakt", "import"}, 0, &progress).toObject();
        QVERIFY2(imported.value("success").toBool(), progress.constData());
        QCOMPARE(imported.value("importedMovies").toInt(), 3);
        QCOMPARE(imported.value("importedEpisodes").toInt(), 11);
        QVERIFY(progress.contains("import_episodes: 3 films, 11 episodes imported"));

        const QJsonArray history = cli({"history", "--profile", "Jana Nováková"}).toArray();
        QCOMPARE(history.size(), 3 + 11 + 4); // plus the paused films and episode
        QSet<QString> ids;
        for (const QJsonValue &v : history)
            ids << v.toObject().value("id").toString();
        QVERIFY(ids.contains("movie_603") && ids.contains("episode_87108_1_5") && ids.contains("movie_27205"));

        const QJsonObject exported = cli({"trakt", "export"}).toObject();
        QVERIFY(exported.value("success").toBool());
        // Everything in the history to be exported came from Trakt, so nothing is left to send.
        QCOMPARE(exported.value("exportedMovies").toInt(), 0);
        // An unknown profile ends with exit code 1 and prints no JSON object with content.
        QCOMPARE(cli({"history", "--profile", "nobody"}, 1), QJsonValue(QJsonObject()));
    }
};

QTEST_GUILESS_MAIN(TestTraktCli)
#include "tst_trakt_cli.moc"
