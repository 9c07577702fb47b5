// An audio file as the capture's source, through the whole capture path of the tests
// (CapturePipeline: source → session → worker → recording target): files written here with
// libsndfile come out as the blocks they hold (every channel, float, the file's rate), flat out or
// at the pace of their rate, span and channel cut as asked, the end reported exactly once.
#include "capture/AudioFileSource.h"
#include "capture/BlockSink.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "tests/support/CapturePipeline.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Channel c of frame n: a tone of its own per channel, so that a swapped channel shows.
float Sample(int64_t n, int c, int rate) {
    return static_cast<float>((0.5 / (c + 1)) *
                              std::sin(2.0 * M_PI * (1000.0 + 500.0 * c) * double(n) / rate));
}

struct TempFile {
    std::string path;
    explicit TempFile(const std::string& name) {
        path = (std::filesystem::temp_directory_path() /
                (name + "." + std::to_string(::getpid()) + ".wav"))
                   .string();
    }
    ~TempFile() { std::filesystem::remove(path); }
};

// A 32-bit float WAV file of frames frames, written with libsndfile.
void WriteFile(const std::string& path, int rate, int channels, int64_t frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frame(static_cast<size_t>(channels));
    for (int64_t n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c)
            frame[size_t(c)] = Sample(n, c, rate);
        ASSERT_EQ(sf_writef_float(file, frame.data(), 1), 1);
    }
    ASSERT_EQ(sf_close(file), 0);
}

// Keeps every block the worker takes, as delivered.
class KeptBlocks : public BlockSink {
public:
    void TakeBlock(const SampleBlock& block) override {
        std::lock_guard<std::mutex> lock(_cs);
        ASSERT_EQ(block._format, SampleFormat::Float32);
        _channels = block._nChannels;
        _rate = block._iSampleRate;
        _sizes.push_back(block.FrameCount());
        _captured.push_back(Clock::time_point(block._stCaptured));
        _samples.insert(_samples.end(), block.Floats(), block.Floats() + block.SampleCount());
    }
    std::mutex _cs;
    int _channels = 0;
    uint32_t _rate = 0;
    std::vector<int32_t> _sizes;
    std::vector<Clock::time_point> _captured;
    std::vector<float> _samples;
};

