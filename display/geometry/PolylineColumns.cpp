/*
 * Reduces a polyline to what matters in each pixel column. Extents walks the points once, carrying
 * the previous finite one, and widens the range of each column a segment crosses with the y at
 * that column's edges. Thin picks the few points per column that can set such a range, either
 * scanning xs and values together through ThinInto or following a Runs that FindRuns filled
 * beforehand. On that second path ThinInto still handles runs holding a NaN, so both overloads
 * select the same points.
 */
#include "display/geometry/PolylineColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace PolylineColumns {

namespace {

// Widens column c's range to include y. The index is not checked, so callers clamp or test c
// against the width first.
void Take(std::vector<float>& yMin, std::vector<float>& yMax, int c, float y) {
    yMin[size_t(c)] = std::min(yMin[size_t(c)], y);
    yMax[size_t(c)] = std::max(yMax[size_t(c)], y);
}

} // namespace

void Extents(const float* xs, const float* ys, size_t n, int width, std::vector<float>& yMin,
             std::vector<float>& yMax) {
    const size_t columns = size_t(std::max(width, 0));
    // Starting from inverted infinities lets the first Take set both bounds without a special
    // case.
    yMin.assign(columns, std::numeric_limits<float>::infinity());
    yMax.assign(columns, -std::numeric_limits<float>::infinity());
    if (columns == 0)
        return;
    const float right = float(width);
    bool havePrevious = false;
    float x0 = 0.0f, y0 = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float x1 = xs[i], y1 = ys[i];
        if (!std::isfinite(x1) || !std::isfinite(y1))
            continue;
        if (!havePrevious) {
            havePrevious = true;
            x0 = x1;
            y0 = y1;
            if (x0 >= 0.0f && x0 < right)
                Take(yMin, yMax, int(x0), y0);
            continue;
        }
        // A segment inside one column (most of them where bins are denser than pixels) gives
        // its ends.
        if (x0 >= 0.0f && x1 < right && int(x0) == int(x1)) {
            Take(yMin, yMax, int(x0), y0);
            Take(yMin, yMax, int(x0), y1);
            x0 = x1;
            y0 = y1;
            continue;
        }
        // The part of the segment inside [0, width], then each column's piece of it.
        const float a = std::max(x0, 0.0f), b = std::min(x1, right);
        // Fails only for a segment wholly left of 0 or wholly right of width.
        if (a <= b) {
            const float dx = x1 - x0;
            auto yAt = [&](float x) { return dx > 0.0f ? y0 + (y1 - y0) * ((x - x0) / dx) : y1; };
            if (dx <= 0.0f) {
                // A point exactly at x = width is counted in the last column; unclamped, the index
                // would be one past the end.
                const int c = std::min(int(a), width - 1);
                Take(yMin, yMax, c, y0);
                Take(yMin, yMax, c, y1);
            } else {
                const int first = std::min(int(a), width - 1);
                // Leaves out a column the segment merely touches at its left edge: x from 0.5 to
                // 3.0 covers columns 0 to 2, not 3.
                const int last = std::min(int(std::ceil(b)) - 1, width - 1);
                // The max keeps one column when the clipped piece is a single point: from x = -1
                // to 0, first is 0 and last is -1, yet column 0 still gets its y.
                for (int c = first; c <= std::max(first, last); ++c) {
                    // From (0.5, 0) to (2.5, 4), column 0 takes y 0 and 1, column 1 takes 1 and 3,
                    // column 2 takes 3 and 4.
                    const float l = std::max(a, float(c)), r = std::min(b, float(c + 1));
                    Take(yMin, yMax, c, yAt(l));
                    Take(yMin, yMax, c, yAt(r));
                }
            }
        }
        // Advances even when nothing was drawn, since a point left of the view is still the start
        // of a segment that may enter it.
        x0 = x1;
        y0 = y1;
    }
}

