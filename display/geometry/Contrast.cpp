/*
 * Scores how well one colour reads against another and chooses by that score: Pick calls Ratio,
 * which compares two luminances built from linearised channels. Dimmed uses none of this and mixes
 * the stored channel values directly.
 */
#include "display/geometry/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double Linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(Rgb colour) {
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double Ratio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Rgb> Pick(std::span<const Rgb> candidates, Rgb background, double minRatio) {
    std::optional<Rgb> best;
    double bestRatio = 0.0;
    for (const Rgb& candidate : candidates) {
        const double ratio = Ratio(candidate, background);
        if (ratio >= minRatio)
            return candidate;
        // Reached only below minRatio; the strict comparison keeps the earlier of two equals.
        if (!best || ratio > bestRatio) {
            best = candidate;
            bestRatio = ratio;
        }
    }
    return best;
}

} // namespace Contrast

Rgb Contrast::Dimmed(Rgb colour, Rgb background) {
    const auto mix = [](uint8_t c, uint8_t b) {
        // White over {0, 0, 64} gives {153, 153, 179}: blue is 0.6 x 255 + 0.4 x 64 = 178.6,
        // rounded.
        return uint8_t(std::lround(0.6 * double(c) + 0.4 * double(b)));
    };
    return {mix(colour.r, background.r), mix(colour.g, background.g), mix(colour.b, background.b)};
}
