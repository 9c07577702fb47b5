#include "markers/MarkerList.h"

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

TEST(MarkerList, ReplaceKeepsThePlaceAndRefusesATakenValue) {
    MarkerList list;
    list.Assign({700, 440, 700, 1000});
    EXPECT_TRUE(list.Replace(700, 800));
    EXPECT_EQ(list.Values(), (std::vector<int32_t>{800, 440, 700, 1000}));
    EXPECT_FALSE(list.Replace(440, 1000));
    EXPECT_FALSE(list.Replace(12345, 1));
    EXPECT_TRUE(list.Replace(440, 440));
    EXPECT_EQ(list.Values(), (std::vector<int32_t>{800, 440, 700, 1000}));
}

} // namespace
