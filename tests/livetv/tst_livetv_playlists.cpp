// Records, playlist reading, guide address discovery, XMLTV times and
// channel-id matching.
#include "EpgTime.h"
#include "LiveTvModels.h"
#include "LiveTvService.h"
#include "M3uReader.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

// Checks the live TV records, the M3U reader, channel-id normalisation and XMLTV time parsing by
// calling them directly, without a service or a network. Qt Test runs the private slots in
// declaration order; a slot ending in _data fills a table, and the slot it is named after runs
// once per row, fetching the columns by the names given there. Most inputs are inline literals,
// while the last test reads playlists from a fixture directory. The tests share no members, but
// resolvePath changes HOME for the process and has to put it back.
class TestLiveTvPlaylists : public QObject
{
    Q_OBJECT
private slots:
    void sourceJson();
    void sourceListRejectsMalformedElement();
    void programmeProgressAndNow();
    void normalizeChannelId_data();
    void normalizeChannelId();
    void parseEpgDate_data();
    void parseEpgDate();
    void infoLineAttributes_data();
    void infoLineAttributes();
    void playlistPairing();
    void playlistRejects_data();
    void playlistRejects();
    void epgIdFallback();
    void extractEpgUrl_data();
    void extractEpgUrl();
    void resolvePath();
    void autoIdIsStable();
    void realWorldPlaylists_data();
    void realWorldPlaylists();
};

void TestLiveTvPlaylists::sourceJson()
{
    const LiveTvSource s{QStringLiteral("a1"), QStringLiteral("Moje"), QStringLiteral("~/tv.m3u"), true,
                         LiveTvSourceType::m3u};
    const QJsonObject json = s.toJson();
    QCOMPARE(json.value("type").toString(), QStringLiteral("m3u"));
    QCOMPARE(json.value("isLocal").toBool(), true);
    // The round trip compares whole records, so a field that toJson wrote and fromJson forgot
    // would show here even without a check of its own.
    QCOMPARE(LiveTvSource::fromJson(json), s);

    // A stored source without "isLocal" is remote.
    const auto remote = LiveTvSource::fromJson(QJsonDocument::fromJson(
        R"({"id":"x","name":"EPG","url":"http://h/e.xml","type":"epg"})").object());
    QCOMPARE(remote.isLocal, false);
    QCOMPARE(remote.type, LiveTvSourceType::epg);

    const LiveChannel ch{"http://s/1", "ČT1", std::nullopt, "http://s/1", QStringLiteral("Zprávy"), "ct1"};
    const QJsonObject cj = ch.toJson();
    // isNull holds for an explicit JSON null and not for a missing key, so a channel without a
    // logo still has to write the "logo" key.
    QVERIFY(cj.value("logo").isNull());
    QCOMPARE(cj.value("group").toString(), QStringLiteral("Zprávy"));
    QCOMPARE(cj.value("epgId").toString(), QStringLiteral("ct1"));
}

void TestLiveTvPlaylists::sourceListRejectsMalformedElement()
{
    const QJsonArray list = QJsonDocument::fromJson(R"([
        {"id":"1","name":"A","url":"http://a","type":"m3u"},
        {"id":"2","name":"B","url":"http://b","type":"radio"}])").array();
    // The first element is valid, yet the unknown type "radio" in the second makes the whole list
    // throw. Callers get no partial list.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LiveTvSources::fromJsonArray(list));
    // A numeric id is not converted to "5"; a field of the wrong JSON type counts as malformed
    // too.
    const QJsonArray badId = QJsonDocument::fromJson(R"([{"id":5,"name":"A","url":"http://a","type":"m3u"}])").array();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LiveTvSources::fromJsonArray(badId));
}

void TestLiveTvPlaylists::programmeProgressAndNow()
{
    const QDate d(2024, 3, 15);
    const EpgProgram p{"Zprávy", std::nullopt, QDateTime(d, QTime(10, 0)), QDateTime(d, QTime(11, 0))};
    // Progress is elapsed time over duration, here 30 of 60 minutes. The next two checks fix the
    // clamping: one minute early gives 0.0 and one minute late gives 1.0, not a value outside that
    // range.
    QCOMPARE(p.progressAt(QDateTime(d, QTime(10, 30))), 0.5);
    QCOMPARE(p.progressAt(QDateTime(d, QTime(9, 59))), 0.0);
    QCOMPARE(p.progressAt(QDateTime(d, QTime(11, 1))), 1.0);
    QCOMPARE(p.progressAt(QDateTime(d, QTime(10, 0))), 0.0);
    QCOMPARE(p.progressAt(QDateTime(d, QTime(11, 0))), 1.0);
    // Both ends are exclusive: 10:00:00 is not yet "now", 10:00:01 is, and 11:00:00 no longer is.
    // At the instant where two programmes meet, neither is "now", which callers have to allow for.
    QVERIFY(!p.isNowAt(QDateTime(d, QTime(10, 0))));
    QVERIFY(p.isNowAt(QDateTime(d, QTime(10, 0, 1))));
    QVERIFY(!p.isNowAt(QDateTime(d, QTime(11, 0))));
    // Start, end and the moment asked for coincide. Such a programme counts as finished, while the
    // one-hour programme above gives 0.0 at its own start.
    const EpgProgram zero{"Spot", std::nullopt, QDateTime(d, QTime(10, 0)), QDateTime(d, QTime(10, 0))};
    QCOMPARE(zero.progressAt(QDateTime(d, QTime(10, 0))), 1.0); // no division by zero
}

void TestLiveTvPlaylists::normalizeChannelId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dotted") << "Kanal1.HD" << "kanal1hd";
    QTest::newRow("spaced") << "kanal1 hd" << "kanal1hd";
    QTest::newRow("dashed") << "KANAL-1 HD" << "kanal1hd";
    // Letters outside ASCII are dropped, not reduced to their base letter, so "ČT1 Šport" loses
    // both Č and Š. An id spelled "CT1 Sport" therefore does not normalise to the same text.
    QTest::newRow("diacritics vanish") << "ČT1 Šport" << "t1port";
    // The dot and the @ go but the text after them stays, so a quality suffix still makes two ids
    // differ.
    QTest::newRow("suffix") << "TMA.gp@SD" << "tmagpsd";
    QTest::newRow("empty") << "" << "";
}

void TestLiveTvPlaylists::normalizeChannelId()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QCOMPARE(Epg::normalizeChannelId(id), expected);
}

