/*
 * Hosts the waterfall control as a member and answers routed commands through it, so the base's
 * OnCmdMsg is bypassed.
 */
#include "display/ViewScopeFrameWater.h"

ViewScopeFrameWater::ViewScopeFrameWater(RibbonBar* pRibbon, QWidget* parent)
    : ViewScopeFrame(pRibbon, parent), _wndWater(pRibbon) {
    setWindowTitle(QStringLiteral("WaterFall"));
}

ViewScopeFrameWater::~ViewScopeFrameWater() = default;

ViewOScopeCtrl& ViewScopeFrameWater::HostedControl() {
    return _wndWater;
}

bool ViewScopeFrameWater::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return _wndWater.OnCmdMsg(id, pCmdUI);
}
