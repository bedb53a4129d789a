/*
 * Checks how Movie and TvShow records are built from JSON replies: which members fill which
 * fields, what stands in for an absent or null member, and which wrong shapes are refused with
 * CatalogueError. Fixtures are JSON text that parse() turns into objects for fromJson().
 * Hand-written tables pin down the defaults and the refusals one by one. A sweep over generated
 * mutations then damages two full replies and accepts either a record or a CatalogueError for each
 * damaged copy.
 */
#include "CatalogueError.h"
#include "JsonMutations.h"
#include "Movie.h"
#include "TvShow.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// A syntax error in a fixture aborts the whole run through qFatal, so it cannot be mistaken for a
// result of the code under test. Valid JSON whose top level is not an object gives an empty
// object.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// Makes an optional comparable with a plain text column. An absent value becomes a marker, so it
// stays distinct from a value that is present but empty.
QString opt(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}
}

class TestCatalogueRecords : public QObject
{
    Q_OBJECT
private slots:
    void movieDetailReply()
    {
        const Movie m = Movie::fromJson(parse(R"({
            "id": 12103, "title": "Pelíšky", "original_title": "Pelíšky",
            "poster_path": "/p.jpg", "backdrop_path": "/b.jpg", "overview": "Vánoce 1967.",
            "release_date": "1999-04-01", "vote_average": 8.04, "runtime": 116,
            "genres": [{"id": 35, "name": "Komedie"}, {"id": 18, "name": "Drama"}],
            "videos": {"results": [{"key": "abc", "site": "YouTube", "type": "Trailer"}]},
            "credits": {"cast": [{"name": "Jiří Kodet", "profile_path": null}], "crew": []}
        })"));
        QCOMPARE(m.id, 12103);
        QCOMPARE(m.title, QStringLiteral("Pelíšky"));
        QCOMPARE(opt(m.posterPath), QStringLiteral("/p.jpg"));
        QCOMPARE(opt(m.backdropPath), QStringLiteral("/b.jpg"));
        QCOMPARE(m.overview, QStringLiteral("Vánoce 1967."));
        // The date stays the text of the reply; it is not turned into a date type.
        QCOMPARE(opt(m.releaseDate), QStringLiteral("1999-04-01"));
        QCOMPARE(m.voteAverage, 8.04);
        QCOMPARE(m.runtime, std::optional<int>(116));
        // Each genre object is reduced to its name, and the order of the reply is kept.
        QCOMPARE(m.genres, (QStringList{"Komedie", "Drama"}));
        // The entries come from the results list nested in videos, and the cast likewise from the
        // list inside credits. Both keep their members readable by key.
        QCOMPARE(m.videos.size(), 1);
        QCOMPARE(m.videos[0].value("key").toString(), QStringLiteral("abc"));
        QCOMPARE(m.cast.size(), 1);
        QCOMPARE(m.cast[0].value("name").toString(), QStringLiteral("Jiří Kodet"));
        // A null picture does not remove the person from the cast.
        QVERIFY(m.cast[0].value("profile_path").isNull());
    }

    void movieDefaults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("vote");
        QTest::addColumn<QString>("overview");
        QTest::addColumn<QString>("poster");
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("runtime"); // -1 = none

