#pragma once

#include "capture/SampleBlockQueue.h"
#include "platform/audio/WaveInApi.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct SampleBlock;

// The sound server's device as a source of the capture session: records signed 16-bit PCM from
// one waveform-audio input device into a ring of three 2048-byte buffers and turns every full
// buffer into one sample block (its frames as recorded, channels interleaved) on the queue it was
// given, for the analysis worker. This class records two channels; QorSoundCardMono, the one the
// program uses, records one.
//
// The ring: buffers 0 and 1 go to the device at start, 2 is spare. Each full buffer that comes
// back hands the spare one back (completion of 0 hands back 2, of 1 hands back 0, of 2 hands back
// 1, ...), so two buffers are always in the device. A buffer that comes back with fewer than 2048
// bytes yields no block and is not handed back.
//
// Threads: constructor, CheckDevice, StartReading, StopRecording and the destructor on the UI
// thread. ProcessData runs on the device's notification thread (through WaveInCallback) and alone
// touches _hdr, _buffer and _iNextBuffer while recording. _bRecording is the device's state,
// written by the UI thread (the worker has a run flag of its own). The queue locks itself.
// Ownership: the queue (and the blocks pushed onto it) and the WaveIn layer are borrowed and must
// outlive the object.
class QorSoundCard {
public:
    static constexpr uint32_t kBufferBytes = 2048;
    static constexpr int kBuffers = 3;
    static constexpr uint32_t kDefaultSampleRate = 11025;

    // queue: where the blocks go.
    QorSoundCard(WaveInApi& waveIn, SampleBlockQueue& queue);
    // Stops a capture still running (nothing may call back into a destroyed object).
    virtual ~QorSoundCard();
    QorSoundCard(const QorSoundCard&) = delete;
    QorSoundCard& operator=(const QorSoundCard&) = delete;

    // Applies the device chosen by name ("0" = none chosen: returns false at once, changing and
    // showing nothing) and the sample rate (hertz, > 0), then test-opens the device and closes it
    // again. Returns true when it opened; otherwise reports why (SetErrorReporter), except for a
    // device that is not connected while others are: then nothing is opened and nothing reported,
    // and MissingDevice names it until a check finds a device.
    virtual bool CheckDevice(const QString& device, uint32_t sampleRate);
    // The rate to record at from the next start (hertz, > 0), whatever device is chosen. Only
    // while not recording.
    void SetSampleRate(uint32_t sampleRate);
    // The saved device of the last check when it is not connected (no device records in its
    // place); empty otherwise.
    QString MissingDevice() const { return _DeviceId == kNoDevice ? _strDevice : QString(); }
    // The chosen device's own rate as the sound layer reports it (hertz); 0 when it cannot tell
    // or no device is there. UI thread.
    uint32_t NativeRate();

    bool IsRecording() const { return _bRecording.load(); }
    // Hertz: the default rate until a device check applies another.
    uint32_t SampleRate() const { return _iSampleRate; }

    // Sets _bRecording, opens the device with
    // WaveInCallback and starts it with buffers 0 and 1. Returns true when recording runs (or
    // already ran). When the device cannot be opened or started, everything is undone
    // (_bRecording clear), the failure is reported once (SetErrorReporter) with the device's name
    // and the cause, and false is returned.
    bool StartReading();

    // Stops (up to 20 attempts), resets, unprepares the three headers, closes (up to 10 attempts),
    // sleeping 5 ms after each failed attempt, and clears _bRecording last, whatever the results.
    void StopRecording();

    // The most frames a second the displays draw (0: as many as the screen refreshes). A lower
    // rate lets the device deliver the buffers of one frame's time together (DeliveryBuffers),
    // at once while recording. UI thread.
    void SetFramesPerSecond(int framesPerSecond);
    // How many buffers of framesPerBuffer frames at sampleRate the device may deliver together
    // for frames at most framesPerSecond a second: as many as one frame's time holds, at least
    // one; one when framesPerSecond is 0 (or less).
    static uint32_t DeliveryBuffers(uint32_t sampleRate, uint32_t framesPerBuffer,
                                    int framesPerSecond);

