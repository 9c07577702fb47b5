#pragma once

#include <mutex>

struct SampleBlock;

// First-in first-out list of sample blocks from the capture side to the analysis worker. The queue
// owns the blocks it holds; Take hands the oldest to the caller. Unbounded: nothing is ever dropped.
// Any thread may call any operation; _csLock is held only for the pointer updates of one call.
class SampleBlockQueue {
public:
    SampleBlockQueue() = default;
    ~SampleBlockQueue();  // runs Clear
    SampleBlockQueue(const SampleBlockQueue&) = delete;
    SampleBlockQueue& operator=(const SampleBlockQueue&) = delete;

    // Appends pBlock (which must belong to no queue) at the tail; the queue takes ownership.
    void Push(SampleBlock* pBlock);
    // Detaches and returns the oldest block, or null when empty. The caller owns the result.
    SampleBlock* Take();
    // Frees every queued block and its buffer.
    void Clear();

    // Snapshots for tests and diagnostics, each read under the lock.
    SampleBlock* Head() const;
    SampleBlock* Tail() const;
    SampleBlock* Taken() const;
    // Number of queued blocks; walks the list under the lock and checks that it ends at the tail.
    int Count() const;
    // True when head and tail are both null or both set, the list from the head reaches the tail and
    // the tail's _pNext is null.
    bool InvariantsHold() const;

private:
    // Take's steps 2..4; caller holds _csLock.
    SampleBlock* DetachHeadLocked();

    mutable std::mutex _csLock;      // guards _pHead, _pTail, _pTaken and the _pNext links of queued blocks
    SampleBlock* _pHead = nullptr;   // oldest; null when empty
    SampleBlock* _pTail = nullptr;   // newest; null when empty
    SampleBlock* _pTaken = nullptr;  // most recently detached block (not owned; may be freed already)
};
