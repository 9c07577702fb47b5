// The recorder's writer: what it writes reads back as it was given (AudioFileReader, against the
// test tone's formula); a copy taken at any moment of a recording is a valid file missing at most
// the last second; a write that fails stops the recording with the file's name and the reason and
// keeps what was written.

#include "platform/audiofile/AudioFileWriter.h"
#include "platform/audiofile/AudioFileReader.h"

#include "AudioFileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace audiofile_test;

namespace {

std::vector<float> ReadAll(AudioFileReader& reader) {
    std::vector<float> out;
    std::vector<float> block(size_t(4096 * reader.Channels()));
    for (int64_t got; (got = reader.Read(block.data(), 4096)) > 0;)
        out.insert(out.end(), block.begin(), block.begin() + got * reader.Channels());
    return out;
}

// Frames 0..n of the tone, as the file holds them: within half a 24-bit step, or exactly.
void ExpectTone(const std::vector<float>& got, int64_t n, int channels, int rate,
                AudioSampleFormat format) {
    const double tolerance = format == AudioSampleFormat::Int24 ? std::ldexp(0.5, -23) + 1e-7 : 0;
    ASSERT_EQ(int64_t(got.size()), n * channels);
    for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            ASSERT_NEAR(got[size_t(i * channels + c)], float(Tone(i, c, rate)), tolerance)
                << "frame " << i << " channel " << c;
}

struct RoundTripCase {
    const char* name;
    const char* file;
    AudioSampleFormat asked;
    AudioSampleFormat stored;
    const char* formatWords; // in the reader's format name
};

const RoundTripCase kRoundTrips[] = {
    {"wav_int24", "take.wav", AudioSampleFormat::Int24, AudioSampleFormat::Int24, "WAV"},
    {"wav_float", "take.WAV", AudioSampleFormat::Float32, AudioSampleFormat::Float32, "float"},
    {"flac_int24", "take.flac", AudioSampleFormat::Int24, AudioSampleFormat::Int24, "FLAC"},
    {"flac_float_as_int24", "take.flac", AudioSampleFormat::Float32, AudioSampleFormat::Int24,
     "24 bit"},
};

class AudioFileWriterRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(AudioFileWriterRoundTripTest, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.file);
    const int rate = 48000;
    const int channels = 5;
    const int64_t frames = rate * 5 / 2;

    AudioFileWriter writer;
    ASSERT_TRUE(writer.Open(path, rate, channels, c.asked)) << writer.Error();
    EXPECT_EQ(writer.SampleFormat(), c.stored);
    // Blocks of an odd size, as a device might give them.
    for (int64_t at = 0; at < frames; at += 997) {
        const int64_t n = std::min<int64_t>(997, frames - at);
        ASSERT_TRUE(writer.Write(ToneFrames(at, n, channels, rate).data(), n)) << writer.Error();
    }
    EXPECT_EQ(writer.FramesWritten(), frames);
    ASSERT_TRUE(writer.Close()) << writer.Error();

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    EXPECT_EQ(reader.SampleRate(), rate);
    EXPECT_EQ(reader.Channels(), channels);
    EXPECT_EQ(reader.Frames(), frames);
    EXPECT_NE(reader.FormatName().find(c.formatWords), std::string::npos) << reader.FormatName();
    ExpectTone(ReadAll(reader), frames, channels, rate, c.stored);
}

TEST_P(AudioFileWriterRoundTripTest, IntegersClipBeyondFullScaleAndFloatsKeepIt) {
    const RoundTripCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.file);
    const float loud[] = {1.5f, -2.0f, 0.25f};
    AudioFileWriter writer;
    ASSERT_TRUE(writer.Open(path, 44100, 1, c.asked)) << writer.Error();
    ASSERT_TRUE(writer.Write(loud, 3)) << writer.Error();
    ASSERT_TRUE(writer.Close()) << writer.Error();
    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    const std::vector<float> got = ReadAll(reader);
    ASSERT_EQ(got.size(), 3u);
    if (c.stored == AudioSampleFormat::Float32) {
        EXPECT_EQ(got[0], 1.5f);
        EXPECT_EQ(got[1], -2.0f);
    } else {
        EXPECT_NEAR(got[0], 1.0f, 1e-6);
        EXPECT_EQ(got[1], -1.0f);
    }
    EXPECT_NEAR(got[2], 0.25f, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileWriterRoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// A recording copied at any moment, as a kill -9 or a pulled plug would leave it, opens and holds
// everything but at most the last second, each frame as it was written.
TEST_P(AudioFileWriterRoundTripTest, ACopyTakenWhileRecordingIsAValidFile) {
    const RoundTripCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.file);
    const int rate = 8000;
    const int channels = 2;
    const int64_t block = 160;
    AudioFileWriter writer;
    ASSERT_TRUE(writer.Open(path, rate, channels, c.asked)) << writer.Error();
    int copies = 0;
    for (int64_t at = 0; at < 6 * rate; at += block) {
        ASSERT_TRUE(writer.Write(ToneFrames(at, block, channels, rate).data(), block));
        // Copies at moments that fall between header updates and just after them, from the first
        // second on (before it, a FLAC file may not hold one whole frame yet).
        if (at < rate || (at / block) % 37 != 5)
            continue;
        const std::string copy = dir.File(std::to_string(copies++) + "-" + c.file);
        std::filesystem::copy_file(path, copy);
        AudioFileReader reader;
        ASSERT_TRUE(reader.Open(copy))
            << "after " << writer.FramesWritten() << " frames: " << reader.Error();
        const std::vector<float> got = ReadAll(reader);
        const int64_t held = int64_t(got.size()) / channels;
        EXPECT_LE(held, writer.FramesWritten());
        EXPECT_GE(held, writer.FramesWritten() - rate) << "more than a second lost";
        ExpectTone(got, held, channels, rate, c.stored);
    }
    EXPECT_GE(copies, 5);
}

