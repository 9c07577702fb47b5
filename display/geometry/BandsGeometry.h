#pragma once

#include "display/geometry/AmplitudeAxis.h"

#include <cstddef>
#include <vector>

// Where the Bands display draws: one bar per band side by side right of the level labels, over
// the row of band labels along the bottom; levels on the spectrum's dBFS scale (AmplitudeAxis)
// from the top edge down to the bars' floor. Client pixels, origin top left, y down; the pixel
// (c, r) spans [c, c + 1) x [r, r + 1). Plain functions and values, any thread.
namespace BandsGeometry {

struct Layout {
    float left = 0.0f;  // where the first band's slot begins (right of the level labels)
    float pitch = 0.0f; // the width of a band's slot
    int floorRow = 0;   // the first row below the bars: the axis's floor lies on it
    size_t bands = 0;
};

// The layout of n bands on a width x height picture whose level labels are levelLabelWidth wide
// (at the left edge) and whose band labels lineHeight tall (along the bottom): the slots share
// the width right of the level labels equally; the bars end a line and 2 pixels above the bottom.
Layout MakeLayout(float width, float height, size_t n, float levelLabelWidth, float lineHeight);

// Band i's bar covers columns [BarLeft, BarEnd): its slot's columns, less one on the right to
// keep neighbours apart when the slot is at least 3 pixels wide. The slot begins at column
// round(left + i * pitch). Empty when the slot has no column.
int BarLeft(const Layout& layout, size_t i);
int BarEnd(const Layout& layout, size_t i);
// The x of the middle of band i's slot, where its label is centred.
float BarCentre(const Layout& layout, size_t i);

// The level axis of the bars: the spectrum's dBFS axis of top and range, its floor on floorRow.
AmplitudeAxis Axis(const Layout& layout, double topDb, double rangeDb);

// The first row of a bar reaching up to y: the first row whose centre lies below y, ceil(y - 1/2),
// kept within [0, floorRow] (floorRow: no bar). y not a number counts as the floor.
int TopRow(float y, int floorRow);
// The row of the thin line at y (a held peak): floor(y), within [0, floorRow - 1]; -1 when y lies
// at or below the floor, is not a number, or there is no row.
int LineRow(float y, int floorRow);

// Which band labels to show: labels labelWidth wide centred on their bars, kept within
// [0, width], every one that would overlap the last one kept dropped (LabelPlacement::KeepApart).
std::vector<size_t> ShownLabels(const Layout& layout, float labelWidth, float width);

} // namespace BandsGeometry
