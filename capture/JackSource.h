#pragma once

#include "capture/SampleSource.h"
#include "platform/jack/JackClient.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

// A JACK client as a source of the capture session: records every audio output of one client of
// the JACK server (the hardware's capture ports being client "system") through our input ports
// "orvane:in_1"…, at the server's rate, and pushes one block of 32-bit float samples, channels
// interleaved, per block the JackClient hands over (a period, or kMaxBlockFrames of a longer
// one), with the capture time of its last sample.
//
// The blocks are made on the JackClient's receiving thread, never in JACK's process callback
// (which only copies into the client's lock-free ring). The server going away is reported once
// as ServerGone, the recorded client leaving as SourceGone; the next Start connects again, to a
// server that runs again.
//
// Threads: every member function on the owner's thread; the blocks and the event handler come
// from the JackClient's receiving thread. Ownership: owns its JackClient; the queue is borrowed
// from Start until Stop returns.
class JackSource final : public SampleSource {
public:
    // client: the JACK client to record, as the server names it. server: the JACK server's name,
    // empty for the default one (JACK_DEFAULT_SERVER, else "default").
    explicit JackSource(QString client, std::string server = {});
    // Stops a recording still running.
    ~JackSource() override;
    JackSource(const JackSource&) = delete;
    JackSource& operator=(const JackSource&) = delete;

    bool Start(SampleBlockQueue& queue) override;
    void Stop() override;
    bool IsRunning() const override { return _jack.Opened(); }
    // While running: what the server gave at Start. Otherwise what the server offers now (one
    // short connection to it): its rate and the client's outputs, at most kMaxChannels; rate 0
    // and one channel when no server answers or the client is not there.
    SourceFormat Format() const override;
    // "JACK: <client>", as the Device list names it.
    QString Name() override;
    void SetEventHandler(EventHandler handler) override { _onEvent = std::move(handler); }
    void SetErrorReporter(ErrorReporter report) override { _reportError = std::move(report); }

    // The JACK client's counters since Start (diagnostics, benchmarks).
    JackClient::Stats GetStats() const { return _jack.GetStats(); }

private:
    // The receiving thread's two calls.
    void OnBlock(const float* const* channels, int nChannels, int frames, int64_t captureNs);
    void OnEvent(const JackClient::Event& event);

    const QString _strClient;
    JackClient _jack;
    EventHandler _onEvent;      // set while not running; called from the receiving thread
    ErrorReporter _reportError; // owner's thread
    SourceFormat _format;       // while running: what Start opened (read by the owner only)
    // Start → receiving thread: where blocks go, and the rate they carry. Set before Open starts
    // the thread (which orders them before its first call); cleared after Close has joined it.
    SampleBlockQueue* _pQueue = nullptr;
    uint32_t _iRate = 0;
    std::atomic<uint64_t> _nDroppedBlocks{0}; // blocks lost to a failed allocation
};
