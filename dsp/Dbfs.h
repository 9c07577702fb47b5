#pragma once

// The level scale of the analysis: decibels relative to full scale, where a sine of amplitude
// 32767 (the largest a 16-bit sample can carry symmetrically) reads 0 dBFS.
namespace Dbfs {

inline constexpr double kFullScale = 32767.0;
// The lowest level reported: digital silence, and anything quieter (a 16-bit signal cannot be
// quieter than about -150 dBFS per bin at 65536 points unless it is exactly zero).
inline constexpr double kFloor = -200.0;

} // namespace Dbfs
