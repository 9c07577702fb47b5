/*
 * Converts a block of 16-bit samples to trace points: Points works out the step once and Point
 * places each sample on a whole pixel row, held within the client height.
 */
#include "display/geometry/WaveformGeometry.h"

#include "display/geometry/ScopeSensitivity.h"

namespace WaveformGeometry {

double XStep(float width, uint32_t n) {
    return n == 0 ? 0.0 : double(width) / double(n);
}

ScopePoint Point(uint32_t i, int16_t s, double xStep, float height, int sensitivity) {
    ScopePoint p;
    p.x = float(double(float(i)) * xStep);
    const int d = int(s) / ScopeSensitivity::Divisor(sensitivity);
    // Positive samples go down the screen. With a height of 101 and a divisor of 100, sample -1000
    // gives -10 + 50 = row 40.
    const float y = float(d) + (height - 1.0f) * 0.5f;
    const int row = int(y);
    if (row < 0)
        p.y = 0.0f;
    else if (float(row) >= height)
        p.y = height;
    else
        p.y = float(row);
    return p;
}

void Points(const int16_t* samples, uint32_t n, float width, float height, int sensitivity,
            ScopePoint* out) {
    const double step = XStep(width, n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = Point(i, samples[i], step, height, sensitivity);
}

} // namespace WaveformGeometry
