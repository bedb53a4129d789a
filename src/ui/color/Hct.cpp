/*
 * Converts colours between packed ARGB, XYZ, L*a*b*, CAM16 and HCT (hue, chroma, tone), and finds
 * the sRGB colour for a wanted hue, chroma and tone. The forward path linearises the bytes to
 * 0..100, goes to XYZ and, for CAM16, through one shared set of viewing conditions. The way back
 * from HCT tries Newton steps for an exact match; if that lies outside sRGB, it searches the
 * surface of the RGB cube for the same hue and luminance. Hct::from() then measures the solved
 * colour again.
 */
#include "Hct.h"

#include <algorithm>
#include <cmath>

namespace mcu {

namespace {
constexpr double kPi = 3.14159265358979323846;

// For linear RGB on a 0..100 scale. The middle row gives the luminance Y and sums to 1, so white
// has Y = 100.
constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};
// Inverse of the matrix above; changing one means recomputing the other.
constexpr double kXyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};
constexpr double kWhitePointD65[3] = {95.047, 100.0, 108.883};

double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// Cube root for larger ratios, a straight line near zero, where the cube root is too steep. At the
// limit e = (6/29)^3 the line gives (8 + 16) / 116 = 6/29, the same as the root, so there is no
// jump.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

// Undoes labF(). The cube is tested against the same limit, so a value returns through the branch
// it came from.
double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Treats the argument as a column: each matrix row yields one output component.
Vec3 multiply(const Vec3 &row, const double m[3][3])
{
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}
} // namespace

// ---------------------------------------------------------------- colour utils
namespace color {
Argb argbFromRgb(int r, int g, int b)
{
    // The masks keep a component inside its byte: 256 wraps to 0 and does not spill into the next
    // channel. Alpha is set to 255, so the input's alpha does not survive a round trip.
    return 0xFF000000u | (Argb(r & 255) << 16) | (Argb(g & 255) << 8) | Argb(b & 255);
}

// From a byte to linear light in 0..100, which is far from proportional: 128 gives about 21.6, not
// 50.
double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double component)
{
    const double normalized = component / 100.0;
    double d;
    if (normalized <= 0.0031308)
        d = normalized * 12.92;
    else
        d = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // The matrices can give values just outside 0..100 and colours beyond sRGB; the clamp turns
    // -0.5 into 0 and 100.3 into 255.
    return std::clamp(int(std::round(d * 255.0)), 0, 255);
}

Argb argbFromXyz(double x, double y, double z)
{
    const Vec3 lin = multiply({x, y, z}, kXyzToSrgb);
    return argbFromRgb(delinearized(lin[0]), delinearized(lin[1]), delinearized(lin[2]));
}

Vec3 xyzFromArgb(Argb argb)
{
    return multiply({linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))}, kSrgbToXyz);
}

Argb argbFromLab(double l, double a, double b)
{
    // fy depends on lightness alone; a and b only push fx and fz away from it.
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return argbFromXyz(labInvf(fx) * kWhitePointD65[0], labInvf(fy) * kWhitePointD65[1],
                       labInvf(fz) * kWhitePointD65[2]);
}

Vec3 labFromArgb(Argb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116.0 * fy - 16, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Lightness and luminance both run 0..100 but differ in between: L* 50 is (66 / 116)^3 * 100,
// about 18.4.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

Argb argbFromLstar(double lstar)
{
    // The Y weights sum to 1, so a grey whose linear channels all equal Y has exactly that
    // luminance.
    const int c = delinearized(yFromLstar(lstar));
    return argbFromRgb(c, c, c);
}

double lstarFromArgb(Argb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

Argb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}
} // namespace color

