/*
 * Derives the sensitivity offset from a measured calibrator tone, storing it only after reference,
 * level and frequency have passed in turn.
 */
#include "dsp/SoundLevelCalibration.h"

#include <cmath>
#include <sstream>

namespace {
std::string Format(double value, int decimals) {
    std::ostringstream out;
    // Keeps the decimal point whatever the global locale.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}
} // namespace

bool SoundLevelCalibration::Calibrate(double measuredDbfs, double toneHz, double referenceDbSpl,
                                      std::string* pError) {
    auto fail = [&](const std::string& reason) {
        if (pError) {
            *pError = reason;
        }
        return false;
    };
    // The negated range tests here and below also refuse NaN, which fails every comparison.
    if (!(referenceDbSpl >= kMinReference && referenceDbSpl <= kMaxReference)) {
        return fail("the calibrator level must lie between 0 and 160 dB SPL");
    }
    if (!(measuredDbfs >= kMinToneDbfs) || !std::isfinite(measuredDbfs)) {
        return fail("no calibrator tone: the input reads " + Format(measuredDbfs, 1) + " dBFS");
    }
    if (!(std::abs(toneHz - kCalibratorHz) <= kFrequencyTolerance * kCalibratorHz)) {
        return fail("the tone is at " + Format(toneHz, 1) + " Hz, not at 1 kHz");
    }
    // For reference 94, measured -20 and deviation 1, the offset is 94 - (-21) = 115, and ToDbSpl
    // gives -20 + 115 - 1 = 94.
    _oOffset = referenceDbSpl - (measuredDbfs - Deviation(kCalibratorHz));
    return true;
}
