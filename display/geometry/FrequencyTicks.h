#pragma once

#include "display/geometry/FrequencyAxis.h"

#include <string>
#include <vector>

// The frequency labels of a display's axis: where they go and what they say. Plain functions, any
// thread. Positions in client pixels; the caller measures the texts in its label font and places
// each box with LabelPlacement::Inside, so that no label is cut at an edge.
namespace FrequencyTicks {

struct Tick {
    double hz;        // the frequency the label names
    float x;          // where it sits on the axis (the label is centred on it)
    std::string text; // what it says
};

// A frequency as a label: below 1000 Hz in hertz ("0 Hz", "500 Hz", "21.5 Hz" with decimals 1),
// from 1000 Hz on in kilohertz with the decimals that hertz to that many places need, trailing
// zeros dropped ("1 kHz", "2.5 kHz", "1.234 kHz" for 1234 at 0 decimals). decimals: how many
// decimal places of the hertz value count (clamped to 0 .. 6); the value is rounded to them
// first. The decimal point is always '.', whatever the locale (integer arithmetic only). Empty for
// a value that is not finite or too large to print (|hz| x 10^decimals above 10^17).
std::string FrequencyText(double hz, int decimals);

// Round ticks for an axis, as many as fit without overlapping. labelWidth: the room one label
// needs in pixels (the widest text the axis can show plus the gap wanted between labels); every
// label counts as that wide, centred on its tick and shifted Inside [0, W]; boxes may touch but
// not overlap. A box of the real, narrower text placed the same way lies within that room, so
// the measured labels never overlap either.
//
// Linear: the multiples of a step from LowHz() (0 Hz unless zoomed in) up to HighHz(), the step the
// smallest of 1, 2 or 5 x 10^n hertz (n may be negative) that keeps neighbouring ticks one room
// apart; the end labels, crowded by their shift inside, are thinned by LabelPlacement::KeepApart.
// Logarithmic: the values 1, 2 and 5 x 10^n hertz from LowHz() to rate / 2; when they crowd,
// decades are kept first, then the fives, then the twos, each only where its label fits among those
// already kept; a zoomed axis on which fewer than three of those fit gets the linear rule's
// multiples instead. Ascending; texts by FrequencyText with the decimals the value needs. No ticks
// when the axis is not Usable() or labelWidth is not a positive number.
std::vector<Tick> RoundTicks(const FrequencyAxis& axis, float labelWidth);

// The labels every 100 pixels (x = 0, 100, ... while x < W), each naming the bin that the axis
// places under x (FrequencyAxis::BinAt): hz = bin * rate / N and text = that frequency truncated
// to whole hertz and rounded down to a multiple of ten, a plain number as the displays show it
// today. For a linear axis this is exactly the spectrum's label rule, and the data drawn at x is
// that bin's. The caller centres each text on x as today. None when the axis is not Usable().
std::vector<Tick> HundredPixelTicks(const FrequencyAxis& axis);

} // namespace FrequencyTicks
