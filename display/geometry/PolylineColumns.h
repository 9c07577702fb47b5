#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a polyline runs in each pixel column, so that a display can draw a trace or fill the area
// under an outline column by column. Plain function, any thread.
namespace PolylineColumns {

// The lowest and highest y the polyline (xs[i], ys[i]), i < n, takes over each column c's
// horizontal span [c, c + 1], for c = 0 .. width - 1, the polyline's segments cut at the columns'
// edges (a column holds the ends of the pieces inside it, a vertical segment both its ends). The
// x must not decrease; points whose x or y is not finite are skipped (the line joins the finite
// points either side of them). Columns the polyline does not reach get yMin = +infinity and
// yMax = -infinity. yMin and yMax are resized to width (0 for a width below 1).
void Extents(const float* xs, const float* ys, size_t n, int width, std::vector<float>& yMin,
             std::vector<float>& yMax);

// The points of a polyline (xs[i], values[i]), i < n, that decide Extents once the values are
// mapped to y by any increasing or decreasing function: of each run of consecutive points inside
// one column [c, c + 1), 0 <= c < width, the first, the last and those with the lowest and the
// highest value, in their order, each once. Every other point (outside [0, width), a value that is
// NaN) is kept. Where a column holds many points (the high end of a large transform) this leaves
// at most four a column, so that the mapping and Extents run on a few points a pixel.
void Thin(const float* xs, const double* values, size_t n, int width, std::vector<float>& outXs,
          std::vector<double>& outValues);

// Thin's runs of points for one set of xs and one width, found once and kept while they stay (a
// display's bins at one size and zoom), so that thinning each new set of values reads only the
// values: run r is the points [starts[r], starts[r + 1]); inside[r] says whether they lie in one
// column of [0, width) (a point outside is a run of its own).
struct Runs {
    std::vector<size_t> starts;
    std::vector<uint8_t> inside;
    size_t Points() const { return starts.empty() ? 0 : starts.back(); }
};
void FindRuns(const float* xs, size_t n, int width, Runs& runs);

// Thin for the xs the runs were found for: the same points, in the same order.
void Thin(const Runs& runs, const float* xs, const double* values, int width,
          std::vector<float>& outXs, std::vector<double>& outValues);

} // namespace PolylineColumns
