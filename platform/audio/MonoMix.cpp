#include "platform/audio/MonoMix.h"

#include <cstring>

void MixToMono(const uint8_t* pFrames, size_t nFrames, unsigned nChannels, int16_t* pOut) {
    const auto n = static_cast<int32_t>(nChannels);
    for (size_t f = 0; f < nFrames; ++f) {
        int32_t sum = 0;
        for (unsigned c = 0; c < nChannels; ++c) {
            int16_t sample;
            std::memcpy(&sample, pFrames + (f * nChannels + c) * sizeof sample, sizeof sample);
            sum += sample;
        }
        // Integer division truncates towards zero; adding half the divisor with the sum's sign
        // first rounds to nearest, alike for both signs, so a mix adds no offset.
        pOut[f] = static_cast<int16_t>((sum >= 0 ? sum + n / 2 : sum - n / 2) / n);
    }
}