namespace math {
double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input, so a negative rest needs one turn added: -390 leaves -30
    // and becomes 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

int sanitizeDegrees(int degrees)
{
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

// The shorter way round the circle, for angles within 0..360: 350 and 10 give 180 - |340 - 180| =
// 20.
double differenceDegrees(double a, double b) { return 180.0 - std::abs(std::abs(a - b) - 180.0); }
} // namespace math

// ---------------------------------------------------------- viewing conditions
const ViewingConditions &ViewingConditions::standard()
{
    // Built on first use and shared by the CAM16 conversions and the solver. Forward and backward
    // formulas cancel out only while they use the same values.
    static const ViewingConditions vc = [] {
        const double *wp = kWhitePointD65;
        // About 11.7: 200 / pi times 0.184, the relative luminance of L* 50.
        const double adaptingLuminance = (200.0 / kPi) * color::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const double rW = wp[0] * 0.401288 + wp[1] * 0.650173 + wp[2] * -0.051461;
        const double gW = wp[0] * -0.250268 + wp[1] * 1.204414 + wp[2] * 0.045854;
        const double bW = wp[0] * -0.002079 + wp[1] * 0.048952 + wp[2] * 0.953127;
        const double f = 0.8 + surround / 10.0;
        // With surround 2.0, f is 1.0, so the first branch applies and c becomes 0.69.
        const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        const double nc = f;
        // Scales each cone channel towards a neutral white. d, about 0.85 here, blends full
        // correction (100 / rW) with none (1).
        const Vec3 rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        // k4 is almost 0 at this luminance, so the second term decides: 0.1 * cbrt(58.6), about
        // 0.39.
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = color::yFromLstar(backgroundLstar) / wp[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        const double ncb = nbb;
        const double rF = std::pow(fl * rgbD[0] * rW / 100.0, 0.42);
        const double gF = std::pow(fl * rgbD[1] * gW / 100.0, 0.42);
        const double bF = std::pow(fl * rgbD[2] * bW / 100.0, 0.42);
        const double rA = 400.0 * rF / (rF + 27.13);
        const double gA = 400.0 * gF / (gF + 27.13);
        const double bA = 400.0 * bF / (bF + 27.13);
        // The response of white itself. fromInt() divides by it, which is what puts white at a
        // lightness j of 100.
        const double aw = (2.0 * rA + gA + 0.05 * bA) * nbb;
        return ViewingConditions{n, aw, nbb, ncb, c, nc, fl, std::pow(fl, 0.25), z, rgbD};
    }();
    return vc;
}

// ----------------------------------------------------------------------- CAM16
Cam16 Cam16::fromInt(Argb argb)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    const double r = color::linearized(color::redOf(argb));
    const double g = color::linearized(color::greenOf(argb));
    const double b = color::linearized(color::blueOf(argb));
    // The coefficients of kSrgbToXyz written out; both places must stay equal.
    const double x = 0.41233895 * r + 0.35762064 * g + 0.18051042 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.01932141 * r + 0.11916382 * g + 0.95034478 * b;

    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // pow() of a negative base with a fractional exponent is NaN, so the magnitude is raised here
    // and signum() restores the sign below.
    const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
    const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
    const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
    const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
    const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
    const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);

    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double bb = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = std::atan2(bb, a) * 180.0 / kPi;
    // atan2 gives -180..180; negative angles get a full turn, so -30 becomes 330.
    const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
    const double hueRadians = hue * kPi / 180.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // For black, all responses are 0; the 0.305 keeps the divisor above zero and t comes out as 0.
    const double t = p1 * std::sqrt(a * a + bb * bb) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.flRoot;
    const double s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    // Compresses lightness and colourfulness into a space where plain distance is close to
    // perceived difference. The ends stay put: j = 100 gives 1.7 * 100 / 1.7 = 100.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{hue, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// Derives the remaining values with the formulas of fromInt(), without asking whether sRGB can
// show the colour. j must be above 0, because alpha divides by its root.
Cam16 Cam16::fromJch(double j, double c, double h)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double m = c * vc.flRoot;
    const double alpha = c / std::sqrt(j / 100.0);
    const double s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    const double hueRadians = h * kPi / 180.0;
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{h, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// Runs fromInt() backwards. A colour outside sRGB is clipped channel by channel at the end, which
// can shift its hue; solveToInt() is the route that looks for a displayable colour of the same
// hue.
Argb Cam16::toInt() const
{
    const ViewingConditions &vc = ViewingConditions::standard();
    // The test avoids dividing by zero for black. With alpha 0, t and gamma are 0 too and the
    // result has no colour.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // gamma is the distance from the grey axis; times the cosine and sine of the hue it gives a
    // and b. The three lines after them solve the response equations for red, green and blue.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    auto unadapt = [&](double v) {
        // Solves v = 400x / (x + 27.13) for x. The max() keeps the base from going negative when
        // |v| exceeds 400, where pow() would give NaN.
        const double base = std::max(0.0, (27.13 * std::abs(v)) / (400.0 - std::abs(v)));
        return signum(v) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
    };
    const double rF = unadapt(rA) / vc.rgbD[0];
    const double gF = unadapt(gA) / vc.rgbD[1];
    const double bF = unadapt(bA) / vc.rgbD[2];
    const double x = 1.86206786 * rF - 1.01125463 * gF + 0.14918677 * bF;
    const double y = 0.38752654 * rF + 0.62144744 * gF - 0.00897398 * bF;
    const double z = -0.01584150 * rF - 0.03412294 * gF + 1.04996444 * bF;
    return color::argbFromXyz(x, y, z);
}

// ------------------------------------------------------------------ HCT solver
namespace hctsolver {
namespace {
// Takes linear RGB straight to cone responses with rgbD and fl / 100 already multiplied in. It
// therefore fits only the standard() viewing conditions: if those change, this matrix and its
// inverse below must be recomputed.
constexpr double kScaledDiscountFromLinrgb[3][3] = {
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
};
constexpr double kLinrgbFromScaledDiscount[3][3] = {
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
};
constexpr double kYFromLinrgb[3] = {0.2126, 0.7152, 0.0722};

// Linear values of the borders between neighbouring bytes: entry i belongs to i + 0.5, where
// rounding flips from i to i + 1. Between two such planes the channel's byte does not change, so a
// finer search gains nothing.
const std::array<double, 255> &criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            const double normalized = (i + 0.5) / 255.0;
            p[size_t(i)] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                     : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

// Brings an angle into 0..2 pi. The four added turns keep fmod's input positive, which holds for
// angles above -8 pi.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// delinearized() without rounding and clamping, because the position between two bytes is needed
// to find the planes around it.
double trueDelinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// Hue in radians, -pi..pi, by the same response and a/b formulas as Cam16::fromInt().
double hueOf(const Vec3 &linrgb)
{
    const Vec3 sd = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when turning upwards from a meets b before c, across the wrap as well. In degrees, 350, 10,
// 30 compares 20 < 40 and holds.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3 &source, double t, const Vec3 &target)
{
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point on the line from source to target whose given axis equals coordinate. The two must
// differ on that axis, or intercept() divides by zero.
Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    return lerpPoint(source, intercept(source[size_t(axis)], coordinate, target[size_t(axis)]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// Cuts one of the cube's 12 edges with the plane of luminance y: n 0..3 run along red, 4..7 along
// green, 8..11 along blue. Two channels are fixed at 0 or 100 and the third is solved. For n = 5
// and y = 50, b = 0, r = 100 and g = (50 - 21.26) / 0.7152, about 40.2. A vector of -1 marks an
// edge the plane misses.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    if (n < 8) {
        const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
}

// Finds two corners of the luminance plane's cut through the cube whose hues enclose the target,
// by narrowing an arc with each corner that falls inside it.
void bisectToSegment(double y, double targetHue, Vec3 &left, Vec3 &right)
{
    left = {-1.0, -1.0, -1.0};
    right = left;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false, uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            // The first corner is both ends of the arc, which then means the full circle. The
            // cyclic test would see zero width there, so uncut lets the second corner split it
            // unconditionally.
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            // Keeps the part of the arc that holds the target hue.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
}

Vec3 midpoint(const Vec3 &a, const Vec3 &b)
{
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Plane i sits at i + 0.5, so 100.2 lies between plane 99 (99.5) and plane 100 (100.5).
int criticalPlaneBelow(double x) { return int(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return int(std::ceil(x - 0.5)); }

// Shrinks the segment one channel at a time until its ends lie between neighbouring planes, then
// takes the middle. Each cut stays on the line between two points of luminance y, so y is kept
// throughout.
Vec3 bisectToLimit(double y, double targetHue)
{
    Vec3 left, right;
    bisectToSegment(y, targetHue, left, right);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        const size_t ax = size_t(axis);
        if (left[ax] == right[ax])
            continue;
        int lPlane, rPlane;
        // The planes are chosen outside the segment on both sides, so the order depends on which
        // end is larger.
        if (left[ax] < right[ax]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[ax]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[ax]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[ax]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[ax]));
        }
        // Eight halvings are enough for the 255 planes, since 2^8 is 256.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            // Plane numbers can reach -1 for byte 0 and 255 for byte 255, beyond the table, hence
            // the clamp.
            const double midPlaneCoordinate = criticalPlanes()[size_t(std::clamp(mPlane, 0, 254))];
            const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                // leftHue has to move with left, as the next test starts from it; the right end's
                // hue is not used.
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Searches the lightness j at which hue and chroma give luminance y. Returns 0 when no such sRGB
// colour is found, which cannot be mistaken for a colour because real results have alpha 255.
Argb findResultByJ(double hueRadians, double chroma, double y)
{
    // Only a first guess for the iteration: y = 25 starts at j = 55.
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions &vc = ViewingConditions::standard();
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                             inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // The fifth round is accepted even when the tolerance is not met. The limit of 100.01
        // leaves room for rounding; delinearized() clamps the excess.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return color::argbFromLinrgb(linrgb);
        }
        // Newton step that treats luminance as proportional to j squared. With j = 50, a result of
        // 20 and a target of 22, j becomes 50 + 2 * 50 / 40 = 52.5.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}
} // namespace

Argb solveToInt(double hueDegrees, double chroma, double lstar)
{
    // Hue has no meaning without chroma, and at the ends of the scale only black or white is left,
    // so a grey is returned.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return color::argbFromLstar(lstar);
    hueDegrees = math::sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180 * kPi;
    const double y = color::yFromLstar(lstar);
    const Argb exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0)
        return exact;
    // The wanted chroma is out of reach: hue and luminance are kept and chroma gives way.
    return color::argbFromLinrgb(bisectToLimit(y, hueRadians));
}
} // namespace hctsolver

// ------------------------------------------------------------------------- HCT
Hct Hct::fromInt(Argb argb)
{
    const Cam16 cam = Cam16::fromInt(argb);
    Hct h;
    h.m_hue = cam.hue;
    h.m_chroma = cam.chroma;
    // Tone is L* taken from the luminance, not the j of CAM16.
    h.m_tone = color::lstarFromArgb(argb);
    h.m_argb = argb;
    return h;
}

Hct Hct::from(double hue, double chroma, double tone)
{
    // The solved colour is measured again, so the result holds what the 8-bit colour has: chroma
    // may be lower than asked for, and hue and tone slightly off.
    return fromInt(hctsolver::solveToInt(hue, chroma, tone));
}

} // namespace mcu
