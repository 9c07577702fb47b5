#pragma once

#include <cstdint>
#include <string_view>

// The integer codes are stable: they are what a profile stores.
enum class WeightingKind : int { Z = 0, A = 1, C = 2 };

// The frequency weightings A, C and Z of IEC 61672-1 from the standard's analytic definitions:
//   C(f) = 20*log10(f4^2 f^2 / ((f^2 + f1^2)(f^2 + f4^2)))                          - C1000
//   A(f) = 20*log10(f4^2 f^4 / ((f^2 + f1^2)(f^2 + f2^2)^(1/2)(f^2 + f3^2)^(1/2)(f^2 + f4^2)))
//                                                                                   - A1000
// with the poles f1 = 20.598997 Hz, f2 = 107.65265 Hz, f3 = 737.86223 Hz, f4 = 12194.217 Hz, and
// the normalisation taken exactly at 1 kHz (so both read 0 dB there; the standard's rounded
// constants -2.000 dB and -0.062 dB differ from it by under 0.001 dB). Z is 0 dB everywhere.
//
// Threads: functions of their arguments only; any thread.
namespace FrequencyWeighting {

// The weighting's gain in dB at frequency hz (> 0; 0 Hz gives -infinity for A and C).
double GainDb(WeightingKind kind, double hz);
// The same as a power ratio, 10^(GainDb/10).
double PowerGain(WeightingKind kind, double hz);
// Power gains of bins k < nBins at k * binHz hertz into pOut (bin 0 gets 0 for A and C), to
// multiply a power spectrum by before it is shown or summed into bands.
void FillPowerGains(WeightingKind kind, double binHz, uint32_t nBins, double* pOut);

// The letter shown in labels and CSV headers: "A", "C" or "Z".
std::string_view Letter(WeightingKind kind);
// From "a", "c", "z" (either case) as the command line gives it; false for anything else.
bool FromLetter(std::string_view text, WeightingKind* pKind);

// The analog pole frequencies in hertz, shared with WeightingFilter.
inline constexpr double kF1 = 20.598997;
inline constexpr double kF2 = 107.65265;
inline constexpr double kF3 = 737.86223;
inline constexpr double kF4 = 12194.217;

} // namespace FrequencyWeighting
