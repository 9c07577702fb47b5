#pragma once

#include <cstddef>
#include <cstdint>

// What a recording of a sound calibrator's tone reads: its level and its frequency, from which
// SoundLevelCalibration::Calibrate takes the offset.
struct CalibratorReading {
    bool _bValid = false;     // false for fewer samples than one transform of kMinPoints
    double _dLevel = 0.0;     // dB relative to a full-scale sine: 10*log10(2 * mean square)
    double _dFrequency = 0.0; // hertz, of the strongest peak
};

// Reads count samples of the 16-bit scale (full scale 32767) at sampleRate hertz: the level is
// the mean square of every sample, unweighted (as a sound level meter takes a calibrator), and
// the frequency the peak readout's reading of the latest samples through the flat-top window
// (the largest power of two up to kMaxPoints of them).
//
// Threads: a function of its arguments; any thread. Allocates the transform.
namespace CalibratorTone {

inline constexpr uint32_t kMinPoints = 512;
inline constexpr uint32_t kMaxPoints = 65536;

CalibratorReading Read(const float* pSamples, size_t count, uint32_t sampleRate);

} // namespace CalibratorTone
