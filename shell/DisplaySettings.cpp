/*
 * Carries the display options between the integer settings in the profile and a DisplayOptions
 * value, and works out what a menu command does to such a value. Load, Save and SaveView pass the
 * options through Clamped(), on the way in as well as on the way out. ApplyCommand neither reads
 * nor writes settings: it returns a changed copy together with the state of the menu item, and
 * storing that copy is left to the caller.
 */
#include "shell/DisplaySettings.h"

#include "platform/core/Profile.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <cmath>

namespace DisplaySettings {

// Nothing is checked while it is read, the enum casts included; the whole set goes through
// Clamped() once, at the end.
DisplayOptions Load() {
    DisplayOptions options;
    options._amplitude = static_cast<AmplitudeScale>(Profile::Get(Settings::AmplitudeScale));
    options._dTopDb = Profile::Get(Settings::DbTop);
    options._dRangeDb = Profile::Get(Settings::DbRange);
    options._frequency = static_cast<FrequencyScale>(Profile::Get(Settings::FrequencyScale));
    options._bRoundTicks = Profile::Get(Settings::RoundTicks) != 0;
    options._bMarkerLabels = Profile::Get(Settings::MarkerLabels) != 0;
    options._bCursorReadout = Profile::Get(Settings::CursorReadout) != 0;
    options._bPeakReadout = Profile::Get(Settings::PeakReadout) != 0;
    options._nFrameRate = Profile::Get(Settings::FrameRate);
    options._dA4 = Profile::Get(Settings::PitchA4);
    // The view is stored in tenths: 205 becomes 20.5 Hz.
    options._view = {Profile::Get(Settings::ViewLowHz) / 10.0,
                     Profile::Get(Settings::ViewHighHz) / 10.0};
    options._colourMap = static_cast<ColourMap>(Profile::Get(Settings::WaterfallColours));
    options._nWaterfallRows = Profile::Get(Settings::WaterfallSpeed);
    // A stored range of 0 or less means no level span was kept: _level stays at its default and
    // the stored top is ignored.
    if (const int range = Profile::Get(Settings::ViewRangeDb); range > 0)
        options._level = {Profile::Get(Settings::ViewTopDb) / 10.0, range / 10.0};
    options._iBandFraction = Profile::Get(Settings::BandFraction);
    options._iSmoothing = Profile::Get(Settings::Smoothing);
    return options.Clamped();
}

void Save(const DisplayOptions& options) {
    const DisplayOptions o = options.Clamped();
    Profile::Set(Settings::AmplitudeScale, static_cast<int>(o._amplitude));
    // Whole decibels only, rounded to the nearest: -10.6 is stored as -11, where a bare cast would
    // give -10.
    Profile::Set(Settings::DbTop, static_cast<int>(std::lround(o._dTopDb)));
    Profile::Set(Settings::DbRange, static_cast<int>(std::lround(o._dRangeDb)));
    Profile::Set(Settings::FrequencyScale, static_cast<int>(o._frequency));
    Profile::Set(Settings::RoundTicks, o._bRoundTicks ? 1 : 0);
    Profile::Set(Settings::MarkerLabels, o._bMarkerLabels ? 1 : 0);
    Profile::Set(Settings::CursorReadout, o._bCursorReadout ? 1 : 0);
    Profile::Set(Settings::PeakReadout, o._bPeakReadout ? 1 : 0);
    Profile::Set(Settings::FrameRate, o._nFrameRate);
    Profile::Set(Settings::PitchA4, static_cast<int>(std::lround(o._dA4)));
    Profile::Set(Settings::BandFraction, o._iBandFraction);
    Profile::Set(Settings::Smoothing, o._iSmoothing);
    Profile::Set(Settings::WaterfallColours, static_cast<int>(o._colourMap));
    Profile::Set(Settings::WaterfallSpeed, o._nWaterfallRows);
    SaveView(o);
}

// Writes just the four view settings, so a changed view can be stored without touching the others.
void SaveView(const DisplayOptions& options) {
    const DisplayOptions o = options.Clamped();
    // Rounds before the cast: 19.96 gives 199.6 and is stored as 200, not 199.
    const auto tenths = [](double value) { return static_cast<int>(std::lround(value * 10.0)); };
    Profile::Set(Settings::ViewLowHz, tenths(o._view.lowHz));
    Profile::Set(Settings::ViewHighHz, tenths(o._view.highHz));
    Profile::Set(Settings::ViewTopDb, tenths(o._level.topDb));
    // A range that rounds to 0 makes Load skip the top as well.
    Profile::Set(Settings::ViewRangeDb, tenths(o._level.rangeDb));
}

namespace {

// The pointer leads into o, so the caller can read and flip the flag in place; nullptr means the
// id is no on/off command.
bool* Toggle(int id, DisplayOptions& o) {
    switch (id) {
    case Cmd::ID_DISPLAY_ROUND_TICKS:
        return &o._bRoundTicks;
    case Cmd::ID_DISPLAY_MARKER_LABELS:
        return &o._bMarkerLabels;
    case Cmd::ID_DISPLAY_CURSOR_READOUT:
        return &o._bCursorReadout;
    case Cmd::ID_DISPLAY_PEAK_READOUT:
        return &o._bPeakReadout;
    default:
        return nullptr;
    }
}

} // namespace

Choice ApplyCommand(int id, const DisplayOptions& options) {
    Choice choice;
    choice.options = options;
    DisplayOptions& o = choice.options;
    if (bool* flag = Toggle(id, o)) {
        choice.handled = true;
        // Taken before the flip: checked tells the present state, choice.options the one after the
        // command.
        choice.checked = *flag;
        *flag = !*flag;
        return choice;
    }
    if (id == Cmd::ID_DISPLAY_AMPLITUDE_LINEAR) {
        o._amplitude = AmplitudeScale::Linear;
    } else if (id >= Cmd::ID_DISPLAY_AMPLITUDE_DB60 && id <= Cmd::ID_DISPLAY_AMPLITUDE_DB120) {
        o._amplitude = AmplitudeScale::Dbfs;
        // The ids must be consecutive and in the order of the table, as the offset from the first
        // id is the index. The same holds for the other tables below.
        o._dRangeDb = AmplitudeAxis::kRangesDb[id - Cmd::ID_DISPLAY_AMPLITUDE_DB60];
    } else if (id >= Cmd::ID_DISPLAY_TOP_0 && id <= Cmd::ID_DISPLAY_TOP_40) {
        // Each id is 10 dB lower: the third one gives -20.
        o._dTopDb = -10.0 * (id - Cmd::ID_DISPLAY_TOP_0);
        // Judged by the options passed in; the new top is filled in even when the command is
        // disabled.
        choice.enabled = options._amplitude == AmplitudeScale::Dbfs;
    } else if (id == Cmd::ID_DISPLAY_FREQUENCY_LINEAR) {
        o._frequency = FrequencyScale::Linear;
    } else if (id == Cmd::ID_DISPLAY_FREQUENCY_LOG) {
        o._frequency = FrequencyScale::Logarithmic;
    } else if (id >= Cmd::ID_WATERFALL_COLOURS_CLASSIC && id <= Cmd::ID_WATERFALL_COLOURS_GREY) {
        o._colourMap = static_cast<ColourMap>(id - Cmd::ID_WATERFALL_COLOURS_CLASSIC);
    } else if (id == Cmd::ID_WATERFALL_SPEED_BLOCK) {
        o._nWaterfallRows = 0;
    } else if (id >= Cmd::ID_WATERFALL_SPEED_10 && id <= Cmd::ID_WATERFALL_SPEED_50) {
        o._nWaterfallRows = DisplayOptions::kWaterfallSpeeds[id - Cmd::ID_WATERFALL_SPEED_10];
    } else if (id == Cmd::ID_DISPLAY_FRAMES_SCREEN) {
        o._nFrameRate = 0;
    } else if (id >= Cmd::ID_DISPLAY_FRAMES_30 && id <= Cmd::ID_DISPLAY_FRAMES_10) {
        o._nFrameRate = DisplayOptions::kFrameRates[id - Cmd::ID_DISPLAY_FRAMES_30];
    } else if (id >= Cmd::ID_DISPLAY_BANDS_1 && id <= Cmd::ID_DISPLAY_BANDS_24) {
        o._iBandFraction = DisplayOptions::kBandFractions[id - Cmd::ID_DISPLAY_BANDS_1];
    } else if (id >= Cmd::ID_DISPLAY_SMOOTHING_OFF && id <= Cmd::ID_DISPLAY_SMOOTHING_48) {
        o._iSmoothing = DisplayOptions::kSmoothings[id - Cmd::ID_DISPLAY_SMOOTHING_OFF];
    } else {
        return choice;
    }
    choice.handled = true;
    // An item is checked when choosing it would change nothing. A dB range therefore needs the
    // dBFS scale as well as the same range, and a top of -15 checks none of the top items.
    choice.checked = o == options;
    return choice;
}

} // namespace DisplaySettings
