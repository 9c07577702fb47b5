#include "dsp/RealFft.h"

#include <stdexcept>
#include <string>

#include "dsp/FftwFft.h"
#include "dsp/RadixFourFft.h"

bool RealFft::IsValidSize(uint32_t nPoints) {
    return nPoints >= kMinPoints && nPoints <= kMaxPoints && (nPoints & (nPoints - 1)) == 0;
}

// From bench_analysis on the development machine (Xeon with AVX-512, CPU time, medians of
// repeated runs), ours against FFTW's FFTW_ESTIMATE plan in microseconds: 512: 0.51 / 0.54,
// 1024: 0.97 / 1.06, 2048: 3.0 / 2.4, 4096: 6.0 / 5.7, 8192: 17 / 13, 16384: 32 / 35,
// 32768: 85 / 62, 65536: 199 / 170. FFTW's estimated plan for 16384 is one of its weaker ones.
RealFft::Engine RealFft::EngineFor(uint32_t nPoints) {
    switch (nPoints) {
    case 512:
    case 1024:
    case 16384:
        return Engine::Ours;
    default:
        return Engine::Fftw;
    }
}

std::unique_ptr<RealFft> RealFft::Make(uint32_t nPoints) {
    return Make(nPoints, EngineFor(nPoints));
}

std::unique_ptr<RealFft> RealFft::Make(uint32_t nPoints, Engine engine) {
    if (!IsValidSize(nPoints)) {
        throw std::invalid_argument("transform size " + std::to_string(nPoints) +
                                    " is not a power of two from 512 to 65536");
    }
    if (engine == Engine::Ours) {
        return std::make_unique<RadixFourFft>(nPoints);
    }
    return std::make_unique<FftwFft>(nPoints);
}
