// The guide import end to end: streaming parser, staging and swap, the
// service's refresh and queries, the database schema and real-world guides.
#include "AppWiring.h"
#include "EpgDatabase.h"
#include "EpgTime.h"
#include "GuideImporter.h"
#include "GzipData.h"
#include "LiveTvService.h"
#include "PreferenceStore.h"
#include "ProfileService.h"
#include "SettingsService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

using GzipData::gunzip;
using GzipData::gzip;

// Owned copy of one parsed programme, so results outlive the parser callback. The defaulted
// comparison also covers the optionals, so a missing description is not equal to an empty one.
struct Row
{
    QString channel, title;
    std::optional<QString> description;
    qint64 start;
    std::optional<qint64> stop;
    bool operator==(const Row &) const = default;
};

// Feeds the bytes in pieces of `step` and collects the programmes.
bool parse(const QByteArray &bytes, const QSet<QString> &monitored, bool gz, qsizetype step, QList<Row> *rows,
           QString *error = nullptr)
{
    // The parser hands over each programme as UTF-8 bytes and millisecond times. The callback
    // converts and appends it at once, so rows found before a later error stay in the list.
    GuideStreamParser parser(monitored, gz, [rows](const GuideStreamParser::Programme &p) {
        rows->append(Row{QString::fromUtf8(p.channel), QString::fromUtf8(p.title),
                         p.description ? std::optional(QString::fromUtf8(*p.description)) : std::nullopt, p.startMs,
                         p.stopMs});
        return true;
    });
    bool ok = true;
    // The last piece is cut to what is left: 12 bytes with step 5 go in as 5, 5 and 2. The loop
    // stops at the first refused piece. The step must be positive, or the loop never advances;
    // empty input skips it entirely.
    for (qsizetype i = 0; ok && i < bytes.size(); i += step)
        ok = parser.feed(bytes.constData() + i, qMin(step, bytes.size() - i));
    // Some faults show only when the input ends, such as a cut character or an unclosed element,
    // so a run counts as good only after finish() agrees. It is not called once a piece has
    // failed.
    ok = ok && parser.finish();
    if (error)
        *error = parser.error();
    return ok;
}

// The text needs its trailing Z: without an offset Qt would read it as local time, and the
// expected values would depend on the machine's time zone.
qint64 ms(const char *utc)
{
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toMSecsSinceEpoch();
}

// The error a refresh reports (empty on success); waitFor itself does not
// carry exceptions out of a coroutine.
QCoro::Task<QString> refreshError(LiveTvService *service)
{
    // Only EpgRefreshError is turned into text. An empty result means success, so callers compare
    // with the exact message they expect.
    try {
        co_await service->refreshEpg();
        co_return QString();
    } catch (const EpgRefreshError &e) {
        co_return e.message();
    }
}

// The time is converted to UTC first, which is what makes the fixed +0000 suffix true: 20:00 in a
// +0100 zone is written as 190000 +0000.
QString xmltvTime(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

// Five programmes, of which three are kept for kanal1hd. Its id is spelled Kanal1.HD, "kanal1 hd"
// and "KANAL-1 HD", which must all normalise to the same value. One programme lacks a start and
// one belongs to another channel. The last kept one has times without an offset, which are read as
// UTC, and an empty title, which gets the same placeholder as a missing one.
const QByteArray kGuide = R"x(<?xml version="1.0" encoding="ISO-8859-1"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="test">
  <channel id="Kanal1.HD"><display-name>Kanál 1</display-name></channel>
  <programme start="20240315200000 +0100" stop="20240315210000 +0100" channel="Kanal1.HD">
    <title lang="cs">Příběh</title><title lang="en">Story &amp; &lt;more&gt; &#x10D;</title>
    <desc>Popis <![CDATA[skrytý]]></desc>
  </programme>
  <programme start="20240315210000 +0100" channel="kanal1 hd"><desc>Bez titulu</desc></programme>
  <programme stop="20240315210000 +0100" channel="Kanal1.HD"><title>Bez začátku</title></programme>
  <programme start="20240315200000 +0100" stop="20240315210000 +0100" channel="Jiny"><title>Cizí</title></programme>
  <!-- a comment --><programme start="20240315220000" stop="20240315230000" channel="KANAL-1 HD"><title></title></programme>
</tv>
)x";

} // namespace

