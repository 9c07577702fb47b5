#include "tests/support/CapturePipeline.h"

#include <gtest/gtest.h>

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

} // namespace
