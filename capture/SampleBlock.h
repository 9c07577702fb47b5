#pragma once

#include <chrono>
#include <cstdint>

// One heap copy of a captured block of signed 16-bit samples (payload from byte 0 of _pData).
//
// Ownership: the producer allocates, a SampleBlockQueue owns the block while it is queued, the
// consumer that took it frees it with Free. The block and its buffer are two allocations made
// with new / new[] and released only by Free.
struct SampleBlock {
    // Buffer size classes: requested below 64 -> 64, 64..127 -> 128, 128..255 -> 256,
    // 256..511 -> 512, 512..1023 -> 1024, 1024..4095 -> 4096 (no 2048 class), 4096..8191 -> 8192,
    // 8192 and above -> requested itself. The buffer holds class + 10 bytes; _iCapacity is
    // class + 5. _pNext, _iLength start at 0; the caller copies the payload and sets _iLength.
    // Throws WinException(ENOMEM, "stframe Memory Allocation") when either allocation fails or
    // the buffer size would not fit in 32 bits; nothing leaks then.
    static SampleBlock* Allocate(int32_t requested);

    // The size class Allocate picks for requested (see above).
    static int32_t SizeClass(int32_t requested);

    // Frees the buffer, then the block. Null is allowed and ignored.
    static void Free(SampleBlock* pBlock);

    // Number of whole 16-bit samples in the payload.
    int32_t SampleCount() const { return _iLength / 2; }
    const int16_t* Samples() const;

    SampleBlock* _pNext = nullptr; // newer block in the queue; null for the tail or outside one
    int32_t _iCapacity = 0;        // size class + 5
    int32_t _iLength = 0;          // payload bytes copied into _pData
    uint8_t* _pData = nullptr;     // size class + 10 bytes, owned by the block
    // When SampleBlockQueue::Push queued the block (steady clock): the moment its samples reached
    // the program, for measuring how long they take to reach the screen. Epoch 0 before a Push.
    std::chrono::steady_clock::time_point _stQueued{};
    // When the block's last sample was captured, as the sound layer reports it (steady clock;
    // WaveHdr::llCaptureNs). Epoch 0 when the layer could not tell.
    std::chrono::steady_clock::time_point _stCaptured{};

private:
    SampleBlock() = default;
    ~SampleBlock() = default;
};
