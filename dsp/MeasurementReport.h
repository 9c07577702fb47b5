#pragma once

#include "dsp/DistortionAnalyser.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/PeakReadout.h"

#include <optional>
#include <string>

class SpectrumAnalyser;

// What a measurement says of the signal as a whole, as --report writes it: the strongest peak,
// the distortion and noise of the strongest tone (DistortionAnalyser over the averages while
// averaging is on, else the frame), the equivalent level and the integrated loudness of
// everything received (from the meters that saw every block), the weighting and whether the
// levels are calibrated. Levels are dB relative to a full-scale sine (dBFS), or dB SPL when
// calibrated.
//
// Threads: a plain value; Read where the analyser's readers may run.
struct MeasurementReport {
    PeakReading _peak;
    DistortionReading _distortion;
    std::optional<double> _oLeq;  // dB; nothing when no meter ran
    std::optional<double> _oLufs; // LUFS; nothing when no meter ran or the signal was silent
    WeightingKind _weighting = WeightingKind::Z;
    bool _bCalibrated = false;

    // The peak and the distortion of analyser's result, and its weighting.
    static MeasurementReport Read(const SpectrumAnalyser& analyser);

    // One JSON object, keys in this order: peak_hz, peak_db, thd_db, thd_percent, thdn_db,
    // snr_db, sinad_db, leq_db, lufs_integrated, weighting ("A", "C" or "Z"), calibrated, and
    // harmonics (a list of {order, hz, db, dbc}); a value that cannot be given (no peak, no
    // tone, no meter, silence) is null. Numbers with up to 4 decimals; ends with a newline.
    std::string Json() const;
};
