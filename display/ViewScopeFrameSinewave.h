#pragma once

#include "display/ViewOscopeCtrlSineWave.h"
#include "display/ViewScopeFrame.h"

// The waveform's MDI child frame (title "SineWave"): hosts _wndSineWave; the inherited spectrum
// control stays inert. See ViewScopeFrame for the contract.
class ViewScopeFrameSinewave : public ViewScopeFrame {
    Q_OBJECT
public:
    explicit ViewScopeFrameSinewave(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewScopeFrameSinewave() override;

    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    ViewOScopeCtrl& HostedControl() override;

protected:
    ViewOscopeCtrlSineWave _wndSineWave;
};
