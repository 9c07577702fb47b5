/*
 * Measures a calibrator recording in two ways: the level from the mean square of the whole
 * recording, and the frequency from one transform of its end.
 */
#include "dsp/CalibratorTone.h"

#include "dsp/Dbfs.h"
#include "dsp/SpectrumAnalyser.h"

#include <cmath>

namespace CalibratorTone {

CalibratorReading Read(const float* pSamples, size_t count, uint32_t sampleRate) {
    CalibratorReading reading;
    if (count < kMinPoints || sampleRate == 0)
        return reading;
    uint32_t points = kMinPoints;
    // 3000 samples give 2048 points.
    while (points < kMaxPoints && size_t(points) * 2 <= count)
        points *= 2;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(pSamples[i]) * double(pSamples[i]);
    // A sine of amplitude A has a mean square of A^2 / 2, so the factor 2 makes a full-scale one
    // read 0 dB.
    const double meanSquare = sum / double(count) / (Dbfs::kFullScale * Dbfs::kFullScale);
    reading._dLevel = meanSquare > 0.0 ? 10.0 * std::log10(2.0 * meanSquare) : Dbfs::kFloor;

    AnalysisOptions options;
    options._window = WindowKind::FlatTop;
    options._nPoints = points;
    SpectrumAnalyser analyser;
    analyser.Apply(options);
    analyser.Init(sampleRate);
    const float* pLatest = pSamples + (count - points);
    // Without a peak the level still counts.
    if (!analyser.Process(pLatest, points) || !analyser.Peak()._bValid) {
        reading._dFrequency = 0.0;
    } else {
        reading._dFrequency = analyser.Peak()._dFrequency;
    }
    reading._bValid = true;
    return reading;
}

} // namespace CalibratorTone
