#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A native JACK client that records the audio outputs of one other JACK client.
//
// Sources: ListSources names every client of the server with audio output ports (the hardware
// capture ports are client "system"), each with those ports as its channels, in the server's
// order. The device list offers each as "JACK: <client>".
//
// Recording: Open registers our input ports "<us>:in_1" … "<us>:in_N" (N = the source's output
// ports, at most kMaxChannels; the rest are left out and counted), activates the client and
// connects in_k to the source's k-th output. We are never exclusive: other clients run on, our
// ports stay visible to a patchbay, and connections made to them by hand are left alone. <us> is
// "orvane", or the name the server gives when that is taken. The server's rate and period are
// the recording's. The server is never started by us.
//
// The process callback copies the N input buffers into a lock-free ring (JackPeriodRing), in
// blocks of at most kMaxBlockFrames frames (a longer period gives several); it allocates
// nothing, takes no lock and makes no system call. A receiving thread of the object drains the
// ring and hands each block to the sink. It never needs a wake-up from the callback: it sleeps
// until the next period is due plus a small margin, counted from when the callback last ran (not
// from the server's smoothed frame times: on a late-running driver such as the dummy one they
// lag reality, and a receiver woken by them woke three or four times a period), and on an early
// wake-up polls again after an eighth of a period.
//
// Capture times: each block carries the steady-clock time (std::chrono::steady_clock,
// nanoseconds) at which its last sample was captured, from the server's frame time of the cycle
// and the capture latency the server reports for our ports, taken as at least one period: a
// source that makes its samples in the cycle counts as captured over the period before it, as
// the hardware's samples are; never later than the block's delivery (the server's clock is
// smoothed over many cycles).
//
// Events (on the receiving thread, after the blocks before them):
//   ServerGone:    the server shut down or dropped us; text has its reason. Said once; no
//                  block follows. Close, then Open again once a server runs.
//   SourceGone:    the recorded client left the server; text names it. Said once. Our ports
//                  stay, silent, and take what a patchbay connects to them.
//   PeriodChanged: the server's period is now value frames.
//   Dropped:       value frames were lost because the receiver fell a ring behind.
//
// Messages: libjack's own texts (such as "Cannot connect to server socket" when no server runs)
// go to the program's trace (DebugTrace), never to stderr; what went wrong reaches the caller in
// ListSources' and Open's own words.
//
// Threads: construction, ListSources, Open, Close and the destructor on one controlling thread
// (the UI thread); Opened and GetStats there or from the sinks. The sink and the event sink run
// on the receiving thread, one call at a time; they must not call Open or Close. Ownership: the
// object owns its JACK client and the receiving thread; the destructor closes.
class JackClient {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr uint32_t kMaxBlockFrames = 1024;

    // One client with audio outputs.
    struct Source {
        std::string client;             // its name, as the server knows it
        std::vector<std::string> ports; // full names of its audio outputs ("client:port")
    };
    struct Listing {
        std::vector<Source> sources;
        uint32_t rate = 0; // the server's sample rate, Hz; 0 when it could not be asked
        std::string error; // why the server could not be asked; empty on success
    };

    // channels[c][0..frames) for c < nChannels: planar samples, full scale ±1; valid during
    // the call only. captureNs: when the block's last sample was captured.
    using Sink = std::function<void(const float* const* channels, int nChannels, int frames,
                                    int64_t captureNs)>;
    enum class EventKind { ServerGone, SourceGone, PeriodChanged, Dropped };
    struct Event {
        EventKind kind;
        uint32_t value = 0; // PeriodChanged: frames per period; Dropped: frames lost
        std::string text;   // ServerGone, SourceGone: what happened, naming server or client
    };
    using EventSink = std::function<void(const Event&)>;

    struct OpenResult {
        std::string error; // why recording did not start, naming server and source; empty: it runs
        uint32_t rate = 0; // the server's sample rate, Hz
        uint32_t period = 0;                  // the server's frames per period
        int channels = 0;                     // N, our input ports
        int channelsLeftOut = 0;              // the source's outputs beyond kMaxChannels
        std::string name;                     // our client's name ("orvane" unless that was taken)
        std::vector<std::string> ports;       // our input ports' full names, in channel order
        std::vector<std::string> sourcePorts; // what each is connected to
        bool ok() const { return error.empty(); }
    };

    // Counters since Open.
    struct Stats {
        uint64_t blocks = 0;        // handed to the sink
        uint64_t wakeups = 0;       // times the receiving thread woke
        uint64_t droppedFrames = 0; // lost to a full ring
    };

    // server: the JACK server's name; empty for the default one (JACK_DEFAULT_SERVER, else
    // "default").
    explicit JackClient(std::string server = {});
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // The server's clients with audio outputs and its rate. Connects a short-lived client of its
    // own; without a server it fails at once (no server is started) and prints nothing.
    Listing ListSources() const;

    // Starts recording from sourceClient (a Source::client), closing a recording first. On
    // failure nothing stays open and no callback runs.
    OpenResult Open(const std::string& sourceClient, Sink sink, EventSink events = {});
    // Stops the callbacks, leaves the server and joins the receiving thread; nothing is called
    // after it returns. Does nothing when not open.
    void Close();
    bool Opened() const;
    Stats GetStats() const;

    // The server name used in messages: the given one, or what the default resolves to.
    std::string ServerName() const;

    class Session;

private:
    std::string _server;
    std::unique_ptr<Session> _session; // the open recording; null when closed
};
