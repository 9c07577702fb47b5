#include "tests/support/CapturePipeline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A device thread delivers counted buffers while the session's worker analyses them and the UI
// thread stops and starts again: every block reaches the target once, in order, as a record of
// the capture's rate.
TEST(SoundCardThreads, DeviceThreadWorkerAndUiThreadHandOverBlocksInOrder) {
    constexpr int kBuffers = 40;
    CapturePipeline pipeline;
    int16_t next = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(pipeline.session.Start());
        std::thread device([&] {
            std::vector<int16_t> samples(1024);
            for (int k = 0; k < kBuffers; ++k) {
                for (int16_t& s : samples)
                    s = next++;
                while (!pipeline.device.DeliverFull(samples.data()))
                    std::this_thread::yield();
            }
        });
        device.join();
        EXPECT_TRUE(pipeline.WaitForRecords(static_cast<size_t>(kBuffers * (round + 1))));
        pipeline.session.Stop();
    }
    const std::vector<int16_t> first = pipeline.target.FirstSamples();
    ASSERT_EQ(first.size(), static_cast<size_t>(2 * kBuffers));
    for (size_t k = 0; k < first.size(); ++k)
        ASSERT_EQ(first[k], static_cast<int16_t>(k * 1024)) << k;
    for (const RecordingTarget::Kept& kept : pipeline.target.Records())
        ASSERT_EQ(kept.rate, QorSoundCard::kDefaultSampleRate);
}

} // namespace
