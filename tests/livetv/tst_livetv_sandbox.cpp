// Playlists and guides over HTTP from the sandbox: charsets, the HTML error
// page, guide discovery and a remote gzip import next to broken guides.
#include "LiveTvService.h"
#include "PreferenceStore.h"
#include "SettingsService.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Drives LiveTvService against the server whose base address is in LUMOVKA_IPTV_BASE, and the
// command-line tool as a separate process. Before each test init builds a new temporary directory,
// preference store, settings, service and guide database, so no sources or programmes carry over,
// and cleanup takes them down in reverse. A service test sets its sources, waits for the coroutine
// that fetches channels or refreshes the guide, then checks the result. One test also calls
// GuideImporter directly, to hand it a source without going through the service.
class TestLiveTvSandbox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void remotePlaylistsAndDiscovery();
    void remoteGuideImport();
    void remotePlaylistKeepsToNetworkAddresses();
    void commandLine();

private:
    // The name is also used as the id, so the sources of one test need different names.
    LiveTvSource remote(const QString &name, const QString &path, LiveTvSourceType type) const
    {
        return LiveTvSource{name, name, m_base + path, false, type};
    }
    QString m_base;
    // The order follows the dependencies: settings hold a plain pointer to the store and the
    // service one to the settings. Members are destroyed in reverse, so no pointer outlives its
    // target.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<LiveTvService> m_service;
};

void TestLiveTvSandbox::init()
{
    m_base = qEnvironmentVariable("LUMOVKA_IPTV_BASE");
    // A skip in init keeps the test function from running, so without the server every test is
    // reported as skipped.
    if (m_base.isEmpty())
        QSKIP("no sandbox");
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<PreferenceStore>(m_dir->filePath("preferences.json"));
    m_settings = std::make_unique<SettingsService>(m_store.get());
    m_service = std::make_unique<LiveTvService>(m_settings.get());
    QVERIFY(m_service->openDatabase(m_dir->filePath("epg.db")));
}

void TestLiveTvSandbox::cleanup()
{
    // The service goes first because it uses the settings and a database inside the directory. The
    // directory goes last, as its destructor deletes the files. Resetting a pointer that init did
    // not fill does nothing.
    m_service.reset();
    m_settings.reset();
    m_store.reset();
    m_dir.reset();
}

void TestLiveTvSandbox::remotePlaylistsAndDiscovery()
{
    const QList<LiveTvSource> configured{
        remote("utf8", "/playlist.m3u", LiveTvSourceType::m3u),
        remote("html", "/error.html", LiveTvSourceType::m3u),
        LiveTvSource{"local", "local", m_dir->filePath("missing.m3u"), true, LiveTvSourceType::m3u},
        LiveTvSource{"down", "down", "http://127.0.0.1:9/list.m3u", false, LiveTvSourceType::m3u},
        remote("cp1250", "/playlist-cp1250.m3u", LiveTvSourceType::m3u),
        remote("announcing", "/playlist-epg.m3u", LiveTvSourceType::m3u),
    };
    QCoro::waitFor(m_service->setSources(configured));
    const QList<LiveChannel> channels = QCoro::waitFor(m_service->fetchChannels());
    // Three of the six sources load and give six channels each. The HTML page, the missing file
    // and the unreachable address add nothing and do not stop the others.
    QCOMPARE(channels.size(), 18);
    // The windows-1250 playlist decodes by its charset.
    QCOMPARE(channels[0].name, QString::fromUtf8("ČT1"));
    // Channels keep the order of the sources, so index 6 is the first channel of the second
    // playlist that loads, the windows-1250 one.
    QCOMPARE(channels[6].name, QString::fromUtf8("ČT1"));
    QCOMPARE(channels[6].group, std::optional<QString>(QString::fromUtf8("Zpravodajství")));
    QCOMPARE(channels[0].url, m_base + "/live/0/index.m3u8");
    QCOMPARE(channels[0].logo, std::optional<QString>(m_base + "/logo/0.svg"));

    // The announced guide joins the sources once, with a stable id.
    auto autoSources = [this] {
        // Reads the service's list anew on each call, because fetching channels can add to it.
        QList<LiveTvSource> out;
        for (const LiveTvSource &s : m_service->sources())
            if (s.name == "Auto EPG")
                out << s;
        return out;
    };
    QCOMPARE(autoSources().size(), 1);
    const LiveTvSource found = autoSources().first();
    QCOMPARE(found.url, m_base + "/guide.xml.gz");
    QCOMPARE(found.type, LiveTvSourceType::epg);
    QCOMPARE(found.isLocal, false);
    QCOMPARE(found.id, LiveTvService::autoSourceId(found.url));
    QCOMPARE(m_service->sources().size(), configured.size() + 1);
    // The second fetch meets the same announcement again. The list must stay at seven, the six
    // configured sources and the one discovered.
    QCoro::waitFor(m_service->fetchChannels());
    QCOMPARE(m_service->sources().size(), configured.size() + 1);
}