// Qt Test runs the private slots in the order declared here, with init() and cleanup() around each
// test and each data row. Most tests use the members below, built on a fresh directory;
// guideFollowsProfile works on the process-wide services instead.
class TestLiveTvGuide : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parsesProgrammes();
    void chunkingDoesNotMatter();
    void brokenInput_data();
    void brokenInput();
    void schemaCreateAndUpgrade();
    void refreshKeepsGoodSourceAndReplacesGuide();
    void failedRefreshKeepsOldGuide();
    void scheduleAndRange();
    void realWorldGuides_data();
    void realWorldGuides();
    void guideFollowsProfile();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    LiveTvSource local(const QString &name, const QString &path, LiveTvSourceType type);
    // Declared in order of dependence: the store's file lies in the directory, the settings are
    // given the store's pointer and the service the settings' pointer. Each must outlive the ones
    // after it, and implicit destruction runs in reverse.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<LiveTvService> m_service;
};

void TestLiveTvGuide::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<PreferenceStore>(m_dir->filePath("preferences.json"));
    m_settings = std::make_unique<SettingsService>(m_store.get());
    m_service = std::make_unique<LiveTvService>(m_settings.get());
    QVERIFY(m_service->openDatabase(m_dir->filePath("epg.db")));
}

// Tears down in the reverse of init(): the service goes before the settings it was given, and the
// directory goes last because the guide database and the preferences lie in it.
void TestLiveTvGuide::cleanup()
{
    m_service.reset();
    m_settings.reset();
    m_store.reset();
    m_dir.reset();
}

// Writes a file into the test's directory, replacing one of the same name, and returns its full
// path. The QFile closes on return, which flushes the bytes before a caller reads them. A failure
// aborts the run, since QVERIFY can't be used in a function that returns a value.
QString TestLiveTvGuide::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir->filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return f.fileName();
}

LiveTvSource TestLiveTvGuide::local(const QString &name, const QString &path, LiveTvSourceType type)
{
    // The id comes from the name, so a source built again with the same name keeps its id even
    // when its path differs.
    return LiveTvSource{QStringLiteral("id-") + name, name, path, true, type};
}

void TestLiveTvGuide::parsesProgrammes()
{
    QList<Row> rows;
    QString error;
    // The step equals the whole size, so the guide goes in as a single piece. Its 20:00 +0100
    // start must come out as 19:00 UTC.
    QVERIFY2(parse(kGuide, {"kanal1hd"}, false, kGuide.size(), &rows, &error), qPrintable(error));
    // Declared ISO-8859-1, read as UTF-8; the last title wins; CDATA is not
    // read; a programme without start is dropped; other channels are skipped.
    const QList<Row> expected{
        {"kanal1hd", QString::fromUtf8("Story & <more> č"), QStringLiteral("Popis "), ms("2024-03-15T19:00:00Z"),
         ms("2024-03-15T20:00:00Z")},
        {"kanal1hd", QString::fromUtf8("Bez názvu"), QStringLiteral("Bez titulu"), ms("2024-03-15T20:00:00Z"),
         std::nullopt},
        {"kanal1hd", QString::fromUtf8("Bez názvu"), std::nullopt, ms("2024-03-15T22:00:00Z"),
         ms("2024-03-15T23:00:00Z")},
    };
    // Compared before the loop because a failed QCOMPARE leaves the function, which keeps
    // expected[i] within its bounds when too many rows arrive.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(rows[i] == expected[i], qPrintable(QString("row %1: %2").arg(i).arg(rows[i].title)));
}

