#pragma once

#include "display/ViewOScopeCtrl.h"
#include "display/WaveformRenderer.h"

// The waveform display. Each transform result replaces the picture: the block's samples as one
// connected amber trace across the width around the zero line (height - 1) / 2, then a grey
// 100-pixel grid laid out from the middle line (WaveformGeometry, GridGeometry). Of the results
// drawn as one frame only the newest shows (WaveformRenderer draws it). The idle frame (Redraw)
// draws the newest result drawn so far again at the current size (the grid alone before the
// first).
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the divisor from sample value to pixels and stores it
// (Settings::SensitivityWave). Creation reads the stored value as it is and positions every
// Sensitivity slider on it.
//
// Threads: the renderer's parts on the analysis worker (see WaveformRenderer); everything else on
// the UI thread.
class ViewOscopeCtrlSineWave : public ViewOScopeCtrl {
    Q_OBJECT
public:
    static constexpr int kDefaultSensitivity = WaveformRenderer::kDefaultSensitivity;

    explicit ViewOscopeCtrlSineWave(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOscopeCtrlSineWave() override;

    // Handles Sensitivity (an update request leaves it enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    void OnSensitivity();

    // As stored or set; may be below 1 when read so from the profile (then drawn as 1).
    int Sensitivity() const { return _renderer.Sensitivity(); }
    void ShowSliders() const override;

protected:
    bool OnCreate() override;

private:
    WaveformRenderer _renderer;
};
