#include "tests/support/CapturePipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The rate given at the device check and the analysis options set on the session reach every
// record: a display draws with what the record says.
TEST(CaptureSession, RateAndSizeTravelWithTheRecords) {
    CapturePipeline pipeline;
    pipeline.device.SetProductNames({QStringLiteral("Mic A"), QStringLiteral("Mic B")});
    ASSERT_TRUE(pipeline.session.CheckDevice(QStringLiteral("Mic B"), 8000));
    EXPECT_EQ(pipeline.session.SampleRate(), 8000u);
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 2048;
    pipeline.session.SetOptions(options);
    ASSERT_TRUE(pipeline.session.Start());
    // The first block of 1024 samples is too short for a frame of 2048.
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(pipeline.device.DeliverFull());
    ASSERT_TRUE(pipeline.WaitForRecords(3));
    pipeline.session.Stop();
    EXPECT_FALSE(pipeline.session.IsRecording());
    EXPECT_FALSE(pipeline.session.IsAnalysing());
    for (const RecordingTarget::Kept& kept : pipeline.target.Records()) {
        EXPECT_EQ(kept.rate, 8000u);
        EXPECT_EQ(kept.points, 2048u);
        EXPECT_EQ(kept.magnitudes.size(), 1024u);
        EXPECT_EQ(kept.channel, SpectrumRecord::kMix);
    }
}

// Options come in clamped, once, at the session: the size it reports is the one the worker uses.
TEST(CaptureSession, OptionsAreClampedWhereTheyComeIn) {
    CapturePipeline pipeline;
    AnalysisOptions options;
    options._nPoints = 3000; // not a power of two
    pipeline.session.SetOptions(options);
    EXPECT_EQ(pipeline.session.Options()._nPoints, 2048u);
    ASSERT_TRUE(pipeline.session.Start());
    // Two blocks of 1024 samples make the first frame of 2048.
    ASSERT_TRUE(pipeline.device.DeliverFull());
    ASSERT_TRUE(pipeline.device.DeliverFull());
    ASSERT_TRUE(pipeline.WaitForRecords(1));
    pipeline.session.Stop();
    EXPECT_EQ(pipeline.target.Records().back().points, 2048u);
}

// A start that fails leaves no worker running, and says so once.
TEST(CaptureSession, FailedStartRunsNoWorker) {
    CapturePipeline pipeline;
    std::vector<QString> reported;
    pipeline.session.SetErrorReporter([&](const QString& text) { reported.push_back(text); });
    pipeline.device.ScriptOpenResults({WaveInResult::MMSYSERR_ALLOCATED});
    EXPECT_FALSE(pipeline.session.Start());
    EXPECT_FALSE(pipeline.session.IsRecording());
    EXPECT_FALSE(pipeline.session.IsAnalysing());
    EXPECT_EQ(reported.size(), 1u);
}

// One block of 1024 stereo frames at 11025 Hz: left and right sines of peak amplitudes left and
// right (16-bit scale) at the centre of bin 64 of a 1024-point transform, rounded.
std::vector<int16_t> StereoBlock(double left, double right) {
    std::vector<int16_t> frames(2 * 1024);
    for (size_t n = 0; n < 1024; ++n) {
        const double s = std::sin(2 * std::numbers::pi * 64 * static_cast<double>(n) / 1024);
        frames[2 * n] = static_cast<int16_t>(std::lrint(left * s));
        frames[2 * n + 1] = static_cast<int16_t>(std::lrint(right * s));
    }
    return frames;
}

double Db(double amplitude) {
    return 20 * std::log10(amplitude / 32767);
}

