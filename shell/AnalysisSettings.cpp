/*
 * Moves the analysis options between the profile's integers and the AnalysisOptions structure, and
 * changes them by command. Load and Save mirror each other over the same eight settings, so a new
 * option has to be added to both. ApplyCommand edits the caller's copy and stores nothing; a
 * change lasts only after Save.
 */
#include "shell/AnalysisSettings.h"

#include "platform/core/Profile.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <cmath>

namespace AnalysisSettings {

AnalysisOptions Load() {
    AnalysisOptions options;
    options._window = AnalysisOptions::WindowFromInt(Profile::Get(Settings::AnalysisWindow));
    options._nPoints = AnalysisOptions::PointsFromInt(Profile::Get(Settings::FftSize));
    options._averaging = AnalysisOptions::AveragingFromInt(Profile::Get(Settings::Averaging));
    // The profile holds whole milliseconds and the structure holds seconds: 1000 becomes 1.0. The
    // decay below is kept in tenths of a dB in the same way, so 200 becomes 20.0.
    options._dTimeConstant = Profile::Get(Settings::AverageTimeMs) / 1000.0;
    options._nAverageFrames = static_cast<uint32_t>(Profile::Get(Settings::AverageFrames));
    options._peakHold = AnalysisOptions::PeakHoldFromInt(Profile::Get(Settings::PeakHold));
    options._dDecay = Profile::Get(Settings::PeakDecayTenths) / 10.0;
    options._weighting = AnalysisOptions::WeightingFromInt(Profile::Get(Settings::Weighting));
    return options.Clamped();
}

void Save(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    Profile::Set(Settings::AnalysisWindow, static_cast<int>(o._window));
    Profile::Set(Settings::FftSize, static_cast<int>(o._nPoints));
    Profile::Set(Settings::Averaging, static_cast<int>(o._averaging));
    // Rounded rather than cut off, because a product that lands just under a whole number would
    // otherwise lose one unit with a load and a save.
    Profile::Set(Settings::AverageTimeMs, static_cast<int>(std::lround(o._dTimeConstant * 1000.0)));
    Profile::Set(Settings::AverageFrames, static_cast<int>(o._nAverageFrames));
    Profile::Set(Settings::PeakHold, static_cast<int>(o._peakHold));
    Profile::Set(Settings::PeakDecayTenths, static_cast<int>(std::lround(o._dDecay * 10.0)));
    Profile::Set(Settings::Weighting, static_cast<int>(o._weighting));
}

bool IsMeasuring(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    // A weighting other than Z counts as well. The time constant, the frame count and the decay
    // are not tested here, as they only tune modes that are tested: a new time constant with
    // averaging off does not turn measuring on.
    return !o.IsClassicTransform() || o._averaging != AveragingMode::Off ||
           o._peakHold != PeakHoldMode::Off || o._weighting != WeightingKind::Z;
}

bool ApplyCommand(int id, AnalysisOptions& options) {
    if (id >= Cmd::ID_ANALYSIS_SIZE_512 && id <= Cmd::ID_ANALYSIS_SIZE_65536) {
        // The size ids must be consecutive and in order of size, since the distance from the first
        // one is the number of doublings: 0 gives 512, 1 gives 1024 and 7 gives 65536.
        options._nPoints = 512u << (id - Cmd::ID_ANALYSIS_SIZE_512);
        return true;
    }
    switch (id) {
    case Cmd::ID_ANALYSIS_WINDOW_RECTANGULAR:
        options._window = WindowKind::Rectangular;
        break;
    case Cmd::ID_ANALYSIS_WINDOW_HANN:
        options._window = WindowKind::Hann;
        break;
    case Cmd::ID_ANALYSIS_WINDOW_BLACKMAN_HARRIS:
        options._window = WindowKind::BlackmanHarris;
        break;
    case Cmd::ID_ANALYSIS_WINDOW_FLATTOP:
        options._window = WindowKind::FlatTop;
        break;
    case Cmd::ID_ANALYSIS_AVERAGING_OFF:
        options._averaging = AveragingMode::Off;
        break;
    case Cmd::ID_ANALYSIS_AVERAGING_EXPONENTIAL:
        options._averaging = AveragingMode::Exponential;
        break;
    case Cmd::ID_ANALYSIS_AVERAGING_LINEAR:
        options._averaging = AveragingMode::Linear;
        break;
    case Cmd::ID_ANALYSIS_PEAK_OFF:
        options._peakHold = PeakHoldMode::Off;
        break;
    case Cmd::ID_ANALYSIS_PEAK_DECAY:
        options._peakHold = PeakHoldMode::Decay;
        break;
    case Cmd::ID_ANALYSIS_PEAK_INFINITE:
        options._peakHold = PeakHoldMode::Infinite;
        break;
    case Cmd::ID_ANALYSIS_WEIGHTING_Z:
        options._weighting = WeightingKind::Z;
        break;
    case Cmd::ID_ANALYSIS_WEIGHTING_A:
        options._weighting = WeightingKind::A;
        break;
    case Cmd::ID_ANALYSIS_WEIGHTING_C:
        options._weighting = WeightingKind::C;
        break;
    // Reached before anything is assigned, so the caller can offer an id here first and pass it on
    // when the answer is false.
    default:
        return false;
    }
    return true;
}

} // namespace AnalysisSettings
