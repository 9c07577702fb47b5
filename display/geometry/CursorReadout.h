#pragma once

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"

#include <cstdint>
#include <optional>
#include <span>

// What the pointer is over, on a display's current axes. Plain function, any thread.
namespace CursorReadout {

// How a display draws a bin: the spectrum as a point of its outline at FrequencyAxis::BinX(k),
// the waterfall as a segment FrequencyAxis::BinSpan(k) of its row.
enum class BinShape { Point, Segment };

struct Reading {
    double hz = 0.0;    // the axis's frequency at x
    uint32_t bin = 0;   // the bin the display shows there (see Read)
    double binHz = 0.0; // bin * rate / N
    // The amplitude axis's value at y, in its unit (a magnitude, or dBFS), when one was given.
    std::optional<double> level;
    // values[bin], when values reaches that far.
    std::optional<double> binLevel;
};

// x, y: the pointer in client pixels; for the pointer over the pixel (c, r) pass its centre
// (c + 0.5, r + 0.5). bin: for Point, the bin whose outline point lies nearest to x (in pixels;
// ties go to the lower bin); for Segment, the bin whose segment covers the pixel column under x
// as the surface fills it (the segment with x0 < x <= x1, the last such when several thin ones
// share it), so that the readout names the colour under the pointer. Bins run 0 .. bins - 1,
// but only bins the display shows are named: a Point is never bin 0 (the outline starts from
// the bottom corner instead) nor, on a logarithmic axis, a bin below its low end; a Segment is
// never one whose segment is empty (wholly below a logarithmic axis's low end). amplitude: the
// spectrum's axis, or nullptr (the waterfall, whose y is time). values: the bins' values in the
// amplitude axis's unit, or empty. Zero frequencies and bin 0 when the axis is not Usable().
Reading Read(float x, float y, const FrequencyAxis& axis, BinShape shape,
             const AmplitudeAxis* amplitude, std::span<const double> values);

} // namespace CursorReadout
