#pragma once

#include <vector>

// Where the displays' 100-pixel grid lines lie, in client pixels. Every function takes the client
// size as the displays hold it (floats) and truncates it to whole pixels as stated.
namespace GridGeometry {

inline constexpr int kSpacing = 100;

// x of the vertical lines: 100, 200, ... while x is less than width truncated; none at 0.
std::vector<int> VerticalLines(float width);

// y of the horizontal lines counted from the bottom edge: height truncated, then 100 less each
// time while y >= 0 (waterfall and spectrum).
std::vector<int> HorizontalFromBottom(float height);

// y of the horizontal lines laid out from the middle line m = height / 2 truncated, in drawing
// order: m, m - 100, ... while y >= 0, then m, m + 100, ... while y <= height. The middle line is
// listed twice because both passes draw it (waveform).
std::vector<int> HorizontalFromMiddle(float height);

} // namespace GridGeometry
