// The JACK client against a real jackd: the private server scripts/test.sh starts (named by
// JACK_DEFAULT_SERVER), with a tone client of the tests as the signal. The shutdown test runs a
// server of its own, which it stops and starts again.

#include "platform/jack/JackClient.h"
#include "tests/support/ToneClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string TestServer() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name ? name : "";
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// What the sinks of an open client received; the test thread reads it, the receiving thread
// fills it.
class Collector {
public:
    struct Block {
        int channels;
        int frames;
        int64_t captureNs;
        int64_t arrivedNs;
    };

    JackClient::Sink Sink() {
        return [this](const float* const* ch, int n, int frames, int64_t captureNs) {
            const int64_t arrived = NowNs();
            std::lock_guard lock(_mutex);
            if (_samples.size() < size_t(n))
                _samples.resize(n);
            for (int c = 0; c < n; ++c)
                _samples[c].insert(_samples[c].end(), ch[c], ch[c] + frames);
            _blocks.push_back({n, frames, captureNs, arrived});
            _changed.notify_all();
        };
    }
    JackClient::EventSink Events() {
        return [this](const JackClient::Event& e) {
            std::lock_guard lock(_mutex);
            _events.push_back(e);
            _changed.notify_all();
        };
    }

    // Waits up to 10 s until pred(*this) holds; pred runs under the lock, so it reads the members
    // and calls only the ...Locked helpers. False if it never held.
    bool WaitUntil(const std::function<bool(const Collector&)>& pred) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, 10s, [&] { return pred(*this); });
    }
    bool WaitForFrames(size_t frames) {
        return WaitUntil([frames](const Collector& c) {
            return !c._samples.empty() && c._samples[0].size() >= frames;
        });
    }
    bool WaitForEvent(JackClient::EventKind kind) {
        return WaitUntil([kind](const Collector& c) { return c.CountLocked(kind) > 0; });
    }
    // Waits until the last event of kind carries value.
    bool WaitForEvent(JackClient::EventKind kind, uint32_t value) {
        return WaitUntil([kind, value](const Collector& c) {
            for (auto e = c._events.rbegin(); e != c._events.rend(); ++e)
                if (e->kind == kind)
                    return e->value == value;
            return false;
        });
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _samples.clear();
        _blocks.clear();
    }
    std::vector<std::vector<float>> Samples() const {
        std::lock_guard lock(_mutex);
        return _samples;
    }
    std::vector<Block> Blocks() const {
        std::lock_guard lock(_mutex);
        return _blocks;
    }
    std::vector<JackClient::Event> Events(JackClient::EventKind kind) const {
        std::lock_guard lock(_mutex);
        std::vector<JackClient::Event> result;
        for (const auto& e : _events)
            if (e.kind == kind)
                result.push_back(e);
        return result;
    }

private:
    size_t CountLocked(JackClient::EventKind kind) const {
        size_t n = 0;
        for (const auto& e : _events)
            n += e.kind == kind;
        return n;
    }

    mutable std::mutex _mutex; // guards everything below
    std::condition_variable _changed;
    std::vector<std::vector<float>> _samples; // per channel, every frame received
    std::vector<Block> _blocks;
    std::vector<JackClient::Event> _events;
};

// The amplitude of the sine at frequency in x (rate Hz), from a direct projection on sine and
// cosine; x must hold a whole number of its cycles.
double Amplitude(const std::vector<float>& x, double frequency, double rate) {
    double re = 0, im = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double phase = 2 * std::numbers::pi * frequency * double(n) / rate;
        re += x[n] * std::cos(phase);
        im += x[n] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(x.size());
}

// What is left of x after taking away the sine at frequency fitted to it, as an RMS value.
double ResidualRms(const std::vector<float>& x, double frequency, double rate) {
    double re = 0, im = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double phase = 2 * std::numbers::pi * frequency * double(n) / rate;
        re += x[n] * std::cos(phase);
        im += x[n] * std::sin(phase);
    }
    re *= 2 / double(x.size());
    im *= 2 / double(x.size());
    double sum = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double phase = 2 * std::numbers::pi * frequency * double(n) / rate;
        const double e = x[n] - (re * std::cos(phase) + im * std::sin(phase));
        sum += e * e;
    }
    return std::sqrt(sum / double(x.size()));
}

class JackClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestServer().empty())
            << "JACK_DEFAULT_SERVER names no private server (scripts/test.sh starts one)";
    }
    void TearDown() override { _jack.Close(); }

    JackClient _jack; // on the default server: JACK_DEFAULT_SERVER
    Collector _got;
};

TEST_F(JackClientTest, ListsEveryClientWithAudioOutputsAndItsPorts) {
    ToneClient tone(TestServer(), "tone", {{1000, 0.5}, {3000, 0.25}});
    ASSERT_TRUE(tone.IsValid());
    ASSERT_TRUE(_jack.Open(tone.Name(), _got.Sink()).ok());

    const JackClient::Listing listing = _jack.ListSources();
    ASSERT_EQ(listing.error, "");
    std::vector<std::string> clients;
    for (const auto& s : listing.sources) {
        clients.push_back(s.client);
        // Every listed port is an output of the client the listing gives it to.
        EXPECT_EQ(s.ports, tone.Ports("^" + s.client + ":", true)) << s.client;
    }
    // The dummy driver's capture ports, the tone; not our own client, which has inputs only.
    EXPECT_EQ(clients, (std::vector<std::string>{"system", tone.Name()}));
    EXPECT_EQ(listing.sources[0].ports,
              (std::vector<std::string>{"system:capture_1", "system:capture_2"}));
}

TEST_F(JackClientTest, ToneOfEachOutputArrivesOnItsChannelWithItsLevelAndFrequency) {
    const std::vector<ToneClient::Tone> tones = {{1000, 0.5}, {3000, 0.25}};
    ToneClient tone(TestServer(), "tone", tones);
    ASSERT_TRUE(tone.IsValid());
    const JackClient::OpenResult opened = _jack.Open(tone.Name(), _got.Sink(), _got.Events());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.rate, tone.Rate());
    EXPECT_EQ(opened.period, tone.Period());
    EXPECT_EQ(opened.channels, 2);
    EXPECT_EQ(opened.channelsLeftOut, 0);
    EXPECT_EQ(opened.ports,
              (std::vector<std::string>{opened.name + ":in_1", opened.name + ":in_2"}));
    EXPECT_EQ(opened.sourcePorts,
              (std::vector<std::string>{tone.Name() + ":out_1", tone.Name() + ":out_2"}));

    // Periods that ran before both connections were made hold silence, and a window with an
    // xrun of the server in it is broken by the machine, not the client: a window is taken again
    // (up to ten times) until one holds both tones whole; the last one taken is checked.
    ASSERT_TRUE(_got.WaitForFrames(2 * opened.period));
    const size_t window = opened.rate / 10; // 100 ms: whole cycles of both tones
    const auto whole = [&](const std::vector<float>& x, size_t c) {
        return std::abs(20 * std::log10(Amplitude(x, tones[c].frequency, opened.rate) /
                                        tones[c].amplitude)) < 0.001 &&
               Amplitude(x, tones[1 - c].frequency, opened.rate) < 1e-5 &&
               ResidualRms(x, tones[c].frequency, opened.rate) < 1e-5;
    };
    std::vector<std::vector<float>> samples;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const unsigned xruns = tone.Xruns();
        _got.Clear();
        ASSERT_TRUE(_got.WaitForFrames(window));
        samples = _got.Samples();
        ASSERT_EQ(samples.size(), 2u);
        bool clean = tone.Xruns() == xruns;
        for (size_t c = 0; c < 2 && clean; ++c)
            clean = whole(std::vector<float>(samples[c].begin(), samples[c].begin() + window), c);
        if (clean)
            break;
    }
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<float> x(samples[c].begin(), samples[c].begin() + window);
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        EXPECT_NEAR(
            20 * std::log10(Amplitude(x, tones[c].frequency, opened.rate) / tones[c].amplitude), 0,
            0.001);
        EXPECT_LT(Amplitude(x, tones[1 - c].frequency, opened.rate), 1e-5);
        // Nothing but that sine: the frequency is the tone's and no sample is lost or repeated.
        EXPECT_LT(ResidualRms(x, tones[c].frequency, opened.rate), 1e-5);
    }

    // Each block's capture time: at or before its arrival, later than the block before, and
    // the blocks a period apart (in the median: the server's clock estimate wanders while the
    // machine is loaded, a block's frames do not).
    const auto blocks = _got.Blocks();
    ASSERT_GE(blocks.size(), 3u);
    std::vector<double> periods; // each step's capture time over its block's time at the rate
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].channels, 2);
        EXPECT_LE(blocks[i].captureNs, blocks[i].arrivedNs);
        EXPECT_GT(blocks[i].captureNs, blocks[i].arrivedNs - 1'000'000'000);
        if (i > 0) {
            EXPECT_GT(blocks[i].captureNs, blocks[i - 1].captureNs);
            periods.push_back(double(blocks[i].captureNs - blocks[i - 1].captureNs) /
                              (1e9 * blocks[i].frames / opened.rate));
        }
    }
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2),
                     periods.end());
    EXPECT_NEAR(periods[periods.size() / 2], 1.0, 0.1);
    EXPECT_EQ(_jack.GetStats().droppedFrames, 0u);
    RecordProperty("wakeups_per_block",
                   std::to_string(double(_jack.GetStats().wakeups) /
                                  double(std::max<uint64_t>(_jack.GetStats().blocks, 1))));
}

