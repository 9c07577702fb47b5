#pragma once

#include "display/ViewOScopeCtrl.h"

#include <QColor>

#include <atomic>
#include <vector>

// The waterfall display. Each transform result becomes one pixel row of coloured segments, one
// per bin, coloured by the bin's magnitude in seven levels (WaterfallGeometry); the rows run down
// from the top, and the result after the row 10 pixels above the bottom edge wipes the picture and
// starts again at row 0. The picture on the surface is the only record of earlier rows. Over it
// every result redraws a grey 100-pixel grid counted from the bottom edge and white frequency
// labels along the bottom edge, every 100 pixels, naming the bins drawn under them.
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the magnitude divisor and stores it (Settings::SensitivityWater).
// Creation reads the stored value as it is and positions every Sensitivity slider on it.
//
// Threads: DrawScope and what it calls on the analysis worker; everything else on the UI thread.
// _iSensitivity is shared (atomic: rows drawn after a change use the new value, at the latest one
// row late); _iRow is the worker's alone.
class ViewOScopeCtrlWater : public ViewOScopeCtrl {
    Q_OBJECT
public:
    static constexpr int kDefaultSensitivity = 128;

    explicit ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOScopeCtrlWater() override;

    void DrawScope(SpectrumTransform* pTransform) override;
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
    // Worker thread, inside a frame.
    void DrawFrequencyLabels(DrawSurface& surface, const SpectrumTransform& transform);

private:
    const std::vector<QColor> _pBrushLevel; // one colour per level, weakest first
    std::atomic<int> _iSensitivity{kDefaultSensitivity};

    // The worker's alone.
    int _iRow = 0;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
};
