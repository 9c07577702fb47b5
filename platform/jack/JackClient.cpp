#include "platform/jack/JackClient.h"

#include "platform/core/DebugTrace.h"
#include "platform/jack/JackPeriodRing.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Blocks the ring holds: a second and more at 48 kHz and 1024-frame blocks, so a receiver that
// is held up by a busy machine loses nothing.
constexpr uint32_t kRingSlots = 64;

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// What jack_client_open's status says, for a message.
std::string StatusText(jack_status_t status) {
    if (status & JackServerFailed)
        return "no JACK server answers";
    if (status & JackServerError)
        return "the JACK server could not be talked to";
    if (status & JackVersionError)
        return "the JACK server speaks another protocol version";
    if (status & JackShmFailure)
        return "no shared memory for the JACK client";
    if (status & JackInitFailure)
        return "the JACK client could not be set up";
    return "the JACK server refused the client";
}

// libjack's own messages ("Cannot connect to server socket" when no server runs, which is the
// usual case for a desktop that lists its devices) go to our trace instead of stderr: our
// results say what went wrong in the user's words. Installed once, before the first client.
void TraceLibraryMessage(const char* text) {
    DebugTrace(L"libjack: %s", text ? text : "");
}

void RouteLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&TraceLibraryMessage);
        jack_set_info_function(&TraceLibraryMessage);
    });
}

// A client of our own on server (empty: the default), which the server must not start.
jack_client_t* OpenClient(const std::string& server, const char* name, std::string* pError) {
    RouteLibraryMessages();
    jack_status_t status{};
    const int options = JackNoStartServer | (server.empty() ? 0 : JackServerName);
    jack_client_t* client =
        server.empty()
            ? jack_client_open(name, static_cast<jack_options_t>(options), &status)
            : jack_client_open(name, static_cast<jack_options_t>(options), &status, server.c_str());
    if (!client)
        *pError = StatusText(status);
    return client;
}

// The full names of client's audio outputs, in the server's order.
std::vector<std::string> OutputPorts(jack_client_t* us, const std::string& client) {
    std::vector<std::string> result;
    const char** ports = jack_get_ports(us, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (!ports)
        return result;
    for (const char** p = ports; *p; ++p) {
        const std::string full = *p;
        if (full.size() > client.size() && full.compare(0, client.size(), client) == 0 &&
            full[client.size()] == ':')
            result.push_back(full);
    }
    jack_free(ports);
    return result;
}

} // namespace

// One recording: our JACK client, its ports, the ring and the receiving thread. Everything the
// callbacks read is set before `armed` is released and before activation.
class JackClient::Session {
public:
    Session(jack_client_t* client, std::string server, Sink sink, EventSink events)
        : _client(client), _server(std::move(server)), _sink(std::move(sink)),
          _events(std::move(events)) {}

    std::string Start(const std::string& sourceClient, OpenResult* pResult);
    void Stop();
    Stats GetStats() const {
        return {_blocks.load(std::memory_order_relaxed), _wakeups.load(std::memory_order_relaxed),
                _droppedFrames.load(std::memory_order_relaxed)};
    }

private:
    static int Process(jack_nframes_t nframes, void* arg) noexcept;
    static int BufferSize(jack_nframes_t nframes, void* arg) noexcept;
    static void Latency(jack_latency_callback_mode_t mode, void* arg) noexcept;
    static void Shutdown(jack_status_t code, const char* reason, void* arg) noexcept;
    static void Registration(const char* name, int registered, void* arg) noexcept;
    void Receive();
    void Deliver();
    int64_t ToSteadyNs(jack_time_t usecs) const {
        return static_cast<int64_t>(usecs) * 1000 + _jackToSteadyNs;
    }

    jack_client_t* _client;
    const std::string _server;
    const Sink _sink;
    const EventSink _events;
    // Set up by Start before `armed`; read-only afterwards.
    int _nChannels = 0;
    jack_port_t* _ports[kMaxChannels] = {};
    std::unique_ptr<JackPeriodRing> _ring;
    int64_t _jackToSteadyNs = 0; // steady-clock ns minus JACK's clock in ns
    uint32_t _rate = 0;
    std::string _source; // the client we record

