/*
 * Tests the reading of a typed marker frequency and of the limit it is held to. A table of texts
 * goes through ParseFrequency with a fixed limit, and each row expects either a value with an
 * empty reason or no value with a telling phrase in the reason. The second test derives the limit
 * from the sample rate with MaxMarkerHz and passes it on to ParseFrequency, so the two are also
 * checked as a pair.
 */
#include "markers/ParseFrequency.h"

#include <gtest/gtest.h>

namespace {

// The spectrum at 11025 Hz reaches 5512 Hz.
constexpr int32_t kMax = 5512;

TEST(ParseFrequency, TakesWholeHertzInRangeAndSaysWhyNot) {
    struct Case {
        const char* text;
        std::optional<int32_t> value; // nullopt: refused
        const char* reason;           // a phrase of the reason when refused
    };
    // The limit is inclusive: 5512 is taken and 5513 refused. The long numbers exceed 32 bits, the
    // last one 64 bits too, and must still be refused as too high instead of wrapping round to
    // some value in range.
    const Case cases[] = {
        {"2600", 2600, nullptr},
        {"1", 1, nullptr},
        {"5512", 5512, nullptr},
        {" 440 ", 440, nullptr},
        {"\t007", 7, nullptr},
        {"", std::nullopt, "Type a frequency"},
        {"   ", std::nullopt, "Type a frequency"},
        {"abc", std::nullopt, "digits 0-9 only"},
        {"1e3", std::nullopt, "digits 0-9 only"},
        {"2600Hz", std::nullopt, "digits 0-9 only"},
        {"+440", std::nullopt, "digits 0-9 only"},
        {"4 40", std::nullopt, "digits 0-9 only"},
        {"0x10", std::nullopt, "digits 0-9 only"},
        {"\xd9\xa3", std::nullopt, "digits 0-9 only"}, // ARABIC-INDIC DIGIT THREE
        {"3000.7", std::nullopt, "decimal point"},
        {"3000,7", std::nullopt, "decimal point"},
        {" -50", std::nullopt, "at least 1 Hz"},
        {"-0", std::nullopt, "at least 1 Hz"},
        {"0", std::nullopt, "at least 1 Hz"},
        {"000", std::nullopt, "at least 1 Hz"},
        {"5513", std::nullopt, "highest marker at the current sample rate is 5512 Hz"},
        {"99999999999", std::nullopt, "5512 Hz"},
        {"2147483648", std::nullopt, "5512 Hz"},
        {"99999999999999999999999999999999", std::nullopt, "5512 Hz"},
    };
    for (const Case& c : cases) {
        const FrequencyInput input = ParseFrequency(QString::fromUtf8(c.text), kMax);
        EXPECT_EQ(input._iValue, c.value) << c.text;
        if (c.value)
            EXPECT_TRUE(input._sReason.isEmpty()) << c.text;
        else
            EXPECT_TRUE(input._sReason.contains(QString::fromUtf8(c.reason)))
                << c.text << ": " << input._sReason.toStdString();
    }
}

TEST(ParseFrequency, HighestMarkerIsHalfTheSampleRate) {
    EXPECT_EQ(MaxMarkerHz(11025), 5512);
    EXPECT_EQ(MaxMarkerHz(48000), 24000);
    EXPECT_EQ(MaxMarkerHz(1), 0);
    // Half of 4294967295, rounded down, is 2147483647, so the limit for the highest rate still
    // fits an int32_t.
    EXPECT_EQ(MaxMarkerHz(UINT32_MAX), INT32_MAX);
    EXPECT_EQ(ParseFrequency("24000", MaxMarkerHz(48000))._iValue, 24000);
    // A rate of 1 gives a limit of 0, which leaves no valid frequency, not even the minimum of 1.
    EXPECT_FALSE(ParseFrequency("1", MaxMarkerHz(1))._iValue.has_value());
}

} // namespace
