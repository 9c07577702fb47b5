#include "display/ViewOScopeCtrlFreq.h"

#include "display/geometry/ScopeSensitivity.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

ViewOScopeCtrlFreq::ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent, UtcClock clock)
    : ViewOScopeCtrl(pRibbon, parent), _renderer(_surface, std::move(clock)) {
    Attach(_renderer);
}

ViewOScopeCtrlFreq::~ViewOScopeCtrlFreq() = default;

void ViewOScopeCtrlFreq::SetReferences(ReferenceOverlayPtr overlay) {
    _renderer.SetReferences(std::move(overlay));
    Redraw();
}

bool ViewOScopeCtrlFreq::OnCreate() {
    _renderer.SetSensitivity(Profile::Get(Settings::Sensitivity));
    _renderer.SetRefreshInterval(Profile::Get(Settings::RefreshInterval));

    ShowSliders();
    return true;
}

void ViewOScopeCtrlFreq::ShowSliders() const {
    // The slider stands where the Sensitivity command would derive the stored value from.
    PositionSliders(Cmd::ID_SLD_SENSITIVITY, ScopeSensitivity::SliderPosition(Sensitivity()));
    for (RibbonSlider* slider : Sliders(Cmd::ID_SD_REFRESHINTERVAL)) {
        slider->SetPos(RefreshInterval(), true);
        slider->SetZoomIncrement(1);
    }
}

bool ViewOScopeCtrlFreq::OnCmdMsg(int id, CmdUI* pCmdUI) {
    void (ViewOScopeCtrlFreq::*handler)() = nullptr;
    switch (id) {
    case Cmd::ID_SLD_SENSITIVITY:
        handler = &ViewOScopeCtrlFreq::OnSensitivity;
        break;
    case Cmd::ID_SD_REFRESHINTERVAL:
        handler = &ViewOScopeCtrlFreq::OnRefreshInterval;
        break;
    case Cmd::ID_CLS:
        handler = &ViewOScopeCtrlFreq::OnClearScreen;
        break;
    default:
        return ViewOScopeCtrl::OnCmdMsg(id, pCmdUI);
    }
    if (pCmdUI == nullptr)
        (this->*handler)();
    return true;
}

void ViewOScopeCtrlFreq::OnSensitivity() {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SLD_SENSITIVITY, &pos))
        return;
    const int sensitivity = ScopeSensitivity::FromSlider(pos);
    DebugTrace(L"_iSensitivity=%d=%d", sensitivity, pos);
    _renderer.SetSensitivity(sensitivity);
    Profile::Set(Settings::Sensitivity, sensitivity);
}

void ViewOScopeCtrlFreq::OnRefreshInterval() {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SD_REFRESHINTERVAL, &pos))
        return;
    const int interval = std::max(pos, 0);
    _renderer.SetRefreshInterval(interval);
    Profile::Set(Settings::RefreshInterval, interval);
}

void ViewOScopeCtrlFreq::OnClearScreen() {
    _renderer.RequestClear();
    if (_onClearScreen)
        _onClearScreen();
    // Wiped at once, also while capture is stopped; a frame of results waiting wipes as well.
    Redraw();
}

std::optional<QString> ViewOScopeCtrlFreq::ReadoutAt(QPointF clientPos) const {
    return _renderer.ReadoutAt(clientPos, Options(), _fWidth.load(), _fHeight.load());
}
