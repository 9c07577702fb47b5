// The window's block sink while the analysis runs flat out: a recording handed over and taken
// back mid-run holds one unbroken run of the input, and the replay buffer the input's last
// seconds. The input is a file whose every sample is its own frame number, read back here with
// libsndfile, so that a block lost, repeated or torn shows.
#include "capture/InputTap.h"
#include "capture/AudioFileSource.h"
#include "capture/BlockRecorder.h"
#include "platform/audiofile/ReplayBuffer.h"
#include "tests/support/CapturePipeline.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// At this rate the 120 s input has 960000 frames, below 2^24, so a float holds every frame number
// exactly and the comparisons can use plain equality.
constexpr int kRate = 8000;

// The process id in the name keeps test processes that run at the same time off each other's
// files.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "." + std::to_string(::getpid()) + ".wav"))
        .string();
}

void WriteCounting(const std::string& path, int64_t frames) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    // Float samples keep values far above full scale as they are; an integer format could not
    // carry the frame numbers unchanged.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; ++n)
        samples[size_t(n)] = float(n);
    ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// Gives an empty vector when the file can't be opened or isn't mono, which the caller's size
// checks turn into a failure.
std::vector<float> ReadAll(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1)
        return {};
    std::vector<float> samples(size_t(info.frames));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST(InputTap, ARecordingHandedOverMidRunHoldsOneUnbrokenRun) {
    const std::string input = TempPath("orvane-tap-in");
    const std::string recorded = TempPath("orvane-tap-rec");
    const int64_t frames = 120 * kRate;
    WriteCounting(input, frames);

    InputTap tap;
    tap.PrepareReplay(ReplayBuffer::kMinSeconds, kRate, 1);
    // Like the tap, the counter is declared outside the inner block, so it outlives the pipeline
    // whose handler and sink refer to them. The handler counts an event of whatever kind.
    std::atomic<int> ends{0};
    {
        CapturePipeline pipeline;
        auto source = std::make_unique<AudioFileSource>();
        ASSERT_TRUE(source->Open(QString::fromStdString(input)));
        source->SetPace(AudioFileSource::Pace::FlatOut, 300);
        pipeline.session.Open(std::move(source));
        pipeline.session.SetDeviceEventHandler([&ends](SampleSource::Event) { ++ends; });
        pipeline.session.SetBlockSink(&tap);
        ASSERT_TRUE(pipeline.session.Start());

        auto recorder = std::make_unique<BlockRecorder>();
        recorder->Prepare(QString::fromStdString(recorded), kRate);
        ASSERT_TRUE(tap.StartRecording(std::move(recorder)));
        EXPECT_FALSE(tap.StartRecording(std::make_unique<BlockRecorder>())); // one at a time
        // Waits for at least one second of recording. The check on ends stops the loop from
        // spinning forever if the input runs out first; the length check below then decides.
        while (tap.RecordedFrames() < kRate && ends.load() == 0)
            std::this_thread::yield();
        std::unique_ptr<BlockRecorder> back = tap.StopRecording();
        ASSERT_TRUE(back);
        EXPECT_FALSE(tap.IsRecording());
        // The recorder is closed before the file is read back, and its frame count is taken after
        // that, so both describe the finished file.
        ASSERT_TRUE(back->Close()) << back->Error().toStdString();
        const int64_t written = back->FramesWritten();

        while (ends.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The end event alone is not enough: blocks may still be queued, and the replay check
        // needs the very last ones to have reached the tap.
        while (pipeline.session.QueuedBlocks() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pipeline.session.Stop();

        const std::vector<float> samples = ReadAll(recorded);
        ASSERT_EQ(int64_t(samples.size()), written);
        ASSERT_GE(written, kRate);
        // Where the recording starts depends on timing, so values are compared with its own first
        // sample: if that is 5000, sample 10 must be 5010.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], samples[0] + float(i)) << i;
    }
    // The replay buffer: the file's last 5 s, in order.
    const ReplayBuffer::Snapshot kept = tap.TakeReplay();
    ASSERT_EQ(kept.Frames(), int64_t(ReplayBuffer::kMinSeconds) * kRate);
    // With 40000 frames kept of 960000, the first must read 920000 and the last 959999.
    for (int64_t i = 0; i < kept.Frames(); ++i)
        ASSERT_EQ(kept.vSamples[size_t(i)], float(frames - kept.Frames() + i)) << i;
    EXPECT_TRUE(tap.SourceIsFloat());
    std::filesystem::remove(input);
    std::filesystem::remove(recorded);
}

} // namespace
