#pragma once

#include "display/geometry/FrequencyAxis.h"

#include <cstdint>
#include <span>
#include <vector>

// A whole recording's spectrogram brought down to a picture of columns x rows as it is analysed,
// hop after hop, in memory that does not grow with the recording's length.
//
// Each hop's levels (dBFS per bin) become one row of columns: a column holds the strongest power
// of the bins whose span on the frequency axis (FrequencyAxis::BinSpan) touches it, so a narrow
// tone never falls between columns. Rows are kept as long as there are at most 2 x rows of them;
// then neighbours are merged pairwise (their power averaged), and from then on each kept row
// gathers twice as many hops. Rows() spreads what is kept over the picture's rows.
//
// Plain value type, one thread at a time.
class SpectrogramRows {
public:
    // columns, rows: the picture's size (at least 1 each). axis: where bins go across the
    // columns (its width should be columns).
    SpectrogramRows(int columns, int rows, const FrequencyAxis& axis);

    // One hop's levels, bins 0 .. levelsDb.size() - 1 (bins beyond the axis's are not shown).
    void Add(std::span<const double> levelsDb);

    int Columns() const { return _nColumns; }
    int RowCount() const { return _nRows; }
    int64_t Hops() const { return _nHops; }
    // rows x columns levels in dBFS, the first row the earliest: picture row r shows the power
    // mean of the hops from r x Hops() / rows up to (r + 1) x Hops() / rows as kept (exactly
    // those hops while Hops() is a multiple of the hops per kept row); with fewer hops than rows
    // each hop is drawn on the rows that fall in its time. -infinity where nothing is shown.
    std::vector<float> Rows() const;

private:
    void MergePairs();

    int _nColumns;
    int _nRows;
    std::vector<std::pair<int, int>> _vBinColumns; // first and last column of each bin, or -1
    std::vector<double> _vKept;    // kept rows x columns, the mean power of the hops in each
    std::vector<double> _vPending; // the sum of the power of the hops in the row being gathered
    int64_t _nHops = 0;
    int64_t _nPerRow = 1;      // hops each kept row gathers
    int64_t _nPending = 0;     // hops gathered in _vPending
    std::vector<double> _vHop; // one hop's power per column (kept for its storage)
};
