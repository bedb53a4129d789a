#pragma once

#include "Hct.h"

#include <cstdint>
#include <utility>
#include <vector>

class QImage;

namespace mcu {

// Colour counts in the quantiser's output order (the order matters for ties
// in scoring).
using ColorCounts = std::vector<std::pair<Argb, uint32_t>>;

namespace quantize {
// Wu's box-cutting quantiser; pixels with alpha below 255 are skipped.
std::vector<Argb> wu(const std::vector<Argb> &pixels, int maxColors);
// Weighted-square k-means started from the given clusters. Every pixel
// counts (alpha is ignored). Point i starts in cluster i % clusterCount, so
// the result is deterministic.
ColorCounts wsmeans(const std::vector<Argb> &pixels, const std::vector<Argb> &startingClusters, int maxColors);
// Wu followed by WSMeans.
ColorCounts celebi(const std::vector<Argb> &pixels, int maxColors);
} // namespace quantize

namespace score {
constexpr Argb kFallbackColor = 0xFF4285F4;
// Colours suitable as a theme source, best first; never empty (the fallback
// colour stands in when nothing qualifies).
std::vector<Argb> score(const ColorCounts &colors, int desired = 4, Argb fallback = kFallbackColor, bool filter = true);
} // namespace score

namespace extraction {
// Size the artwork is reduced to before quantising: the longer side becomes
// 112, the shorter keeps the aspect ratio (a square becomes 112 x 112);
// images already within 112 x 112 keep their size.
std::pair<int, int> downscaledSize(int width, int height);
// Nearest-neighbour reduction at pixel centres, no filtering.
QImage downscale(const QImage &image);
// The pixels as the quantiser reads them: premultiplied RGBA bytes taken as a
// little-endian 32-bit word (0xAABBGGRR).
std::vector<Argb> quantizerPixels(const QImage &image);
// Swaps the red and blue channels of a quantiser key back to ARGB.
inline Argb abgrToArgb(Argb k) { return (k & 0xFF00FF00u) | ((k & 0xFFu) << 16) | ((k >> 16) & 0xFFu); }
// The joined candidate list: one filtered colour, then up to four unfiltered
// ones, duplicates removed. Its first entry is the seed.
std::vector<Argb> candidateColors(const QImage &artwork);
Argb seedColor(const QImage &artwork);
} // namespace extraction

} // namespace mcu
