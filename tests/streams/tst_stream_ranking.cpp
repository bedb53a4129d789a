// Release-tag parsing, stream records, filtering and ranking of candidates
// and the user's preference filter.
#include "MediaTagParser.h"
#include "StreamPreferenceFilter.h"
#include "StreamProcessingService.h"
#include "StreamRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {
// Sends each sample through processOne, so resolution, quality and language come from the real
// parser and are never set by hand. sizeMb counts units of 1048576 bytes, and a size of 0 lets a
// score be checked without its size share.
StreamInfo stream(const QString &name, qint64 sizeMb = 1000, const QString &link = {})
{
    RawStreamItem raw;
    raw.name = name;
    // The product is computed in 64 bits because sizeMb is a qint64; the 12000 used further down
    // gives 12582912000, far beyond a 32-bit int.
    raw.sizeBytes = sizeMb * 1048576;
    // Streams made from the same name share a link unless the caller passes one, which the
    // re-upload case in filmFilter relies on.
    raw.link = link.isEmpty() ? QStringLiteral("webshare://") + name : link;
    raw.sourceId = QStringLiteral("webshare");
    return StreamProcessingService::processOne(raw);
}

// Keeps the order of the input, so comparing the result with a QStringList checks the ranking as
// well as which streams survived.
QStringList names(const QList<StreamInfo> &streams)
{
    QStringList out;
    for (const StreamInfo &s : streams)
        out.append(s.name);
    return out;
}
} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name. The class has no fields, so no test depends on another having run first.
class StreamRankingTest : public QObject
{
    Q_OBJECT

private slots:
    // A "?" means that nothing was found for that column. Tech tags are joined with blanks,
    // languages with "+".
    void parse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("techTags");
        QTest::addColumn<QString>("languages");

