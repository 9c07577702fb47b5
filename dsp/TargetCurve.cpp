/*
 * Gives the level of a flat, pink or trace-based curve at one frequency or a whole list. The
 * factories fix shape and offset; lookups then compute the level or ask the trace, and NaN marks a
 * frequency without one.
 */
#include "dsp/TargetCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

TargetCurve::TargetCurve(Shape shape, double offsetDb, TracePtr pTrace)
    : _shape(shape),
      _dOffset(std::isnan(offsetDb) ? 0.0 : std::clamp(offsetDb, -kMaxOffset, kMaxOffset)),
      _pTrace(std::move(pTrace)) {}

TargetCurve TargetCurve::Flat(double offsetDb) {
    return {Shape::Flat, offsetDb, nullptr};
}

TargetCurve TargetCurve::Pink(double offsetDb) {
    return {Shape::Pink, offsetDb, nullptr};
}

TargetCurve TargetCurve::FromTrace(TracePtr pTrace, double offsetDb) {
    return {Shape::Trace, offsetDb, std::move(pTrace)};
}

double TargetCurve::LevelAt(double hz) const {
    // Written as a negation so that NaN is caught too.
    if (!(hz > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    switch (_shape) {
    case Shape::Flat:
        return _dOffset;
    case Shape::Pink:
        // At 2000 Hz this gives the offset minus 3.01 dB, at 100 Hz the offset plus 10.
        return _dOffset - 10.0 * std::log10(hz / kPinkReferenceHz);
    case Shape::Trace:
        break;
    }
    return _pTrace ? _pTrace->LevelAt(hz) + _dOffset : std::numeric_limits<double>::quiet_NaN();
}

void TargetCurve::LevelsAt(std::span<const double> hz, std::span<double> out) const {
    const size_t count = std::min(hz.size(), out.size());
    if (_shape == Shape::Trace && _pTrace) {
        _pTrace->LevelsAt(hz.first(count), out.first(count));
        // Reads hz after out is filled, so the two must not overlap.
        for (size_t i = 0; i < count; ++i)
            out[i] = hz[i] > 0.0 ? out[i] + _dOffset : std::numeric_limits<double>::quiet_NaN();
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = LevelAt(hz[i]);
}