namespace {

// Thin's work, appending to what the outputs hold.
void ThinInto(const float* xs, const double* values, size_t n, int width, std::vector<float>& outXs,
              std::vector<double>& outValues) {
    auto keep = [&](size_t i) {
        outXs.push_back(xs[i]);
        outValues.push_back(values[i]);
    };
    const float right = float(width);
    size_t i = 0;
    while (i < n) {
        const float x = xs[i];
        // Written as a negated range test so that a NaN x also lands here and is kept, before any
        // cast to int.
        if (!(x >= 0.0f && x < right) || std::isnan(values[i])) {
            keep(i++);
            continue;
        }
        // The run of points in this column with a value.
        const int column = int(x);
        size_t end = i + 1, lowest = i, highest = i;
        while (end < n && xs[end] >= 0.0f && xs[end] < right && int(xs[end]) == column &&
               !std::isnan(values[end])) {
            if (values[end] < values[lowest])
                lowest = end;
            if (values[end] > values[highest])
                highest = end;
            ++end;
        }
        // The indices ascend, so repeats are neighbours and comparing with the last one kept is
        // enough: values 1, 2, 3 pick 0, 0, 2, 2 and keep points 0 and 2.
        size_t picked[] = {i, std::min(lowest, highest), std::max(lowest, highest), end - 1};
        size_t last = n; // none yet
        for (const size_t k : picked) {
            if (k != last)
                keep(k);
            last = k;
        }
        i = end;
    }
}

} // namespace

void Thin(const float* xs, const double* values, size_t n, int width, std::vector<float>& outXs,
          std::vector<double>& outValues) {
    // The outputs are emptied before the inputs are read, so xs and values must not point into
    // them.
    outXs.clear();
    outValues.clear();
    ThinInto(xs, values, n, width, outXs, outValues);
}

// The runs depend on xs and width alone, so they must be found again when either changes, but not
// for new values.
void FindRuns(const float* xs, size_t n, int width, Runs& runs) {
    runs.starts.clear();
    runs.inside.clear();
    const float right = float(width);
    size_t i = 0;
    while (i < n) {
        runs.starts.push_back(i);
        const float x = xs[i];
        const bool inside = x >= 0.0f && x < right;
        runs.inside.push_back(uint8_t(inside));
        ++i;
        if (!inside)
            continue;
        const int column = int(x);
        while (i < n && xs[i] >= 0.0f && xs[i] < right && int(xs[i]) == column)
            ++i;
    }
    // The closing entry gives the last run its end, so starts is one longer than inside; for n = 0
    // it is the only entry and there are no runs.
    runs.starts.push_back(n);
}

void Thin(const Runs& runs, const float* xs, const double* values, int width,
          std::vector<float>& outXs, std::vector<double>& outValues) {
    outXs.clear();
    outValues.clear();
    for (size_t r = 0; r + 1 < runs.starts.size(); ++r) {
        const size_t first = runs.starts[r], end = runs.starts[r + 1];
        if (!runs.inside[r] || end - first == 1) {
            outXs.push_back(xs[first]);
            outValues.push_back(values[first]);
            continue;
        }
        size_t lowest = first, highest = first;
        double low = values[first], high = low;
        // Comparisons with NaN are false, so low and high cannot be relied on once one occurs; the
        // flag has them discarded below.
        bool nan = std::isnan(low);
        for (size_t k = first + 1; k < end; ++k) {
            const double v = values[k];
            nan |= std::isnan(v);
            if (v < low) {
                low = v;
                lowest = k;
            }
            if (v > high) {
                high = v;
                highest = k;
            }
        }
        if (nan) {
            // A point without a value splits the run: as Thin does it.
            ThinInto(xs + first, values + first, end - first, width, outXs, outValues);
            continue;
        }
        const size_t picked[] = {first, std::min(lowest, highest), std::max(lowest, highest),
                                 end - 1};
        size_t last = SIZE_MAX; // none yet
        for (const size_t k : picked) {
            if (k != last) {
                outXs.push_back(xs[k]);
                outValues.push_back(values[k]);
            }
            last = k;
        }
    }
}

} // namespace PolylineColumns
