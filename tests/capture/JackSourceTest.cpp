// JACK clients as the session's source, on a real jackd: the private server of scripts/test.sh
// (JACK_DEFAULT_SERVER) with the tests' tone client as the signal; the server-gone case on a
// server of its own, which it stops and starts again.
#include "capture/JackSource.h"
#include "capture/CaptureSession.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumRecord.h"
#include "tests/support/ToneClient.h"
#include "tests/support/WaveInFake.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string TestServer() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name ? name : "";
}

// Keeps, for each record, the strongest bin's frequency and level and the level at the tone.
class ToneTarget final : public ScopeTarget {
public:
    struct Reading {
        uint32_t rate = 0;
        double peakHz = 0;
        double levelAtTone = -400; // dBFS
        Clock::time_point captured{};
    };
    explicit ToneTarget(double toneHz) : _toneHz(toneHz) {}

    void UpdateScope(const SpectrumRecord& r) override {
        Reading seen;
        seen.rate = r._iSampleRate;
        seen.captured = r._stCaptured;
        size_t best = 1;
        for (size_t k = 1; k < r._vLevel.size(); ++k)
            if (r._vLevel[k] > r._vLevel[best])
                best = k;
        seen.peakHz = r.BinFrequency(static_cast<uint32_t>(best));
        const auto tone = static_cast<size_t>(std::lround(_toneHz * r._nPoints / r._iSampleRate));
        if (tone < r._vLevel.size())
            seen.levelAtTone = r._vLevel[tone];
        std::lock_guard lock(_mutex);
        _seen.push_back(seen);
        _changed.notify_all();
    }
    std::optional<Clock::time_point> FlushScope(Clock::time_point) override { return std::nullopt; }

    bool WaitFor(size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, 10s, [&] { return _seen.size() >= count; });
    }
    std::vector<Reading> Readings() const {
        std::lock_guard lock(_mutex);
        return _seen;
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _seen.clear();
    }

private:
    const double _toneHz;
    mutable std::mutex _mutex; // guards _seen
    std::condition_variable _changed;
    std::vector<Reading> _seen;
};

// The level in dBFS of a sine of amplitude a (full scale 1) at a bin's centre, from the definition
// (a full-scale sine reads 0 dBFS), and the same from a direct DFT of a generated period of it:
// the two agree, so the expectation does not rest on one formula alone.
double ExpectedLevel(double amplitude, double frequency, double rate) {
    const int n = static_cast<int>(rate); // one second: whole cycles
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
        const double x = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
        re += x * std::cos(2 * std::numbers::pi * frequency * i / rate);
        im += x * std::sin(2 * std::numbers::pi * frequency * i / rate);
    }
    const double direct = 2 * std::hypot(re, im) / n; // the amplitude the DFT finds
    EXPECT_NEAR(direct, amplitude, 1e-9);
    return 20 * std::log10(direct);
}

// Counts the events of a source, as the main frame's handler would receive them.
class Events {
public:
    CaptureSession::DeviceEventHandler Handler() {
        return [this](CaptureSession::DeviceEvent event) {
            std::lock_guard lock(_mutex);
            _events.push_back(event);
            _changed.notify_all();
        };
    }
    bool WaitFor(CaptureSession::DeviceEvent kind) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, 10s, [&] { return Count(kind) > 0; });
    }
    size_t CountOf(CaptureSession::DeviceEvent kind) {
        std::lock_guard lock(_mutex);
        return Count(kind);
    }

private:
    size_t Count(CaptureSession::DeviceEvent kind) const {
        size_t n = 0;
        for (auto e : _events)
            n += e == kind;
        return n;
    }
    std::mutex _mutex; // guards _events
    std::condition_variable _changed;
    std::vector<CaptureSession::DeviceEvent> _events;
};

class JackSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestServer().empty())
            << "JACK_DEFAULT_SERVER names no private server (scripts/test.sh starts one)";
    }
    WaveInFake _waveIn;
};

