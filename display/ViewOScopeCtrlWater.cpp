/*
 * Connects the waterfall renderer to the control base; creation and the Sensitivity command use
 * the same setter and the same profile key, and the value itself lives in the renderer alone.
 */
#include "display/ViewOScopeCtrlWater.h"

#include "display/geometry/ScopeSensitivity.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

ViewOScopeCtrlWater::ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _renderer(_surface) {
    // Done in the body because _renderer, a member, is built after the base; the base's _surface
    // it draws on exists before it and outlives it.
    Attach(_renderer);
}

ViewOScopeCtrlWater::~ViewOScopeCtrlWater() = default;

bool ViewOScopeCtrlWater::OnCreate() {
    LoadPlainSensitivity([this](int value) { _renderer.SetSensitivity(value); },
                         Settings::SensitivityWater);
    return true;
}

bool ViewOScopeCtrlWater::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return RouteSensitivityOnly(id, pCmdUI, [this] { OnSensitivity(); });
}

void ViewOScopeCtrlWater::ShowSliders() const {
    PositionSliders(Cmd::ID_SLD_SENSITIVITY, ScopeSensitivity::SliderPosition(Sensitivity()));
}

void ViewOScopeCtrlWater::OnSensitivity() {
    TakePlainSensitivity(
        Sensitivity(), [this](int value) { _renderer.SetSensitivity(value); },
        Settings::SensitivityWater);
}

std::optional<QString> ViewOScopeCtrlWater::ReadoutAt(QPointF clientPos) const {
    return _renderer.ReadoutAt(clientPos);
}
