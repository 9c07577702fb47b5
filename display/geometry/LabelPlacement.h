#pragma once

#include <cstddef>
#include <vector>

// Where labels go so that the window's edges never cut them and neighbours never overlap. Sizes
// in client pixels, measured by the caller in the label font; plain functions, any thread.
namespace LabelPlacement {

// The start (left or top) of a label `size` long centred on `centre`, shifted as little as needed
// to lie within [0, extent]. A label longer than the extent starts at 0.
float Inside(float centre, float size, float extent);

// Which of a row of labels to show: labels of one size, centred on ascending centres and each
// placed Inside [0, extent]. Shifting crowds the labels near the ends, so first an end label
// that would overlap its neighbour is dropped (the first, then the last); then, from the start,
// every label that would still overlap the last one kept. Boxes may touch. Returns the indices
// kept, ascending.
std::vector<size_t> KeepApart(const std::vector<float>& centres, float size, float extent);

// A frequency label beside a marker line: its left edge and the row it takes from the top (0, 1,
// ...; the caller spaces the rows by its line height).
struct MarkerLabel {
    float left;
    int row;
};

// Labels for marker lines at xs[i] (the lines' centres), each widths[i] wide. A label goes gap
// pixels right of its line (lineWidth wide); where it would pass the right edge, gap pixels left
// of the line instead; where neither fits, Inside the width. Markers are taken from left to
// right (equal x in list order) and each label takes the lowest row in which it keeps gap pixels
// clear of the labels already there, so that close markers stack instead of overlapping. The
// result is in the order of xs. xs and widths must be of one length; a non-finite x gets left 0,
// row 0 and takes no room.
std::vector<MarkerLabel> MarkerLabels(const std::vector<float>& xs,
                                      const std::vector<float>& widths, float lineWidth, float gap,
                                      float width);

} // namespace LabelPlacement
