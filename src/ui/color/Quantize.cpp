/*
 * Picks a few representative colours from a picture. The image is sampled down to at most 112
 * pixels a side and packed into integers; Wu splits the colour cube into boxes whose averages seed
 * the k-means pass in wsmeans, and the resulting colours go with their pixel counts to score,
 * which ranks them by hue share and chroma. Wu's methods share cumulative tables, so histogram,
 * moments and createBoxes must run in that order before a box is averaged. Packed pixels carry red
 * in the low byte until candidateColors converts them for scoring.
 */
#include "Quantize.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace mcu {

// ------------------------------------------------------------------------- Wu
namespace quantize {
namespace {
// Five bits a channel give 32 levels, each covering 8 neighbouring channel values.
constexpr int kIndexBits = 5;
// One more than the 32 levels: index 0 on each axis stays zero, so a box that starts at the edge
// of the cube can subtract its lower face without a special case.
constexpr int kSide = 33;
constexpr int kTotal = kSide * kSide * kSide;

// Blue varies fastest: idx(1, 0, 2) is 1089 + 2 = 1091.
inline int idx(int r, int g, int b) { return r * kSide * kSide + g * kSide + b; }

// Lower bounds are exclusive and upper bounds inclusive, so red covers r0 + 1 to r1. Two boxes can
// therefore share a bound without sharing a cell. vol counts cells, not pixels, and is filled in
// by cut.
struct Box
{
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0, vol = 0;
};

enum class Dir { Red, Green, Blue };

class Wu
{
public:
    // Boxes without pixels add no colour, so the result can be shorter than maxColors, and is
    // empty when no pixel is opaque.
    std::vector<Argb> run(const std::vector<Argb> &pixels, int maxColors)
    {
        histogram(pixels);
        moments();
        const int count = createBoxes(maxColors);
        std::vector<Argb> colors;
        for (int i = 0; i < count; ++i) {
            const Box &cube = m_cubes[size_t(i)];
            const double weight = volume(cube, m_weights);
            if (weight > 0) {
                // The sums hold full 8-bit channel values, so the mean is finer than the 8-wide
                // cells.
                const int r = int(std::round(volume(cube, m_momentsR) / weight));
                const int g = int(std::round(volume(cube, m_momentsG) / weight));
                const int b = int(std::round(volume(cube, m_momentsB) / weight));
                colors.push_back(0xFF000000u | (Argb(r & 0xFF) << 16) | (Argb(g & 0xFF) << 8) | Argb(b & 0xFF));
            }
        }
        return colors;
    }

private:
    void histogram(const std::vector<Argb> &pixels)
    {
        m_weights.assign(kTotal, 0.0);
        m_momentsR.assign(kTotal, 0.0);
        m_momentsG.assign(kTotal, 0.0);
        m_momentsB.assign(kTotal, 0.0);
        m_moments.assign(kTotal, 0.0);
        std::unordered_map<Argb, uint32_t> counts;
        // Holds each colour once, by first appearance, so the sums below don't depend on the hash
        // map's iteration order.
        std::vector<Argb> order;
        for (Argb p : pixels) {
            // Only fully opaque pixels shape the boxes.
            if (color::alphaOf(p) < 255)
                continue;
            auto [it, inserted] = counts.try_emplace(p, 0);
            if (inserted)
                order.push_back(p);
            ++it->second;
        }
        constexpr int shift = 8 - kIndexBits;
        for (Argb p : order) {
            const double count = counts[p];
            const int red = color::redOf(p), green = color::greenOf(p), blue = color::blueOf(p);
            // The + 1 keeps the zero border free: channel value 0 lands in cell 1 and 255 in cell
            // 31 + 1 = 32.
            const int index = idx((red >> shift) + 1, (green >> shift) + 1, (blue >> shift) + 1);
            m_weights[size_t(index)] += count;
            m_momentsR[size_t(index)] += count * red;
            m_momentsG[size_t(index)] += count * green;
            m_momentsB[size_t(index)] += count * blue;
            // The sum of squares is at most 3 * 255 * 255 = 195075, so it fits an int before count
            // turns the product into a double.
            m_moments[size_t(index)] += count * (red * red + green * green + blue * blue);
        }
    }

