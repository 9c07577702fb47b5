#pragma once

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/ColourMaps.h"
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
    // The waterfall's paces the Waterfall panel offers (rows a second).
    static constexpr int kWaterfallSpeeds[] = {10, 25, 50};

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
    // Zoomed in: the part of the frequency axis the spectrum and the waterfall show, and the part
    // of the spectrum's dBFS scale (whole: the axes above as they are).
    FrequencyView _view;
    LevelView _level;
    // The waterfall's colours (Classic: its six bands), and its pace: rows a second, each the
    // power average of the blocks in its time (0: a row per block).
    ColourMap _colourMap = ColourMap::Classic;
    int _nWaterfallRows = 0;
    // The Bands display's bands: 1/b octave, b one of kBandFractions.
    int _iBandFraction = 3;
    static constexpr int kBandFractions[] = {1, 3, 6, 12, 24};
    // The spectrum's live area, average and held peaks smoothed over 1/n octave as drawn (0: as
    // measured), n one of kSmoothings. The peak readout reads the levels as measured.
    int _iSmoothing = 0;
    static constexpr int kSmoothings[] = {0, 3, 6, 12, 24, 48};

    bool operator==(const DisplayOptions&) const = default;

    // The spectrum's axes as drawn with these options, zoomed as they say: the frequency axis of
    // a width x rate x N picture, the amplitude axis of one height tall (Linear: by sensitivity).
    FrequencyAxis FrequencyAxisFor(float width, uint32_t sampleRate, uint32_t nPoints) const;
    AmplitudeAxis AmplitudeAxisFor(float height, int32_t sensitivity) const;

    // True when the displays draw exactly as they always have (every choice at its default).
    bool IsClassic() const { return *this == DisplayOptions{}; }
    // Whether the axes or what is drawn over the data differ from the classic picture (the cursor
    // readout's overlay is the window's, the frame rate changes only how often it is drawn, and
    // the waterfall's colours and pace are the waterfall's alone).
    bool ChangesPicture() const;
    // A copy with every value in range: top clamped to [kMinTopDb, kMaxTopDb], range to one of
    // AmplitudeAxis::kRangesDb (the nearest; NaN gives the default), the frame rate to
    // [0, kMostFramesPerSecond], A4 to [415, 466] Hz (NaN gives the default), unknown enum values
    // to their defaults, the waterfall's pace to 0 or the nearest of kWaterfallSpeeds, a band
    // fraction not in kBandFractions to its default, a smoothing not in kSmoothings to off; a view
    // whose ends are not finite, or negative, is the whole axis, a level view goes through
    // ZoomView::LevelWithin.
    DisplayOptions Clamped() const;
};
