#pragma once

#include "display/geometry/Rgb.h"

#include <cstdint>
#include <string>
#include <vector>

// Geometry of the waterfall: each spectrum is one row of coloured segments, one per bin; the rows
// run down from the top and the sweep starts again 10 pixels above the bottom edge.
namespace WaterfallGeometry {

inline constexpr int kLevels = 7;
inline constexpr int kBottomMargin = 10; // rows at the bottom that never receive a line

using Rgb = ::Rgb;

// Level colours, weakest first: black, navy, blue, green, yellow, orange, red.
inline constexpr Rgb kLevelColours[kLevels] = {
    {0, 0, 0}, {0, 0, 128}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 128, 0}, {255, 0, 0}};

// The level of a magnitude: magnitude / sensitivity in double, rounded to float, truncated toward
// zero (sensitivity used as a divisor of at least 1; levels beyond the int range saturate).
int Level(double magnitude, int sensitivity);

// Index into kLevelColours for a level: below 8 -> 0, 8..15 -> 1, 16..31 -> 2, 32..63 -> 3,
// 64..127 -> 4, 128..255 -> 5, 256 and above -> 6.
int LevelIndex(int level);

// Horizontal extent of bin i's segment: x0 = i * binWidth, x1 = x0 + binWidth (double, returned
// as floats).
struct Segment {
    float x0, x1;
};
Segment BinSegment(int i, double binWidth);

// The row after row: row + 1, or 0 when that reaches height truncated minus 10.
int NextRow(int row, float height);

// One frequency label along the bottom edge, centred on x.
struct FrequencyLabel {
    int x;
    long long frequency; // before rounding to a multiple of ten
    std::string text;
};

// Labels at x = 0, 100, 200, ... while x < width that name the data drawn under them: the
// segment of bin i runs from i * width / bins to (i + 1) * width / bins (BinSegment), so the
// label at x names the bin floor(x / (width / bins)), frequency = bin * rate / N in integers
// (truncating) and text = frequency rounded down to a multiple of ten, exactly as the spectrum
// labels the same width (FrequencyTicks::HundredPixelTicks on a linear FrequencyAxis). None when
// the width is 0, the rate 0 or N < 2; a client narrower than 100 pixels gets one label, "0", at
// x = 0.
std::vector<FrequencyLabel> DataLabels(float width, uint32_t sampleRate, uint32_t nPoints);

} // namespace WaterfallGeometry
