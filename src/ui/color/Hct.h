/*
 * Packed 32-bit colours with alpha in the top byte are the common form here: the helpers split
 * them into channels or convert them to and from other spaces. Cam16 and Hct values come from
 * static factories that take either such a colour or a set of coordinates, and toInt leads back to
 * the packed form. Hct keeps its coordinates and colour private, so a caller changes hue or tone
 * by building a new value.
 */
#pragma once

#include <array>
#include <cstdint>

// Material colour science: sRGB/XYZ/L*a*b* helpers, the CAM16 appearance
// model and the HCT (hue, chroma, tone) colour space with its gamut solver.
namespace mcu {

using Argb = uint32_t;
using Vec3 = std::array<double, 3>;

namespace color {
Argb argbFromRgb(int r, int g, int b);
// The shift drops the lower channels and the mask the higher ones: redOf(0xFF336699) is 0x33, or
// 51.
inline int alphaOf(Argb c) { return int(c >> 24) & 0xFF; }
inline int redOf(Argb c) { return int(c >> 16) & 0xFF; }
inline int greenOf(Argb c) { return int(c >> 8) & 0xFF; }
inline int blueOf(Argb c) { return int(c) & 0xFF; }
double linearized(int component);   // 0..255 -> 0..100
int delinearized(double component); // 0..100 -> 0..255
Argb argbFromXyz(double x, double y, double z);
Vec3 xyzFromArgb(Argb argb);
Argb argbFromLab(double l, double a, double b);
Vec3 labFromArgb(Argb argb);
Argb argbFromLstar(double lstar);
double lstarFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
Argb argbFromLinrgb(const Vec3 &linrgb);
} // namespace color

namespace math {
double sanitizeDegrees(double degrees);
int sanitizeDegrees(int degrees);
double differenceDegrees(double a, double b);
} // namespace math

struct ViewingConditions
{
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;
    static const ViewingConditions &standard();
};

struct Cam16
{
    double hue = 0, chroma = 0, j = 0, q = 0, m = 0, s = 0, jstar = 0, astar = 0, bstar = 0;

    static Cam16 fromInt(Argb argb);
    static Cam16 fromJch(double j, double c, double h);
    Argb toInt() const;
};

namespace hctsolver {
Argb solveToInt(double hueDegrees, double chroma, double lstar);
}

class Hct
{
public:
    static Hct fromInt(Argb argb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb toInt() const { return m_argb; }

private:
    double m_hue = 0, m_chroma = 0, m_tone = 0;
    // An Hct made without a factory is opaque black, which agrees with the zero tone above.
    Argb m_argb = 0xFF000000;
};

} // namespace mcu