    // Notification thread: buffer i came back. See the class comment and the .cpp.
    virtual void ProcessData(int i);

    // Registered with the device; dwInstance is the capture object. Only WIM_DATA is handled.
    static void WaveInCallback(HWaveIn hWaveIn, uint32_t uMsg, uintptr_t dwInstance,
                               uintptr_t dwParam1, uintptr_t dwParam2);

    // For tests: the block allocator (default SampleBlock::Allocate) and the sleep of the stop and
    // close retries (default: the calling thread sleeps). Set only while not recording.
    using BlockAllocator = SampleBlock* (*)(int32_t requested);
    void SetBlockAllocator(BlockAllocator allocate) { _pfnAllocate = allocate; }
    void SetSleep(std::function<void(int ms)> sleep) { _sleep = std::move(sleep); }

    // Where a failure the user must see goes (the device check's texts, each shown once with an
    // error icon by the program's message box). Without one it is only traced. UI thread.
    using ErrorReporter = std::function<void(const QString& text)>;
    void SetErrorReporter(ErrorReporter report) { _reportError = std::move(report); }

    // What the device reports beyond its buffers (layers that can tell: WIM_GONE, WIM_MOVED):
    // the sound server or the source went away (nothing more will be recorded; every buffer has
    // come back), or the server moved the recording to another source. The handler runs on the
    // device's notification thread and must only hand the news on (a queued call). Set only
    // while not recording.
    enum class DeviceEvent { ServerGone, SourceGone, Moved };
    using DeviceEventHandler = std::function<void(DeviceEvent event)>;
    void SetDeviceEventHandler(DeviceEventHandler handler) { _onDeviceEvent = std::move(handler); }
    // What the open device records now, as the layer names it (empty when it cannot tell).
    QString SourceName() { return _waveIn.SourceName(_hWaveIn); }

    // _DeviceId of a saved device that is not there: opening it fails.
    static constexpr uint32_t kNoDevice = 0xFFFFFFFFu;

    uint32_t _iSampleRate = kDefaultSampleRate; // hertz
    WaveFormat _wfx;                            // capture format
    uint32_t _DeviceId = 0;                     // waveform-audio input device index
    HWaveIn _hWaveIn = 0;                       // the open device
    std::atomic<bool> _bRecording{false};       // the device records
    int32_t _iNextBuffer = 0;                   // buffer to hand to the device next
    WaveHdr _hdr[kBuffers];                     // dwUser holds the buffer's index
    uint8_t _buffer[kBuffers][kBufferBytes];

protected:
    // Makes a block of n bytes from pData, captured as header i says (SampleBlock::_stCaptured),
    // and pushes it onto the queue. A WinException (no memory) is caught here: the block is
    // dropped, the ring goes on. Returns false when dropped.
    bool PushBlock(const void* pData, uint32_t n, int i);
    // Prepares buffer b (the whole 2048 bytes, dwUser = b) and adds it to the device.
    void GiveBuffer(int b);
    // Hands buffer _iNextBuffer back to the device and advances _iNextBuffer.
    void HandBackNext();
    // Reports a failed open or start of the device with its name and the cause.
    void ReportStartFailure(uint32_t result);
    // Traces text and hands it to the error reporter.
    void Report(const QString& text);
    // Unprepares header i when it recorded anything; true when it is full (a block follows).
    bool TakeBack(int i);

    WaveInApi& _waveIn;

private:
    SampleBlockQueue& _queue;
    BlockAllocator _pfnAllocate;
    std::function<void(int ms)> _sleep;
    ErrorReporter _reportError;
    DeviceEventHandler _onDeviceEvent;
    QString _strDevice;        // the saved device's name from the last device check (for messages)
    int _nFramesPerSecond = 0; // SetFramesPerSecond's
};
