/*
 * Converts between frequency and equal-tempered MIDI notes, relative to the stored concert pitch.
 */
#include "dsp/NoteName.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};
} // namespace

// NaN needs its own test because std::clamp would pass it through.
NoteName::NoteName(double a4)
    : _dA4(std::isnan(a4) ? kDefaultA4 : std::clamp(a4, kMinA4, kMaxA4)) {}

NoteReading NoteName::Read(double hz) const {
    NoteReading reading;
    if (!(hz > 0) || !std::isfinite(hz)) {
        return reading;
    }
    const double semitones = 12.0 * std::log2(hz / _dA4) + 69.0;
    // Halves round up, so 69.5 becomes note 70 at -50 cents and +50 never occurs.
    const double nearest = std::floor(semitones + 0.5);
    reading._bValid = true;
    reading._iMidi = static_cast<int>(nearest);
    reading._dCents = 100.0 * (semitones - nearest);
    // The remainder of a negative number is negative in C++, hence the second step: note -1 gives
    // class 11 and octave -2, "B-2".
    const int pitchClass = ((reading._iMidi % 12) + 12) % 12;
    const int octave = (reading._iMidi - pitchClass) / 12 - 1;
    reading._sName = std::string(kNames[pitchClass]) + std::to_string(octave);
    return reading;
}

double NoteName::Frequency(int midi, double cents) const {
    return _dA4 * std::exp2((midi - 69 + cents / 100.0) / 12.0);
}
