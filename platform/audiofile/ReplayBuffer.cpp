/*
 * Keeps the newest seconds of interleaved float audio in a ring, ready to be copied out while
 * recording goes on. Push writes at _iNext and, once the ring is full, overwrites the oldest
 * frames; Take copies the kept frames out, oldest first. Reset starts an empty ring in a new
 * format, and Resize changes the length but keeps what fits. One mutex guards the ring and its
 * format, and the large allocations happen outside it so that Push is not held up by them.
 */
#include "platform/audiofile/ReplayBuffer.h"

#include "platform/audiofile/AudioFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Shared by the memory estimate, Reset and Resize, so that the size announced is the size
// allocated.
int HeldSeconds(int seconds) {
    return std::clamp(seconds, ReplayBuffer::kMinSeconds, ReplayBuffer::kMaxSeconds);
}

} // namespace

// Widened to 64 bits before multiplying. If 30 seconds is within the limits, 30 s at 48000 Hz in 2
// channels is 30 * 48000 * 2 * 4 = 11520000 bytes, which MemoryText shows as 11.5 MB.
uint64_t ReplayBuffer::MemoryBytes(int seconds, int rate, int channels) {
    return uint64_t(HeldSeconds(seconds)) * uint64_t(std::max(rate, 1)) *
           uint64_t(std::max(channels, 1)) * sizeof(float);
}

std::string ReplayBuffer::MemoryText(int seconds, int rate, int channels) {
    const double bytes = double(MemoryBytes(seconds, rate, channels));
    char size[32];
    // Rounded as shown: 999.96 MB shows as 1.00 GB, never as "1000.0 MB".
    if (bytes >= 999.95e6)
        std::snprintf(size, sizeof size, "%.2f GB", bytes / 1e9);
    else
        std::snprintf(size, sizeof size, "%.1f MB", bytes / 1e6);
    channels = std::max(channels, 1);
    return std::string(size) + " at " + std::to_string(std::max(rate, 1)) + " Hz, " +
           std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// Only the channel count is compared; matching the sample rate is up to whoever opens the writer.
bool ReplayBuffer::Snapshot::WriteTo(AudioFileWriter& writer) const {
    return writer.Channels() == nChannels && writer.Write(vSamples.data(), Frames());
}

ReplayBuffer::ReplayBuffer(int seconds, int rate, int channels) {
    Reset(seconds, rate, channels);
}

void ReplayBuffer::Reset(int seconds, int rate, int channels) {
    seconds = HeldSeconds(seconds);
    // Raised to at least 1 as in MemoryBytes; a capacity of 0 would break the modulo steps in Push
    // and Take.
    rate = std::max(rate, 1);
    channels = std::max(channels, 1);
    const size_t capacity = size_t(seconds) * size_t(rate);
    // Allocated outside the lock: Push waits only for the swap.
    auto samples = std::make_unique_for_overwrite<float[]>(capacity * size_t(channels));
    const std::lock_guard<std::mutex> lock(_mutex);
    _iSeconds = seconds;
    _iSampleRate = rate;
    _nChannels = channels;
    _nCapacity = capacity;
    _pSamples = std::move(samples);
    _iNext = 0;
    // The new samples are uninitialised; a count of 0 keeps Take from reading them.
    _nKept = 0;
}

void ReplayBuffer::Resize(int seconds) {
    seconds = HeldSeconds(seconds);
    for (;;) {
        size_t channels = 0;
        size_t capacity = 0;
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            if (seconds == _iSeconds)
                return;
            channels = size_t(_nChannels);
            capacity = size_t(seconds) * size_t(_iSampleRate);
        }
        // Allocated outside the lock: Push waits only for the copy.
        auto samples = std::make_unique_for_overwrite<float[]>(capacity * channels);
        const std::lock_guard<std::mutex> lock(_mutex);
        // Only a changed format makes the new block the wrong size. Another Resize in between does
        // no harm, because the copy works from the ring as it stands now.
        if (size_t(_nChannels) != channels || size_t(seconds) * size_t(_iSampleRate) != capacity)
            continue; // a Reset changed the format meanwhile
        // The newest frames that fit, oldest first, to the start of the new ring.
        const size_t kept = std::min(_nKept, capacity);
        // _nCapacity is added first so that the unsigned subtraction cannot go below 0. Shrinking
        // a full ring of 10 frames to 6 with _iNext at 3 gives oldest = 7 and first = 3: slots 7
        // to 9 are copied, then 0 to 2.
        const size_t oldest = (_iNext + _nCapacity - kept) % _nCapacity;
        const size_t first = std::min(kept, _nCapacity - oldest);
        std::memcpy(samples.get(), _pSamples.get() + oldest * channels,
                    first * channels * sizeof(float));
        std::memcpy(samples.get() + first * channels, _pSamples.get(),
                    (kept - first) * channels * sizeof(float));
        _iSeconds = seconds;
        _nCapacity = capacity;
        _pSamples = std::move(samples);
        _nKept = kept;
        // A ring filled exactly wraps to 0, where its oldest frame now sits.
        _iNext = kept % capacity;
        return;
    }
}

