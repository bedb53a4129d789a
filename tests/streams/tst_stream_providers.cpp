// The Webshare and Prehrajto providers: wire helpers, the MD5-crypt login
// hash against the system's crypt(3), and the flows against the sandbox.
#include "AppConfig.h"
#include "Http.h"
#include "HttpText.h"
#include "Md5Crypt.h"
#include "PrehrajtoProvider.h"
#include "WebshareProvider.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>
#include <QtTest>
#include <crypt.h>
#include <sys/resource.h>
#include <memory>

namespace {
// Base address of the sandbox server, empty when the variable is unset. The slots that need the
// server test for that and skip, so the parsing tests still run without it.
QString sandbox()
{
    return qEnvironmentVariable("LUMOVKA_SANDBOX_BASE");
}

// Reads back the requests the sandbox has logged for a path pattern. The pattern is
// percent-encoded because it travels inside a query value. A reply that is not a JSON array comes
// out as an empty array, so a count of 0 can also mean that the log could not be read. Slots that
// count requests clear the log first.
QJsonArray sandboxRequests(const QString &pathPattern)
{
    QNetworkRequest req(QUrl(sandbox() + QStringLiteral("/admin/requests?path=") + QUrl::toPercentEncoding(pathPattern)));
    const Http::Reply reply = QCoro::waitFor(Http::get(req));
    return QJsonDocument::fromJson(reply.body).array();
}

// Sends a command to the sandbox's admin interface; without a body it posts an empty JSON object.
// QVERIFY2 returns from this helper only: a failed post marks the test as failed, but the calling
// slot carries on.
void sandboxPost(const QString &path, const QJsonObject &body = {})
{
    QNetworkRequest req(QUrl(sandbox() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const Http::Reply reply = QCoro::waitFor(Http::send(Http::Method::Post, req, QJsonDocument(body).toJson()));
    QVERIFY2(reply.ok(), qPrintable(reply.errorString));
}

// The error a Prehrajto search fails with, empty when it did not fail.
QCoro::Task<QString> prehrajtoSearchError(PrehrajtoProvider &provider, QString query)
{
    // query is taken by value so that it lives in the coroutine frame across the suspension.
    // provider is only a reference and must outlive the task, which holds as long as the caller
    // waits for the result.
    try {
        co_await provider.search(query);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// The process's peak resident memory so far.
long peakMemoryKb()
{
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in kilobytes. It is a high-water mark that never falls, so the difference
    // of two readings shows growth beyond the earlier peak, not current use.
    return usage.ru_maxrss;
}

// The reference result for md5Crypt(). The "$1$" prefix makes crypt(3) choose MD5-crypt, so the
// salt must be passed without a prefix of its own.
QString systemMd5Crypt(const QString &password, const QString &salt)
{
    // crypt_r keeps its working state and the returned string in this caller-owned block, which is
    // too big to put on the stack lightly. The result has to be copied into the QString before the
    // block is freed at the end of the function.
    auto data = std::make_unique<crypt_data>();
    const QByteArray setting = "$1$" + salt.toUtf8();
    return QString::fromUtf8(crypt_r(password.toUtf8().constData(), setting.constData(), data.get()));
}
} // namespace

// Slots up to prehrajtoPageOfParseErrors() feed fixed input to static helpers and need no server;
// those after it talk to the sandbox and skip without it. Qt Test calls a slot named x_data()
// first to fill the table whose rows x() then runs through one by one.
class StreamProvidersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot once before the others, so the configuration is loaded before
        // prehrajtoFlow() reads prehrajtoBase from it.
        AppConfig::reload();
    }

    // usedSalt is what must be left of salt: a leading "$1$" is dropped, the rest ends at the next
    // "$", and at most eight characters are kept.
    void md5Crypt_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("usedSalt");
        QTest::newRow("plain") << "heslo123" << "Ab3dE9xQ" << "Ab3dE9xQ";
        QTest::newRow("ten-character salt") << "heslo123" << "k9Lm2Pq7Zx" << "k9Lm2Pq7";
        QTest::newRow("magic prefix") << "heslo123" << "$1$abc" << "abc";
        // Dropping the prefix leaves "ab$cd", and the cut at the dollar leaves "ab".
        QTest::newRow("dollar in salt") << "heslo123" << "$1$ab$cd" << "ab";
        QTest::newRow("empty password") << "" << "saltsalt" << "saltsalt";
        QTest::newRow("utf-8 password") << "Pelíšky&1999" << "xyz" << "xyz";
        // MD5-crypt mixes in a 16-byte digest repeated over the password's length. 70 bytes need
        // four whole digests and 6 bytes of a fifth, while the 16-character row below needs
        // exactly one.
        QTest::newRow("long password") << QString(70, QLatin1Char('p')) << "s" << "s";
        QTest::newRow("sixteen") << "0123456789abcdef" << "12345678" << "12345678";
    }

    void md5Crypt()
    {
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(QString, usedSalt);
        QCOMPARE(Md5Crypt::prepareSalt(salt), usedSalt);
        // The raw salt goes in here while the system gets the prepared one, so equal results also
        // prove that hash() prepares the salt itself.
        const QString ours = Md5Crypt::hash(password, salt);
        QCOMPARE(ours, systemMd5Crypt(password, usedSalt));
        QVERIFY(ours.startsWith(QStringLiteral("$1$") + usedSalt + QLatin1Char('$')));
        // "$1$", the salt, a "$" and 22 characters, since 16 digest bytes at six bits per
        // character need 22. An eight-character salt gives 3 + 8 + 1 + 22 = 34.
        QCOMPARE(ours.size(), 3 + usedSalt.size() + 1 + 22);
        QCOMPARE(Md5Crypt::sha1Hex(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void wireHelpers()
    {
        // Units are binary: 1610612736 is 1.5 * 1024^3 and 734003200 is 700 * 1024^2. The first
        // shows one decimal, the second none.
        QCOMPARE(WebshareProvider::sizeLabel(1610612736), QStringLiteral("1.5 GB"));
        QCOMPARE(WebshareProvider::sizeLabel(734003200), QStringLiteral("700 MB"));
        QCOMPARE(WebshareProvider::sizeLabel(0), QStringLiteral("0 MB"));

        // Replies are read as XML: names compared without regard to case,
        // entities decoded, a malformed reply gives nothing past its fault.
        QCOMPARE(WebshareProvider::extractTag(QStringLiteral("<a><Token>x\ny</Token><token>z</token></a>"), QStringLiteral("token")),
                 std::optional<QString>(QStringLiteral("x\ny")));
        // The element name has to match as a whole; a longer name that merely starts with it does
        // not count.
        QCOMPARE(WebshareProvider::extractTag(QStringLiteral("<tokens>x</tokens>"), QStringLiteral("token")), std::nullopt);
        QCOMPARE(WebshareProvider::extractTag(QStringLiteral("<name>A &amp; B</name>"), QStringLiteral("name")),
                 std::optional<QString>(QStringLiteral("A & B")));
        // Ignoring case applies to looking a name up, not to the XML itself: a start and end tag
        // that differ in case do not match, so the element never closes and yields nothing.
        QCOMPARE(WebshareProvider::extractTag(QStringLiteral("<a><token>x</TOKEN></a>"), QStringLiteral("token")), std::nullopt);

        // Four files go in and three come out, largest first: c3, a1, d4. b2 is dropped because it
        // has no size element, whereas d4 has one that is not a number and stays with size 0, at
        // the end.
        const auto items = WebshareProvider::parseSearchReply(QStringLiteral(
            "<response><status>OK</status>"
            "<file><ident>a1</ident><name>Small.mkv</name><size>734003200</size></file>\n"
            "<file><ident>b2</ident><name>NoSize.mkv</name></file>"
            "<file><ident>c3</ident><name>Big.mkv</name><size>1610612736</size></file>"
            "<file><ident>d4</ident><name>Odd.mkv</name><size>n/a</size></file></response>"));
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).name, QStringLiteral("Big.mkv"));
        QCOMPARE(items.at(0).link, QStringLiteral("webshare://c3"));
        QCOMPARE(items.at(0).sizeLabel, QStringLiteral("1.5 GB"));
        QCOMPARE(items.at(0).sourceId, QStringLiteral("webshare"));
        QCOMPARE(items.at(2).sizeBytes, 0);

        // Unclosed "file" elements made the old pattern rescan the rest of
        // the reply for each of them (a 960 KB reply took a minute).
        const QString unclosed = QStringLiteral("<?xml version=\"1.0\"?><response><status>OK</status>")
                                 + QStringLiteral("<file><ident>a</ident>").repeated(40000);
        // None of the 40000 elements is ever closed, and an element that does not close yields no
        // item.
        QCOMPARE(WebshareProvider::parseSearchReply(unclosed).size(), 0);
        // A reply cut short keeps the files that arrived whole.
        QCOMPARE(WebshareProvider::parseSearchReply(QStringLiteral(
                     "<response><file><ident>a</ident><name>A.mkv</name><size>1</size></file><file><ident>b</ident><na")).size(), 1);

        const WebshareAccountInfo free = WebshareProvider::parseAccountInfo(
            QStringLiteral("<response><status>OK</status><username>a</username><vip>0</vip><vip_days>0</vip_days></response>"));
        QVERIFY(!free.vip);
        QCOMPARE(WebshareProvider::kFreeAccountNotice, QStringLiteral("bez VIP — rychlost stahování je omezená"));

        // The same byte 0xE8 reads as "è" when no charset is named and as "č" in windows-1250, so
        // the header decides the text. The parameter is found with or without quotes and in either
        // case.
        QCOMPARE(HttpText::decode("text/xml", QByteArray("\xe8")), QStringLiteral("è"));
        QCOMPARE(HttpText::decode("text/html; charset=\"windows-1250\"", QByteArray("\xe8")), QStringLiteral("č"));
        QCOMPARE(HttpText::decode("text/html; Charset=UTF-8", QByteArray("\xc4\x8d")), QStringLiteral("č"));
        // The same characters stay bare as with JavaScript's encodeURIComponent, among them ! * ~
        // ' and the parentheses; a space becomes %20 and not "+".
        QCOMPARE(HttpText::encodeUriComponent(QStringLiteral("Pelíšky 1999 (a)!*~'")), QStringLiteral("Pel%C3%AD%C5%A1ky%201999%20(a)!*~'"));
        // Fields keep the order given. "&", "=" and "+" inside a value are escaped, so the value
        // cannot be split into further fields or have its plus read as a space.
        QCOMPARE(HttpText::formBody({{"what", "a b&c=d+e"}, {"wst", "t"}}), QByteArray("what=a%20b%26c%3Dd%2Be&wst=t"));
    }

    // Each address is finished with the token "TOK". It is joined with "?" when the address has no
    // query yet and with "&" when it has one.
    void streamAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("mp4") << "https://h/f.mp4" << "https://h/f.mp4?wst=TOK";
        // The ending is looked for at the end of the whole address, query included. That is why
        // this one passes while "f.mp4?x=1" further down is refused.
        QTest::newRow("query ending in mkv") << "https://h/f?name=a.mkv" << "https://h/f?name=a.mkv&wst=TOK";
        QTest::newRow("webm") << "https://h/f.webm" << "https://h/f.webm?wst=TOK";
        // A playlist is accepted with a query behind its ending, unlike the mp4 row below.
        QTest::newRow("m3u8 with query") << "https://h/x.m3u8?a=1" << "https://h/x.m3u8?a=1&wst=TOK";
        // An address that already carries wst is returned unchanged; the old value is not replaced
        // by the new token.
        QTest::newRow("token present") << "https://h/x.m3u8?wst=OLD" << "https://h/x.m3u8?wst=OLD";
        // Links end with the file's own name and case; every video ending plays.
        QTest::newRow("avi") << "https://h/f.avi" << "https://h/f.avi?wst=TOK";
        QTest::newRow("upper-case ending") << "https://h/f.MP4" << "https://h/f.MP4?wst=TOK";
        QTest::newRow("upper-case mkv") << "https://h/Film%20CZ.MKV" << "https://h/Film%20CZ.MKV?wst=TOK";
        QTest::newRow("mpg") << "https://h/f.mpg" << "https://h/f.mpg?wst=TOK";
        QTest::newRow("archive") << "https://h/f.rar" << "";
        QTest::newRow("subtitles") << "https://h/f.SRT" << "";
        QTest::newRow("mp4 followed by query") << "https://h/f.mp4?x=1" << "";
        // This address does end in ".mp4", so it is the error marker in the query that has it
        // refused.
        QTest::newRow("unknown error") << "https://h/f.mp4?error=UNKNOWN&x.mp4" << "";
        // Only web addresses, never local files or the engine's own protocols.
        QTest::newRow("local file") << "file:///home/u/f.mkv" << "";
        QTest::newRow("engine protocol") << "av://lavfi:testsrc.mp4" << "";
        QTest::newRow("bare path") << "/etc/f.mkv" << "";
    }

    void streamAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const auto result = WebshareProvider::finishStreamAddress(address, QStringLiteral("TOK"));
        // A refusal comes back as nullopt and is turned into the empty string that the table uses
        // for it.
        QCOMPARE(result.value_or(QString()), expected);
    }