// The pipeline with a file source: counts the events, keeps the blocks.
struct FileRun {
    explicit FileRun(const std::string& path) {
        auto source = std::make_unique<AudioFileSource>();
        pSource = source.get();
        EXPECT_TRUE(pSource->Open(QString::fromStdString(path))) << pSource->Error().toStdString();
        pipeline.session.SetDeviceEventHandler([this](SampleSource::Event event) {
            if (event == SampleSource::Event::EndOfFile)
                ++ends;
            else
                ++others;
        });
        pipeline.session.SetBlockSink(&kept);
        pendingSource = std::move(source);
    }
    // Opens the source in the session and runs it to its end; false when no end came.
    bool RunToEnd(std::chrono::seconds limit = std::chrono::seconds(60)) {
        pipeline.session.Open(std::move(pendingSource));
        if (!pipeline.session.Start())
            return false;
        const auto deadline = Clock::now() + limit;
        while (ends.load() == 0 && others.load() == 0) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (pipeline.session.QueuedBlocks() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pipeline.session.Stop();
        return true;
    }

    KeptBlocks kept; // outlives the pipeline's worker
    CapturePipeline pipeline;
    AudioFileSource* pSource = nullptr; // the session's once opened
    std::unique_ptr<AudioFileSource> pendingSource;
    std::atomic<int> ends{0};
    std::atomic<int> others{0};
};

// Flat out: every frame of the file, every channel in place, blocks of the size asked, the end
// said once; the analysis sees the file's rate.
TEST(AudioFileSource, FlatOutDeliversTheWholeFileOnceAndSaysItEnded) {
    const TempFile file("orvane-flat");
    const int rate = 48000, channels = 3;
    const int64_t frames = 100000; // not a whole number of blocks
    WriteFile(file.path, rate, channels, frames);
    FileRun run(file.path);
    run.pSource->SetPace(AudioFileSource::Pace::FlatOut, 4096);
    const SourceFormat format = run.pSource->Format();
    EXPECT_EQ(format._iSampleRate, uint32_t(rate));
    EXPECT_EQ(format._nChannels, channels);
    EXPECT_FALSE(format._bRealTime);
    EXPECT_TRUE(format._strNote.isEmpty());
    AnalysisOptions options;
    options._window = WindowKind::Hann;
    options._nPoints = 8192;
    run.pipeline.session.SetOptions(options);
    ASSERT_TRUE(run.RunToEnd());
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a second end would come now
    EXPECT_EQ(run.ends.load(), 1);
    EXPECT_EQ(run.others.load(), 0);
    EXPECT_EQ(run.pSource->FramesDelivered(), frames);
    EXPECT_FALSE(run.pSource->EndedEarly());
    ASSERT_EQ(run.kept._channels, channels);
    EXPECT_EQ(run.kept._rate, uint32_t(rate));
    ASSERT_EQ(run.kept._samples.size(), size_t(frames * channels));
    for (int64_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ(run.kept._samples[size_t(n * channels + c)], Sample(n, c, rate))
                << n << " " << c;
    for (size_t b = 0; b + 1 < run.kept._sizes.size(); ++b)
        EXPECT_EQ(run.kept._sizes[b], 4096);
    // One result per block from the block that fills the first 8192 points on.
    const size_t blocks = run.kept._sizes.size();
    ASSERT_EQ(run.pipeline.target.Count(), blocks - 1);
    for (const RecordingTarget::Kept& record : run.pipeline.target.Records())
        EXPECT_EQ(record.rate, uint32_t(rate));
}

// In real time: the blocks' capture times step by their length at the file's rate, and the
// delivery lasts as long as the file does.
TEST(AudioFileSource, InRealTimeBlocksComeAtThePaceOfTheRate) {
    const TempFile file("orvane-paced");
    const int rate = 8000;
    const int64_t frames = 4000; // half a second
    WriteFile(file.path, rate, 1, frames);
    FileRun run(file.path);
    run.pSource->SetPace(AudioFileSource::Pace::RealTime, 500);
    EXPECT_TRUE(run.pSource->Format()._bRealTime);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(run.RunToEnd());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(run.ends.load(), 1);
    ASSERT_EQ(run.kept._captured.size(), 8u);
    for (size_t b = 1; b < run.kept._captured.size(); ++b) {
        const double step =
            std::chrono::duration<double>(run.kept._captured[b] - run.kept._captured[b - 1])
                .count();
        EXPECT_NEAR(step, 500.0 / rate, 1e-6) << b;
    }
}

// A span delivers its frames only; a file of more than 8 channels delivers its first 8 and says
// so.
TEST(AudioFileSource, DeliversTheSpanAndAtMostEightChannels) {
    const TempFile file("orvane-wide");
    const int rate = 16000, channels = 10;
    WriteFile(file.path, rate, channels, 2 * rate);
    FileRun run(file.path);
    run.pSource->SetPace(AudioFileSource::Pace::FlatOut, 1024);
    ASSERT_TRUE(run.pSource->SetSpan(0.5, 1.25));
    const SourceFormat format = run.pSource->Format();
    EXPECT_EQ(format._nChannels, SourceFormat::kMaxChannels);
    EXPECT_TRUE(format._strNote.contains(QStringLiteral("10 channels")))
        << format._strNote.toStdString();
    EXPECT_FALSE(run.pSource->SetSpan(2.0, std::nullopt)); // nothing from the end on
    EXPECT_TRUE(run.pSource->Error().contains(QString::fromStdString(file.path)));
    ASSERT_TRUE(run.RunToEnd());
    EXPECT_EQ(run.ends.load(), 1);
    const int64_t first = rate / 2, count = rate * 3 / 4;
    EXPECT_EQ(run.pSource->FramesDelivered(), count);
    ASSERT_EQ(run.kept._channels, 8);
    ASSERT_EQ(run.kept._samples.size(), size_t(count * 8));
    for (int64_t n = 0; n < count; ++n)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(run.kept._samples[size_t(n * 8 + c)], Sample(first + n, c, rate));
}

// A file that is not audio is refused with its name; stopping mid-file ends the delivery with no
// end reported.
TEST(AudioFileSource, RefusesWhatIsNotAudioAndStopsWithoutAnEnd) {
    const TempFile bad("orvane-bad");
    {
        std::FILE* f = std::fopen(bad.path.c_str(), "w");
        std::fputs("not audio", f);
        std::fclose(f);
    }
    AudioFileSource refused;
    EXPECT_FALSE(refused.Open(QString::fromStdString(bad.path)));
    EXPECT_TRUE(refused.Error().contains(QString::fromStdString(bad.path)));

    const TempFile file("orvane-stop");
    WriteFile(file.path, 8000, 1, 80000); // ten seconds
    FileRun run(file.path);
    run.pSource->SetPace(AudioFileSource::Pace::RealTime, 800);
    run.pipeline.session.Open(std::move(run.pendingSource));
    ASSERT_TRUE(run.pipeline.session.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    run.pipeline.session.Stop();
    const int64_t delivered = run.pSource->FramesDelivered();
    EXPECT_GT(delivered, 0);
    EXPECT_LT(delivered, 80000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run.ends.load(), 0);
    EXPECT_EQ(run.others.load(), 0);
}

// The transport, on the source alone: what a delivery pushes, as channel 0's frame numbers
// recovered from the tone (each frame of a file written by WriteFile is identified by its
// position; here the file holds the frame number itself, so that a jump shows exactly).
struct Transport {
    explicit Transport(const std::string& path, int rate, int64_t frames) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        for (int64_t n = 0; n < frames; ++n) {
            const float value = float(n); // exact in float below 2^24
            sf_writef_float(file, &value, 1);
        }
        sf_close(file);
        EXPECT_TRUE(source.Open(QString::fromStdString(path)));
        source.SetEventHandler([this](SampleSource::Event) { ++events; });
    }
    // Takes every queued block; the frame numbers they hold.
    std::vector<int64_t> Drain() {
        std::vector<int64_t> frames;
        while (SampleBlock* block = queue.Take()) {
            for (int32_t i = 0; i < block->FrameCount(); ++i)
                frames.push_back(int64_t(block->Floats()[i]));
            SampleBlock::Free(block);
        }
        return frames;
    }
    // Waits for the delivery's end (event) and returns what it pushed.
    std::vector<int64_t> RunToEnd() {
        while (events.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source.Stop();
        events = 0;
        return Drain();
    }
    SampleBlockQueue queue;
    AudioFileSource source;
    std::atomic<int> events{0};
};

std::vector<int64_t> Frames(int64_t from, int64_t to) {
    std::vector<int64_t> frames;
    for (int64_t n = from; n < to; ++n)
        frames.push_back(n);
    return frames;
}

// Stop and Start again go on at the frame after the last one pushed; a Start after the end plays
// the span again from its start; a seek while stopped moves the next Start; positions past the
// span are held to it.
TEST(AudioFileSource, StartGoesOnWhereTheDeliveryStoppedAndSeeksWhileStopped) {
    const TempFile file("orvane-resume");
    Transport t(file.path, 8000, 5000);
    t.source.SetPace(AudioFileSource::Pace::RealTime, 1000);
    ASSERT_TRUE(t.source.Start(t.queue));
    while (t.queue.Count() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.source.Stop();
    std::vector<int64_t> pushed = t.Drain();
    ASSERT_GE(pushed.size(), 2000u);
    EXPECT_EQ(t.source.Position(), int64_t(pushed.size()));
    t.source.SetPace(AudioFileSource::Pace::FlatOut, 1000);
    ASSERT_TRUE(t.source.Start(t.queue));
    const std::vector<int64_t> rest = t.RunToEnd();
    pushed.insert(pushed.end(), rest.begin(), rest.end());
    EXPECT_EQ(pushed, Frames(0, 5000));
    EXPECT_EQ(t.source.Position(), 5000);

    ASSERT_TRUE(t.source.Start(t.queue)); // after the end: from the start
    EXPECT_EQ(t.RunToEnd(), Frames(0, 5000));

    struct Case {
        int64_t seek;
        int64_t first;
    };
    for (const Case c : {Case{3210, 3210}, Case{-5, 0}, Case{99999, 5000}}) {
        t.source.SeekTo(c.seek);
        EXPECT_EQ(t.source.Position(), c.first) << c.seek;
        ASSERT_TRUE(t.source.Start(t.queue));
        EXPECT_EQ(t.RunToEnd(), Frames(c.first, 5000)) << c.seek;
    }
    // Within a span, the seek is held to the span.
    ASSERT_TRUE(t.source.SetSpan(0.125, 0.5)); // frames 1000..4000
    t.source.SeekTo(10);
    ASSERT_TRUE(t.source.Start(t.queue));
    EXPECT_EQ(t.RunToEnd(), Frames(1000, 4000));
}

// A seek while the delivery runs is done by the reading thread before its next read: the
// blocks after it begin at the frame asked for. With Loop, the span starts again at its end.
TEST(AudioFileSource, SeeksWhileRunningAndLoops) {
    const TempFile file("orvane-loop");
    Transport t(file.path, 8000, 3000);
    t.source.SetPace(AudioFileSource::Pace::RealTime, 500);
    ASSERT_TRUE(t.source.Start(t.queue));
    while (t.queue.Count() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.source.SeekTo(2000);
    const std::vector<int64_t> pushed = t.RunToEnd();
    // Some whole blocks from frame 0 came before the seek took effect, then 2000 to the end.
    ASSERT_GE(pushed.size(), 1500u);
    const size_t before = pushed.size() - 1000;
    EXPECT_EQ(before % 500, 0u);
    std::vector<int64_t> expected = Frames(0, int64_t(before));
    const std::vector<int64_t> after = Frames(2000, 3000);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(pushed, expected);

    t.source.SetPace(AudioFileSource::Pace::FlatOut, 700);
    t.source.SetLoop(true);
    ASSERT_TRUE(t.source.Start(t.queue));
    std::vector<int64_t> looped;
    while (looped.size() < 7000) {
        SampleBlock* block = t.queue.Take();
        if (block == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (int32_t i = 0; i < block->FrameCount(); ++i)
            looped.push_back(int64_t(block->Floats()[i]));
        SampleBlock::Free(block);
    }
    t.source.SetLoop(false);
    t.source.Stop();
    EXPECT_EQ(t.events.load(), 0); // no end while looping
    for (size_t i = 0; i < looped.size(); ++i)
        ASSERT_EQ(looped[i], int64_t(i % 3000)) << i;
}

} // namespace
