#include "display/ViewScopeFrame.h"

ViewScopeFrame::ViewScopeFrame(std::unique_ptr<ViewOScopeCtrl> control, const QString& title,
                               QWidget* parent)
    : QMdiSubWindow(parent), _pControl(std::move(control)) {
    setWindowTitle(title);
    // The frame draws nothing of its own; the control covers its whole client area.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// The control goes before the QWidget part, which then has no child of ours left to delete.
ViewScopeFrame::~ViewScopeFrame() = default;

bool ViewScopeFrame::Create() {
    if (!_pControl->Create(this))
        return false;
    setFocusProxy(_pControl.get());
    return true;
}

void ViewScopeFrame::UpdateScope(const SpectrumRecord& record) {
    _pControl->TakeScope(record);
}

std::optional<ScopeTarget::Clock::time_point> ViewScopeFrame::FlushScope(Clock::time_point now) {
    return _pControl->FlushScope(now);
}

bool ViewScopeFrame::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return _pControl->OnCmdMsg(id, pCmdUI);
}
