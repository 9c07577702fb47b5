#pragma once

#include "display/ScopeRenderer.h"
#include "display/WaterfallPicture.h"
#include "display/geometry/FramePacer.h"
#include "display/geometry/FrequencyAxis.h"
#include "display/geometry/RowAverager.h"
#include "settings/Settings.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// The waterfall display's renderer (see ViewOScopeCtrlWater for the picture and its options).
// Each result taken becomes one row; a frame normally writes its rows around the grid and labels
// (WaterfallPicture) and draws those only when they move. While the cursor readout is on it keeps
// each row's level per pixel column (width x height floats: 8 MB at 1920 x 1080) and forgets it
// when it is off. The rows on the picture since its last wipe are also kept as data (each bin's
// colour, and while the readout is on its level: at most one row of each per row of the picture),
// so that a zoom or pan places them again on the new frequencies instead of starting afresh.
//
// Threads as ScopeRenderer says. The sensitivity is shared (atomic: rows taken after a change use
// the new value, at the latest one row late); the readout's rows are shared under _csReadout
// (ReadoutAt reads them on the UI thread); the rows waiting to be drawn are the worker's alone;
// _iRow, the rate, size and options drawn and the picture belong to the frames (under the
// control's frame lock).
class WaterfallRenderer : public ScopeRenderer {
public:
    using Clock = FramePacer::Clock;
    static constexpr int kDefaultSensitivity = 128;

    explicit WaterfallRenderer(DrawSurface& surface);
    ~WaterfallRenderer() override;

    // The magnitude divisor, as stored or set; below 1 divides as 1. Any thread.
    int Sensitivity() const { return _iSensitivity.load(); }
    void SetSensitivity(int sensitivity) { _iSensitivity.store(sensitivity); }
    // The row the next result is drawn on. Only while no frame is drawn (tests).
    int Row() const { return _iRow; }
    // The cursor readout at clientPos (see ViewOScopeCtrlWater); nothing off the picture or
    // before the first frame. UI thread, under _csReadout.
    std::optional<QString> ReadoutAt(QPointF clientPos) const;

    void TakeResult(const SpectrumRecord& record, const DisplayOptions& options) override;
    void DrawFrame(const DisplayOptions& options) override;
    void DrawIdleFrame(const DisplayOptions& options) override;
    void SetSampleRate(uint32_t hertz) override;

private:
    // The options that decide the picture's pixels (a change of them starts it afresh).
    struct PictureOptions {
        AmplitudeScale amplitude = AmplitudeScale::Linear;
        double topDb = 0.0;
        double rangeDb = 0.0;
        FrequencyScale frequency = FrequencyScale::Linear;
        bool roundTicks = false;
        FrequencyView view; // zoomed in: the rows of another view go
        ColourMap colourMap = ColourMap::Classic;
        int rowsPerSecond = 0;
        bool operator==(const PictureOptions&) const = default;
    };
    static PictureOptions PictureOf(const DisplayOptions& options);
    // Whether two picture options differ, in more than the zoom (the rows drawn are then of
    // another scale; a zoom or pan alone keeps them and places them again).
    static bool DropsRows(const PictureOptions& now, const PictureOptions& before);

    // _vSpans for rows of up to `most` bins on axis, on a picture width pixels wide.
    void PlaceSpans(const FrequencyAxis& axis, float width, size_t most);
    // The kept rows since the last wipe drawn again on _vSpans (the view changed): written
    // directly (after the picture's Begin) or with the surface's operations; the readout's record
    // of them follows when readout is true (_csReadout held).
    void RedrawKeptRows(const FrequencyAxis& axis, bool written, bool readout);
    // Keeps the row just drawn at row as data (levels: its colours, db: its levels or empty).
    void KeepRow(int row, int height, const std::vector<uint8_t>& levels,
                 const std::vector<float>& db);

