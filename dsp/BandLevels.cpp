#include "dsp/BandLevels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

bool BandLevels::Prepare(int fraction, uint32_t sampleRate, uint32_t nPoints, WindowKind window) {
    if (_pBands && fraction == _iFraction && sampleRate == _iSampleRate && nPoints == _nPoints &&
        window == _window)
        return true;
    _pBands.reset();
    if (!OctaveBands::IsValidFraction(fraction) || nPoints < 2 || sampleRate == 0)
        return false;
    _pBands = std::make_unique<OctaveBands>(fraction, double(sampleRate), nPoints);
    if (nPoints != _nPoints || !_pPower)
        _pPower = std::make_unique<double[]>(nPoints / 2);
    _iFraction = fraction;
    _iSampleRate = sampleRate;
    _nPoints = nPoints;
    _window = window;
    _dScale = ScaleForLevels(window);
    return true;
}

namespace {

// 10^(L/10) to within 1e-9 of itself, in a loop the compiler vectorises (a frame of the largest
// transform converts 32768 levels): 2^t with t = L * log2(10) / 10 split into the nearest integer
// n (by adding and taking away 1.5 * 2^52, which leaves n in the sum's low bits) and the rest f in
// [-1/2, 1/2]; n goes straight into the exponent, and 2^f = e^(f ln 2) is its Taylor series to the
// 9th power (the first term left out is below 1e-11). Levels are kept within +-3000 dB, NaN taken
// as the bottom: far beyond any spectrum's, well inside a double's range.
double PowerOfLevel(double levelDb) {
    constexpr double kLog2PerDb = std::numbers::ln10 / std::numbers::ln2 / 10.0;
    constexpr double kRound = 6755399441055744.0;                               // 1.5 * 2^52
    const double t = std::max(-3000.0, std::min(levelDb, 3000.0)) * kLog2PerDb; // within +-997
    const double r = t + kRound;
    const double n = r - kRound;
    const double x = (t - n) * std::numbers::ln2;
    double e = 1.0 / 362880.0;
    e = e * x + 1.0 / 40320.0;
    e = e * x + 1.0 / 5040.0;
    e = e * x + 1.0 / 720.0;
    e = e * x + 1.0 / 120.0;
    e = e * x + 1.0 / 24.0;
    e = e * x + 1.0 / 6.0;
    e = e * x + 0.5;
    e = e * x + 1.0;
    e = e * x + 1.0;
    const uint64_t exponent = std::bit_cast<uint64_t>(r) - std::bit_cast<uint64_t>(kRound) + 1023;
    return e * std::bit_cast<double>(exponent << 52);
}

} // namespace

bool BandLevels::Measure(std::span<const double> levelsDb, std::span<double> out) {
    if (!_pBands || levelsDb.size() != _nPoints / 2 || out.size() < Count())
        return false;
    const double* levels = levelsDb.data();
    double* power = _pPower.get();
    for (size_t k = 0; k < levelsDb.size(); ++k)
        power[k] = PowerOfLevel(levels[k]);
    _pBands->Levels(_pPower.get(), nullptr, _dScale, out.data());
    return true;
}

double BandLevels::ScaleForLevels(WindowKind window) {
    return 1.0 / WindowFunction(window).NoiseBandwidthBins();
}
