/*
 * Sums spectrum bins into fractional-octave bands. The constructor works out each band's edges,
 * label and share of bins once, storing them at the same index in _vBands and _vSpans; Levels then
 * only adds weighted powers and takes logarithms. A span is tied to the rate and size given at
 * construction, so a spectrum of another size needs a new object. PowerScale supplies the factor
 * that refers the sums to full scale.
 */
#include "dsp/OctaveBands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

const double kG = std::pow(10.0, 0.3);
// The R10 series of nominal third-octave mid-band frequencies from 1 kHz to 8 kHz; a tenth of
// them per decade down, ten times per decade up.
constexpr double kR10[10] = {1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000};

std::string Format(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Nominal label of the third-octave band 1000 * G^(x/3).
std::string ThirdOctaveNominal(int x) {
    // Division rounded towards minus infinity, which keeps n in 0..9: x = -1 gives decade -1 and n
    // = 9, so 8000 / 10 = 800.
    const int decade = x >= 0 ? x / 10 : -((-x + 9) / 10);
    const int n = x - 10 * decade;
    return Format(kR10[n] * std::pow(10.0, decade));
}

std::string ThreeDigits(double value) {
    // The value must be positive for the logarithm. 1029.2 gives a scale of 10 and becomes 1030.
    const double scale = std::pow(10.0, std::floor(std::log10(value)) - 2);
    return Format(std::round(value / scale) * scale);
}

} // namespace

OctaveBands::OctaveBands(int fraction, double sampleRate, uint32_t nPoints) : _iFraction(fraction) {
    if (!IsValidFraction(fraction) || nPoints < 2 || !(sampleRate > 0)) {
        throw std::invalid_argument("octave bands need b = 1, 3, 6, 12 or 24, a rate and a size");
    }
    const double b = fraction;
    const double lowest = 1000.0 * std::pow(kG, -16.0 / 3 - 1.0 / 6);
    const double highest = 1000.0 * std::pow(kG, 13.0 / 3 + 1.0 / 6);
    const double half = std::pow(kG, 1.0 / (2 * b));
    const uint32_t bins = nPoints / 2;
    const double binHz = sampleRate / nPoints;
    // The range reaches 20 octaves either side of 1 kHz, well past both limits, so the test below
    // alone decides which bands stay. Bands come out in ascending order.
    for (int x = -20 * fraction; x <= 20 * fraction; ++x) {
        const double exponent = fraction % 2 == 1 ? x / b : (2.0 * x + 1) / (2 * b);
        const double centre = 1000.0 * std::pow(kG, exponent);
        if (centre < lowest || centre > highest || centre >= sampleRate / 2) {
            continue;
        }
        OctaveBand band;
        band._dCentre = centre;
        band._dLower = centre / half;
        band._dUpper = centre * half;
        if (fraction == 3) {
            band._sNominal = ThirdOctaveNominal(x);
        } else if (fraction == 1) {
            // Octave x has the same centre as third-octave 3x: x = -5 looks up -15 and gets 31.5.
            band._sNominal = ThirdOctaveNominal(3 * x);
        } else {
            band._sNominal = ThreeDigits(centre);
        }
        // Edges in bins; bin k covers k - 1/2 .. k + 1/2.
        const double lo = band._dLower / binHz;
        const double hi = band._dUpper / binHz;
        Span span;
        span.first = static_cast<uint32_t>(std::floor(lo + 0.5));
        span.last = std::min(static_cast<uint32_t>(std::floor(hi + 0.5)), bins - 1);
        if (span.first == span.last) {
            span.firstWeight = span.lastWeight = hi - lo;
        } else {
            // With edges at 3.8 and 6.2 bins, first is 4 and last is 6; the end weights are 0.7
            // each and bin 5 counts fully, 2.4 bins in all, the band's width.
            span.firstWeight = span.first + 0.5 - lo;
            span.lastWeight = std::min(hi - (span.last - 0.5), 1.0); // 1 where cut at N/2
        }
        _vBands.push_back(band);
        _vSpans.push_back(span);
    }
}

void OctaveBands::Levels(const double* pPower, const double* pGains, double powerScale,
                         double* pLevelsDb) const {
    for (size_t i = 0; i < _vSpans.size(); ++i) {
        const Span& s = _vSpans[i];
        auto at = [&](uint32_t k) { return pGains ? pPower[k] * pGains[k] : pPower[k]; };
        double sum = 0.0;
        // Both weights describe the same bin here, so it is added once.
        if (s.first == s.last) {
            sum = s.firstWeight * at(s.first);
        } else {
            sum = s.firstWeight * at(s.first) + s.lastWeight * at(s.last);
            for (uint32_t k = s.first + 1; k < s.last; ++k) {
                sum += at(k);
            }
        }
        const double p = sum * powerScale;
        // Testing for p > 0 keeps zero power away from the logarithm.
        pLevelsDb[i] = p > 0 ? std::max(10.0 * std::log10(p), kFloor) : kFloor;
    }
}

double OctaveBands::PowerScale(const WindowFunction& window, uint32_t nPoints, double fullScale) {
    // For the periodic cosine-sum window, sum w^2 = N * (a0^2 + sum a_m^2 / 2) = N * a0^2 * ENBW.
    const double a0 = window.CoherentGain();
    // A Hann window, with a0 = 0.5 and a noise bandwidth of 1.5 bins, gives 0.375 * nPoints.
    const double sumSquares = nPoints * a0 * a0 * window.NoiseBandwidthBins();
    return 4.0 / (fullScale * fullScale * nPoints * sumSquares);
}
