#pragma once

#include <memory>
#include <span>

class RibbonBar;
class ViewOScopeCtrl;
struct IntSetting;

// The displays the main window shows, one row each, in tab order; the first is active at start.
// A new display is a control, its geometry and one row here: the row makes the display's control,
// which the main frame hands to a ViewScopeFrame (the one frame class of every display).
struct DisplayRow {
    const char* title; // the tab's and the window title's text
    // Makes the display's control, not yet created; the ribbon is where its sliders live.
    std::unique_ptr<ViewOScopeCtrl> (*make)(RibbonBar* pRibbon);
    // A display the user turns on: the setting (1 shown, 0 not) that decides whether its tab is
    // there; nullptr for a display that is always there. Its tab comes after the others'.
    const IntSetting* shownBy = nullptr;
};

std::span<const DisplayRow> DisplayTable();
