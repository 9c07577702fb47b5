#pragma once

#include <cstdint>
#include <functional>

class MarkerList;
class QWidget;
class ViewOScopeCtrlFreq;

// The user's frequency markers on the spectrum: the shell owns the marker file
// (markers/MarkerFile.h), the spectrum only draws the list it is given. Load fills the spectrum's
// list from the file before its window is created; Edit (the Add Marker command) runs the marker
// dialog on that list at the rate of the spectrum on screen, saves the list after every run
// whichever way the dialog closed (its edits are already in the list), and redraws the spectrum
// when the markers changed. A save that fails is shown once, in the application's error message
// box with the file and the reason; the markers stay in the list, so the next save that succeeds
// writes them.
//
// UI thread only. Holds no spectrum: each call names the one it works on.
class MarkerEditor {
public:
    // Runs the dialog on markers, taking frequencies up to half of sampleRateHz. Modal.
    using Dialog = std::function<void(QWidget* parent, MarkerList& markers, uint32_t sampleRateHz)>;

    // dialog: empty for "Manage Frequency Markers" (DlgMarkerManager); tests pass a script.
    explicit MarkerEditor(Dialog dialog = {});

    void Load(ViewOScopeCtrlFreq& spectrum) const;
    void Edit(ViewOScopeCtrlFreq& spectrum) const;

private:
    Dialog _dialog;
};
