#include "platform/audio/SampleConvert.h"

#include <cmath>
#include <cstring>

void FloatToInt16(const uint8_t* pSamples, size_t nSamples, int16_t* pOut) {
    for (size_t i = 0; i < nSamples; ++i) {
        float v;
        std::memcpy(&v, pSamples + i * sizeof v, sizeof v);
        v *= 32768.0f;
        // Held to the range before rounding, so that lrintf never sees what a long cannot hold.
        v = v >= 32767.0f ? 32767.0f : v <= -32768.0f ? -32768.0f : v == v ? v : 0.0f;
        pOut[i] = static_cast<int16_t>(std::lrintf(v));
    }
}
