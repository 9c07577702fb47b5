/*
 * Lists the window's keys as static rows, each naming either a command id or a display index, for
 * the main frame to install and the help texts to list.
 */
#include "shell/KeyboardShortcuts.h"

#include "res/CommandIds.h"

namespace {

// A display row has command 0 and an index that must match the order of DisplayTable(); reordering
// the displays there changes what Ctrl+1 to Ctrl+4 show. The rows must stay in static storage,
// because the main frame's shortcut handlers keep references to them.
const ShortcutRow kShortcuts[] = {
    {"Space", "Start or stop capture", Cmd::ID_STARTSOUND, -1, true},
    {"Ctrl+O", "Open an audio file and analyse it", Cmd::ID_OPEN_AUDIO_FILE, -1, false},
    {"Ctrl+R", "Record what is analysed, or stop recording", Cmd::ID_RECORD, -1, false},
    {"Ctrl+Shift+S", "Save the last seconds of input", Cmd::ID_SAVE_REPLAY, -1, false},
    {"Left", "Audio file: go back 1 s", Cmd::ID_FILE_SEEK_BACK, -1, true},
    {"Right", "Audio file: go forward 1 s", Cmd::ID_FILE_SEEK_FORWARD, -1, true},
    {"Shift+Left", "Audio file: go back 10 s", Cmd::ID_FILE_SEEK_BACK_10, -1, true},
    {"Shift+Right", "Audio file: go forward 10 s", Cmd::ID_FILE_SEEK_FORWARD_10, -1, true},
    {"F5", "Refresh the device list", Cmd::ID_REFRESH, -1, false},
    {"Ctrl+1", "Show the spectrum", 0, 0, false},
    {"Ctrl+2", "Show the waveform", 0, 1, false},
    {"Ctrl+3", "Show the waterfall", 0, 2, false},
    {"Ctrl+4", "Show the bands, once the Bands display is on", 0, 3, false},
    {"Ctrl+F", "Freeze or release the picture", Cmd::ID_FREEZE, -1, false},
    {"Ctrl+S", "Save a picture of the active display", Cmd::ID_SAVE_PICTURE, -1, false},
    {"Ctrl+C", "Copy a picture of the active display", Cmd::ID_COPY_PICTURE, -1, false},
    {"F1", "Open the help page", Cmd::ID_HELP, -1, false},
    {"Ctrl+Q", "Exit", Cmd::ID_APP_EXIT, -1, false},
};

} // namespace

std::span<const ShortcutRow> ShortcutTable() {
    return kShortcuts;
}
