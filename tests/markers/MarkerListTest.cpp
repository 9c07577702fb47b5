#include "markers/MarkerList.h"
#include "markers/ParseFrequency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MarkerList, AddUniqueAndRemoveAll) {
    MarkerList list;
    list.Assign({700, 440, 700, 1000});
    EXPECT_FALSE(list.AddUnique(440));
    EXPECT_TRUE(list.AddUnique(2600));
    EXPECT_EQ(list.RemoveAll(700), 2u);
    EXPECT_EQ(list.RemoveAll(12345), 0u);
    EXPECT_EQ(list.Values(), (std::vector<int32_t>{440, 1000, 2600}));
    EXPECT_TRUE(list.Contains(1000));
    EXPECT_FALSE(list.Contains(700));
}

// A reader copying while another thread edits always sees a list the writer once had: here every
// list the writer makes is 0..n-1, so a torn copy shows up as a gap or a stray value.
TEST(MarkerList, ReaderNeverSeesAHalfEditedList) {
    MarkerList list;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; round < 2000; ++round) {
            for (int32_t v = 0; v < 20; ++v)
                list.AddUnique(v);
            for (int32_t v = 19; v >= 0; --v)
                list.RemoveAll(v);
        }
        stop = true;
    });
    std::vector<int32_t> copy;
    bool consistent = true;
    while (!stop) {
        list.CopyTo(copy);
        for (size_t i = 0; i < copy.size(); ++i)
            consistent = consistent && copy[i] == int32_t(i);
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_EQ(list.Size(), 0u);
}

TEST(ParseFrequency, ReadsLeadingDecimalInteger) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    for (const Case& c :
         {Case{"2600", 2600}, Case{"2600Hz", 2600}, Case{" -50", -50}, Case{"\t+7x", 7},
          Case{"abc", 0}, Case{"", 0}, Case{"-", 0}, Case{"- 5", 0}, Case{"12 34", 12},
          Case{"2147483647", INT32_MAX}, Case{"2147483648", INT32_MAX},
          Case{"-2147483648", INT32_MIN}, Case{"-99999999999999999999", INT32_MIN},
          Case{"99999999999999999999999", INT32_MAX}, Case{"007", 7}})
        EXPECT_EQ(ParseFrequency(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