namespace {

void CopySamples(float* pOut, const float* pIn, size_t count) {
    std::memcpy(pOut, pIn, count * sizeof(float));
}

// Same scale as libsndfile's reads: -32768 becomes -1.0 and 16384 becomes 0.5.
void CopySamples(float* pOut, const int16_t* pIn, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pOut[i] = static_cast<float>(pIn[i]) * (1.0f / 32768.0f);
}

} // namespace

void ReplayBuffer::Push(const float* pFrames, size_t nFrames) {
    PushFrames(pFrames, nFrames);
}

void ReplayBuffer::Push(const int16_t* pFrames, size_t nFrames) {
    PushFrames(pFrames, nFrames);
}

template <typename Sample> void ReplayBuffer::PushFrames(const Sample* pFrames, size_t nFrames) {
    const std::lock_guard<std::mutex> lock(_mutex);
    const size_t channels = size_t(_nChannels);
    // Of a block longer than the ring only the end is kept: 12 frames into a ring of 10 skip the
    // first 2. Without this the second copy could run past the end.
    if (nFrames > _nCapacity) {
        pFrames += (nFrames - _nCapacity) * channels;
        nFrames = _nCapacity;
    }
    // Split where the ring ends: with 10 slots and _iNext at 8, 5 frames go to slots 8 and 9, then
    // 0 to 2, and _iNext becomes 3.
    const size_t first = std::min(nFrames, _nCapacity - _iNext);
    CopySamples(_pSamples.get() + _iNext * channels, pFrames, first * channels);
    CopySamples(_pSamples.get(), pFrames + first * channels, (nFrames - first) * channels);
    _iNext = (_iNext + nFrames) % _nCapacity;
    _nKept = std::min(_nKept + nFrames, _nCapacity);
}

ReplayBuffer::Snapshot ReplayBuffer::Take() const {
    for (;;) {
        size_t room = 0;
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            room = _nCapacity * size_t(_nChannels);
        }
        // Allocated, and its pages touched, outside the lock: fresh pages fault in slowly (over
        // 100 ms for 11.5 MB on a busy machine), and Push must not wait for that.
        std::vector<float> samples(room);
        const std::lock_guard<std::mutex> lock(_mutex);
        const size_t channels = size_t(_nChannels);
        // A ring that became smaller still fits in the room allocated, so only growth needs
        // another round.
        if (_nCapacity * channels > room)
            continue; // a Reset made the buffer larger meanwhile
        // The oldest frame kept sits _nKept frames before _iNext, around the end if need be.
        const size_t oldest = (_iNext + _nCapacity - _nKept) % _nCapacity;
        const size_t first = std::min(_nKept, _nCapacity - oldest);
        std::memcpy(samples.data(), _pSamples.get() + oldest * channels,
                    first * channels * sizeof(float));
        std::memcpy(samples.data() + first * channels, _pSamples.get(),
                    (_nKept - first) * channels * sizeof(float));
        // _nKept never exceeds _nCapacity, so this only cuts off the unused tail and allocates
        // nothing under the lock.
        samples.resize(_nKept * channels);
        // Rate and channels are read under the same lock as the samples, so they belong together;
        // separate calls to the getters below may straddle a Reset.
        return Snapshot{_iSampleRate, _nChannels, std::move(samples)};
    }
}

int ReplayBuffer::Seconds() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _iSeconds;
}

int ReplayBuffer::SampleRate() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _iSampleRate;
}

int ReplayBuffer::Channels() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _nChannels;
}
