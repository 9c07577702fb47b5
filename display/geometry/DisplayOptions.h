#pragma once

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"

// How the displays draw what the analysis measured: the axes, and what is drawn over the data.
// The defaults are the displays as they have always looked (IsClassic); every other choice is the
// user's, from the Analysis tab, kept in the profile.
//
// Plain value type, any thread; a display keeps its copy under its own lock.
struct DisplayOptions {
    static constexpr double kMinTopDb = -100.0;
    static constexpr double kMaxTopDb = 20.0;
    static constexpr int kMostFramesPerSecond = 60;
    // The lower frame rates the Display panel offers (frames a second).
    static constexpr int kFrameRates[] = {30, 15, 10};

    AmplitudeScale _amplitude = AmplitudeScale::Linear;
    double _dTopDb = AmplitudeAxis::kDefaultTopDb;     // dBFS at the top edge (dBFS scale)
    double _dRangeDb = AmplitudeAxis::kDefaultRangeDb; // dB from the top to the floor (dBFS scale)
    FrequencyScale _frequency = FrequencyScale::Linear;
    bool _bRoundTicks = false;    // labels at round frequencies with their unit, grid at the ticks
    bool _bMarkerLabels = false;  // markers labelled with their frequency, in a readable colour
    bool _bCursorReadout = false; // frequency and level under the pointer
    bool _bPeakReadout = false;   // the strongest peak's frequency and level, continuously
    // The most frames a second the displays draw, 0 for as many as the screen refreshes. The
    // picture is the same at any rate: a frame shows every result since the last one.
    int _nFrameRate = 0;
    // The pitch of A4 in hertz that the peak readout names notes by (415 to 466).
    double _dA4 = 440.0;
    // The Bands display's bands: 1/b octave, b one of kBandFractions.
    int _iBandFraction = 3;
    static constexpr int kBandFractions[] = {1, 3, 6, 12, 24};

    bool operator==(const DisplayOptions&) const = default;

    // True when the displays draw exactly as they always have (every choice at its default).
    bool IsClassic() const { return *this == DisplayOptions{}; }
    // Whether the axes or what is drawn over the data differ from the classic picture (the cursor
    // readout's overlay is the window's, and the frame rate changes only how often it is drawn).
    bool ChangesPicture() const;
    // A copy with every value in range: top clamped to [kMinTopDb, kMaxTopDb], range to one of
    // AmplitudeAxis::kRangesDb (the nearest; NaN gives the default), the frame rate to
    // [0, kMostFramesPerSecond], A4 to [415, 466] Hz (NaN gives the default), unknown enum values
    // and a band fraction not in kBandFractions to their defaults.
    DisplayOptions Clamped() const;
};