void TestLiveTvGuide::chunkingDoesNotMatter()
{
    QList<Row> whole, bytewise, gzBytewise, gzSmall;
    QVERIFY(parse(kGuide, {"kanal1hd"}, false, kGuide.size(), &whole));
    // One byte at a time splits every tag, entity and multi-byte character across calls, so the
    // parser has to carry its state over each kind of boundary.
    QVERIFY(parse(kGuide, {"kanal1hd"}, false, 1, &bytewise));
    const QByteArray gz = gzip(kGuide);
    QVERIFY(parse(gz, {"kanal1hd"}, true, 1, &gzBytewise));
    // Two concatenated gzip members read as one stream.
    const int half = kGuide.indexOf("<!-- a comment -->");
    // The split lies between two programmes, and the second member starts with a comment. Pieces
    // of 7 bytes need not line up with the member boundary, so one piece may hold the end of one
    // member and the start of the next.
    QVERIFY(parse(gzip(kGuide.left(half)) + gzip(kGuide.mid(half)), {"kanal1hd"}, true, 7, &gzSmall));
    // Without this count the comparisons below would also pass if all four lists were empty.
    QCOMPARE(whole.size(), 3);
    QVERIFY(bytewise == whole);
    QVERIFY(gzBytewise == whole);
    QVERIFY(gzSmall == whole);
}

// Each row gives the bytes, whether to unpack them first, and a fragment that the error message
// must contain. The fragment need not be the full message.
void TestLiveTvGuide::brokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gz");
    QTest::addColumn<QString>("error");
    const QByteArray gz = gzip(kGuide);
    // A gzip member ends with an 8-byte checksum and length. Cutting 12 bytes removes that trailer
    // and the last 4 bytes of the compressed data.
    QTest::newRow("truncated gzip") << gz.left(gz.size() - 12) << true << "gzip";
    // A plain gzip header takes 10 bytes, so offset 40 lies in the compressed data and the damage
    // is not a bad header.
    QTest::newRow("corrupt gzip") << QByteArray(gz).replace(40, 8, "\xff\xff\xff\xff\xff\xff\xff\xff") << true
                                  << "gzip";
    // No piece is ever fed here, so the error has to come from finish().
    QTest::newRow("empty gzip") << QByteArray() << true << "gzip";
    // The second byte of a gzip file, 0x8b, is a UTF-8 continuation byte and can't follow the
    // plain byte 0x1f, so the text check fails before any XML is seen.
    QTest::newRow("gzip read as xml") << gz << false << "invalid UTF-8";
    QTest::newRow("invalid xml") << QByteArray("<tv><programme start='20240101000000' channel='kanal1hd'></tv>")
                                 << false << "XML error";
    QTest::newRow("truncated xml") << kGuide.left(kGuide.size() / 2) << false << "end of document";
    // In UTF-8 0xe9 opens a three-byte sequence, but the letter t follows instead of a
    // continuation byte.
    QTest::newRow("latin-1 byte") << QByteArray(kGuide).replace("Bez titulu", "Bez \xe9titulu") << false
                                  << "invalid UTF-8";
    // The bytes c0 af spell a slash in two bytes where one is enough. UTF-8 forbids such longer
    // forms, even though the bits decode to a character.
    QTest::newRow("overlong utf-8") << QByteArray(kGuide).replace("Bez titulu", "\xc0\xafx") << false
                                    << "invalid UTF-8";
    // 0xc4 opens a two-byte sequence whose second byte could still arrive in a later piece, so
    // only the end of the input proves it broken.
    QTest::newRow("cut utf-8 sequence") << QByteArray("<tv><title>\xc4") << false << "invalid UTF-8";
    // The reported position counts from zero over the whole input: 4 bytes for the root tag, 100
    // spaces, 7 for the title tag and 45 letters make 156. It must be the same for both step
    // sizes.
    QTest::newRow("bad byte after a long plain run")
        << QByteArray("<tv>" + QByteArray(100, ' ') + "<title>" + QByteArray(45, 'a') + "\xff</title></tv>") << false
        << "invalid UTF-8 at byte 156";
    QTest::newRow("html page") << QByteArray("<!DOCTYPE html>\n<HTML><head><meta charset=utf-8><body>Error</body></html>")
                               << false << "not an XMLTV guide";
    QTest::newRow("empty") << QByteArray() << false << "end of document";
    // XML itself predefines just amp, lt, gt, quot and apos. The HTML name nbsp is therefore
    // undefined unless a document declares it.
    QTest::newRow("undefined entity") << QByteArray("<tv><programme channel='kanal1hd' start='20240101000000'>"
                                                    "<title>A&nbsp;B</title></programme></tv>") << false
                                      << "undefined entity";
    QTest::newRow("mismatched tags") << QByteArray("<tv><programme><title>A</desc></programme></tv>") << false
                                     << "unexpected end tag";
    QTest::newRow("second root") << QByteArray("<tv></tv><tv></tv>") << false << "extra content";
    QTest::newRow("unquoted attribute") << QByteArray("<tv><programme channel=kanal1hd></programme></tv>") << false
                                        << "unquoted";
    QTest::newRow("unclosed comment") << QByteArray("<tv><!-- never closed </tv>") << false << "end of document";
    QTest::newRow("xhtml error page") << QByteArray("<!DOCTYPE html><html><body><h1>503</h1></body></html>") << false
                                      << "not an XMLTV guide";
    // Small files that unpack to endless constructs fail fast, holding no
    // more than a bounded piece of them.
    const QByteArray programme = "<tv><programme channel='kanal1hd' start='20240101000000'>";
    QTest::newRow("unterminated reference") << gzip(programme + "<desc>&" + QByteArray(5 << 20, 'a')) << true
                                            << "unterminated entity reference";
    // Apart from its 1 MiB text this document is well formed, so the length limit alone can reject
    // it.
    QTest::newRow("huge description") << gzip(programme + "<desc>" + QByteArray(1 << 20, 'a') + "</desc></programme></tv>")
                                      << true << "description longer than";
    QTest::newRow("endless start tag") << gzip("<tv><programme title='" + QByteArray(8 << 20, 'a')) << true
                                       << "start tag longer than";
    // With the root this opens 301 elements, so the nesting limit must lie below that. The tags
    // are never closed, but the depth error has to come before the end-of-document one.
    QTest::newRow("deep nesting") << QByteArray("<tv>" + QByteArray("<a>").repeated(300)) << false << "nested deeper";
    // Entities declared in the document are never expanded: a billion laughs
    // and a reference to a local file both end at the first use.
    QByteArray laughs = "<!DOCTYPE tv [<!ENTITY l0 \"ha\">";
    // Each entity refers ten times to the one before, so l9 would expand to a billion copies of
    // "ha", about 2 GB, from a document of well under a kilobyte of declarations.
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
    QTest::newRow("billion laughs") << QByteArray(laughs + "]>" + programme + "<title>&l9;</title></programme></tv>")
                                    << false << "undefined entity &l9;";
    QTest::newRow("external entity") << QByteArray("<!DOCTYPE tv [<!ENTITY f SYSTEM \"file:///etc/passwd\">]>" + programme
                                                   + "<title>&f;</title></programme></tv>")
                                     << false << "undefined entity &f;";
}

