#pragma once

#include "capture/BlockSink.h"
#include "capture/SampleSource.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/LevelMeter.h"
#include "dsp/LoudnessMeter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What the meters panel reads: each channel's levels and the loudness of all of them, as one
// consistent set. Levels are dB relative to a full-scale sine (a sine of amplitude A reads
// 20*log10(A) for its mean-square levels and for its peak), with the weighting named; nothing
// (nullopt) where there is no data yet.
struct MetersReading {
    struct Channel {
        std::optional<double> fast, slow, leq, max, peak; // max: the highest Fast level
        bool clipped = false;
    };
    int channels = 0; // 0: nothing measured since the last clear
    uint32_t sampleRate = 0;
    uint64_t frames = 0; // measured since the last clear
    WeightingKind weighting = WeightingKind::Z;
    std::array<Channel, SourceFormat::kMaxChannels> channel{};
    // LUFS, and the loudness range in LU; nothing while libebur128 has no reading.
    std::optional<double> momentary, shortTerm, integrated, range;
};

// The level meters and the loudness meter of the meters panel, fed with every block the worker
// takes (the session's block sink, beside the input tap). Each channel has a LevelMeter
// (weighting, Fast, Slow, Leq, maximum, peak, clip); all channels together one LoudnessMeter.
//
// Off (the default) it does nothing with a block but look at one flag. Turned on, it measures
// from the next block on, the meters made anew for the block's channels and rate and the
// weighting asked for (and again whenever one of them changes). The levels are handed over after
// every block; the loudness only when the owner has asked with RequestReading (at the pace it
// shows them), after the next block: the loudness meter's short-term reading sums its whole 3 s
// window, so it is read no more often than it is shown.
//
// Threads: TakeBlock on the analysis worker; everything else on the UI thread. The reading is
// handed over under _csReading, which the worker holds only to copy one MetersReading in; the
// capture's realtime callbacks never see this object. Blocks allocate nothing once the meters
// are made for their format (making them, and Clear, do: libebur128 has no reset of its own).
class MetersSink final : public BlockSink {
public:
    MetersSink();
    ~MetersSink() override;
    MetersSink(const MetersSink&) = delete;
    MetersSink& operator=(const MetersSink&) = delete;

    // On: measure every block from the next one, starting afresh; off: ignore blocks.
    void SetEnabled(bool on);
    bool IsEnabled() const { return _bEnabled.load(std::memory_order_relaxed); }
    // The weighting of the levels from the next block on (the loudness keeps its own K
    // weighting, the clip indicator looks at the samples as they came).
    void SetWeighting(WeightingKind weighting);
    // Forgets Leq, maxima, peak, clip and the integrated loudness and range; the reading is
    // empty until the next block is measured.
    void Clear();
    // The worker reads the loudness after its next block.
    void RequestReading() { _bReadingWanted.store(true, std::memory_order_release); }
    // The last reading made.
    MetersReading Reading() const;

    void TakeBlock(const SampleBlock& block) override;

private:
    // Frames taken at a time from a block into the scratch arrays.
    static constexpr size_t kPiece = 1024;

    void Prepare(int channels, uint32_t rate, WeightingKind weighting);
    void Measure(const SampleBlock& block);
    void Publish(bool readLoudness);

    std::atomic<bool> _bEnabled{false};
    std::atomic<int> _iWeighting{int(WeightingKind::Z)};
    std::atomic<uint32_t> _nClears{0}; // Clear calls so far
    std::atomic<bool> _bReadingWanted{false};

    // The worker's.
    int _nChannels = 0;
    uint32_t _iRate = 0;
    WeightingKind _weighting = WeightingKind::Z;
    uint32_t _nClearsSeen = 0;
    bool _bFresh = true; // to be made anew before the next block
    std::vector<LevelMeter> _vMeters;
    std::unique_ptr<LoudnessMeter> _pLoudness; // null when libebur128 refused the format
    std::vector<float> _vInterleaved;          // kPiece frames of every channel, as floats
    std::vector<float> _vChannel;              // kPiece samples of one channel
    uint64_t _nFrames = 0;                     // measured since the meters were made
    MetersReading _loudness;                   // the loudness last read

    mutable std::mutex _csReading;
    MetersReading _reading;
};