    // The callbacks' state. Each is written by one side; the trade: relaxed where a value
    // a period late does no harm, acquire/release where it hands data over.
    std::atomic<bool> _armed{false};           // Start → callbacks: the fields above are set
    std::atomic<uint64_t> _cycles{0};          // process: cycles run (released at each end)
    std::atomic<jack_time_t> _cycleStartUs{0}; // process: JACK time of the last cycle's start
    std::atomic<jack_time_t> _cycleRanUs{0};   // process: JACK time the callback last ran
    std::atomic<uint32_t> _period{0};          // buffer-size callback: frames per period
    std::atomic<uint32_t> _captureLatency{0};  // latency callback: our ports' capture latency
    std::atomic<uint64_t> _droppedFrames{0};   // process: frames a full ring refused
    std::atomic<bool> _gone{false};            // shutdown: released after _goneReason
    char _goneReason[256] = {};                // shutdown callback's reason, NUL-terminated
    std::atomic<bool> _sourceLeft{false};      // registration callback: the source left

    // The receiver's counters (read by GetStats).
    std::atomic<uint64_t> _blocks{0};
    std::atomic<uint64_t> _wakeups{0};

    std::mutex _wakeMutex;         // guards _stop; the callbacks never take it
    std::condition_variable _wake; // Stop wakes the receiver early
    bool _stop = false;
    std::thread _receiver;
};

