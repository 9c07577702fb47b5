#include "dsp/BandLevels.h"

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

bool BandLevels::Measure(std::span<const double> levelsDb, std::span<double> out) {
    if (!_pBands || levelsDb.size() != _nPoints / 2 || out.size() < Count())
        return false;
    // 10^(L/10) as exp(L * ln(10) / 10): the same value, several times cheaper.
    constexpr double kPerDb = std::numbers::ln10 / 10.0;
    for (size_t k = 0; k < levelsDb.size(); ++k)
        _pPower[k] = std::exp(levelsDb[k] * kPerDb);
    _pBands->Levels(_pPower.get(), nullptr, _dScale, out.data());
    return true;
}

double BandLevels::ScaleForLevels(WindowKind window) {
    return 1.0 / WindowFunction(window).NoiseBandwidthBins();
}
