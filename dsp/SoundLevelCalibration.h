#pragma once

#include <optional>
#include <string>

#include "dsp/CalibrationFile.h"

// How a device's levels become sound pressure levels: a sensitivity offset from a calibrator
// and, optionally, the microphone's calibration file.
//   dB SPL = dBFS + offset - deviation(f)
// Without an offset the device is uncalibrated and its levels stay in dBFS.
//
// The offset comes from a calibrator's tone at 1 kHz (94 or 114 dB SPL, or a level the user
// types): measured over a few seconds, unweighted, it gives offset = reference - (measured -
// deviation(1 kHz)), so that the tone reads the reference with the file's correction applied.
//
// Threads: a plain value; const members from any thread.
class SoundLevelCalibration {
public:
    static constexpr double kCalibratorHz = 1000.0;
    static constexpr double kMinReference = 0.0; // dB SPL a typed reference may take
    static constexpr double kMaxReference = 160.0;
    static constexpr double kMinToneDbfs = -90.0;       // quieter than this is no calibrator tone
    static constexpr double kFrequencyTolerance = 0.05; // the tone within 5 % of 1 kHz

    bool IsCalibrated() const { return _oOffset.has_value(); }
    std::optional<double> Offset() const { return _oOffset; }
    void SetOffset(std::optional<double> offset) { _oOffset = offset; }
    const std::optional<CalibrationFile>& File() const { return _oFile; }
    void SetFile(std::optional<CalibrationFile> file) { _oFile = std::move(file); }

    // The microphone's deviation at hz (0 without a file).
    double Deviation(double hz) const { return _oFile ? _oFile->Deviation(hz) : 0.0; }
    // dBFS at hz as dB SPL; levels stay dBFS while uncalibrated.
    double ToDbSpl(double dbfs, double hz) const {
        return dbfs + _oOffset.value_or(0.0) - Deviation(hz);
    }
    // A level of a broadband meter (no frequency): the offset alone.
    double ToDbSpl(double dbfs) const { return dbfs + _oOffset.value_or(0.0); }

    // Takes the offset from a calibrator tone measured at measuredDbfs with its frequency
    // toneHz, for a calibrator of referenceDbSpl. Refuses (false, *pError says why, the offset
    // unchanged) a reference outside kMinReference..kMaxReference, a tone quieter than
    // kMinToneDbfs or one further than kFrequencyTolerance from 1 kHz.
    bool Calibrate(double measuredDbfs, double toneHz, double referenceDbSpl, std::string* pError);

private:
    std::optional<double> _oOffset;
    std::optional<CalibrationFile> _oFile;
};