int JackClient::Session::Process(jack_nframes_t nframes, void* arg) noexcept {
    auto* self = static_cast<Session*>(arg);
    if (!self->_armed.load(std::memory_order_acquire))
        return 0;
    const float* in[kMaxChannels];
    for (int c = 0; c < self->_nChannels; ++c)
        in[c] = static_cast<const float*>(jack_port_get_buffer(self->_ports[c], nframes));
    const jack_nframes_t cycleStart = jack_last_frame_time(self->_client);
    self->_cycleStartUs.store(jack_frames_to_time(self->_client, cycleStart),
                              std::memory_order_relaxed);
    self->_cycleRanUs.store(jack_get_time(), std::memory_order_relaxed);
    // Sample i of the buffer was captured at frame cycleStart − latency + i, the latency being at
    // least the period: data that a client made in this cycle is as new as the hardware's.
    const jack_nframes_t latency =
        std::max(self->_captureLatency.load(std::memory_order_relaxed), nframes);
    const jack_nframes_t first = cycleStart - latency;
    for (jack_nframes_t done = 0; done < nframes;) {
        const jack_nframes_t n = std::min<jack_nframes_t>(nframes - done, kMaxBlockFrames);
        const int64_t lastUs =
            static_cast<int64_t>(jack_frames_to_time(self->_client, first + done + n - 1));
        if (!self->_ring->Push(in, n, lastUs)) {
            self->_droppedFrames.fetch_add(nframes - done, std::memory_order_relaxed);
            break;
        }
        for (int c = 0; c < self->_nChannels; ++c)
            in[c] += n;
        done += n;
    }
    self->_cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

int JackClient::Session::BufferSize(jack_nframes_t nframes, void* arg) noexcept {
    static_cast<Session*>(arg)->_period.store(nframes, std::memory_order_relaxed);
    return 0;
}

void JackClient::Session::Latency(jack_latency_callback_mode_t mode, void* arg) noexcept {
    auto* self = static_cast<Session*>(arg);
    if (mode != JackCaptureLatency || !self->_armed.load(std::memory_order_acquire))
        return;
    jack_latency_range_t range{};
    jack_port_get_latency_range(self->_ports[0], JackCaptureLatency, &range);
    self->_captureLatency.store(range.max, std::memory_order_relaxed);
}

void JackClient::Session::Registration(const char* name, int registered, void* arg) noexcept {
    auto* self = static_cast<Session*>(arg);
    if (!registered && self->_armed.load(std::memory_order_acquire) && self->_source == name)
        self->_sourceLeft.store(true, std::memory_order_relaxed);
}

// Runs like a signal handler: it copies the reason by hand and raises the flag.
void JackClient::Session::Shutdown(jack_status_t, const char* reason, void* arg) noexcept {
    auto* self = static_cast<Session*>(arg);
    if (self->_gone.load(std::memory_order_relaxed))
        return;
    size_t i = 0;
    for (; reason && reason[i] && i + 1 < sizeof self->_goneReason; ++i)
        self->_goneReason[i] = reason[i];
    self->_goneReason[i] = '\0';
    self->_gone.store(true, std::memory_order_release);
}

std::string JackClient::Session::Start(const std::string& sourceClient, OpenResult* pResult) {
    const std::vector<std::string> sourcePorts = OutputPorts(_client, sourceClient);
    if (sourcePorts.empty())
        return "the JACK client " + Quoted(sourceClient) + " has no audio outputs on server " +
               Quoted(_server);
    _source = sourceClient;
    _nChannels = std::min<int>(static_cast<int>(sourcePorts.size()), kMaxChannels);
    pResult->channelsLeftOut = static_cast<int>(sourcePorts.size()) - _nChannels;
    for (int c = 0; c < _nChannels; ++c) {
        const std::string name = "in_" + std::to_string(c + 1);
        _ports[c] =
            jack_port_register(_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!_ports[c])
            return "the JACK server " + Quoted(_server) + " refused our port " + Quoted(name);
    }
    _ring = std::make_unique<JackPeriodRing>(_nChannels, kMaxBlockFrames, kRingSlots);
    _rate = jack_get_sample_rate(_client);
    _period.store(jack_get_buffer_size(_client), std::memory_order_relaxed);
    // JACK's clock is the monotonic one on Linux; measuring the difference keeps the times right
    // should it not be. The smallest of a few readings is the one least disturbed.
    int64_t best = INT64_MAX;
    for (int i = 0; i < 5; ++i) {
        const int64_t before = SteadyNowNs();
        const int64_t jackNs = static_cast<int64_t>(jack_get_time()) * 1000;
        const int64_t after = SteadyNowNs();
        if (after - before < best) {
            best = after - before;
            _jackToSteadyNs = (before + after) / 2 - jackNs;
        }
    }
    if (jack_set_process_callback(_client, &Session::Process, this) != 0 ||
        jack_set_buffer_size_callback(_client, &Session::BufferSize, this) != 0 ||
        jack_set_latency_callback(_client, &Session::Latency, this) != 0 ||
        jack_set_client_registration_callback(_client, &Session::Registration, this) != 0)
        return "the JACK server " + Quoted(_server) + " refused our callbacks";
    jack_on_info_shutdown(_client, &Session::Shutdown, this);
    _armed.store(true, std::memory_order_release);
    _receiver = std::thread([this] { Receive(); });
    if (jack_activate(_client) != 0)
        return "the JACK server " + Quoted(_server) + " did not activate our client";
    for (int c = 0; c < _nChannels; ++c) {
        const int rc = jack_connect(_client, sourcePorts[c].c_str(), jack_port_name(_ports[c]));
        if (rc != 0 && rc != EEXIST)
            return "the JACK server " + Quoted(_server) + " did not connect " +
                   Quoted(sourcePorts[c]) + " to us";
        pResult->ports.push_back(jack_port_name(_ports[c]));
        pResult->sourcePorts.push_back(sourcePorts[c]);
    }
    pResult->rate = _rate;
    pResult->period = _period.load(std::memory_order_relaxed);
    pResult->channels = _nChannels;
    pResult->name = jack_get_client_name(_client);
    return {};
}

void JackClient::Session::Stop() {
    if (_client)
        jack_deactivate(_client);
    // The callbacks have ended; this acquire orders their last writes before what follows.
    _cycles.load(std::memory_order_acquire);
    _armed.store(false, std::memory_order_relaxed);
    if (_receiver.joinable()) {
        {
            std::lock_guard lock(_wakeMutex);
            _stop = true;
        }
        _wake.notify_one();
        _receiver.join();
    }
    if (_client)
        jack_client_close(_client);
    _client = nullptr;
}

void JackClient::Session::Deliver() {
    JackPeriodRing::Block block;
    // The server's times are smoothed over many cycles; a cycle that began early can place its
    // last sample a little after this moment, which cannot be: the block is here.
    const int64_t now = SteadyNowNs();
    while (_ring->Front(&block)) {
        if (_sink)
            _sink(block.channels, _nChannels, static_cast<int>(block.frames),
                  std::min(ToSteadyNs(static_cast<jack_time_t>(block.stamp)), now));
        _ring->Pop();
        _blocks.fetch_add(1, std::memory_order_relaxed);
    }
}

void JackClient::Session::Receive() {
    uint32_t period = _period.load(std::memory_order_relaxed);
    uint64_t dropped = 0;
    bool goneSaid = false;
    bool leftSaid = false;
    std::unique_lock lock(_wakeMutex);
    while (!_stop) {
        lock.unlock();
        _wakeups.fetch_add(1, std::memory_order_relaxed);
        Deliver();
        const uint64_t droppedNow = _droppedFrames.load(std::memory_order_relaxed);
        if (droppedNow != dropped && _events)
            _events({EventKind::Dropped, static_cast<uint32_t>(droppedNow - dropped), {}});
        dropped = droppedNow;
        const uint32_t periodNow = _period.load(std::memory_order_relaxed);
        if (periodNow != period && _events)
            _events({EventKind::PeriodChanged, periodNow, {}});
        period = periodNow;
        if (!leftSaid && _sourceLeft.load(std::memory_order_relaxed)) {
            leftSaid = true;
            if (_events)
                _events(
                    {EventKind::SourceGone, 0,
                     "the JACK client " + Quoted(_source) + " left the server " + Quoted(_server)});
        }
        if (!goneSaid && _gone.load(std::memory_order_acquire)) {
            Deliver();
            goneSaid = true;
            if (_events)
                _events({EventKind::ServerGone, 0,
                         "the JACK server " + Quoted(_server) + " stopped" +
                             (_goneReason[0] ? ": " + std::string(_goneReason) : std::string())});
        }
        lock.lock();
        if (goneSaid) {
            _wake.wait(lock, [this] { return _stop; });
            break;
        }
        // The next cycle runs about one period after the last one ran; wake a little later, or
        // an eighth of a period from now if that time has passed (no cycle yet, or this one
        // late).
        const int64_t periodNs = int64_t(period) * 1'000'000'000 / std::max<uint32_t>(_rate, 1);
        const int64_t margin = std::max<int64_t>(periodNs / 8, 1'000'000);
        const jack_time_t lastStart = _cycleRanUs.load(std::memory_order_relaxed);
        const int64_t now = SteadyNowNs();
        int64_t due = lastStart ? ToSteadyNs(lastStart) + periodNs + margin : 0;
        if (due <= now)
            due = now + periodNs / 8;
        due = std::min(due, now + periodNs);
        _wake.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(due)),
                         [this] { return _stop; });
    }
}

