#pragma once

#include <cstddef>
#include <span>
#include <vector>

// The waterfall's speed: rows at a fixed pace instead of one per block. Blocks are gathered until
// their time reaches one row's (1 / rowsPerSecond seconds, counted on without drift: the time of
// a block that passes a row's end counts towards the next), and the row is the power average of
// their magnitudes, bin by bin: sqrt(mean of magnitude^2). Plain value type, one thread.
class RowAverager {
public:
    // Adds a block's magnitudes that stand for `seconds` of audio. rowsPerSecond 0: every block
    // is a row of its own. True when a row is due: Row() holds it until the next Add. A block of
    // another length than the ones gathered (a new transform size) starts the gathering afresh.
    bool Add(std::span<const double> magnitudes, double seconds, int rowsPerSecond);
    const std::vector<double>& Row() const { return _vRow; }
    // Forgets the blocks gathered (a new picture).
    void Reset();

private:
    std::vector<double> _vPower; // sum of magnitude^2 per bin over the blocks gathered
    std::vector<double> _vRow;
    size_t _nBlocks = 0;
    double _dSeconds = 0.0; // gathered towards the next row
};
