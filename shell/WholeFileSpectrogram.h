#pragma once

#include "capture/ScopeTarget.h"
#include "display/geometry/DisplayOptions.h"
#include "display/geometry/SpectrogramRows.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <mutex>

// The spectrogram of a whole audio file (or a span of it) analysed flat out: the analysis hands
// every hop's result here in place of the waterfall display, which would keep only the last
// screenful. The picture has the waterfall's colours on the dBFS scale of the display options
// (top and range), the time running down from the span's start on the left axis in seconds, and
// the frequency axis across as the spectrum draws it (scale, zoomed view).
//
// Threads: UpdateScope on the analysis worker; Picture on the UI thread once the worker has
// ended. _mutex guards the rows in between.
class WholeFileSpectrogram final : public ScopeTarget {
public:
    static constexpr int kTimeAxisWidth = 64;       // left of the rows: the seconds
    static constexpr int kFrequencyAxisHeight = 22; // below the rows: the frequencies

    WholeFileSpectrogram(QSize size, const DisplayOptions& options);

    // Where the rows go in a picture of size: all but the axes' margins.
    static QRect RowsArea(QSize size);

    void UpdateScope(const SpectrumRecord& record) override;

    // The picture of every hop taken, its rows spanning fromSeconds to fromSeconds + seconds;
    // null before the first hop.
    QImage Picture(double fromSeconds, double seconds) const;

private:
    QSize _size;
    DisplayOptions _options;
    mutable std::mutex _mutex; // guards the rows and the axis below
    std::unique_ptr<SpectrogramRows> _pRows;
    FrequencyAxis _axis{FrequencyScale::Linear, 0.0f, 0, 0};
};
