/*
 * Evaluates the A and C curves as rational functions of squared frequency and scales each to
 * exactly 1 at 1 kHz. PowerGain does this for one frequency; GainDb converts its result to
 * decibels and FillPowerGains repeats it along a spectrum's bins, so the three cannot disagree.
 * Letter and FromLetter translate between a kind and its one-character text.
 */
#include "dsp/FrequencyWeighting.h"

#include <cmath>
#include <limits>

namespace FrequencyWeighting {
namespace {

// The unnormalised weightings as power ratios of f^2.
double RawA(double f2) {
    const double a = kF1 * kF1, b = kF2 * kF2, c = kF3 * kF3, d = kF4 * kF4;
    const double num = d * d * f2 * f2 * f2 * f2;
    // In power terms the half-power factors for f2 and f3 become plain first powers, and the other
    // two are squared.
    return num / ((f2 + a) * (f2 + a) * (f2 + b) * (f2 + c) * (f2 + d) * (f2 + d));
}

double RawC(double f2) {
    const double a = kF1 * kF1, d = kF4 * kF4;
    const double num = d * d * f2 * f2;
    return num / ((f2 + a) * (f2 + a) * (f2 + d) * (f2 + d));
}

// The argument is f^2, so 1 kHz enters as 1e6.
const double kNormA = 1.0 / RawA(1e6);
const double kNormC = 1.0 / RawC(1e6);

} // namespace

double PowerGain(WeightingKind kind, double hz) {
    const double f2 = hz * hz;
    switch (kind) {
    case WeightingKind::A:
        return RawA(f2) * kNormA;
    case WeightingKind::C:
        return RawC(f2) * kNormC;
    case WeightingKind::Z:
        break;
    }
    return 1.0;
}

double GainDb(WeightingKind kind, double hz) {
    const double g = PowerGain(kind, hz);
    return g > 0 ? 10.0 * std::log10(g) : -std::numeric_limits<double>::infinity();
}

void FillPowerGains(WeightingKind kind, double binHz, uint32_t nBins, double* pOut) {
    for (uint32_t k = 0; k < nBins; ++k) {
        pOut[k] = PowerGain(kind, k * binHz);
    }
}

std::string_view Letter(WeightingKind kind) {
    switch (kind) {
    case WeightingKind::A:
        return "A";
    case WeightingKind::C:
        return "C";
    case WeightingKind::Z:
        break;
    }
    return "Z";
}

bool FromLetter(std::string_view text, WeightingKind* pKind) {
    // On a false return *pKind keeps whatever the caller had in it.
    if (text.size() != 1) {
        return false;
    }
    switch (text[0]) {
    case 'a':
    case 'A':
        *pKind = WeightingKind::A;
        return true;
    case 'c':
    case 'C':
        *pKind = WeightingKind::C;
        return true;
    case 'z':
    case 'Z':
        *pKind = WeightingKind::Z;
        return true;
    default:
        return false;
    }
}

} // namespace FrequencyWeighting
