// Play to Output: an audio file delivered in real time with its playback on is heard on the
// output (a null sink of the test's own on the private sound server: its monitor, recorded with
// libpulse's own blocking API, holds the file's tone at its frequency and amplitude by a direct
// DFT), and the analysis still receives every frame of the file, in order, once.

#include "capture/AudioFileSource.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "tests/support/SoundServer.h"
#include "tests/support/VirtualOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kHz = 1000.0;

float Tone(int64_t n) {
    return float(0.5 * std::sin(2.0 * std::numbers::pi * kHz * double(n) / kRate));
}

// The amplitude of the sine of hz in samples (a whole number of its periods long): 2/N |X(hz)|.
double Amplitude(const float* samples, size_t n, double hz) {
    std::complex<double> sum;
    for (size_t i = 0; i < n; ++i)
        sum +=
            double(samples[i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(i) / kRate);
    return 2.0 * std::abs(sum) / double(n);
}

TEST(FilePlaybackTest, TheFileIsHeardOnTheOutputAndAnalysedWhole) {
    const SoundServer server;
    ASSERT_TRUE(server.Answers())
        << "no sound server: run the tests through scripts/test.sh, which starts one";
    const VirtualOutput out(server, QStringLiteral("fileplay"), kRate, 1);
    ASSERT_TRUE(out.IsValid());

    // A mono float WAV of 1 s of the tone.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orvane-fileplay." + std::to_string(::getpid()) + ".wav"))
                                 .string();
    const int64_t frames = kRate;
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int64_t n = 0; n < frames; ++n)
            samples[size_t(n)] = Tone(n);
        ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
        ASSERT_EQ(sf_close(file), 0);
    }

    // The monitor, recorded for 2 s from before the file starts.
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 1};
    int code = 0;
    const std::string address = server.Address().toStdString();
    pa_simple* monitor =
        pa_simple_new(address.empty() ? nullptr : address.c_str(), "FilePlaybackTest",
                      PA_STREAM_RECORD, out.MonitorSource().toStdString().c_str(), "monitor",
                      &sampleFormat, nullptr, nullptr, &code);
    ASSERT_NE(monitor, nullptr) << pa_strerror(code);
    std::vector<float> heard(size_t(2 * kRate));
    bool readOk = true;
    std::thread reader([&] {
        int error = 0;
        readOk = pa_simple_read(monitor, heard.data(), heard.size() * sizeof(float), &error) == 0;
    });

    AudioFileSource source;
    ASSERT_TRUE(source.Open(QString::fromStdString(path))) << source.Error().toStdString();
    source.SetPace(AudioFileSource::Pace::RealTime, 1024);
    source.SetPlayToOutput(true, out.SinkName().toStdString());
    std::vector<QString> reported;
    source.SetErrorReporter([&reported](const QString& text) { reported.push_back(text); });
    std::atomic<int> ends{0};
    source.SetEventHandler([&ends](SampleSource::Event event) {
        if (event == SampleSource::Event::EndOfFile)
            ++ends;
    });
    SampleBlockQueue queue;
    ASSERT_TRUE(source.Start(queue));
    std::vector<float> analysed;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ends.load() == 0 && std::chrono::steady_clock::now() < limit) {
        queue.WaitForBlock(std::chrono::milliseconds(50));
        while (SampleBlock* block = queue.Take()) {
            analysed.insert(analysed.end(), block->Floats(),
                            block->Floats() + block->SampleCount());
            SampleBlock::Free(block);
        }
    }
    source.Stop();
    while (SampleBlock* block = queue.Take()) {
        analysed.insert(analysed.end(), block->Floats(), block->Floats() + block->SampleCount());
        SampleBlock::Free(block);
    }
    reader.join();
    pa_simple_free(monitor);
    std::filesystem::remove(path);
    EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
    EXPECT_EQ(ends.load(), 1);

    ASSERT_EQ(analysed.size(), size_t(frames));
    for (int64_t n = 0; n < frames; ++n)
        ASSERT_EQ(analysed[size_t(n)], Tone(n)) << n;

    ASSERT_TRUE(readOk);
    // The steadiest 0.1 s (100 whole periods) of what was heard: a machine too busy to keep the
    // output fed leaves gaps, which are not what is checked here.
    size_t best = 0;
    double strongest = 0.0;
    for (size_t at = 0; at + kRate / 10 <= heard.size(); at += kRate / 100) {
        const double amplitude = Amplitude(heard.data() + at, kRate / 10, kHz);
        if (amplitude > strongest) {
            strongest = amplitude;
            best = at;
        }
    }
    ASSERT_GT(strongest, 0.05) << "nothing reached the output";
    EXPECT_NEAR(strongest, 0.5, 0.01);
    EXPECT_LT(Amplitude(heard.data() + best, kRate / 10, 1.5 * kHz), 0.005);
}

} // namespace
