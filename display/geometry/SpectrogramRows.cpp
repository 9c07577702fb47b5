/*
 * Reduces a stream of hops to a bounded grid of rows. The constructor works out once which columns
 * each bin touches; Add turns a hop into one power per column and sums hops until a row is
 * complete, and MergePairs halves the stored rows when they reach twice the picture's height. Rows
 * resamples what is stored without changing it, so it can be called between any two hops. Averages
 * are taken on linear power, and decibels come back only at the very end.
 */
#include "display/geometry/SpectrogramRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

SpectrogramRows::SpectrogramRows(int columns, int rows, const FrequencyAxis& axis)
    : _nColumns(std::max(columns, 1)), _nRows(std::max(rows, 1)) {
    const uint32_t bins = axis.Usable() ? axis.Bins() : 0;
    _vBinColumns.assign(bins, {-1, -1});
    for (uint32_t k = 0; k < bins; ++k) {
        const FrequencyAxis::Span span = axis.BinSpan(k);
        // Written as negated comparisons so that a NaN end is rejected too; a skipped bin keeps
        // its -1 and Add passes over it.
        if (!(span.x1 > 0.0f) || !(span.x0 < float(_nColumns)) || span.x1 <= span.x0)
            continue;
        const int first = std::max(0, int(std::floor(span.x0)));
        // The span's end is exclusive: 2.3 to 4.0 covers columns 2 and 3, not 4. The inner max
        // gives even a very thin span one column.
        const int last = std::min(_nColumns - 1, std::max(first, int(std::ceil(span.x1)) - 1));
        _vBinColumns[k] = {first, last};
    }
    _vPending.assign(size_t(_nColumns), 0.0);
    _vHop.assign(size_t(_nColumns), 0.0);
}

void SpectrogramRows::Add(std::span<const double> levelsDb) {
    std::fill(_vHop.begin(), _vHop.end(), 0.0);
    const size_t bins = std::min(levelsDb.size(), _vBinColumns.size());
    for (size_t k = 0; k < bins; ++k) {
        const auto [first, last] = _vBinColumns[k];
        // One NaN or infinite level would otherwise stay in the running sums and spoil its columns
        // for good.
        if (first < 0 || !std::isfinite(levelsDb[k]))
            continue;
        const double power = std::pow(10.0, levelsDb[k] / 10.0);
        for (int c = first; c <= last; ++c)
            _vHop[size_t(c)] = std::max(_vHop[size_t(c)], power);
    }
    for (size_t c = 0; c < _vHop.size(); ++c)
        _vPending[c] += _vHop[c];
    ++_nHops;
    if (++_nPending < _nPerRow)
        return;
    for (double& sum : _vPending)
        _vKept.push_back(sum / double(_nPerRow));
    std::fill(_vPending.begin(), _vPending.end(), 0.0);
    _nPending = 0;
    // Merging happens only here, just after the pending sums are emptied, because MergePairs
    // changes how many hops a row needs. The count is then exactly 2 x rows, so no row is left
    // without a partner.
    if (_vKept.size() >= size_t(2 * _nRows) * size_t(_nColumns))
        MergePairs();
}

void SpectrogramRows::MergePairs() {
    const size_t columns = size_t(_nColumns);
    const size_t kept = _vKept.size() / columns;
    // Safe in place: row r is written from rows 2r and 2r + 1, which are never behind it, so no
    // row is overwritten before it is read.
    for (size_t r = 0; r < kept / 2; ++r)
        for (size_t c = 0; c < columns; ++c)
            _vKept[r * columns + c] =
                0.5 * (_vKept[2 * r * columns + c] + _vKept[(2 * r + 1) * columns + c]);
    _vKept.resize(kept / 2 * columns);
    _nPerRow *= 2;
}

std::vector<float> SpectrogramRows::Rows() const {
    const size_t columns = size_t(_nColumns);
    // What is kept, with the row still being gathered as one more (the mean of its hops).
    std::vector<double> kept = _vKept;
    // The unfinished row is divided by the hops it really holds; dividing by _nPerRow would draw
    // it too weak.
    if (_nPending > 0)
        for (double sum : _vPending)
            kept.push_back(sum / double(_nPending));
    const size_t count = kept.size() / columns;
    std::vector<float> out(size_t(_nRows) * columns, -std::numeric_limits<float>::infinity());
    if (count == 0)
        return out;
    auto db = [](double power) {
        return power > 0.0 ? float(10.0 * std::log10(power))
                           : -std::numeric_limits<float>::infinity();
    };
    for (size_t r = 0; r < size_t(_nRows); ++r) {
        // The kept rows whose time falls in picture row r; at least the one under its middle.
        size_t first = r * count / size_t(_nRows);
        size_t end = (r + 1) * count / size_t(_nRows);
        // Happens when there are fewer kept rows than picture rows: with 2 kept and 5 drawn, row 3
        // gets the empty range 1 to 1, and its middle, 3.5 * 2 / 5 = 1.4, picks kept row 1.
        if (end <= first) {
            first = std::min(count - 1, size_t((double(r) + 0.5) * double(count) / _nRows));
            end = first + 1;
        }
        for (size_t c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (size_t i = first; i < end; ++i)
                sum += kept[i * columns + c];
            out[r * columns + c] = db(sum / double(end - first));
        }
    }
    return out;
}