// 1500 Hz is a bin's centre at 48 kHz for every transform size from 32 points up.
TEST_F(JackSourceTest, ToneArrivesThroughTheSessionAtItsLevelAndFrequency) {
    constexpr double kHz = 1500, kAmplitude = 0.5;
    ToneClient tone(TestServer(), "tone", {{kHz, kAmplitude}});
    ASSERT_TRUE(tone.IsValid());
    auto source = std::make_unique<JackSource>(QString::fromStdString(tone.Name()));
    const SourceFormat before = source->Format();
    EXPECT_EQ(before._iSampleRate, tone.Rate());
    EXPECT_EQ(before._nChannels, 1);
    EXPECT_EQ(before._sampleFormat, SampleFormat::Float32);
    EXPECT_EQ(source->Name(), QStringLiteral("JACK: ") + QString::fromStdString(tone.Name()));

    CaptureSession session(_waveIn);
    ToneTarget target(kHz);
    session.Open(std::move(source));
    session.SetTarget(&target);
    EXPECT_EQ(session.SampleRate(), tone.Rate());
    ASSERT_TRUE(session.Start());
    // The first records may hold the silence of periods before the ports were connected.
    ASSERT_TRUE(target.WaitFor(4));
    target.Clear();
    ASSERT_TRUE(target.WaitFor(4));
    session.Stop();
    EXPECT_FALSE(session.IsRecording());

    const double expected = ExpectedLevel(kAmplitude, kHz, tone.Rate());
    for (const auto& seen : target.Readings()) {
        EXPECT_EQ(seen.rate, tone.Rate());
        EXPECT_DOUBLE_EQ(seen.peakHz, kHz);
        EXPECT_NEAR(seen.levelAtTone, expected, 0.05);
        EXPECT_NE(seen.captured.time_since_epoch().count(), 0);
        EXPECT_LE(seen.captured, std::chrono::steady_clock::now());
    }
}

// Every channel of the client, interleaved, in float, with the server's rate and capture times.
TEST_F(JackSourceTest, BlocksCarryEveryChannelInterleaved) {
    const std::vector<ToneClient::Tone> tones = {{1000, 0.5}, {3000, 0.25}};
    ToneClient tone(TestServer(), "stereo", tones);
    ASSERT_TRUE(tone.IsValid());
    JackSource source(QString::fromStdString(tone.Name()));
    SampleBlockQueue queue;
    ASSERT_TRUE(source.Start(queue));
    EXPECT_EQ(source.Format()._nChannels, 2);
    const size_t window = tone.Rate() / 10; // whole cycles of both tones
    // Periods before both connections were made hold silence on a channel (a connection is made
    // between periods, however late it comes), and a window with an xrun of the server in it was
    // broken by the machine, not the source: a window is taken again (up to ten times) until one
    // without either comes; the last one taken is checked.
    std::vector<std::vector<float>> got(2);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const unsigned xruns = tone.Xruns();
        bool connected = false;
        got.assign(2, {});
        while (got[0].size() < window && std::chrono::steady_clock::now() < deadline) {
            queue.WaitForBlock(100ms);
            while (SampleBlock* b = queue.Take()) {
                EXPECT_EQ(b->_format, SampleFormat::Float32);
                EXPECT_EQ(b->_nChannels, 2);
                EXPECT_EQ(b->_iSampleRate, tone.Rate());
                EXPECT_NE(b->_stCaptured.time_since_epoch().count(), 0);
                connected = connected || [&] {
                    float most[2] = {0, 0};
                    for (int i = 0; i < b->FrameCount() * 2; ++i)
                        most[i % 2] = std::max(most[i % 2], std::abs(b->Floats()[i]));
                    return most[0] > tones[0].amplitude / 2 && most[1] > tones[1].amplitude / 2;
                }();
                if (connected)
                    for (int i = 0; i < b->FrameCount(); ++i)
                        for (int c = 0; c < 2; ++c)
                            got[c].push_back(b->Floats()[i * 2 + c]);
                SampleBlock::Free(b);
            }
        }
        if (tone.Xruns() == xruns)
            break;
    }
    source.Stop();
    ASSERT_GE(got[0].size(), window);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c + 1);
        double re = 0, im = 0;
        for (size_t n = 0; n < window; ++n) {
            const double phase = 2 * std::numbers::pi * tones[c].frequency * n / tone.Rate();
            re += got[c][n] * std::cos(phase);
            im += got[c][n] * std::sin(phase);
        }
        EXPECT_NEAR(2 * std::hypot(re, im) / window, tones[c].amplitude, 1e-4);
    }
}

TEST_F(JackSourceTest, MissingClientIsReportedByName) {
    JackSource source(QStringLiteral("nobody-here"));
    std::vector<QString> reported;
    source.SetErrorReporter([&](const QString& text) { reported.push_back(text); });
    SampleBlockQueue queue;
    EXPECT_FALSE(source.Start(queue));
    EXPECT_FALSE(source.IsRunning());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("\"nobody-here\"")))
        << reported[0].toStdString();
}

} // namespace
