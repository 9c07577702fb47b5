/*
 * Splits a power spectrum into a fundamental, its harmonics and the remaining noise, and forms the
 * distortion ratios from these sums. Read finds the strongest bin, refines it to a fractional bin,
 * and then has LobePower sum the bins around that centre and around its multiples. The sums stay
 * unscaled, so the full-scale factor enters only the levels and cancels out of the ratios.
 */
#include "dsp/DistortionAnalyser.h"

#include "dsp/OctaveBands.h"

#include <algorithm>
#include <cmath>

namespace {
double ToDb(double ratio) {
    return ratio > 0 ? 10.0 * std::log10(ratio) : -200.0;
}
} // namespace

DistortionAnalyser::DistortionAnalyser(WindowKind window, uint32_t nPoints, double sampleRate)
    : _window(window), _nPoints(nPoints), _dRate(sampleRate),
      _iHalfWidth(_window.MainLobeHalfWidth()) {}

double DistortionAnalyser::LobePower(const double* pPower, double centre, uint32_t* pFirst,
                                     uint32_t* pLast) const {
    const double half = _nPoints / 2;
    // Only whole bins inside the lobe count: centre 100.4 with a half width of 4 sums bins 97 to
    // 104. The range is cut at bin 0 and at half the size.
    const double lo = std::max(std::ceil(centre - _iHalfWidth), 0.0);
    const double hi = std::min(std::floor(centre + _iHalfWidth), half);
    *pFirst = static_cast<uint32_t>(lo);
    *pLast = static_cast<uint32_t>(hi);
    double sum = 0.0;
    for (uint32_t k = *pFirst; k <= *pLast; ++k) {
        sum += pPower[k];
    }
    return sum;
}

DistortionReading DistortionAnalyser::Read(const double* pPower, double fundamentalHz,
                                           double fullScale, int maxOrder) const {
    const uint32_t half = _nPoints / 2;
    const double binHz = _dRate / _nPoints;
    const uint32_t dcEnd = static_cast<uint32_t>(_iHalfWidth); // bins 0..dcEnd hold DC
    uint32_t from = dcEnd + 1;
    uint32_t to = half - 1;
    if (fundamentalHz > 0) {
        const double centre = fundamentalHz / binHz;
        const double reach = 2.0 * _iHalfWidth;
        // The clamps keep the search above the DC lobe and below the top bin, even for a
        // fundamental named out of range.
        from =
            static_cast<uint32_t>(std::clamp(std::ceil(centre - reach), double(from), double(to)));
        to =
            static_cast<uint32_t>(std::clamp(std::floor(centre + reach), double(from), double(to)));
    }
    uint32_t peak = 0;
    double peakPower = 0.0;
    for (uint32_t k = from; k <= to; ++k) {
        if (pPower[k] > peakPower) {
            peakPower = pPower[k];
            peak = k;
        }
    }
    DistortionReading reading;
    // The search starts above bin 0, so 0 can stand for nothing found, as in silence.
    if (peak == 0) {
        return reading;
    }

    // The lobe's power-weighted centre: the fractional bin of the fundamental.
    uint32_t first = 0, last = 0;
    LobePower(pPower, peak, &first, &last);
    double moment = 0.0, mass = 0.0;
    for (uint32_t k = first; k <= last; ++k) {
        moment += k * pPower[k];
        mass += pPower[k];
    }
    // Powers 1, 4 and 3 in bins 99 to 101 give 802 / 8 = 100.25.
    const double nu = moment / mass;
    const double fundamental = LobePower(pPower, nu, &first, &last);

    // Everything above the DC lobe, less the fundamental's lobe.
    double total = 0.0;
    for (uint32_t k = dcEnd + 1; k <= half; ++k) {
        total += pPower[k];
    }
    // The fundamental's lobe can reach into the DC bins that total leaves out, so the difference
    // could fall below 0.
    const double rest = std::max(total - fundamental, 0.0);

    const double scale = OctaveBands::PowerScale(_window, _nPoints, fullScale);
    double harmonics = 0.0;
    const double fundamentalDb = ToDb(fundamental * scale);
    for (int h = 2; h <= maxOrder; ++h) {
        const double centre = h * nu;
        // The whole lobe must fit up to half the size; later harmonics lie higher still, so the
        // loop ends.
        if (centre + _iHalfWidth > half) {
            break;
        }
        uint32_t hf = 0, hl = 0;
        const double p = LobePower(pPower, centre, &hf, &hl);
        harmonics += p;
        HarmonicLevel level;
        level._iOrder = h;
        level._dFrequency = centre * binHz;
        level._dLevel = ToDb(p * scale);
        level._dRelative = ToDb(p / fundamental);
        reading._vHarmonics.push_back(level);
    }
    const double noise = std::max(rest - harmonics, 0.0);

    reading._bValid = true;
    reading._dFundamental = nu * binHz;
    reading._dLevel = fundamentalDb;
    reading._dThdDb = ToDb(harmonics / fundamental);
    // The root turns a power ratio into an amplitude ratio: 0.0001 is -40 dB and 1 %.
    reading._dThdPercent = 100.0 * std::sqrt(harmonics / fundamental);
    reading._dThdNDb = ToDb(rest / fundamental);
    reading._dThdNPercent = 100.0 * std::sqrt(rest / fundamental);
    reading._dSnrDb = ToDb(fundamental / noise);
    reading._dSinadDb = ToDb((fundamental + rest) / rest);
    return reading;
}
