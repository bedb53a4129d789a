// lumovka-cli's stream commands: one JSON document on stdout, errors on
// stderr with a non-zero exit.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// What one run of the tool left behind. json is null when stdout held no valid JSON, which rank()
// uses to see that a refused request prints no document.
struct Run
{
    int exitCode = -1;
    QJsonDocument json;
    QByteArray err;
};

// Runs the tool to its end and blocks meanwhile. LUMOVKA_BUILD_DIR must name the build tree.
// Closing the write channel gives the tool its end of file; without it a command that reads stdin
// to the end would wait until the 30-second limit.
Run cli(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("LUMOVKA_BUILD_DIR") + QStringLiteral("/tools/lumovka-cli"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return Run{p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()), p.readAllStandardError()};
}

// Builds one hit in the form that rank reads from stdin. The byte count is derived from whole
// megabytes: 900 gives 943718400 bytes and the label "900 MB".
QJsonObject hit(const QString &name, qint64 mb, const QString &link)
{
    return {{"name", name}, {"sizeBytes", mb * 1048576}, {"sizeLabel", QString::number(mb) + " MB"}, {"link", link}, {"sourceId", "webshare"}};
}
} // namespace

class StreamCliTest : public QObject
{
    Q_OBJECT

private slots:
    void tags()
    {
        const Run r = cli({"tags", "Film.1080p.WEB-DL.DDP5.1.H.264.ENG.CZTITULKY.mkv", "nic"});
        QCOMPARE(r.exitCode, 0);
        const QJsonArray a = r.json.array();
        QCOMPARE(a.size(), 2);
        // Comparing the whole object also fails on an extra key. Tags are normalised, not copied:
        // "DDP5.1" becomes "DDP 5.1" after the codec, and ENG with CZTITULKY becomes "EN+CZsub".
        QCOMPARE(a.at(0).toObject(), (QJsonObject{{"name", "Film.1080p.WEB-DL.DDP5.1.H.264.ENG.CZTITULKY.mkv"}, {"resolution", "1080p"},
                                                  {"quality", "WEB-DL"}, {"techTags", "H.264 DDP 5.1"}, {"languages", "EN+CZsub"}}));
        QCOMPARE(a.at(1).toObject().value("languages").toString(), QStringLiteral("?"));
        QVERIFY(cli({"tags"}).exitCode != 0);
    }

    void rank()
    {
        // Two of the four hits survive: c carries the year 2005 and d is an archive. b must come
        // first although a is listed before it.
        const QJsonObject film{{"mode", "film"}, {"title", "Pelíšky"}, {"year", "1999"}, {"options", QJsonValue()},
                               {"hits", QJsonArray{hit("Pelisky.1999.720p.CZ.mkv", 900, "webshare://a"), hit("Pelisky.1999.1080p.x265.CZ.mkv", 4000, "webshare://b"),
                                                   hit("Pelisky.2005.1080p.mkv", 4000, "webshare://c"), hit("Pelisky.1999.CZ.rar", 4000, "webshare://d")}}};
        Run r = cli({"rank"}, QJsonDocument(film).toJson());
        QCOMPARE(r.exitCode, 0);
        QJsonArray a = r.json.array();
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.at(0).toObject().value("url").toString(), QStringLiteral("webshare://b"));
        QCOMPARE(a.at(0).toObject().value("score").toInt(), 3800);
        QCOMPARE(a.at(0).toObject().value("quality").toString(), QStringLiteral("1080p x265"));
        QCOMPARE(a.at(1).toObject().value("score").toInt(), 2000 + 500 + 200);

        // Only e passes: f is below 1080p, g is episode 6, and h with 6000 MB exceeds maxSizeMb.
        // The name of e lacks "Dr.", so it matches through showNameEn.
        const QJsonObject episode{{"mode", "episode"}, {"title", "Dr. House"}, {"season", 1}, {"episode", 5}, {"showNameEn", "House"},
                                  {"options", QJsonObject{{"minResolution", "1080p"}, {"languages", QJsonArray{"EN"}}, {"minSizeMb", QJsonValue()},
                                                          {"maxSizeMb", 5000}, {"hdrMode", "any"}}},
                                  {"hits", QJsonArray{hit("House.S01E05.1080p.EN.mkv", 1000, "webshare://e"), hit("Dr.House.S01E05.720p.EN.mkv", 1000, "webshare://f"),
                                                      hit("Dr.House.S01E06.1080p.EN.mkv", 1000, "webshare://g"), hit("Dr.House.S01E05.1080p.EN.mkv", 6000, "webshare://h")}}};
        r = cli({"rank"}, QJsonDocument(episode).toJson());
        QCOMPARE(r.exitCode, 0);
        a = r.json.array();
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.at(0).toObject().value("url").toString(), QStringLiteral("webshare://e"));
        QCOMPARE(a.at(0).toObject().value("score").toInt(), 3000 + 500 + 2000);

        r = cli({"rank"}, "{\"mode\": \"song\"}");
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("mode"));
        QVERIFY(r.json.isNull());
        QCOMPARE(cli({"rank"}, "not json").exitCode, 1);
        // The request is refused even though it brings no hits to rank.
        QCOMPARE(cli({"rank"}, "{\"mode\":\"film\",\"options\":{\"hdrMode\":\"bright\"},\"hits\":[]}").exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(StreamCliTest)
#include "tst_stream_cli.moc"