JackClient::JackClient(std::string server) : _server(std::move(server)) {}

JackClient::~JackClient() {
    Close();
}

std::string JackClient::ServerName() const {
    if (!_server.empty())
        return _server;
    const char* env = std::getenv("JACK_DEFAULT_SERVER");
    return env && *env ? env : "default";
}

JackClient::Listing JackClient::ListSources() const {
    Listing listing;
    jack_client_t* client = OpenClient(_server, "orvane-list", &listing.error);
    if (!client) {
        listing.error = ServerName() + ": " + listing.error;
        return listing;
    }
    listing.rate = jack_get_sample_rate(client);
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (const char** p = ports; p && *p; ++p) {
        jack_port_t* port = jack_port_by_name(client, *p);
        if (!port)
            continue;
        const std::string full = *p;
        const std::string shortName = jack_port_short_name(port);
        if (full.size() <= shortName.size())
            continue;
        const std::string owner = full.substr(0, full.size() - shortName.size() - 1);
        auto it = std::find_if(listing.sources.begin(), listing.sources.end(),
                               [&](const Source& s) { return s.client == owner; });
        if (it == listing.sources.end())
            it = listing.sources.insert(listing.sources.end(), Source{owner, {}});
        it->ports.push_back(full);
    }
    if (ports)
        jack_free(ports);
    jack_client_close(client);
    return listing;
}

JackClient::OpenResult JackClient::Open(const std::string& sourceClient, Sink sink,
                                        EventSink events) {
    Close();
    OpenResult result;
    std::string error;
    jack_client_t* client = OpenClient(_server, "orvane", &error);
    if (!client) {
        result.error = "Cannot record " + Quoted(sourceClient) + " from JACK server " +
                       Quoted(ServerName()) + ": " + error;
        return result;
    }
    auto session =
        std::make_unique<Session>(client, ServerName(), std::move(sink), std::move(events));
    error = session->Start(sourceClient, &result);
    if (!error.empty()) {
        session->Stop();
        result = OpenResult{};
        result.error = "Cannot record " + Quoted(sourceClient) + ": " + error;
        return result;
    }
    _session = std::move(session);
    return result;
}

void JackClient::Close() {
    if (!_session)
        return;
    _session->Stop();
    _session.reset();
}

bool JackClient::Opened() const {
    return _session != nullptr;
}

JackClient::Stats JackClient::GetStats() const {
    return _session ? _session->GetStats() : Stats{};
}
