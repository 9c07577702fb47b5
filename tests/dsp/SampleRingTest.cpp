#include "dsp/SampleRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample i of the stream carries i (mod 2^16) so that order and position can be read back.
std::vector<int16_t> Stream(uint64_t first, size_t count) {
    std::vector<int16_t> x(count);
    for (size_t i = 0; i < count; ++i) {
        x[i] = static_cast<int16_t>(static_cast<uint16_t>((first + i) & 0xFFFF));
    }
    return x;
}

std::vector<int16_t> Read(const SampleRing& ring, uint32_t n) {
    const SampleRing::Runs runs = ring.Latest(n);
    std::vector<int16_t> out;
    // The ring keeps 16-bit samples exactly: each reads back as the integer it was.
    for (const SampleRing::Run& run : {runs.first, runs.second})
        for (uint32_t i = 0; i < run.count; ++i)
            out.push_back(static_cast<int16_t>(run.p[i]));
    return out;
}

// The expected latest n samples after `total` samples of the stream: zeros where nothing has
// been written yet.
std::vector<int16_t> Expected(uint64_t total, uint32_t n) {
    std::vector<int16_t> out;
    for (uint64_t i = 0; i < n; ++i) {
        const int64_t index = static_cast<int64_t>(total) - n + static_cast<int64_t>(i);
        out.push_back(index < 0 ? 0 : static_cast<int16_t>(static_cast<uint16_t>(index & 0xFFFF)));
    }
    return out;
}

struct HopCase {
    const char* name;
    std::vector<size_t> blocks; // lengths pushed in turn
};

class RingHops : public ::testing::TestWithParam<HopCase> {};

// After every block, each size reads exactly the latest N samples in time order.
TEST_P(RingHops, LatestSamplesInOrderAfterEveryBlock) {
    SampleRing ring;
    uint64_t total = 0;
    for (size_t length : GetParam().blocks) {
        const auto block = Stream(total, length);
        ring.Push(block.data(), block.size());
        total += length;
        ASSERT_EQ(ring.Total(), total);
        for (uint32_t n : {512u, 1024u, 4096u, 65536u}) {
            ASSERT_EQ(Read(ring, n), Expected(total, n)) << "n=" << n << " after " << total;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RingHops,
    ::testing::Values(HopCase{"Capture1024", std::vector<size_t>(80, 1024)},
                      HopCase{"Stereo512", std::vector<size_t>(140, 512)},
                      // Uneven blocks that end anywhere in the ring, one longer than the ring.
                      HopCase{"Uneven", {1, 1023, 7, 4000, 65535, 3, 70000, 512, 9999, 0, 31}}),
    [](const ::testing::TestParamInfo<HopCase>& info) { return info.param.name; });

TEST(SampleRing, ClearForgetsEverything) {
    SampleRing ring;
    const auto block = Stream(100, 3000);
    ring.Push(block.data(), block.size());
    ring.Clear();
    EXPECT_EQ(ring.Total(), 0u);
    EXPECT_EQ(Read(ring, 4096), std::vector<int16_t>(4096, 0));
    ring.Push(block.data(), 10);
    auto expected = std::vector<int16_t>(502, 0);
    expected.insert(expected.end(), block.begin(), block.begin() + 10);
    EXPECT_EQ(Read(ring, 512), expected);
}

} // namespace