// A recording process killed with SIGKILL while it writes: the file opens, its header counts all
// but at most the last second of the samples on disk, and those read back as written.
TEST(AudioFileWriterTest, ARecordingKilledWhileItRunsKeepsAllButTheLastSecond) {
    const TempDir dir;
    const std::string path = dir.File("killed.wav");
    const int rate = 48000;
    const int channels = 2;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AudioFileWriter writer;
        if (!writer.Open(path, rate, channels, AudioSampleFormat::Int24))
            ::_exit(1);
        for (int64_t at = 0; at < 600 * rate; at += 480)
            if (!writer.Write(ToneFrames(at, 480, channels, rate).data(), 480))
                ::_exit(1);
        ::_exit(2);
    }
    // Killed somewhere past 3 s of 24-bit stereo, between header updates or not.
    while (!std::filesystem::exists(path) || std::filesystem::file_size(path) < 3 * rate * 6 + 17)
        ::usleep(1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording ended before it was killed";

    // The frames on disk, from the file's size; its header (under 200 bytes) counts as a few
    // frames more, which the lower bound allows for.
    const int64_t onDisk = int64_t(std::filesystem::file_size(path)) / (channels * 3);
    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    const std::vector<float> got = ReadAll(reader);
    const int64_t held = int64_t(got.size()) / channels;
    EXPECT_EQ(held, reader.Frames());
    EXPECT_LE(held, onDisk);
    EXPECT_GE(held, onDisk - rate - 200 / (channels * 3)) << "more than a second lost";
    ExpectTone(got, held, channels, rate, AudioSampleFormat::Int24);
}

TEST(AudioFileWriterTest, RefusesAFileNameOfNoKnownKind) {
    const TempDir dir;
    AudioFileWriter writer;
    const std::string path = dir.File("take.mp3");
    EXPECT_FALSE(writer.Open(path, 48000, 2, AudioSampleFormat::Int24));
    EXPECT_NE(writer.Error().find(path), std::string::npos) << writer.Error();
    EXPECT_NE(writer.Error().find(".wav or .flac"), std::string::npos) << writer.Error();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AudioFileWriterTest, AFolderThatDoesNotExistIsNamedInTheError) {
    const TempDir dir;
    AudioFileWriter writer;
    const std::string path = dir.File("gone/take.wav");
    EXPECT_FALSE(writer.Open(path, 48000, 2, AudioSampleFormat::Int24));
    EXPECT_NE(writer.Error().find(path), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.Write(ToneFrames(0, 1, 2, 48000).data(), 1));
}

// A device that is always full (/dev/full behind a .wav name): the recording stops at once with
// the file and the reason.
TEST(AudioFileWriterTest, ADeviceThatIsFullStopsTheRecording) {
    const TempDir dir;
    const std::string path = dir.File("full.wav");
    std::filesystem::create_symlink("/dev/full", path);
    AudioFileWriter writer;
    bool ok = writer.Open(path, 48000, 2, AudioSampleFormat::Int24);
    for (int i = 0; ok && i < 100; ++i)
        ok = writer.Write(ToneFrames(0, 4800, 2, 48000).data(), 4800);
    EXPECT_FALSE(ok);
    EXPECT_NE(writer.Error().find(path), std::string::npos) << writer.Error();
    EXPECT_NE(writer.Error().find("No space left on device"), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.Close());
}

// A file system that fills up while recording, played by a file size limit: the recording stops
// with the file's name and the reason, and the file keeps, readable, what reached it.
TEST_P(AudioFileWriterRoundTripTest, AFullDiskStopsTheRecordingAndKeepsTheFile) {
    const RoundTripCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.file);
    const int rate = 48000;
    const int channels = 2;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = 1'000'000; // bytes: some 3 s of 24-bit stereo, whatever the container
    // Past the limit a write fails (EFBIG) instead of the process being killed.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    AudioFileWriter writer;
    bool ok = writer.Open(path, rate, channels, c.asked);
    int64_t at = 0;
    for (; ok && at < 60 * rate; at += 480)
        ok = writer.Write(ToneFrames(at, 480, channels, rate).data(), 480);
    const bool closed = writer.Close();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(ok) << "60 s of recording fitted in 1 MB";
    EXPECT_FALSE(closed);
    EXPECT_NE(writer.Error().find(path), std::string::npos) << writer.Error();
    EXPECT_NE(writer.Error().find("File too large"), std::string::npos) << writer.Error();
    EXPECT_GT(writer.FramesWritten(), rate);

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    const std::vector<float> got = ReadAll(reader);
    const int64_t held = int64_t(got.size()) / channels;
    EXPECT_LE(held, writer.FramesWritten());
    EXPECT_GE(held, writer.FramesWritten() - rate);
    ExpectTone(got, held, channels, rate, c.stored);
}

} // namespace