void TestLiveTvGuide::brokenInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gz);
    QFETCH(QString, error);
    // Fed in small pieces and whole (long runs are checked in wide steps).
    for (const qsizetype step : {qsizetype(5), std::max<qsizetype>(1, bytes.size())}) {
        // The list is fresh for each step size and its content is not checked, because programmes
        // that came before the fault may already have been delivered.
        QList<Row> rows;
        QString message;
        QVERIFY(!parse(bytes, {"kanal1hd"}, gz, step, &rows, &message));
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

void TestLiveTvGuide::schemaCreateAndUpgrade()
{
    // An older guide database is dropped and rebuilt at version 3.
    const QString path = m_dir->filePath("old.db");
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The old table is also called epg but has other columns. If it survived the upgrade, the
    // column list read at the end of this test would show it.
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE epg (channel TEXT, title TEXT); INSERT INTO epg VALUES ('a','b');"
                              "PRAGMA user_version = 2;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EpgDatabase epg;
    QVERIFY(epg.open(path));
    QCOMPARE(epg.programmeCount(), 0);
    epg.close();
    // A file that is not a database is set aside and replaced.
    const QString garbage = writeFile("garbage.db", QByteArray(4096, 'x'));
    LiveTvService service(m_settings.get());
    QVERIFY(service.openDatabase(garbage));
    QCOMPARE(QDir(m_dir->path()).entryList({"garbage.db.damaged-*"}).size(), 1);
    // The query must run on the replacement database and find nothing, which shows that the new
    // file is usable and not merely present.
    QCOMPARE(QCoro::waitFor(service.getProgramsForRange("x", QDateTime::currentDateTime(),
                                                        QDateTime::currentDateTime())).size(), 0);
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    // One SELECT returns the version, the columns and the indexes. The indexes are sorted in an
    // inner query, because group_concat would otherwise join them in no promised order.
    sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                           "(SELECT group_concat(name) FROM pragma_table_info('epg')), "
                           "(SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' "
                           "AND tbl_name='epg' ORDER BY name))", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), 3);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
             QStringLiteral("id,channel_id_norm,title,description,start_time,stop_time"));
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))),
             QStringLiteral("idx_epg_channel_norm,idx_epg_time"));
    // The statement must be finalized before the close; sqlite3_close refuses with SQLITE_BUSY
    // while one is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void TestLiveTvGuide::refreshKeepsGoodSourceAndReplacesGuide()
{
    const QString playlist = writeFile("list.m3u", "#EXTM3U\n#EXTINF:-1 tvg-id=\"kanal1hd\",Kanál 1\nhttp://s/1\n");
    const QString good = writeFile("good.xml.gz", gzip(kGuide));
    // Dropping the last 40 bytes cuts into the start tag of the final programme. Two valid
    // programmes come before the break, so this source fails after it has already yielded rows.
    const QString broken = writeFile("broken.xml", kGuide.left(kGuide.size() - 40));
    const QString upper = writeFile("upper.xml.GZ", gzip(kGuide)); // only ".gz" is decompressed
    QCoro::waitFor(m_service->setSources({local("Seznam", playlist, LiveTvSourceType::m3u),
                                          local("Dobrý", good, LiveTvSourceType::epg),
                                          local("Rozbitý", broken, LiveTvSourceType::epg),
                                          local("Chybí", m_dir->filePath("missing.xml"), LiveTvSourceType::epg),
                                          local("GZ", upper, LiveTvSourceType::epg)}));
    const GuideImportReport report = QCoro::waitFor(m_service->refreshEpg());
    // The playlist has no entry in the report. The four guide sources keep their order: good,
    // broken, missing and the one ending in upper-case GZ.
    QCOMPARE(report.sources.size(), 4);
    QVERIFY(report.sources[0].ok);
    QCOMPARE(report.sources[0].programmes, 3);
    QVERIFY(!report.sources[1].ok);
    QVERIFY(!report.sources[2].ok);
    QVERIFY(!report.sources[3].ok);
    QVERIFY2(report.sources[3].error.contains("UTF-8"), qPrintable(report.sources[3].error));
    // One good source is enough to replace the guide, even with three failures beside it.
    QVERIFY(report.replaced);
    QCOMPARE(m_service->isRefreshing(), false);

    // Found for either spelling of the channel id.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms("2024-03-15T19:30:00Z"));
    for (const char *id : {"Kanal1.HD", "kanal1hd", "KANAL-1 HD"}) {
        const auto now = QCoro::waitFor(m_service->getNowPlaying(QString::fromLatin1(id), at));
        QVERIFY(now);
        QCOMPARE(now->title, QString::fromUtf8("Story & <more> č"));
        QCOMPARE(now->description, std::optional<QString>(QStringLiteral("Popis ")));
        QCOMPARE(now->startTime.toMSecsSinceEpoch(), ms("2024-03-15T19:00:00Z"));
    }
    // The stop-less programme is stored but never shown.
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(ms("2024-03-15T20:30:00Z"));
    QVERIFY(!QCoro::waitFor(m_service->getNowPlaying("kanal1hd", later)));

    // A second refresh replaces the guide instead of adding to it.
    QCoro::waitFor(m_service->refreshEpg());
    EpgDatabase check;
    QVERIFY(check.open(m_service->databasePath()));
    // Two refreshes of a source with three programmes still leave three rows, and the broken
    // source adds none.
    QCOMPARE(check.programmeCount(), 3);
}

