// Poster row items: reading the loosely typed maps the screens build, and
// the card each item gets.
#include "PosterListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// Builds poster items from small JSON objects and checks the card rule each one gets, directly and
// through the model's roles. The data rows fix the order of the choice: rule 1 for a poster path,
// 2 for a film with a usable id, 3 for a series with one, and 4 for the rest. The other tests
// cover the conversion of single fields and of whole lists, where signal spies show how often the
// model resets and when its count changes.
class PosterListModelTest : public QObject
{
    Q_OBJECT

    static QVariantMap parse(const QByteArray &json) { return QJsonDocument::fromJson(json).object().toVariantMap(); }

private slots:
    void cardRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("tmdbId");

        // A poster path that is not empty decides before type and id are looked at, so these first
        // three rows all give rule 1, even for "season".
        QTest::newRow("poster path wins over details") << QByteArray(R"({"posterPath": "/p.jpg", "type": "movie", "tmdbId": 5})") << 1 << 5;
        QTest::newRow("poster path without tmdb id") << QByteArray(R"({"posterPath": "/p.jpg", "type": "tv"})") << 1 << 0;
        QTest::newRow("poster path of another kind") << QByteArray(R"({"posterPath": "/p.jpg", "type": "season"})") << 1 << 0;
        // An empty path counts as none, so the type and the id decide: "movie" with 12103 gives
        // rule 2.
        QTest::newRow("film with tmdb id") << QByteArray(R"({"posterPath": "", "type": "movie", "tmdbId": 12103})") << 2 << 12103;
        QTest::newRow("null poster path") << QByteArray(R"({"posterPath": null, "type": "movie", "tmdbId": 7})") << 2 << 7;
        QTest::newRow("series with tmdb id") << QByteArray(R"({"type": "tv", "tmdbId": 1396})") << 3 << 1396;
        QTest::newRow("film without tmdb id") << QByteArray(R"({"posterPath": "", "type": "movie"})") << 4 << 0;
        QTest::newRow("show is not tv") << QByteArray(R"({"type": "show", "tmdbId": 1396})") << 4 << 1396;
        QTest::newRow("show without anything") << QByteArray(R"({"type": "show"})") << 4 << 0;
        // The id is kept whatever the rule: an episode falls to rule 4, yet the model still
        // reports 62085.
        QTest::newRow("episode with tmdb id") << QByteArray(R"({"type": "episode", "tmdbId": 62085})") << 4 << 62085;
        QTest::newRow("no type") << QByteArray(R"({"tmdbId": 5})") << 4 << 5;
        // From here to the id given as a bool, the key is present but unusable. The item then
        // counts as having no id, so even a film or a series ends at rule 4.
        QTest::newRow("null tmdb id") << QByteArray(R"({"type": "movie", "tmdbId": null})") << 4 << 0;
        QTest::newRow("zero tmdb id") << QByteArray(R"({"type": "movie", "tmdbId": 0})") << 4 << 0;
        QTest::newRow("negative tmdb id") << QByteArray(R"({"type": "tv", "tmdbId": -3})") << 4 << 0;
        QTest::newRow("fractional tmdb id") << QByteArray(R"({"type": "movie", "tmdbId": 1.5})") << 4 << 0;
        // 3000000000 is above the int limit of 2147483647, so it must be dropped and not wrapped
        // round to some other number.
        QTest::newRow("tmdb id beyond int") << QByteArray(R"({"type": "movie", "tmdbId": 3000000000})") << 4 << 0;
        // QVariant itself would turn this text into 12103 and the bool below into 1. The expected
        // 0 shows that only real numbers are taken.
        QTest::newRow("tmdb id as text") << QByteArray(R"({"type": "movie", "tmdbId": "12103"})") << 4 << 0;
        QTest::newRow("tmdb id as bool") << QByteArray(R"({"type": "movie", "tmdbId": true})") << 4 << 0;
        QTest::newRow("empty map") << QByteArray("{}") << 4 << 0;
    }

    // The card rule and the TMDB id the row sees through the model's roles.
    void cardRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, rule);
        QFETCH(int, tmdbId);
        const PosterItem item = PosterItem::fromVariantMap(parse(json));
        QCOMPARE(int(item.cardRule()), rule);

        PosterListModel model;
        model.setItems({item});
        const QModelIndex i = model.index(0);
        QCOMPARE(i.data(PosterListModel::RuleRole).toInt(), rule);
        QCOMPARE(i.data(PosterListModel::TmdbIdRole).toInt(), tmdbId);
        // The expected id of 0 stands for "no id" in the data rows, which works because zero is
        // never a valid id.
        QCOMPARE(i.data(PosterListModel::HasTmdbIdRole).toBool(), tmdbId != 0);
    }

    // Every field comes through; absent and null texts are empty; the
    // identity may be a number.
    void fields()
    {
        const PosterItem full = PosterItem::fromVariantMap(parse(
            R"({"id": 12103, "title": "Pelíšky", "posterPath": "/p.jpg", "type": "movie", "tmdbId": 12103, "imdbId": "tt0167331"})"));
        // The identity arrives as a number and must become plain digits.
        QCOMPARE(full.id, QStringLiteral("12103"));
        QCOMPARE(full.title, QStringLiteral("Pelíšky"));
        QCOMPARE(full.posterPath, QStringLiteral("/p.jpg"));
        QCOMPARE(full.type, QStringLiteral("movie"));
        QCOMPARE(full.tmdbId, std::optional<int>(12103));
        QCOMPARE(full.imdbId, std::optional<QString>(QStringLiteral("tt0167331")));

        // An empty imdbId ends up as no value, just like a missing one, while the null title
        // becomes an empty string.
        const PosterItem bare = PosterItem::fromJson(QJsonObject{{"id", "slug"}, {"title", QJsonValue::Null}, {"imdbId", ""}});
        QCOMPARE(bare.id, QStringLiteral("slug"));
        QVERIFY(bare.title.isEmpty());
        QVERIFY(bare.posterPath.isEmpty());
        QVERIFY(!bare.tmdbId && !bare.imdbId);
    }

    // A list from QML or JSON: maps become items in order, anything else is
    // skipped; the roles carry the names the row's delegate requires.
    void fromVariantList()
    {
        PosterListModel model;
        // The spies must exist before the first change, since they record only signals sent after
        // they are connected.
        QSignalSpy count(&model, &PosterListModel::countChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QVariantList list = QJsonDocument::fromJson(R"([
            {"id": "a", "title": "První", "posterPath": "/a.jpg", "type": "movie", "tmdbId": 1},
            "not an item", 42, null, ["nested"],
            {"id": "b", "title": "Druhý", "type": "tv", "tmdbId": 2}
        ])").array().toVariantList();
        // The last entry is a QJsonObject inside a QVariant, not a QVariantMap, and is accepted
        // too. Two maps and this object make 3 items; the text, the number, the null and the
        // nested list are dropped.
        model.setFromVariantList(list + QVariantList{QVariant(QJsonObject{{"id", "c"}, {"type", "show"}})});
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(count.count(), 1);
        QCOMPARE(reset.count(), 1);

        const QHash<int, QByteArray> names = model.roleNames();
        // Looks a role number up by its name, with -1 for a name the model does not offer.
        auto role = [&](const char *name) { return names.key(name, -1); };
        for (const char *name : {"itemId", "title", "posterPath", "type", "tmdbId", "hasTmdbId", "rule"})
            QVERIFY2(role(name) >= 0, name);
        auto at = [&](int row, const char *name) { return model.index(row).data(role(name)); };
        QCOMPARE(at(0, "itemId").toString(), QStringLiteral("a"));
        QCOMPARE(at(0, "posterPath").toString(), QStringLiteral("/a.jpg"));
        QCOMPARE(at(0, "rule").toInt(), 1);
        QCOMPARE(at(1, "title").toString(), QStringLiteral("Druhý"));
        QCOMPARE(at(1, "type").toString(), QStringLiteral("tv"));
        QCOMPARE(at(1, "rule").toInt(), 3);
        QCOMPARE(at(2, "itemId").toString(), QStringLiteral("c"));
        QCOMPARE(at(2, "rule").toInt(), 4);
        // Row 3 is one past the end, so the index is invalid and no data comes back.
        QVERIFY(!model.index(3).data(role("title")).isValid());

        // The same number of items again resets the row without a count change.
        model.setFromVariantList(list);
        QCOMPARE(model.count(), 2);
        QCOMPARE(count.count(), 2);
        // Two empty items replace two real ones: the count stays at 2 and countChanged at two
        // signals, while modelReset reaches its third.
        model.setItems({PosterItem{}, PosterItem{}});
        QCOMPARE(count.count(), 2);
        QCOMPARE(reset.count(), 3);
        model.setFromVariantList({});
        QCOMPARE(model.count(), 0);
    }
};

QTEST_GUILESS_MAIN(PosterListModelTest)
#include "PosterListModelTest.moc"
