// The replay buffer keeps exactly the last seconds, oldest first, whatever the block sizes and
// however often it wraps; its memory is what the samples need; a snapshot taken while blocks come
// in is always one unbroken run of the input; and a snapshot written out reads back as it was.

#include "platform/audiofile/ReplayBuffer.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/AudioFileWriter.h"

#include "AudioFileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace audiofile_test;

namespace {

// Frame i of channel c of the input is i * 8 + c: exact in a float up to 2^21 frames, and it says
// where it came from.
std::vector<float> Ramp(int64_t from, int64_t n, int channels) {
    std::vector<float> out(size_t(n * channels));
    for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i * channels + c)] = float((from + i) * 8 + c);
    return out;
}

// The snapshot is frames first..first+frames of the ramp, in order.
void ExpectRamp(const ReplayBuffer::Snapshot& s, int64_t first, int64_t frames) {
    ASSERT_EQ(s.Frames(), frames);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < s.nChannels; ++c)
            ASSERT_EQ(s.vSamples[size_t(i * s.nChannels + c)], float((first + i) * 8 + c))
                << "frame " << i << " channel " << c;
}

TEST(ReplayBufferTest, MemoryIsWhatTheSamplesNeed) {
    // 30 s of 48 kHz stereo float: 30 * 48000 * 2 * 4 bytes.
    EXPECT_EQ(ReplayBuffer::MemoryBytes(30, 48000, 2), 11'520'000u);
    EXPECT_EQ(ReplayBuffer::MemoryBytes(300, 192000, 8), 300ull * 192000 * 8 * 4);
    // Settings out of range are held to 5..300 s.
    EXPECT_EQ(ReplayBuffer::MemoryBytes(1, 48000, 2), ReplayBuffer::MemoryBytes(5, 48000, 2));
    EXPECT_EQ(ReplayBuffer::MemoryBytes(1000, 48000, 2), ReplayBuffer::MemoryBytes(300, 48000, 2));
    const ReplayBuffer buffer(2, 100, 3);
    EXPECT_EQ(buffer.Seconds(), ReplayBuffer::kMinSeconds);
}

TEST(ReplayBufferTest, MemoryTextIsTheBytesTheSamplesNeed) {
    struct Case {
        int seconds, rate, channels;
        const char* text;
    };
    const Case cases[] = {
        {30, 48000, 2, "11.5 MB at 48000 Hz, 2 channels"},    // 30 * 48000 * 2 * 4 = 11 520 000
        {60, 44100, 1, "10.6 MB at 44100 Hz, 1 channel"},     // 60 * 44100 * 1 * 4 = 10 584 000
        {300, 192000, 8, "1.84 GB at 192000 Hz, 8 channels"}, // 1 843 200 000
        {1, 8000, 1, "0.2 MB at 8000 Hz, 1 channel"},         // held to 5 s: 160 000
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayBuffer::MemoryText(c.seconds, c.rate, c.channels), c.text);
}

// A new length keeps the newest frames that fit, in order, and the ring goes on from there.
TEST(ReplayBufferTest, ResizeKeepsTheNewestFramesThatFit) {
    const int rate = 100;
    ReplayBuffer buffer(5, rate, 2);
    buffer.Push(Ramp(0, 730, 2).data(), 730); // wrapped: frames 230..729 kept
    buffer.Resize(7);
    EXPECT_EQ(buffer.Seconds(), 7);
    ExpectRamp(buffer.Take(), 230, 500);
    buffer.Push(Ramp(730, 300, 2).data(), 300); // 700 fit: 330..1029
    ExpectRamp(buffer.Take(), 330, 700);
    buffer.Resize(5);
    ExpectRamp(buffer.Take(), 530, 500);
    buffer.Push(Ramp(1030, 120, 2).data(), 120);
    ExpectRamp(buffer.Take(), 650, 500);
    EXPECT_EQ(buffer.SampleRate(), rate);
    EXPECT_EQ(buffer.Channels(), 2);
}

TEST(ReplayBufferTest, KeepsTheLastSecondsInTimeOrderAcrossWraps) {
    const int rate = 100;
    const int channels = 3;
    const int64_t capacity = ReplayBuffer::kMinSeconds * rate;
    // Block sizes that fill the buffer in pieces, end exactly at its end, and exceed it.
    for (int64_t block : {int64_t(1), int64_t(7), int64_t(100), capacity, capacity + 13}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        ReplayBuffer buffer(ReplayBuffer::kMinSeconds, rate, channels);
        EXPECT_EQ(buffer.Take().Frames(), 0);
        int64_t pushed = 0;
        while (pushed < 3 * capacity + 5) {
            buffer.Push(Ramp(pushed, block, channels).data(), size_t(block));
            pushed += block;
            const int64_t kept = std::min(pushed, capacity);
            ExpectRamp(buffer.Take(), pushed - kept, kept);
        }
    }
}