void TestLiveTvGuide::failedRefreshKeepsOldGuide()
{
    const QString playlist = writeFile("list.m3u", "#EXTM3U\n#EXTINF:-1 tvg-id=\"kanal1hd\",K1\nhttp://s/1\n");
    const QString good = writeFile("good.xml", kGuide);
    const auto pl = local("Seznam", playlist, LiveTvSourceType::m3u);
    QCoro::waitFor(m_service->setSources({pl, local("Dobrý", good, LiveTvSourceType::epg)}));
    QCoro::waitFor(m_service->refreshEpg());
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms("2024-03-15T19:30:00Z"));
    QVERIFY(QCoro::waitFor(m_service->getNowPlaying("kanal1hd", at)));

    // Sets the sources, expects exactly this message from a refresh and then looks up the old
    // programme again. A failed check leaves only the lambda, so the later cases still run,
    // although the test is already marked as failed.
    auto expectFailure = [&](const QList<LiveTvSource> &sources, const QString &message) {
        QCoro::waitFor(m_service->setSources(sources));
        QCOMPARE(QCoro::waitFor(refreshError(m_service.get())), message);
        QVERIFY(QCoro::waitFor(m_service->getNowPlaying("kanal1hd", at)));
    };
    // Every guide source broken (the outage case).
    QFile::remove(good);
    // Same source as before, but its file is gone, so nothing can be loaded while the stored guide
    // must stay.
    expectFailure({pl, local("Dobrý", good, LiveTvSourceType::epg)},
                  QString::fromUtf8("Žádný zdroj EPG se nepodařilo načíst"));
    // No guide source at all, and no playlist channels.
    expectFailure({pl}, QString::fromUtf8("Není nastaven žádný zdroj EPG"));
    // The guide file is readable here, but without a playlist there are no channels to import for.
    expectFailure({local("Dobrý", writeFile("g2.xml", kGuide), LiveTvSourceType::epg)},
                  QString::fromUtf8("Playlisty neobsahují žádné kanály"));
}

