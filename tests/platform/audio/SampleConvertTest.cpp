// The float to 16-bit conversion of the recording layer: times 32768, rounded to nearest, held to
// the 16-bit range, NaN as silence, without alignment needs; every 16-bit value the server carried
// as float comes back as it was.

#include "platform/audio/SampleConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

int16_t Convert(float v) {
    // One byte in, so that the sample sits at an odd address.
    uint8_t bytes[1 + sizeof v];
    std::memcpy(bytes + 1, &v, sizeof v);
    int16_t out = 12345;
    FloatToInt16(bytes + 1, 1, &out);
    return out;
}

TEST(SampleConvertTest, EachSampleIsScaledRoundedAndHeld) {
    const struct {
        const char* what;
        float in;
        int16_t expected;
    } cases[] = {
        {"silence", 0.0f, 0},
        {"half scale", 0.5f, 16384},
        {"negative half scale", -0.5f, -16384},
        {"below half a step rounds to zero", 0.4f / 32768, 0},
        {"above half a step rounds to one", 0.6f / 32768, 1},
        {"negative above half a step rounds to minus one", -0.6f / 32768, -1},
        {"full scale is held at the largest sample", 1.0f, 32767},
        {"negative full scale is the smallest sample", -1.0f, -32768},
        {"over full scale is held", 3.5f, 32767},
        {"under negative full scale is held", -3.5f, -32768},
        {"infinity is held", std::numeric_limits<float>::infinity(), 32767},
        {"negative infinity is held", -std::numeric_limits<float>::infinity(), -32768},
        {"NaN is silence", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(c.in), c.expected);
    }
}

TEST(SampleConvertTest, EverySixteenBitValueCarriedAsFloatComesBackInOrder) {
    std::vector<float> in;
    for (int v = -32768; v <= 32767; ++v)
        in.push_back(static_cast<float>(v) / 32768.0f);
    std::vector<int16_t> out(in.size());
    FloatToInt16(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out.data());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int>(i) - 32768) << "at " << i;
}

} // namespace
