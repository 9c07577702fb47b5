#pragma once

// What the audio file tests share: a private folder per test, the test tone, a direct DFT to
// measure it, and a WAV header written byte by byte for files libsndfile would never write.

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audiofile_test {

// A folder of the test's own, removed with everything in it at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-af.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// Channel c carries a sine of amplitude 0.5 / (c + 1) at 1000 + 1500 c Hz: levels and frequencies
// that differ per channel, so that a swapped or dropped channel shows. Every frequency is a
// multiple of 10 Hz, so a span of rate / 10 frames holds whole cycles of each.
inline double Amplitude(int channel) {
    return 0.5 / (channel + 1);
}
inline double Frequency(int channel) {
    return 1000.0 + 1500.0 * channel;
}
inline double Tone(int64_t frame, int channel, int rate) {
    return Amplitude(channel) *
           std::sin(2.0 * M_PI * Frequency(channel) * double(frame) / double(rate));
}

// The tone's frames from..from+n, interleaved.
inline std::vector<float> ToneFrames(int64_t from, int64_t n, int channels, int rate) {
    std::vector<float> out(size_t(n * channels));
    for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i * channels + c)] = float(Tone(from + i, c, rate));
    return out;
}

// The amplitude of the component at f in n frames of channel c (whole cycles of f assumed), by a
// direct DFT in long double: 2/n |sum x[k] e^(-2 pi i f k / rate)|. A delay only turns its phase.
inline double MeasuredAmplitude(const std::vector<float>& frames, int channels, int c, int64_t from,
                                int64_t n, double f, int rate) {
    std::complex<long double> sum = 0;
    for (int64_t k = 0; k < n; ++k) {
        const long double phase = -2.0L * M_PIl * f * (long double)k / rate;
        sum += (long double)frames[size_t((from + k) * channels + c)] *
               std::complex<long double>(std::cos(phase), std::sin(phase));
    }
    return double(2.0L * std::abs(sum) / n);
}

// The mean square of n frames of channel c.
inline double MeanSquare(const std::vector<float>& frames, int channels, int c, int64_t from,
                         int64_t n) {
    long double sum = 0;
    for (int64_t k = 0; k < n; ++k) {
        const long double x = frames[size_t((from + k) * channels + c)];
        sum += x * x;
    }
    return double(sum / n);
}

inline void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A canonical 44-byte WAV header with the fields given, then dataBytes bytes of silence. The RIFF
// and data sizes say what the header claims (claimedData), which may be more than is there.
inline std::string WavBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                            uint32_t claimedData, uint32_t dataBytes) {
    std::string out = "RIFF";
    Put32(out, 36 + claimedData);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * (bits / 8));
    Put16(out, uint16_t(channels * (bits / 8)));
    Put16(out, bits);
    out += "data";
    Put32(out, claimedData);
    out.append(dataBytes, '\0');
    return out;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace audiofile_test
