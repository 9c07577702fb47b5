#pragma once

#include <pulse/pulseaudio.h>

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One connection to a sound server that speaks the PulseAudio protocol (PulseAudio itself, or
// PipeWire's pulse service), for the recording layer above it. It owns a libpulse threaded main
// loop, whose single thread runs every libpulse callback, and a context that is connected on
// demand: after the server went away (or before it ever answered) the next Connect makes a fresh
// context, so a server that comes back is used again without restarting the program.
//
// The context announces us as application "Orvane" with the icon "orvane". We never start a
// server ourselves (no autospawn).
//
// Threads: the loop's lock (Lock) guards the context and every libpulse object made on it. The
// loop thread holds it while it runs callbacks. ConnectLocked, ListSources, WaitLocked and
// RunInLoop are for any thread but the loop's. Ownership: the object owns the loop and the context;
// streams made on the context belong to their makers, who must unref them before the object goes.
class PulseServer {
public:
    // One recordable device: a capture source, or the monitor of an output (sink).
    struct Source {
        QString friendlyName;        // the source's description; "Monitor of <sink description>"
        std::string sourceName;      // the server's name of the source to record
        std::string sinkName;        // for a monitor: the sink's name; empty for a capture source
        pa_channel_map channelMap{}; // the source's own channels
        pa_sample_format_t sampleFormat = PA_SAMPLE_S16NE; // the source's own sample format
        uint32_t rate = 0;                                 // the source's own rate in hertz
    };

    struct Listing {
        std::vector<Source> sources; // the capture sources (monitors left out), then one
                                     // monitor per sink, each group in the server's order
        std::string defaultSink;     // the server's default output; may be empty
    };

    // server: a libpulse server string ("unix:/path/native"), or empty for the one this process
    // would use by default (PULSE_SERVER, the runtime folder). Starts the loop thread; connects
    // nothing yet.
    explicit PulseServer(std::string server = {});
    // Disconnects and stops the loop thread. No stream of the context may remain.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The loop's lock, for the scope of the object; not on the loop thread.
    class Lock {
    public:
        explicit Lock(PulseServer& server);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* _pLoop;
    };

    // The connected context, connecting first when there is none or the last one failed;
    // waits up to kConnectTimeout. Null when the server cannot be reached. Caller holds Lock.
    pa_context* ConnectLocked();
    // The devices, in the order the layer numbers them; nullopt when the server cannot be
    // reached or does not answer in time. Takes the lock.
    std::optional<Listing> ListSources();

    // Why the last connection attempt failed, in libpulse's words ("Connection refused"); empty
    // after a connection that worked. Takes the lock.
    QString ConnectError();

    // Waits (releasing the lock meanwhile) until done() holds, at most timeout; returns done().
    // done is evaluated with the lock held. Anything that changes what done() reads must call
    // Signal. Caller holds Lock.
    bool WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Wakes WaitLocked. Loop thread (or with the lock held).
    void Signal();
    // Runs f on the loop thread, with the lock held there, and returns when it has run; runs it
    // at once when called on the loop thread. Caller does not hold Lock.
    void RunInLoop(const std::function<void()>& f);
    bool InLoopThread() const;

    static constexpr std::chrono::milliseconds kConnectTimeout{3000};
    static constexpr std::chrono::milliseconds kRequestTimeout{3000};

private:
    static void OnContextState(pa_context* pContext, void* pUser);
    void DropContextLocked();

    const std::string _server;
    pa_threaded_mainloop* _pLoop = nullptr; // owned; its thread runs from construction on
    pa_context* _pContext = nullptr;        // owned; guarded by the loop's lock
    QString _connectError;                  // ConnectError's; guarded by the loop's lock
};
