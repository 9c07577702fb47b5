#pragma once

#include "display/geometry/Rgb.h"

#include <array>
#include <span>

// The waterfall's colours. Classic: the six bands of WaterfallGeometry::kLevelColours (and black).
// The others are continuous: perceptually uniform viridis, magma and inferno, and greyscale, from
// black (or the map's darkest) for the quietest to the map's brightest for the loudest.
enum class ColourMap {
    Classic,
    Viridis,
    Magma,
    Inferno,
    Greyscale,
};

// Plain functions and tables, any thread.
namespace ColourMaps {

inline constexpr int kEntries = 256;

// The 256 colours of a continuous map, quietest first (Classic gives viridis's).
std::span<const Rgb, kEntries> Table(ColourMap map);
// The entry for a position t in [0, 1]: round(t x 255), clamped (NaN and below 0 give 0).
int Index(double t);
// Where a level lies on a dBFS scale from top - range (0) to top (1), clamped; NaN gives 0.
double DbPosition(double levelDb, double topDb, double rangeDb);
// Where a level of the linear scale (magnitude / sensitivity, WaterfallGeometry::Level) lies,
// octave by octave as the classic bands are spread: 4 and below give 0, each doubling 1/7 more
// (8 at 1/7, where the classic navy starts, 256 at 6/7, where its red starts), 512 and above 1.
double LevelPosition(int level);

} // namespace ColourMaps
