/*
 * Brings analysis settings from storage or the UI into their valid ranges. The FromInt helpers
 * turn raw integers into valid values, and Clamped runs each enum and the size through those same
 * helpers, so both routes follow one set of rules.
 */
#include "dsp/AnalysisOptions.h"

#include <algorithm>
#include <cmath>

namespace {

double ClampOr(double value, double low, double high, double fallback) {
    // std::clamp would let a NaN through, since its comparisons are all false; infinities do end
    // up at a limit.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

} // namespace

WindowKind AnalysisOptions::WindowFromInt(int code) {
    // The bound names the last accepted kind, so one added after it is refused until the bound
    // moves. The fallback is read from a fresh object and thus follows the member's initialiser.
    return code >= 0 && code <= static_cast<int>(WindowKind::FlatTop)
               ? static_cast<WindowKind>(code)
               : AnalysisOptions{}._window;
}

AveragingMode AnalysisOptions::AveragingFromInt(int code) {
    return code >= 0 && code <= static_cast<int>(AveragingMode::Whole)
               ? static_cast<AveragingMode>(code)
               : AnalysisOptions{}._averaging;
}

PeakHoldMode AnalysisOptions::PeakHoldFromInt(int code) {
    return code >= 0 && code <= static_cast<int>(PeakHoldMode::Infinite)
               ? static_cast<PeakHoldMode>(code)
               : AnalysisOptions{}._peakHold;
}

WeightingKind AnalysisOptions::WeightingFromInt(int code) {
    return code >= 0 && code <= static_cast<int>(WeightingKind::C)
               ? static_cast<WeightingKind>(code)
               : AnalysisOptions{}._weighting;
}

uint32_t AnalysisOptions::PointsFromInt(int points) {
    uint32_t n = kMinPoints;
    // 3000 goes 512, 1024, 2048 and stops, as 4096 is too many; negative or small sizes stay at
    // kMinPoints.
    while (n < kMaxPoints && static_cast<int64_t>(n) * 2 <= points) {
        n *= 2;
    }
    return n;
}

AnalysisOptions AnalysisOptions::Clamped() const {
    const AnalysisOptions defaults;
    // Starting from a copy carries the calibration and the distortion flag over unchanged.
    AnalysisOptions c = *this;
    c._window = WindowFromInt(static_cast<int>(_window));
    // Limited while still unsigned: a huge size cast to int first could turn negative and come out
    // as the smallest.
    c._nPoints = PointsFromInt(static_cast<int>(std::min<uint32_t>(_nPoints, kMaxPoints)));
    c._averaging = AveragingFromInt(static_cast<int>(_averaging));
    c._dTimeConstant =
        ClampOr(_dTimeConstant, kMinTimeConstant, kMaxTimeConstant, defaults._dTimeConstant);
    c._nAverageFrames = std::clamp(_nAverageFrames, kMinAverageFrames, kMaxAverageFrames);
    c._peakHold = PeakHoldFromInt(static_cast<int>(_peakHold));
    c._dDecay = ClampOr(_dDecay, kMinDecay, kMaxDecay, defaults._dDecay);
    c._weighting = WeightingFromInt(static_cast<int>(_weighting));
    return c;
}