void TestLiveTvSandbox::remoteGuideImport()
{
    // The guide announced by the playlist is discovered and imported in the
    // same run; broken guides next to it fail alone.
    QCoro::waitFor(m_service->setSources({
        remote("announcing", "/playlist-epg.m3u", LiveTvSourceType::m3u),
        remote("broken-gz", "/broken.xml.gz", LiveTvSourceType::epg),
        remote("broken", "/broken.xml", LiveTvSourceType::epg),
        remote("html", "/error.html", LiveTvSourceType::epg),
        LiveTvSource{"down", "down", "http://127.0.0.1:9/guide.xml", false, LiveTvSourceType::epg},
    }));
    const GuideImportReport report = QCoro::waitFor(m_service->refreshEpg());
    // Playlists get no report of their own: the four configured guides come first, in their order,
    // and the discovered one is last.
    QCOMPARE(report.sources.size(), 5);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(!report.sources[i].ok, qPrintable(report.sources[i].name));
    QVERIFY(report.sources[0].error.contains("gzip"));
    QVERIFY(report.sources[3].error.contains("network"));
    const GuideSourceReport &guide = report.sources[4];
    QCOMPARE(guide.name, QStringLiteral("Auto EPG"));
    QVERIFY2(guide.ok, qPrintable(guide.error));
    // The bound works out to 12960 / 90 = 144 programmes.
    QVERIFY(guide.programmes >= 6 * 36 * 60 / 90); // six channels, 36 hours, programmes of at most 90 minutes
    // One good guide is enough to replace the stored data, even with four failures beside it.
    QVERIFY(report.replaced);

    // The playlist spells the ids differently ("ct1.cz", "NOVA-CZ") from the guide.
    for (const QString &id : {QStringLiteral("ct1.cz"), QStringLiteral("NOVA-CZ"), QStringLiteral("CTsport.cz")}) {
        const auto now = QCoro::waitFor(m_service->getNowPlaying(id));
        QVERIFY2(now, qPrintable(id));
        // isNow leaves out the exact start, so a programme beginning at this very moment needs the
        // second condition.
        QVERIFY(now->isNow() || now->startTime == QDateTime::currentDateTime());
        QVERIFY(!now->title.isEmpty());
        QVERIFY(now->description);
        const auto next = QCoro::waitFor(m_service->getSchedule(id));
        // The schedule holds the current programme and the one that follows it without a gap.
        QCOMPARE(next.size(), 2);
        QCOMPARE(next[0], *now);
        QCOMPARE(next[1].startTime, now->endTime);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const auto day = QCoro::waitFor(m_service->getProgramsForRange("CT24.cz", now.addSecs(-3600), now.addSecs(23 * 3600)));
    // The window spans 24 hours, from one hour ago to 23 hours ahead. With programmes of at most
    // 90 minutes that takes at least 1440 / 90 = 16.
    QVERIFY(day.size() >= 16);
    for (int i = 1; i < day.size(); ++i)
        QCOMPARE(day[i].startTime, day[i - 1].endTime);
}

void TestLiveTvSandbox::remotePlaylistKeepsToNetworkAddresses()
{
    // A remote playlist can neither make the importer read a local file as its
    // guide nor hand local files and player protocols to the player.
    QCoro::waitFor(m_service->setSources({remote("local-refs", "/playlist-local.m3u", LiveTvSourceType::m3u)}));
    QStringList urls;
    for (const LiveChannel &c : QCoro::waitFor(m_service->fetchChannels()))
        urls << c.url;
    // The http, udp and rtsp addresses remain, in playlist order; entries with other kinds of
    // address are dropped.
    QCOMPARE(urls, QStringList({m_base + "/live/0/index.m3u8", "udp://@239.0.0.1:1234", "rtsp://cam.invalid/s"}));
    // Only the playlist itself is listed, so its local guide reference was not added as a source.
    QCOMPARE(m_service->sources().size(), 1);

    // A remote guide source naming a local file (stored before this rule) is
    // refused, not read.
    QFile guide(m_dir->filePath("guide.xml"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    // The file exists and has a programme for the requested channel k0, so the refusal below
    // cannot come from a missing file or an empty guide.
    guide.write("<tv><programme channel='k0' start='20240101000000'><title>T</title></programme></tv>");
    guide.close();
    const GuideImportReport report = GuideImporter::run(
        m_dir->filePath("guide.db"), {"k0"},
        {LiveTvSource{"auto-1", "Auto EPG", QUrl::fromLocalFile(guide.fileName()).toString(), false,
                      LiveTvSourceType::epg}});
    QCOMPARE(report.sources.size(), 1);
    QVERIFY(!report.sources[0].ok);
    QVERIFY2(report.sources[0].error.contains("not a network address"), qPrintable(report.sources[0].error));
}

void TestLiveTvSandbox::commandLine()
{
    const QString cli = qEnvironmentVariable("LUMOVKA_BUILD_DIR") + "/tools/lumovka-cli";
    if (!QFile::exists(cli))
        QSKIP("lumovka-cli not built");
    // Runs the tool for at most 60 seconds and returns its standard output as JSON. Its error
    // output is shown when the exit code is not the expected one.
    auto run = [&](const QStringList &args, int expectedExit = 0) {
        QProcess p;
        p.start(cli, args);
        p.waitForFinished(60000);
        if (p.exitCode() != expectedExit)
            qWarning() << p.readAllStandardError();
        // QCOMPARE contains a plain return, which does not fit a lambda that returns a document,
        // so it sits in a void lambda of its own. After a mismatch the failure is recorded and run
        // still returns the output.
        [&] { QCOMPARE(p.exitCode(), expectedExit); }();
        return QJsonDocument::fromJson(p.readAllStandardOutput());
    };
    const QJsonArray channels = run({"livetv", "channels", "--m3u", m_base + "/playlist.m3u"}).array();
    QCOMPARE(channels.size(), 6);
    QCOMPARE(channels[0].toObject().value("name").toString(), QString::fromUtf8("ČT1"));
    QCOMPARE(channels[0].toObject().value("epgId").toString(), QStringLiteral("ct1.cz"));

    const QString db = m_dir->filePath("cli.db");
    const QJsonObject report = run({"epg", "import", "--db", db, "--m3u", m_base + "/playlist-epg.m3u", "--xmltv",
                                    m_base + "/broken.xml"}).object();
    QCOMPARE(report.value("replaced").toBool(), true);
    const QJsonArray sources = report.value("sources").toArray();
    // The guide given with --xmltv is reported first and fails; the one announced by the playlist
    // follows and fills the database.
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources[0].toObject().value("ok").toBool(), false);
    QCOMPARE(sources[1].toObject().value("name").toString(), QStringLiteral("Auto EPG"));
    QVERIFY(sources[1].toObject().value("programmes").toInteger() > 0);

    // This is a new process, so the answer comes from the database file that the import left
    // behind.
    const QJsonObject now = run({"epg", "now", "CT1.cz", "--db", db}).object();
    QVERIFY(!now.value("title").toString().isEmpty());
    const QDateTime start = QDateTime::fromString(now.value("start").toString(), Qt::ISODate);
    const QDateTime end = QDateTime::fromString(now.value("end").toString(), Qt::ISODate);
    QVERIFY(start <= QDateTime::currentDateTime() && end >= QDateTime::currentDateTime());
    // The range starts one second into the current programme, which must still be included because
    // it overlaps. Six hours at no more than 90 minutes each give at least four entries.
    const QJsonArray range = run({"epg", "range", "ct1cz", start.addSecs(1).toString(Qt::ISODate),
                                  start.addSecs(6 * 3600).toString(Qt::ISODate), "--db", db}).array();
    QVERIFY(range.size() >= 4);
    // Both commands must describe the programme with identical JSON, although the ids are spelled
    // "CT1.cz" and "ct1cz".
    QCOMPARE(range[0].toObject(), now);
    // Words that are not dates must end the command with exit code 1.
    run({"epg", "range", "ct1cz", "yesterday", "today", "--db", db}, 1);
}

QTEST_GUILESS_MAIN(TestLiveTvSandbox)
#include "tst_livetv_sandbox.moc"