void TestLiveTvPlaylists::parseEpgDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // empty: none
    // The offset is subtracted to reach UTC: 20:30 at +0100 is 19:30Z. At -0500 it is 25:30, which
    // rolls over to 01:30 on the next day.
    QTest::newRow("+0100") << "20240315203000 +0100" << "2024-03-15T19:30:00Z";
    QTest::newRow("-0500") << "20240315203000 -0500" << "2024-03-16T01:30:00Z";
    // The minutes of the offset are ignored: 20:30 minus 5 hours is 15:30Z, where counting the
    // half hour would give 15:00Z.
    QTest::newRow("+0530 counts hours only") << "20240315203000 +0530" << "2024-03-15T15:30:00Z";
    QTest::newRow("no offset") << "20240315203000" << "2024-03-15T20:30:00Z";
    // An offset is read when a space separates it from the digits. Without one, or with a zone
    // name in its place, the digits are taken as UTC.
    QTest::newRow("offset without space ignored") << "20240315203000+0100" << "2024-03-15T20:30:00Z";
    QTest::newRow("zone name ignored") << "20240315203000 BST" << "2024-03-15T20:30:00Z";
    // All fourteen digits are required. A shorter time is refused, not padded with zeros, even
    // when a valid offset follows.
    QTest::newRow("ten digits") << "2024031520" << "";
    QTest::newRow("twelve digits with offset") << "202403152030 +0100" << "";
    QTest::newRow("letters") << "2024031520300X" << "";
    // Fourteen digits are not enough, as each part must also exist in the calendar and on the
    // clock. 24:00:00 is refused, not moved to the next midnight.
    QTest::newRow("month 13") << "20241315203000" << "";
    QTest::newRow("30 February") << "20240230203000" << "";
    QTest::newRow("hour 24") << "20240315240000" << "";
    QTest::newRow("leap day") << "20240229235959 +0000" << "2024-02-29T23:59:59Z";
    // 23:00 at -0100 is midnight UTC on 1 January 1970, whose millisecond count is 0. The row
    // expects a date, so zero must not be mistaken for "no date".
    QTest::newRow("before 1970") << "19691231230000 -0100" << "1970-01-01T00:00:00Z";
    // A sign after the space announces an offset, so letters behind it make the whole text
    // invalid, unlike the zone name above, which is skipped.
    QTest::newRow("bad offset") << "20240315203000 +ab" << "";
}