    void prehrajtoParsing()
    {
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("1.5 GB")), 1610612736);
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("700 MB")), 734003200);
        // Only a point counts as the decimal separator, and a number without a unit is not guessed
        // at: both give 0.
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("1,5 GB")), 0);
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("850")), 0);
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("512 kB")), 512);
        // The unit is read without regard to case: 2.5 * 1024^3 = 2684354560.
        QCOMPARE(PrehrajtoProvider::parseSize(QStringLiteral("2.5 gb")), 2684354560);

        // The search text is part of the path, so it is percent-encoded there, while the page
        // number goes into the query.
        QCOMPARE(PrehrajtoProvider::searchPageUrl("https://p", "Dr. House 1x5", 2), QStringLiteral("https://p/hledej/Dr.%20House%201x5?vp-page=2"));

        // Classes are compared as whole words of the attribute: "video__title x" counts,
        // "video__titles" does not. Text is trimmed of its surrounding blanks.
        const auto page = PrehrajtoProvider::parseResultPage(QStringLiteral(
            "<div><a class='video video--link' href='/a/1'><h3 class='video__title x'> One </h3>"
            "<div class='video__tag video__tag--size video__tag--size-alone'> 1.5 GB </div></a>"
            "<a class='video--link'><h3 class='video__title'>Two</h3></a><h3 class='video__titles'>No</h3>"
            "<div class='pagination-more'></div></div>"));
        QCOMPARE(page.titles, (QStringList{"One", "Two"}));
        QCOMPARE(page.sizes, QStringList{"1.5 GB"});
        QCOMPARE(page.links.size(), 2);
        QCOMPARE(page.links.at(0), std::optional<QString>(QStringLiteral("/a/1")));
        // The second anchor has no href but still takes its place as nullopt, so links keeps one
        // entry for each of the two titles. sizes has no such placeholder here and holds one
        // entry.
        QCOMPARE(page.links.at(1), std::nullopt);
        QVERIFY(page.hasMore);

    }

    // Hostile search replies: entities declared by the reply itself (a
    // billion laughs, a local file) are never expanded into names, markup
    // inside a name stays text, and a 100 kB name comes through whole.
    void hostileWebshareReplies_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("firstName");
        QString laughs = QStringLiteral("<!DOCTYPE r [<!ENTITY l0 \"ha\">");
        // Each entity refers ten times to the one before it, so expanding l9 would give 10^9
        // copies of "ha", about 2 GB of text from a reply of a few hundred bytes.
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
        const QString file = QStringLiteral("<file><ident>a</ident><name>%1</name><size>1</size></file>");
        QTest::newRow("billion laughs") << laughs + "]><response><status>OK</status>" + file.arg("&l9;") + "</response>"
                                        << "";
        QTest::newRow("local file entity")
            << "<!DOCTYPE r [<!ENTITY f SYSTEM \"file:///etc/passwd\">]><response>" + file.arg("&f;") + "</response>"
            << "";
        // Tags inside a name are dropped but their text is kept, so the script's content ends up
        // as plain characters in front of the file name.
        QTest::newRow("script in a name")
            << "<response>" + file.arg("<script>alert(1)</script>Film.mkv") + "</response>" << "alert(1)Film.mkv";
        // The second file is cut off inside its name; the first was complete and must still be
        // returned.
        QTest::newRow("unclosed markup")
            << "<response>" + file.arg("Film.mkv") + "<file><ident>b</ident><name><b>Kolja" << "Film.mkv";
        const QString longName = QString(100 * 1024, QLatin1Char('x')) + QStringLiteral(".mkv");
        QTest::newRow("100 kB name") << "<response>" + file.arg(longName) + "</response>" << longName;
    }

    void hostileWebshareReplies()
    {
        QFETCH(QString, xml);
        QFETCH(QString, firstName);
        const QList<RawStreamItem> items = WebshareProvider::parseSearchReply(xml);
        // An empty list also reads as "", so the entity rows pass whether the item is dropped or
        // kept with an empty name.
        QCOMPARE(items.isEmpty() ? QString() : items.first().name, firstName);
        // Checks the items beyond the first as well: "root:" would come from the local file,
        // "hahaha" from at least three expanded copies of the innermost entity.
        for (const RawStreamItem &item : items) {
            QVERIFY(!item.name.contains(QLatin1String("root:")));
            QVERIFY(!item.name.contains(QLatin1String("hahaha")));
        }
    }

    void prehrajtoVideoPage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected"); // empty: none
        // The first script has a file entry but no sources list, so it is passed over. In the
        // second, the entry labelled 720p is taken over the one without a label.
        QTest::newRow("first script with sources")
            << "<script>var x = { file: \"nope\" };</script>"
               "<script>var sources = [\n{ file: \"https://a/1.mp4\", label: '720p' },\n{ file: \"https://a/2.mp4\" }];</script>"
            << "https://a/1.mp4";
        // The best entry stands in the middle, so neither taking the first nor taking the last
        // would pass.
        QTest::newRow("highest quality, not the first")
            << "<script>var sources = [{ file: \"https://a/480p.mp4\", label: '480p' },"
               "{ file: \"https://a/hd.mp4\", label: '1080p' }, { file: \"https://a/720.mp4\", label: '720p' }];</script>"
            << "https://a/hd.mp4";
        // Covers the other page form: entries pushed one at a time, "src" for "file", and res
        // given once as a number and once as a string. The 1080 entry wins although it comes
        // second.
        QTest::newRow("pushed src, blanks around the colon")
            << "<script>var videos = [];\nvideos.push({ src : \"https://a/sd.mp4\", res: 720 });\n"
               "videos.push({src:\"https://a/fhd.mp4\", res: \"1080\", label: \"1080p\"});</script>"
            << "https://a/fhd.mp4";
        QTest::newRow("src outside a player script") << "<script>var other = [ { src: \"https://a/x.mp4\" } ];</script>" << "";
        QTest::newRow("relative address without the page's") << "<script>var sources = [ { src: \"x.mp4\" } ];</script>" << "";
        // The 2160p entry would win on quality, but its scheme is not a web one. It must be left
        // out before the comparison, so that the 720p address is returned instead of nothing.
        QTest::newRow("local file outranking a web address")
            << "<script>var sources = [{ file: \"file:///etc/passwd\", label: '2160p' }, { file: \"https://a/ok.mp4\", label: '720p' }];</script>"
            << "https://a/ok.mp4";
        // The script at the end is valid by itself; the depth of the page alone makes the result
        // empty.
        QTest::newRow("nested too deeply")
            << QStringLiteral("<div>").repeated(100000) + "<script>var sources = [{ file: \"https://a/1.mp4\" }];</script>" << "";
    }

    void prehrajtoVideoPage()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(PrehrajtoProvider::parseVideoPage(html).value_or(QString()), expected);
    }

    // An href is resolved against the site's base address, and the result is kept only if it still
    // points to that site.
    void prehrajtoResultLink_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("site path") << "/film-1999/0123456789abc" << "https://prehrajto.example/film-1999/0123456789abc";
        // Base + "@evil.example/x" used to name evil.example as the host.
        QTest::newRow("user part moving the host") << "@evil.example/x" << "https://prehrajto.example/@evil.example/x";
        // An address starting with two slashes takes over the scheme but names its own host, so it
        // leaves the site although it looks like a path.
        QTest::newRow("other host") << "//evil.example/x" << "";
        QTest::newRow("absolute elsewhere") << "https://evil.example/x" << "";
        // An absolute address is not refused as such: with the site's own host it passes
        // unchanged.
        QTest::newRow("absolute on the site") << "https://prehrajto.example/a/1" << "https://prehrajto.example/a/1";
        QTest::newRow("script address") << "javascript:alert(1)" << "";
    }

    void prehrajtoResultLink()
    {
        QFETCH(QString, href);
        QFETCH(QString, expected);
        QCOMPARE(PrehrajtoProvider::resultLink(QStringLiteral("https://prehrajto.example"), href).value_or(QString()), expected);
    }

    // Rows on either side of the limit: 401 open elements must exceed kMaxNestingDepth and 301
    // must not. Changing the constant to a value outside 301 to 400 breaks this table.
    void prehrajtoHostilePages_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("tooDeep");
        QTest::newRow("closed elements") << QByteArray("<div></div>").repeated(1000) << false;
        QTest::newRow("unclosed elements") << QByteArray("<div>").repeated(401) << true;
        // If a stray </span> closed the div before it, the depth would never pass 1 and the page
        // would wrongly count as shallow.
        QTest::newRow("stray end tags close nothing") << QByteArray("<div></span>").repeated(401) << true;
        // </div> has to close the 300 open <b> elements too. The depth then peaks at 301; were
        // they left open, the <i> elements would take it to 600.
        QTest::newRow("end tag closes those inside") << QByteArray("<div>") + QByteArray("<b>").repeated(300) + "</div>"
                                                               + QByteArray("<i>").repeated(300) << false;
        // A new <li> ends the previous one together with its <p>, so the depth stays at three.
        // Counting only written end tags would reach 2001.
        QTest::newRow("implied ends") << QByteArray("<ul>") + QByteArray("<li><p>x").repeated(1000) << false;
        // "<b" in script text is a comparison, not a tag; the contents of scripts and of comments
        // must not add to the depth.
        QTest::newRow("script text") << "<script>" + QByteArray("if (a<b) {").repeated(1000) + "</script>" << false;
        QTest::newRow("comment") << "<!--" + QByteArray("<div>").repeated(1000) + "-->" << false;
    }

    void prehrajtoHostilePages()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, tooDeep);
        QCOMPARE(PrehrajtoProvider::nestsDeeperThan(html, PrehrajtoProvider::kMaxNestingDepth), tooDeep);
        // The parser has to apply the same limit: a page is marked unreadable exactly when the
        // scan calls it too deep.
        QCOMPARE(PrehrajtoProvider::parseResultPage(QString::fromUtf8(html)).unreadable, tooDeep);
    }

    void prehrajtoPageOfParseErrors()
    {
        // Every parse error used to keep a copy of the open elements: 120 KB
        // of stray end tags under 300 open elements took hundreds of MB.
        const QString page = QStringLiteral("<div>").repeated(300) + QStringLiteral("</x>").repeated(30000)
                             + QStringLiteral("<h3 class=\"video__title\">A</h3>");
        // Read after the page has been built, so that its own memory is not counted. The 300 open
        // elements stay within the nesting limit, which means the page really is parsed and not
        // turned away early.
        const long before = peakMemoryKb();
        const auto result = PrehrajtoProvider::parseResultPage(page);
        QCOMPARE(result.titles, QStringList{QStringLiteral("A")});
        // Both sides are in kilobytes, so parsing may raise the peak by less than 32 MB.
        QVERIFY2(peakMemoryKb() - before < 32 * 1024, qPrintable(QString::number(peakMemoryKb() - before)));
    }

    // One provider object goes from failed logins to a successful one: a failure leaves it without
    // a token but does not block later attempts, and login() takes credentials other than those it
    // was constructed with.
    void webshareLogin()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        WebshareProvider wrong(QStringLiteral("tester"), QStringLiteral("spatne"));
        QVERIFY(!QCoro::waitFor(wrong.loginWithStoredCredentials()));
        QVERIFY(!wrong.hasValidToken());
        QVERIFY(!QCoro::waitFor(wrong.login(QStringLiteral("nikdo"), QStringLiteral("x"))));
        QVERIFY(QCoro::waitFor(wrong.login(QStringLiteral("tester"), QStringLiteral("heslo123"))));
        QVERIFY(wrong.hasValidToken());

        // Ten-character salt and a password beyond ASCII.
        WebshareProvider divak(QStringLiteral("divak"), QStringLiteral("Pelíšky&1999"));
        QVERIFY(QCoro::waitFor(divak.loginWithStoredCredentials()));

        // The password itself never travels, only SHA-1 of its MD5-crypt.
        for (const QJsonValue &v : sandboxRequests(QStringLiteral("/webshare/api/login/"))) {
            const QString body = v.toObject().value(QStringLiteral("body")).toString();
            QVERIFY(!body.contains(QStringLiteral("heslo123")));
            // A SHA-1 in hex has 40 digits. This covers the failed logins too, because they send
            // the password field in the same form.
            QVERIFY(QUrlQuery(body).queryItemValue(QStringLiteral("password")).size() == 40);
        }
    }

    void webshareSearchAndResolve()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        // The log is shared by the slots, and the count of exactly one search below depends on
        // starting from an empty one.
        sandboxPost(QStringLiteral("/admin/requests/clear"));
        WebshareProvider provider(QStringLiteral("tester"), QStringLiteral("heslo123"));
        // No login is called here. The wst field checked below shows that search() logs in by
        // itself before it sends the query.
        const QList<RawStreamItem> items = QCoro::waitFor(provider.search(QStringLiteral("Pelíšky 1999")));
        QVERIFY(items.size() > 5);
        for (int i = 1; i < items.size(); ++i)
            QVERIFY(items.at(i - 1).sizeBytes >= items.at(i).sizeBytes);
        QVERIFY(items.first().name.startsWith(QStringLiteral("Pelíšky")));
        QVERIFY(items.first().link.startsWith(QStringLiteral("webshare://")));
        QVERIFY(items.first().sizeLabel.endsWith(QStringLiteral(" GB")));

        // Fields in order; the token goes last on every call once held.
        const QJsonArray searches = sandboxRequests(QStringLiteral("/webshare/api/search/"));
        QCOMPARE(searches.size(), 1);
        const QString body = searches.first().toObject().value(QStringLiteral("body")).toString();
        // Collects the field names in the order they were sent; the comparison that follows is
        // about that order as well as the names.
        const QStringList keys = [&body] {
            QStringList k;
            for (const auto &item : QUrlQuery(body).queryItems())
                k.append(item.first);
            return k;
        }();
        QCOMPARE(keys, (QStringList{"what", "category", "sort", "limit", "wst"}));
        QCOMPARE(QUrlQuery(body).queryItemValue(QStringLiteral("category")), QStringLiteral("video"));
        // Only videos come back: archives and subtitles take no result slot.
        for (const RawStreamItem &item : items)
            QVERIFY2(!item.name.endsWith(QStringLiteral(".rar")) && !item.name.endsWith(QStringLiteral(".srt")), qPrintable(item.name));
        QCOMPARE(QUrlQuery(body).queryItemValue(QStringLiteral("what"), QUrl::FullyDecoded), QStringLiteral("Pelíšky 1999"));

        // Uploads named in English (one with an upper-case ".MKV") too.
        const QList<RawStreamItem> all = items + QCoro::waitFor(provider.search(QStringLiteral("Cosy Dens 1999")));
        // Gives the link of the first item whose name has this ending, or an empty string. The
        // comparison respects case, so ".mkv" and ".MKV" pick different uploads.
        auto byEnding = [&all](const QString &ending) {
            for (const RawStreamItem &i : all)
                if (i.name.endsWith(ending))
                    return i.link;
            return QString();
        };
        // Download addresses end with the file's own name in its own case:
        // ".mkv", ".MKV" and ".avi" files all play (the address answers byte
        // ranges with the clip).
        for (const QString &ending : {QStringLiteral(".mkv"), QStringLiteral(".MKV"), QStringLiteral(".avi")}) {
            const QString link = byEnding(ending);
            QVERIFY2(!link.isEmpty(), qPrintable(ending));
            const auto address = QCoro::waitFor(provider.getStreamUrl(link));
            QVERIFY2(address.has_value(), qPrintable(ending));
            // The name's ending must stand directly before the token, in its own case. The address
            // contains that token, so it is masked before it can reach the test log.
            QVERIFY2(address->contains(ending + QStringLiteral("?wst=")), qPrintable(Http::maskSecrets(*address)));
            QNetworkRequest range{QUrl(*address)};
            // Both ends of a byte range are inclusive, so 0-99 asks for 100 bytes.
            range.setRawHeader("Range", "bytes=0-99");
            const Http::Reply part = QCoro::waitFor(Http::get(range));
            QCOMPARE(part.status, 206);
            QCOMPARE(part.body.size(), 100);
            QCOMPARE(part.body.left(4), QByteArray("\x1a\x45\xdf\xa3")); // Matroska/EBML magic
        }

        // A bare ident works too.
        QVERIFY(QCoro::waitFor(provider.getStreamUrl(byEnding(QStringLiteral(".mp4")).mid(11))).has_value());
        // An ident the host does not know gives nullopt, not an exception.
        QCOMPARE(QCoro::waitFor(provider.getStreamUrl(QStringLiteral("webshare://missing"))), std::nullopt);

        // A failing host gives an empty list, not an error.
        sandboxPost(QStringLiteral("/admin/fault"), {{"path", "/webshare/api/search/"}, {"status", 500}, {"count", 1}});
        // The caller therefore cannot tell a failing host from a search without matches.
        QVERIFY(QCoro::waitFor(provider.search(QStringLiteral("Pelíšky"))).isEmpty());
    }

    void webshareAccountKind()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        WebshareProvider vip(QStringLiteral("tester"), QStringLiteral("heslo123"));
        // accountInfo() is called without a login before it, so it has to obtain the token from
        // the stored credentials itself.
        const auto vipInfo = QCoro::waitFor(vip.accountInfo());
        QVERIFY(vipInfo.has_value());
        QCOMPARE(vipInfo->username, QStringLiteral("tester"));
        QVERIFY(vipInfo->vip);
        QVERIFY(vipInfo->vipDays > 0);

        WebshareProvider free(QStringLiteral("divak"), QStringLiteral("Pelíšky&1999"));
        const auto freeInfo = QCoro::waitFor(free.accountInfo());
        QVERIFY(freeInfo.has_value());
        QVERIFY(!freeInfo->vip);

        WebshareProvider nobody(QStringLiteral("tester"), QStringLiteral("spatne"));
        // With a wrong password there is no account info at all, which differs from the info of a
        // free account, where vip is false.
        QCOMPARE(QCoro::waitFor(nobody.accountInfo()).has_value(), false);
    }

    void webshareWithoutAccount()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        // A failed login does not stop an anonymous search, and is retried.
        sandboxPost(QStringLiteral("/admin/requests/clear"));
        WebshareProvider provider(QStringLiteral("tester"), QStringLiteral("spatne"));
        QVERIFY(!QCoro::waitFor(provider.search(QStringLiteral("Kolja"))).isEmpty());
        // Unlike searching, getting a stream address needs an account, so here the failed login
        // does end in nullopt.
        QCOMPARE(QCoro::waitFor(provider.getStreamUrl(QStringLiteral("webshare://x"))), std::nullopt);
        // One login attempt came from search() and one from getStreamUrl(): the first failure is
        // not remembered. The count holds because the log was cleared above.
        QCOMPARE(sandboxRequests(QStringLiteral("/webshare/api/login/")).size(), 2);
    }

    // Checks the sandbox's own media server, whose range answers the playback tests build on.
    // Sizes come from the HEAD reply, so the slot does not depend on one particular clip.
    void mediaRanges()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        const QUrl clip(sandbox() + QStringLiteral("/media/lumovka-film.mp4?wst=ignored"));
        const Http::Reply head = QCoro::waitFor(Http::send(Http::Method::Head, QNetworkRequest(clip)));
        QCOMPARE(head.status, 200);
        const qint64 size = head.header("Content-Length").toLongLong();
        QVERIFY(size > 100000);
        QCOMPARE(head.header("Accept-Ranges"), QByteArray("bytes"));
        QCOMPARE(head.header("Content-Type"), QByteArray("video/mp4"));

        const Http::Reply whole = QCoro::waitFor(Http::get(QNetworkRequest(clip)));
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body.size(), size);

        // Fetches the clip with a given Range header and waits for the reply.
        auto ranged = [&clip](const QByteArray &range) {
            QNetworkRequest req(clip);
            req.setRawHeader("Range", range);
            return QCoro::waitFor(Http::get(req));
        };
        // A range without a start means the last ten bytes. Content-Range counts from 0 with an
        // inclusive end: a clip of 200000 bytes would answer "bytes 199990-199999/200000".
        Http::Reply tail = ranged("bytes=-10");
        QCOMPARE(tail.status, 206);
        QCOMPARE(tail.body, whole.body.right(10));
        QCOMPARE(tail.header("Content-Range"), QByteArray("bytes %1-%2/%3").replace("%1", QByteArray::number(size - 10)).replace("%2", QByteArray::number(size - 1)).replace("%3", QByteArray::number(size)));
        Http::Reply from = ranged("bytes=" + QByteArray::number(size - 5) + "-");
        QCOMPARE(from.status, 206);
        QCOMPARE(from.body, whole.body.right(5));
        // Offsets start at 0, so the size itself is one past the last byte and the range cannot be
        // satisfied.
        QCOMPARE(ranged("bytes=" + QByteArray::number(size) + "-").status, 416);

        // Only plain file names of the media folder are served.
        QCOMPARE(QCoro::waitFor(Http::get(QNetworkRequest(QUrl(sandbox() + QStringLiteral("/media/..%2Fsandbox.env"))))).status, 404);
        QCOMPARE(QCoro::waitFor(Http::get(QNetworkRequest(QUrl(sandbox() + QStringLiteral("/media/missing.mkv"))))).status, 404);
    }

    void prehrajtoFlow()
    {
        if (sandbox().isEmpty())
            QSKIP("needs the sandbox");
        sandboxPost(QStringLiteral("/admin/requests/clear"));
        PrehrajtoProvider provider;
        QCOMPARE(provider.id(), QStringLiteral("prehrajto"));
        // 32 results: 20 from page 1 (UTF-8), 10 from page 2 (windows-1250).
        const QList<RawStreamItem> items = QCoro::waitFor(provider.search(QStringLiteral("Přátelé")));
        // Two of the 32 matches are left out: the list ends at 30, partway through the second
        // page.
        QCOMPARE(items.size(), 30);
        const QJsonArray pages = sandboxRequests(QStringLiteral("/prehrajto/hledej/.*"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(1).toObject().value(QStringLiteral("query")).toString(), QStringLiteral("vp-page=2"));
        for (const RawStreamItem &item : items) {
            QVERIFY2(item.name.contains(QStringLiteral("Přátelé")) || item.name.contains(QStringLiteral("Friends")), qPrintable(item.name));
            QVERIFY(item.link.startsWith(AppConfig::instance().prehrajtoBase + QLatin1Char('/')));
            QCOMPARE(item.sourceId, QStringLiteral("prehrajto"));
        }
        // Index 25 lies among the items of page 2 (20 to 29), the page sent in windows-1250, so
        // its name shows that each page is decoded by its own charset.
        QVERIFY(items.at(25).name.contains(QStringLiteral("Přátelé")) || items.at(25).name.contains(QStringLiteral("Friends")));
        QVERIFY(items.first().sizeBytes > 0);

        // One page only: no "pagination-more".
        QVERIFY(QCoro::waitFor(provider.search(QStringLiteral("Kolja"))).size() < 20);
        QVERIFY(QCoro::waitFor(provider.search(QStringLiteral("nic takového neexistuje"))).isEmpty());

        // Video pages come in two forms ("file" in "var sources", "src" in
        // "videos.push"); from either the 1080p source plays, not the first.
        QSet<QString> forms;
        for (const RawStreamItem &item : items) {
            const Http::Reply page = QCoro::waitFor(Http::get(QNetworkRequest(QUrl(item.link))));
            // The page is fetched here only to see which form it has; getStreamUrl() then loads
            // and parses it on its own.
            const QString form = page.body.contains("videos.push(") ? QStringLiteral("push") : QStringLiteral("sources");
            // One video per form is enough, so further pages of a known form are skipped.
            if (forms.contains(form))
                continue;
            forms.insert(form);
            const auto address = QCoro::waitFor(provider.getStreamUrl(item.link));
            QVERIFY2(address.has_value(), qPrintable(form));
            QVERIFY2(address->startsWith(sandbox() + QStringLiteral("/media/lumovka-")), qPrintable(*address));
            QVERIFY2(address->endsWith(QStringLiteral("res=1080")), qPrintable(*address));
        }
        // Without this check the loop would also pass if the results offered only one of the two
        // forms.
        QCOMPARE(forms.size(), 2);
        QCOMPARE(QCoro::waitFor(provider.getStreamUrl(AppConfig::instance().prehrajtoBase + QStringLiteral("/x/0000000000000"))), std::nullopt);

        // A non-200 result page ends the search quietly.
        sandboxPost(QStringLiteral("/admin/fault"), {{"path", "/prehrajto/hledej/"}, {"status", 429}, {"count", 1}});
        QVERIFY(QCoro::waitFor(provider.search(QStringLiteral("Přátelé"))).isEmpty());
        // A host that hangs up without answering fails the query.
        sandboxPost(QStringLiteral("/admin/fault"), {{"path", "/prehrajto/hledej/"}, {"status", 0}, {"count", 4}, {"stallMs", 200}});
        // The helper turns the exception into its message, so a non-empty string means that the
        // search threw, in contrast to the quiet end after a 429.
        QVERIFY(!QCoro::waitFor(prehrajtoSearchError(provider, QStringLiteral("Přátelé"))).isEmpty());
        // Removes what may remain of the fault so that it cannot hit later requests to the
        // sandbox.
        sandboxPost(QStringLiteral("/admin/fault/clear"));
    }
};

// Runs the slots under a QCoreApplication: the network calls need its event loop, but no display
// is required.
QTEST_GUILESS_MAIN(StreamProvidersTest)
#include "tst_stream_providers.moc"
