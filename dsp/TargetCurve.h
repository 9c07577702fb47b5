#pragma once

#include <span>

#include "dsp/Trace.h"

// A curve a measurement is held against: flat, pink or a loaded trace, moved by an offset.
//  - Flat: the offset at every frequency.
//  - Pink: the offset at 1 kHz, falling 10*log10(2) = 3.01 dB per octave (the slope of equal
//    power per octave): offset - 10*log10(f / 1000).
//  - FromTrace: the trace's level (interpolated on log frequency, none outside its range) plus
//    the offset.
// Levels are in dB on whatever scale the offset and the trace are (dBFS or dB SPL). A frequency
// at or below 0 Hz, NaN, or outside a trace's range has no level: NaN.
//
// Threads: a plain value holding a shared immutable trace; const members from any thread.
class TargetCurve {
public:
    enum class Shape { Flat, Pink, Trace };
    static constexpr double kMaxOffset = 200.0; // dB either way
    static constexpr double kPinkReferenceHz = 1000.0;

    // The offset is clamped to +-kMaxOffset; NaN becomes 0.
    static TargetCurve Flat(double offsetDb);
    static TargetCurve Pink(double offsetDb);
    // A null trace gives a curve without a level anywhere.
    static TargetCurve FromTrace(TracePtr pTrace, double offsetDb);

    Shape GetShape() const { return _shape; }
    double Offset() const { return _dOffset; }
    const TracePtr& Source() const { return _pTrace; } // null unless Shape::Trace

    double LevelAt(double hz) const;
    // LevelAt for every frequency of hz into out (the shorter of the two sizes).
    void LevelsAt(std::span<const double> hz, std::span<double> out) const;

private:
    TargetCurve(Shape shape, double offsetDb, TracePtr pTrace);

    Shape _shape;
    double _dOffset;
    TracePtr _pTrace;
};
