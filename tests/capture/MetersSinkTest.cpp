// The meters panel's sink, fed blocks directly: nothing while off; float blocks of a tone read
// the weighting's gain from the standard's table; Clear starts them anew; the panel's thread
// reads, asks and clears while the worker's thread feeds.

#include "capture/MetersSink.h"

#include "capture/SampleBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr int kFrames = 1000;

struct FreeBlock {
    void operator()(SampleBlock* p) const { SampleBlock::Free(p); }
};

// Blocks of a mono float tone of amplitude 0.5 at hz, continuing the phase in *pPhase.
void FeedTone(MetersSink& sink, double hz, double seconds, size_t* pPhase) {
    std::vector<float> samples(kFrames);
    for (double done = 0; done < seconds; done += double(kFrames) / kRate) {
        for (float& x : samples)
            x = float(0.5 * std::sin(2 * std::numbers::pi * hz * double((*pPhase)++) / kRate));
        std::unique_ptr<SampleBlock, FreeBlock> block(SampleBlock::Allocate(kFrames * 4));
        std::memcpy(block->_pData, samples.data(), kFrames * 4);
        block->_iLength = kFrames * 4;
        block->_nChannels = 1;
        block->_format = SampleFormat::Float32;
        block->_iSampleRate = kRate;
        sink.TakeBlock(*block);
    }
}

} // namespace

TEST(MetersSink, OffItMeasuresNothing) {
    MetersSink sink;
    size_t phase = 0;
    FeedTone(sink, 1000, 0.5, &phase);
    sink.RequestReading();
    FeedTone(sink, 1000, 0.1, &phase);
    const MetersReading reading = sink.Reading();
    EXPECT_EQ(reading.channels, 0);
    EXPECT_EQ(reading.frames, 0u);
    EXPECT_FALSE(reading.channel[0].leq);
    EXPECT_FALSE(reading.integrated);
}

// A steady tone of amplitude 0.5 (-6.02 dBFS) reads -6.02 dB plus the weighting's gain at its
// frequency, as IEC 61672-1's table gives it to 0.1 dB (the filter's own error adds under
// 0.05 dB below 5 kHz). Clear starts every level afresh.
TEST(MetersSink, WeightedToneReadsTheTablesGain) {
    const struct {
        WeightingKind weighting;
        double hz;
        double tableDb;
    } cases[] = {
        {WeightingKind::Z, 100, 0.0},   {WeightingKind::A, 100, -19.1},
        {WeightingKind::A, 1000, 0.0},  {WeightingKind::A, 4000, 1.0},
        {WeightingKind::C, 31.5, -3.0}, {WeightingKind::C, 100, -0.3},
    };
    MetersSink sink;
    sink.SetEnabled(true);
    size_t phase = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.weighting) << " " << c.hz);
        sink.SetWeighting(c.weighting);
        sink.Clear();
        FeedTone(sink, c.hz, 4.0, &phase);
        const MetersReading reading = sink.Reading();
        ASSERT_EQ(reading.channels, 1);
        EXPECT_EQ(reading.weighting, c.weighting);
        EXPECT_EQ(reading.frames, 4u * kRate); // only the blocks since the clear
        const double expected = 20 * std::log10(0.5) + c.tableDb;
        // Fast is steady after 4 s; Leq includes the filter's settling, under 0.1 dB here.
        EXPECT_NEAR(*reading.channel[0].fast, expected, 0.1);
        EXPECT_NEAR(*reading.channel[0].leq, expected, 0.15);
        EXPECT_FALSE(reading.channel[0].clipped);
    }
}

// The worker's thread feeds while the panel's thread asks for the loudness, reads and clears, as
// the window does on its timer: every reading is one consistent set (its frames a whole number of
// blocks, its levels those of the one tone fed).
TEST(MetersSink, ReadWhileFed) {
    MetersSink sink;
    sink.SetEnabled(true);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        size_t phase = 0;
        FeedTone(sink, 1000, 3.0, &phase);
        done = true;
    });
    int readings = 0;
    while (!done) {
        sink.RequestReading();
        const MetersReading reading = sink.Reading();
        EXPECT_EQ(reading.frames % kFrames, 0u);
        if (reading.channels == 1 && reading.channel[0].peak) {
            EXPECT_NEAR(*reading.channel[0].peak, 20 * std::log10(0.5), 0.01);
        }
        if (++readings % 16 == 0)
            sink.Clear();
    }
    worker.join();
    EXPECT_GT(readings, 0);
}