    // Turns the per-cell sums into cumulative ones in place: afterwards each entry holds the total
    // of all cells whose three indices are no larger than its own. line accumulates along blue,
    // area adds the lines over green, and the previous red plane supplies the rest.
    void moments()
    {
        for (int r = 1; r < kSide; ++r) {
            std::array<double, kSide> area{}, areaR{}, areaG{}, areaB{}, area2{};
            for (int g = 1; g < kSide; ++g) {
                double line = 0, lineR = 0, lineG = 0, lineB = 0, line2 = 0;
                for (int b = 1; b < kSide; ++b) {
                    const size_t index = size_t(idx(r, g, b));
                    // The cell's own value has to be read before the assignments below overwrite
                    // it with the running total.
                    line += m_weights[index];
                    lineR += m_momentsR[index];
                    lineG += m_momentsG[index];
                    lineB += m_momentsB[index];
                    line2 += m_moments[index];
                    area[size_t(b)] += line;
                    areaR[size_t(b)] += lineR;
                    areaG[size_t(b)] += lineG;
                    areaB[size_t(b)] += lineB;
                    area2[size_t(b)] += line2;
                    // Red ascends in the outer loop, so this plane is already cumulative; plane 0
                    // is all zeros.
                    const size_t prev = size_t(idx(r - 1, g, b));
                    m_weights[index] = m_weights[prev] + area[size_t(b)];
                    m_momentsR[index] = m_momentsR[prev] + areaR[size_t(b)];
                    m_momentsG[index] = m_momentsG[prev] + areaG[size_t(b)];
                    m_momentsB[index] = m_momentsB[prev] + areaB[size_t(b)];
                    m_moments[index] = m_moments[prev] + area2[size_t(b)];
                }
            }
        }
    }

    // Splits the box with the largest variance until maxColors boxes exist or none is worth
    // splitting, and returns how many are in use. maxColors must be at least 1, since slot 0
    // starts as the whole cube.
    int createBoxes(int maxColors)
    {
        m_cubes.assign(size_t(maxColors), Box{});
        std::vector<double> volumeVariance(size_t(maxColors), 0.0);
        m_cubes[0].r1 = m_cubes[0].g1 = m_cubes[0].b1 = kSide - 1;
        int generated = maxColors;
        int next = 0;
        for (int i = 1; i < maxColors; ++i) {
            if (cut(m_cubes[size_t(next)], m_cubes[size_t(i)])) {
                // A single cell can't be divided, so zero variance keeps it from being picked
                // again.
                volumeVariance[size_t(next)] = m_cubes[size_t(next)].vol > 1 ? variance(m_cubes[size_t(next)]) : 0.0;
                volumeVariance[size_t(i)] = m_cubes[size_t(i)].vol > 1 ? variance(m_cubes[size_t(i)]) : 0.0;
            } else {
                // The box can't be split. Zeroing its variance takes it out of the running, and
                // stepping i back lets the next attempt fill the same slot.
                volumeVariance[size_t(next)] = 0.0;
                --i;
            }
            next = 0;
            double temp = volumeVariance[0];
            for (int j = 1; j <= i; ++j) {
                if (volumeVariance[size_t(j)] > temp) {
                    temp = volumeVariance[size_t(j)];
                    next = j;
                }
            }
            // Nothing splittable is left. If the very first cut fails, i is back at 0 and one box
            // is reported.
            if (temp <= 0.0) {
                generated = i + 1;
                break;
            }
        }
        return generated;
    }

    // Returns the squared deviation from the box's mean colour, summed over its pixels: the sum of
    // squares minus the squared channel sums over the weight. Single pixels with red 10 and red
    // 200 give 40100 - 210 * 210 / 2 = 18050. The box must contain pixels, because the weight is a
    // divisor.
    double variance(const Box &c) const
    {
        const double dr = volume(c, m_momentsR), dg = volume(c, m_momentsG), db = volume(c, m_momentsB);
        const auto &m = m_moments;
        const double xx = m[size_t(idx(c.r1, c.g1, c.b1))] - m[size_t(idx(c.r1, c.g1, c.b0))]
            - m[size_t(idx(c.r1, c.g0, c.b1))] + m[size_t(idx(c.r1, c.g0, c.b0))] - m[size_t(idx(c.r0, c.g1, c.b1))]
            + m[size_t(idx(c.r0, c.g1, c.b0))] + m[size_t(idx(c.r0, c.g0, c.b1))] - m[size_t(idx(c.r0, c.g0, c.b0))];
        const double hypotenuse = dr * dr + dg * dg + db * db;
        return xx - hypotenuse / volume(c, m_weights);
    }

