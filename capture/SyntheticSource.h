#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class SampleBlockQueue;

// A signal generator in place of a sound card: a thread that pushes blocks of 1024 signed 16-bit
// samples (2048-byte payload, Allocate(2058)) of a sine onto a queue at the real block rate of its
// sample rate, one block every 1024 / sampleRate seconds. The phase runs on from block to block.
// For tests and for running without a capture device. Start/Stop from one controlling thread.
class SyntheticSource {
public:
    static constexpr int kSamplesPerBlock = 1024;

    // frequency in hertz, amplitude in sample units (clamped to 0..32767). queue must outlive this.
    SyntheticSource(SampleBlockQueue& queue, uint32_t sampleRate, double frequency, double amplitude);
    ~SyntheticSource();  // stops
    SyntheticSource(const SyntheticSource&) = delete;
    SyntheticSource& operator=(const SyntheticSource&) = delete;

    // Begins the generator thread (no effect if it runs). blockLimit > 0 stops it by itself after that
    // many blocks; 0 = until Stop.
    void Start(int64_t blockLimit = 0);
    // Asks the thread to end and joins it.
    void Stop();

    int64_t BlocksPushed() const { return _nPushed.load(); }

    // Sample i of the generated stream (the stream's first sample is index 0); what the thread pushes.
    int16_t SampleAt(int64_t index) const;

private:
    void Run(int64_t blockLimit);

    SampleBlockQueue& _queue;
    const uint32_t _iSampleRate;
    const double _dFrequency;
    const double _dAmplitude;
    std::atomic<bool> _bStop{false};     // set by Stop, read by the generator thread
    std::atomic<int64_t> _nPushed{0};    // written by the generator thread, read by anyone
    std::thread _thread;
};