TEST_F(JackClientTest, OutputsBeyondEightAreLeftOut) {
    std::vector<ToneClient::Tone> tones;
    for (int k = 0; k < 10; ++k)
        tones.push_back({100.0 * (k + 1), 0.1});
    ToneClient tone(TestServer(), "ten", tones);
    ASSERT_TRUE(tone.IsValid());
    const JackClient::OpenResult opened = _jack.Open(tone.Name(), _got.Sink());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.channels, JackClient::kMaxChannels);
    EXPECT_EQ(opened.channelsLeftOut, 2);
    EXPECT_EQ(opened.sourcePorts.back(), tone.Name() + ":out_8");
    ASSERT_TRUE(_got.WaitForFrames(1));
    EXPECT_EQ(_got.Blocks().front().channels, JackClient::kMaxChannels);
}

TEST_F(JackClientTest, PatchbaySeesOurPortsAndConnectionsMadeByHandStay) {
    ToneClient tone(TestServer(), "tone", {{1000, 0.5}, {3000, 0.25}});
    ASSERT_TRUE(tone.IsValid());
    const JackClient::OpenResult opened = _jack.Open(tone.Name(), _got.Sink(), _got.Events());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(tone.Ports("^" + opened.name + ":"), opened.ports);
    EXPECT_EQ(tone.Connections(opened.ports[0]),
              (std::vector<std::string>{tone.Name() + ":out_1"}));

    ASSERT_TRUE(tone.Connect("system:capture_1", opened.ports[1]));
    ASSERT_TRUE(_got.WaitForFrames(4 * opened.period));
    // A period change on the way: blocks follow the new period, or split a long one.
    ASSERT_TRUE(tone.SetPeriod(256));
    ASSERT_TRUE(_got.WaitForEvent(JackClient::EventKind::PeriodChanged, 256));
    _got.Clear();
    ASSERT_TRUE(_got.WaitForFrames(4 * 256));
    for (const auto& b : _got.Blocks())
        EXPECT_EQ(b.frames, 256);
    ASSERT_TRUE(tone.SetPeriod(2048));
    ASSERT_TRUE(_got.WaitForEvent(JackClient::EventKind::PeriodChanged, 2048));
    _got.Clear();
    ASSERT_TRUE(_got.WaitForFrames(4 * 2048));
    for (const auto& b : _got.Blocks())
        EXPECT_EQ(b.frames, int(JackClient::kMaxBlockFrames));
    EXPECT_TRUE(tone.SetPeriod(opened.period));

    const auto in2 = tone.Connections(opened.ports[1]);
    EXPECT_NE(std::find(in2.begin(), in2.end(), "system:capture_1"), in2.end());
    EXPECT_NE(std::find(in2.begin(), in2.end(), tone.Name() + ":out_2"), in2.end());
    EXPECT_EQ(_jack.GetStats().droppedFrames, 0u);
}

