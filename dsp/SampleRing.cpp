/*
 * Keeps the newest samples in a circular buffer: both Push overloads share one template that
 * copies in at most two chunks, and Latest counts back from the write index.
 */
#include "dsp/SampleRing.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing() : _vSamples(kCapacity, 0) {}

void SampleRing::Push(const int16_t* pSamples, size_t count) {
    PushAny(pSamples, count);
}

void SampleRing::Push(const float* pSamples, size_t count) {
    PushAny(pSamples, count);
}

template <typename T> void SampleRing::PushAny(const T* pSamples, size_t count) {
    // Counted before the trim below, so samples skipped by an oversized push still enter the
    // total.
    _nTotal += count;
    if (count > kCapacity) {
        pSamples += count - kCapacity;
        count = kCapacity;
    }
    while (count > 0) {
        const size_t chunk = std::min<size_t>(count, kCapacity - _iNext);
        std::copy(pSamples, pSamples + chunk, _vSamples.data() + _iNext);
        _iNext = static_cast<uint32_t>((_iNext + chunk) % kCapacity);
        pSamples += chunk;
        count -= chunk;
    }
}

SampleRing::Runs SampleRing::Latest(uint32_t n) const {
    n = std::min(n, kCapacity);
    // With _iNext 100 and n 512, start is 65124: 412 samples run to the end and 100 follow from
    // index 0.
    const uint32_t start = (_iNext + kCapacity - n) % kCapacity;
    const uint32_t firstCount = std::min(n, kCapacity - start);
    return {{_vSamples.data() + start, firstCount}, {_vSamples.data(), n - firstCount}};
}

void SampleRing::Clear() {
    std::fill(_vSamples.begin(), _vSamples.end(), 0.0f);
    _iNext = 0;
    _nTotal = 0;
}
