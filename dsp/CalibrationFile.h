#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A measurement microphone's calibration file: its deviation from a flat response, frequency by
// frequency, in the plain text format such microphones ship with:
//   - one point a line: frequency in hertz, deviation in dB, optionally the phase in degrees
//     (read and ignored), separated by spaces, tabs, commas or semicolons (where semicolons
//     separate, a comma is the decimal mark);
//   - lines starting with * or " are comments; a line holding "Sens Factor =<number>dB" (quoted
//     or not) gives the sensitivity factor; blank lines are skipped; before the first point, a
//     line starting with a letter is a column heading and skipped too;
//   - frequencies rise strictly from line to line; at least one point.
// The measured level is corrected by subtracting the deviation: a microphone that reads 1 dB
// high at 10 kHz lists +1 there.
// Between points the deviation is interpolated linearly on a log-frequency axis; below the first
// point and above the last it holds the end value.
//
// Threads: a plain value; const members from any thread.
class CalibrationFile {
public:
    struct Point {
        double _dFrequency; // hertz, > 0
        double _dDeviation; // dB
    };

    // Parses text. On failure returns nothing and sets *pError to "line N: reason" (N counted
    // from 1; the last line for a file without points).
    static std::optional<CalibrationFile> Parse(std::string_view text, std::string* pError);
    // Reads and parses the file at path; an error names the file: "PATH: line N: reason" or
    // "PATH: cannot be read (reason)". Files over 4 MB are refused.
    static std::optional<CalibrationFile> Load(const std::string& path, std::string* pError);

    const std::vector<Point>& Points() const { return _vPoints; }
    // The "Sens Factor" of the file in dB, if it has one.
    std::optional<double> SensitivityFactor() const { return _oSensFactor; }
    // The deviation in dB at hz (> 0).
    double Deviation(double hz) const;
    // Power gains that undo the deviation, 10^(-Deviation/10), for bins k < nBins at k * binHz
    // hertz (bin 0 takes the lowest point's) into pOut.
    void FillPowerGains(double binHz, uint32_t nBins, double* pOut) const;

private:
    std::vector<Point> _vPoints;
    std::optional<double> _oSensFactor;
};
