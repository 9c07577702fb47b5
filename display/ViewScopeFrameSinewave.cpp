/*
 * Puts the waveform control into an MDI child frame and sends routed commands straight to it, past
 * the base's own OnCmdMsg.
 */
#include "display/ViewScopeFrameSinewave.h"

ViewScopeFrameSinewave::ViewScopeFrameSinewave(RibbonBar* pRibbon, QWidget* parent)
    : ViewScopeFrame(pRibbon, parent), _wndSineWave(pRibbon) {
    setWindowTitle(QStringLiteral("SineWave"));
}

ViewScopeFrameSinewave::~ViewScopeFrameSinewave() = default;

ViewOScopeCtrl& ViewScopeFrameSinewave::HostedControl() {
    return _wndSineWave;
}

bool ViewScopeFrameSinewave::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return _wndSineWave.OnCmdMsg(id, pCmdUI);
}
