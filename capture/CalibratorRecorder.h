#pragma once

#include "capture/BlockSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Records a few seconds of what the running capture receives, for Calibrate: the mix of the
// block's channels (their mean, as the spectrum of the mix takes it) in the 16-bit scale, either
// sample format. Idle it only looks at one atomic per block.
//
// Threads: Arm, IsDone, Samples and Disarm on the owner's thread (the UI); TakeBlock on the
// worker, which takes the recorder's lock only while recording (never the audio callback's
// thread). Samples() is read once IsDone, when the worker no longer writes. A block of another
// rate than armed for is left out.
class CalibratorRecorder : public BlockSink {
public:
    // Starts recording frames frames (> 0) at sampleRate hertz; any earlier recording is
    // dropped. Allocates.
    void Arm(size_t frames, uint32_t sampleRate);
    // The recording is complete; Samples() holds it.
    bool IsDone() const { return _state.load(std::memory_order_acquire) == kDone; }
    // The frames recorded so far (any thread).
    size_t Recorded() const { return _nRecorded.load(std::memory_order_relaxed); }
    // Stops a recording (a cancel); the worker stops filling from its next block on.
    void Disarm();
    const std::vector<float>& Samples() const { return _vSamples; }

    void TakeBlock(const SampleBlock& block) override;

private:
    enum : int { kIdle = 0, kRecording = 1, kDone = 2 };
    std::atomic<int> _state{kIdle};
    std::atomic<size_t> _nRecorded{0};
    std::mutex _csSamples; // guards _iRate and _vSamples against Arm
    uint32_t _iRate = 0;
    std::vector<float> _vSamples; // sized by Arm
};