void TestLiveTvPlaylists::parseEpgDate()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const auto parsed = Epg::parseDate(text);
    // The importer reads the guide's bytes the same way.
    QCOMPARE(Epg::parseDateMs(QByteArrayView(text.toLatin1())), Epg::parseDateMs(text));
    // The text and byte readers were compared before this branch, so they must agree on refused
    // input as well as on valid dates.
    if (utc.isEmpty()) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    // The parsed time is delivered in local time. Converting it to UTC for the next comparison
    // keeps the expected text independent of the time zone of the machine running the test.
    QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed->toUTC().toString(Qt::ISODate), utc);
}

void TestLiveTvPlaylists::infoLineAttributes_data()
{
    // The line is what follows "#EXTINF:", so it begins with the duration.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title"); // "<none>" when there is no title
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<none>" when absent
    QTest::newRow("plain") << R"t(-1 tvg-id="ct1.cz" group-title="Zprávy",ČT1)t" << "ČT1" << "group-title" << "Zprávy";
    // The title starts after the first comma outside quotes. The comma in "KHTML, like Gecko"
    // belongs to the value, and splitting there would cut both value and title.
    QTest::newRow("comma in value") << R"t(-1 user-agent="Mozilla (KHTML, like Gecko)",Arte)t" << "Arte" << "user-agent"
                                    << "Mozilla (KHTML, like Gecko)";
    QTest::newRow("title keeps commas") << R"t(-1 tvg-id="a",News, Weather)t" << "News, Weather" << "tvg-id" << "a";
    QTest::newRow("space before comma") << "-1 group-title=\"\" ,Canal 3" << "Canal 3" << "group-title" << "";
    QTest::newRow("tab separated") << "-1\ttvg-id=\"x\",X" << "X" << "tvg-id" << "x";
    // A key must have whitespace before it. Here tvg-id touches the closing quote of a="1", so it
    // is not recognised, but the title after the comma is still found.
    QTest::newRow("no space before key") << R"t(-1 a="1"tvg-id="2na2" tvg-logo="l",2x2)t" << "2x2" << "tvg-id"
                                         << "<none>";
    // The open quote swallows the comma and everything after it, which leaves neither a title nor
    // a group.
    QTest::newRow("unterminated quote") << R"t(-1 group-title="Live,Times Square)t" << "<none>" << "group-title"
                                        << "<none>";
    QTest::newRow("no attributes") << "0,Jednička" << "Jednička" << "tvg-id" << "<none>";
}

void TestLiveTvPlaylists::infoLineAttributes()
{
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const auto info = M3uReader::parseInfoLine(line);
    // The marker is needed because QString compares null and empty as equal; a plain default would
    // hide the difference between a missing title and an empty one.
    QCOMPARE(info.title.value_or(QStringLiteral("<none>")), title);
    QCOMPARE(info.attributes.value(key, QStringLiteral("<none>")), value);
}

