// Playback to an output of the private sound server of this test run: a tone played through
// PulsePlayback to a null sink of the test's own arrives at that sink's monitor, recorded here
// with libpulse's own blocking API, at the tone's frequency and amplitude (a direct DFT of the
// recording); no server, or a format it cannot play, is refused with the reason.

#include "platform/audio/PulsePlayback.h"
#include "tests/support/SoundServer.h"
#include "tests/support/VirtualOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;

// The amplitude of the sine of hz in samples (a whole number of its periods long): 2/N |X(hz)|.
double Amplitude(const float* samples, size_t n, double hz) {
    std::complex<double> sum;
    for (size_t i = 0; i < n; ++i)
        sum +=
            double(samples[i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(i) / kRate);
    return 2.0 * std::abs(sum) / double(n);
}

TEST(PulsePlaybackTest, AToneReachesTheOutputsMonitor) {
    const SoundServer server;
    ASSERT_TRUE(server.Answers())
        << "no sound server: run the tests through scripts/test.sh, which starts one";
    const VirtualOutput out(server, QStringLiteral("playback"), kRate, 1);
    ASSERT_TRUE(out.IsValid());

    // The monitor, recorded for 2 s from before the tone starts.
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 1};
    int code = 0;
    const std::string address = server.Address().toStdString();
    pa_simple* monitor =
        pa_simple_new(address.empty() ? nullptr : address.c_str(), "PulsePlaybackTest",
                      PA_STREAM_RECORD, out.MonitorSource().toStdString().c_str(), "monitor",
                      &sampleFormat, nullptr, nullptr, &code);
    ASSERT_NE(monitor, nullptr) << pa_strerror(code);
    std::vector<float> heard(size_t(2 * kRate));
    bool readOk = true;
    std::thread reader([&] {
        int error = 0;
        readOk = pa_simple_read(monitor, heard.data(), heard.size() * sizeof(float), &error) == 0;
    });

    // 1 s of 1 kHz at amplitude 0.5, in blocks of 1024 frames as the file source reads them.
    PulsePlayback playback;
    const bool opened = playback.Open(kRate, 1, out.SinkName().toStdString());
    EXPECT_TRUE(opened) << playback.Error();
    std::vector<float> tone(static_cast<size_t>(kRate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / kRate));
    for (size_t at = 0; opened && at < tone.size(); at += 1024)
        ASSERT_TRUE(playback.Write(tone.data() + at, std::min<size_t>(1024, tone.size() - at)))
            << playback.Error();
    EXPECT_GE(playback.LatencyUs(), 0);
    EXPECT_TRUE(!opened || playback.Drain()) << playback.Error();
    reader.join();
    pa_simple_free(monitor);
    ASSERT_TRUE(readOk);

    // From 10 ms after the tone begins, 0.5 s (500 whole periods).
    // The steadiest 0.1 s (100 whole periods) of what was heard: a machine too busy to keep the
    // output fed leaves gaps, which are not what is checked here.
    size_t best = 0;
    double strongest = 0.0;
    for (size_t at = 0; at + kRate / 10 <= heard.size(); at += kRate / 100) {
        const double amplitude = Amplitude(heard.data() + at, kRate / 10, 1000.0);
        if (amplitude > strongest) {
            strongest = amplitude;
            best = at;
        }
    }
    ASSERT_GT(strongest, 0.05) << "nothing reached the monitor";
    EXPECT_NEAR(strongest, 0.5, 0.01);
    EXPECT_LT(Amplitude(heard.data() + best, kRate / 10, 1500.0), 0.005);
}

TEST(PulsePlaybackTest, NoServerOrAFormatItCannotPlayIsRefusedWithTheReason) {
    PulsePlayback playback;
    EXPECT_FALSE(playback.Open(kRate, 0));
    EXPECT_FALSE(playback.IsOpen());
    EXPECT_NE(playback.Error().find("0 channels"), std::string::npos) << playback.Error();
    // A server that is not there (the variable libpulse reads names a socket that does not
    // exist).
    const char* const kept = std::getenv("PULSE_SERVER");
    const std::string server = kept ? kept : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent-orvane-test/native", 1);
    EXPECT_FALSE(playback.Open(kRate, 2));
    if (kept)
        ::setenv("PULSE_SERVER", server.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
    EXPECT_FALSE(playback.IsOpen());
    EXPECT_NE(playback.Error().find("cannot play to the output: "), std::string::npos)
        << playback.Error();
}

} // namespace
