#include "display/ViewScopeFrame.h"

#include "display/ViewOScopeCtrl.h"

ViewScopeFrame::ViewScopeFrame(RibbonBar* pRibbon, QWidget* parent)
    : QMdiSubWindow(parent), _wndFreq(pRibbon) {
    setWindowTitle(QStringLiteral("Orvane"));
    // The frame draws nothing of its own; the control covers its whole client area.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// The controls are members: they go before the QWidget part, which then has no child to delete.
ViewScopeFrame::~ViewScopeFrame() = default;

ViewOScopeCtrl& ViewScopeFrame::HostedControl() {
    return _wndFreq;
}

bool ViewScopeFrame::Create() {
    ViewOScopeCtrl& control = HostedControl();
    if (!control.Create(this))
        return false;
    setFocusProxy(&control);
    return true;
}

void ViewScopeFrame::UpdateScope(const SpectrumRecord& record) {
    HostedControl().TakeScope(record);
}

std::optional<ScopeTarget::Clock::time_point> ViewScopeFrame::FlushScope(Clock::time_point now) {
    return HostedControl().FlushScope(now);
}

bool ViewScopeFrame::OnCmdMsg(int id, CmdUI* pCmdUI) {
    if (_wndFreq.OnCmdMsg(id, pCmdUI))
        return true;
    return false; // the frame has no command of its own
}
