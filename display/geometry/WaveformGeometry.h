#pragma once

#include "display/geometry/ScopePoint.h"

#include <cstdint>

// Geometry of the waveform trace: one point per input sample across the client width, around the
// zero line (height - 1) / 2.
namespace WaveformGeometry {

// The horizontal distance between two samples: width / n, in double.
double XStep(float width, uint32_t n);

// Point i of the trace for sample value s, client height and sensitivity (used as a divisor of
// at least 1):
//   x = float(i) * xStep, formed in double and rounded to float;
//   d = s / sensitivity, integer division truncating toward zero;
//   y = d + (height - 1) * 0.5, formed in float and truncated toward zero;
//   y < 0 gives 0 and y >= height gives height.
ScopePoint Point(uint32_t i, int16_t s, double xStep, float height, int sensitivity);

// Fills out[0..n-1] with the points of samples[0..n-1].
void Points(const int16_t* samples, uint32_t n, float width, float height, int sensitivity,
            ScopePoint* out);

} // namespace WaveformGeometry
