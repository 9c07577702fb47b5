#pragma once

#include <span>

class RibbonBar;
class ViewScopeFrame;

// The displays the main window shows, one row each, in tab order; the first is active at start.
// A new display is a control, its geometry, a child frame and one row here.
struct DisplayRow {
    const char* title; // the tab's and the window title's text
    // Makes the display's child frame (not yet created); the ribbon is where its sliders live.
    ViewScopeFrame* (*make)(RibbonBar* pRibbon);
};

std::span<const DisplayRow> DisplayTable();
