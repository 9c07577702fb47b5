#pragma once

#include "capture/BlockSink.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/LevelMeter.h"
#include "dsp/LoudnessMeter.h"

#include <memory>
#include <optional>
#include <vector>

// The meters of a measurement over everything received: the level (Leq, with the weighting) of
// the mix of the channels, and the loudness of all of them (EBU R128 through libebur128). Sees
// every block as the worker takes it (BlockSink), in either sample format.
//
// Threads: constructed and read on the owner's thread while the worker does not run; TakeBlock
// on the worker.
class MeasurementSink : public BlockSink {
public:
    // channels (1..8) at sampleRate hertz; the loudness meter is left out (Lufs() nothing) when
    // libebur128 refuses them.
    MeasurementSink(int channels, uint32_t sampleRate, WeightingKind weighting);
    void TakeBlock(const SampleBlock& block) override;

    // dB relative to a full-scale sine; nothing before a block came.
    std::optional<double> Leq() const;
    // Integrated loudness in LUFS; nothing without the meter or for silence.
    std::optional<double> Lufs() const;

private:
    int _nChannels;
    LevelMeter _level;
    std::unique_ptr<LoudnessMeter> _pLoudness;
    std::vector<float> _vFrames; // the block as floats, interleaved (full scale 1.0)
    std::vector<float> _vMix;
};

// Hands every block to each sink given, in order.
class BlockSinks : public BlockSink {
public:
    void Add(BlockSink* pSink) { _vSinks.push_back(pSink); }
    bool Empty() const { return _vSinks.empty(); }
    void TakeBlock(const SampleBlock& block) override {
        for (BlockSink* pSink : _vSinks)
            pSink->TakeBlock(block);
    }

private:
    std::vector<BlockSink*> _vSinks;
};