void TestLiveTvGuide::scheduleAndRange()
{
    // The day is read once, so a run that crosses midnight still puts all programmes and queries
    // on the same date. Times are built as local and written to the guide as UTC, so the test
    // holds in any time zone.
    const QDate day = QDate::currentDate();
    auto t = [&](int h, int m = 0) { return QDateTime(day, QTime(h, m)); };
    QByteArray xml = "<tv>";
    const QList<std::tuple<int, int, const char *>> programmes{{19, 20, "Večerníček"}, {20, 21, "Zprávy"},
                                                              {21, 22, "Film"}, {22, 23, "Sport"}};
    for (const auto &[from, to, title] : programmes)
        xml += QStringLiteral("<programme channel=\"ct1\" start=\"%1\" stop=\"%2\"><title>%3</title></programme>")
                   .arg(xmltvTime(t(from)), xmltvTime(t(to)), QString::fromUtf8(title))
                   .toUtf8();
    xml += "</tv>";
    const QString playlist = writeFile("list.m3u", "#EXTM3U\n#EXTINF:-1 tvg-id=\"CT1\",ČT1\nhttp://s/1\n");
    QCoro::waitFor(m_service->setSources({local("Seznam", playlist, LiveTvSourceType::m3u),
                                          local("Program", writeFile("g.xml", xml), LiveTvSourceType::epg)}));
    QCoro::waitFor(m_service->refreshEpg());

    auto titles = [](const QList<EpgProgram> &list) {
        QStringList out;
        for (const EpgProgram &p : list)
            out << p.title;
        return out;
    };
    // A schedule is the running programme and the one after it. At 20:10 that is the 20–21 and
    // 21–22 entries; the one that ended at 20:00 and the one starting at 22:00 are left out.
    QCOMPARE(titles(QCoro::waitFor(m_service->getSchedule("CT1", t(20, 10)))), QStringList({"Zprávy", "Film"}));
    QCOMPARE(titles(QCoro::waitFor(m_service->getSchedule("CT1", t(21, 30)))), QStringList({"Film", "Sport"}));
    // In the last programme of the guide nothing follows, so the list has one entry instead of
    // two.
    QCOMPARE(titles(QCoro::waitFor(m_service->getSchedule("CT1", t(22, 30)))), QStringList({"Sport"}));
    const auto now = QCoro::waitFor(m_service->getNowPlaying("ct1", t(20, 10)));
    QVERIFY(now);
    QCOMPARE(now->title, QString::fromUtf8("Zprávy"));
    QCOMPARE(now->startTime, t(20));
    QCOMPARE(now->endTime, t(21));
    // Overlap with the window, boundaries included, ordered by start.
    QCOMPARE(titles(QCoro::waitFor(m_service->getProgramsForRange("ct1", t(20, 30), t(21)))),
             QStringList({"Zprávy", "Film"}));
    QCOMPARE(titles(QCoro::waitFor(m_service->getProgramsForRange("ct1", t(0), t(23, 59)))).size(), 4);
    // A channel that is not in the guide gives an empty list, not an error.
    QVERIFY(QCoro::waitFor(m_service->getProgramsForRange("other", t(0), t(23, 59))).isEmpty());
}

