/*
 * Holds the fixed table of displays and hands it out as a span, pairing each title with a function
 * that builds its control.
 */
#include "shell/DisplayTable.h"

#include "display/ViewOScopeCtrlBands.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewOscopeCtrlSineWave.h"
#include "settings/Settings.h"

namespace {

// Gives each control type the same plain function signature, which is what DisplayRow::make can
// point to.
template <class Control> std::unique_ptr<ViewOScopeCtrl> Make(RibbonBar* pRibbon) {
    return std::make_unique<Control>(pRibbon);
}

const DisplayRow kDisplays[] = {
    {"Orvane", &Make<ViewOScopeCtrlFreq>},
    {"SineWave", &Make<ViewOscopeCtrlSineWave>},
    {"WaterFall", &Make<ViewOScopeCtrlWater>},
    {"Bands", &Make<ViewOScopeCtrlBands>, &Settings::BandsShown},
};

} // namespace

std::span<const DisplayRow> DisplayTable() {
    return kDisplays;
}
