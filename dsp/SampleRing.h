#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The latest kCapacity captured samples, so that a transform of any size up to kCapacity can
// take the latest N samples after every block (the hop is the block). The capacity does not
// depend on the transform size in use: after a size change the new size finds its history
// already there. Positions never written read as 0.
//
// Threads: one thread at a time (the analysis worker). Ownership: the samples are copied in.
class SampleRing {
public:
    static constexpr uint32_t kCapacity = 65536;

    // The latest n samples in time order: first.count samples from first.p, then the rest from
    // second.p (second.count may be 0). Valid until the next Push or Clear.
    struct Run {
        const float* p;
        uint32_t count;
    };
    struct Runs {
        Run first;
        Run second;
    };

    SampleRing();

    // Appends count samples after the latest ones; of a push longer than kCapacity only the last
    // kCapacity samples stay. No allocation. 16-bit samples are kept exactly; floats as given (the
    // analysis keeps every channel in the 16-bit scale).
    void Push(const int16_t* pSamples, size_t count);
    void Push(const float* pSamples, size_t count);
    // The latest n samples, n <= kCapacity (larger n is clamped to kCapacity).
    Runs Latest(uint32_t n) const;
    // Forgets every sample: all positions read 0 again.
    void Clear();
    // Samples pushed since construction or the last Clear (counting those that have left).
    uint64_t Total() const { return _nTotal; }

private:
    template <typename T> void PushAny(const T* pSamples, size_t count);

    std::vector<float> _vSamples; // kCapacity samples; _iNext is the oldest, the next written
    uint32_t _iNext = 0;
    uint64_t _nTotal = 0;
};
