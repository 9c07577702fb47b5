#pragma once

#include <cstdint>
#include <memory>

#include "dsp/FrequencyWeighting.h"
#include "dsp/SoundLevelCalibration.h"
#include "dsp/WindowFunction.h"

// The integer codes of both enums are stable: they are what the profile stores.
// Whole: the mean of every frame since the reset, each counted once (a file analysed whole).
enum class AveragingMode : int { Off = 0, Exponential = 1, Linear = 2, Whole = 3 };
enum class PeakHoldMode : int { Off = 0, Decay = 1, Infinite = 2 };

// Every choice of the analysis as plain values, so that the profile can store it and the UI can
// hand it to the worker by copy (AnalysisOptionsMailbox). The defaults are the analysis the
// program has always done: a 512-point rectangular transform, no averaging, no peak hold.
//
// Ranges (Clamped brings a value into them; the *FromInt helpers read stored integers):
//  - _nPoints: a power of two from 512 to 65536;
//  - _dTimeConstant: 0.1 to 10 s, the time for the exponential average to take 63 % of a step;
//  - _nAverageFrames: 2 to 100 frames of the linear (moving) average; its history takes
//    _nAverageFrames * _nPoints / 2 floats (13 MB at the largest values);
//  - _dDecay: 0.1 to 200 dB per second, how fast held peaks fall in PeakHoldMode::Decay.
struct AnalysisOptions {
    static constexpr uint32_t kMinPoints = 512;
    static constexpr uint32_t kMaxPoints = 65536;
    static constexpr double kMinTimeConstant = 0.1;
    static constexpr double kMaxTimeConstant = 10.0;
    static constexpr uint32_t kMinAverageFrames = 2;
    static constexpr uint32_t kMaxAverageFrames = 100;
    static constexpr double kMinDecay = 0.1;
    static constexpr double kMaxDecay = 200.0;

    WindowKind _window = WindowKind::Rectangular;
    uint32_t _nPoints = 512;
    AveragingMode _averaging = AveragingMode::Off;
    double _dTimeConstant = 1.0;  // seconds (exponential averaging)
    uint32_t _nAverageFrames = 8; // frames (linear averaging)
    PeakHoldMode _peakHold = PeakHoldMode::Off;
    double _dDecay = 20.0; // dB per second (PeakHoldMode::Decay)
    // The frequency weighting every level takes (Z: none).
    WeightingKind _weighting = WeightingKind::Z;
    // The device's calibration (shared, never changed once handed over); nullptr or an
    // uncalibrated one: levels in dBFS. A calibrated one corrects every bin by the microphone's
    // file like the weighting does, and the results carry its offset to dB SPL.
    std::shared_ptr<const SoundLevelCalibration> _pCalibration;
    // Read the distortion and noise of the strongest tone with every result (the readout beside
    // the peak's); off by default.
    bool _bDistortion = false;

    bool operator==(const AnalysisOptions&) const = default;

    // A copy with every value in its range: sizes rounded down to a power of two and clamped,
    // numbers clamped, a NaN replaced by its default, an unknown enum value by its default.
    AnalysisOptions Clamped() const;
    bool IsInRange() const { return Clamped() == *this; }
    // True for the classic analysis: the 512-point transform of each block's first 512 samples,
    // rectangular window (averaging and peak hold add results of their own and change nothing
    // else).
    bool IsClassicTransform() const {
        return _window == WindowKind::Rectangular && _nPoints == 512;
    }

    // Stored integers to values: an unknown code gives the default; a size is rounded down to a
    // power of two and clamped.
    static WindowKind WindowFromInt(int code);
    static AveragingMode AveragingFromInt(int code);
    static PeakHoldMode PeakHoldFromInt(int code);
    static WeightingKind WeightingFromInt(int code);
    static uint32_t PointsFromInt(int points);
};