    // Splits one at the best plane of the three axes, leaving the lower part in one and writing
    // the upper part to two. When it returns false, both boxes are unchanged.
    bool cut(Box &one, Box &two)
    {
        const double wholeR = volume(one, m_momentsR), wholeG = volume(one, m_momentsG);
        const double wholeB = volume(one, m_momentsB), wholeW = volume(one, m_weights);
        const auto [cutR, maxR] = maximize(one, Dir::Red, one.r0 + 1, one.r1, wholeR, wholeG, wholeB, wholeW);
        const auto [cutG, maxG] = maximize(one, Dir::Green, one.g0 + 1, one.g1, wholeR, wholeG, wholeB, wholeW);
        const auto [cutB, maxB] = maximize(one, Dir::Blue, one.b0 + 1, one.b1, wholeR, wholeG, wholeB, wholeW);
        Dir direction;
        // Ties go to red first. If no axis has a usable plane all three scores are 0, so this
        // branch is taken and the check of cutR alone catches the failure.
        if (maxR >= maxG && maxR >= maxB) {
            if (cutR < 0)
                return false;
            direction = Dir::Red;
        } else if (maxG >= maxR && maxG >= maxB) {
            direction = Dir::Green;
        } else {
            direction = Dir::Blue;
        }
        // The upper corner must be copied before one is shrunk, as it belongs to the upper part.
        two.r1 = one.r1;
        two.g1 = one.g1;
        two.b1 = one.b1;
        switch (direction) {
        case Dir::Red:
            one.r1 = cutR;
            // The shared plane is the inclusive end of one and the exclusive start of two, so each
            // cell stays in exactly one box.
            two.r0 = one.r1;
            two.g0 = one.g0;
            two.b0 = one.b0;
            break;
        case Dir::Green:
            one.g1 = cutG;
            two.r0 = one.r0;
            two.g0 = one.g1;
            two.b0 = one.b0;
            break;
        case Dir::Blue:
            one.b1 = cutB;
            two.r0 = one.r0;
            two.g0 = one.g0;
            two.b0 = one.b1;
            break;
        }
        one.vol = (one.r1 - one.r0) * (one.g1 - one.g0) * (one.b1 - one.b0);
        two.vol = (two.r1 - two.r0) * (two.g1 - two.g0) * (two.b1 - two.b0);
        return true;
    }

