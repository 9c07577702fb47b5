#include "display/geometry/FrequencyTicks.h"

#include "display/geometry/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace FrequencyTicks {

namespace {

constexpr int kLabelSpacing = 100;
constexpr int kMaxDecimals = 6;
// Beyond this a value in units of 10^-decimals Hz no longer fits a long long with room to spare.
constexpr double kLargestScaled = 1e17;

// The decimal text of scaled * 10^-decimals, trailing zeros and a bare point dropped. Integer
// arithmetic: the process's locale (which Qt sets from the environment) never changes the point.
std::string ScaledText(long long scaled, int decimals) {
    const bool negative = scaled < 0;
    std::string digits = std::to_string(negative ? -scaled : scaled);
    if (decimals > 0) {
        if (digits.size() <= size_t(decimals))
            digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(decimals), 1, '.');
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.back() == '.')
            digits.pop_back();
    }
    return negative && digits != "0" ? "-" + digits : digits;
}

// Decimal places a multiple of 10^exponent needs.
int DecimalsOf(int exponent) {
    return exponent < 0 ? -exponent : 0;
}

// Whether a box `room` wide starting at left overlaps one of the boxes kept (touching is fine).
bool Overlaps(float left, float room, const std::vector<float>& lefts) {
    for (const float other : lefts) {
        if (left < other + room && other < left + room)
            return true;
    }
    return false;
}

// span: the hertz the width would span at the axis's densest (its span, on a linear axis).
std::vector<Tick> LinearTicks(const FrequencyAxis& axis, float room, double span) {
    const float width = axis.Width();
    // The smallest step of the series whose labels stand at least one room apart.
    const double least = span * double(room) / double(width);
    int exponent = int(std::floor(std::log10(least)));
    int mantissa = 1;
    for (;; ++exponent) {
        const auto fits = [&](int m) { return m * std::pow(10.0, exponent) >= least; };
        if (fits(1) || fits(2) || fits(5)) {
            mantissa = fits(1) ? 1 : fits(2) ? 2 : 5;
            break;
        }
    }
    const double step = mantissa * std::pow(10.0, exponent);
    std::vector<Tick> ticks;
    std::vector<float> centres;
    // From the first multiple at or above the left end (0 Hz unless zoomed in).
    const auto first = static_cast<long long>(std::ceil(axis.LowHz() / step * (1.0 - 1e-12)));
    for (long long k = first; double(k) * step <= axis.HighHz(); ++k) {
        // One rounding: 3 * 1 / 10 names 0.3 where 3 * 0.1 would not.
        const double hz =
            exponent < 0 ? double(k * mantissa) / std::pow(10.0, -exponent) : double(k) * step;
        const auto x = float(axis.X(hz));
        ticks.push_back({hz, x, FrequencyText(hz, DecimalsOf(exponent))});
        centres.push_back(x);
    }
    std::vector<Tick> kept;
    for (const size_t i : LabelPlacement::KeepApart(centres, room, width))
        kept.push_back(std::move(ticks[i]));
    return kept;
}

std::vector<Tick> LogTicks(const FrequencyAxis& axis, float room) {
    const float width = axis.Width();
    const int first = int(std::floor(std::log10(axis.LowHz())));
    const int last = int(std::ceil(std::log10(axis.HighHz())));
    std::vector<Tick> kept;
    std::vector<float> lefts;
    // Decades first, then fives, then twos: where labels crowd, the rounder values stay.
    for (const int mantissa : {1, 5, 2}) {
        for (int exponent = first; exponent <= last; ++exponent) {
            const double hz = mantissa * std::pow(10.0, exponent);
            // The ends are computed values: a tick equal to one of them within rounding counts.
            if (hz < axis.LowHz() * (1.0 - 1e-12) || hz > axis.HighHz() * (1.0 + 1e-12))
                continue;
            const auto x = float(std::clamp(axis.X(hz), 0.0, double(width)));
            const float left = LabelPlacement::Inside(x, room, width);
            if (Overlaps(left, room, lefts))
                continue;
            lefts.push_back(left);
            kept.push_back({hz, x, FrequencyText(hz, DecimalsOf(exponent))});
        }
    }
    // Zoomed in to less than a few of those values: the even steps of a linear axis, placed on
    // this one (over so narrow a view the two hardly differ).
    if (kept.size() < 3 && axis.Zoomed())
        return LinearTicks(axis, room, axis.HighHz() * std::log(axis.HighHz() / axis.LowHz()));
    std::sort(kept.begin(), kept.end(), [](const Tick& a, const Tick& b) { return a.hz < b.hz; });
    return kept;
}

} // namespace

std::string FrequencyText(double hz, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const double scale = std::pow(10.0, decimals);
    if (!std::isfinite(hz) || std::fabs(hz) * scale > kLargestScaled)
        return {};
    // Rounded to the places that count before the unit is chosen: 999.96 at 1 decimal is
    // "1 kHz", not "1000 Hz".
    const long long scaled = std::llround(hz * scale);
    if (std::llabs(scaled) < 1000 * (long long)scale)
        return ScaledText(scaled, decimals) + " Hz";
    return ScaledText(scaled, decimals + 3) + " kHz";
}

std::vector<Tick> RoundTicks(const FrequencyAxis& axis, float labelWidth) {
    if (!axis.Usable() || !(labelWidth > 0.0f) || !std::isfinite(labelWidth))
        return {};
    if (axis.Scale() == FrequencyScale::Linear)
        return LinearTicks(axis, labelWidth, axis.HighHz() - axis.LowHz());
    return LogTicks(axis, labelWidth);
}

std::vector<Tick> HundredPixelTicks(const FrequencyAxis& axis) {
    std::vector<Tick> ticks;
    if (!axis.Usable())
        return ticks;
    for (int x = 0; float(x) < axis.Width(); x += kLabelSpacing) {
        const uint32_t bin = axis.BinAt(double(x));
        const int64_t hz = int64_t(bin) * int64_t(axis.SampleRate()) / int64_t(axis.Points());
        ticks.push_back({double(bin) * double(axis.SampleRate()) / double(axis.Points()), float(x),
                         std::to_string(hz / 10 * 10)});
    }
    return ticks;
}

} // namespace FrequencyTicks
