#pragma once

#include "display/ViewOScopeCtrl.h"
#include "display/WaterfallPicture.h"

#include <QColor>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <vector>

// The waterfall display. Each transform result becomes one pixel row of coloured segments, one
// per bin, coloured by the bin's magnitude in seven levels (WaterfallGeometry); the rows run down
// from the top, and the result after the row 10 pixels above the bottom edge wipes the picture and
// starts again at row 0. The picture on the surface is the only record of earlier rows. Over them
// lie a grey 100-pixel grid counted from the bottom edge and white frequency labels every 100
// pixels along the bottom edge, naming the bins drawn under them, as if every result drew them
// again; a frame normally writes its rows around them (WaterfallPicture) and draws them only when
// they move. The idle frame (Redraw) draws the grid and labels for the last rate and transform
// size drawn (before the first result: the configured rate and the default transform); after a
// size change it drops the rows, which belong to the old scale, and the next row is row 0.
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the magnitude divisor and stores it (Settings::SensitivityWater).
// Creation reads the stored value as it is and positions every Sensitivity slider on it.
//
// Threads: TakeResult, DrawFrame and what they call on the analysis worker; everything else on
// the UI thread, the idle frame under the frame lock. _iSensitivity is shared (atomic: rows taken
// after a change use the new value, at the latest one row late); the rows waiting to be drawn are
// the worker's alone; _iRow, the rate and size drawn and the picture belong to the frames (under
// the frame lock).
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

protected:
    bool OnCreate() override;
    void TakeResult(const SpectrumTransform& transform) override;
    void DrawFrame() override;
    void DrawIdleFrame() override;
    // Inside a frame (the worker's or an idle one).
    void DrawFrequencyLabels(DrawSurface& surface);

private:
    // One result's row with the surface's drawing operations (wiping first at row 0).
    void DrawRow(const std::vector<uint8_t>& levels, double binWidth);
    // The grid and labels of the frame being drawn.
    void CollectFigures();

    const std::vector<QColor> _pBrushLevel; // one colour per level, weakest first
    std::atomic<int> _iSensitivity{kDefaultSensitivity};

    // The worker's alone. Rows taken since the last frame: the level index of each bin, the
    // first _nTaken (the rest are kept for their storage); _nTakenBins: N / 2 of the last result,
    // _iTakenRate its sample rate.
    std::vector<std::vector<uint8_t>> _vWaiting;
    size_t _nTaken = 0;
    int _nTakenBins = 0;
    uint32_t _iTakenRate = 0;

    // The frames' (under the frame lock; set by creation before any frame).
    int _iRow = 0;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
    int _nBins = 0;             // N / 2 of the rows drawn: what the labels name
    uint32_t _iRate = 0;        // their sample rate
    QSize _rowsSize;            // the size the rows on the picture were drawn at
    std::vector<QRect> _vSpans; // the columns of each bin's segment in this frame
    std::vector<QRect> _vRowSpans;
    std::vector<QRgb> _vRowColours;
    WaterfallPicture::Figures _figures;
    WaterfallPicture _picture;
};
