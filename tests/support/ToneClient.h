#pragma once

#include <atomic>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// The tests' signal on a JACK server: a client with one audio output per tone, output k playing
// amplitude[k] · sin(2π · frequency[k] · n / rate) at the server's frame n. It also stands in for
// a patchbay (Ports, Connections, Connect) and for whoever changes the period.
//
// Threads: the test's thread; the server calls the tone generator on its own. Ownership: the
// object owns its JACK client.
class ToneClient {
public:
    struct Tone {
        double frequency; // Hz
        double amplitude; // full scale 1
    };

    // Opens client `name` on server (never starting one) and plays tones on outputs out_1….
    // IsValid tells whether it runs.
    ToneClient(const std::string& server, const std::string& name, std::vector<Tone> tones);
    ~ToneClient();
    ToneClient(const ToneClient&) = delete;
    ToneClient& operator=(const ToneClient&) = delete;

    bool IsValid() const { return _client != nullptr; }
    std::string Name() const;
    unsigned Rate() const;
    unsigned Period() const;
    bool SetPeriod(unsigned frames);

    // Full names of the server's ports matching the regular expression, in the server's order;
    // only the outputs when outputsOnly.
    std::vector<std::string> Ports(const std::string& pattern, bool outputsOnly = false) const;
    // Full names of the ports connected to port.
    std::vector<std::string> Connections(const std::string& port) const;
    bool Connect(const std::string& from, const std::string& to);
    // The server's xruns since the tone began: a late cycle breaks the signal itself.
    unsigned Xruns() const { return _xruns.load(std::memory_order_relaxed); }

private:
    static int Process(unsigned nframes, void* arg) noexcept;
    static int Xrun(void* arg) noexcept;

    jack_client_t* _client = nullptr;
    std::vector<Tone> _tones;         // read by the generator after _armed
    std::vector<jack_port_t*> _ports; // likewise
    std::atomic<bool> _armed{false};  // released once _tones and _ports are set
    std::atomic<unsigned> _xruns{0};  // counted by the server's xrun notice
};
