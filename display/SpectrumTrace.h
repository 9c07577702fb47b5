#pragma once

#include <QColor>
#include <QString>

#include <vector>

// One line a spectrum draws over its area: a level for each bin of the record it came with, in
// its own colour, under the name its legend entry shows. What a spectrum draws is a list of them,
// drawn by one path, a later trace over an earlier one: today the analysis's average and held
// peak; one per channel, stored references and differences are more entries of the same list.
//
// A plain value: the worker builds a frame's list from the record it takes and keeps it for
// the frame.
struct SpectrumTrace {
    QString legend;             // the legend entry's text
    QColor colour;              // of the line and of its legend entry
    std::vector<double> levels; // dBFS, bin k at k * rate / N of the record (N / 2 entries)
};
