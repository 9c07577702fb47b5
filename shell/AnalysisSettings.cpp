#include "shell/AnalysisSettings.h"

#include "platform/core/Profile.h"
#include "settings/Settings.h"

#include <cmath>

namespace AnalysisSettings {

AnalysisOptions Load() {
    AnalysisOptions options;
    options._window = AnalysisOptions::WindowFromInt(Profile::Get(Settings::AnalysisWindow));
    options._nPoints = AnalysisOptions::PointsFromInt(Profile::Get(Settings::FftSize));
    options._averaging = AnalysisOptions::AveragingFromInt(Profile::Get(Settings::Averaging));
    options._dTimeConstant = Profile::Get(Settings::AverageTimeMs) / 1000.0;
    options._nAverageFrames = static_cast<uint32_t>(Profile::Get(Settings::AverageFrames));
    options._peakHold = AnalysisOptions::PeakHoldFromInt(Profile::Get(Settings::PeakHold));
    options._dDecay = Profile::Get(Settings::PeakDecayTenths) / 10.0;
    return options.Clamped();
}

void Save(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    Profile::Set(Settings::AnalysisWindow, static_cast<int>(o._window));
    Profile::Set(Settings::FftSize, static_cast<int>(o._nPoints));
    Profile::Set(Settings::Averaging, static_cast<int>(o._averaging));
    Profile::Set(Settings::AverageTimeMs, static_cast<int>(std::lround(o._dTimeConstant * 1000.0)));
    Profile::Set(Settings::AverageFrames, static_cast<int>(o._nAverageFrames));
    Profile::Set(Settings::PeakHold, static_cast<int>(o._peakHold));
    Profile::Set(Settings::PeakDecayTenths, static_cast<int>(std::lround(o._dDecay * 10.0)));
}

bool IsMeasuring(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    return !o.IsClassicTransform() || o._averaging != AveragingMode::Off ||
           o._peakHold != PeakHoldMode::Off;
}

} // namespace AnalysisSettings
