#pragma once

#include "display/geometry/AmplitudeAxis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Geometry of the spectrum display, in client pixels (origin top left, y down). Plain functions:
// no toolkit, any thread.
//
// The display draws count = N / 2 bins of an N-point transform across the client width W, so its
// horizontal scale is W / count pixels per bin, and bin k stands for k * rate / N hertz.
namespace SpectrumGeometry {

struct Point {
    float x;
    float y;
};

// Height of the amber band below the outline where the magnitude is 0.
inline constexpr float kBaseline = AmplitudeAxis::kBaseline;
// Grid spacing and label spacing.
inline constexpr int kGridStep = 100;

// W / (N / 2); 0 when N < 2.
double PixelsPerBin(float width, uint32_t nPoints);

// Sensitivity as a divisor: values below 1 count as 1.
int32_t EffectiveSensitivity(int32_t sensitivity);

// Fills pts[0 .. count + 1] (count + 2 points) with the closed outline of the spectrum area:
// pts[i] = (i * pixelsPerBin, height - 10 - m[i] / sensitivity) for 1 <= i < count, computed in
// float; pts[0] = (0, height), so bin 0 is never drawn; pts[count] = (width, height);
// pts[count + 1] = (0, height). Nothing is clamped: a tall bin goes above the top edge.
void Outline(const double* magnitudes, uint32_t count, double pixelsPerBin, float width,
             float height, int32_t sensitivity, Point* pts);

// The same closed outline on any pair of axes: pts[0] = (0, height); then for each bin k from
// max(1, firstBin) to count - 1 the point (xs[k], amplitude.Y(values[k])); then (width, height)
// and (0, height), with height = amplitude.Height(). xs: the frequency axis's BinPositions()
// (at least count entries, not decreasing from firstBin on); firstBin: its FirstVisibleBin().
// Returns the number of points up to and including (width, height), the ones to fill under;
// pts needs room for count + 2. On a linear frequency axis and a Linear amplitude axis this is
// Outline, point for point and bit for bit, and returns count + 1.
uint32_t OutlineOnAxes(const double* values, uint32_t count, const std::vector<float>& xs,
                       uint32_t firstBin, const AmplitudeAxis& amplitude, float width, Point* pts);

// Vertical grid lines: x = 100, 200, ... while x < (int)width; none at 0.
void GridColumns(float width, std::vector<int>& xs);
// Horizontal grid lines, counted from the bottom: y = (int)height, then 100 less while y >= 0.
void GridRows(float height, std::vector<int>& ys);

// Label positions: x = 0, 100, 200, ... while x < clientWidth.
void LabelColumns(int clientWidth, std::vector<int>& xs);
// The frequency a label at x shows: bin = (int)(x / pixelsPerBin); f = bin * rate / N (integer,
// truncating), rounded down to a multiple of ten. 0 when pixelsPerBin or N is 0.
int64_t LabelFrequency(int x, double pixelsPerBin, uint32_t sampleRate, uint32_t nPoints);

// The x of a marker line: bin = F * N / rate (64-bit integer arithmetic, truncating), on the left
// boundary of its bin: bin * pixelsPerBin. Far-away markers get far-away x (off-screen), never a
// wrapped one. No position when the rate is 0.
std::optional<float> MarkerX(int32_t frequency, uint32_t sampleRate, uint32_t nPoints,
                             double pixelsPerBin);
// Whether a vertical line of the given width at x touches the client area [0, width).
bool LineTouchesClient(float x, float lineWidth, float clientWidth);

} // namespace SpectrumGeometry
