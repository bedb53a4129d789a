// Material colour algorithms against reference values computed by the
// Material Color Utilities package (fixtures/colors/oracle.json).
#include "color/Hct.h"
#include "color/Quantize.h"
#include "color/Scheme.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace mcu;

namespace {
// Parses base 16 with or without a "0x" prefix. Text that is not a number gives 0, because the ok
// flag is not asked for.
Argb hex(const QJsonValue &v) { return Argb(v.toString().toUInt(nullptr, 16)); }
// Colours are compared as strings, so this must yield exactly the spelling of the fixtures: eight
// padded digits in capitals behind a small "0x". 0xff00ab12 turns into "0XFF00AB12" and then
// "0xFF00AB12"; the last replace touches only the prefix, as X is no hex digit.
QString hexOf(Argb c) { return QStringLiteral("0x%1").arg(c, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }
} // namespace

// Checks colour conversion, palettes, schemes, scoring, quantizing and image downscaling against
// recorded results. initTestCase loads the reference JSON once into m_oracle, and most tests then
// walk one section of it, run the library on the recorded input and compare the outcome as hex
// strings. Colours must match exactly; only hue, chroma and tone get a tolerance. The size test is
// the exception and brings its own table.
class ColorTest : public QObject
{
    Q_OBJECT
    QJsonObject m_oracle;
    // Also the base for the image files named in the JSON, which imagePipeline opens.
    QString m_dir;

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("LUMOVKA_FIXTURES") + "/colors";
        QFile f(m_dir + "/oracle.json");
        // A skip here, in initTestCase, skips every test of the class, downscaleSizes included,
        // though that one needs no fixture.
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("colour fixtures not available");
        m_oracle = QJsonDocument::fromJson(f.readAll()).object();
    }

    void seedsHctPalettesAndSchemes()
    {
        for (const QJsonValue &v : m_oracle["seeds"].toArray()) {
            const QJsonObject seed = v.toObject();
            const Argb argb = hex(seed["argb"]);
            const QByteArray label = seed["label"].toString().toUtf8();
            const Hct hct = Hct::fromInt(argb);
            const QJsonObject ref = seed["hct"].toObject();
            // These are raw doubles, so a tiny rounding difference is allowed. QVERIFY2 carries
            // the seed's label into the failure message, which a plain comparison inside this loop
            // would not show.
            QVERIFY2(qAbs(hct.hue() - ref["hue"].toDouble()) < 1e-9, label);
            QVERIFY2(qAbs(hct.chroma() - ref["chroma"].toDouble()) < 1e-9, label);
            QVERIFY2(qAbs(hct.tone() - ref["tone"].toDouble()) < 1e-9, label);
            // The expected value is the recorded round trip, not the seed itself, so the reference
            // decides which colour comes back.
            QCOMPARE(hexOf(Hct::from(hct.hue(), hct.chroma(), hct.tone()).toInt()), seed["roundTrip"].toString());

            const TonalPalette palette = TonalPalette::fromInt(argb);
            const QJsonObject tones = seed["tonalPalette"].toObject();
            // The keys are the tones to ask for: a key "40" becomes palette.tone(40.0). The
            // fixture alone decides which tones are covered.
            for (auto it = tones.begin(); it != tones.end(); ++it)
                QCOMPARE(hexOf(palette.tone(it.key().toDouble())), it.value().toString());

            for (const bool dark : {true, false}) {
                const DynamicScheme scheme = DynamicScheme::tonalSpot(hct, dark);
                // Read from the same entry for dark and light: the six palettes must not depend on
                // the mode. Only the roles further down have a reference for each.
                const QJsonObject palettes = seed["tonalSpotPalettes"].toObject();
                // Pairs each JSON key with a pointer into scheme, so the table must not outlive
                // this pass of the loop.
                const std::pair<const char *, const TonalPalette *> named[] = {
                    {"primary", &scheme.primaryPalette}, {"secondary", &scheme.secondaryPalette},
                    {"tertiary", &scheme.tertiaryPalette}, {"neutral", &scheme.neutralPalette},
                    {"neutralVariant", &scheme.neutralVariantPalette}, {"error", &scheme.errorPalette}};
                for (const auto &[name, pal] : named) {
                    const QJsonObject refPal = palettes[name].toObject();
                    QCOMPARE(hexOf(pal->keyColor().toInt()), refPal["keyColor"].toString());
                    const QJsonObject refTones = refPal["tones"].toObject();
                    for (auto it = refTones.begin(); it != refTones.end(); ++it)
                        QCOMPARE(hexOf(pal->tone(it.key().toDouble())), it.value().toString());
                }
                const QJsonObject roles = seed[dark ? "darkScheme" : "lightScheme"].toObject();
                for (auto it = roles.begin(); it != roles.end(); ++it) {
                    // Names seed, mode and role, since one seed runs through many roles twice.
                    const QByteArray what = label + (dark ? " dark " : " light ") + it.key().toUtf8();
                    QVERIFY2(hexOf(scheme.role(it.key().toStdString())) == it.value().toString(), what);
                }
            }
        }
    }

