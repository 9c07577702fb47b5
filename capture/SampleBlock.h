#pragma once

#include <chrono>
#include <cstdint>

// How a block's samples are stored: signed 16-bit (full scale 32767, the sound server's device)
// or 32-bit float (full scale 1.0: JACK, audio files), native-endian.
enum class SampleFormat : uint8_t { Int16, Float32 };

// One heap copy of a captured block: _nChannels channels of samples, interleaved frame by frame
// (payload from byte 0 of _pData), in _format, recorded at _iSampleRate.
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

    // Bytes of one sample in format.
    static constexpr int32_t BytesPerSample(SampleFormat format) {
        return format == SampleFormat::Int16 ? 2 : 4;
    }
    // Number of whole samples in the payload, all channels together.
    int32_t SampleCount() const { return _iLength / BytesPerSample(_format); }
    // Number of whole frames (one sample of every channel) in the payload.
    int32_t FrameCount() const { return _nChannels > 0 ? SampleCount() / _nChannels : 0; }
    // The payload as 16-bit samples (_format Int16) or as floats (_format Float32).
    const int16_t* Samples() const;
    const float* Floats() const;

    SampleBlock* _pNext = nullptr; // newer block in the queue; null for the tail or outside one
    int32_t _iCapacity = 0;        // size class + 5
    int32_t _iLength = 0;          // payload bytes copied into _pData
    uint8_t* _pData = nullptr;     // size class + 10 bytes, owned by the block
    int32_t _nChannels = 1;        // channels per frame, 1..SourceFormat::kMaxChannels
    SampleFormat _format = SampleFormat::Int16;
    uint32_t _iSampleRate = 0; // hertz; 0 when the producer did not say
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
