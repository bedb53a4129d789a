#pragma once

#include "Hct.h"

#include <map>
#include <string>
#include <vector>

namespace mcu {

// All tones of one hue and chroma.
class TonalPalette
{
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma, Hct keyColor);
    static TonalPalette fromInt(Argb argb);
    static TonalPalette fromHueAndChroma(double hue, double chroma);

    Argb tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    const Hct &keyColor() const { return m_keyColor; }

private:
    double m_hue = 0, m_chroma = 0;
    Hct m_keyColor;
    mutable std::map<double, Argb> m_cache;
};

namespace contrast {
double ratioOfTones(double toneA, double toneB);
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
} // namespace contrast

// The Material tonal-spot dynamic scheme (2021 colour spec).
struct DynamicScheme
{
    Hct sourceColorHct;
    bool isDark = true;
    double contrastLevel = 0.0;
    TonalPalette primaryPalette, secondaryPalette, tertiaryPalette, neutralPalette, neutralVariantPalette,
        errorPalette;

    static DynamicScheme tonalSpot(const Hct &source, bool isDark, double contrastLevel = 0.0);

    // Role names as in the Material libraries ("primary", "onSurface", ...).
    static const std::vector<std::string> &roleNames();
    // Colour of a role; 0 for an unknown name.
    Argb role(const std::string &name) const;
    double roleTone(const std::string &name) const;
};

} // namespace mcu
