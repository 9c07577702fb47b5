/*
 * Connects the waveform renderer to the control base: the sensitivity is loaded into the renderer
 * on creation, replaced there by the slider command, and kept under one profile key.
 */
#include "display/ViewOscopeCtrlSineWave.h"

#include "display/geometry/ScopeSensitivity.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

ViewOscopeCtrlSineWave::ViewOscopeCtrlSineWave(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _renderer(_surface) {
    Attach(_renderer);
}

ViewOscopeCtrlSineWave::~ViewOscopeCtrlSineWave() = default;

bool ViewOscopeCtrlSineWave::OnCreate() {
    LoadPlainSensitivity([this](int value) { _renderer.SetSensitivity(value); },
                         Settings::SensitivityWave);
    return true;
}

bool ViewOscopeCtrlSineWave::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return RouteSensitivityOnly(id, pCmdUI, [this] { OnSensitivity(); });
}

void ViewOscopeCtrlSineWave::ShowSliders() const {
    // Sensitivity() reads the renderer, so the sliders are placed by the value in force, whether
    // it came from the profile or from a command.
    PositionSliders(Cmd::ID_SLD_SENSITIVITY, ScopeSensitivity::SliderPosition(Sensitivity()));
}

void ViewOscopeCtrlSineWave::OnSensitivity() {
    TakePlainSensitivity(
        Sensitivity(), [this](int value) { _renderer.SetSensitivity(value); },
        Settings::SensitivityWave);
}