void TestLiveTvPlaylists::playlistPairing()
{
    // Header attributes, directives and blank lines between an entry and its
    // address, an entry without address, a stray address, CRLF and a BOM.
    const QString text = QStringLiteral(
        "\xFEFF\r\n#EXTM3U x-tvg-url=\"http://h/guide.xml.gz\"\r\n"
        "#EXTINF:-1 tvg-id=\"ct1\" tvg-logo=\"http://l/ct1.png\" group-title=\"CZ\",ČT1\r\n"
        "#EXTVLCOPT:http-user-agent=Foo\r\n"
        "\r\n"
        "#EXTGRP:CZ\r\n"
        "#KODIPROP:inputstream=adaptive\r\n"
        "http://s/ct1\r\n"
        "#EXTINF:-1 tvg-id=\"lost\",Bez adresy\r\n"
        "#EXTINF:-1 tvg-id=\"nova\",Nova\r\n"
        "   http://s/nova  \r\n"
        "http://s/stray\r\n"
        "#EXTINF:-1,   \r\n"
        "http://s/blank\r\n"
        "# a comment\r\n"
        "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Prima HD\",Prima\r\n"
        "http://s/prima");
    // Five entries and five addresses yield three channels. "Bez adresy" is displaced by the next
    // entry, so its data does not leak into Nova. The stray address finds no waiting entry because
    // Nova's address has used it up. The entry with a blank title is dropped together with its
    // address.
    const auto channels = M3uReader::parse(text);
    QVERIFY(channels);
    QCOMPARE(channels->size(), 3);
    const LiveChannel &ct1 = channels->at(0);
    QCOMPARE(ct1.name, QStringLiteral("ČT1"));
    QCOMPARE(ct1.url, QStringLiteral("http://s/ct1"));
    // The address doubles as the channel id, so two entries with the same address also share an
    // id.
    QCOMPARE(ct1.id, ct1.url);
    QCOMPARE(ct1.logo, std::optional<QString>(QStringLiteral("http://l/ct1.png")));
    QCOMPARE(ct1.group, std::optional<QString>(QStringLiteral("CZ")));
    QCOMPARE(ct1.epgId, QStringLiteral("ct1"));
    QCOMPARE(channels->at(1).name, QStringLiteral("Nova"));
    // Spaces around an address are trimmed before it is stored.
    QCOMPARE(channels->at(1).url, QStringLiteral("http://s/nova"));
    QCOMPARE(channels->at(1).logo, std::nullopt);
    // An empty tvg-id counts as missing, and tvg-name takes its place before the title "Prima" is
    // considered.
    QCOMPARE(channels->at(2).epgId, QStringLiteral("Prima HD"));
    QCOMPARE(channels->at(2).url, QStringLiteral("http://s/prima"));
}

void TestLiveTvPlaylists::playlistRejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray("\n  \n");
    // A well-formed entry does not make a playlist; without a header line the text is refused.
    QTest::newRow("no header") << QByteArray("#EXTINF:-1,A\nhttp://a\n");
    QTest::newRow("html") << QByteArray("<!DOCTYPE html><html><body>503</body></html>");
    // The length is given because the literal contains zero bytes. Without it the QByteArray would
    // end after the third byte.
    QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
}

void TestLiveTvPlaylists::playlistRejects()
{
    QFETCH(QByteArray, bytes);
    // Refusal is an empty optional, which is different from an accepted playlist that holds no
    // channels.
    QVERIFY(!M3uReader::parse(QString::fromUtf8(bytes)));
    // "#M3U" is an accepted header; a later header line is just a directive.
    const auto alt = M3uReader::parse(u"#M3U\n#EXTM3U\n#EXTINF:-1,A\nhttp://a\n");
    QVERIFY(alt);
    QCOMPARE(alt->size(), 1);
}

void TestLiveTvPlaylists::epgIdFallback()
{
    const auto channels = M3uReader::parse(u"#EXTM3U\n"
                                           "#EXTINF:-1 tvg-id=\"\" tvg-name=\"\",Plain Title\nhttp://a\n"
                                           "#EXTINF:-1 tvg-name=\"By Name\",T\nhttp://b\n"
                                           "#EXTINF:-1 tvg-id=\"by.id\" tvg-name=\"N\",T\nhttp://c\n"
                                           "#EXTINF:-1 tvg-id=\"x\",  \nhttp://d\n");
    QVERIFY(channels);
    // Four entries give three channels: the last has a tvg-id, but its title is only spaces, so it
    // is left out.
    QCOMPARE(channels->size(), 3);
    // The guide id is the first non-empty value of tvg-id, tvg-name and title. The three channels
    // each stop at a different step, and the last shows that tvg-id wins over tvg-name.
    QCOMPARE(channels->at(0).epgId, QStringLiteral("Plain Title"));
    QCOMPARE(channels->at(1).epgId, QStringLiteral("By Name"));
    QCOMPARE(channels->at(2).epgId, QStringLiteral("by.id"));
}

