// Fuzz target for the audio file reader: the input becomes a file that AudioFileReader opens,
// reads to its end and seeks in. Random bytes alone rarely get past libsndfile's first checks, so
// the first byte may instead pick a small real file (written by libsndfile at start: WAV, WAVE
// extensible, RF64, W64, AIFF, FLAC, Ogg Vorbis) that the rest of the input cuts short and patches
// byte by byte. Each run checks the reader's contract (facts within their ranges, reads never
// longer than asked, an error always naming the file); a broken contract ends the run with
// abort(), which the fuzzing engine reports with the input.
//
// Built with libFuzzer when the compiler has it, else with tests/support/SeededFuzzDriver.cpp
// (see tests/platform/audiofile/CMakeLists.txt).

#include "platform/audiofile/AudioFileReader.h"
#include "tests/support/FuzzInput.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A few hundred frames of a two-channel tone in the given format, as bytes.
std::string Seed(const std::string& folder, int format, int rate) {
    const std::string path = folder + "/seed";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    std::vector<float> tone(2 * 600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(double(i) * 0.05));
    sf_writef_float(file, tone.data(), 600);
    sf_close(file);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ::unlink(path.c_str());
    return bytes.str();
}

std::vector<std::string> Seeds(const std::string& folder) {
    std::vector<std::string> seeds;
    for (const auto& [format, rate] : {std::pair{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000},
                                       {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 8000},
                                       {SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 8000},
                                       {SF_FORMAT_W64 | SF_FORMAT_PCM_U8, 8000},
                                       {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000},
                                       {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000},
                                       {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000}}) {
        std::string seed = Seed(folder, format, rate);
        if (!seed.empty())
            seeds.push_back(std::move(seed));
    }
    return seeds;
}

// Byte 0 picks raw input or a seed. For a seed: bytes 1-2 the length to cut it to (kept whole if
// longer), then records of 3 bytes: where (2 bytes, modulo the length) and the new value.
std::string MakeFile(const std::vector<std::string>& seeds, const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    const size_t pick = data[0] % (seeds.size() + 1);
    if (pick == seeds.size())
        return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file = seeds[pick];
    if (size >= 3) {
        const size_t cut = size_t(data[1]) | size_t(data[2]) << 8;
        if (cut < file.size())
            file.resize(cut);
    }
    for (size_t i = 3; i + 3 <= size && !file.empty(); i += 3)
        file[(size_t(data[i]) | size_t(data[i + 1]) << 8) % file.size()] = char(data[i + 2]);
    return file;
}

void CheckReader(const std::string& path) {
    AudioFileReader reader;
    if (!reader.Open(path)) {
        Check(!reader.IsOpen(), "a refused file is closed");
        Check(reader.Error().find(path) != std::string::npos, "a refusal names the file");
        return;
    }
    Check(reader.Error().empty(), "an open file has no error");
    Check(reader.SampleRate() >= AudioFileReader::kMinRate &&
              reader.SampleRate() <= AudioFileReader::kMaxRate,
          "rate within range");
    Check(reader.Channels() >= 1 && reader.Channels() <= AudioFileReader::kMaxChannels,
          "channels within range");
    Check(reader.Frames() >= 0, "frames not negative");
    Check(!reader.FormatName().empty(), "a format name");

    constexpr int64_t kChunk = 256;
    std::vector<float> block(size_t(kChunk * reader.Channels()));
    // A small file's codec can still claim much: 200 000 frames are enough to cover its paths.
    int64_t total = 0;
    while (total < 200'000) {
        const int64_t got = reader.Read(block.data(), kChunk);
        Check(got >= -1 && got <= kChunk, "a read is never longer than asked");
        if (got == -1)
            Check(reader.Error().find(path) != std::string::npos, "a read error names the file");
        if (got <= 0)
            break;
        total += got;
        Check(reader.Position() == total, "the position follows the reads");
    }
    for (const int64_t at : {reader.Frames() / 2, int64_t(0), reader.Frames() + 5}) {
        if (reader.Seek(at)) {
            Check(reader.Position() >= 0 && reader.Position() <= reader.Frames(),
                  "a seek stays within the file");
            const int64_t got = reader.Read(block.data(), 3);
            Check(got >= -1 && got <= 3, "a read after a seek is never longer than asked");
        } else {
            Check(reader.Error().find(path) != std::string::npos, "a seek error names the file");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder("input.wav");
    static const std::vector<std::string> seeds = Seeds(folder.path);
    const std::string file = MakeFile(seeds, data, size);
    WriteAll(folder.file, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    CheckReader(folder.file);
    return 0;
}
