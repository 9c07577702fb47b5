/*
 * Links blocks through their own _pNext into a list that Push extends at the tail and Take
 * shortens at the head, with one mutex guarding the links and both wait flags. The waits share one
 * condition variable, and _bBlockWanted tells Push whether a consumer sleeps for a block, so a
 * push signals only then. Wake leaves a flag behind, so a call made before the wait starts is not
 * lost.
 */
#include "capture/SampleBlockQueue.h"

SampleBlockQueue::~SampleBlockQueue() {
    Clear();
}

void SampleBlockQueue::Push(SampleBlock* pBlock) {
    if (pBlock == nullptr) {
        return;
    }
    pBlock->_stQueued = std::chrono::steady_clock::now();
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(_csLock);
        pBlock->_pNext = nullptr;
        if (_pHead == nullptr) {
            _pHead = pBlock;
        } else {
            _pTail->_pNext = pBlock;
        }
        _pTail = pBlock;
        // Read under the lock, where WaitForBlockUntil sets it; the signal follows after
        // unlocking, so the woken thread does not run straight into a held mutex.
        wanted = _bBlockWanted;
    }
    if (wanted)
        _cvPushed.notify_one();
}

SampleBlock* SampleBlockQueue::Take() {
    std::lock_guard<std::mutex> lock(_csLock);
    // On an empty queue this stores null, so Taken then reports null rather than the earlier
    // block.
    _pTaken = _pHead;
    if (_pTaken != nullptr) {
        _pHead = _pTaken->_pNext;
        _pTaken->_pNext = nullptr;
    }
    // Without this, Tail would keep pointing at a block the caller may already have freed.
    if (_pHead == nullptr) {
        _pTail = nullptr;
    }
    return _pTaken;
}

void SampleBlockQueue::Clear() {
    // Detach the whole chain under the lock, free it outside: the lock covers pointer updates only.
    SampleBlock* pChain = nullptr;
    {
        std::lock_guard<std::mutex> lock(_csLock);
        pChain = _pHead;
        _pHead = nullptr;
        _pTail = nullptr;
        _pTaken = nullptr;
    }
    while (pChain != nullptr) {
        // The link has to be read before Free destroys the block that holds it.
        SampleBlock* pNext = pChain->_pNext;
        SampleBlock::Free(pChain);
        pChain = pNext;
    }
}

void SampleBlockQueue::WaitForBlock(std::chrono::milliseconds timeout) {
    WaitForBlockUntil(std::chrono::steady_clock::now() + timeout);
}

void SampleBlockQueue::WaitForBlockUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(_csLock);
    // Set under the same lock that the wait releases, so a Push either is seen by the predicate or
    // sees this flag and signals. A block already queued ends the wait without sleeping.
    _bBlockWanted = true;
    _cvPushed.wait_until(lock, deadline, [this] { return _pHead != nullptr || _bWake; });
    _bBlockWanted = false;
    // Any return uses up a pending Wake, including one caused by a block or the deadline.
    _bWake = false;
}

void SampleBlockQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(_csLock);
    // _bBlockWanted stays false here, which is what keeps Push from signalling.
    _cvPushed.wait_until(lock, deadline, [this] { return _bWake; });
    _bWake = false;
}

void SampleBlockQueue::Wake() {
    {
        std::lock_guard<std::mutex> lock(_csLock);
        _bWake = true;
    }
    _cvPushed.notify_all();
}

const SampleBlock* SampleBlockQueue::Head() const {
    std::lock_guard<std::mutex> lock(_csLock);
    return _pHead;
}

const SampleBlock* SampleBlockQueue::Tail() const {
    std::lock_guard<std::mutex> lock(_csLock);
    return _pTail;
}

const SampleBlock* SampleBlockQueue::Taken() const {
    std::lock_guard<std::mutex> lock(_csLock);
    return _pTaken;
}

int32_t SampleBlockQueue::Count() const {
    std::lock_guard<std::mutex> lock(_csLock);
    int32_t n = 0;
    for (const SampleBlock* p = _pHead; p != nullptr; p = p->_pNext) {
        ++n;
    }
    return n;
}

bool SampleBlockQueue::IsConsistent() const {
    std::lock_guard<std::mutex> lock(_csLock);
    if ((_pHead == nullptr) != (_pTail == nullptr)) {
        return false;
    }
    if (_pHead == nullptr) {
        return true;
    }
    const SampleBlock* p = _pHead;
    while (p->_pNext != nullptr) {
        p = p->_pNext;
    }
    return p == _pTail;
}
