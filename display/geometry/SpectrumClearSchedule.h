#pragma once

#include <cstdint>

// When the spectrum display wipes its picture. Spectra pile up between wipes; a frame wipes when
// a clear was requested (Clear Screen, or the first frame), when the refresh interval is 0 or less
// (every frame), or when at least interval whole seconds of the UTC clock have passed since the
// last timed wipe. Only a timed wipe restarts the span; a requested one does not. A clock set back
// makes the elapsed time negative: no timed wipe until it again reaches the last one plus the
// interval.
//
// Times are whole UTC seconds on one epoch (truncated before subtracting). Owned and used by the
// drawing thread alone.
class SpectrumClearSchedule {
public:
    // nowSeconds: the moment the first span starts (the display's construction).
    explicit SpectrumClearSchedule(int64_t nowSeconds) : _iLastClear(nowSeconds) {}

    // Decides for one frame; returns whether it clears.
    bool NextFrame(bool clearRequested, int32_t refreshInterval, int64_t nowSeconds);

    int64_t LastClear() const { return _iLastClear; }

private:
    int64_t _iLastClear; // whole UTC seconds of the last timed wipe
};
