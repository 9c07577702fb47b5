#include "display/geometry/RowAverager.h"

#include <algorithm>
#include <cmath>

void RowAverager::Reset() {
    _vPower.clear();
    _nBlocks = 0;
    _dSeconds = 0.0;
}

bool RowAverager::Add(std::span<const double> magnitudes, double seconds, int rowsPerSecond) {
    if (rowsPerSecond <= 0) {
        _vRow.assign(magnitudes.begin(), magnitudes.end());
        Reset();
        return true;
    }
    if (_vPower.size() != magnitudes.size()) {
        Reset();
        _vPower.assign(magnitudes.size(), 0.0);
    }
    for (size_t i = 0; i < magnitudes.size(); ++i)
        _vPower[i] += magnitudes[i] * magnitudes[i];
    ++_nBlocks;
    _dSeconds += std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    const double period = 1.0 / rowsPerSecond;
    // A hair of tolerance: blocks whose times add up to a row exactly make it.
    if (_dSeconds < period * (1.0 - 1e-9))
        return false;
    _dSeconds = std::max(_dSeconds - period, 0.0);
    // A block longer than several rows makes one row: the rest of its time is not owed.
    _dSeconds = std::min(_dSeconds, period);
    _vRow.resize(_vPower.size());
    for (size_t i = 0; i < _vPower.size(); ++i)
        _vRow[i] = std::sqrt(_vPower[i] / double(_nBlocks));
    std::fill(_vPower.begin(), _vPower.end(), 0.0);
    _nBlocks = 0;
    return true;
}
