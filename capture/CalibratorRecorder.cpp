/*
 * Fills a buffer of fixed length with the mean of each frame's channels. Arm sizes it and starts
 * the recording, TakeBlock appends on the worker until it is full and marks it done, and Disarm
 * ends one still under way. The threads meet on _state, while the lock keeps Arm from replacing
 * the buffer during a write.
 */
#include "capture/CalibratorRecorder.h"

#include "capture/SampleBlock.h"

#include <algorithm>

void CalibratorRecorder::Arm(size_t frames, uint32_t sampleRate) {
    const std::lock_guard lock(_csSamples);
    _vSamples.assign(frames, 0.0f);
    _iRate = sampleRate;
    _nRecorded.store(0, std::memory_order_relaxed);
    _state.store(kRecording, std::memory_order_release);
}

void CalibratorRecorder::Disarm() {
    // A finished recording keeps its state.
    int expected = kRecording;
    _state.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel);
}

void CalibratorRecorder::TakeBlock(const SampleBlock& block) {
    if (_state.load(std::memory_order_acquire) != kRecording)
        return;
    const std::lock_guard lock(_csSamples);
    // Tested again because the state may have changed while this thread waited for the lock.
    if (_state.load(std::memory_order_acquire) != kRecording)
        return;
    if (block._iSampleRate != 0 && block._iSampleRate != _iRate)
        return;
    const size_t channels = size_t(std::max(block._nChannels, 1));
    const size_t recorded = _nRecorded.load(std::memory_order_relaxed);
    // Takes only what fits: with 47616 of 48000 frames recorded, a block of 1024 gives 384.
    const size_t frames =
        std::min(size_t(std::max(block.FrameCount(), 0)), _vSamples.size() - recorded);
    float* pOut = _vSamples.data() + recorded;
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (size_t c = 0; c < channels; ++c)
            sum += block._format == SampleFormat::Float32
                       ? block.Floats()[f * channels + c] * 32767.0f
                       : float(block.Samples()[f * channels + c]);
        pOut[f] = sum / float(channels);
    }
    _nRecorded.store(recorded + frames, std::memory_order_relaxed);
    if (recorded + frames == _vSamples.size()) {
        int expected = kRecording;
        // Leaves the state alone if Disarm came meanwhile; otherwise the release makes the samples
        // visible to whoever reads kDone.
        _state.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel);
    }
}
