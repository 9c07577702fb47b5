// A fuzzing engine for builds without libFuzzer: feeds LLVMFuzzerTestOneInput a fixed number of
// inputs made from a seed, so that a run is repeatable and bounded. The inputs are built-in
// examples of each format the readers know, mutated (bits flipped, bytes set to edge values,
// ranges cut, copied or inserted, inputs spliced), and some plain random bytes. Under the
// AddressSanitizer build this is what keeps the readers covered in every test run. Plain C++, so
// that a target of a folder without Qt can use it too.
//
// Usage: <program> [--runs N] [--seed S] [--max-len L] [FILE...]
// Files given are run as they are (to replay an input that failed) and no inputs are made.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(uint32_t(value) >> shift));
}

Bytes Seeds(int which) {
    Bytes b;
    switch (which) {
    case 0: // markers with an old tail
        for (int32_t v : {3, 440, 1000, 2600, 5000, 7})
            Put32(b, v);
        break;
    case 1: // a count far beyond the data
        for (int32_t v : {INT32_MAX, 1, 2})
            Put32(b, v);
        break;
    case 2: // a negative count
        for (int32_t v : {-3, 1, 2, 3})
            Put32(b, v);
        break;
    case 3: // a wide string record: length 8, "abc" and its terminator in UTF-16
        Put32(b, 8);
        for (char16_t u : std::u16string(u"abc\0", 4)) {
            b.push_back(uint8_t(u));
            b.push_back(uint8_t(u >> 8));
        }
        break;
    case 4: { // a narrow string with multibyte text
        const std::string text = "gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb5";
        Put32(b, int32_t(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        break;
    }
    case 5: { // lines with CR LF, a lone CR and no final LF
        const std::string text = "abcdef\r\nline two\rthree\n\nlast";
        b.assign(text.begin(), text.end());
        break;
    }
    case 6: // a packed record with a full-width name
        for (int i = 0; i < 5; ++i)
            Put32(b, i * 1000 - 1);
        for (int i = 0; i < 8 + 32; ++i)
            b.push_back(uint8_t(i < 8 ? i : 'A' + i % 26));
        break;
    default: // a full record
        for (int i = 0; i < 92; ++i)
            b.push_back(uint8_t(i * 37));
        break;
    }
    return b;
}
constexpr int kSeedKinds = 8;

class Mutator {
public:
    Mutator(uint32_t seed, size_t maxLength) : _rng(seed), _nMaxLength(maxLength) {}

    Bytes Next() {
        if (Pick(10) == 0) { // plain random bytes
            Bytes b(Pick(_nMaxLength + 1));
            for (uint8_t& x : b)
                x = uint8_t(Pick(256));
            return b;
        }
        Bytes b = Seeds(int(Pick(kSeedKinds)));
        for (size_t n = 1 + Pick(6); n > 0; --n)
            Mutate(b);
        if (b.size() > _nMaxLength)
            b.resize(_nMaxLength);
        return b;
    }

private:
    size_t Pick(size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(_rng);
    }

    void Mutate(Bytes& b) {
        static const int32_t kEdges[] = {
            0, 1, -1, 2, 4, 8, 60, 92, 0x7fff, 0xffff, INT32_MAX, INT32_MIN, INT32_MAX / 4, 10000};
        switch (Pick(6)) {
        case 0: // flip a bit
            if (!b.empty())
                b[Pick(b.size())] ^= uint8_t(1u << Pick(8));
            break;
        case 1: { // an edge value at an aligned place (counts and lengths are int32)
            const size_t at = 4 * Pick(b.size() / 4 + 1);
            Bytes v;
            Put32(v, kEdges[Pick(std::size(kEdges))]);
            if (at + 4 > b.size())
                b.resize(at + 4);
            std::copy(v.begin(), v.end(), b.begin() + long(at));
            break;
        }
        case 2: // cut a range
            if (!b.empty()) {
                const size_t at = Pick(b.size());
                b.erase(b.begin() + long(at), b.begin() + long(at + Pick(b.size() - at + 1)));
            }
            break;
        case 3: { // insert special bytes
            static const uint8_t kSpecial[] = {0, '\n', '\r', 0xff, 0xfe, 0xc3, 0xf0, 0x80, 0xd8};
            const size_t at = Pick(b.size() + 1);
            b.insert(b.begin() + long(at), 1 + Pick(4), kSpecial[Pick(std::size(kSpecial))]);
            break;
        }
        case 4: // copy a range onto the end
            if (!b.empty()) {
                const size_t at = Pick(b.size());
                const Bytes piece(b.begin() + long(at),
                                  b.begin() + long(at + Pick(b.size() - at) + 1));
                b.insert(b.end(), piece.begin(), piece.end());
            }
            break;
        default: { // splice with another kind
            const Bytes other = Seeds(int(Pick(kSeedKinds)));
            b.resize(Pick(b.size() + 1));
            b.insert(b.end(), other.begin() + long(Pick(other.size())), other.end());
            break;
        }
        }
    }

    std::mt19937 _rng;
    const size_t _nMaxLength;
};

} // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    uint32_t seed = 1;
    size_t maxLength = 4096;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--max-len" && i + 1 < argc)
            maxLength = size_t(std::strtoul(argv[++i], nullptr, 10));
        else
            files.push_back(arg);
    }
    if (!files.empty()) {
        for (const std::string& name : files) {
            std::ifstream file(name, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read %s\n", name.c_str());
                return 2;
            }
            const Bytes bytes{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("ran %zu files\n", files.size());
        return 0;
    }
    for (int kind = 0; kind < kSeedKinds; ++kind) {
        const Bytes b = Seeds(kind);
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    Mutator mutator(seed, maxLength);
    for (long run = 0; run < runs; ++run) {
        const Bytes b = mutator.Next();
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("ran %ld inputs from seed %u\n", runs, seed);
    return 0;
}
