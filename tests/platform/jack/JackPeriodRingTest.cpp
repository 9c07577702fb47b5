#include "platform/jack/JackPeriodRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Sample value of channel c at running frame n: unique, so a lost, repeated or crossed frame
// shows.
float Value(int c, uint64_t n) {
    return float(c * 1'000'000 + n % 1'000'000);
}

TEST(JackPeriodRingTest, FullRingRefusesWithoutTouchingWhatIsQueued) {
    JackPeriodRing ring(2, 4, 2);
    const float a0[] = {1, 2, 3, 4}, a1[] = {5, 6, 7, 8};
    const float* a[] = {a0, a1};
    EXPECT_TRUE(ring.Push(a, 4, 10));
    EXPECT_TRUE(ring.Push(a, 3, 11));
    const float b0[] = {9, 9, 9, 9};
    const float* b[] = {b0, b0};
    EXPECT_FALSE(ring.Push(b, 4, 12));

    JackPeriodRing::Block block;
    ASSERT_TRUE(ring.Front(&block));
    EXPECT_EQ(block.frames, 4u);
    EXPECT_EQ(block.stamp, 10);
    EXPECT_EQ(std::vector<float>(block.channels[1], block.channels[1] + 4),
              (std::vector<float>{5, 6, 7, 8}));
    ring.Pop();
    ASSERT_TRUE(ring.Front(&block));
    EXPECT_EQ(block.frames, 3u);
    EXPECT_EQ(block.stamp, 11);
    ring.Pop();
    EXPECT_FALSE(ring.Front(&block));
    EXPECT_TRUE(ring.Push(b, 4, 12));
}

// One producer and one consumer at full speed: every block that was taken arrives whole and in
// order; every refused one is the producer's to count.
TEST(JackPeriodRingTest, ConsumerSeesEveryAcceptedBlockWholeAndInOrder) {
    constexpr int kChannels = 3;
    constexpr uint32_t kFrames = 64;
    constexpr uint64_t kBlocks = 20000;
    JackPeriodRing ring(kChannels, kFrames, 8);
    std::vector<int64_t> accepted; // the producer's until done
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<float> data(kChannels * kFrames);
        const float* ch[kChannels];
        for (uint64_t b = 0; b < kBlocks; ++b) {
            const uint32_t frames = 1 + b % kFrames;
            for (int c = 0; c < kChannels; ++c) {
                for (uint32_t i = 0; i < frames; ++i)
                    data[c * kFrames + i] = Value(c, b * kFrames + i);
                ch[c] = data.data() + c * kFrames;
            }
            if (ring.Push(ch, frames, int64_t(b)))
                accepted.push_back(int64_t(b));
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<int64_t> received;
    bool intact = true;
    for (bool last = false; !last;) {
        last = done.load(std::memory_order_acquire); // drain once more after the producer ended
        JackPeriodRing::Block block;
        while (ring.Front(&block)) {
            const auto b = uint64_t(block.stamp);
            intact &= block.frames == 1 + b % kFrames;
            for (int c = 0; c < kChannels; ++c)
                for (uint32_t i = 0; i < block.frames; ++i)
                    intact &= block.channels[c][i] == Value(c, b * kFrames + i);
            received.push_back(block.stamp);
            ring.Pop();
        }
        std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(received, accepted);
}

} // namespace
