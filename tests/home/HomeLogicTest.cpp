// Rules of the home tabs that need no window: the Trakt replies mapped to
// poster items, the header's order, the friends' activity texts and the
// small text rules of the cards.
#include "DashboardController.h"
#include "FriendsFeed.h"
#include "HomeMappers.h"
#include "JsonMutations.h"
#include "UpNextController.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Text that does not parse gives an empty array, not an error, so a typo in a literal shows up as
// missing items.
QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
// Order and duplicates are kept, so a comparison also checks the sequence. An item with neither
// type nor id becomes ":".
QStringList ids(const QList<PosterItem> &items)
{
    QStringList out;
    for (const PosterItem &i : items)
        out << i.type + ":" + i.id;
    return out;
}
} // namespace

class HomeLogicTest : public QObject
{
    Q_OBJECT
private slots:
    // History, watchlist and recommendation lists: wrapped or bare titles,
    // one poster per identity (TMDB, IMDb, slug, title), non-objects skipped.
    void titleMapper_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("movies");
        QTest::addColumn<QStringList>("expected");
        // Only the first entry carries an IMDb id, yet all three share TMDB 27205 and so count as
        // one film, which keeps the place of its first appearance.
        QTest::newRow("history repeats a film") << QByteArray(R"([
            {"type":"movie","movie":{"title":"Počátek","ids":{"tmdb":27205,"imdb":"tt1375666"}}},
            {"type":"movie","movie":{"title":"Počátek","ids":{"tmdb":27205}}},
            {"type":"movie","movie":{"title":"Počátek","ids":{"tmdb":27205}}},
            {"type":"movie","movie":{"title":"Matrix","ids":{"tmdb":603}}}])")
            << true << QStringList{"movie:27205", "movie:603"};
        // The titles run out of ids step by step: TMDB wins over the slug in the first, then
        // follow the IMDb id, the slug and finally the title itself. The text and the 7 are no
        // objects and leave no item.
        QTest::newRow("bare recommendations") << QByteArray(R"([
            {"title":"Duna","ids":{"tmdb":438631,"slug":"dune"}},
            {"title":"Bez TMDB","ids":{"imdb":"tt42"}},
            {"title":"Jen slug","ids":{"slug":"jen-slug"}},
            {"title":"Bez ids"},
            "text", 7])")
            << true << QStringList{"movie:438631", "movie:tt42", "movie:jen-slug", "movie:Bez ids"};
        // The entries are episodes, but the poster is that of the show, with the type "tv". A
        // "show" that is not an object is dropped instead of giving a poster without an id.
        QTest::newRow("shows of a series history") << QByteArray(R"([
            {"type":"episode","show":{"title":"Dark","ids":{"tmdb":70523}}},
            {"type":"episode","show":{"title":"Dark","ids":{"tmdb":70523}}},
            {"show":"not an object"},
            {"type":"show","show":{"title":"Černobyl","ids":{"tmdb":87108}}}])")
            << false << QStringList{"tv:70523", "tv:87108"};
    }
    void titleMapper()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, movies);
        QFETCH(QStringList, expected);
        const auto kind = movies ? HomeMappers::TitleKind::Movies : HomeMappers::TitleKind::Shows;
        const QList<PosterItem> items = HomeMappers::mapTitles(QJsonDocument::fromJson(json).array(), kind);
        QCOMPARE(ids(items), expected);
    }

    // Real Trakt replies (history, watchlist with images, a personal list and
    // its entries) with every member turned into every wrong kind: each maps
    // without a crash or an exception.
    void traktRepliesWithWrongTypes()
    {
        // One film and one episode, so that either kind of title finds something to map in the
        // undamaged parts.
        const QByteArray history = R"([
            {"id": 1, "watched_at": "2026-01-02T20:00:00.000Z", "action": "watch", "type": "movie",
             "movie": {"title": "Počátek", "year": 2010,
                       "ids": {"trakt": 16662, "slug": "inception-2010", "imdb": "tt1375666", "tmdb": 27205},
                       "images": {"poster": {"full": "https:\/\/img.example/p.jpg"}}}},
            {"id": 2, "watched_at": "2026-01-03T20:00:00.000Z", "action": "watch", "type": "episode",
             "episode": {"season": 1, "number": 1, "title": "Secrets", "ids": {"trakt": 5, "tmdb": 1}},
             "show": {"title": "Dark", "year": 2017, "ids": {"trakt": 7, "slug": "dark", "tmdb": 70523},
                      "images": {"poster": {"full": "https:\/\/img.example/d.jpg"}}}}])";
        const QByteArray lists = R"([
            {"name": "Oblíbené", "description": "", "privacy": "private", "item_count": 2,
             "ids": {"trakt": 9, "slug": "oblibene"}}])";
        const QByteArray entries = R"([
            {"rank": 1, "id": 11, "listed_at": "2026-01-01T00:00:00.000Z", "type": "movie",
             "movie": {"title": "Kolja", "year": 1996, "ids": {"trakt": 3, "tmdb": 10}}},
            {"rank": 2, "id": 12, "listed_at": "2026-01-01T00:00:00.000Z", "type": "show",
             "show": {"title": "Dark", "year": 2017, "ids": {"trakt": 7, "tmdb": 70523}}}])";
        // Individual results are not compared, since a damaged reply may rightly give fewer
        // posters. The sum only shows that the mappers produced something at all.
        int mapped = 0;
        // Each changed reply goes through both kinds, so the film mapper also meets entries that
        // hold just a show, and the other way round.
        for (const auto &m : JsonMutations::all(QJsonDocument::fromJson(history).array())) {
            for (const auto kind : {HomeMappers::TitleKind::Movies, HomeMappers::TitleKind::Shows})
                mapped += int(HomeMappers::mapTitles(m.document.toArray(), kind).size());
        }
        // The identifier is not looked at; the call just has to return. For an element that is not
        // an object, toObject() gives an empty one, so a list without any member is tried as well.
        for (const auto &m : JsonMutations::all(QJsonDocument::fromJson(lists).array()))
            for (const QJsonValue &list : m.document.toArray())
                HomeMappers::listIdentifier(list.toObject());
        for (const auto &m : JsonMutations::all(QJsonDocument::fromJson(entries).array()))
            mapped += int(HomeMappers::mapListEntries(m.document.toArray()).size());
        // Guards against a pass in which each reply mapped to nothing, for instance because a
        // literal above no longer parses.
        QVERIFY(mapped > 0);
    }

    void titleMapperFields()
    {
        // A missing reply reads as an empty list.
        QVERIFY(HomeMappers::mapTitles(std::nullopt, HomeMappers::TitleKind::Movies).isEmpty());
        // The second film has no title and no TMDB id, and its "poster" is text where an object
        // belongs. It still becomes an item, with those fields left empty.
        const QList<PosterItem> items = HomeMappers::mapTitles(array(R"([
            {"movie":{"title":"Počátek","ids":{"tmdb":27205,"imdb":"tt1375666"},
                      "images":{"poster":{"full":"https:\/\/img.example/p.jpg"}}}},
            {"movie":{"ids":{"imdb":"tt2"},"images":{"poster":"flat"}}}])"),
                                                               HomeMappers::TitleKind::Movies);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].title, QStringLiteral("Počátek"));
        QCOMPARE(items[0].tmdbId, 27205);
        QCOMPARE(items[0].imdbId, QStringLiteral("tt1375666"));
        // The JSON text writes the slashes as "\/"; parsing turns them into plain ones, and the
        // full address is kept as the path.
        QCOMPARE(items[0].posterPath, QStringLiteral("https://img.example/p.jpg"));
        QCOMPARE(items[0].cardRule(), PosterItem::PosterRule);
        QCOMPARE(items[1].title, QString());
        QCOMPARE(items[1].posterPath, QString());
        QVERIFY(!items[1].tmdbId);
        // With neither a TMDB id nor a poster address the card gets the plain rule.
        QCOMPARE(items[1].cardRule(), PosterItem::PlainRule);
    }

    // Personal list entries keep their order and duplicates; "show" becomes
    // "tv", other kinds stay; the list's identifier falls back to the Trakt
    // id and the name.
    void listEntries()
    {
        // The type names the member to read: a "person" entry takes its data from "person", a
        // "season" entry from "season".
        const QList<PosterItem> items = HomeMappers::mapListEntries(array(R"([
            {"type":"show","show":{"title":"Dark","ids":{"tmdb":70523}}},
            {"type":"movie","movie":{"title":"Matrix","ids":{"tmdb":603}}},
            {"type":"movie","movie":{"title":"Matrix","ids":{"tmdb":603}}},
            {"type":"person","person":{"name":"Keanu Reeves","ids":{"slug":"keanu-reeves"}}},
            {"type":"season","season":{"ids":{"tmdb":3624}}},
            {}])"));
        // Six entries in, six items out. Even the empty object stays, as ":", so the positions
        // still match the list on Trakt, unlike mapTitles(), which drops what it cannot use.
        QCOMPARE(ids(items), (QStringList{"tv:70523", "movie:603", "movie:603", "person:keanu-reeves", "season:3624", ":"}));
        QCOMPARE(items[0].cardRule(), PosterItem::TvDetailsRule);
        // A person has a "name" instead of a "title", and it serves as the title here.
        QCOMPARE(items[3].title, QStringLiteral("Keanu Reeves"));
        QCOMPARE(items[3].cardRule(), PosterItem::PlainRule);

        // The slug comes before the numeric id, and the name is used only when there are no ids.
        // The number 5 is returned as text.
        QCOMPARE(HomeMappers::listIdentifier(object(R"({"name":"A","ids":{"trakt":5,"slug":"na-vikend"}})")), QStringLiteral("na-vikend"));
        QCOMPARE(HomeMappers::listIdentifier(object(R"({"name":"A","ids":{"trakt":5}})")), QStringLiteral("5"));
        QCOMPARE(HomeMappers::listIdentifier(object(R"({"name":"Na víkend"})")), QStringLiteral("Na víkend"));
    }

    // Film 1, series 1, film 2, series 2, as far as each list reaches.
    void heroOrder_data()
    {
        QTest::addColumn<int>("films");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two and one") << 2 << 1 << "m0 t0 m1";
        // At most two of each kind are taken, so 20 and 20 still give four entries.
        QTest::newRow("long lists") << 20 << 20 << "m0 t0 m1 t1";
        // A missing kind is not made up for by the other: of three series the third is left out.
        QTest::newRow("series only") << 0 << 3 << "t0 t1";
        QTest::newRow("one film") << 1 << 0 << "m0";
        QTest::newRow("none") << 0 << 0 << "";
    }
    void heroOrder()
    {
        QFETCH(int, films);
        QFETCH(int, shows);
        QFETCH(QString, expected);
        QStringList got;
        // The index counts within its own list, not within the header: t0 is the first series even
        // when it stands second. Two empty lists join to an empty text.
        for (const auto &[film, index] : DashboardController::heroOrder(films, shows))
            got << QStringLiteral("%1%2").arg(film ? "m" : "t").arg(index);
        QCOMPARE(got.join(' '), expected);
    }

    void vectorLogos()
    {
        QVERIFY(ClearLogo::isVectorAddress("http://x/t/p/w500/logo.svg"));
        // The ending is compared without regard to case.
        QVERIFY(ClearLogo::isVectorAddress("http://x/t/p/w500/LOGO.SVG"));
        QVERIFY(!ClearLogo::isVectorAddress("http://x/t/p/w500/logo.png"));
        // Only the ending decides; "svg" as the file's name does not make it a vector image.
        QVERIFY(!ClearLogo::isVectorAddress("http://x/t/p/w500/svg.png"));
    }

    // What a friend's card says; "%1" stands where the show title goes.
    void friendActivity_data()
    {
        QTest::addColumn<QByteArray>("watching");
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tmdbId");
        // The same object serves as a running programme and, wrapped in an array, as the last
        // history entry, so both paths read one shape.
        const QByteArray dark = R"({"type":"episode","show":{"title":"Temno","ids":{"trakt":1,"tmdb":70523}},
                                    "episode":{"season":1,"number":5}})";
        // The reply's own title "Temno" does not appear in the text: for an episode the show's
        // title is supplied by the caller, while a film below uses the title from the reply.
        // Season and number are padded to two digits.
        QTest::newRow("watching an episode") << dark << QByteArray("[]") << "sleduje %1 S01E05" << "tv" << 70523;
        QTest::newRow("watching a film") << QByteArray(R"({"type":"movie","movie":{"title":"Matrix","ids":{"tmdb":603}}})")
                                         << QByteArray() << "sleduje Matrix" << "movie" << 603;
        // The friend is watching something, but of an unknown type, so the text says just that
        // they are online and there is no poster.
        QTest::newRow("watching something else") << QByteArray(R"({"type":"person"})") << QByteArray("[]")
                                                 << "je online" << "" << 0;
        QTest::newRow("last an episode") << QByteArray() << QByteArray("[" + dark + "]") << "naposledy: %1 S01E05" << "tv" << 70523;
        // An empty object counts as watching nothing, so the history is used. Without a title the
        // word "film" stands in, and without a TMDB id the poster kind stays empty and the id 0.
        QTest::newRow("last a film without title") << QByteArray("{}")
                                                   << QByteArray(R"([{"type":"movie","movie":{"ids":{"trakt":3}}}])")
                                                   << "naposledy: film" << "" << 0;
        QTest::newRow("last something else") << QByteArray() << QByteArray(R"([{"type":"list"}])") << "offline" << "" << 0;
        QTest::newRow("nothing") << QByteArray() << QByteArray("[]") << "offline" << "" << 0;
        QTest::newRow("no answers") << QByteArray() << QByteArray() << "offline" << "" << 0;
        // The missing number becomes "--" while season 12 is still shown.
        QTest::newRow("episode without numbers")
            << QByteArray(R"({"type":"episode","show":{"ids":{"trakt":1}},"episode":{"season":12}})") << QByteArray()
            << "sleduje %1 S12E--" << "" << 0;
    }
    void friendActivity()
    {
        QFETCH(QByteArray, watching);
        QFETCH(QByteArray, history);
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(int, tmdbId);
        // A default-constructed QByteArray is null and stands for no reply, unlike "{}" or "[]",
        // which are empty replies. Testing isNull() keeps the two cases apart.
        const std::optional<QJsonObject> w =
            watching.isNull() ? std::nullopt : std::optional(QJsonDocument::fromJson(watching).object());
        const std::optional<QJsonArray> h =
            history.isNull() ? std::nullopt : std::optional(QJsonDocument::fromJson(history).array());
        const FriendActivityPlan plan = FriendActivityPlan::from(w, h);
        // replace() changes the string it is called on, so a copy is used and the "%1" is still
        // there for the second comparison.
        QCOMPARE(plan.text("Dark"), QString(text).replace("%1", "Dark"));
        // Only an episode waits for a title from outside; until it arrives, the card shows "..."
        // in its place.
        if (plan.isEpisode())
            QCOMPARE(plan.text(), QString(text).replace("%1", "..."));
        QCOMPARE(plan.posterKind, kind);
        QCOMPARE(plan.posterTmdbId, tmdbId);
    }

    void friendNames()
    {
        const auto anna = FriendListModel::fromJson(object(R"({"user":{"username":"anna","name":""}})"));
        // An empty name counts as missing and the username is shown instead.
        QCOMPARE(anna.displayName, QStringLiteral("anna"));
        QCOMPARE(FriendListModel::initial(anna.displayName, anna.username), QStringLiteral("A"));
        // Spaces are trimmed before the first letter is taken, and upper case has to work beyond
        // ASCII: ž gives Ž.
        QCOMPARE(FriendListModel::initial("  žofie ", "x"), QStringLiteral("Ž"));
        // A name made only of spaces falls back to the second argument, which is trimmed as well;
        // with both empty a question mark remains.
        QCOMPARE(FriendListModel::initial("  ", " bob"), QStringLiteral("B"));
        QCOMPARE(FriendListModel::initial("", ""), QStringLiteral("?"));
        const auto petr = FriendListModel::fromJson(object(
            R"({"user":{"username":"petr","name":"Petr","images":{"avatar":{"full":"https:\/\/a/p.jpg"}}}})"));
        QCOMPARE(petr.displayName, QStringLiteral("Petr"));
        QCOMPARE(petr.avatarUrl, QStringLiteral("https://a/p.jpg"));
    }

    void episodeSubtitles()
    {
        // The season may come as "season_number" or, as in the next case, as "season". Numbers are
        // not padded here, unlike in the friends' texts.
        QCOMPARE(UpNextController::episodeSubtitle(object(R"({"season_number":2,"episode_number":1,"name":"Návrat"})")),
                 QStringLiteral("S2E1 • Návrat"));
        // Without a name the separator and its trailing space stay.
        QCOMPARE(UpNextController::episodeSubtitle(object(R"({"season":3,"episode_number":10})")), QStringLiteral("S3E10 • "));
        // Missing numbers leave their places empty, so just the letters "SE" remain, not S0E0.
        QCOMPARE(UpNextController::episodeSubtitle(object(R"({"name":"X"})")), QStringLiteral("SE • X"));
    }
};

// Runs with a core application only, so no display is needed. The .moc include below is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(HomeLogicTest)
#include "HomeLogicTest.moc"
