#pragma once

#include "display/ViewOScopeCtrl.h"
#include "display/WaterfallPicture.h"

#include "display/geometry/FrequencyAxis.h"
#include "settings/Settings.h"

#include <QColor>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The waterfall display. Each transform result becomes one pixel row of coloured segments, one
// per bin, coloured by the bin's magnitude in seven levels (WaterfallGeometry); the rows run down
// from the top, and the result after the row 10 pixels above the bottom edge wipes the picture and
// starts again at row 0. The picture on the surface is the only record of earlier rows. Over them
// lie a grey 100-pixel grid counted from the bottom edge and white frequency labels every 100
// pixels along the bottom edge, naming the bins drawn under them, as if every result drew them
// again; a frame normally writes its rows around them (WaterfallPicture) and draws them only when
// they move.
//
// Display options (ViewOScopeCtrl::SetDisplayOptions; the defaults draw exactly the above):
//  - dBFS amplitude: a bin's colour is DbColourScale::ColourIndex of its level
//    (DbfsFromMagnitude) with the options' top and range instead of magnitude / sensitivity, and
//    a colour legend (the six bands, each with its lowest level) sits in the top right corner,
//    left out when the window is too small to hold it whole;
//  - logarithmic frequency axis: each bin's segment is FrequencyAxis::BinSpan, and the labels come
//    from the same axis;
//  - round ticks: labels at FrequencyTicks::RoundTicks with their unit, the grid's columns at the
//    ticks. Every label of a non-default axis is shifted inside the window (LabelPlacement).
//  A change of the amplitude or frequency options starts the picture afresh: the rows drawn with
//  the old ones are wiped with the next row, and rows taken but not drawn yet are dropped.
//  - cursor readout: ReadoutAt names the frequency of the bin under the pointer, the time of the
//    row under it relative to the newest row, and that bin's level in that row ("1.034 kHz
//    -1.2 s  -42.1 dBFS"). For this the display keeps, while the option is on, each row's level
//    per pixel column (width x height floats: 8 MB at 1920 x 1080) and forgets it when it is off.
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the magnitude divisor and stores it (Settings::SensitivityWater).
// Creation reads the stored value as it is and positions every Sensitivity slider on it.
//
// The idle frame (Redraw) draws the grid and labels for the last rate and transform size drawn
// (before the first result: the configured rate and the default transform) with the current
// options; after a change of size or of the picture's options it drops the rows, which belong to
// the old scale, and the next row is row 0.
//
// Threads: TakeResult, DrawFrame and what they call on the analysis worker; everything else on
// the UI thread, the idle frame under the frame lock. _iSensitivity is shared (atomic: rows taken
// after a change use the new value, at the latest one row late); the readout's rows are shared
// under _csReadout; the rows waiting to be drawn are the worker's alone; _iRow, the rate, size
// and options drawn and the picture belong to the frames (under the frame lock).
class ViewOScopeCtrlWater : public ViewOScopeCtrl {
    Q_OBJECT
public:
    static constexpr int kDefaultSensitivity = 128;

    explicit ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOScopeCtrlWater() override;

    void DrawGrid(DrawSurface& surface) override;

    // Handles Sensitivity (an update request leaves it enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    void OnSensitivity();

    // As stored or set; may be below 1 when read so from the profile (then divides as 1).
    int Sensitivity() const { return _iSensitivity.load(); }
    void ShowSliders() const override;
    // The row the next result is drawn on. Only while no worker draws (tests).
    int Row() const { return _iRow; }

    // The cursor readout at clientPos (see above); nothing off the picture or before the first
    // frame. UI thread.
    std::optional<QString> ReadoutAt(QPointF clientPos) const override;

protected:
    bool OnCreate() override;
    void TakeResult(const SpectrumRecord& record) override;
    void ApplySampleRate(uint32_t hertz) override;
    void DrawFrame() override;
    void DrawIdleFrame() override;
    // Inside a frame (the worker's or an idle one).
    void DrawFrequencyLabels(DrawSurface& surface);

private:
    // The options that decide the picture's pixels (a change of them starts it afresh).
    struct PictureOptions {
        AmplitudeScale amplitude = AmplitudeScale::Linear;
        double topDb = 0.0;
        double rangeDb = 0.0;
        FrequencyScale frequency = FrequencyScale::Linear;
        bool roundTicks = false;
        bool operator==(const PictureOptions&) const = default;
    };
    static PictureOptions PictureOf(const DisplayOptions& options);

    // One result's row with the surface's drawing operations (wiping first at row 0).
    void DrawRow(const std::vector<uint8_t>& levels, const FrequencyAxis& axis);
    // The grid, labels and legend of the frame being drawn (direct pixels, or drawn by the
    // surface).
    void CollectFigures(const FrequencyAxis& axis);
    void DrawFigures(DrawSurface& surface);
    // The readout's record of the row just drawn (worker, inside a frame, _csReadout held).
    void KeepReadoutRow(int row, size_t taken);

    const std::vector<QColor> _pBrushLevel; // one colour per level, weakest first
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
    DisplayOptions _takenOptions; // the options the waiting rows were taken with
    bool _bRestart = false;       // the picture options changed: wipe with the next row

    // The frames' (under the frame lock; set by creation before any frame).
    int _iRow = 0;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
    int _nBins = 0; // N / 2 of the rows drawn: what the labels name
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
        bool operator==(const SpansKey&) const = default;
    };
    SpansKey _spansKey;         // what _vSpans were placed for
    bool _bSpansDirect = false; // every one of _vSpans takes the fast path
    std::vector<QRect> _vRowSpans;
    std::vector<QRgb> _vRowColours;
    WaterfallPicture::Figures _figures;
    WaterfallPicture _picture;
    struct FiguresKey {
        int width = 0, height = 0;
        uint32_t rate = 0;
        int bins = 0;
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
