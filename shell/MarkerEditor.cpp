/*
 * Moves the frequency markers between their file and the spectrum's own list: Load replaces that
 * list from the file, and Edit lets a modal dialog change it in place, then writes it back and
 * redraws if the values differ.
 */
#include "shell/MarkerEditor.h"

#include "display/ViewOScopeCtrlFreq.h"
#include "markers/DlgMarkerManager.h"
#include "markers/MarkerFile.h"
#include "markers/MarkerList.h"
#include "platform/desktop/MessageBox.h"

#include <vector>

namespace {

void RunManager(QWidget* parent, MarkerList& markers, uint32_t sampleRateHz) {
    DlgMarkerManager dialog(parent, &markers, sampleRateHz);
    dialog.exec();
}

} // namespace

MarkerEditor::MarkerEditor(Dialog dialog)
    : _dialog(dialog ? std::move(dialog) : Dialog(RunManager)) {}

void MarkerEditor::Load(ViewOScopeCtrlFreq& spectrum) const {
    spectrum.Markers().Assign(LoadMarkers(MarkerFilePath()));
}

void MarkerEditor::Edit(ViewOScopeCtrlFreq& spectrum) const {
    MarkerList& markers = spectrum.Markers();
    // A copy, because the dialog edits the list itself and the comparison after it needs the old
    // values.
    const std::vector<int32_t> before = markers.Values();
    _dialog(&spectrum, markers, spectrum.SampleRate());
    const QString path = MarkerFilePath();
    QString reason;
    if (!SaveMarkers(path, markers.Values(), &reason))
        AppMessageBox().Show(MarkerSaveFailureText(path, reason), MessageBoxLayer::Icon::Error);
    // Lines of removed markers must not stay in the pile.
    if (markers.Values() != before)
        spectrum.Redraw();
}
