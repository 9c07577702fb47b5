#include "display/geometry/CursorReadout.h"

#include <algorithm>
#include <cmath>

namespace CursorReadout {

namespace {

uint32_t NearestPoint(double x, const FrequencyAxis& axis) {
    const uint32_t bins = axis.Bins();
    const uint32_t first = std::min(std::max(1u, axis.FirstVisibleBin()), bins - 1);
    uint32_t k = std::max(axis.BinAt(x), first);
    if (k + 1 < bins && std::fabs(axis.BinX(k + 1) - x) < std::fabs(x - axis.BinX(k)))
        ++k;
    return k;
}

uint32_t SegmentUnder(float x, const FrequencyAxis& axis) {
    const uint32_t bins = axis.Bins();
    // The lowest bin with a segment: on a logarithmic axis the one that straddles its low end,
    // when that reaches into the window.
    uint32_t lowest = std::min(axis.FirstVisibleBin(), bins - 1);
    if (lowest > 0 && axis.BinSpan(lowest - 1).x1 > 0.0f)
        --lowest;
    // The surface fills a column from segment i when x0 < x <= x1 (x at the column's centre),
    // and later segments paint over earlier ones: the last segment starting left of x.
    uint32_t k = std::max(axis.BinAt(double(x)), lowest);
    while (k > lowest && !(axis.BinSpan(k).x0 < x))
        --k;
    while (k + 1 < bins && axis.BinSpan(k + 1).x0 < x)
        ++k;
    return k;
}

} // namespace

Reading Read(float x, float y, const FrequencyAxis& axis, BinShape shape,
             const AmplitudeAxis* amplitude, std::span<const double> values) {
    Reading reading;
    if (amplitude != nullptr)
        reading.level = amplitude->ValueAt(y);
    if (!axis.Usable() || std::isnan(x))
        return reading;
    reading.hz = axis.Hz(double(x));
    reading.bin = shape == BinShape::Point ? NearestPoint(double(x), axis) : SegmentUnder(x, axis);
    reading.binHz = double(reading.bin) * double(axis.SampleRate()) / double(axis.Points());
    if (reading.bin < values.size())
        reading.binLevel = values[reading.bin];
    return reading;
}

} // namespace CursorReadout
