/*
 * Builds a colour scheme from one source colour and works out the colour of each named role for
 * the scheme's mode and contrast level. tonalSpot makes six palettes, each a hue and chroma whose
 * tones are computed on request and cached. A role name is looked up in one static table, and
 * toneOf starts from the role's default tone, resolves its background's tone by calling itself,
 * and shifts the tone where the contrast ratio asks for it. The palette then turns that tone into
 * ARGB. Resolved role tones are not stored, so a change to isDark or contrastLevel shows at the
 * next call.
 */
#include "Scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

// The role table below lists only the fields each role uses.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mcu {

// --------------------------------------------------------------- tonal palette
namespace {
// Binary search over whole tones for the one closest to 50 at which this hue can still show the
// requested chroma. With a chroma that every tone tried can reach, the range goes 0..100, 50..100,
// 50..75, 50..62 and so on down to 50..50, giving tone 50.
Hct keyColorFor(double hue, double requestedChroma)
{
    constexpr double pivotTone = 50.0, epsilon = 0.01, maxChromaValue = 200.0;
    constexpr int toneStep = 1;
    std::map<int, double> cache;
    // Asks for a chroma of 200, so what comes back is the most this hue reaches at that tone. Each
    // search step asks for midTone twice, hence the cache.
    auto maxChroma = [&](int tone) {
        auto it = cache.find(tone);
        if (it != cache.end())
            return it->second;
        const double chroma = Hct::from(hue, maxChromaValue, tone).chroma();
        cache.emplace(tone, chroma);
        return chroma;
    };
    int lowerTone = 0, upperTone = 100;
    while (lowerTone < upperTone) {
        const int midTone = (lowerTone + upperTone) / 2;
        // midTone stays below upperTone, so midTone + 1 never passes 100. The comparison tells on
        // which side of midTone the chroma peak lies.
        const bool isAscending = maxChroma(midTone) < maxChroma(midTone + toneStep);
        const bool sufficientChroma = maxChroma(midTone) >= requestedChroma - epsilon;
        if (sufficientChroma) {
            // The tone is good enough, so keep the half whose end lies nearer to 50. On a tie, as
            // with 0 and 100 at the start, the upper half is kept.
            if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                upperTone = midTone;
            } else {
                // With neighbouring bounds such as 40 and 41, midTone rounds down to lowerTone,
                // and assigning it again would loop for ever.
                if (lowerTone == midTone)
                    return Hct::from(hue, requestedChroma, lowerTone);
                lowerTone = midTone;
            }
        } else if (isAscending) {
            // Too little chroma here but more one tone up: the peak is above, and midTone itself
            // is ruled out.
            lowerTone = midTone + toneStep;
        } else {
            upperTone = midTone;
        }
    }
    return Hct::from(hue, requestedChroma, lowerTone);
}
} // namespace

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor)
    : m_hue(hue), m_chroma(chroma), m_keyColor(keyColor)
{
}

// The given colour is itself the key colour, so no search is made, unlike in fromHueAndChroma.
TonalPalette TonalPalette::fromInt(Argb argb)
{
    const Hct hct = Hct::fromInt(argb);
    return TonalPalette(hct.hue(), hct.chroma(), hct);
}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma)
{
    return TonalPalette(hue, chroma, keyColorFor(hue, chroma));
}

// The cache is keyed by the exact double, so 40 and 40.4 are separate entries. It is mutable: a
// const call still writes to it the first time a tone is asked for.
Argb TonalPalette::tone(double tone) const
{
    auto it = m_cache.find(tone);
    if (it != m_cache.end())
        return it->second;
    const Argb argb = Hct::from(m_hue, m_chroma, tone).toInt();
    m_cache.emplace(tone, argb);
    return argb;
}

