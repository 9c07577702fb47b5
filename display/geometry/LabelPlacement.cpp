/*
 * Places labels along one axis within an extent and deals with the crowding this causes. Inside
 * shifts a single label; KeepApart takes its starts from it and drops labels that overlap, while
 * MarkerLabels drops none and moves crowded ones to further rows, calling Inside only when neither
 * side of the line has room.
 */
#include "display/geometry/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace LabelPlacement {

float Inside(float centre, float size, float extent) {
    const float start = std::min(centre - size / 2.0f, extent - size);
    // Zero is applied last so that it wins for an oversized label: centre 50, size 120, extent 100
    // gives -20, then 0.
    return std::max(start, 0.0f);
}

std::vector<size_t> KeepApart(const std::vector<float>& centres, float size, float extent) {
    std::vector<float> starts;
    for (const float centre : centres)
        starts.push_back(Inside(centre, size, extent));
    std::vector<size_t> candidates(centres.size());
    std::iota(candidates.begin(), candidates.end(), size_t(0));
    const auto overlap = [&](size_t a, size_t b) { return starts[b] < starts[a] + size; };
    if (candidates.size() >= 2 && overlap(candidates[0], candidates[1]))
        candidates.erase(candidates.begin());
    // Tests what the first drop left, so of two overlapping labels the second survives.
    if (candidates.size() >= 2 && overlap(candidates[candidates.size() - 2], candidates.back()))
        candidates.pop_back();
    std::vector<size_t> kept;
    for (const size_t i : candidates) {
        if (kept.empty() || !overlap(kept.back(), i))
            kept.push_back(i);
    }
    return kept;
}

std::vector<MarkerLabel> MarkerLabels(const std::vector<float>& xs,
                                      const std::vector<float>& widths, float lineWidth, float gap,
                                      float width) {
    const size_t n = std::min(xs.size(), widths.size());
    std::vector<MarkerLabel> labels(xs.size(), MarkerLabel{0.0f, 0});
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Non-finite positions sort last; they take no row.
        const bool fa = std::isfinite(xs[a]);
        const bool fb = std::isfinite(xs[b]);
        // Two non-finite positions compare as equal, which keeps this the strict weak ordering
        // stable_sort needs even with NaN.
        return fa != fb ? fa : fa && xs[a] < xs[b];
    });
    std::vector<float> rowEnds; // right edge of the last label in each row
    for (const size_t i : order) {
        if (!std::isfinite(xs[i]))
            continue;
        const float w = widths[i];
        const float half = lineWidth / 2.0f;
        float left = xs[i] + half + gap;
        if (left + w > width) {
            left = xs[i] - half - gap - w;
            if (left < 0.0f)
                left = Inside(xs[i], w, width);
        }
        size_t row = 0;
        // With line width 2, gap 4 and labels 30 wide at x 10 and 20, the lefts are 15 and 25; row
        // 0 ends at 45, and 25 < 49 sends the second to row 1.
        while (row < rowEnds.size() && left < rowEnds[row] + gap)
            ++row;
        if (row == rowEnds.size())
            rowEnds.push_back(0.0f);
        rowEnds[row] = left + w;
        labels[i] = MarkerLabel{left, int(row)};
    }
    return labels;
}

} // namespace LabelPlacement