    // Tries each plane along dir and scores it by the squared channel sums over the weight, added
    // for both halves. The sum of squares is the same for every plane, so the highest score leaves
    // the least variance. With single pixels at red 10 and red 200, a plane between them scores
    // 100 + 40000 = 40100. Returns -1 and 0 if no plane qualifies.
    std::pair<int, double> maximize(const Box &cube, Dir dir, int first, int last, double wholeR, double wholeG,
                                    double wholeB, double wholeW) const
    {
        // The terms of the lower face don't depend on the plane, so they are computed once; adding
        // top at a plane gives the sum from the lower face up to it.
        const double bottomR = bottom(cube, dir, m_momentsR), bottomG = bottom(cube, dir, m_momentsG);
        const double bottomB = bottom(cube, dir, m_momentsB), bottomW = bottom(cube, dir, m_weights);
        double max = 0.0;
        int cutAt = -1;
        // Stopping before last leaves at least one layer of cells for the upper half.
        for (int i = first; i < last; ++i) {
            double halfR = bottomR + top(cube, dir, i, m_momentsR);
            double halfG = bottomG + top(cube, dir, i, m_momentsG);
            double halfB = bottomB + top(cube, dir, i, m_momentsB);
            double halfW = bottomW + top(cube, dir, i, m_weights);
            // Planes with no pixels on one side are skipped. This avoids a zero divisor here and
            // ensures that both boxes made by cut have pixels, as variance requires.
            if (halfW == 0)
                continue;
            double temp = (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            halfR = wholeR - halfR;
            halfG = wholeG - halfG;
            halfB = wholeB - halfB;
            halfW = wholeW - halfW;
            if (halfW == 0)
                continue;
            temp += (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            // The strict comparison keeps the lowest of equally good planes.
            if (temp > max) {
                max = temp;
                cutAt = i;
            }
        }
        return {cutAt, max};
    }

    // Reads a box total from a cumulative table by adding and subtracting its eight corners, so
    // the cost doesn't depend on box size. It is valid only after moments has run.
    static double volume(const Box &c, const std::vector<double> &m)
    {
        return m[size_t(idx(c.r1, c.g1, c.b1))] - m[size_t(idx(c.r1, c.g1, c.b0))] - m[size_t(idx(c.r1, c.g0, c.b1))]
            + m[size_t(idx(c.r1, c.g0, c.b0))] - m[size_t(idx(c.r0, c.g1, c.b1))] + m[size_t(idx(c.r0, c.g1, c.b0))]
            + m[size_t(idx(c.r0, c.g0, c.b1))] - m[size_t(idx(c.r0, c.g0, c.b0))];
    }

    // The four corner terms of volume that lie on the lower face along dir, with their signs.
    static double bottom(const Box &c, Dir dir, const std::vector<double> &m)
    {
        switch (dir) {
        case Dir::Red:
            return -m[size_t(idx(c.r0, c.g1, c.b1))] + m[size_t(idx(c.r0, c.g1, c.b0))]
                + m[size_t(idx(c.r0, c.g0, c.b1))] - m[size_t(idx(c.r0, c.g0, c.b0))];
        case Dir::Green:
            return -m[size_t(idx(c.r1, c.g0, c.b1))] + m[size_t(idx(c.r1, c.g0, c.b0))]
                + m[size_t(idx(c.r0, c.g0, c.b1))] - m[size_t(idx(c.r0, c.g0, c.b0))];
        case Dir::Blue:
            return -m[size_t(idx(c.r1, c.g1, c.b0))] + m[size_t(idx(c.r1, c.g0, c.b0))]
                + m[size_t(idx(c.r0, c.g1, c.b0))] - m[size_t(idx(c.r0, c.g0, c.b0))];
        }
        return 0;
    }

    // The other four terms of volume, with the upper face moved to pos. At the box's own upper
    // bound, top plus bottom equals volume.
    static double top(const Box &c, Dir dir, int pos, const std::vector<double> &m)
    {
        switch (dir) {
        case Dir::Red:
            return m[size_t(idx(pos, c.g1, c.b1))] - m[size_t(idx(pos, c.g1, c.b0))] - m[size_t(idx(pos, c.g0, c.b1))]
                + m[size_t(idx(pos, c.g0, c.b0))];
        case Dir::Green:
            return m[size_t(idx(c.r1, pos, c.b1))] - m[size_t(idx(c.r1, pos, c.b0))] - m[size_t(idx(c.r0, pos, c.b1))]
                + m[size_t(idx(c.r0, pos, c.b0))];
        case Dir::Blue:
            return m[size_t(idx(c.r1, c.g1, pos))] - m[size_t(idx(c.r1, c.g0, pos))] - m[size_t(idx(c.r0, c.g1, pos))]
                + m[size_t(idx(c.r0, c.g0, pos))];
        }
        return 0;
    }

    // Pixel count, channel sums and sum of squares per cell, cumulative once moments has run.
    std::vector<double> m_weights, m_momentsR, m_momentsG, m_momentsB, m_moments;
    std::vector<Box> m_cubes;
};

// Squared distance, without the root; wsmeans has to allow for this in its comparisons.
double labDistance(const Vec3 &a, const Vec3 &b)
{
    const double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    return dl * dl + da * da + db * db;
}
} // namespace

std::vector<Argb> wu(const std::vector<Argb> &pixels, int maxColors)
{
    return Wu().run(pixels, maxColors);
}

// Weighted k-means in L*a*b*: each distinct pixel value is one point, and its number of
// occurrences is its weight in the averages. Returns the final centres as colours with their pixel
// counts.
ColorCounts wsmeans(const std::vector<Argb> &pixels, const std::vector<Argb> &startingClusters, int maxColors)
{
    constexpr int kMaxIterations = 10;
    // Measured in plain, not squared, L*a*b* distance.
    constexpr double kMinMovementDistance = 3.0;

    std::unordered_map<Argb, uint32_t> pixelToCount;
    std::vector<Vec3> points;
    std::vector<Argb> uniquePixels;
    for (Argb p : pixels) {
        auto [it, inserted] = pixelToCount.try_emplace(p, 0);
        if (inserted) {
            points.push_back(color::labFromArgb(p));
            uniquePixels.push_back(p);
        }
        ++it->second;
    }
    const size_t pointCount = points.size();
    std::vector<uint32_t> counts(pointCount);
    for (size_t i = 0; i < pointCount; ++i)
        counts[i] = pixelToCount[uniquePixels[i]];

    // There can't be more useful clusters than distinct pixel values.
    int clusterCount = std::min<int>(maxColors, int(pointCount));
    if (!startingClusters.empty())
        clusterCount = std::min<int>(clusterCount, int(startingClusters.size()));
    // Reached with no pixels or with a maxColors of zero or less.
    if (clusterCount <= 0)
        return {};
    const size_t k = size_t(clusterCount);
    std::vector<Vec3> clusters;
    for (size_t i = 0; i < k; ++i)
        clusters.push_back(color::labFromArgb(startingClusters[i]));

    std::vector<size_t> clusterIndices(pointCount);
    // A round-robin start, so the first assignment is the same on every run.
    for (size_t i = 0; i < pointCount; ++i)
        clusterIndices[i] = i % k;

    // The diagonal stays at -1 and so never triggers the skip test below; comparing a point with
    // its own centre again changes nothing.
    std::vector<double> distances(k * k, -1.0);
    std::vector<uint64_t> pixelCountSums(k, 0);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        for (size_t i = 0; i < k; ++i) {
            for (size_t j = i + 1; j < k; ++j) {
                const double d = labDistance(clusters[i], clusters[j]);
                distances[j * k + i] = d;
                distances[i * k + j] = d;
            }
        }
        int pointsMoved = 0;
        for (size_t i = 0; i < pointCount; ++i) {
            const Vec3 &point = points[i];
            const size_t previous = clusterIndices[i];
            const double previousDistance = labDistance(point, clusters[previous]);
            double minimumDistance = previousDistance;
            long newIndex = -1;
            for (size_t j = 0; j < k; ++j) {
                // By the triangle inequality, a centre at least twice as far from the current
                // centre as the point is can't be nearer to the point. Squared, twice becomes 4: a
                // point 5 away (25) and centres 10 apart (100) give 100 >= 100, so it is skipped.
                if (distances[previous * k + j] >= 4 * previousDistance)
                    continue;
                const double d = labDistance(point, clusters[j]);
                if (d < minimumDistance) {
                    minimumDistance = d;
                    newIndex = long(j);
                }
            }
            if (newIndex != -1) {
                // Roots are taken because the threshold is a plain distance. Going from 25 to 9
                // gains only 5 - 3 = 2 and the point stays; from 64 to 16 gains 4 and it moves.
                const double change = std::abs(std::sqrt(minimumDistance) - std::sqrt(previousDistance));
                if (change > kMinMovementDistance) {
                    ++pointsMoved;
                    clusterIndices[i] = size_t(newIndex);
                }
            }
        }
        // The first pass always goes on to the averages, even if nothing moved, because the pixel
        // counts used for the result are filled there.
        if (pointsMoved == 0 && iteration != 0)
            break;
        std::vector<double> sumA(k, 0.0), sumB(k, 0.0), sumC(k, 0.0);
        std::fill(pixelCountSums.begin(), pixelCountSums.end(), 0);
        for (size_t i = 0; i < pointCount; ++i) {
            const size_t c = clusterIndices[i];
            const double count = counts[i];
            pixelCountSums[c] += counts[i];
            sumA[c] += points[i][0] * count;
            sumB[c] += points[i][1] * count;
            sumC[c] += points[i][2] * count;
        }
        for (size_t i = 0; i < k; ++i) {
            const double count = double(pixelCountSums[i]);
            // An empty cluster has no mean to divide out. Its centre goes to the L*a*b* origin,
            // where a later pass can still assign points to it.
            if (count == 0) {
                clusters[i] = {0.0, 0.0, 0.0};
                continue;
            }
            clusters[i] = {sumA[i] / count, sumB[i] / count, sumC[i] / count};
        }
    }

