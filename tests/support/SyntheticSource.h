#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class SampleBlockQueue;

// A stand-in for the sound card: a thread that pushes blocks of 1024 signed 16-bit samples
// (2048-byte payload, Allocate(2058), like the mono capture) into a queue at the real block rate
// of its sample rate, one block every 1024 / sampleRate seconds. Samples come from a generator
// called with the running sample index (0, 1, 2, ... over the whole run, across restarts).
//
// Threads: Start, Stop and the destructor on one controlling thread; the generator runs on the
// source's thread. Ownership: the queue must outlive the source; pushed blocks belong to the queue.
class SyntheticSource {
public:
    static constexpr int32_t kBlockSamples = 1024;
    using Generator = std::function<int16_t(uint64_t index)>;

    SyntheticSource(SampleBlockQueue& queue, uint32_t sampleRate, Generator generator);
    // The source of Sine(sampleRate, frequency, amplitude).
    SyntheticSource(SampleBlockQueue& queue, uint32_t sampleRate, double frequency,
                    double amplitude);
    // A sine of frequency hertz and peak amplitude (clamped to the 16-bit range), phase 0 at
    // index 0, rounded to the nearest integer.
    static Generator Sine(uint32_t sampleRate, double frequency, double amplitude);

    ~SyntheticSource(); // Stop
    SyntheticSource(const SyntheticSource&) = delete;
    SyntheticSource& operator=(const SyntheticSource&) = delete;

    // Begins pushing (the first block at once); does nothing while already running.
    void Start();
    // Ends the thread and joins it; returns promptly, without waiting for the next block time.
    void Stop();
    // Blocks pushed since construction.
    uint64_t BlocksPushed() const { return _nPushed.load(); }
    // True when an allocation failed; the thread then stopped pushing.
    bool Failed() const { return _bFailed.load(); }

private:
    void Run();

    SampleBlockQueue& _queue;
    const uint32_t _iSampleRate;
    Generator _generator; // called only on the source's thread while it runs

    std::mutex _csStop; // guards _bStop, for the timed wait of the thread
    std::condition_variable _cvStop;
    bool _bStop = false;
    std::atomic<uint64_t> _nPushed{0};
    std::atomic<bool> _bFailed{false};
    uint64_t _iNextIndex = 0; // the source thread's alone while it runs
    std::thread _thread;      // controlling thread only
};
