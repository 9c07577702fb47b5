#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A lock-free single-producer, single-consumer queue of planar float blocks, made for a JACK
// process callback (the producer) and one receiving thread (the consumer). Each slot holds up to
// slotFrames frames of nChannels channels and a 64-bit stamp chosen by the producer.
//
// Push and Front/Pop never allocate, lock or make a system call. A full ring refuses the block
// (Push returns false): the producer never waits and never overwrites what the consumer reads.
// The write index is published with release and read with acquire (and the read index the other
// way round), so a consumer that sees a block sees its samples.
//
// Threads: Push from one thread at a time; Front and Pop from one other thread at a time.
// Construction and destruction while neither runs. Memory: nSlots × nChannels × slotFrames
// floats, allocated by the constructor.
class JackPeriodRing {
public:
    // One queued block. channels[c][0..frames) are channel c's samples, valid until Pop.
    struct Block {
        const float* const* channels = nullptr;
        uint32_t frames = 0;
        int64_t stamp = 0;
    };

    // nChannels >= 1, slotFrames >= 1, nSlots >= 2.
    JackPeriodRing(int nChannels, uint32_t slotFrames, uint32_t nSlots);
    JackPeriodRing(const JackPeriodRing&) = delete;
    JackPeriodRing& operator=(const JackPeriodRing&) = delete;

    int Channels() const { return _nChannels; }
    uint32_t SlotFrames() const { return _slotFrames; }
    uint32_t Slots() const { return _nSlots; }

    // Producer: copies frames (1..SlotFrames) samples of channels[0..Channels()) into the next
    // slot. False, with nothing queued, when every slot is taken.
    bool Push(const float* const* channels, uint32_t frames, int64_t stamp) noexcept;

    // Consumer: the oldest queued block in *pBlock; false when there is none.
    bool Front(Block* pBlock) const noexcept;
    // Consumer: frees the block Front gave.
    void Pop() noexcept;

private:
    struct Slot {
        uint32_t frames = 0;
        int64_t stamp = 0;
    };

    const int _nChannels;
    const uint32_t _slotFrames;
    const uint32_t _nSlots;
    std::unique_ptr<float[]> _samples;     // slot s, channel c at (s × channels + c) × slotFrames
    std::vector<const float*> _channelPtr; // the same addresses, nChannels per slot
    std::unique_ptr<Slot[]> _slots;        // frames and stamp of each slot, written by Push
    // Counters of blocks pushed and popped (their difference is the fill); each written by one
    // side only. On cache lines of their own, so the two threads do not share one.
    alignas(64) std::atomic<uint64_t> _written{0};
    alignas(64) std::atomic<uint64_t> _read{0};
};
