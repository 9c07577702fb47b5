// The mono mix: the mean of a frame's channels, rounded to nearest with halves away from zero,
// without overflow at full scale and without alignment needs.

#include "platform/audio/MonoMix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MonoMixTest, EachSampleIsTheRoundedMeanOfItsFrame) {
    const struct {
        const char* what;
        unsigned channels;
        std::vector<int16_t> frame;
        int16_t expected;
    } cases[] = {
        {"mono is unchanged", 1, {-1234}, -1234},
        {"equal channels keep their level", 2, {20000, 20000}, 20000},
        {"one silent channel halves it", 2, {20000, 0}, 10000},
        {"opposite channels cancel", 2, {20000, -20000}, 0},
        {"a half rounds up above zero", 2, {1, 0}, 1},
        {"a half rounds down below zero", 2, {-1, 0}, -1},
        {"a third rounds to nearest", 3, {1, 0, 0}, 0},
        {"two thirds round to nearest", 3, {1, 1, 0}, 1},
        {"full scale does not overflow", 2, {32767, 32767}, 32767},
        {"negative full scale does not overflow", 2, {-32768, -32768}, -32768},
        {"six channels of full scale", 6, {32767, 32767, 32767, 32767, 32767, 32767}, 32767},
        {"extremes meet in the middle", 2, {32767, -32768}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte in, so that the samples sit at odd addresses.
        std::vector<uint8_t> bytes(1 + c.frame.size() * sizeof(int16_t));
        std::memcpy(bytes.data() + 1, c.frame.data(), c.frame.size() * sizeof(int16_t));
        int16_t out = 12345;
        MixToMono(bytes.data() + 1, 1, c.channels, &out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(MonoMixTest, FramesAreMixedInOrder) {
    const std::vector<int16_t> frames = {100, 300, -50, -150, 7, 9};
    std::vector<int16_t> out(3);
    MixToMono(reinterpret_cast<const uint8_t*>(frames.data()), 3, 2, out.data());
    EXPECT_EQ(out, (std::vector<int16_t>{200, -100, 8}));
}

} // namespace
