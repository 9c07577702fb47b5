#include "tests/support/ToneClient.h"

#include <jack/jack.h>

#include <cmath>
#include <numbers>

ToneClient::ToneClient(const std::string& server, const std::string& name, std::vector<Tone> tones)
    : _tones(std::move(tones)) {
    jack_status_t status{};
    _client = jack_client_open(name.c_str(),
                               static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                               &status, server.c_str());
    if (!_client)
        return;
    for (size_t k = 0; k < _tones.size(); ++k) {
        const std::string port = "out_" + std::to_string(k + 1);
        _ports.push_back(jack_port_register(_client, port.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput, 0));
    }
    _armed.store(true, std::memory_order_release);
    if (jack_set_process_callback(_client, &ToneClient::Process, this) != 0 ||
        jack_set_xrun_callback(_client, &ToneClient::Xrun, this) != 0 ||
        jack_activate(_client) != 0) {
        jack_client_close(_client);
        _client = nullptr;
    }
}

ToneClient::~ToneClient() {
    if (_client) {
        jack_deactivate(_client);
        jack_client_close(_client);
    }
}

int ToneClient::Process(unsigned nframes, void* arg) noexcept {
    auto* self = static_cast<ToneClient*>(arg);
    if (!self->_armed.load(std::memory_order_acquire))
        return 0;
    const jack_nframes_t start = jack_last_frame_time(self->_client);
    const double rate = jack_get_sample_rate(self->_client);
    for (size_t k = 0; k < self->_ports.size(); ++k) {
        auto* out = static_cast<float*>(jack_port_get_buffer(self->_ports[k], nframes));
        const Tone tone = self->_tones[k];
        // The phase from the frame number modulo one whole number of cycles' worth of frames
        // keeps it exact however long the server runs (the tests' tones are whole hertz).
        for (unsigned i = 0; i < nframes; ++i) {
            const auto n = static_cast<uint64_t>(start + i) % static_cast<uint64_t>(rate);
            out[i] =
                static_cast<float>(tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency *
                                                             double(n) / rate));
        }
    }
    return 0;
}

int ToneClient::Xrun(void* arg) noexcept {
    static_cast<ToneClient*>(arg)->_xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

std::string ToneClient::Name() const {
    return jack_get_client_name(_client);
}
unsigned ToneClient::Rate() const {
    return jack_get_sample_rate(_client);
}
unsigned ToneClient::Period() const {
    return jack_get_buffer_size(_client);
}
bool ToneClient::SetPeriod(unsigned frames) {
    return jack_set_buffer_size(_client, frames) == 0;
}

std::vector<std::string> ToneClient::Ports(const std::string& pattern, bool outputsOnly) const {
    std::vector<std::string> result;
    const char** ports =
        jack_get_ports(_client, pattern.c_str(), nullptr, outputsOnly ? JackPortIsOutput : 0);
    for (const char** p = ports; p && *p; ++p)
        result.emplace_back(*p);
    if (ports)
        jack_free(ports);
    return result;
}

std::vector<std::string> ToneClient::Connections(const std::string& port) const {
    std::vector<std::string> result;
    jack_port_t* p = jack_port_by_name(_client, port.c_str());
    if (!p)
        return result;
    const char** names = jack_port_get_all_connections(_client, p);
    for (const char** n = names; n && *n; ++n)
        result.emplace_back(*n);
    if (names)
        jack_free(names);
    return result;
}

bool ToneClient::Connect(const std::string& from, const std::string& to) {
    return jack_connect(_client, from.c_str(), to.c_str()) == 0;
}

#if defined(__SANITIZE_THREAD__)
// The tone's process callback writes the port buffers that our client's callback reads in the
// same cycle, on another thread of this program. The server orders the two through semaphores in
// shared memory, which ThreadSanitizer cannot see (libjack is not built for it), so it would
// take the graph's own ordering for a race. Only accesses from the tone's callback are excused.
extern "C" const char* __tsan_default_suppressions() {
    return "race:ToneClient::Process\n";
}
#endif
