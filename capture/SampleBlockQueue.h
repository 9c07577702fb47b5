#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "capture/SampleBlock.h"

// First-in first-out list of sample blocks from the capture side to the analysis worker.
// Unbounded: no block is ever dropped.
//
// Threads: any thread may call any operation; _csLock is held only for the pointer updates of
// one operation, never across allocation, copying or analysis.
// Ownership: the queue owns every block it holds; Take hands the block to the caller, who frees
// it with SampleBlock::Free. The destructor frees whatever is still queued.
class SampleBlockQueue {
public:
    SampleBlockQueue() = default;
    ~SampleBlockQueue();
    SampleBlockQueue(const SampleBlockQueue&) = delete;
    SampleBlockQueue& operator=(const SampleBlockQueue&) = delete;

    // Appends pBlock (which must be in no queue) at the tail and notes the time in its
    // _stQueued; takes ownership. Null is ignored.
    void Push(SampleBlock* pBlock);
    // Detaches and returns the oldest block, or null when the queue is empty.
    SampleBlock* Take();
    // Frees every queued block and its buffer.
    void Clear();

    // The consumer's idle wait: returns when a block is queued, when Wake is called, or after
    // timeout, whichever comes first. Lets an idle worker sleep instead of polling.
    void WaitForBlock(std::chrono::milliseconds timeout);
    // The same, waiting until the given moment at the latest.
    void WaitForBlockUntil(std::chrono::steady_clock::time_point deadline);
    // The consumer's wait for a moment: returns at deadline or when Wake is called. Blocks
    // queued meanwhile wait for it without waking it (a consumer that will take them all at
    // that moment anyway is spared a wake-up per block).
    void WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Ends the current (or the next) wait at once.
    void Wake();

    // Snapshots taken under the lock, for checks and diagnostics. The pointers may be stale as
    // soon as the call returns if another thread uses the queue; never dereference them then.
    const SampleBlock* Head() const;
    const SampleBlock* Tail() const;
    const SampleBlock* Taken() const;
    int32_t Count() const;
    // True when head and tail are both null or both set, the chain from head ends at tail and the
    // tail's _pNext is null.
    bool IsConsistent() const;

private:
    mutable std::mutex _csLock;        // guards _pHead, _pTail, _pTaken and every queued _pNext
    SampleBlock* _pHead = nullptr;     // oldest block; null when empty
    SampleBlock* _pTail = nullptr;     // newest block; null when empty
    SampleBlock* _pTaken = nullptr;    // block last detached by Take or Clear (not owned)
    bool _bWake = false;               // guarded by _csLock: a Wake not yet seen by a wait
    bool _bBlockWanted = false;        // guarded by _csLock: the consumer waits for a block
    std::condition_variable _cvPushed; // signalled by Wake, and by Push while a block is
                                       // wanted; waited on with _csLock
};
