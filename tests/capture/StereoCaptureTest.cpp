// Every channel of a device on the private sound server (PulseAudio, then PipeWire: test.sh runs
// it on each), through the libpulse layer and the capture session.

#include "capture/CaptureSession.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/ChannelChoice.h"
#include "dsp/SpectrumRecord.h"
#include "platform/audio/WaveInPulse.h"
#include "tests/support/PrivateDevice.h"
#include "tests/support/RecordingTarget.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A stereo device whose channels carry different tones, every channel analysed on its own: each
// channel reads its own tone (frequency and level of the closed form 20*log10(A / 32767)) under
// the name of its position, nothing above -100 dBFS at the other channel's tone, and the mix
// their mean.
TEST(StereoCapture, EachChannelReadsItsOwnTone) {
    ASSERT_TRUE(PrivateDevice::ServerAnswers())
        << "no sound server: run the tests through scripts/test.sh (scripts/pulse.sh start)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    PrivateDevice device(QStringLiteral("stereo"), 2);
    ASSERT_TRUE(device.IsValid());
    ASSERT_TRUE(device.WaitUntilListed(true));
    WaveInPulse waveIn;
    CaptureSession session(waveIn);
    ASSERT_TRUE(session.CheckDevice(device.Description(), 11025));
    ASSERT_EQ(session.Format()._nChannels, 2);
    AnalysisOptions options; // a window whose leakage far from a tone is below -100 dBFS
    options._window = WindowKind::Hann;
    options._nPoints = 1024;
    session.SetOptions(options);
    session.SetChannel({ChannelChoice::Kind::All, 1});
    RecordingTarget target;
    session.SetTarget(&target);
    ASSERT_TRUE(session.Start());

    constexpr double kRate = 11025;
    constexpr double kHz[2] = {1000, 3000};
    constexpr double kAmplitude[2] = {16000, 6000};
    std::vector<int16_t> frames(2 * 11025 * 3);
    for (size_t n = 0; n < frames.size() / 2; ++n)
        for (size_t c = 0; c < 2; ++c)
            frames[2 * n + c] = static_cast<int16_t>(std::lround(
                kAmplitude[c] * std::sin(2.0 * std::numbers::pi * kHz[c] * double(n) / kRate)));
    ASSERT_TRUE(device.Play(frames));

    // The records of a block: the mix's, then channel 1's and 2's. Blocks with silence in them
    // (before and after the tones) are left out: a frame is one block.
    struct Set {
        RecordingTarget::Kept mix, channel[2];
    };
    const auto sets = [&target] {
        std::vector<Set> found;
        const std::vector<RecordingTarget::Kept> kept = target.Records();
        for (size_t i = 0; i + 2 < kept.size(); ++i) {
            if (kept[i].channel != SpectrumRecord::kMix)
                continue;
            const std::vector<int16_t>& s = kept[i].samples;
            const bool silence =
                std::search_n(s.begin(), s.end(), 8, int16_t(0)) != s.end() || s.empty();
            if (!silence)
                found.push_back({kept[i], {kept[i + 1], kept[i + 2]}});
        }
        return found;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (sets().size() < 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.Stop();

    const std::vector<Set> found = sets();
    ASSERT_GE(found.size(), 10u);
    const double binHz = kRate / 1024;
    for (const Set& set : found) {
        for (size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(c + 1);
            const RecordingTarget::Kept& channel = set.channel[c];
            ASSERT_EQ(channel.channel, int(c + 1));
            EXPECT_EQ(channel.name, c == 0 ? "1 Left" : "2 Right");
            ASSERT_TRUE(channel.peak._bValid);
            EXPECT_NEAR(channel.peak._dFrequency, kHz[c], 0.1);
            EXPECT_NEAR(channel.peak._dLevel, 20 * std::log10(kAmplitude[c] / 32767), 0.05);
            const auto other = size_t(std::lround(kHz[1 - c] / binHz));
            EXPECT_LE(channel.levels[other], -100.0);
        }
        ASSERT_TRUE(set.mix.peak._bValid);
        EXPECT_NEAR(set.mix.peak._dFrequency, kHz[0], 0.1);
        EXPECT_NEAR(set.mix.peak._dLevel, 20 * std::log10(kAmplitude[0] / 2 / 32767), 0.05);
    }
}

} // namespace