    // The request holds hue, chroma and tone in that order. Unlike the round trip above, the three
    // numbers do not come from an existing colour, so the solver may be asked for a mix that no
    // ARGB value has exactly.
    void solverGrid()
    {
        for (const QJsonValue &v : m_oracle["hctSolverGrid"].toArray()) {
            const QJsonArray req = v["request"].toArray();
            const Argb got = Hct::from(req[0].toDouble(), req[1].toDouble(), req[2].toDouble()).toInt();
            QCOMPARE(hexOf(got), v["argb"].toString());
        }
    }

    void scoreCases()
    {
        for (const QJsonValue &v : m_oracle["scoreCases"].toArray()) {
            ColorCounts input;
            // Each entry is a pair of colour and pixel count, kept in the order of the file.
            for (const QJsonValue &e : v["input"].toArray())
                input.emplace_back(hex(e[0]), uint32_t(e[1].toInt()));
            // Keeps the order of the scores, so the comparisons below check ranking and length as
            // well as the colours.
            auto asList = [](const std::vector<Argb> &cs) {
                QStringList l;
                for (Argb c : cs)
                    l << hexOf(c);
                return l;
            };
            auto refList = [](const QJsonValue &a) {
                QStringList l;
                for (const QJsonValue &e : a.toArray())
                    l << e.toString();
                return l;
            };
            const QByteArray name = v["name"].toString().toUtf8();
            QVERIFY2(asList(score::score(input, 1)) == refList(v["filtered_desired1"]), name);
            // The fallback colour is spelled out only to reach the last argument, which turns the
            // filter off. The other two calls rely on the defaults, which therefore have to mean a
            // filtered score.
            QVERIFY2(asList(score::score(input, 4, score::kFallbackColor, false)) == refList(v["unfiltered_desired4"]), name);
            QVERIFY2(asList(score::score(input, 4)) == refList(v["default_desired4_filtered"]), name);
        }
    }

    void quantizerCases()
    {
        for (const QJsonValue &v : m_oracle["quantizerCases"].toArray()) {
            std::vector<Argb> pixels;
            for (const QJsonValue &e : v["input"].toArray())
                pixels.push_back(hex(e));
            const int maxColors = v["maxColors"].toInt();
            QStringList wu, wuRef, ts, tsRef;
            // Wu is checked by its colours alone, in the order returned; Celebi below is checked
            // with its counts too.
            for (Argb c : quantize::wu(pixels, maxColors))
                wu << hexOf(c);
            for (const QJsonValue &e : v["wu"].toArray())
                wuRef << e.toString();
            // Colour and count go into one string, such as "0xFF112233:42", so a wrong count fails
            // just as a wrong colour does.
            for (const auto &[c, n] : quantize::celebi(pixels, maxColors))
                ts << QStringLiteral("%1:%2").arg(hexOf(c)).arg(n);
            for (const QJsonValue &e : v["ts"].toArray())
                tsRef << QStringLiteral("%1:%2").arg(e[0].toString()).arg(e[1].toInt());
            const QByteArray name = v["name"].toString().toUtf8();
            // The message lists what was actually produced, as the comparison itself reports only
            // true or false.
            QVERIFY2(wu == wuRef, name + " wu: " + wu.join(',').toUtf8());
            QVERIFY2(ts == tsRef, name + " ts: " + ts.join(',').toUtf8());
        }
    }