    ColorCounts result;
    for (size_t i = 0; i < k; ++i) {
        if (pixelCountSums[i] == 0)
            continue;
        const Argb argb = color::argbFromLab(clusters[i][0], clusters[i][1], clusters[i][2]);
        // Different centres can round to the same colour. The first keeps its own count, and the
        // later one is dropped along with its count.
        const bool seen = std::any_of(result.begin(), result.end(), [&](const auto &e) { return e.first == argb; });
        if (seen)
            continue;
        result.emplace_back(argb, uint32_t(pixelCountSums[i]));
    }
    return result;
}

// Wu's box averages give k-means starting centres that already follow the pixel distribution.
ColorCounts celebi(const std::vector<Argb> &pixels, int maxColors)
{
    return wsmeans(pixels, wu(pixels, maxColors), maxColors);
}
} // namespace quantize

// ---------------------------------------------------------------------- score
namespace score {
// Ranks colours by how common their hue region is and how strong their chroma is, then picks up to
// desired of them with hues as far apart as possible. The result is never empty, since fallback
// stands in when no colour qualifies.
std::vector<Argb> score(const ColorCounts &colors, int desired, Argb fallback, bool filter)
{
    std::vector<Hct> hcts;
    std::array<double, 360> huePopulation{};
    double populationSum = 0;
    for (const auto &[argb, population] : colors) {
        const Hct hct = Hct::fromInt(argb);
        hcts.push_back(hct);
        // Rounding down keeps a hue of 359.7 in bucket 359; rounding to nearest would index past
        // the end.
        huePopulation[size_t(int(std::floor(hct.hue())))] += population;
        populationSum += population;
    }
    std::array<double, 360> excited{};
    for (int hue = 0; hue < 360; ++hue) {
        const double proportion = huePopulation[size_t(hue)] / populationSum;
        // Spreads each hue's share over 30 buckets, from 14 below to 15 above, wrapping around the
        // circle. If all pixels have hue 100, buckets 86 to 115 each hold 1.0.
        for (int i = hue - 14; i < hue + 16; ++i)
            excited[size_t(math::sanitizeDegrees(i))] += proportion;
    }
    struct Scored { Hct hct; double score; };
    std::vector<Scored> scored;
    for (const Hct &hct : hcts) {
        // This lookup rounds to nearest, so 359.7 becomes 360 and has to be wrapped before it can
        // index the array.
        const int hue = math::sanitizeDegrees(int(std::round(hct.hue())));
        const double proportion = excited[size_t(hue)];
        // Filtering drops near-greys and hues whose neighbourhood holds at most 1% of the pixels.
        if (filter && (hct.chroma() < 5.0 || proportion <= 0.01))
            continue;
        const double proportionScore = proportion * 100.0 * 0.7;
        // Chroma above 48 is rewarded more steeply than chroma below it is penalised. With a share
        // of 0.5, chroma 68 scores 35 + 20 * 0.3 = 41 and chroma 28 scores 35 - 20 * 0.1 = 33.
        const double chromaWeight = hct.chroma() < 48.0 ? 0.1 : 0.3;
        scored.push_back({hct, proportionScore + (hct.chroma() - 48.0) * chromaWeight});
    }
    // A stable sort leaves colours with equal scores in their input order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    std::vector<Hct> chosen;
    // Each round starts over with a hue gap one degree smaller and takes colours greedily from the
    // best score down. The first round to reach desired wins, so the gap is the widest that works;
    // otherwise the picks of the 15-degree round stand.
    for (int difference = 90; difference >= 15; --difference) {
        chosen.clear();
        for (const Scored &s : scored) {
            const bool duplicate = std::any_of(chosen.begin(), chosen.end(), [&](const Hct &c) {
                // A gap equal to the limit is accepted: hues 40 apart clash at 41 but not at 40.
                return math::differenceDegrees(s.hct.hue(), c.hue()) < difference;
            });
            if (!duplicate)
                chosen.push_back(s.hct);
            if (int(chosen.size()) >= desired)
                break;
        }
        if (int(chosen.size()) >= desired)
            break;
    }
    std::vector<Argb> result;
    if (chosen.empty())
        result.push_back(fallback);
    for (const Hct &c : chosen)
        result.push_back(c.toInt());
    return result;
}
} // namespace score

// ----------------------------------------------------------------- extraction
namespace extraction {
// Fits the size within 112 x 112 while keeping the proportions, and never enlarges.
std::pair<int, int> downscaledSize(int width, int height)
{
    constexpr int kSide = 112;
    if (width <= kSide && height <= kSide)
        return {width, height};
    // Integer arithmetic keeps exact sizes (a square is 112 x 112, 16:9
    // gives 112 x 63).
    if (width >= height)
        return {kSide, std::max(1, int(int64_t(kSide) * height / width))};
    // The 64-bit product can't overflow for int sizes. The lower limit of 1 keeps very thin images
    // alive: 10 x 2000 gives 1120 / 2000 = 0, raised to 1.
    return {std::max(1, int(int64_t(kSide) * width / height)), kSide};
}

// Nearest-neighbour sampling: pixels are copied rather than blended, so no colour appears that the
// source lacks after conversion.
QImage downscale(const QImage &image)
{
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888);
    const auto [outW, outH] = downscaledSize(src.width(), src.height());
    if (outW == src.width() && outH == src.height())
        return src;
    // Both axes use the long side's scale, so the sampling step is the same in x and y.
    const int64_t longSide = std::max(src.width(), src.height());
    QImage out(outW, outH, QImage::Format_RGBA8888);
    for (int y = 0; y < outH; ++y) {
        // Samples at the centre of each output row, (y + 0.5) * longSide / 112 in integers: a long
        // side of 1120 gives rows 5, 15, 25. The clamp matters for thin images: at 2000 x 5, row 0
        // would map to 8 and is held at 4.
        const int sy = std::min<int>(int((2 * int64_t(y) + 1) * longSide / 224), src.height() - 1);
        // The format has four bytes a pixel, so a whole pixel can be copied as one integer
        // whatever its channel order.
        const auto *srcLine = reinterpret_cast<const uint32_t *>(src.constScanLine(sy));
        auto *dstLine = reinterpret_cast<uint32_t *>(out.scanLine(y));
        for (int x = 0; x < outW; ++x) {
            const int sx = std::min<int>(int((2 * int64_t(x) + 1) * longSide / 224), src.width() - 1);
            dstLine[x] = srcLine[sx];
        }
    }
    return out;
}

// Flattens the image row by row into packed integers, reading single bytes so that the channel
// order doesn't depend on the machine's endianness.
std::vector<Argb> quantizerPixels(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<Argb> pixels;
    pixels.reserve(size_t(rgba.width()) * size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            const uchar *p = line + 4 * x;
            uint32_t r = p[0], g = p[1], b = p[2];
            const uint32_t a = p[3];
            if (a < 255) {
                // Scales translucent colours by their alpha: 200 at alpha 128 becomes 100. Alpha
                // itself is kept, so Wu's histogram skips these pixels while wsmeans still counts
                // them.
                r = uint32_t(std::lround(r * a / 255.0));
                g = uint32_t(std::lround(g * a / 255.0));
                b = uint32_t(std::lround(b * a / 255.0));
            }
            // Red goes into the low byte and blue into bits 16 to 23, so color::redOf reads blue
            // from these values until they are converted.
            pixels.push_back((a << 24) | (b << 16) | (g << 8) | r);
        }
    }
    return pixels;
}

// Lists one to five distinct colours, with the best match for the artwork first.
std::vector<Argb> candidateColors(const QImage &artwork)
{
    const ColorCounts quantized = quantize::celebi(quantizerPixels(downscale(artwork)), 128);
    ColorCounts argbCounts;
    argbCounts.reserve(quantized.size());
    // Scoring reads real hues, so the channels must be put in Argb order first.
    for (const auto &[key, count] : quantized)
        argbCounts.emplace_back(abgrToArgb(key), count);
    std::vector<Argb> joined = score::score(argbCounts, 1);
    // The second round, with filtering off, also admits greys and rare hues. Colours already
    // listed are skipped, and the first pick keeps its place at the front.
    for (Argb c : score::score(argbCounts, 4, score::kFallbackColor, false)) {
        if (std::find(joined.begin(), joined.end(), c) == joined.end())
            joined.push_back(c);
    }
    return joined;
}

// front() needs a non-empty list, which holds because score returns at least the fallback colour.
Argb seedColor(const QImage &artwork) { return candidateColors(artwork).front(); }
} // namespace extraction

} // namespace mcu
