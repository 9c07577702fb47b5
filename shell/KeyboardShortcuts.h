#pragma once

#include <span>

// The main window's keyboard shortcuts, one row each, in the order the About box lists them
// (the --help text and the manual page list them too). A row either sends a command along the
// main window's command route, as the ribbon element with that id would (and only while the
// route enables it), or shows one of the displays. The ribbon's own keys are its key tips (Alt).
struct ShortcutRow {
    const char* keys;        // QKeySequence's portable text: "Space", "F5", "Ctrl+1"
    const char* description; // what the key does, as the About box lists it
    int command;             // command id sent along the route; 0 for a display row
    int display;             // display shown: index into DisplayTable(); -1 for a command row
    // The key acts only when no control takes it first: Space presses a focused button, opens a
    // focused list and types into a text field, and only reaches the window from elsewhere; the
    // arrows move in the ribbon and in lists, and seek only from a display or the window.
    bool yieldsToFocus;
};

std::span<const ShortcutRow> ShortcutTable();