void TestLiveTvGuide::realWorldGuides_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("programmes"); // -1: the source fails
    // A count of 0 differs from -1: the file parses as a valid guide but yields no programme.
    // Files present both plain and gzipped must give the same count.
    const struct { const char *file; int programmes; } rows[] = {
        {"iptv-org-epg/energeek.cl.xml", 294},
        {"iptv-org-epg/epg.iptvx.one.xml", 230},
        {"iptv-org-epg/epg.iptvx.one.xml.gz", 230},
        {"iptv-org-epg/epg.tmacaraibes.com.xml", 318},
        {"iptv-org-epg/epgshare01.online.xml", 203},
        {"iptv-org-epg/epgshare01.online.xml.gz", 203},
        {"iptv-org-epg/hoy.tv.xml", -1}, // not XMLTV
        {"iptv-org-epg/makrodigitaltelevision.com.xml", 66},
        {"iptv-org-epg/nzxmltv.com.xml", 2},
        {"iptv-org-epg/tests_gzip_guide.xml.gz", 3},
        {"iptv-org-epg/tests_multilang.guide.xml", 4},
        {"iptv-org-epg/tests_workers_load_guide.xml", 27},
        {"iptv-org-epg/vantagetv.ee.xml", 332},
        {"iptv-org-epg/x1co.com.br.xml", 91},
        {"xmltv-project/amp.xml", 2},
        {"xmltv-project/attrs.xml", 1},
        {"xmltv-project/clump.xml", 0},
        {"xmltv-project/dups.xml", 7},
        {"xmltv-project/empty.xml", 0},
        {"xmltv-project/intervals.xml", 6},
        {"xmltv-project/length.xml", 0},
        {"xmltv-project/overlap.xml", 14},
        {"xmltv-project/simple.xml", 2},
        {"xmltv-project/sort.xml", 4},
        {"xmltv-project/test.xml", 0},
        {"xmltv-project/test_empty.xml", 1},
        {"xmltv-project/test_livre.xml", -1},
        {"xmltv-project/test_sort_by_channel.xml", 3},
        {"xmltv-project/tv_augment_automatic_type_5-2.xml", 0},
        {"xmltv-project/whitespace.xml", 5},
        {"xmltv-project/x-whatever.xml", 2},
        {"jellyfin-xmltv/MultilanguageData.xml", 2},
        {"jellyfin-xmltv/UK_Data.xml", 1964},
        {"jellyfin-xmltv/custom.xml", 1},
        {"jellyfin-xmltv/schedulesdirect.xml", 2},
    };
    for (const auto &r : rows)
        QTest::newRow(r.file) << QString::fromUtf8(r.file) << r.programmes;
}