    // One result's row written as pixels, each bin's span in its colour of palette.
    void WriteRow(const std::vector<uint8_t>& levels, const std::vector<QColor>& palette, int row);
    // One result's row with the surface's drawing operations (wiping first at row 0).
    void DrawRow(const std::vector<uint8_t>& levels, const FrequencyAxis& axis, int row);
    // The grid, labels and legend of the frame being drawn (direct pixels, or drawn by the
    // surface).
    void CollectFigures(const FrequencyAxis& axis);
    void DrawFigures(DrawSurface& surface);
    // The readout's record of the row just drawn (worker, inside a frame, _csReadout held).
    void KeepReadoutRow(int row, size_t taken);
    // The levels db of row on _vSpans' columns into the readout's record (_csReadout held);
    // false when db is empty (the row was taken while the readout was off).
    bool ReadoutColumns(int row, const std::vector<float>& db);

    // The grid and labels over the rows, with the surface's drawing operations.
    void DrawGrid(DrawSurface& surface);

    const std::vector<QColor> _pBrushLevel; // one colour per level, weakest first
    // The colours of the rows drawn with options: the classic levels' or a continuous map's 256.
    const std::vector<QColor>& Palette(const DisplayOptions& options) const;
    std::atomic<int> _iSensitivity{kDefaultSensitivity};

    // The worker's alone. Rows taken since the last frame: the level index of each bin, the first
    // _nTaken (the rest are kept for their storage); while the readout is on also each bin's
    // level in dBFS and when the row was taken. _nTakenBins: N / 2 of the last result,
    // _iTakenRate its sample rate.
    std::vector<std::vector<uint8_t>> _vWaiting;
    std::vector<std::vector<float>> _vWaitingDb;
    std::vector<Clock::time_point> _vWaitingTime;
    size_t _nTaken = 0;
    int _nTakenBins = 0;
    uint32_t _iTakenRate = 0;
    DisplayOptions _takenOptions;   // the options the waiting rows were taken with
    RowAverager _averager;          // the blocks gathered towards the next row (a set pace)
    double _dTakenRowSeconds = 0.0; // the time one row of the last result stands for
    bool _bRestart = false;         // the picture options changed: wipe with the next row

    // The frames' (under the frame lock).
    int _iRow = 0;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
    int _nBins = 0;            // N / 2 of the rows drawn: what the labels name
    double _dRowSeconds = 0.0; // the time a row stands for (its time axis)
    uint32_t _iRate = uint32_t(Settings::SampleRate.defaultValue); // their sample rate
    DisplayOptions _drawnOptions; // the options the rows on the picture were drawn with
    QSize _rowsSize;              // the size they were drawn at
    std::vector<QRect> _vSpans;   // the columns of each bin's segment in this frame
    struct SpansKey {
        int width = -1;
        uint32_t rate = 0;
        int bins = 0;
        FrequencyScale scale = FrequencyScale::Linear;
        size_t count = 0;
        FrequencyView view;
        bool operator==(const SpansKey&) const = default;
    };
    SpansKey _spansKey;         // what _vSpans were placed for
    bool _bSpansDirect = false; // every one of _vSpans takes the fast path
    // The rows on the picture since its last wipe (rows 0 .. _iRow - 1) as data: each one's
    // colour index per bin and, when taken while the readout was on, its levels in dBFS. At most
    // one per row of the picture; the view they were placed on.
    std::vector<std::vector<uint8_t>> _vKeptLevels;
    std::vector<std::vector<float>> _vKeptDb;
    FrequencyView _rowsView;
    std::vector<QRect> _vRowSpans;
    std::vector<QRgb> _vRowColours;
    WaterfallPicture::Figures _figures;
    WaterfallPicture _picture;
    struct FiguresKey {
        int width = 0, height = 0;
        uint32_t rate = 0;
        int bins = 0;
        double rowSeconds = 0.0;
        PictureOptions options;
        bool operator==(const FiguresKey&) const = default;
    };
    FiguresKey _figuresKey; // what _figures were collected for (width 0: none)

    // The cursor readout's record of the picture, under _csReadout: the axis the rows are drawn
    // on, and per row of the picture (height rows, each width floats) the level in dBFS shown in
    // each column, whether the row holds data since the last wipe and when its result came.
    mutable std::mutex _csReadout;
    FrequencyAxis _readoutAxis{FrequencyScale::Linear, 0.0f, 0, 0};
    int _iReadoutWidth = 0;
    int _iReadoutHeight = 0;
    std::vector<float> _vReadoutLevels; // row by row
    std::vector<uint8_t> _vReadoutFilled;
    std::vector<Clock::time_point> _vReadoutTime;
    Clock::time_point _stNewestRow{};
};