// -------------------------------------------------------------------- contrast
namespace contrast {
namespace {
// Takes luminances from 0 to 100 in either order. The 5 added to both keeps the divisor above zero
// and bounds the ratio: equal values give 1, and 100 against 0 gives 105 / 5 = 21.
double ratioOfYs(double y1, double y2)
{
    const double lighter = std::max(y1, y2);
    const double darker = std::min(y1, y2);
    return (lighter + 5.0) / (darker + 5.0);
}
} // namespace

double ratioOfTones(double toneA, double toneB)
{
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(color::yFromLstar(toneA), color::yFromLstar(toneB));
}

// Solves the ratio formula for the lighter luminance and returns its tone, or -1 when no tone up
// to 100 will do. From tone 0 with ratio 21 the luminance is 21 * 5 - 5 = 100, tone 100; the added
// 0.4 makes it 100.4, so the answer is -1.
double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = color::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // The 0.4 moves the tone slightly past the exact solution, towards more contrast.
    const double value = color::lstarFromY(lightY) + 0.4;
    if (value < 0 || value > 100)
        return -1;
    return value;
}

// Mirror of lighter: solves for the darker luminance and subtracts the 0.4. From tone 100 with
// ratio 21 the luminance is 105 / 21 - 5 = 0, so the tone comes to -0.4 and the answer is -1.
double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = color::yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    const double value = color::lstarFromY(darkY) - 0.4;
    if (value < 0 || value > 100)
        return -1;
    return value;
}
} // namespace contrast

