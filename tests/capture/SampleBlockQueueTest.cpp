#include "capture/SampleBlockQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A block whose _iLength carries an id, so order can be told.
SampleBlock* Block(int32_t id) {
    SampleBlock* pBlock = SampleBlock::Allocate(2058);
    pBlock->_iLength = id;
    return pBlock;
}

int32_t TakeId(SampleBlockQueue& queue) {
    SampleBlock* pBlock = queue.Take();
    if (pBlock == nullptr) {
        return -1;
    }
    EXPECT_EQ(pBlock->_pNext, nullptr) << "a taken block must not point into the queue";
    const int32_t id = pBlock->_iLength;
    SampleBlock::Free(pBlock);
    return id;
}

TEST(SampleBlockQueue, EmptyTakeReturnsNullAndLeavesBothEndsNull) {
    SampleBlockQueue queue;
    EXPECT_EQ(queue.Take(), nullptr);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    EXPECT_EQ(queue.Taken(), nullptr);
    EXPECT_TRUE(queue.IsConsistent());
}

TEST(SampleBlockQueue, HeadAndTailThroughPushesAndTakes) {
    SampleBlockQueue queue;
    SampleBlock* a = Block(1);
    queue.Push(a);
    EXPECT_EQ(queue.Head(), a);
    EXPECT_EQ(queue.Tail(), a);

    SampleBlock* b = Block(2);
    queue.Push(b);
    EXPECT_EQ(queue.Head(), a);
    EXPECT_EQ(queue.Tail(), b);
    EXPECT_TRUE(queue.IsConsistent());

    SampleBlock* taken = queue.Take();
    EXPECT_EQ(taken, a);
    EXPECT_EQ(queue.Taken(), a);
    EXPECT_EQ(queue.Head(), b);
    EXPECT_EQ(queue.Tail(), b);
    SampleBlock::Free(taken);

    taken = queue.Take(); // the last block: both ends become null
    EXPECT_EQ(taken, b);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    SampleBlock::Free(taken);

    EXPECT_EQ(queue.Take(), nullptr);
    EXPECT_EQ(queue.Taken(), nullptr);

    SampleBlock* c = Block(3); // after emptying, a push is head and tail again
    queue.Push(c);
    EXPECT_EQ(queue.Head(), c);
    EXPECT_EQ(queue.Tail(), c);
    EXPECT_TRUE(queue.IsConsistent());
}

TEST(SampleBlockQueue, KeepsPushOrderAcrossInterleavedTakes) {
    SampleBlockQueue queue;
    std::vector<int32_t> taken;
    int32_t next = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < round % 4 + 1; ++i) {
            queue.Push(Block(next++));
        }
        taken.push_back(TakeId(queue));
        ASSERT_TRUE(queue.IsConsistent());
    }
    for (int32_t id; (id = TakeId(queue)) != -1;) {
        taken.push_back(id);
    }
    ASSERT_EQ(static_cast<int32_t>(taken.size()), next);
    for (int32_t i = 0; i < next; ++i) {
        EXPECT_EQ(taken[i], i);
    }
}

TEST(SampleBlockQueue, ClearAndDestructionFreeEveryBlock) {
    // Leaks show in the address sanitizer run.
    SampleBlockQueue queue;
    for (int i = 0; i < 10; ++i) {
        queue.Push(Block(i));
    }
    EXPECT_EQ(queue.Count(), 10);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    EXPECT_TRUE(queue.IsConsistent());
    queue.Push(Block(42));
    EXPECT_EQ(TakeId(queue), 42);

    auto pOther = std::make_unique<SampleBlockQueue>();
    for (int i = 0; i < 5; ++i) {
        pOther->Push(Block(i));
    }
    pOther.reset();
}

TEST(SampleBlockQueue, ProducerAndConsumerThreadsKeepOrder) {
    constexpr int32_t kBlocks = 20000;
    SampleBlockQueue queue;
    std::thread producer([&queue] {
        for (int32_t i = 0; i < kBlocks; ++i) {
            queue.Push(Block(i));
        }
    });
    int32_t expected = 0;
    bool inOrder = true;
    while (expected < kBlocks) {
        const int32_t id = TakeId(queue);
        if (id == -1) {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && id == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.Take(), nullptr);
    EXPECT_TRUE(queue.IsConsistent());
}

} // namespace

// The idle wait must end on a push or a Wake, never only by its timeout: the timeout here is an
// hour, so a missed signal hangs the test until ctest stops it.
TEST(SampleBlockQueue, IdleWaitEndsOnPushAndOnWake) {
    constexpr std::chrono::hours kNever{1};
    SampleBlockQueue queue;

    std::thread producer([&queue] { queue.Push(Block(7)); });
    queue.WaitForBlock(kNever);
    producer.join();
    EXPECT_EQ(TakeId(queue), 7);

    std::thread waker([&queue] { queue.Wake(); });
    queue.WaitForBlock(kNever);
    waker.join();

    queue.Wake(); // a Wake that comes before the wait is not lost
    queue.WaitForBlock(kNever);
    EXPECT_EQ(queue.Take(), nullptr);
}

// The wait for a moment ends at its deadline or on a Wake, and a push does not end it: the blocks
// wait for the consumer. (The deadline here is an hour away: a Wake that is missed hangs the test
// until ctest stops it.)
TEST(SampleBlockQueue, TimedWaitEndsOnWakeNotOnPush) {
    SampleBlockQueue queue;
    const auto start = std::chrono::steady_clock::now();
    queue.Push(Block(3)); // already queued: no reason to return
    queue.WaitUntil(start + std::chrono::milliseconds(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    std::thread waker([&queue] { queue.Wake(); });
    queue.WaitUntil(std::chrono::steady_clock::now() + std::chrono::hours(1));
    waker.join();
    EXPECT_EQ(TakeId(queue), 3);
}