    // Whole pipeline on real images: downscale, premultiplied ABGR packing,
    // Celebi, both scores and the dark scheme of the seed.
    void imagePipeline()
    {
        for (const QJsonValue &v : m_oracle["images"].toArray()) {
            const QJsonObject img = v.toObject();
            const QByteArray name = img["name"].toString().toUtf8();
            QImage image(m_dir + "/" + img["file"].toString());
            // An image that is missing or cannot be decoded loads as null, and would otherwise
            // show up as a confusing size mismatch.
            QVERIFY2(!image.isNull(), name);
            const QJsonObject ds = img["downscale"].toObject();
            const auto [w, h] = extraction::downscaledSize(image.width(), image.height());
            QCOMPARE(w, ds["outWidth"].toInt());
            QCOMPARE(h, ds["outHeight"].toInt());
            const QImage small = extraction::downscale(image);
            QImage refSmall(m_dir + "/" + ds["file"].toString());
            // Images of different formats never compare equal, so the reference is brought to
            // RGBA8888, the format downscale has to return.
            QCOMPARE(small, refSmall.convertToFormat(QImage::Format_RGBA8888));

            const QJsonObject pipe = img["pipelines"].toObject()["spec_abgr_ts"].toObject();
            // Takes the full image, not the small one from above, so the function is tested from
            // its real starting point.
            const std::vector<Argb> joined = extraction::candidateColors(image);
            const QJsonObject stability = pipe["stability"].toObject();
            const QJsonObject seeds = stability["seedCounts"].toObject();
            // seedCounts is keyed by the seed colours the reference arrived at. With one key at
            // most the result is settled and the whole list can be compared; with two or more,
            // only the first colour is checked.
            if (seeds.size() <= 1) {
                QStringList got, ref;
                for (Argb c : joined)
                    got << hexOf(c);
                for (const QJsonValue &e : pipe["joined"].toArray())
                    ref << e.toString();
                QVERIFY2(got == ref, name + ": " + got.join(',').toUtf8());
                // The first candidate is the seed. The list has already been matched with the
                // reference here, so a wrong role points to the scheme.
                const DynamicScheme scheme = DynamicScheme::tonalSpot(Hct::fromInt(joined.front()), true);
                const QJsonObject roles = pipe["darkScheme"].toObject();
                for (auto it = roles.begin(); it != roles.end(); ++it)
                    QVERIFY2(hexOf(scheme.role(it.key().toStdString())) == it.value().toString(), name + " " + it.key().toUtf8());
            } else {
                // The reference start is random for these images; the seed must
                // be one the reference produced.
                QVERIFY2(seeds.contains(hexOf(joined.front())) || hexOf(joined.front()) == pipe["seed"].toString(),
                         name + ": " + hexOf(joined.front()).toUtf8());
            }
        }
    }

    void downscaleSizes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("ow");
        QTest::addColumn<int>("oh");
        QTest::newRow("square 142") << 142 << 142 << 112 << 112;
        QTest::newRow("square 1000") << 1000 << 1000 << 112 << 112;
        // The longer side becomes 112 and the other follows: 720 * 112 / 1280 = 63.
        QTest::newRow("16:9") << 1280 << 720 << 112 << 63;
        // The fraction is dropped, not rounded: 300 * 112 / 450 = 74.67 gives 74.
        QTest::newRow("portrait") << 300 << 450 << 74 << 112;
        // Both sides are within 112 already, and a small picture is not enlarged.
        QTest::newRow("small kept") << 100 << 50 << 100 << 50;
    }
    void downscaleSizes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, ow);
        QFETCH(int, oh);
        QCOMPARE(extraction::downscaledSize(w, h), std::make_pair(ow, oh));
    }
};

// QImage works without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(ColorTest)
#include "ColorTest.moc"
