#pragma once

#include "display/ViewOScopeCtrl.h"
#include "display/WaveformPicture.h"
#include "display/geometry/ScopePoint.h"

#include <QPointF>

#include <atomic>
#include <cstdint>
#include <vector>

// The waveform display. Each transform result replaces the picture: the block's samples as one
// connected amber trace across the width around the zero line (height - 1) / 2, then a grey
// 100-pixel grid laid out from the middle line (WaveformGeometry, GridGeometry). Of the results
// drawn as one frame only the newest shows, so only it is drawn; a frame normally writes only the
// old and the new trace's pixels around the grid (WaveformPicture). The idle frame (Redraw) draws
// the newest result drawn so far again at the current size (the grid alone before the first).
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the divisor from sample value to pixels and stores it
// (Settings::SensitivityWave). Creation reads the stored value as it is and positions every
// Sensitivity slider on it.
//
// Threads: TakeResult, DrawFrame and DrawGrid on the analysis worker; everything else on the UI
// thread, the idle frame under the frame lock. _iSensitivity is shared (atomic: a result sees a
// change at the latest one result late); the result taken is the worker's alone, the result shown
// and the point arrays belong to the frames (under the frame lock).
class ViewOscopeCtrlSineWave : public ViewOScopeCtrl {
    Q_OBJECT
public:
    static constexpr int kDefaultSensitivity = 128;

    explicit ViewOscopeCtrlSineWave(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOscopeCtrlSineWave() override;

    void DrawGrid(DrawSurface& surface) override;

    // Handles Sensitivity (an update request leaves it enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    void OnSensitivity();

    // As stored or set; may be below 1 when read so from the profile (then drawn as 1).
    int Sensitivity() const { return _iSensitivity.load(); }
    void ShowSliders() const override;

protected:
    bool OnCreate() override;
    void TakeResult(const SpectrumRecord& record) override;
    void DrawFrame() override;
    void DrawIdleFrame() override;

private:
    // The trace of the result shown on the open frame, at its current size.
    void DrawTrace();

    std::atomic<int> _iSensitivity{kDefaultSensitivity};

    // The worker's alone: the newest result taken and not yet drawn (its samples and the
    // sensitivity then).
    std::vector<int16_t> _vSamples;
    int _iTakenSensitivity = kDefaultSensitivity;
    bool _bTaken = false;
    // The frames' (under the frame lock): the result shown, and the trace, N + 10 points
    // allocated by the first frame and reused.
    std::vector<int16_t> _vShown;
    int _iShownSensitivity = kDefaultSensitivity;
    std::vector<ScopePoint> _pPoints;
    std::vector<QPointF> _vTrace; // the same points for the picture
    WaveformPicture::Figures _figures;
    WaveformPicture _picture;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
};
