#pragma once

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"

// Zooming and panning the spectrum's axes: each function takes the axis as it is drawn now and a
// gesture in client pixels, and returns the view to draw next. Frequencies zoom on the axis's own
// scale (even hertz on a linear axis, even ratios on a logarithmic one), levels on the dBFS scale.
// A view that would reach past an end of the whole axis is slid back inside it, keeping its
// width; one as wide as the whole axis (or wider) is the whole axis ({}). Plain functions, any
// thread.
namespace ZoomView {

// The narrowest and widest level views, and how far up and down they may go: the top at most
// kHighestTopDb, the floor at least kLowestFloorDb (the analysis's floor).
inline constexpr double kLeastRangeDb = 1.0;
inline constexpr double kMostRangeDb = 220.0;
inline constexpr double kHighestTopDb = 20.0;
inline constexpr double kLowestFloorDb = -200.0;

// The view factor times as wide as axis's (below 1 zooms in), the frequency at x staying at x.
// Zooming in stops at FrequencyAxis::kLeastViewBins bins: a view that would be narrower is
// the axis's own (unchanged).
FrequencyView ZoomFrequency(const FrequencyAxis& axis, double x, double factor);
// The view moved so that what lies at x lies at x + dx (dragged right: lower frequencies come in).
FrequencyView PanFrequency(const FrequencyAxis& axis, double dx);
// The view from the frequency at x0 to that at x1 (either order): a box drawn on the picture.
FrequencyView FrequencyBetween(const FrequencyAxis& axis, double x0, double x1);
// The view lowHz .. highHz brought inside axis's whole range (typed ends, a view of another rate).
FrequencyView FrequencyWithin(const FrequencyAxis& axis, double lowHz, double highHz);

// The same for the levels of a dBFS axis (a linear one gives {}: its height is the Sensitivity
// slider's). The range stays within [kLeastRangeDb, kMostRangeDb].
LevelView ZoomLevel(const AmplitudeAxis& axis, float y, double factor);
LevelView PanLevel(const AmplitudeAxis& axis, float dy);
LevelView LevelBetween(const AmplitudeAxis& axis, float y0, float y1);
// A typed top and range brought into the limits above.
LevelView LevelWithin(double topDb, double rangeDb);

} // namespace ZoomView
