/*
 * Computes the next view of an axis from the current one and a gesture. Frequency gestures are
 * worked out on the axis's own scale through ToScale and FromScale, so the same arithmetic serves
 * linear and logarithmic axes, and zooms and pans end in Inside, which keeps the view within the
 * whole range. Level gestures end in LevelWithin, which applies the limits. Unusable input to a
 * gesture generally gives back the present view, and an empty view stands for the whole axis.
 */
#include "display/geometry/ZoomView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZoomView {

namespace {

// Frequencies are moved on the axis's own scale: hertz, or their logarithm.
bool IsLog(const FrequencyAxis& axis) {
    return axis.Scale() == FrequencyScale::Logarithmic;
}

double ToScale(const FrequencyAxis& axis, double hz) {
    return IsLog(axis) ? std::log(hz) : hz;
}

double FromScale(const FrequencyAxis& axis, double u) {
    return IsLog(axis) ? std::exp(u) : u;
}

FrequencyView Current(const FrequencyAxis& axis) {
    // An unzoomed axis is reported as {} and not as its present ends, so the view goes on meaning
    // "everything".
    return axis.Zoomed() ? FrequencyView{axis.LowHz(), axis.HighHz()} : FrequencyView{};
}

// u0 .. u1 on the axis's scale, slid inside the whole axis with its width kept.
FrequencyView Inside(const FrequencyAxis& axis, double u0, double u1) {
    const double w0 = ToScale(axis, axis.WholeLowHz());
    const double w1 = ToScale(axis, axis.WholeHighHz());
    // The negated test sends NaN widths to the whole axis along with views that are too wide.
    if (!(u1 - u0 < w1 - w0) || !std::isfinite(u0) || !std::isfinite(u1))
        return {};
    // The view is narrower than the whole axis here, so sliding it off one end cannot push it past
    // the other.
    if (u0 < w0) {
        u1 += w0 - u0;
        u0 = w0;
    }
    if (u1 > w1) {
        u0 -= u1 - w1;
        u1 = w1;
    }
    return {FromScale(axis, u0), FromScale(axis, u1)};
}

} // namespace

FrequencyView ZoomFrequency(const FrequencyAxis& axis, double x, double factor) {
    if (!axis.Usable() || !(factor > 0.0) || !std::isfinite(factor) || !std::isfinite(x))
        return Current(axis);
    const double width = axis.Width();
    const double u0 = ToScale(axis, axis.LowHz());
    const double span = ToScale(axis, axis.HighHz()) - u0;
    const double at = u0 + x / width * span;
    const double newSpan = span * factor;
    // Places the new low end so that x keeps its frequency. On a linear view of 0 to 20000 Hz,
    // 1000 pixels wide, x = 250 and factor 0.5 give at = 5000 and a span of 10000, so the view is
    // 2500 to 12500 and pixel 250 still shows 5000.
    const double n0 = at - x / width * newSpan;
    const double n1 = n0 + newSpan;
    // The limit is measured in hertz even on a logarithmic axis, and is tested only when zooming
    // in, so that a very narrow view can always be widened again.
    if (factor < 1.0 &&
        FromScale(axis, n1) - FromScale(axis, n0) < FrequencyAxis::kLeastViewBins * axis.BinHz())
        return Current(axis);
    return Inside(axis, n0, n1);
}

FrequencyView PanFrequency(const FrequencyAxis& axis, double dx) {
    if (!axis.Usable() || !std::isfinite(dx))
        return Current(axis);
    const double u0 = ToScale(axis, axis.LowHz());
    const double u1 = ToScale(axis, axis.HighHz());
    // Dragging right by 100 of 1000 pixels over a span of 10000 moves both ends by -1000.
    const double shift = -dx / double(axis.Width()) * (u1 - u0);
    return Inside(axis, u0 + shift, u1 + shift);
}

FrequencyView FrequencyBetween(const FrequencyAxis& axis, double x0, double x1) {
    if (!axis.Usable() || !std::isfinite(x0) || !std::isfinite(x1))
        return Current(axis);
    const double width = axis.Width();
    // A box dragged beyond the picture counts only up to its edge.
    x0 = std::clamp(x0, 0.0, width);
    x1 = std::clamp(x1, 0.0, width);
    if (x1 < x0)
        std::swap(x0, x1);
    return FrequencyWithin(axis, axis.Hz(x0), axis.Hz(x1));
}

FrequencyView FrequencyWithin(const FrequencyAxis& axis, double lowHz, double highHz) {
    if (!axis.Usable() || !std::isfinite(lowHz) || !std::isfinite(highHz))
        return {};
    if (highHz < lowHz)
        std::swap(lowHz, highHz);
    lowHz = std::clamp(lowHz, axis.WholeLowHz(), axis.WholeHighHz());
    highHz = std::clamp(highHz, axis.WholeLowHz(), axis.WholeHighHz());
    // Covering both ends is turned into {} so that the result reads as unzoomed.
    if (lowHz <= axis.WholeLowHz() && highHz >= axis.WholeHighHz())
        return {};
    return {lowHz, highHz};
}

LevelView ZoomLevel(const AmplitudeAxis& axis, float y, double factor) {
    const double base = double(axis.Height()) - double(AmplitudeAxis::kBaseline);
    if (axis.Scale() != AmplitudeScale::Dbfs || !(base > 0.0))
        return {};
    if (!(factor > 0.0) || !std::isfinite(factor) || !std::isfinite(y))
        return {axis.TopDb(), axis.RangeDb()};
    const double at = axis.ValueAt(y);
    // The range is limited before the top is derived from it; otherwise the level under y would
    // shift whenever a limit applies.
    const double range = std::clamp(axis.RangeDb() * factor, kLeastRangeDb, kMostRangeDb);
    return LevelWithin(at + double(y) / base * range, range);
}

LevelView PanLevel(const AmplitudeAxis& axis, float dy) {
    const double base = double(axis.Height()) - double(AmplitudeAxis::kBaseline);
    if (axis.Scale() != AmplitudeScale::Dbfs || !(base > 0.0))
        return {};
    if (!std::isfinite(dy))
        return {axis.TopDb(), axis.RangeDb()};
    return LevelWithin(axis.TopDb() + double(dy) / base * axis.RangeDb(), axis.RangeDb());
}

LevelView LevelBetween(const AmplitudeAxis& axis, float y0, float y1) {
    const double base = double(axis.Height()) - double(AmplitudeAxis::kBaseline);
    if (axis.Scale() != AmplitudeScale::Dbfs || !(base > 0.0))
        return {};
    if (!std::isfinite(y0) || !std::isfinite(y1))
        return {axis.TopDb(), axis.RangeDb()};
    // y grows downwards, so the smaller one is the higher level; this lets the box be drawn in
    // either direction.
    const double top = axis.ValueAt(std::min(y0, y1));
    const double floor = axis.ValueAt(std::max(y0, y1));
    return LevelWithin(top, top - floor);
}

LevelView LevelWithin(double topDb, double rangeDb) {
    if (!std::isfinite(topDb) || !std::isfinite(rangeDb))
        return {};
    const double range = std::clamp(rangeDb, kLeastRangeDb, kMostRangeDb);
    // The lowest allowed top depends on the range: 100 dB allows tops from -100 to 20, while 220
    // dB leaves just 20. The inner min keeps the lower bound from passing the upper one, which
    // std::clamp requires.
    const double top =
        std::clamp(topDb, std::min(kLowestFloorDb + range, kHighestTopDb), kHighestTopDb);
    return {top, range};
}

} // namespace ZoomView
