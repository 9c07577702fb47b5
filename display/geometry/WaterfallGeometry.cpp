/*
 * Maps magnitudes to colour levels, and bins and rows to pixel positions, without keeping state. A
 * magnitude passes through Level and then LevelIndex to reach a colour, while NextRow moves the
 * sweep and the caller holds the current row.
 */
#include "display/geometry/WaterfallGeometry.h"

#include "display/geometry/FrequencyTicks.h"
#include "display/geometry/ScopeSensitivity.h"

#include <climits>
#include <cmath>

namespace WaterfallGeometry {

int Level(double magnitude, int sensitivity) {
    const float quotient = float(magnitude / double(ScopeSensitivity::Divisor(sensitivity)));
    // NaN and out-of-range values must be caught before the conversion, which is undefined for
    // them. float(INT_MAX) rounds up to 2^31, hence >= and not >.
    if (std::isnan(quotient))
        return 0;
    if (quotient >= float(INT_MAX))
        return INT_MAX;
    if (quotient <= float(INT_MIN))
        return INT_MIN;
    return int(quotient);
}

int LevelIndex(int level) {
    // Negative levels land here as well and get the weakest colour.
    if (level < 8)
        return 0;
    if (level < 16)
        return 1;
    if (level < 32)
        return 2;
    if (level < 64)
        return 3;
    if (level < 128)
        return 4;
    if (level < 256)
        return 5;
    return 6;
}

Segment BinSegment(int i, double binWidth) {
    const double x0 = double(i) * binWidth;
    const double x1 = x0 + binWidth;
    return {float(x0), float(x1)};
}

int NextRow(int row, float height) {
    const int next = row + 1;
    // With a height of 300 the last row used is 289; row 290 wraps to 0.
    return next >= int(height) - kBottomMargin ? 0 : next;
}

std::vector<FrequencyLabel> DataLabels(float width, uint32_t sampleRate, uint32_t nPoints) {
    const FrequencyAxis axis(FrequencyScale::Linear, width, sampleRate, nPoints);
    std::vector<FrequencyLabel> labels;
    for (const FrequencyTicks::Tick& tick : FrequencyTicks::HundredPixelTicks(axis)) {
        const uint32_t bin = axis.BinAt(double(tick.x));
        // Widened first, because bin * sampleRate can exceed 32 bits.
        const long long frequency = (long long)bin * sampleRate / nPoints;
        labels.push_back({int(tick.x), frequency, tick.text});
    }
    return labels;
}

} // namespace WaterfallGeometry