void TestLiveTvPlaylists::extractEpgUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("x-tvg-url") << "#EXTM3U x-tvg-url=\"http://a/g.xml\"\n" << "http://a/g.xml";
    // Several addresses in one attribute come back as one string with the comma still in it, so
    // splitting is left to the code that uses it.
    QTest::newRow("url-tvg list kept whole") << "#EXTM3U url-tvg=\"http://a/1.xml,http://b/2.xml\" tvg-shift=\"+3\""
                                             << "http://a/1.xml,http://b/2.xml";
    QTest::newRow("tvg-url any case") << "#EXTM3U TVG-URL=\"http://a/g.xml\"" << "http://a/g.xml";
    // An empty value does not end the search. It goes on past the header and finds tvg-url on an
    // entry line.
    QTest::newRow("empty skipped") << "#EXTM3U x-tvg-url=\"\"\n#EXTINF:-1 tvg-url=\"http://c\",A" << "http://c";
    QTest::newRow("absent") << "#EXTM3U\n#EXTINF:-1,A\nhttp://a" << "";
}

void TestLiveTvPlaylists::extractEpgUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    // A missing address and an empty one both become "" here, so the "absent" row does not tell
    // them apart.
    QCOMPARE(M3uReader::extractEpgUrl(text).value_or(QString()), url);
}

void TestLiveTvPlaylists::resolvePath()
{
    const QString home = qEnvironmentVariable("HOME");
    // One leading @ is removed first and the ~ is expanded afterwards. The next check shows that a
    // second @ is kept as part of the name.
    QCOMPARE(LiveTvSources::resolvePath("@~/tv/a.m3u"), QDir(home).filePath("tv/a.m3u"));
    QCOMPARE(LiveTvSources::resolvePath("@@x"), QStringLiteral("@x"));
    QCOMPARE(LiveTvSources::resolvePath("/srv/a.m3u"), QStringLiteral("/srv/a.m3u"));
    // Without HOME a ~ path has no meaning and resolves to nothing, while an absolute path is
    // returned unchanged.
    qunsetenv("HOME");
    QCOMPARE(LiveTvSources::resolvePath("~/a.m3u"), std::nullopt);
    QCOMPARE(LiveTvSources::resolvePath("/srv/a.m3u"), QStringLiteral("/srv/a.m3u"));
    // The environment belongs to the whole process, so the later tests would otherwise run without
    // HOME.
    qputenv("HOME", home.toLocal8Bit());
}

void TestLiveTvPlaylists::autoIdIsStable()
{
    const QString id = LiveTvService::autoSourceId("http://epg.example/guide.xml.gz");
    QVERIFY(id.startsWith("auto-"));
    bool ok = false;
    // The part after the five characters of "auto-" must be a decimal number that fits an unsigned
    // 64-bit integer.
    id.mid(5).toULongLong(&ok);
    QVERIFY(ok);
    QCOMPARE(id, QStringLiteral("auto-") + id.mid(5));
    QCOMPARE(LiveTvService::autoSourceId("http://epg.example/guide.xml.gz"), id);
    // The addresses differ only in the ".gz" ending and must still get different ids.
    QVERIFY(LiveTvService::autoSourceId("http://epg.example/guide.xml") != id);
}

