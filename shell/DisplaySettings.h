#pragma once

#include "display/geometry/DisplayOptions.h"

// How the displays draw, as the profile keeps it (section "DISPLAY" of settings/Settings.h), and
// the Analysis tab's Display commands. UI thread.
namespace DisplaySettings {

// The stored options, each value read with its default and range.
DisplayOptions Load();
// Stores options (clamped first).
void Save(const DisplayOptions& options);
// Stores the zoom alone (the views of the spectrum's axes), as each zoom or pan changes it.
void SaveView(const DisplayOptions& options);

// The result of a Display command on options.
struct Choice {
    bool handled = false; // false for any id that is not a Display command
    bool enabled = true;  // the Top items apply to the dBFS scale only
    DisplayOptions options;
    // Radio items: checked when applying them would change nothing. Check boxes: checked while on
    // (and the command turns them off).
    bool checked = false;
};
Choice ApplyCommand(int id, const DisplayOptions& options);

} // namespace DisplaySettings