void TestLiveTvGuide::realWorldGuides()
{
    QFETCH(QString, file);
    QFETCH(int, programmes);
    const QString path = qEnvironmentVariable("LUMOVKA_FIXTURES") + "/realworld/xmltv/" + file;
    QFile f(path);
    // The skip ends just the current data row, so the test still passes on a machine without the
    // fixtures.
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("real-world fixtures not available");
    const bool gz = file.endsWith(".gz");
    QByteArray bytes = f.readAll();
    // Monitor every channel the guide's programmes name.
    static const QRegularExpression channelRe(QStringLiteral(R"re(<programme\b[^>]*\bchannel=["']([^"']*)["'])re"));
    QSet<QString> monitored;
    // Ids are normalised before they go into the set, because the parser matches programmes by
    // that form. Spellings that normalise alike collapse into one entry.
    for (const auto &m : channelRe.globalMatch(QString::fromLatin1(gz ? gunzip(bytes) : bytes)))
        monitored.insert(Epg::normalizeChannelId(m.captured(1)));
    QList<Row> rows;
    QString error;
    const bool ok = parse(bytes, monitored, gz, 64 * 1024, &rows, &error);
    // A file expected to fail ends here and is not tried through the importer below.
    if (programmes < 0) {
        QVERIFY(!ok);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(rows.size(), programmes);
    // Titles are never empty because the parser fills in a placeholder. A stop may be absent or
    // equal to the start, but not earlier.
    for (const Row &r : rows) {
        QVERIFY(!r.title.isEmpty());
        QVERIFY(!r.channel.isEmpty());
        QVERIFY(!r.stop || *r.stop >= r.start);
    }
    // The same file through the importer and database.
    const QString db = m_dir->filePath("real.db");
    // The importer gets the set of channels directly, so no playlist is needed. It reads the file
    // from its path and decides about unpacking by itself.
    const GuideImportReport report =
        GuideImporter::run(db, monitored, {LiveTvSource{"r", "real", path, true, LiveTvSourceType::epg}});
    QCOMPARE(report.programmes, qint64(programmes));
    // This holds for guides with 0 programmes too: a source that parses well replaces the guide
    // even when it brings nothing.
    QCOMPARE(report.replaced, true);
}

void TestLiveTvGuide::guideFollowsProfile()
{
    // The application's wiring makes the guide follow profile switches.
    AppWiring::wire();
    // No profile: nothing is open and queries give nothing.
    LiveTvService &service = LiveTvService::instance();
    // The query must neither fail nor open a database as a side effect, which the next check
    // confirms.
    QVERIFY(!QCoro::waitFor(service.getNowPlaying("ct1")));
    QVERIFY(!service.isDatabaseOpen());
    AppProfile a;
    a.id = QStringLiteral("profile-a");
    a.name = QStringLiteral("A");
    AppProfile b = a;
    b.id = QStringLiteral("profile-b");
    b.name = QStringLiteral("B");
    QCoro::waitFor(ProfileService::instance().selectProfile(a));
    QCoro::waitFor(service.init());
    QVERIFY(service.isDatabaseOpen());
    QCOMPARE(QFileInfo(service.databasePath()).dir().dirName(), QStringLiteral("profile-a"));
    QCOMPARE(QFileInfo(service.databasePath()).fileName(), QStringLiteral("epg.db"));
    // Neither the group nor other users may read the file: masking the permissions with those two
    // bits must leave nothing.
    QCOMPARE(QFile::permissions(service.databasePath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // No init() follows this switch. The wiring alone has to move the guide, and it must be done
    // by the time selectProfile() finishes, since the path is checked at once.
    QCoro::waitFor(ProfileService::instance().selectProfile(b));
    QCOMPARE(QFileInfo(service.databasePath()).dir().dirName(), QStringLiteral("profile-b"));
}

// Runs on a QCoreApplication, so no display is needed, while the event loop that waitFor() relies
// on is still there.
QTEST_GUILESS_MAIN(TestLiveTvGuide)
#include "tst_livetv_guide.moc"
