/*
 * Hands blocks of samples from one thread to another through a fixed set of slots. Push copies
 * into the slot picked by the write counter, and the consumer reads that slot in place between
 * Front and Pop.
 */
#include "platform/jack/JackPeriodRing.h"

#include <cstring>

JackPeriodRing::JackPeriodRing(int nChannels, uint32_t slotFrames, uint32_t nSlots)
    : _nChannels(nChannels), _slotFrames(slotFrames), _nSlots(nSlots),
      _samples(std::make_unique<float[]>(size_t(nSlots) * size_t(nChannels) * slotFrames)),
      _channelPtr(size_t(nSlots) * size_t(nChannels)), _slots(std::make_unique<Slot[]>(nSlots)) {
    for (size_t i = 0; i < _channelPtr.size(); ++i)
        _channelPtr[i] = _samples.get() + i * slotFrames;
}

bool JackPeriodRing::Push(const float* const* channels, uint32_t frames, int64_t stamp) noexcept {
    const uint64_t w = _written.load(std::memory_order_relaxed);
    // The counters keep growing and only their remainder picks a slot: with 4 slots, 6 written and
    // 2 read means full. The acquire pairs with Pop's release, so a slot is reused only after the
    // consumer has left it.
    if (w - _read.load(std::memory_order_acquire) >= _nSlots)
        return false;
    const size_t s = w % _nSlots;
    float* dst = _samples.get() + s * size_t(_nChannels) * _slotFrames;
    for (int c = 0; c < _nChannels; ++c)
        std::memcpy(dst + size_t(c) * _slotFrames, channels[c], frames * sizeof(float));
    _slots[s].frames = frames;
    _slots[s].stamp = stamp;
    // Must come last: this store makes the samples, frames and stamp visible to Front.
    _written.store(w + 1, std::memory_order_release);
    return true;
}

bool JackPeriodRing::Front(Block* pBlock) const noexcept {
    const uint64_t r = _read.load(std::memory_order_relaxed);
    if (r == _written.load(std::memory_order_acquire))
        return false;
    const size_t s = r % _nSlots;
    pBlock->channels = _channelPtr.data() + s * size_t(_nChannels);
    pBlock->frames = _slots[s].frames;
    pBlock->stamp = _slots[s].stamp;
    return true;
}

void JackPeriodRing::Pop() noexcept {
    _read.store(_read.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
