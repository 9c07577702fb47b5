/*
 * Stateless arithmetic that turns spectrum values, frequencies and client sizes into pixel
 * positions and back. PixelsPerBin supplies the horizontal scale that the outline, label and
 * marker functions take as an argument, so they agree only when given the same one. Results go
 * into storage the caller provides or are returned by value.
 */
#include "display/geometry/SpectrumGeometry.h"

#include <cmath>

namespace SpectrumGeometry {

double PixelsPerBin(float width, uint32_t nPoints) {
    const uint32_t count = nPoints / 2;
    return count == 0 ? 0.0 : double(width) / double(count);
}

int32_t EffectiveSensitivity(int32_t sensitivity) {
    return sensitivity < 1 ? 1 : sensitivity;
}

void Outline(const double* magnitudes, uint32_t count, double pixelsPerBin, float width,
             float height, int32_t sensitivity, Point* pts) {
    const float divisor = float(EffectiveSensitivity(sensitivity));
    const float base = height - kBaseline;
    for (uint32_t i = 1; i < count; ++i)
        pts[i] = Point{float(i * pixelsPerBin), base - float(magnitudes[i]) / divisor};
    // The corners are written after the bins, and in this order: with a count of 0, pts[0] is
    // simply replaced by the (width, height) corner.
    pts[0] = Point{0.0f, height};
    pts[count] = Point{width, height};
    pts[count + 1] = Point{0.0f, height};
}

uint32_t OutlineOnAxes(const double* values, uint32_t count, const std::vector<float>& xs,
                       uint32_t firstBin, const AmplitudeAxis& amplitude, float width, Point* pts) {
    const float height = amplitude.Height();
    uint32_t n = 0;
    pts[n++] = Point{0.0f, height};
    // Bin 0 is left out even when firstBin is 0, and a firstBin at or past count leaves just the
    // corners.
    for (uint32_t k = firstBin < 1 ? 1 : firstBin; k < count; ++k)
        pts[n++] = Point{xs[k], amplitude.Y(values[k])};
    pts[n++] = Point{width, height};
    // The closing point is stored but not counted, so the caller must have room for one more than
    // the returned number.
    pts[n] = Point{0.0f, height};
    return n;
}

void GridColumns(float width, std::vector<int>& xs) {
    xs.clear();
    const int limit = int(width);
    for (int x = kGridStep; x < limit; x += kGridStep)
        xs.push_back(x);
}

void GridRows(float height, std::vector<int>& ys) {
    ys.clear();
    // A height of 250 gives 250, 150 and 50; the lines hang on the bottom edge, not the top.
    for (int y = int(height); y >= 0; y -= kGridStep)
        ys.push_back(y);
}

void LabelColumns(int clientWidth, std::vector<int>& xs) {
    xs.clear();
    for (int x = 0; x < clientWidth; x += kGridStep)
        xs.push_back(x);
}

int64_t LabelFrequency(int x, double pixelsPerBin, uint32_t sampleRate, uint32_t nPoints) {
    if (pixelsPerBin <= 0.0 || nPoints == 0)
        return 0;
    // At x = 100 with 4 pixels per bin, 48000 Hz and 512 points: bin 25, then 2343 Hz, shown as
    // 2340.
    const auto bin = int64_t(x / pixelsPerBin);
    const int64_t f = bin * int64_t(sampleRate) / int64_t(nPoints);
    return f / 10 * 10;
}

std::optional<float> MarkerX(int32_t frequency, uint32_t sampleRate, uint32_t nPoints,
                             double pixelsPerBin) {
    if (sampleRate == 0)
        return std::nullopt;
    // 1000 Hz at 44100 Hz and 512 points gives 11.6, so the marker stands at the start of bin 11.
    const int64_t bin = int64_t(frequency) * int64_t(nPoints) / int64_t(sampleRate);
    return float(double(bin) * pixelsPerBin);
}

bool LineTouchesClient(float x, float lineWidth, float clientWidth) {
    const float half = lineWidth / 2.0f;
    // Strict comparisons: a line whose edge merely meets 0 or clientWidth covers no pixel.
    return std::isfinite(x) && x + half > 0.0f && x - half < clientWidth;
}

} // namespace SpectrumGeometry