void TestLiveTvPlaylists::realWorldPlaylists_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels"); // -1: not a playlist (no header)
    // An empty prefix is a check as well: it demands that no guide address is found in that file.
    QTest::addColumn<QString>("epgUrlPrefix");
    // The counts belong to these exact fixture files. A change in which entries the reader drops
    // or pairs shows up as a different count, so replacing a file means counting again.
    const struct { const char *file; int channels; const char *epg; } rows[] = {
        {"free-tv/playlist_all.m3u8", 2059, "https://"},
        {"free-tv/playlist_czech_republic.m3u8", 38, "https://"},
        {"free-tv/playlist_slovakia.m3u8", 20, "https://"},
        {"smolnp-iptvru/IPTVmini.m3u", 56, "http"},
        {"smolnp-iptvru/IPTVru.m3u", 312, "http"},
        {"czsk-jakubicek222/cz.m3u", -1, ""},
        {"czsk-jakubicek222/sk.m3u", -1, ""},
        {"iptv-org/2019-01/cz.m3u", 11, ""},
        {"iptv-org/2019-01/sk.m3u", 11, ""},
        {"iptv-org/2020-01/cz.m3u", 32, "http"},
        {"iptv-org/2020-01/sk.m3u", 39, ""},
        {"iptv-org/2021-06/cz.m3u", 49, ""},
        {"iptv-org/2021-06/sk.m3u", 37, ""},
        {"iptv-org/edge/blank_titles_bo.m3u", 12, ""},
        {"iptv-org/edge/comment_lines_mx_pluto.m3u", 80, ""},
        {"iptv-org/edge/crlf_large_us.m3u", 3464, ""},
        {"iptv-org/edge/extgrp_udp_unsorted.m3u", 1754, ""},
        {"iptv-org/edge/extinf_duration0_fi.m3u", 10, ""},
        {"iptv-org/edge/leading_blank_line_euronews.m3u", 4, ""},
        {"iptv-org/edge/leading_whitespace_bo.m3u", 29, ""},
        {"iptv-org/edge/radio_tvgshift_empty_attrs_br.m3u", 78, ""},
        {"iptv-org/edge/tabs_space_before_comma_gt.m3u", 8, ""},
        {"iptv-org/edge/tvg_chno_dk.m3u", 8, ""},
        {"iptv-org/edge/two_extm3u_headers_mt.m3u", 1, "http://epg.streamstv.me/epg/guide-malta.xml.gz"},
        {"iptv-org/edge/unterminated_quote_unsorted.m3u", 2739, ""},
        {"iptv-org/2023-01/br.m3u", 304, ""},
        {"iptv-org/2023-01/cn.m3u", 803, ""},
        {"iptv-org/2023-01/cz.m3u", 22, ""},
        {"iptv-org/2023-01/de.m3u", 224, ""},
        {"iptv-org/2023-01/fr.m3u", 56, ""},
        {"iptv-org/2023-01/hu.m3u", 20, ""},
        {"iptv-org/2023-01/in.m3u", 160, ""},
        {"iptv-org/2023-01/jp.m3u", 133, ""},
        {"iptv-org/2023-01/kr.m3u", 107, ""},
        {"iptv-org/2023-01/pl.m3u", 30, ""},
        {"iptv-org/2023-01/ru.m3u", 319, ""},
        {"iptv-org/2023-01/sk.m3u", 25, ""},
        {"iptv-org/2023-01/ua.m3u", 49, ""},
        {"iptv-org/2023-01/uk.m3u", 111, ""},
        {"iptv-org/2023-01/us.m3u", 521, ""},
        {"iptv-org/2023-01/us_pluto.m3u", 649, ""},
        {"iptv-org/2023-01/va.m3u", 2, ""},
    };
    // The relative path serves as the row name too, so a failure names its playlist.
    for (const auto &r : rows)
        QTest::newRow(r.file) << QString::fromUtf8(r.file) << r.channels << QString::fromUtf8(r.epg);
}

void TestLiveTvPlaylists::realWorldPlaylists()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(QString, epgUrlPrefix);
    const QString root = qEnvironmentVariable("LUMOVKA_FIXTURES") + "/realworld/m3u/";
    QFile f(root + file);
    // An unset variable leaves a path starting at "/realworld", which normally does not open, so
    // the row is skipped instead of failing.
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("real-world fixtures not available");
    const QString text = QString::fromUtf8(f.readAll());
    const auto parsed = M3uReader::parse(text);
    // For -1 the reader must refuse the text. The test returns here because there is no channel
    // list to inspect.
    if (channels < 0) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(parsed->size(), channels);
    // These rules hold for each channel whatever the playlist looks like: a visible name, no
    // carriage return left from CRLF line ends, no directive taken for an address, and a guide id,
    // since the title is the last fallback.
    for (const LiveChannel &c : *parsed) {
        QVERIFY(!c.name.trimmed().isEmpty());
        QVERIFY(!c.name.contains(u'\r') && !c.url.contains(u'\r'));
        QVERIFY(!c.url.isEmpty() && !c.url.startsWith(u'#'));
        QVERIFY(!c.epgId.isEmpty());
    }
    const QString epg = M3uReader::extractEpgUrl(text).value_or(QString());
    if (epgUrlPrefix.isEmpty())
        QVERIFY2(epg.isEmpty(), qPrintable(epg));
    else
        QVERIFY2(epg.startsWith(epgUrlPrefix), qPrintable(epg));
}

// Creates a QCoreApplication without a GUI, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLiveTvPlaylists)
#include "tst_livetv_playlists.moc"
