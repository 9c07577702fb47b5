#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioFileWriter;

// The last seconds of the input, every channel, copied out in time order on demand ("save the
// last 30 s"). The buffer holds exactly Seconds() * rate frames of channels floats: MemoryBytes
// is what a setting takes, with nothing added, so that the settings can show it beside the choice.
// A snapshot takes as much again for as long as it is kept.
//
// Threads: Push is called by the thread that receives the capture's blocks (never the audio
// callback: Push takes a mutex); Take, Reset and the getters by any thread, usually the UI
// thread. _mutex guards the ring and its counts. Push holds it for one copy of one block; Take
// for one copy of the whole buffer into memory it allocated and touched before taking the lock
// (about 1 ms for 30 s of 48 kHz stereo), during which the receiving thread waits and the
// capture's queue takes up the slack.
class ReplayBuffer {
public:
    static constexpr int kMinSeconds = 5;
    static constexpr int kMaxSeconds = 300;
    static constexpr int kDefaultSeconds = 30;

    // The buffer's memory for a setting, in bytes: seconds (held to kMinSeconds..kMaxSeconds) *
    // rate * channels * sizeof(float). 30 s of 48 kHz stereo: 11 520 000 bytes.
    static uint64_t MemoryBytes(int seconds, int rate, int channels);
    // The same as the settings show it beside the choice: "11.5 MB at 48000 Hz, 2 channels"
    // (megabytes of 10^6 bytes to one decimal; gigabytes of 10^9 to two from 1000 MB on).
    static std::string MemoryText(int seconds, int rate, int channels);

    // What a snapshot holds: the kept frames, oldest first, interleaved (Frames() * channels).
    struct Snapshot {
        int iSampleRate = 0;
        int nChannels = 0;
        std::vector<float> vSamples;
        int64_t Frames() const { return nChannels > 0 ? int64_t(vSamples.size()) / nChannels : 0; }
        // Writes every frame, oldest first, to an open writer of the same channel count; false
        // (and the writer's Error()) if the writer refuses them.
        bool WriteTo(AudioFileWriter& writer) const;
    };

    // Keeps the last seconds (held to kMinSeconds..kMaxSeconds) of rate Hz (>= 1) and channels
    // (>= 1) channels; allocates the whole buffer now.
    ReplayBuffer(int seconds, int rate, int channels);

    // Starts again empty with another length or format (the device changed); allocates.
    void Reset(int seconds, int rate, int channels);
    // Keeps seconds (held to kMinSeconds..kMaxSeconds) from now on in the same format, with the
    // newest frames kept that fit; allocates. Safe while blocks come in (Push waits for one copy).
    void Resize(int seconds);
    // Appends nFrames interleaved frames of Channels() floats, one copy; of a block longer than
    // the buffer only its last frames stay. No allocation.
    void Push(const float* pFrames, size_t nFrames);
    // The same for 16-bit samples, converted as they are copied (k is k / 32768).
    void Push(const int16_t* pFrames, size_t nFrames);
    // The frames kept, oldest first: all of the buffer once it has filled, else those pushed.
    Snapshot Take() const;

    int Seconds() const;
    int SampleRate() const;
    int Channels() const;

private:
    template <typename Sample> void PushFrames(const Sample* pFrames, size_t nFrames);

    mutable std::mutex _mutex; // guards everything below
    int _iSeconds = 0;
    int _iSampleRate = 0;
    int _nChannels = 0;
    size_t _nCapacity = 0;              // frames
    std::unique_ptr<float[]> _pSamples; // _nCapacity * _nChannels; _iNext is the oldest frame
    size_t _iNext = 0;                  // the frame the next Push writes first
    size_t _nKept = 0;                  // frames held, up to _nCapacity
};
