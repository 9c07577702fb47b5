// The reader against files that libsndfile itself writes, one per format, holding the test tone
// (AudioFileTestSupport.h): lossless formats sample by sample against the formula, lossy ones by
// level and frequency through a direct DFT. Then every kind of bad input: each refused with the
// file's name and a reason, or, for a file shorter than its header says, read to where it ends.

#include "platform/audiofile/AudioFileReader.h"

#include "AudioFileTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace audiofile_test;

namespace {

struct FormatCase {
    const char* name;
    const char* extension;
    int format;
    int rate;
    int channels;
    // Lossless: the integer bits of the stored samples (0 for float); lossy: -1.
    int bits;
};

const FormatCase kFormats[] = {
    {"wav_u8", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 48000, 2, 8},
    {"wav_16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 16},
    {"wav_24", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 24},
    {"wav_32", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 1, 32},
    {"wav_float", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 0},
    {"wav_double", "wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 96000, 2, 0},
    {"wavex_24_6ch", "wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, 6, 24},
    {"wavex_float", "wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, 2, 0},
    {"rf64_24", "wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 48000, 2, 24},
    {"w64_16", "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 48000, 2, 16},
    {"aiff_16", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 2, 16},
    {"flac_16", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 16},
    {"flac_24", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 3, 24},
    {"ogg_vorbis", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, -1},
    {"ogg_opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, -1},
    {"mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, -1},
};

class AudioFileFormatTest : public testing::TestWithParam<FormatCase> {};

// Two seconds of the tone, written by libsndfile. Integer formats get integers: the formula
// rounded to the format's steps and placed in the top bits of an int, as sf_writef_int takes them,
// so that what the file holds is known exactly.
bool WriteTone(const std::string& path, const FormatCase& c, int64_t frames) {
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = c.channels;
    info.format = c.format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const std::vector<float> tone = ToneFrames(0, frames, c.channels, c.rate);
    sf_count_t written = 0;
    if (c.bits > 0) {
        std::vector<int> ints(tone.size());
        const double steps = std::ldexp(1.0, c.bits - 1);
        for (size_t i = 0; i < ints.size(); ++i)
            ints[i] = int(std::lround(double(tone[i]) * steps)) * int(std::ldexp(1.0, 32 - c.bits));
        written = sf_writef_int(file, ints.data(), frames);
    } else if (c.bits == 0) {
        std::vector<double> doubles(tone.size());
        for (int64_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                doubles[size_t(i * c.channels + ch)] = Tone(i, ch, c.rate);
        written = sf_writef_double(file, doubles.data(), frames);
    } else {
        written = sf_writef_float(file, tone.data(), frames);
    }
    return sf_close(file) == 0 && written == frames;
}

std::vector<float> ReadAll(AudioFileReader& reader, int64_t chunk) {
    std::vector<float> out;
    std::vector<float> block(size_t(chunk * reader.Channels()));
    for (;;) {
        const int64_t got = reader.Read(block.data(), chunk);
        EXPECT_GE(got, 0) << reader.Error();
        if (got <= 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + got * reader.Channels());
    }
    return out;
}

TEST_P(AudioFileFormatTest, ReadsTheToneItWasWritten) {
    const FormatCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(std::string("tone.") + c.extension);
    const int64_t frames = 2 * c.rate;
    if (!WriteTone(path, c, frames))
        GTEST_SKIP() << "this libsndfile cannot write " << c.name;

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    EXPECT_EQ(reader.SampleRate(), c.rate);
    EXPECT_EQ(reader.Channels(), c.channels);
    EXPECT_FALSE(reader.FormatName().empty());
    const std::vector<float> got = ReadAll(reader, 1000);
    const int64_t gotFrames = int64_t(got.size()) / c.channels;

    if (c.bits >= 0) {
        EXPECT_EQ(reader.Frames(), frames);
        ASSERT_EQ(gotFrames, frames);
        // Half a step of the format, and a float's own rounding.
        const double tolerance = (c.bits > 0 ? std::ldexp(0.5, 1 - c.bits) : 0.0) + 1e-7;
        for (int64_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR(got[size_t(i * c.channels + ch)], Tone(i, ch, c.rate), tolerance)
                    << "frame " << i << " channel " << ch;
    } else {
        // Lossy: a span past the codec's start-up delay, whole cycles of every tone. The level of
        // each tone within 0.2 dB, and 99 % of the span's power in that one tone (a codec at its
        // default rate leaves its noise some 25 dB below a tone).
        const int64_t span = c.rate / 10;
        const int64_t from = c.rate / 2;
        ASSERT_GE(gotFrames, from + span);
        for (int ch = 0; ch < c.channels; ++ch) {
            const double a =
                MeasuredAmplitude(got, c.channels, ch, from, span, Frequency(ch), c.rate);
            EXPECT_NEAR(20 * std::log10(a / Amplitude(ch)), 0.0, 0.2) << "channel " << ch;
            const double rest = MeanSquare(got, c.channels, ch, from, span) - a * a / 2;
            EXPECT_LT(rest, a * a / 2 * 1e-2) << "channel " << ch << ": power off the tone";
        }
    }
}

TEST_P(AudioFileFormatTest, SeeksToAFrame) {
    const FormatCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(std::string("tone.") + c.extension);
    if (!WriteTone(path, c, c.rate))
        GTEST_SKIP() << "this libsndfile cannot write " << c.name;
    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    const int64_t at = c.rate / 3 + 7;
    ASSERT_TRUE(reader.Seek(at)) << reader.Error();
    EXPECT_EQ(reader.Position(), at);
    std::vector<float> block(size_t(10 * c.channels));
    ASSERT_EQ(reader.Read(block.data(), 10), 10);
    EXPECT_EQ(reader.Position(), at + 10);
    // A lossy codec's samples are near the tone only in level, which ReadsTheToneItWasWritten
    // checks.
    if (c.bits >= 0) {
        const double tolerance = (c.bits > 0 ? std::ldexp(0.5, 1 - c.bits) : 0.0) + 1e-7;
        for (int64_t i = 0; i < 10; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_NEAR(block[size_t(i * c.channels + ch)], Tone(at + i, ch, c.rate),
                            tolerance);
    }
    // Past the end holds at the end: nothing more to read, and no error.
    ASSERT_TRUE(reader.Seek(c.rate * 10));
    EXPECT_EQ(reader.Position(), c.rate);
    EXPECT_EQ(reader.Read(block.data(), 10), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileFormatTest, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that claims more samples than it holds reads what is there, in order, then ends without
// an error, saying it ended early.
TEST(AudioFileReaderTest, AHeaderClaimingMoreThanThereIsReadsWhatIsThere) {
    const TempDir dir;
    const std::string path = dir.File("short.wav");
    const int rate = 8000;
    std::string bytes = WavBytes(1, 1, rate, 16, 2 * rate * 10, 0);
    for (int64_t i = 0; i < rate; ++i) {
        const long v = std::lround(Tone(i, 0, rate) * 32768);
        Put16(bytes, uint32_t(v) & 0xffff);
    }
    WriteBytes(path, bytes);

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    const std::vector<float> got = ReadAll(reader, 777);
    ASSERT_EQ(got.size(), size_t(rate));
    for (int64_t i = 0; i < rate; ++i)
        ASSERT_NEAR(got[size_t(i)], Tone(i, 0, rate), 0.5 / 32768 + 1e-7) << "frame " << i;
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
    EXPECT_TRUE(reader.EndedEarly());
}

// A file cut at half its length, as a recording killed mid-write or a copy that stopped leaves
// it: what is there reads back as it was written and the reads end without an error, saying so
// where the header promised more; or, where libsndfile cannot find the length at all, the file is
// refused, saying it may be cut short.
TEST_P(AudioFileFormatTest, AFileCutInHalfReadsWhatIsThere) {
    const FormatCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(std::string("cut.") + c.extension);
    const int64_t frames = 2 * c.rate;
    if (!WriteTone(path, c, frames))
        GTEST_SKIP() << "this libsndfile cannot write " << c.name;
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);

    AudioFileReader reader;
    if (!reader.Open(path)) {
        EXPECT_NE(reader.Error().find(path), std::string::npos) << reader.Error();
        EXPECT_NE(reader.Error().find("cut short"), std::string::npos) << reader.Error();
        return;
    }
    const std::vector<float> got = ReadAll(reader, 1000);
    const int64_t gotFrames = int64_t(got.size()) / c.channels;
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
    EXPECT_GT(gotFrames, frames / 3);
    EXPECT_LT(gotFrames, frames * 2 / 3);
    EXPECT_TRUE(gotFrames == reader.Frames() || reader.EndedEarly())
        << gotFrames << " frames read of " << reader.Frames();
    if (c.bits >= 0) {
        const double tolerance = (c.bits > 0 ? std::ldexp(0.5, 1 - c.bits) : 0.0) + 1e-7;
        for (int64_t i = 0; i < gotFrames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR(got[size_t(i * c.channels + ch)], Tone(i, ch, c.rate), tolerance)
                    << "frame " << i << " channel " << ch;
    }
}

struct BadCase {
    const char* name;
    // Makes the bad input at path (a file, a folder, a FIFO, ...); false if this system cannot.
    bool (*make)(const std::string& path);
    // Words the reason must hold, besides the file's name.
    const char* reason;
};

bool MakeEmpty(const std::string& path) {
    WriteBytes(path, "");
    return true;
}
bool MakeText(const std::string& path) {
    WriteBytes(path, "These are not the samples you are looking for.\n");
    return true;
}
bool MakeTruncatedHeader(const std::string& path) {
    WriteBytes(path, WavBytes(1, 2, 48000, 16, 4800, 4800).substr(0, 30));
    return true;
}
bool MakeUnknownCodec(const std::string& path) {
    WriteBytes(path, WavBytes(0x1234, 2, 48000, 16, 4800, 4800));
    return true;
}
bool MakeNoChannels(const std::string& path) {
    WriteBytes(path, WavBytes(1, 0, 48000, 16, 4800, 4800));
    return true;
}
bool MakeTooManyChannels(const std::string& path) {
    WriteBytes(path, WavBytes(1, 100, 48000, 16, 40000, 40000));
    return true;
}
bool MakeRateZero(const std::string& path) {
    WriteBytes(path, WavBytes(1, 2, 0, 16, 4800, 4800));
    return true;
}
bool MakeRateTooHigh(const std::string& path) {
    WriteBytes(path, WavBytes(1, 2, 10'000'000, 16, 4800, 4800));
    return true;
}
bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}
bool MakeFolder(const std::string& path) {
    return std::filesystem::create_directory(path);
}
bool MakeDevice(const std::string& path) {
    std::filesystem::create_symlink("/dev/zero", path);
    return true;
}
bool MakeUnreadable(const std::string& path) {
    WriteBytes(path, WavBytes(1, 2, 48000, 16, 4800, 4800));
    // Whoever runs as root reads every file: there is no unreadable file to make.
    return ::chmod(path.c_str(), 0) == 0 && ::geteuid() != 0;
}
bool MakeNothing(const std::string&) {
    return true;
}

const BadCase kBad[] = {
    {"empty", MakeEmpty, "empty"},
    {"not_audio", MakeText, "not an audio file"},
    {"truncated_header", MakeTruncatedHeader, "libsndfile"},
    {"unknown_codec", MakeUnknownCodec, "libsndfile"},
    {"no_channels", MakeNoChannels, "channel"},
    {"too_many_channels", MakeTooManyChannels, "100 channels"},
    {"rate_zero", MakeRateZero, "rate"},
    {"rate_10MHz", MakeRateTooHigh, "10000000 Hz"},
    {"fifo", MakeFifo, "FIFO"},
    {"folder", MakeFolder, "folder"},
    {"device", MakeDevice, "device"},
    {"unreadable", MakeUnreadable, "permission"},
    {"missing", MakeNothing, "does not exist"},
};

class AudioFileBadInputTest : public testing::TestWithParam<BadCase> {};

TEST_P(AudioFileBadInputTest, IsRefusedWithTheFileAndTheReason) {
    const BadCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(std::string(c.name) + ".wav");
    if (!c.make(path))
        GTEST_SKIP() << "this system cannot make " << c.name;
    AudioFileReader reader;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_NE(reader.Error().find(path), std::string::npos) << reader.Error();
    std::string lower = reader.Error();
    std::string want = c.reason;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::transform(want.begin(), want.end(), want.begin(), ::tolower);
    EXPECT_NE(lower.find(want), std::string::npos) << reader.Error();
    float sample = 0;
    EXPECT_EQ(reader.Read(&sample, 1), -1);
}

INSTANTIATE_TEST_SUITE_P(BadInput, AudioFileBadInputTest, testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