// --------------------------------------------------------------- dynamic colour
namespace {
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// Four values set at contrast levels -1, 0, 0.5 and 1, joined by straight lines and held flat
// outside that range. The curve {3, 4.5, 7, 7} at level 0.25 is halfway between 4.5 and 7, so
// 5.75.
struct ContrastCurve
{
    double low, normal, medium, high;
    double get(double level) const
    {
        if (level <= -1.0)
            return low;
        if (level < 0.0)
            return lerp(low, normal, (level + 1) / 1);
        if (level < 0.5)
            return lerp(normal, medium, level / 0.5);
        if (level < 1.0)
            return lerp(medium, high, (level - 0.5) / 0.5);
        return high;
    }
};

// Describes role A of a ToneDeltaPair relative to role B. Nearer and Farther refer to the
// background's tone; Lighter and Darker are turned into one of those by the mode in toneOf.
enum class Polarity { Nearer, Farther, Lighter, Darker };
enum class Pal { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// Two roles whose tones must stay at least delta apart. Both roles carry the same pair, so asking
// for either one resolves both in the same way.
struct ToneDeltaPair
{
    std::string roleA;
    std::string roleB;
    double delta = 10;
    Polarity polarity = Polarity::Nearer;
    bool stayTogether = false;
};

// One row of the role table. tone gives the default before any contrast adjustment. A role with a
// background in the table needs a curve, and a role with a pair needs a background and a curve on
// both partners, because toneOf dereferences them unchecked.
struct DynamicColor
{
    std::string name;
    Pal palette;
    std::function<double(const DynamicScheme &)> tone;
    bool isBackground = false;
    std::string background;        // empty: none; "highestSurface" picks by mode
    std::string secondBackground;
    std::optional<ContrastCurve> curve;
    std::optional<ToneDeltaPair> pair;
};

// Rounds first, so 59.4 still counts as dark and prefers light text, while 59.5 becomes 60 and
// does not.
bool tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

// Picks a tone that reaches the ratio against bgTone, or the better extreme if neither side can.
// For bgTone 50 and ratio 7 both searches fail and become 100 and 0, with ratios of about 4.48 and
// 4.68. The gap of 0.2 is above 0.1, so the result is 0 although tone 50 prefers light.
double foregroundTone(double bgTone, double ratio)
{
    double lighterTone = contrast::lighter(bgTone, ratio);
    if (lighterTone < 0)
        lighterTone = 100.0;
    double darkerTone = contrast::darker(bgTone, ratio);
    if (darkerTone < 0)
        darkerTone = 0.0;
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When both sides miss the ratio by nearly the same amount, the light preference decides
        // instead of a tiny difference.
        const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

using Table = std::unordered_map<std::string, DynamicColor>;

// Index 2 is the first letter of name: "primaryContainer" becomes "onPrimaryContainer". The cast
// is needed because toupper is undefined for negative char values.
std::string capitalisedOn(const std::string &name)
{
    std::string on = "on" + name;
    on[2] = char(std::toupper(static_cast<unsigned char>(on[2])));
    return on;
}

// Built once, on first use, and never changed afterwards, so pointers into it stay valid while the
// program runs. The tone functions take the scheme as an argument, which lets one table serve all
// schemes.
const Table &table()
{
    static const Table t = [] {
        Table m;
        auto add = [&](DynamicColor c) { m.emplace(c.name, std::move(c)); };
        auto fixed = [](double dark, double light) {
            return [dark, light](const DynamicScheme &s) { return s.isDark ? dark : light; };
        };
        // Here the curves hold tones by contrast level, not ratios. The flat curves below keep one
        // mode's tone fixed while the other mode's varies.
        auto curved = [](ContrastCurve dark, ContrastCurve light) {
            return [dark, light](const DynamicScheme &s) {
                return s.isDark ? dark.get(s.contrastLevel) : light.get(s.contrastLevel);
            };
        };
        auto keyTone = [](const TonalPalette DynamicScheme::*pal) {
            return [pal](const DynamicScheme &s) { return (s.*pal).keyColor().tone(); };
        };
        const std::string hs = "highestSurface";
        const ContrastCurve flat6{6, 6, 6, 6}, flat98{98, 98, 98, 98}, flat100{100, 100, 100, 100};

        add({"primaryPaletteKeyColor", Pal::Primary, keyTone(&DynamicScheme::primaryPalette)});
        add({"secondaryPaletteKeyColor", Pal::Secondary, keyTone(&DynamicScheme::secondaryPalette)});
        add({"tertiaryPaletteKeyColor", Pal::Tertiary, keyTone(&DynamicScheme::tertiaryPalette)});
        add({"neutralPaletteKeyColor", Pal::Neutral, keyTone(&DynamicScheme::neutralPalette)});
        add({"neutralVariantPaletteKeyColor", Pal::NeutralVariant, keyTone(&DynamicScheme::neutralVariantPalette)});

        add({"background", Pal::Neutral, fixed(6, 98), true});
        add({"onBackground", Pal::Neutral, fixed(90, 10), false, "background", {}, ContrastCurve{3, 3, 4.5, 7}});
        add({"surface", Pal::Neutral, fixed(6, 98), true});
        add({"surfaceDim", Pal::Neutral, curved(flat6, {87, 87, 80, 75}), true});
        add({"surfaceBright", Pal::Neutral, curved({24, 24, 29, 34}, flat98), true});
        add({"surfaceContainerLowest", Pal::Neutral, curved({4, 4, 2, 0}, flat100), true});
        add({"surfaceContainerLow", Pal::Neutral, curved({10, 10, 11, 12}, {96, 96, 96, 95}), true});
        add({"surfaceContainer", Pal::Neutral, curved({12, 12, 16, 20}, {94, 94, 92, 90}), true});
        add({"surfaceContainerHigh", Pal::Neutral, curved({17, 17, 21, 25}, {92, 92, 88, 85}), true});
        add({"surfaceContainerHighest", Pal::Neutral, curved({22, 22, 26, 30}, {90, 90, 84, 80}), true});
        add({"onSurface", Pal::Neutral, fixed(90, 10), false, hs, {}, ContrastCurve{4.5, 7, 11, 21}});
        add({"surfaceVariant", Pal::NeutralVariant, fixed(30, 90), true});
        add({"onSurfaceVariant", Pal::NeutralVariant, fixed(80, 30), false, hs, {}, ContrastCurve{3, 4.5, 7, 11}});
        add({"inverseSurface", Pal::Neutral, fixed(90, 20), true});
        add({"inverseOnSurface", Pal::Neutral, fixed(20, 95), false, "inverseSurface", {}, ContrastCurve{4.5, 7, 11, 21}});
        add({"outline", Pal::NeutralVariant, fixed(60, 50), false, hs, {}, ContrastCurve{1.5, 3, 4.5, 7}});
        add({"outlineVariant", Pal::NeutralVariant, fixed(30, 80), false, hs, {}, ContrastCurve{1, 1, 3, 4.5}});
        add({"shadow", Pal::Neutral, fixed(0, 0)});
        add({"scrim", Pal::Neutral, fixed(0, 0)});
        add({"surfaceTint", Pal::Primary, fixed(80, 40), true});

        struct Accent { std::string base; Pal pal; };
        for (const Accent &a : {Accent{"primary", Pal::Primary}, Accent{"secondary", Pal::Secondary},
                                Accent{"tertiary", Pal::Tertiary}, Accent{"error", Pal::Error}}) {
            const std::string container = a.base + "Container";
            // The container is role A and so the one nearer the background, with the accent at
            // least 10 tones further away. In dark mode that means a higher tone, in light mode a
            // lower one.
            const ToneDeltaPair pair{container, a.base, 10, Polarity::Nearer, false};
            add({a.base, a.pal, fixed(80, 40), true, hs, {}, ContrastCurve{3, 4.5, 7, 7}, pair});
            add({container, a.pal, fixed(30, 90), true, hs, {}, ContrastCurve{1, 1, 3, 4.5}, pair});
            add({capitalisedOn(a.base), a.pal, fixed(20, 100), false, a.base, {}, ContrastCurve{4.5, 7, 11, 21}});
            add({capitalisedOn(container), a.pal, fixed(90, 30), false, container, {}, ContrastCurve{3, 4.5, 7, 11}});
        }
        add({"inversePrimary", Pal::Primary, fixed(40, 80), false, "inverseSurface", {}, ContrastCurve{3, 4.5, 7, 7}});

        struct Fixed { std::string base; Pal pal; };
        for (const Fixed &f : {Fixed{"primary", Pal::Primary}, Fixed{"secondary", Pal::Secondary},
                               Fixed{"tertiary", Pal::Tertiary}}) {
            const std::string fixedName = f.base + "Fixed", dimName = f.base + "FixedDim";
            // Role A must be the lighter one in both modes, so nearer and farther swap with the
            // mode. In dark mode the dim role (80) is nearer and the other (90) farther; in light
            // mode it is the reverse.
            const ToneDeltaPair pair{fixedName, dimName, 10, Polarity::Lighter, true};
            add({fixedName, f.pal, fixed(90, 90), true, hs, {}, ContrastCurve{1, 1, 3, 4.5}, pair});
            add({dimName, f.pal, fixed(80, 80), true, hs, {}, ContrastCurve{1, 1, 3, 4.5}, pair});
            // Text here can sit on either fixed tone, so both are named as backgrounds and toneOf
            // checks the contrast against each.
            add({capitalisedOn(fixedName), f.pal, fixed(10, 10), false, dimName, fixedName, ContrastCurve{4.5, 7, 11, 21}});
            add({capitalisedOn(fixedName) + "Variant", f.pal, fixed(30, 30), false, dimName, fixedName,
                 ContrastCurve{3, 4.5, 7, 11}});
        }
        return m;
    }();
    return t;
}

// "highestSurface" is an alias and not a table entry: it stands for surfaceBright in dark mode and
// surfaceDim in light mode. Unknown names give null.
const DynamicColor *lookup(const std::string &name, const DynamicScheme &s)
{
    const Table &t = table();
    const std::string key = name == "highestSurface" ? (s.isDark ? "surfaceBright" : "surfaceDim") : name;
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

const TonalPalette &paletteOf(const DynamicColor &c, const DynamicScheme &s)
{
    switch (c.palette) {
    case Pal::Primary: return s.primaryPalette;
    case Pal::Secondary: return s.secondaryPalette;
    case Pal::Tertiary: return s.tertiaryPalette;
    case Pal::Neutral: return s.neutralPalette;
    case Pal::NeutralVariant: return s.neutralVariantPalette;
    case Pal::Error: return s.errorPalette;
    }
    // Every enum value returns above; this covers only a value outside the enum.
    return s.neutralPalette;
}

// Resolves a role to its tone at the scheme's mode and contrast level. The recursion goes from a
// role to its background and ends at roles that name none, such as the surfaces, so a new table
// entry must not form a cycle of backgrounds.
double toneOf(const DynamicColor &c, const DynamicScheme &s)
{
    const bool decreasingContrast = s.contrastLevel < 0;
    if (c.pair) {
        const ToneDeltaPair &p = *c.pair;
        const DynamicColor *roleA = lookup(p.roleA, s);
        const DynamicColor *roleB = lookup(p.roleB, s);
        const DynamicColor *bg = lookup(c.background, s);
        const double bgTone = toneOf(*bg, s);
        // For a Lighter pair in dark mode this is false: the background is dark, so the lighter
        // role is the farther one.
        const bool aIsNearer = p.polarity == Polarity::Nearer || (p.polarity == Polarity::Lighter && !s.isDark)
            || (p.polarity == Polarity::Darker && s.isDark);
        const DynamicColor *nearer = aIsNearer ? roleA : roleB;
        const DynamicColor *farther = aIsNearer ? roleB : roleA;
        const bool amNearer = c.name == nearer->name;
        // The direction away from the background: up in dark mode, down in light mode. Multiplying
        // a difference by it makes "farther" positive in both.
        const double expansionDir = s.isDark ? 1 : -1;
        const double nContrast = nearer->curve->get(s.contrastLevel);
        const double fContrast = farther->curve->get(s.contrastLevel);
        const double nInitialTone = nearer->tone(s);
        double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast ? nInitialTone
                                                                                : foregroundTone(bgTone, nContrast);
        const double fInitialTone = farther->tone(s);
        double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast ? fInitialTone
                                                                                : foregroundTone(bgTone, fContrast);
        // Below level 0 the default tones are dropped even where they exceed the ratio, since they
        // would keep more contrast than was asked for.
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }
        // The farther role gives way first, and the nearer one only if the clamp stopped the
        // farther. In dark mode with nTone 95, fTone 97 and delta 10, fTone becomes 100, the gap
        // is only 5, and nTone moves back to 90.
        if ((fTone - nTone) * expansionDir < p.delta) {
            fTone = std::clamp(nTone + p.delta * expansionDir, 0.0, 100.0);
            if ((fTone - nTone) * expansionDir < p.delta)
                nTone = std::clamp(fTone - p.delta * expansionDir, 0.0, 100.0);
        }
        // Tones from 50 up to 60 are avoided. In dark mode a pair at 55 and 65 with delta 10
        // becomes 60 and 70; in light mode 55 and 45 become 49 and 39.
        if (50 <= nTone && nTone < 60) {
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + p.delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + p.delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            // Only the farther tone is in the avoided range. With stayTogether both roles cross to
            // the same side of it; otherwise the farther one moves alone.
            if (p.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + p.delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + p.delta * expansionDir);
                }
            } else {
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }
        return amNearer ? nTone : fTone;
    }

    double answer = c.tone(s);
    // A role without a background, or with one the table does not know, keeps its default tone.
    const DynamicColor *bg = c.background.empty() ? nullptr : lookup(c.background, s);
    if (!bg)
        return answer;
    const double bgTone = toneOf(*bg, s);
    const double desiredRatio = c.curve->get(s.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (decreasingContrast)
        answer = foregroundTone(bgTone, desiredRatio);
    if (c.isBackground && 50 <= answer && answer < 60)
        answer = contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    // The tone so far was fitted to the first background only. For onPrimaryFixed at level 0 the
    // backgrounds are 80 and 90, and tone 10 gives about 10.1 and 13.3 against the 7 required, so
    // it is kept.
    if (!c.secondBackground.empty()) {
        const double bgTone1 = toneOf(*bg, s);
        const double bgTone2 = toneOf(*lookup(c.secondBackground, s), s);
        const double upper = std::max(bgTone1, bgTone2);
        const double lower = std::min(bgTone1, bgTone2);
        if (contrast::ratioOfTones(upper, answer) >= desiredRatio && contrast::ratioOfTones(lower, answer) >= desiredRatio)
            return answer;
        // Lighter than the lighter background, or darker than the darker one, so that either
        // option meets the ratio against both. Each is -1 when out of reach.
        const double lightOption = contrast::lighter(upper, desiredRatio);
        const double darkOption = contrast::darker(lower, desiredRatio);
        int available = 0;
        if (lightOption != -1)
            ++available;
        if (darkOption != -1)
            ++available;
        // One dark background is enough to choose light text, falling back to 100 when no lighter
        // tone reaches the ratio.
        const bool prefersLight = tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2);
        if (prefersLight)
            return lightOption < 0 ? 100 : lightOption;
        if (available == 1)
            return lightOption != -1 ? lightOption : darkOption;
        return darkOption < 0 ? 0 : darkOption;
    }
    return answer;
}
} // namespace

// Only the hue of the source shapes the palettes; their chromas are fixed, so a greyish and a
// vivid source of the same hue give the same ones. The error palette does not depend on the source
// at all.
DynamicScheme DynamicScheme::tonalSpot(const Hct &source, bool isDark, double contrastLevel)
{
    DynamicScheme s;
    s.sourceColorHct = source;
    s.isDark = isDark;
    s.contrastLevel = contrastLevel;
    const double hue = source.hue();
    s.primaryPalette = TonalPalette::fromHueAndChroma(hue, 36.0);
    s.secondaryPalette = TonalPalette::fromHueAndChroma(hue, 16.0);
    // The added 60 can pass 360 (330 gives 390), so the sum goes through sanitizeDegrees before it
    // is used as a hue.
    s.tertiaryPalette = TonalPalette::fromHueAndChroma(math::sanitizeDegrees(hue + 60.0), 24.0);
    s.neutralPalette = TonalPalette::fromHueAndChroma(hue, 6.0);
    s.neutralVariantPalette = TonalPalette::fromHueAndChroma(hue, 8.0);
    s.errorPalette = TonalPalette::fromHueAndChroma(25.0, 84.0);
    return s;
}

// Gives the roles a stable order, which the unordered table cannot. A role added to the table must
// be added here too; "highestSurface" is left out because it is only an alias.
const std::vector<std::string> &DynamicScheme::roleNames()
{
    static const std::vector<std::string> names = {
        "primaryPaletteKeyColor", "secondaryPaletteKeyColor", "tertiaryPaletteKeyColor", "neutralPaletteKeyColor",
        "neutralVariantPaletteKeyColor", "background", "onBackground", "surface", "surfaceDim", "surfaceBright",
        "surfaceContainerLowest", "surfaceContainerLow", "surfaceContainer", "surfaceContainerHigh",
        "surfaceContainerHighest", "onSurface", "surfaceVariant", "onSurfaceVariant", "inverseSurface",
        "inverseOnSurface", "outline", "outlineVariant", "shadow", "scrim", "surfaceTint", "primary", "onPrimary",
        "primaryContainer", "onPrimaryContainer", "inversePrimary", "secondary", "onSecondary", "secondaryContainer",
        "onSecondaryContainer", "tertiary", "onTertiary", "tertiaryContainer", "onTertiaryContainer", "error",
        "onError", "errorContainer", "onErrorContainer", "primaryFixed", "primaryFixedDim", "onPrimaryFixed",
        "onPrimaryFixedVariant", "secondaryFixed", "secondaryFixedDim", "onSecondaryFixed", "onSecondaryFixedVariant",
        "tertiaryFixed", "tertiaryFixedDim", "onTertiaryFixed", "onTertiaryFixedVariant"};
    return names;
}

// Returns -1 for an unknown name, which no real tone can equal.
double DynamicScheme::roleTone(const std::string &name) const
{
    const DynamicColor *c = lookup(name, *this);
    return c ? toneOf(*c, *this) : -1;
}

Argb DynamicScheme::role(const std::string &name) const
{
    const DynamicColor *c = lookup(name, *this);
    if (!c)
        return 0;
    return paletteOf(*c, *this).tone(toneOf(*c, *this));
}

} // namespace mcu
