#pragma once

#include <cstddef>
#include <memory>

// Loudness after EBU R128 / ITU-R BS.1770 of one multichannel signal, measured by libebur128:
// momentary (400 ms), short-term (3 s), integrated (gated, since the Reset) loudness in LUFS and
// the loudness range in LU. The gating is libebur128's; it runs in its histogram mode, so memory
// stays bounded however long the measurement runs (the integrated value then lands within
// 0.05 LU of the exact one).
//
// Channels: libebur128's default layout (1 mono, 2 left/right, 5 L/R/C/Ls/Rs after the LFE as
// fourth), every channel weighted 1 except the surrounds (1.41), as BS.1770 gives them.
// Readings are -infinity (-HUGE_VAL) while there is not enough signal above the gates.
//
// Threads: one thread at a time (the analysis worker). libebur128 allocates in the constructor
// and Reset; Add does not.
class LoudnessMeter {
public:
    // channels (1..64) of sampleRate hertz (16 Hz to 2.8 MHz); throws std::runtime_error when
    // libebur128 refuses them or runs out of memory.
    LoudnessMeter(unsigned channels, unsigned long sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // frames frames of interleaved floats (full scale 1.0).
    void Add(const float* pInterleaved, size_t frames);
    // Forgets every block measured: the integrated loudness and the range start afresh. Makes a
    // new libebur128 state (it has no reset of its own), so it allocates and may throw like the
    // constructor; on a throw the meter keeps measuring as before.
    void Reset();

    double Momentary() const;
    double ShortTerm() const;
    double Integrated() const;
    double Range() const;
    unsigned Channels() const { return _nChannels; }

private:
    unsigned _nChannels;
    unsigned long _nRate;
    struct State; // libebur128's state, owned
    std::unique_ptr<State> _pState;
};
