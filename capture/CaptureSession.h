#pragma once

#include "capture/AnalysisWorker.h"
#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlockQueue.h"
#include "capture/SampleSource.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/SpectrumAnalyser.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class ScopeTarget;
class WaveInApi;

// Capture as one object: the source that records (the sound server's device until another
// source is opened: a JACK client, an audio file), the queue its blocks go to, the analysis and
// its options, and the worker that hands every result to a target as a SpectrumRecord. The shell
// drives it through these calls and touches nothing inside.
//
// Values come in as values and are checked here, once: the device and rate at the device check,
// the analysis options when set. Results carry their own rate, size and channel
// (SpectrumRecord); nothing downstream reads them from anywhere else.
//
// Start and stop: Start starts the source and then the worker; Stop stops the source and then
// joins the worker, so that no result arrives after Stop returns. The source's own recording
// state is not the worker's run flag: the worker runs from Start to Stop.
//
// Threads: every call on the UI thread, except SetTarget and SetOptions, which any thread may
// make (they reach the worker from its next block on). The target is called on the worker
// thread. Ownership: the session owns sources, queue, analyser and worker; the WaveIn layer is
// borrowed and must outlive it; a target must stay alive until replaced or the session stopped.
class CaptureSession {
public:
    using ErrorReporter = SampleSource::ErrorReporter;
    using DeviceEvent = SampleSource::Event;
    using DeviceEventHandler = SampleSource::EventHandler;

    // Records from the sound server's device on waveIn until Open hands it another source.
    explicit CaptureSession(WaveInApi& waveIn);
    // Stops a capture still running.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // The device check, which makes the sound server's device the source again: sampleRate is the
    // rate to record at in hertz (applied whatever the device; 0 or less gives the default rate),
    // device the saved choice ("0" = none chosen: returns false at once, the device unchanged and
    // nothing shown). Test-opens the device and reports why it cannot open (SetErrorReporter),
    // except a saved device that is not connected (MissingDevice). True when it opened. Only
    // while not recording.
    bool CheckDevice(const QString& device, int sampleRate);
    // Records from source (not null) from the next Start on, with the session's error reporter
    // and event handler; the session owns it. Only while not recording.
    void Open(std::unique_ptr<SampleSource> source);
    // The saved device of the last check when it is not connected, else empty: Start would
    // record nothing, the user must choose another.
    QString MissingDevice() const { return _device.MissingDevice(); }
    // The chosen device's own rate in hertz; 0 when the sound layer cannot tell.
    uint32_t NativeRate() { return _device.NativeRate(); }
    // Starts the source, then the worker. False, with the failure reported, when the source could
    // not start (the worker then does not run). True when already recording.
    bool Start();
    // Stops the source, then joins the worker (results a target holds are shown first).
    void Stop();
    bool IsRecording() const;
    // True from a successful Start until Stop.
    bool IsAnalysing() const { return _worker.IsRunning(); }
    // The frames received since Start (any thread).
    uint64_t FramesReceived() const { return _worker.FramesTaken(); }
    // Blocks recorded and not yet analysed (diagnostics; stale as soon as it returns).
    int32_t QueuedBlocks() const { return _queue.Count(); }

    // What the source delivers (its rate, channels and their names).
    SourceFormat Format() const { return _pSource->Format(); }
    // The rate the source records at (hertz): for the device, the default until a device check
    // applies another.
    uint32_t SampleRate() const { return _pSource->Format()._iSampleRate; }

    // The analysis's options, clamped here; the worker applies them from its next block on.
    void SetOptions(const AnalysisOptions& options);
    const AnalysisOptions& Options() const { return _options; }
    // Which channels are analysed (ChannelChoice; Mix by default), clamped here; from the next
    // block on. A choice the source's channels cannot give (channel 3 of two, mid or side of
    // one) is analysed as the mix, and the records say so (SpectrumRecord::_iChannel).
    void SetChannel(ChannelChoice choice);
    ChannelChoice Channel() const { return _channel; }
    // Forgets held peaks and averages from the next block on. Any thread.
    void RequestClear() { _mailbox.RequestClear(); }
    // Where results go; nullptr = nowhere. Any thread.
    void SetTarget(ScopeTarget* pTarget) { _worker.SetTarget(pTarget); }
    // What sees every block the source delivers, before the analysis (a recording); nullptr =
    // nothing. Only while not recording; pSink must stay alive until replaced or Stop.
    void SetBlockSink(BlockSink* pSink) { _worker.SetSink(pSink); }

    // The most frames a second the displays draw (0: as many as the screen shows).
    void SetFramesPerSecond(int framesPerSecond);
    void SetErrorReporter(ErrorReporter report);
    // See SampleSource::SetEventHandler. Only while not recording.
    void SetDeviceEventHandler(DeviceEventHandler handler);
    // What the source records now, in the user's words (empty when it cannot tell).
    QString SourceName() { return _pSource->Name(); }

    // The analysis as it stands: its options and latest result. UI thread, only while not
    // recording (the worker owns it while it runs).
    const SpectrumAnalyser& Analysis() const { return _analyser; }
    // The analyses the chosen channels gave, in order: with All, one per channel of the source
    // (channel n at n - 1); otherwise the one analysis. Same threads as Analysis.
    std::vector<const SpectrumAnalyser*> Analyses() const;

private:
    SampleBlockQueue _queue;
    AnalysisOptionsMailbox _mailbox;
    SpectrumAnalyser _analyser{&_mailbox};
    AnalysisOptions _options; // as last set, clamped
    ErrorReporter _reportError;
    DeviceEventHandler _onEvent;
    int _nFramesPerSecond = 0;
    QorSoundCardMono _device;                             // the source until another is opened
    std::unique_ptr<SampleSource> _pOpened;               // the source Open handed over, if any
    SampleSource* _pSource = &_device;                    // _device or _pOpened; pushes onto _queue
    ChannelChoice _channel;                               // as last set, clamped
    AnalysisWorker _worker{_queue, _analyser, &_mailbox}; // joined first
};