// The analysis of a two-channel source, per channel choice: the level at the tone's bin against
// the closed form of the chosen signal (a sine of amplitude A centred on a bin reads
// 20*log10(A / 32767) with the Hann window), and the strongest level of a silent channel.
TEST(CaptureSession, EachChannelChoiceReadsItsOwnSignal) {
    constexpr double kLeft = 32767; // 0 dBFS
    constexpr double kRight = 0;
    constexpr double kMidL = 20000, kMidR = 8000;
    const struct {
        const char* choice;
        double left, right;
        std::vector<int> channels;    // of the records of one block
        std::vector<double> expected; // dBFS at the tone's bin per record; NaN: silent
    } cases[] = {
        {"1", kLeft, kRight, {1}, {0.0}},
        {"2", kLeft, kRight, {2}, {NAN}},
        {"mix", kLeft, kRight, {SpectrumRecord::kMix}, {Db(kLeft / 2)}},
        {"mid", kMidL, kMidR, {SpectrumRecord::kMid}, {Db((kMidL + kMidR) / 2)}},
        {"side", kMidL, kMidR, {SpectrumRecord::kSide}, {Db((kMidL - kMidR) / 2)}},
        // The mix's record, then each channel's.
        {"all", kLeft, kRight, {SpectrumRecord::kMix, 1, 2}, {Db(kLeft / 2), 0.0, NAN}},
        {"all",
         kMidL,
         kMidR,
         {SpectrumRecord::kMix, 1, 2},
         {Db((kMidL + kMidR) / 2), Db(kMidL), Db(kMidR)}},
        // Channel 3 of two: the mix, and the record says so.
        {"3", kLeft, kRight, {SpectrumRecord::kMix}, {Db(kLeft / 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.left << "/" << c.right);
        CapturePipeline pipeline;
        pipeline.device.SetProductNames({QStringLiteral("Stereo Mic")});
        pipeline.device.SetChannelPositions({QStringLiteral("Left"), QStringLiteral("Right")});
        ASSERT_TRUE(pipeline.session.CheckDevice(QStringLiteral("Stereo Mic"), 11025));
        ASSERT_EQ(pipeline.session.Format()._nChannels, 2);
        AnalysisOptions options;
        options._window = WindowKind::Hann;
        options._nPoints = 1024;
        pipeline.session.SetOptions(options);
        const std::optional<ChannelChoice> choice = ChannelChoice::Parse(c.choice);
        ASSERT_TRUE(choice);
        pipeline.session.SetChannel(*choice);
        ASSERT_TRUE(pipeline.session.Start());
        const std::vector<int16_t> block = StereoBlock(c.left, c.right);
        ASSERT_TRUE(pipeline.device.DeliverFull(block.data()));
        ASSERT_TRUE(pipeline.WaitForRecords(c.channels.size()));
        pipeline.session.Stop();
        const std::vector<RecordingTarget::Kept> records = pipeline.target.Records();
        ASSERT_EQ(records.size(), c.channels.size());
        for (size_t r = 0; r < records.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(records[r].channel, c.channels[r]);
            // A channel of All says its name; others have none.
            EXPECT_EQ(records[r].name, std::string_view(c.channels.size() > 1 && r > 0
                                                            ? r == 1 ? "1 Left" : "2 Right"
                                                            : ""));
            ASSERT_EQ(records[r].levels.size(), 512u);
            if (std::isnan(c.expected[r])) {
                EXPECT_LE(*std::max_element(records[r].levels.begin(), records[r].levels.end()),
                          -100.0);
            } else {
                EXPECT_NEAR(records[r].levels[64], c.expected[r], 0.05);
            }
        }
    }
}

TEST(ChannelChoice, TextRoundTripsAndOnlyTheNamedChoicesParse) {
    for (const char* text : {"mix", "1", "2", "8", "mid", "side", "all"}) {
        const std::optional<ChannelChoice> choice = ChannelChoice::Parse(text);
        ASSERT_TRUE(choice) << text;
        EXPECT_EQ(choice->Text(), text);
    }
    for (const char* text : {"", "0", "9", "10", "Mix", "left", "1 Left", "-1"})
        EXPECT_FALSE(ChannelChoice::Parse(text)) << text;
}

} // namespace