        // With no title in the reply, name fills the title field. The next row has both, and there
        // title wins.
        QTest::newRow("tv item takes name") << QByteArray(R"({"id":1,"name":"Temno","media_type":"tv"})")
                                            << "Temno" << 0.0 << "" << "<none>" << "<none>" << -1;
        QTest::newRow("title wins over name") << QByteArray(R"({"id":1,"title":"A","name":"B"})")
                                              << "A" << 0.0 << "" << "<none>" << "<none>" << -1;
        // A vote written without a fraction must arrive as 7.0 and not fall back to the default
        // 0.0.
        QTest::newRow("integer vote") << QByteArray(R"({"id":1,"vote_average":7})") << "" << 7.0 << "" << "<none>"
                                      << "<none>" << -1;
        // An explicit null must give the same defaults as a missing member: empty text, a zero
        // vote, or no value for the optional fields.
        QTest::newRow("nulls") << QByteArray(R"({"id":1,"title":null,"overview":null,"poster_path":null,
                                                "release_date":null,"runtime":null,"vote_average":null})")
                               << "" << 0.0 << "" << "<none>" << "<none>" << -1;
        // List items carry genre numbers instead of genre objects. These do not fill genres, which
        // movieDefaults() expects to be empty for every row.
        QTest::newRow("list item with genre ids")
            << QByteArray(R"({"id":550,"title":"Klub rváčů","genre_ids":[18],"poster_path":"/x.jpg",
                             "release_date":"1999-10-15","vote_average":8.4})")
            << "Klub rváčů" << 8.4 << "" << "/x.jpg" << "1999-10-15" << -1;
    }

    void movieDefaults()
    {
        QFETCH(QByteArray, json);
        const Movie m = Movie::fromJson(parse(json));
        // QTEST compares with the column of that name in the current data row, so these names must
        // match the ones added in movieDefaults_data().
        QTEST(m.title, "title");
        QTEST(m.voteAverage, "vote");
        QTEST(m.overview, "overview");
        QTEST(opt(m.posterPath), "poster");
        QTEST(opt(m.releaseDate), "release");
        // Folds a missing runtime into the -1 that the table uses, since the column is a plain
        // int.
        QTEST(m.runtime.value_or(-1), "runtime");
        // No row has genres, videos or credits, so their absence must give empty lists and not a
        // refusal.
        QVERIFY(m.genres.isEmpty());
        QVERIFY(m.videos.isEmpty());
        QVERIFY(m.cast.isEmpty());
    }

    void tvShowDetailReply()
    {
        const TvShow s = TvShow::fromJson(parse(R"({
            "id": 19885, "name": "Sherlock", "original_name": "Sherlock", "first_air_date": "2010-07-25",
            "vote_average": 8, "poster_path": "/s.jpg", "backdrop_path": null, "overview": "Londýn.",
            "genres": [{"id": 80, "name": "Krimi"}],
            "seasons": [{"season_number": 0, "name": "Speciály", "episode_count": 2},
                        {"season_number": 1, "name": "Série 1", "episode_count": 3}],
            "videos": {"results": []},
            "credits": {"cast": [{"name": "Benedict Cumberbatch", "profile_path": "/c.jpg"}]}
        })"));
        QCOMPARE(s.id, 19885);
        QCOMPARE(s.name, QStringLiteral("Sherlock"));
        QCOMPARE(s.originalName, QStringLiteral("Sherlock"));
        QCOMPARE(opt(s.firstAirDate), QStringLiteral("2010-07-25"));
        QCOMPARE(s.voteAverage, 8.0);
        QCOMPARE(opt(s.posterPath), QStringLiteral("/s.jpg"));
        // A null path ends up as an empty optional, not as empty text.
        QVERIFY(!s.backdropPath);
        QCOMPARE(s.genres, QStringList{"Krimi"});
        // Season 0 is kept along with the numbered one, in the order of the reply. Index and
        // season number agree here only because the reply starts at 0.
        QCOMPARE(s.seasons.size(), 2);
        QCOMPARE(s.seasons[0].value("name").toString(), QStringLiteral("Speciály"));
        QCOMPARE(s.seasons[1].value("season_number").toInt(), 1);
        // An empty results list is a valid reply, unlike a results member of the wrong kind, which
        // malformed() expects to be refused.
        QVERIFY(s.videos.isEmpty());
        QCOMPARE(s.cast[0].value("profile_path").toString(), QStringLiteral("/c.jpg"));

        // The mirror image of the row in movieDefaults_data() where name fills the title: here
        // title fills a missing name. The original name gets no such substitute and stays empty.
        const TvShow fromMovieItem = TvShow::fromJson(parse(R"({"id": 5, "title": "Fargo"})"));
        QCOMPARE(fromMovieItem.name, QStringLiteral("Fargo"));
        QCOMPARE(fromMovieItem.originalName, QString());
    }

    // Every member and element of full detail replies, turned into every
    // wrong kind in turn: the record is read with its defaults or refused
    // with CatalogueError, and nothing else escapes.
    void wrongTypesAnywhere_data()
    {
        QTest::addColumn<bool>("asMovie");
        QTest::addColumn<QByteArray>("reply");
        // Carries members that the other tests never look at, such as budget, tagline and crew, so
        // the sweep also damages parts that should not matter to the record.
        QTest::newRow("film") << true << QByteArray(R"({
            "adult": false, "backdrop_path": "/b.jpg", "belongs_to_collection": null, "budget": 0,
            "genres": [{"id": 35, "name": "Komedie"}], "homepage": "", "id": 12103, "imdb_id": "tt0167116",
            "original_language": "cs", "original_title": "Pelíšky", "overview": "Vánoce 1967.",
            "popularity": 5.1, "poster_path": "/p.jpg", "release_date": "1999-04-01", "runtime": 116,
            "spoken_languages": [{"iso_639_1": "cs", "name": "Český"}], "status": "Released",
            "tagline": "", "title": "Pelíšky", "video": false, "vote_average": 8.04, "vote_count": 412,
            "videos": {"results": [{"iso_639_1": "cs", "key": "abc", "name": "Trailer", "site": "YouTube",
                                    "size": 1080, "type": "Trailer", "official": true}]},
            "credits": {"cast": [{"id": 1, "name": "Jiří Kodet", "character": "Kraus", "profile_path": null,
                                  "order": 0}],
                        "crew": [{"id": 2, "name": "Jan Hřebejk", "job": "Director"}]}
        })");
        // Has two seasons and several nested lists, so that damage also lands inside elements and
        // not only on top-level members.
        QTest::newRow("series") << false << QByteArray(R"({
            "id": 19885, "name": "Sherlock", "original_name": "Sherlock", "first_air_date": "2010-07-25",
            "last_air_date": "2017-01-15", "number_of_seasons": 4, "number_of_episodes": 13,
            "vote_average": 8.5, "vote_count": 4000, "poster_path": "/s.jpg", "backdrop_path": null,
            "overview": "Londýn.", "in_production": false, "origin_country": ["GB"],
            "genres": [{"id": 80, "name": "Krimi"}],
            "created_by": [{"id": 3, "name": "Mark Gatiss"}],
            "networks": [{"id": 4, "name": "BBC One", "logo_path": "/n.png"}],
            "seasons": [{"air_date": null, "episode_count": 2, "id": 5, "name": "Speciály", "overview": "",
                         "poster_path": null, "season_number": 0},
                        {"air_date": "2010-07-25", "episode_count": 3, "id": 6, "name": "Série 1",
                         "overview": "", "poster_path": "/s1.jpg", "season_number": 1}],
            "videos": {"results": []},
            "credits": {"cast": [{"name": "Benedict Cumberbatch", "profile_path": "/c.jpg"}], "crew": []}
        })");
    }

    void wrongTypesAnywhere()
    {
        QFETCH(bool, asMovie);
        QFETCH(QByteArray, reply);
        // Each mutation holds a whole damaged document together with a text saying where the
        // damage is, which goes into the failure message.
        const QList<JsonMutations::Mutation> mutations = JsonMutations::all(parse(reply));
        // Without a lower limit, a generator that returned next to nothing would let the sweep
        // pass having tried almost no damage.
        QVERIFY(mutations.size() > 100);
        int refused = 0;
        for (const JsonMutations::Mutation &m : mutations) {
            try {
                // The record itself is dropped; what counts is whether the call returns or how it
                // throws.
                if (asMovie)
                    Movie::fromJson(m.document.toObject());
                else
                    TvShow::fromJson(m.document.toObject());
            } catch (const CatalogueError &) {
                // This handler has to stand before the general one, because handlers are tried in
                // order and a CatalogueError that also matched std::exception would be reported as
                // a failure.
                ++refused;
            } catch (const std::exception &e) {
                // QFAIL leaves the function, so the first stray exception ends the row and names
                // the damaged place.
                QFAIL(qPrintable(m.where + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
        }
        // Only the identity and the documented lists may refuse the record.
        QVERIFY(refused > 0 && refused < mutations.size());
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("asMovie");
        // Shapes that both record types must refuse. Apart from the id cases, each has the valid
        // id 1, so the refusal has to come from the damaged list or object and not from the
        // identity.
        const QList<QPair<const char *, QByteArray>> cases{
            {"no id", R"({"title":"X"})"},
            {"text id", R"({"id":"550"})"},
            {"fractional id", R"({"id":1.5})"},
            {"null id", R"({"id":null})"},
            {"genre name not text", R"({"id":1,"genres":[{"id":18,"name":5}]})"},
            {"genre not object", R"({"id":1,"genres":[18]})"},
            {"genres not list", R"({"id":1,"genres":{"name":"Drama"}})"},
            {"videos is list", R"({"id":1,"videos":[]})"},
            {"video results not list", R"({"id":1,"videos":{"results":{}}})"},
            {"video entry not object", R"({"id":1,"videos":{"results":["abc"]}})"},
            {"credits is text", R"({"id":1,"credits":"x"})"},
            {"cast entry not object", R"({"id":1,"credits":{"cast":[1]}})"},
        };
        // Each shape is entered twice, once per record type: 12 shapes give 24 rows, and the two
        // season rows below bring the table to 26. The prefix keeps row names distinct and tells
        // which parser failed.
        for (const auto &[name, json] : cases) {
            QTest::newRow(QByteArray("movie: ") + name) << json << true;
            QTest::newRow(QByteArray("series: ") + name) << json << false;
        }
        // Seasons belong to series, so these two shapes have no movie counterpart.
        QTest::newRow("series: seasons not list") << QByteArray(R"({"id":1,"seasons":{}})") << false;
        QTest::newRow("series: season not object") << QByteArray(R"({"id":1,"seasons":[1]})") << false;
    }

    void malformed()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, asMovie);
        // Parsed outside the checked expression, so that only fromJson() can supply the expected
        // exception.
        const QJsonObject object = parse(json);
        // The macro fails when nothing is thrown as well as when another type is thrown, so a
        // record silently filled with defaults does not pass here.
        if (asMovie)
            QVERIFY_THROWS_EXCEPTION(CatalogueError, Movie::fromJson(object));
        else
            QVERIFY_THROWS_EXCEPTION(CatalogueError, TvShow::fromJson(object));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueRecords)
#include "tst_catalogue_records.moc"
