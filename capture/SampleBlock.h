#pragma once

#include <cstdint>

// One heap copy of a captured block of signed 16-bit samples. The block and its buffer are two
// separate allocations (new/delete). Ownership: the producer that allocates owns it until it pushes it
// on a SampleBlockQueue; the queue owns it while queued; Take hands it to the consumer, which frees it
// with Free.
struct SampleBlock {
    SampleBlock* _pNext = nullptr;  // next (newer) block in a queue; null for the tail or outside a queue
    int32_t _iCapacity = 0;         // size class + 5
    int32_t _iLength = 0;           // payload bytes the producer copied into _pData
    uint8_t* _pData = nullptr;      // size class + 10 bytes, zero-filled; samples start at byte 0

    // Allocates a block for a payload of (requested − 10) bytes. Size classes: below 64 → 64,
    // 64..127 → 128, 128..255 → 256, 256..511 → 512, 512..1023 → 1024, 1024..4095 → 4096,
    // 4096..8191 → 8192, 8192 and above → requested. _pNext, _iLength are zero; _iCapacity is
    // class + 5. Throws WinException(ENOMEM, "stframe Memory Allocation") when the heap is exhausted
    // or the size cannot be represented. Any thread.
    static SampleBlock* Allocate(int32_t requested);

    // Frees the buffer, then the block. Null is allowed. Any thread, for a block it owns.
    static void Free(SampleBlock* pBlock);

    // The size class Allocate picks for requested (exposed for tests).
    static int32_t SizeClass(int32_t requested);

    static constexpr const char* kAllocationText = "stframe Memory Allocation";
};
