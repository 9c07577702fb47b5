#pragma once

#include <cstdint>
#include <optional>

// When the last sample of a capture buffer was captured (WaveHdr::llCaptureNs), from what the
// sound server says about the chunk of the stream the buffer ended in:
//   readNs:         steady-clock nanoseconds at which latencyNs was taken, after the whole chunk
//                   had been read from the stream;
//   latencyNs:      the server's latency then, in nanoseconds: how long before readNs the chunk's
//                   last sample was captured; nullopt when the server gave none (no timing
//                   update yet). A negative one (the server places the sample after readNs: a
//                   monitor's time is when its output plays it) counts as 0: nothing is
//                   captured after it was read;
//   bytesAfter:     bytes of the chunk after the buffer's last sample, in the recorded format;
//   bytesPerSecond: of the recorded format.
// Returns steady-clock nanoseconds, or 0 (unknown) without a latency, without a byte rate, or
// when the result would not be a time after the clock's epoch. Pure; any thread.
int64_t LastSampleCaptureNs(int64_t readNs, std::optional<int64_t> latencyNs, uint64_t bytesAfter,
                            uint32_t bytesPerSecond);