TEST_F(JackClientTest, SourceLeavingIsReportedOnceAndRecordingGoesOn) {
    std::optional<ToneClient> tone;
    tone.emplace(TestServer(), "leaving", std::vector<ToneClient::Tone>{{1000, 0.5}});
    ASSERT_TRUE(tone->IsValid());
    const std::string name = tone->Name();
    const JackClient::OpenResult opened = _jack.Open(name, _got.Sink(), _got.Events());
    ASSERT_TRUE(opened.ok()) << opened.error;
    ASSERT_TRUE(_got.WaitForFrames(opened.period));
    tone.reset();
    ASSERT_TRUE(_got.WaitForEvent(JackClient::EventKind::SourceGone));
    _got.Clear();
    ASSERT_TRUE(_got.WaitForFrames(2 * opened.period)); // silence, but the blocks go on
    const auto left = _got.Events(JackClient::EventKind::SourceGone);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].text.find("\"" + name + "\""), std::string::npos) << left[0].text;
    EXPECT_TRUE(_got.Events(JackClient::EventKind::ServerGone).empty());
}

TEST_F(JackClientTest, FailuresNameTheSourceAndTheServer) {
    const JackClient::OpenResult noSuchClient = _jack.Open("nobody-here", _got.Sink());
    EXPECT_FALSE(noSuchClient.ok());
    EXPECT_NE(noSuchClient.error.find("\"nobody-here\""), std::string::npos) << noSuchClient.error;
    EXPECT_FALSE(_jack.Opened());

    JackClient absent("orvane-no-such-server");
    const JackClient::OpenResult noServer = absent.Open("system", _got.Sink());
    EXPECT_FALSE(noServer.ok());
    EXPECT_NE(noServer.error.find("\"orvane-no-such-server\""), std::string::npos)
        << noServer.error;
    EXPECT_NE(noServer.error.find("no JACK server answers"), std::string::npos) << noServer.error;
    // Asking a server that does not run is the usual case for a desktop: libjack says nothing.
    testing::internal::CaptureStderr();
    const JackClient::Listing listing = absent.ListSources();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(listing.sources.empty());
    EXPECT_NE(listing.error.find("orvane-no-such-server"), std::string::npos) << listing.error;
}

// A server of the test's own, through scripts/jack.sh.
class OwnServer {
public:
    explicit OwnServer(std::string name) : _name(std::move(name)) {}
    ~OwnServer() { Stop(); }
    bool Start() { return Script("start"); }
    bool Stop() { return Script("stop"); }
    const std::string& Name() const { return _name; }

private:
    bool Script(const char* command) {
        const std::string line =
            std::string(ORVANE_SCRIPTS_DIR "/jack.sh ") + command + " " + _name + " >/dev/null";
        return std::system(line.c_str()) == 0;
    }
    std::string _name;
};

TEST(JackServerGoneTest, ShutdownIsReportedOnceAndTheNextOpenReconnects) {
    OwnServer server("orvane-gone-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.Start());
    Collector got;
    JackClient jack(server.Name());
    {
        ToneClient tone(server.Name(), "tone", {{1000, 0.5}});
        ASSERT_TRUE(tone.IsValid());
        const JackClient::OpenResult opened = jack.Open(tone.Name(), got.Sink(), got.Events());
        ASSERT_TRUE(opened.ok()) << opened.error;
        ASSERT_TRUE(got.WaitForFrames(opened.period));
        ASSERT_TRUE(server.Stop());
        ASSERT_TRUE(got.WaitForEvent(JackClient::EventKind::ServerGone));
    }
    std::this_thread::sleep_for(200ms); // time for a second report, which must not come
    const auto gone = got.Events(JackClient::EventKind::ServerGone);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_NE(gone[0].text.find(server.Name()), std::string::npos) << gone[0].text;
    jack.Close();

    ASSERT_TRUE(server.Start());
    ToneClient tone(server.Name(), "tone", {{1000, 0.5}});
    ASSERT_TRUE(tone.IsValid());
    Collector again;
    const JackClient::OpenResult reopened = jack.Open(tone.Name(), again.Sink(), again.Events());
    ASSERT_TRUE(reopened.ok()) << reopened.error;
    ASSERT_TRUE(again.WaitForFrames(2 * reopened.period));
    jack.Close();
}

} // namespace