// 16-bit input is kept as the readers scale it, k / 32768, across the wrap as well.
TEST(ReplayBufferTest, SixteenBitSamplesAreKeptAsFullScaleFloats) {
    ReplayBuffer buffer(ReplayBuffer::kMinSeconds, 1, 1); // room for 5 frames
    const int16_t samples[] = {-32768, -1, 0, 1, 16384, 32767, 3};
    buffer.Push(samples, 4);
    buffer.Push(samples + 4, 3);
    const ReplayBuffer::Snapshot kept = buffer.Take();
    const std::vector<float> expected{0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768, 3.0f / 32768};
    EXPECT_EQ(kept.vSamples, expected);
}

TEST(ReplayBufferTest, ResetStartsEmptyWithTheNewFormat) {
    ReplayBuffer buffer(5, 100, 2);
    buffer.Push(Ramp(0, 50, 2).data(), 50);
    buffer.Reset(7, 200, 4);
    EXPECT_EQ(buffer.Seconds(), 7);
    EXPECT_EQ(buffer.SampleRate(), 200);
    EXPECT_EQ(buffer.Channels(), 4);
    EXPECT_EQ(buffer.Take().Frames(), 0);
    buffer.Push(Ramp(0, 1500, 4).data(), 1500);
    ExpectRamp(buffer.Take(), 100, 1400);
}

TEST(ReplayBufferTest, ASnapshotWrittenOutReadsBackInOrder) {
    const TempDir dir;
    const int rate = 1000;
    const int channels = 2;
    ReplayBuffer buffer(5, rate, channels);
    buffer.Push(Ramp(0, 7777, channels).data(), 7777);
    const ReplayBuffer::Snapshot snapshot = buffer.Take();

    AudioFileWriter writer;
    const std::string path = dir.File("last.wav");
    ASSERT_TRUE(writer.Open(path, rate, channels, AudioSampleFormat::Float32)) << writer.Error();
    ASSERT_TRUE(snapshot.WriteTo(writer)) << writer.Error();
    ASSERT_TRUE(writer.Close()) << writer.Error();

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    ASSERT_EQ(reader.Frames(), 5 * rate);
    ReplayBuffer::Snapshot back{rate, channels, std::vector<float>(size_t(5 * rate * channels))};
    ASSERT_EQ(reader.Read(back.vSamples.data(), 5 * rate), 5 * rate);
    ExpectRamp(back, 7777 - 5 * rate, 5 * rate);

    AudioFileWriter mono;
    ASSERT_TRUE(mono.Open(dir.File("mono.wav"), rate, 1, AudioSampleFormat::Float32));
    EXPECT_FALSE(snapshot.WriteTo(mono)) << "two channels went into a mono file";
}

// The receiving thread pushes while the UI thread takes snapshots: each is an unbroken run of the
// input ending where the pushes had got to. The receiver waits for a snapshot every 100 blocks, so
// that the two overlap however the threads are scheduled.
TEST(ReplayBufferThreadsTest, SnapshotsTakenWhileBlocksComeInAreUnbroken) {
    const int rate = 1000;
    const int channels = 2;
    const int64_t block = 64;
    const int64_t blocks = 3000;
    ReplayBuffer buffer(5, rate, channels);
    std::atomic<int64_t> pushed{0};
    std::atomic<int64_t> taken{0};
    std::thread receiver([&] {
        for (int64_t i = 0; i < blocks; ++i) {
            while (taken.load(std::memory_order_acquire) < i / 100)
                std::this_thread::yield();
            buffer.Push(Ramp(i * block, block, channels).data(), size_t(block));
            pushed.store((i + 1) * block, std::memory_order_release);
        }
    });
    std::string broken;
    while (broken.empty() && pushed.load(std::memory_order_acquire) < blocks * block) {
        const int64_t before = pushed.load(std::memory_order_acquire);
        const ReplayBuffer::Snapshot s = buffer.Take();
        // The push a snapshot saw last may not have said so yet: one block more.
        const int64_t after = pushed.load(std::memory_order_acquire) + block;
        if (s.Frames() > 0) {
            const int64_t end = int64_t(s.vSamples.back() - float(channels - 1)) / 8 + 1;
            if (end < before || end > after || s.Frames() != std::min<int64_t>(end, 5 * rate))
                broken = "a snapshot ending at frame " + std::to_string(end) + " with " +
                         std::to_string(s.Frames()) + " frames, taken between frames " +
                         std::to_string(before) + " and " + std::to_string(after);
            const ReplayBuffer::Snapshot want{rate, channels,
                                              Ramp(end - s.Frames(), s.Frames(), channels)};
            if (broken.empty() && s.vSamples != want.vSamples)
                broken = "a snapshot ending at frame " + std::to_string(end) + " is not in order";
        }
        taken.fetch_add(1, std::memory_order_release);
    }
    taken.store(blocks, std::memory_order_release); // the receiver waits no more
    receiver.join();
    EXPECT_EQ(broken, "");
}

} // namespace
