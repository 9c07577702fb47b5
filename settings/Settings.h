#pragma once

#include "settings/Setting.h"

#include <climits>

// Every setting the program keeps in its profile, in one place. Reads go through Profile::Get
// (platform/core/Profile.h), which applies the default and the range given here.
namespace Settings {

// Friendly name of the chosen recording device, exactly as the Device combo box showed it.
// The device check reads it with the default "0" (none chosen); the device refresh with "".
inline constexpr StringSetting SoundCard{"SOUNDCARD", "SOUNDCARD"};
inline constexpr const char* kSoundCardDefaultForCheck = "0";
inline constexpr const char* kSoundCardDefaultForRefresh = "";

// Capture sample rate in hertz: written by the Rate box; --rate overrides it for one run. A stored
// rate of 0 or less is refused and the default is used.
inline constexpr IntSetting SampleRate{"SOUNDCARD", "SAMPLERATE", 11025, 1, 384000, true};
// The rates the Rate box offers, in hertz (beside the device's own and the stored one).
inline constexpr int kOfferedRates[] = {8000,  11025, 16000, 22050,  44100,
                                        48000, 88200, 96000, 176400, 192000};

// Display sensitivities: divisors, used as stored; wherever one divides, a value below 1 counts
// as 1. The Sensitivity command never writes less than 1.
inline constexpr IntSetting Sensitivity{"SPECTRUMANALYZER", "SEISITIVITY", 128, INT_MIN, INT_MAX};
inline constexpr IntSetting SensitivityWave{"SPECTRUMANALYZER", "SEISITIVITYWAVE", 128, INT_MIN,
                                            INT_MAX};
inline constexpr IntSetting SensitivityWater{"SPECTRUMANALYZER", "SEISITIVITYWATER", 128, INT_MIN,
                                             INT_MAX};

// Spectrum refresh interval in seconds; 0 or less clears every frame.
inline constexpr IntSetting RefreshInterval{"SPECTRUMANALYZER", "REFRESH", 0, INT_MIN, INT_MAX};

// Command id of the application look (205..220); other values are applied as the look table says
// for them and written back unchanged.
inline constexpr IntSetting ApplicationLook{kWorkspaceSection, "ApplicationLook", 219, INT_MIN,
                                            INT_MAX};

// Whether the main window shows its status bar: 1 shown, 0 hidden. Written by the Status Bar
// command, read when the window is built.
inline constexpr IntSetting StatusBarShown{kWorkspaceSection, "StatusBar", 1, 0, 1};
// The folder Save Picture last saved in; empty (or gone): the user's Pictures folder.
inline constexpr StringSetting PictureFolder{kWorkspaceSection, "PictureFolder"};
// The folder Record and Save Last last saved in; empty (or gone): the user's Music folder.
inline constexpr StringSetting RecordingFolder{kWorkspaceSection, "RecordingFolder"};
// The seconds of input the window keeps for Save Last, every channel as float: at 48 kHz stereo
// 384 000 bytes a second (11.5 MB for the default 30 s). Read when capture starts.
inline constexpr IntSetting ReplaySeconds{"SOUNDCARD", "REPLAYSECONDS", 30, 5, 300};

// Measurement analysis, section "ANALYSIS". The defaults are the analysis the program has always
// done (a 512-point rectangular transform, no averaging, no peak hold); every other value is
// opt-in. Codes as dsp/AnalysisOptions.h stores them.
// Window: 0 rectangular, 1 Hann, 2 Blackman-Harris (4-term), 3 flat-top.
inline constexpr IntSetting AnalysisWindow{"ANALYSIS", "WINDOW", 0, 0, 3};
// Transform size in points: a power of two from 512 to 65536 (others are rounded down).
inline constexpr IntSetting FftSize{"ANALYSIS", "FFTSIZE", 512, 512, 65536};
// Averaging: 0 off, 1 exponential (time constant in milliseconds), 2 linear over N frames.
inline constexpr IntSetting Averaging{"ANALYSIS", "AVERAGING", 0, 0, 2};
inline constexpr IntSetting AverageTimeMs{"ANALYSIS", "AVERAGETIME", 1000, 100, 10000};
inline constexpr IntSetting AverageFrames{"ANALYSIS", "AVERAGEFRAMES", 8, 2, 100};
// The channel analysed: "mix" (the mean of all channels, the default), "1" to "8" (one channel),
// "all" (every channel), "mid" ((L+R)/2) or "side" ((L-R)/2); written as --channel gives it.
// Read when the main window is built; a text it does not name is the mix.
inline constexpr StringSetting Channel{"ANALYSIS", "CHANNEL"};
inline constexpr const char* kChannelDefault = "mix";
// Peak hold: 0 off, 1 held peaks fall by the decay (tenths of a dB per second), 2 held until
// Clear Screen.
inline constexpr IntSetting PeakHold{"ANALYSIS", "PEAKHOLD", 0, 0, 2};
inline constexpr IntSetting PeakDecayTenths{"ANALYSIS", "PEAKDECAY", 200, 1, 2000};
// Frequency weighting of every level: 0 Z (none), 1 A, 2 C (IEC 61672-1).
inline constexpr IntSetting Weighting{"ANALYSIS", "WEIGHTING", 0, 0, 2};

// How the displays draw, section "DISPLAY". The defaults are the displays as they have always
// looked; every other value is opt-in (display/geometry/DisplayOptions.h).
// Amplitude: 0 linear (the Sensitivity slider's scale), 1 dBFS from DBTOP down over DBRANGE dB.
inline constexpr IntSetting AmplitudeScale{"DISPLAY", "AMPLITUDE", 0, 0, 1};
inline constexpr IntSetting DbTop{"DISPLAY", "DBTOP", 0, -100, 20};
// 60, 90 or 120; other values are taken as the nearest of them.
inline constexpr IntSetting DbRange{"DISPLAY", "DBRANGE", 90, 60, 120};
// Frequency axis: 0 linear, 1 logarithmic.
inline constexpr IntSetting FrequencyScale{"DISPLAY", "FREQUENCY", 0, 0, 1};
// 0 or 1 each: round tick values, labelled markers in a readable colour, the pointer's readout,
// the strongest peak's readout.
inline constexpr IntSetting RoundTicks{"DISPLAY", "ROUNDTICKS", 0, 0, 1};
inline constexpr IntSetting MarkerLabels{"DISPLAY", "MARKERLABELS", 0, 0, 1};
inline constexpr IntSetting CursorReadout{"DISPLAY", "CURSORREADOUT", 0, 0, 1};
inline constexpr IntSetting PeakReadout{"DISPLAY", "PEAKREADOUT", 0, 0, 1};
// The most frames a second the displays draw: 0 as many as the screen refreshes (60 at most), or
// fewer, to spare the machine.
inline constexpr IntSetting FrameRate{"DISPLAY", "FRAMERATE", 0, 0, 60};
// The pitch of A4 in hertz the peak readout names notes by.
inline constexpr IntSetting PitchA4{"DISPLAY", "A4", 440, 415, 466};
// The Bands display: shown as a fourth tab (1) or not (0); its bands 1/b octave, b = 1, 3, 6, 12
// or 24 (another value is taken as 3).
inline constexpr IntSetting BandsShown{"DISPLAY", "BANDSSHOWN", 0, 0, 1};
inline constexpr IntSetting BandFraction{"DISPLAY", "BANDS", 3, 1, 24};
// The spectrum's traces smoothed over 1/n octave, n = 3, 6, 12, 24 or 48; 0 is off (another value
// is taken as off).
inline constexpr IntSetting Smoothing{"DISPLAY", "SMOOTHING", 0, 0, 48};

// Zoomed in (both 0: the whole axis): the lowest and the highest frequency the spectrum and the
// waterfall show, in tenths of a hertz.
inline constexpr IntSetting ViewLowHz{"DISPLAY", "VIEWLOW", 0, 0, 1920000};
inline constexpr IntSetting ViewHighHz{"DISPLAY", "VIEWHIGH", 0, 0, 1920000};
// Zoomed in on the spectrum's dBFS scale (range 0: the top and range above): the level at the top
// and the range below it, in tenths of a dB.
inline constexpr IntSetting ViewTopDb{"DISPLAY", "VIEWTOP", 0, -2000, 200};
inline constexpr IntSetting ViewRangeDb{"DISPLAY", "VIEWRANGE", 0, 0, 2200};

// The waterfall: its colours (0 the classic six bands, 1 viridis, 2 magma, 3 inferno, 4
// greyscale) and its pace (0 a row per block; 10, 25 or 50 rows a second, each the power average
// of its blocks; other values are taken as the nearest of them).
inline constexpr IntSetting WaterfallColours{"DISPLAY", "WATERCOLOURS", 0, 0, 4};
inline constexpr IntSetting WaterfallSpeed{"DISPLAY", "WATERSPEED", 0, 0, 50};

// Each recording device's calibration, section "CALIBRATION", under the device's name as the
// Device box shows it, percent-encoded (CalibrationKey): "<name>/FILE" the path of the
// microphone's calibration file (empty or absent: none), "<name>/OFFSET" the offset from dBFS to
// dB SPL in dB, as text ("120.52"; absent: the device is not calibrated and reads dBFS).
inline constexpr const char* kCalibrationSection = "CALIBRATION";
inline constexpr const char* kCalibrationFileKey = "FILE";
inline constexpr const char* kCalibrationOffsetKey = "OFFSET";
// The Measure tab's Distortion check box: 1 reads THD, THD+N, SNR and SINAD of the strongest
// tone with every result and shows them under the peak readout, 0 (the default) does not.
inline constexpr IntSetting DistortionReadout{"MEASURE", "DISTORTION", 0, 0, 1};
// The Measure tab's Meters check box: 1 shows the meters panel beside the displays (levels and
// loudness per channel), 0 (the default) neither shows nor measures them.
inline constexpr IntSetting MetersShown{"MEASURE", "METERS", 0, 0, 1};
// An audio file played in the window reads by the calibration of the device in the Device box (1)
// or in dBFS (0).
inline constexpr IntSetting FileCalibration{"MEASURE", "FILECALIBRATION", 0, 0, 1};

// Comparing with references, section "COMPARE". The stored traces themselves live in their own
// folder (the application's data folder + "/traces", one CSV each, with whether each is shown);
// these keep the choices about them. All off by default.
// What Store Trace stores: 0 the live levels, 1 the average, 2 the held peaks.
inline constexpr IntSetting StoreKind{"COMPARE", "STORE", 0, 0, 2};
// The target curve: 0 none, 1 flat, 2 pink (-3 dB per octave, through the offset at 1 kHz),
// 3 the trace in TARGETFILE; moved by TARGETOFFSET tenths of a dB.
inline constexpr IntSetting TargetShape{"COMPARE", "TARGET", 0, 0, 3};
inline constexpr IntSetting TargetOffsetTenths{"COMPARE", "TARGETOFFSET", 0, -2000, 2000};
inline constexpr StringSetting TargetFile{"COMPARE", "TARGETFILE"};
// The difference view: 0 off, or +-10, +-20, +-40 dB at the spectrum's edges (others are taken
// as the nearest of them).
inline constexpr IntSetting DifferenceRange{"COMPARE", "DIFFERENCE", 0, 0, 40};

// Every integer setting above, for what must treat them all alike (checks of the table itself).
inline constexpr const IntSetting* kIntSettings[] = {
    &SampleRate,      &Sensitivity,     &SensitivityWave,   &SensitivityWater,
    &RefreshInterval, &ApplicationLook, &StatusBarShown,    &AnalysisWindow,
    &FftSize,         &Averaging,       &AverageTimeMs,     &AverageFrames,
    &PeakHold,        &PeakDecayTenths, &AmplitudeScale,    &DbTop,
    &DbRange,         &FrequencyScale,  &RoundTicks,        &MarkerLabels,
    &CursorReadout,   &PeakReadout,     &FrameRate,         &Weighting,
    &PitchA4,         &StoreKind,       &TargetShape,       &TargetOffsetTenths,
    &DifferenceRange, &ReplaySeconds,   &DistortionReadout, &ViewLowHz,
    &ViewHighHz,      &ViewTopDb,       &ViewRangeDb,       &WaterfallColours,
    &WaterfallSpeed,  &BandsShown,      &BandFraction,      &MetersShown,
    &Smoothing,       &FileCalibration,
};

} // namespace Settings
