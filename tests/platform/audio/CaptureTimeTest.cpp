// The capture time of a buffer's last sample, worked out from what the sound server says about
// the chunk the buffer ended in.

#include "platform/audio/CaptureTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

TEST(CaptureTimeTest, LastSampleIsTheChunksEndLessTheLatencyAndTheRestOfTheChunk) {
    constexpr int64_t kRead = 50'000'000'000; // 50 s after the clock's epoch
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        const char* what;
        int64_t readNs;
        std::optional<int64_t> latencyNs;
        uint64_t bytesAfter;
        uint32_t bytesPerSecond;
        int64_t expected;
    } cases[] = {
        {"buffer ends with the chunk", kRead, 8'000'000, 0, 96'000, kRead - 8'000'000},
        // 48 kHz mono, 16 bits: 960 bytes are 480 samples, 10 ms.
        {"rest of the chunk captured after it", kRead, 8'000'000, 960, 96'000, kRead - 18'000'000},
        // 44.1 kHz stereo: one frame is 1/44100 s, 22675.7 ns, cut to whole nanoseconds.
        {"a frame that is no whole number of ns", kRead, 0, 4, 176'400, kRead - 22'675},
        {"rest longer than a second", kRead, 1'000'000, 22'050 * 3 + 11'025, 22'050,
         kRead - 1'000'000 - 3'500'000'000},
        {"server places the chunk's end after the read", kRead, -2'000'000, 960, 96'000,
         kRead - 10'000'000},
        {"no timing from the server yet", kRead, std::nullopt, 960, 96'000, 0},
        {"no byte rate", kRead, 8'000'000, 960, 0, 0},
        {"before the clock's epoch", 5'000'000, 8'000'000, 0, 96'000, 0},
        {"latency that overflows", -kMax, kMax, 0, 96'000, 0},
        {"rest that overflows", kRead, 0, std::numeric_limits<uint64_t>::max(), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastSampleCaptureNs(c.readNs, c.latencyNs, c.bytesAfter, c.bytesPerSecond),
                  c.expected)
            << c.what;
    }
}

} // namespace
