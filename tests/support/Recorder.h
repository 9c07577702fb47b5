#pragma once

#include "platform/audio/WaveInPulse.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Records through one device of the layer as a test needs it: nBuffers buffers of nBytes, every
// returned buffer and message logged with the thread it came on, full buffers' samples kept in
// order, and (while refilling) each full buffer handed straight back from the callback, as the
// capture does.
//
// Threads: the test's thread calls everything; the callback runs on the layer's notification
// thread. The log is guarded by _cs. The layer is borrowed and must outlive the recorder.
class Recorder {
public:
    struct Returned {
        uintptr_t user;
        uint32_t bytes;
        std::thread::id thread;
        int64_t captureNs;                          // the header's llCaptureNs
        std::chrono::steady_clock::time_point when; // when the callback had it
    };
    struct Message {
        uint32_t msg;
        uintptr_t param1;
    };

    explicit Recorder(WaveInPulse& waveIn, int nBuffers = 3, uint32_t nBytes = 2048);
    // Resets and closes a device still open.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Opens device in 16-bit PCM of channels at rate with the callback, prepares and adds every
    // buffer. Returns the open's result.
    uint32_t Open(uint32_t device, uint32_t rate, uint16_t channels = 1);
    // Starts recording; bRefill: full buffers go straight back to the device.
    uint32_t Start(bool bRefill = true);
    // Stops refilling, resets, unprepares and closes; returns the close's result.
    uint32_t Close();

    bool WaitForFull(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool WaitForMessage(uint32_t msg, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool WaitUntilMessage(const std::function<bool(const Message&)>& pred,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits, at most limit, until pred holds for the samples of the full buffers so far.
    bool WaitForSamples(const std::function<bool(const std::vector<int16_t>&)>& pred,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::vector<Returned> ReturnedBuffers();
    std::vector<Message> Messages();
    std::vector<int16_t> Samples();
    size_t FullCount();

    HWaveIn Handle() const { return _h; }
    std::vector<WaveHdr>& Headers() { return _hdr; }

private:
    // Waits, at most limit, until pred holds; pred is called with _cs held.
    bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit);
    static void Callback(HWaveIn h, uint32_t msg, uintptr_t instance, uintptr_t param1,
                         uintptr_t param2);

    WaveInPulse& _waveIn;
    HWaveIn _h = 0;
    std::vector<std::vector<uint8_t>> _memory;
    std::vector<WaveHdr> _hdr;

    std::mutex _cs; // guards everything below
    std::condition_variable _cv;
    bool _bRefill = false;
    std::vector<Returned> _returned;
    std::vector<Message> _messages;
    std::vector<int16_t> _samples;
    size_t _nFull = 0;
};
