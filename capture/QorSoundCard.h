#pragma once

#include "capture/SampleSource.h"
#include "platform/audio/WaveInApi.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

struct SampleBlock;

// The sound server's device as a source of the capture session: records signed 16-bit PCM from
// one waveform-audio input device into a ring of three buffers of kFramesPerBuffer frames and
// turns every full buffer into one sample block (its frames as recorded, channels interleaved,
// with their count, rate and capture time) on the queue it was started with, for the analysis
// worker. This class records two channels; QorSoundCardMono, the one the program uses, records
// the channels the device has.
//
// The ring: buffers 0 and 1 go to the device at start, 2 is spare. Each full buffer that comes
// back hands the spare one back (completion of 0 hands back 2, of 1 hands back 0, of 2 hands back
// 1, ...), so two buffers are always in the device. A buffer that comes back with fewer than its
// length yields no block and is not handed back.
//
// Threads: constructor, CheckDevice, Start, Stop and the destructor on the UI thread.
// ProcessData runs on the device's notification thread (through WaveInCallback) and alone
// touches the headers, buffers and the next buffer's index while recording. The recording state
// is the device's, written by the UI thread (the worker has a run flag of its own). The queue
// locks itself. Ownership: the WaveIn layer is borrowed and must outlive the object; the queue
// from Start until Stop returns.
class QorSoundCard : public SampleSource {
public:
    // Frames of one buffer, and so of one block: 92.9 ms at 11025 Hz.
    static constexpr uint32_t kFramesPerBuffer = 1024;
    static constexpr int kBuffers = 3;
    static constexpr uint32_t kDefaultSampleRate = 11025;

    // Records two channels.
    explicit QorSoundCard(WaveInApi& waveIn);
    // Stops a capture still running (nothing may call back into a destroyed object).
    ~QorSoundCard() override;
    QorSoundCard(const QorSoundCard&) = delete;
    QorSoundCard& operator=(const QorSoundCard&) = delete;

    // Applies the device chosen by name ("0" = none chosen: returns false at once, changing and
    // showing nothing) and the sample rate (hertz, > 0), then test-opens the device and closes it
    // again. Returns true when it opened; otherwise reports why (SetErrorReporter).
    virtual bool CheckDevice(const QString& device, uint32_t sampleRate);

    // SampleSource. Start opens the device with WaveInCallback and starts it with buffers 0
    // and 1; when the device cannot be opened or started, everything is undone and the failure is
    // reported with the device's name and the cause. Stop stops (up to 20 attempts), resets,
    // unprepares the three headers and closes (up to 10 attempts), sleeping 5 ms after each
    // failed attempt, and ends the recording state last, whatever the results.
    bool Start(SampleBlockQueue& queue) override;
    void Stop() override;
    bool IsRunning() const override { return _bRecording.load(); }
    SourceFormat Format() const override;
    // What the open device records now, as the layer names it (empty when it cannot tell).
    QString Name() override { return _waveIn.SourceName(_hWaveIn); }
    // Only WIM_GONE and WIM_MOVED of layers that can tell: ServerGone, SourceGone (every buffer
    // has come back first), Moved.
    void SetEventHandler(EventHandler handler) override { _onEvent = std::move(handler); }
    void SetErrorReporter(ErrorReporter report) override { _reportError = std::move(report); }
    // A lower rate than the screen's lets the device deliver the buffers of one frame's time
    // together (DeliveryBuffers), at once while recording.
    void SetFramesPerSecond(int framesPerSecond) override;

    // How many buffers of framesPerBuffer frames at sampleRate the device may deliver together
    // for frames at most framesPerSecond a second: as many as one frame's time holds, at least
    // one; one when framesPerSecond is 0 (or less).
    static uint32_t DeliveryBuffers(uint32_t sampleRate, uint32_t framesPerBuffer,
                                    int framesPerSecond);

    // Notification thread: buffer i came back. See the class comment and the .cpp.
    virtual void ProcessData(int i);

    // Registered with the device; dwInstance is the capture object. WIM_DATA, WIM_GONE and
    // WIM_MOVED are handled.
    static void WaveInCallback(HWaveIn hWaveIn, uint32_t uMsg, uintptr_t dwInstance,
                               uintptr_t dwParam1, uintptr_t dwParam2);

    // For tests: the block allocator (default SampleBlock::Allocate) and the sleep of the stop and
    // close retries (default: the calling thread sleeps). Set only while not recording.
    using BlockAllocator = SampleBlock* (*)(int32_t requested);
    void SetBlockAllocator(BlockAllocator allocate) { _pfnAllocate = allocate; }
    void SetSleep(std::function<void(int ms)> sleep) { _sleep = std::move(sleep); }

    // The device number of a saved device that is not there: opening it fails.
    static constexpr uint32_t kNoDevice = 0xFFFFFFFFu;

protected:
    // Records the device's own channels (1..SourceFormat::kMaxChannels, the first of them when it
    // has more), as the device check finds them.
    static constexpr int kDeviceChannels = 0;
    // nChannels: 1..SourceFormat::kMaxChannels, or kDeviceChannels.
    QorSoundCard(WaveInApi& waveIn, int nChannels);

    // Makes a block of n bytes from pData, captured as header i says (SampleBlock::_stCaptured),
    // and pushes it onto the queue. A WinException (no memory) is caught here: the block is
    // dropped, the ring goes on. Returns false when dropped.
    bool PushBlock(const void* pData, uint32_t n, int i);
    // Prepares buffer b (kFramesPerBuffer frames, dwUser = b) and adds it to the device.
    void GiveBuffer(int b);
    // Hands buffer _iNextBuffer back to the device and advances _iNextBuffer.
    void HandBackNext();
    // Reports a failed open or start of the device with its name and the cause.
    void ReportStartFailure(uint32_t result);
    // Traces text and hands it to the error reporter.
    void Report(const QString& text);
    // Unprepares header i when it recorded anything; true when it is full (a block follows).
    bool TakeBack(int i);
    // Bytes of one buffer in the capture format.
    uint32_t BufferBytes() const { return kFramesPerBuffer * _wfx.nBlockAlign; }

    WaveInApi& _waveIn;

private:
    // Sets the capture format for nChannels channels at rate hertz.
    void SetFormat(int nChannels, uint32_t rate);

    const int _nWantedChannels;                 // as constructed
    uint32_t _iSampleRate = kDefaultSampleRate; // hertz
    WaveFormat _wfx;                            // capture format
    QStringList _vPositions;                    // the channels' positions as the layer names them
    QString _strNote;                           // channels left out, for SourceFormat::_strNote
    uint32_t _DeviceId = 0;                     // waveform-audio input device index
    HWaveIn _hWaveIn = 0;                       // the open device
    std::atomic<bool> _bRecording{false};       // the device records
    int32_t _iNextBuffer = 0;                   // buffer to hand to the device next
    WaveHdr _hdr[kBuffers];                     // dwUser holds the buffer's index
    // The buffers of the ring, each with room for kFramesPerBuffer frames of the most channels.
    uint8_t _buffer[kBuffers][kFramesPerBuffer * SourceFormat::kMaxChannels * 2];

    SampleBlockQueue* _pQueue = nullptr; // from Start until Stop
    BlockAllocator _pfnAllocate;
    std::function<void(int ms)> _sleep;
    ErrorReporter _reportError;
    EventHandler _onEvent;
    QString _strDevice;        // the saved device's name from the last device check (for messages)
    int _nFramesPerSecond = 0; // SetFramesPerSecond's
};
