#pragma once

#include "display/ReferenceOverlay.h"
#include "dsp/TraceStore.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class CmdUI;
class QWidget;
class ViewOScopeCtrlFreq;

// The user's reference traces, target curve and difference view on the spectrum: the shell owns
// the trace store (dsp/TraceStore.h, a folder of trace files kept across restarts) and the
// Compare tab's choices (Settings::StoreKind, TargetShape, TargetOffsetTenths, TargetFile,
// DifferenceRange); the spectrum only draws the overlay it is handed (ReferenceOverlay), made
// again after every change.
//
// Commands (the Compare tab): Store Trace stores the spectrum's last live, average or peak
// levels (the Store choice) as a reference named by the date and time; Load Trace reads a trace
// file (our CSV, or the frequency/magnitude text of .txt and .frd files) into the store;
// References opens the dialog that shows, hides, renames, deletes and exports them; Target
// chooses none, flat, pink or a file's curve, Target Offset moves it; Difference chooses the
// view's range. Whatever fails is said once, in the application's message box, naming the file
// and the reason; nothing already stored is lost by a failure.
//
// UI thread only.
class ReferenceEditor {
public:
    // Asks for a file to read (save false) or write (save true, suggested name given); empty
    // means cancelled.
    using FileChooser =
        std::function<QString(QWidget* parent, bool save, const QString& suggested)>;
    // Asks for the target's offset in dB, starting from current; none means cancelled.
    using OffsetAsker = std::function<std::optional<double>(QWidget* parent, double current)>;
    // Runs the references dialog on the editor. Modal.
    using Dialog = std::function<void(QWidget* parent, ReferenceEditor& editor)>;

    // folder: where the traces are kept; empty for the application's data folder + "/traces".
    explicit ReferenceEditor(std::filesystem::path folder = {});

    // Tests replace the file dialogs, the offset box and the references dialog.
    void SetFileChooser(FileChooser choose) { _chooseFile = std::move(choose); }
    void SetOffsetAsker(OffsetAsker ask) { _askOffset = std::move(ask); }
    void SetDialog(Dialog dialog) { _dialog = std::move(dialog); }

    // Loads the stored traces and the profile's choices and hands spectrum its overlay; the
    // spectrum is the one the commands work on from now on. Files that could not be loaded are
    // named in one message.
    void Load(ViewOScopeCtrlFreq& spectrum);
    // The Compare tab's commands (ID_COMPARE_*): true when id is one of them.
    bool OnCmdMsg(int id, CmdUI* pCmdUI, QWidget* parent);

    // What the commands and the dialog do; each says what failed in the message box and
    // returns false.
    // Stores the spectrum's last levels of the chosen kind; returns the new entry's id, or 0.
    uint64_t StoreTrace();
    // Reads path into the store; returns the new entry's id, or 0.
    uint64_t LoadTrace(const QString& path);
    bool SetShown(uint64_t id, bool shown);
    bool Rename(uint64_t id, const QString& name);
    bool Remove(uint64_t id);
    // Writes the trace to path: text for a name ending in .txt or .frd, else our CSV.
    bool Export(uint64_t id, const QString& path);
    // The target curve from a trace file; false (the target as it was) when it cannot be read.
    bool SetTargetFile(const QString& path);

    const TraceStore& Store() const { return _store; }
    // The overlay as the spectrum is handed it.
    ReferenceOverlayPtr Overlay() const;
    FileChooser& ChooseFile() { return _chooseFile; }

private:
    void Apply();
    void Fail(const QString& text) const;

    TraceStore _store;
    ViewOScopeCtrlFreq* _pSpectrum = nullptr;
    TracePtr _pTargetTrace; // of Settings::TargetFile, read when chosen or at Load
    FileChooser _chooseFile;
    OffsetAsker _askOffset;
    Dialog _dialog;
};
