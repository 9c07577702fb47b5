#include "platform/audio/CaptureTime.h"

#include <limits>

int64_t LastSampleCaptureNs(int64_t readNs, std::optional<int64_t> latencyNs, uint64_t bytesAfter,
                            uint32_t bytesPerSecond) {
    if (!latencyNs || bytesPerSecond == 0)
        return 0;
    // The samples after the buffer's end were captured after its last one: their duration, in
    // whole seconds and the rest, so that no product overflows.
    constexpr uint64_t kNsPerSecond = 1'000'000'000;
    const uint64_t seconds = bytesAfter / bytesPerSecond;
    const uint64_t rest = bytesAfter % bytesPerSecond * kNsPerSecond / bytesPerSecond;
    if (seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / kNsPerSecond - 1)
        return 0;
    const auto afterNs = static_cast<int64_t>(seconds * kNsPerSecond + rest);
    // A sample is not captured after it was read. A server may say so: a monitor's time is
    // when its output plays the sample, and the interpolation between timing updates can
    // overshoot. Then the chunk's end is taken as captured when it was read.
    int64_t chunkEnd = readNs;
    int64_t captured = 0;
    if ((*latencyNs > 0 && __builtin_sub_overflow(readNs, *latencyNs, &chunkEnd)) ||
        __builtin_sub_overflow(chunkEnd, afterNs, &captured))
        return 0;
    return captured > 0 ? captured : 0;
}
