#pragma once

#include "display/geometry/Rgb.h"

#include <optional>
#include <span>

// Contrast between two colours as the accessibility guidelines for the web (WCAG 2) measure it:
// text and thin lines read well at a ratio of 4.5:1 or more. Plain functions, any thread.
namespace Contrast {

// What a marker and its label need against the display's background.
inline constexpr double kReadableRatio = 4.5;

// The background all displays clear to.
inline constexpr Rgb kDisplayBackground{0, 0, 64};

// Today's marker maroon: about 1.8:1 on the background, too dark to read.
inline constexpr Rgb kMaroon{128, 0, 0};
// Marker colours to choose from when contrast is asked for, in order of preference: reds like the
// maroon, light enough for a dark background, then white.
inline constexpr Rgb kMarkerColours[] = {{255, 64, 64}, {255, 128, 128}, {255, 255, 255}};

// The channels' colours when every channel is drawn, channel 1 first: each reads at kReadableRatio
// or more on the background (its legend entry is text in it), and no two are alike.
inline constexpr Rgb kChannelColours[] = {{255, 201, 14},  {80, 200, 255},  {255, 110, 110},
                                          {120, 230, 120}, {220, 140, 255}, {255, 128, 40},
                                          {180, 255, 60},  {240, 240, 240}};
// The stored reference traces' colours, one for each of the store's eight places, and the target
// curve's: each reads at kReadableRatio or more on the background (its legend entry is text in
// it) and stays apart from every channel colour and from the others, so that a reference is never
// taken for a channel.
inline constexpr Rgb kReferenceColours[] = {{255, 160, 210}, {0, 230, 200},   {200, 200, 255},
                                            {255, 230, 150}, {150, 150, 255}, {200, 255, 200},
                                            {255, 90, 180},  {170, 220, 0}};
inline constexpr Rgb kTargetColour{150, 255, 255};
// What a line needs against the background to be seen (WCAG 2's non-text contrast).
inline constexpr double kLineRatio = 3.0;

// colour taken 40 % of the way to background: a channel's held peaks, a line beside its brighter
// level line.
Rgb Dimmed(Rgb colour, Rgb background);

// The relative luminance of a colour, 0 (black) to 1 (white): each channel c / 255 made linear
// (c / 12.92 up to 0.04045, else ((c + 0.055) / 1.055)^2.4), weighted 0.2126 R + 0.7152 G +
// 0.0722 B.
double RelativeLuminance(Rgb colour);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter colour's luminance: 1 (same) to 21 (black on
// white). Symmetric.
double Ratio(Rgb a, Rgb b);

// The first candidate with at least minRatio against the background; when none reaches it, the
// one with the highest ratio (the first of equals). None only for an empty list.
std::optional<Rgb> Pick(std::span<const Rgb> candidates, Rgb background, double minRatio);

} // namespace Contrast
