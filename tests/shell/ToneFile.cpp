// Writes an audio file of known tones for the tests of the program, through libsndfile:
//   ToneFile PATH RATE SECONDS CHANNEL [CHANNEL...]
// one CHANNEL per channel, each "F@A" (a sine of F hertz and amplitude A, full scale 1.0, phase 0
// at frame 0), a sum of sines "F@A+G@B+..." (a tone and its harmonics), or "X/Y" (X for the
// first half of the file, Y for the second). The
// container follows the extension: ".wav" 32-bit float, ".flac" 24-bit, ".ogg" Vorbis.
// Exit 0, or 1 with the reason on stderr.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Partial {
    double frequency = 0;
    double amplitude = 0;
};
using Tone = std::vector<Partial>;

struct Channel {
    Tone first, second;
};

bool ParseTone(const std::string& text, Tone& tone) {
    tone.clear();
    size_t start = 0;
    for (;;) {
        const size_t plus = text.find('+', start);
        const std::string part = text.substr(start, plus - start);
        const size_t at = part.find('@');
        if (at == std::string::npos)
            return false;
        tone.push_back(
            {std::atof(part.substr(0, at).c_str()), std::atof(part.substr(at + 1).c_str())});
        if (plus == std::string::npos)
            return true;
        start = plus + 1;
    }
}

int Format(const std::string& path) {
    const std::string ext = path.substr(path.rfind('.') + 1);
    if (ext == "wav")
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (ext == "flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    if (ext == "ogg")
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: ToneFile PATH RATE SECONDS F@A[/G@B]...\n", stderr);
        return 1;
    }
    const std::string path = argv[1];
    const int rate = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    std::vector<Channel> channels;
    for (int i = 4; i < argc; ++i) {
        const std::string text = argv[i];
        const size_t slash = text.find('/');
        Channel c;
        if (!ParseTone(text.substr(0, slash), c.first)) {
            std::fprintf(stderr, "not a tone: %s\n", argv[i]);
            return 1;
        }
        c.second = c.first;
        if (slash != std::string::npos && !ParseTone(text.substr(slash + 1), c.second)) {
            std::fprintf(stderr, "not a tone: %s\n", argv[i]);
            return 1;
        }
        channels.push_back(c);
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = Format(path);
    if (info.format == 0 || !sf_format_check(&info)) {
        std::fprintf(stderr, "no format for %s\n", path.c_str());
        return 1;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    const long frames = std::lround(seconds * rate);
    const long half = frames / 2;
    std::vector<float> frame(channels.size());
    for (long n = 0; n < frames; ++n) {
        for (size_t c = 0; c < channels.size(); ++c) {
            double sum = 0;
            for (const Partial& p : n < half ? channels[c].first : channels[c].second)
                sum += p.amplitude * std::sin(2.0 * M_PI * p.frequency * double(n) / rate);
            frame[c] = static_cast<float>(sum);
        }
        if (sf_writef_float(file, frame.data(), 1) != 1) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(file));
            sf_close(file);
            return 1;
        }
    }
    return sf_close(file) == 0 ? 0 : 1;
}
