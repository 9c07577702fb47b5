#pragma once

#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewScopeFrame.h"

// The waterfall's MDI child frame (title "WaterFall"): hosts _wndWater; the inherited spectrum
// control stays inert. See ViewScopeFrame for the contract.
class ViewScopeFrameWater : public ViewScopeFrame {
    Q_OBJECT
public:
    explicit ViewScopeFrameWater(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewScopeFrameWater() override;

    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    ViewOScopeCtrl& HostedControl() override;

protected:
    ViewOScopeCtrlWater _wndWater;
};