        // The audio pattern has no word boundaries: "5.1" is found inside "x265.10bit".
        QTest::newRow("uhd bluray") << "Movie.2019.2160p.UHD.BluRay.x265.10bit.HDR.DTS-HD.MA.7.1.CZ.EN-Group.mkv"
                                    << "2160p" << "BluRay" << "x265 10bit HDR 5.1 DTS-HD 7.1" << "CZ+EN";
        // Tech tags are grouped by kind rather than listed in name order: H.264 comes after DDP5.1
        // in the name but before it in the result. The Czech subtitles are reported because the
        // only audio language here is English.
        QTest::newRow("web-dl subs") << "Film.1080p.WEB-DL.DDP5.1.H.264.ENG.CZTITULKY.mkv"
                                     << "1080p" << "WEB-DL" << "H.264 DDP 5.1" << "EN+CZsub";
        QTest::newRow("fhd") << "Film FHD CZ.mkv" << "1080p" << "?" << "?" << "CZ";
        QTest::newRow("hd") << "Film.HD.mkv" << "720p" << "?" << "?" << "?";
        QTest::newRow("upper-case 1080P") << "Film.1080P.mkv" << "1080p" << "?" << "?" << "?";
        QTest::newRow("4k") << "Film.4K.HDR10+.mkv" << "2160p" << "?" << "HDR10+" << "?";
        QTest::newRow("dabing is no token") << "Serial.S01E01.CZ.dabing.mkv" << "?" << "?" << "?" << "CZ";
        // CZsub is dropped once CZ audio is present, so a subtitle tag in the result means that
        // there is no audio in that language.
        QTest::newRow("cz audio hides czsub") << "Film.CZ.CZSUB.mkv" << "?" << "?" << "?" << "CZ";
        QTest::newRow("cesky") << "Film.CESKY.avi" << "?" << "?" << "?" << "CZ";
        QTest::newRow("multi") << "Film.Multi.Sub.mkv" << "?" << "?" << "?" << "MULTI";
        QTest::newRow("nothing") << "Some home video" << "?" << "?" << "?" << "?";
        // Duplicates are found without regard to case, and the spelling that comes first in the
        // name is the one kept.
        QTest::newRow("first of hevc/HEVC kept") << "a.hevc.b.HEVC.mkv" << "?" << "?" << "hevc" << "?";
        QTest::newRow("cats gives TS") << "Cats.2019.1080p.WEB-DL.mkv" << "1080p" << "TS" << "?" << "?";
        // An underscore belongs to the word for a regular expression's \b, so neither 1080p nor CZ
        // has a boundary next to it and neither is recognised.
        QTest::newRow("underscore is a word character") << "Film_1080p_CZ" << "?" << "?" << "?" << "?";
        QTest::newRow("accented letters are no word characters") << "Příběh.1080p.CZ.mkv" << "1080p" << "?" << "?" << "CZ";
        QTest::newRow("bare BD gives no quality") << "Film.BD.mkv" << "?" << "?" << "?" << "?";
        QTest::newRow("webrip and dvd") << "Film.WEB Rip.mkv" << "?" << "WEBRip" << "?" << "?";
        QTest::newRow("satrip") << "Film.SATRip.avi" << "?" << "SATRIP" << "?" << "?";
        QTest::newRow("brrip") << "Film.BRRip.x264.mkv" << "?" << "BluRay" << "x264" << "?";
        QTest::newRow("bdremux") << "Film.BDRemux.mkv" << "?" << "Remux" << "?" << "?";
        // Languages come out in a fixed order, CZ, SK, EN, whatever their order in the name; the
        // next row shows the same for audio, with other codes such as DE after them.
        QTest::newRow("subtitle-only order") << "Film.ENSUB.CZSUB.SKSUB.mkv" << "?" << "?" << "?" << "CZsub+SKsub+ENsub";
        QTest::newRow("audio order and other codes") << "Film.DE.EN.SK.CZ.mkv" << "?" << "?" << "?" << "CZ+SK+EN+DE";
        QTest::newRow("slovak") << "Film.SLOVAK.mkv" << "?" << "?" << "?" << "SLOVAK";
        // Tech tags keep the text as matched, hence the dot in Dolby.Vision, and the long and the
        // short form are both listed.
        QTest::newRow("dolby vision") << "Film.2160p.Dolby.Vision.DV.mkv" << "2160p" << "?" << "Dolby.Vision DV" << "?";
    }

    void parse()
    {
        QFETCH(QString, name);
        QFETCH(QString, resolution);
        QFETCH(QString, quality);
        QFETCH(QString, techTags);
        QFETCH(QString, languages);
        const MediaTags tags = MediaTagParser::parse(name);
        QCOMPARE(tags.resolution, resolution);
        QCOMPARE(tags.quality, quality);
        QCOMPARE(tags.techTags, techTags);
        QCOMPARE(tags.languages, languages);
        // Compares the whole record from the two entry points, so parse cannot return anything
        // that parseUncached would not.
        QCOMPARE(MediaTagParser::parseUncached(name), tags);
    }

    void records()
    {
        // Optional members of the cached form.
        const StreamInfo s = StreamInfo::fromJson(QJsonObject{{"url", "webshare://x"}, {"quality", ""}, {"size", 5}, {"name", "a.mkv"}});
        QCOMPARE(s.language, QStringLiteral("?"));
        // The name ends in .mkv and the flag is still false: fromJson takes isMkv from the JSON
        // and does not work it out from the name.
        QCOMPARE(s.isMkv, false);
        // An explicit JSON null for the language is treated like an absent member.
        QCOMPARE(StreamInfo::fromJson(QJsonObject{{"url", "u"}, {"quality", ""}, {"size", 5}, {"name", "a"}, {"language", QJsonValue()}}).language,
                 QStringLiteral("?"));
        // Round trip and the required members.
        const StreamInfo full = stream(QStringLiteral("Film.1080p.CZ.MKV"));
        // The upper-case ending shows that the container test ignores case.
        QVERIFY(full.isMkv);
        QCOMPARE(StreamInfo::fromJson(full.toJson()), full);
        // The size must be a whole JSON number: the string "5" is not converted and 5.5 is not
        // rounded, both throw. The third case leaves out url, which has no default, unlike
        // language and isMkv.
        QVERIFY_THROWS_EXCEPTION(StreamFormatError, StreamInfo::fromJson(QJsonObject{{"url", "u"}, {"quality", ""}, {"size", "5"}, {"name", "a"}}));
        QVERIFY_THROWS_EXCEPTION(StreamFormatError, StreamInfo::fromJson(QJsonObject{{"url", "u"}, {"quality", ""}, {"size", 5.5}, {"name", "a"}}));
        QVERIFY_THROWS_EXCEPTION(StreamFormatError, StreamInfo::fromJson(QJsonObject{{"quality", ""}, {"size", 5}, {"name", "a"}}));
        RawStreamItem raw{QStringLiteral("n"), 7, QStringLiteral("7 B"), QStringLiteral("webshare://i"), QStringLiteral("webshare")};
        QCOMPARE(RawStreamItem::fromJson(raw.toJson()), raw);
    }

    void process()
    {
        const StreamInfo s = stream(QStringLiteral("Film.2160p.WEB-DL.x265.HDR.CZ.EN.mkv"), 4000, QStringLiteral("webshare://abc"));
        QCOMPARE(s.url, QStringLiteral("webshare://abc"));
        // The quality text joins resolution, quality and tech tags with blanks. Parts that are "?"
        // are left out, so the bare name below gives an empty string, while its language stays
        // "?".
        QCOMPARE(s.quality, QStringLiteral("2160p WEB-DL x265 HDR"));
        QCOMPARE(s.language, QStringLiteral("CZ+EN"));
        // The cast comes before the multiplication because 4000 * 1048576 is 4194304000, which
        // overflows a 32-bit int.
        QCOMPARE(s.size, qint64(4000) * 1048576);
        const StreamInfo bare = stream(QStringLiteral("home video"));
        QCOMPARE(bare.quality, QString());
        QCOMPARE(bare.language, QStringLiteral("?"));
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("czech") << "Pelíšky" << "pelisky";
        QTest::newRow("upper-case accents") << "ŽLUŤOUČKÝ KŮŇ Ďábel Ř" << "zlutoucky kun dabel r";
        // Each run of punctuation and blanks shrinks to one blank, and blanks at both ends are
        // removed.
        QTest::newRow("punctuation runs") << "  Dr. House -- (2004)!! " << "dr house 2004";
        // Ł and ß do not decompose into a base letter plus an accent, so they turn into blanks,
        // whereas ó and ź lose their accents and stay as o and z. The blank from Ł stands at the
        // start and is trimmed away.
        QTest::newRow("other letters become blanks") << "Łódź straße" << "odz stra e";
        QTest::newRow("empty") << "" << "";
    }

    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StreamProcessingService::normalize(text), expected);
    }

    void filmFilter()
    {
        const QList<StreamInfo> in{
            stream("Pelisky.1999.1080p.mkv"),
            stream("Pelisky.2005.mkv"),
            stream("Pelisky.1999.CZ.rar"),
            stream("Pelisky 1999 CZ titulky.srt"),
            stream("Pelisky.1999.mkv.part"),
            stream("Pelisky.1999.720p.mkv", 700),
            stream("Pelisky.1999.720p.mkv", 700, "webshare://other"),  // re-upload: same name and size
            stream("Pelisky.1999.720p.mkv", 701),                      // other size stays
            stream("Pelisky.1999.cz.crdownload"),                      // not a video ending
            stream("Pelisky 1999 CZ dabing"),                          // page title without a dot stays
            stream("Pelisky.1999.txt.mkv"),
            stream("Úplně jiný film 1999.mkv"),
        };
        // The title is passed with accents while the names have none, so a match needs both sides
        // normalised.
        const QList<StreamInfo> out = StreamProcessingService::filterAndSort(false, in, QStringLiteral("Pelíšky"), QStringLiteral("1999"));
        // Twelve go in and seven are dropped: the 2005 film, the rar, srt, part and crdownload
        // names, the re-upload, and the film with another title.
        QCOMPARE(out.size(), 5);
        const QStringList outNames = names(out);
        // The set holds four names for five streams because the two 720p entries of 700 and 701 MB
        // share one name; the count below makes sure that both are there.
        QCOMPARE(QSet<QString>(outNames.cbegin(), outNames.cend()),
                 (QSet<QString>{"Pelisky.1999.1080p.mkv", "Pelisky.1999.720p.mkv", "Pelisky 1999 CZ dabing", "Pelisky.1999.txt.mkv"}));
        QCOMPARE(names(out).count(QStringLiteral("Pelisky.1999.720p.mkv")), 2);
        QCOMPARE(out.first().name, QStringLiteral("Pelisky.1999.1080p.mkv"));

        // The fuzzy title test is a substring test first, and the year is a substring test.
        QCOMPARE(StreamProcessingService::filterAndSort(false, {stream("The.Matrix.Reloaded.2003.1999.mkv")}, "Matrix", "1999").size(), 1);
        // One edit per word is tolerated; 80 % of the significant words must match.
        QVERIFY(StreamProcessingService::fuzzyMatch("vratne.lahve.2007.mkv", "Vratné láhve"));
        // "idiotu" differs from "idiota" by one letter, so both words match. In the next line only
        // "navrat" matches, one word of two, which is 50 % and below the limit.
        QVERIFY(StreamProcessingService::fuzzyMatch("navrat.idiotu.mkv", "Návrat idiota"));
        QVERIFY(!StreamProcessingService::fuzzyMatch("navrat.krale.mkv", "Návrat idiota"));
        // An empty title matches every name, so a search without a title does not filter by title.
        QVERIFY(StreamProcessingService::fuzzyMatch("anything", ""));
    }

    // Every row is checked against the title "Dr. House", the second name "House", season 1 and
    // episode 5, which episodeFilter passes in.
    void episodeFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("sxxexx") << "Dr.House.S01E05.CZ.mkv" << true;
        QTest::newRow("other episode") << "Dr.House.S01E15.mkv" << false;
        QTest::newRow("1x5") << "Dr.House.1x5.mkv" << true;
        QTest::newRow("1x51 is a substring") << "Dr.House.1x51.mkv" << true;
        QTest::newRow("season episode words") << "Dr House season 1 episode 5.mkv" << true;
        QTest::newRow("1.05") << "Dr House 1.05.mkv" << true;
        QTest::newRow("another word before the title") << "Foo.Dr.House.S01E05.mkv" << false;
        // Words that describe the release may stand before the title, unlike "Foo" in the row
        // above.
        QTest::newRow("quality words before the title") << "1080p.WEB-DL.Dr.House.S01E05.mkv" << true;
        QTest::newRow("marker first") << "S01E05.Dr.House.mkv" << true;
        // When the marker opens the name, the title is not compared, so a different show is kept
        // too.
        QTest::newRow("marker first, other show") << "S01E05.Something.Else.mkv" << true;
        QTest::newRow("english name") << "House.M.D.S01E05.720p.mkv" << true;
        QTest::newRow("words between title and marker") << "Dr.House.Special.Cut.S01E05.mkv" << false;
        QTest::newRow("allowed words between") << "Dr.House.2004.CZ.1080p.S01E05.mkv" << true;
        // The file ending is decisive even when title and marker both fit.
        QTest::newRow("subtitles with marker") << "Dr.House.S01E05.srt" << false;
        QTest::newRow("part with marker") << "Dr.House.S01E05.mkv.part" << false;
    }

    void episodeFilter()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        // One stream goes in per row, so the size of the result, 0 or 1, says whether it was kept.
        // The empty year switches the year test off.
        const auto out = StreamProcessingService::filterAndSort(true, {stream(name)}, QStringLiteral("Dr. House"), QString(), 1, 5,
                                                               QStringLiteral("House"));
        QCOMPARE(out.size(), kept ? 1 : 0);
    }

    void scores()
    {
        const StreamInfo cz = stream("Film.1080p.x265.CZ.mkv", 4000);
        const StreamInfo none = stream("Film.1080p.x265.mkv", 4000);
        // The two names differ only in CZ, which is therefore worth 200 when no options are given.
        // 1080p gives 3000, and the remaining 600 come from the codec and the size together.
        QCOMPARE(StreamProcessingService::score(cz, std::nullopt), 3800);
        QCOMPARE(StreamProcessingService::score(none, std::nullopt), 3600);
        QCOMPARE(StreamProcessingService::score(stream("Film.AV1.mkv", 100), std::nullopt), 250);
        // 4320p earns no points in this score, though the preference filter further down accepts
        // it for a minimum of 1080p.
        QCOMPARE(StreamProcessingService::score(stream("Film.4320p.mkv", 0), std::nullopt), 0);

        CustomFilterOptions en;
        en.languages = {QStringLiteral("EN")};
        // A wanted language adds 2000. With options that ask for EN only, the usual 200 for CZ is
        // not given, which the next line confirms with a plain 3000.
        QCOMPARE(StreamProcessingService::score(stream("Film.1080p.CZ.EN.mkv", 0), en), 3000 + 2000);
        QCOMPARE(StreamProcessingService::score(stream("Film.1080p.CZ.mkv", 0), en), 3000);

        // The input is deliberately out of order, and the 720p file is more than twice as large as
        // the others: size must not lift it above a higher resolution.
        const auto ranked = StreamProcessingService::filterAndSort(false, {none, stream("Film.720p.CZ.mkv", 9000), cz}, "Film", "");
        QCOMPARE(names(ranked), (QStringList{"Film.1080p.x265.CZ.mkv", "Film.1080p.x265.mkv", "Film.720p.CZ.mkv"}));
    }

    void userOptionsInRanking()
    {
        CustomFilterOptions o;
        o.minResolution = QStringLiteral("1080p");
        o.languages = {QStringLiteral("CZ")};
        o.minSizeMb = 500;
        o.maxSizeMb = 5000;
        o.hdrMode = HdrMode::SdrOnly;
        // This stream meets every limit; each rejected stream below breaks just one of them, so a
        // failing line points to the rule concerned.
        QVERIFY(StreamProcessingService::matchesUserOptions(stream("F.1080p.CZ.mkv", 1000), o));
        QVERIFY(StreamProcessingService::matchesUserOptions(stream("F.1080p.CZE.mkv", 1000), o));
        QVERIFY(!StreamProcessingService::matchesUserOptions(stream("F.720p.CZ.mkv", 1000), o));
        // 499 and 5001 lie one MB outside the range of 500 to 5000.
        QVERIFY(!StreamProcessingService::matchesUserOptions(stream("F.1080p.CZ.mkv", 499), o));
        QVERIFY(!StreamProcessingService::matchesUserOptions(stream("F.1080p.CZ.mkv", 5001), o));
        QVERIFY(!StreamProcessingService::matchesUserOptions(stream("F.1080p.HDR.CZ.mkv", 1000), o));
        QVERIFY(!StreamProcessingService::matchesUserOptions(stream("F.1080p.EN.mkv", 1000), o));
        // The same options now demand HDR, and a name with only DV satisfies that.
        o.hdrMode = HdrMode::HdrOnly;
        QVERIFY(StreamProcessingService::matchesUserOptions(stream("F.1080p.DV.CZ.mkv", 1000), o));
        // Both streams fit the resolution, language and size limits, so only the HDR mode
        // separates them. This shows that filterAndSort applies the options and does not merely
        // use them for the score.
        const auto out = StreamProcessingService::filterAndSort(false, {stream("F.1080p.DV.CZ.mkv", 1000), stream("F.1080p.CZ.mkv", 1000)},
                                                                "F", "", 0, 0, std::nullopt, std::nullopt, std::nullopt, o);
        QCOMPARE(names(out), QStringList{"F.1080p.DV.CZ.mkv"});
    }

    // Release names of 100 kB built from the pieces the taggers look for:
    // each is tagged and ranked (a regular expression that backtracks on
    // such input would hold the test until its time-out).
    void hundredKilobyteNames_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::newRow("resolutions") << "1080p.";
        QTest::newRow("languages") << "CZ.SK.EN.";
        QTest::newRow("episode marks") << "S01E01.";
        QTest::newRow("brackets") << "([";
        QTest::newRow("spaces") << "a ";
        QTest::newRow("diacritics") << "Pelíšky ";
        QTest::newRow("dots") << ".";
        QTest::newRow("digits") << "1999";
    }

    void hundredKilobyteNames()
    {
        QFETCH(QString, piece);
        QString name;
        // Whole pieces are appended, so the name may run slightly over 102400. size() counts
        // UTF-16 units, which means that the row with diacritics takes more bytes than that in
        // UTF-8.
        while (name.size() < 100 * 1024)
            name += piece;
        name += QStringLiteral(".mkv");
        MediaTagParser::parseUncached(name);
        RawStreamItem item;
        item.name = name;
        item.sizeBytes = 1'500'000'000;
        item.link = QStringLiteral("webshare://x");
        item.sourceId = QStringLiteral("webshare");
        // The same item is passed twice and must come back twice: process only converts, while
        // dropping equal names and sizes is left to filterAndSort.
        const QList<StreamInfo> ranked = StreamProcessingService::process({item, item});
        QCOMPARE(ranked.size(), 2);
    }

    void preferenceFilter()
    {
        CustomFilterOptions res;
        res.minResolution = QStringLiteral("1080p");
        const QList<StreamInfo> in{stream("A.1080p.mkv"), stream("B.2160p.mkv"), stream("C.4320p.mkv"),
                                   stream("D.720p.mkv"), stream("E.1440p.mkv"), stream("F.mkv")};
        // 1440p is left out along with 720p and the name without a resolution. Those that remain
        // keep their input order, since this step does not sort.
        QCOMPARE(names(StreamPreferenceFilter::applyCustomFilter(in, res)), (QStringList{"A.1080p.mkv", "B.2160p.mkv", "C.4320p.mkv"}));

        // The parser reports SLOVAK as a word of its own rather than as SK, so the language test
        // has to know such aliases; it also ignores case.
        QVERIFY(StreamPreferenceFilter::hasAudio(QStringLiteral("SLOVAK"), QStringLiteral("SK")));
        QVERIFY(StreamPreferenceFilter::hasAudio(QStringLiteral("czech"), QStringLiteral("cz")));
        QVERIFY(!StreamPreferenceFilter::hasAudio(QStringLiteral("EN"), QStringLiteral("CZ")));
        CustomFilterOptions sk;
        sk.languages = {QStringLiteral("SK")};
        QCOMPARE(StreamPreferenceFilter::applyCustomFilter({stream("F.SLOVAK.mkv"), stream("F.CZ.mkv")}, sk).size(), 1);

        CustomFilterOptions hdr;
        hdr.hdrMode = HdrMode::HdrOnly;
        QCOMPARE(names(StreamPreferenceFilter::applyCustomFilter({stream("F.HDR.mkv"), stream("G.mkv")}, hdr)), QStringList{"F.HDR.mkv"});
        hdr.hdrMode = HdrMode::SdrOnly;
        QCOMPARE(names(StreamPreferenceFilter::applyCustomFilter({stream("F.DV.mkv"), stream("G.mkv")}, hdr)), QStringList{"G.mkv"});

        const CustomFilterOptions none;
        // This score has its own scale, separate from StreamProcessingService::score: 1080p counts
        // 3 * 800 here and 3000 there. An unknown quality still earns 120, and one MB less costs
        // ten points, so size counts in whole steps.
        QCOMPARE(StreamPreferenceFilter::score(stream("F.mkv", 12000), none), 1 * 120 + 600);
        QCOMPARE(StreamPreferenceFilter::score(stream("F.mkv", 11999), none), 1 * 120 + 590);
        // HDR10+ earns 60 + 50, DV 80 + (its "HDR"-free tags) nothing else.
        QCOMPARE(StreamPreferenceFilter::score(stream("F.2160p.Remux.HDR10+.mkv", 0), none), 4 * 800 + 7 * 120 + 60 + 50);
        // CAM earns 0, which is less than the 120 for a name without any quality.
        QCOMPARE(StreamPreferenceFilter::score(stream("F.1080p.CAM.DV.mkv", 0), none), 3 * 800 + 0 + 80);
        CustomFilterOptions langs;
        langs.languages = {QStringLiteral("CZ"), QStringLiteral("EN")};
        // The 160 is what the two wanted languages add together; the 120 is again the unknown
        // quality.
        QCOMPARE(StreamPreferenceFilter::score(stream("F.CZ.EN.mkv", 0), langs), 120 + 160);
        // All three have the same default size and no quality, so resolution alone decides the
        // order.
        const auto sorted = StreamPreferenceFilter::sortStreamsByPreference({stream("A.720p.mkv"), stream("B.2160p.mkv"), stream("C.1080p.mkv")}, none);
        QCOMPARE(names(sorted), (QStringList{"B.2160p.mkv", "C.1080p.mkv", "A.720p.mkv"}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(StreamRankingTest)
#include "tst_stream_ranking.moc"
