/*
 * Lays out the band display: a level label column on the left, equal slots for the bars and a
 * floor row above the bottom text line. MakeLayout comes first, and its Layout feeds the other
 * functions. Levels pass through Axis to a y, which TopRow or LineRow turns into a pixel row.
 */
#include "display/geometry/BandsGeometry.h"

#include "display/geometry/LabelPlacement.h"

#include <algorithm>
#include <cmath>

namespace BandsGeometry {

Layout MakeLayout(float width, float height, size_t n, float levelLabelWidth, float lineHeight) {
    Layout layout;
    layout.bands = n;
    layout.left = std::clamp(levelLabelWidth, 0.0f, std::max(width, 0.0f));
    layout.pitch = n > 0 ? std::max(width - layout.left, 0.0f) / float(n) : 0.0f;
    layout.floorRow = std::max(0, int(std::floor(height - lineHeight - 2.0f)));
    return layout;
}

namespace {

// Rounds each start from the left edge, so errors do not add up. A pitch of 7.5 from 0 gives 0, 8,
// 15, 23.
int SlotStart(const Layout& layout, size_t i) {
    return int(std::lround(layout.left + float(i) * layout.pitch));
}

} // namespace

int BarLeft(const Layout& layout, size_t i) {
    return SlotStart(layout, i);
}

int BarEnd(const Layout& layout, size_t i) {
    const int start = SlotStart(layout, i);
    const int end = SlotStart(layout, i + 1);
    // Leaves a one-pixel gap between bars, except in slots under 3 pixels, which need their full
    // width.
    return end - start >= 3 ? end - 1 : end;
}

float BarCentre(const Layout& layout, size_t i) {
    return layout.left + (float(i) + 0.5f) * layout.pitch;
}

AmplitudeAxis Axis(const Layout& layout, double topDb, double rangeDb) {
    // The axis subtracts kBaseline again, so its floor lands exactly on floorRow.
    return AmplitudeAxis::Dbfs(float(layout.floorRow) + AmplitudeAxis::kBaseline, topDb, rangeDb);
}

int TopRow(float y, int floorRow) {
    if (std::isnan(y))
        return floorRow;
    // Picks the first row whose centre is at or below y: 10.5 gives 10, 10.6 gives 11.
    const float row = std::ceil(y - 0.5f);
    if (row <= 0.0f)
        return 0;
    return row >= float(floorRow) ? floorRow : int(row);
}

int LineRow(float y, int floorRow) {
    // -1 means no line, for NaN and for levels at or below the floor.
    if (std::isnan(y) || floorRow <= 0 || y >= float(floorRow))
        return -1;
    return y < 0.0f ? 0 : std::min(int(std::floor(y)), floorRow - 1);
}

std::vector<size_t> ShownLabels(const Layout& layout, float labelWidth, float width) {
    std::vector<float> centres(layout.bands);
    for (size_t i = 0; i < layout.bands; ++i)
        centres[i] = BarCentre(layout, i);
    return LabelPlacement::KeepApart(centres, labelWidth, width);
}

} // namespace BandsGeometry
