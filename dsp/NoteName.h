#pragma once

#include <string>

// A frequency read as the nearest note of equal temperament and its distance from it.
struct NoteReading {
    bool _bValid = false; // false for a frequency <= 0 or not finite
    int _iMidi = 0;       // MIDI note number: A4 = 69, middle C (C4) = 60
    std::string _sName;   // "A4", "C#5": sharps, octaves numbered so that C4 = 60
    double _dCents = 0.0; // -50 <= cents < 50 from that note
};

// Note names for the pitch readout, with a settable concert pitch.
//
// Threads: a plain value; any thread.
class NoteName {
public:
    static constexpr double kDefaultA4 = 440.0;
    static constexpr double kMinA4 = 415.0;
    static constexpr double kMaxA4 = 466.0;

    // a4 in hertz, clamped to kMinA4..kMaxA4 (a value that is not a number gives the default).
    explicit NoteName(double a4 = kDefaultA4);

    double A4() const { return _dA4; }
    // The note nearest hz: cents = 1200 * log2(hz / a4) - 100 * (midi - 69).
    NoteReading Read(double hz) const;
    // The frequency of a MIDI note plus cents.
    double Frequency(int midi, double cents = 0.0) const;

private:
    double _dA4;
};
