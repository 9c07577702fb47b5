/*
 * Joins the stored reference traces with the target and difference choices kept in the profile
 * into one overlay for the spectrum. Load comes first: it fills the store and remembers the
 * spectrum, without which Apply does nothing and StoreTrace fails. Changes go to the store or the
 * profile and then through Apply, which rebuilds the whole overlay instead of patching it.
 * Failures are reported in a message box and returned as 0 or false, leaving the spectrum as it
 * was. Choosing files, asking for the offset and running the references dialog go through function
 * members, set by default to the dialogs below.
 */
#include "shell/ReferenceEditor.h"

#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/SpectrumRecord.h"
#include "dsp/TraceReader.h"
#include "dsp/TraceWriter.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/CommandTarget.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/ReferenceDialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace {

// There is no default label, so a compiler can point out a kind that is added but not named here.
// A value outside the enumeration reads "Rectangular".
const char* WindowName(WindowKind kind) {
    switch (kind) {
    case WindowKind::Hann:
        return "Hann";
    case WindowKind::BlackmanHarris:
        return "Blackman-Harris";
    case WindowKind::FlatTop:
        return "Flat-top";
    case WindowKind::Rectangular:
        break;
    }
    return "Rectangular";
}

QColor ToColor(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// The location depends on the organisation and application names, so both must be set before an
// editor is made with an empty folder.
std::filesystem::path DefaultFolder() {
    return std::filesystem::path(
        (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/traces")
            .toStdString());
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Returns an empty string on cancel, which the callers take as "do nothing". The suggested name
// counts only when saving.
QString ChooseWithDialog(QWidget* parent, bool save, const QString& suggested) {
    const QString filter = QStringLiteral(
        "Traces (*.csv *.txt *.frd);;CSV (*.csv);;Text (*.txt *.frd);;All files (*)");
    if (save)
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export Trace"), suggested,
                                            filter);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Load Trace"), QString(), filter);
}

// Cancel gives nullopt, which keeps it apart from an entered offset of 0 dB. The single decimal
// matches the tenths in which the profile stores the offset.
std::optional<double> AskWithDialog(QWidget* parent, double current) {
    bool ok = false;
    const double offset =
        QInputDialog::getDouble(parent, QStringLiteral("Target Offset"),
                                QStringLiteral("Level of the target (dB; pink: at 1 kHz):"),
                                current, -TargetCurve::kMaxOffset, TargetCurve::kMaxOffset, 1, &ok);
    return ok ? std::optional<double>(offset) : std::nullopt;
}

void RunDialog(QWidget* parent, ReferenceEditor& editor) {
    ReferenceDialog dialog(parent, editor);
    dialog.exec();
}

// The difference view's range for a stored value: 0 (off) or the nearest offered range.
double DifferenceOf(int stored) {
    if (stored <= 0)
        return 0.0;
    // A tie keeps the earlier range, as only a strictly smaller distance replaces it. If 10, 20
    // and 40 are offered, a stored 17 gives 20 (3 away against 7) and a stored 15 gives 10.
    double best = ReferenceOverlay::kDifferenceRangesDb[0];
    for (const double range : ReferenceOverlay::kDifferenceRangesDb)
        if (std::abs(range - stored) < std::abs(best - stored))
            best = range;
    return best;
}

} // namespace

// Only names the folder; the traces are read by Load.
ReferenceEditor::ReferenceEditor(std::filesystem::path folder)
    : _store(folder.empty() ? DefaultFolder() : std::move(folder)), _chooseFile(ChooseWithDialog),
      _askOffset(AskWithDialog), _dialog(RunDialog) {}

void ReferenceEditor::Fail(const QString& text) const {
    AppMessageBox().Show(text, MessageBoxLayer::Icon::Error);
}

// Problems are gathered so that several bad files make one message, and Apply runs regardless, so
// whatever did load is shown.
void ReferenceEditor::Load(ViewOScopeCtrlFreq& spectrum) {
    _pSpectrum = &spectrum;
    QStringList problems;
    for (const std::string& message : _store.Load())
        problems << FromStd(message);
    const QString targetFile = Profile::Get(Settings::TargetFile, QString());
    // The target file is read only while it is the chosen shape. If reading fails, the setting
    // stays at 3 but no trace is held, and Overlay then draws no target.
    if (Profile::Get(Settings::TargetShape) == 3 && !targetFile.isEmpty()) {
        const TraceReader::Result read = TraceReader::Load(targetFile.toStdString());
        if (read._pTrace)
            _pTargetTrace = read._pTrace;
        else
            problems << QStringLiteral("Target: %1").arg(FromStd(read._sError));
    }
    if (!problems.isEmpty())
        AppMessageBox().Show(QStringLiteral("Some reference traces could not be loaded:\n") +
                                 problems.join(QLatin1Char('\n')),
                             MessageBoxLayer::Icon::Error);
    Apply();
}

ReferenceOverlayPtr ReferenceEditor::Overlay() const {
    auto overlay = std::make_shared<ReferenceOverlay>();
    for (const TraceStore::Entry& entry : _store.Entries()) {
        // Entries are taken in store order up to the limit. One marked as shown beyond it keeps
        // its mark and is not drawn until an earlier one is hidden or removed.
        if (!entry._bShown || overlay->references.size() >= ReferenceOverlay::kMostShown)
            continue;
        overlay->references.push_back(
            {entry._pTrace,
             ToColor(Contrast::kReferenceColours[size_t(entry._iColour) %
                                                 std::size(Contrast::kReferenceColours)])});
    }
    // Stored as whole tenths: -125 becomes -12.5 and the name ends in " -12.5 dB". A zero offset
    // adds nothing to the name.
    const double offset = Profile::Get(Settings::TargetOffsetTenths) / 10.0;
    const QString offsetText =
        offset == 0.0 ? QString() : QStringLiteral(" %1 dB").arg(offset, 0, 'f', 1);
    switch (Profile::Get(Settings::TargetShape)) {
    case 1:
        overlay->target = TargetCurve::Flat(offset);
        overlay->targetName = QStringLiteral("Target: flat") + offsetText;
        break;
    case 2:
        overlay->target = TargetCurve::Pink(offset);
        overlay->targetName = QStringLiteral("Target: pink") + offsetText;
        break;
    case 3:
        if (_pTargetTrace) {
            overlay->target = TargetCurve::FromTrace(_pTargetTrace, offset);
            overlay->targetName =
                QStringLiteral("Target: ") + FromStd(_pTargetTrace->Name()) + offsetText;
        }
        break;
    default:
        break;
    }
    overlay->targetColour = ToColor(Contrast::kTargetColour);
    overlay->differenceDb = DifferenceOf(Profile::Get(Settings::DifferenceRange));
    // The spectrum gets a null pointer, not an empty overlay, when there is nothing to draw.
    if (overlay->IsEmpty())
        return nullptr;
    return overlay;
}

// Does nothing until Load has supplied the spectrum, so commands that arrive earlier still change
// the settings.
void ReferenceEditor::Apply() {
    if (_pSpectrum)
        _pSpectrum->SetReferences(Overlay());
}

// Takes the levels the spectrum showed last, so it also works on what remains from before capture
// stopped, as long as the spectrum still has them. Returns the new id, or 0 after telling the user
// why not.
uint64_t ReferenceEditor::StoreTrace() {
    const std::optional<SpectrumRenderer::Levels> levels =
        _pSpectrum ? _pSpectrum->LastLevels() : std::nullopt;
    if (!levels) {
        Fail(QStringLiteral("Store Trace: the spectrum has shown no levels yet; start capture "
                            "first."));
        return 0;
    }
    const int kind = Profile::Get(Settings::StoreKind);
    // Any stored kind other than 1 or 2 means live, here and for the kind recorded in the facts.
    // The reference points into levels, which must therefore stay alive until the trace is made.
    const std::vector<double>& chosen = kind == 1   ? levels->average
                                        : kind == 2 ? levels->peak
                                                    : levels->live;
    if (chosen.empty()) {
        Fail(kind == 1 ? QStringLiteral("Store Trace: there is no average to store; turn "
                                        "Averaging on in the Analysis tab.")
                       : QStringLiteral("Store Trace: there are no held peaks to store; turn "
                                        "Peak Hold on in the Analysis tab."));
        return 0;
    }
    TraceFacts facts;
    facts._dSampleRate = levels->sampleRate;
    facts._nPoints = levels->nPoints;
    facts._sWindow = WindowName(levels->window);
    facts._sWeighting = levels->weighting == WeightingKind::Z
                            ? std::string("Z")
                            : std::string(FrequencyWeighting::Letter(levels->weighting));
    facts._sCalibration = "dBFS";
    // Channels count from 1 in the levels and from 0 in the facts: 2 becomes 1, and anything below
    // 1 becomes -1.
    facts._iChannel = levels->channel >= 1 ? levels->channel - 1 : -1;
    facts._kind = kind == 1 ? TraceKind::Average : kind == 2 ? TraceKind::Peak : TraceKind::Live;
    facts._stCreated = std::chrono::system_clock::now();
    std::string error;
    // The bin spacing is the rate divided by the points: 48000 / 8192 = 5.859375 Hz. The
    // conversion to double keeps the fraction; cut to 5 Hz, every bin above the first would sit
    // too low.
    TracePtr trace = Trace::FromBins(std::string(), chosen,
                                     double(levels->sampleRate) / levels->nPoints, facts, &error);
    if (!trace) {
        Fail(QStringLiteral("Store Trace: %1").arg(FromStd(error)));
        return 0;
    }
    // An id of 0 is the store's refusal, with the reason in error.
    const uint64_t id = _store.Add(std::move(trace), &error);
    if (id == 0) {
        Fail(QStringLiteral("Store Trace: %1").arg(FromStd(error)));
        return 0;
    }
    Apply();
    return id;
}

// Fails in two ways: the file cannot be read, or the store refuses the trace it held. Either way
// nothing is applied.
uint64_t ReferenceEditor::LoadTrace(const QString& path) {
    const TraceReader::Result read = TraceReader::Load(path.toStdString());
    if (!read._pTrace) {
        Fail(QStringLiteral("Load Trace: %1").arg(FromStd(read._sError)));
        return 0;
    }
    std::string error;
    const uint64_t id = _store.Add(read._pTrace, &error);
    if (id == 0) {
        Fail(QStringLiteral("Load Trace: %1: %2").arg(path, FromStd(error)));
        return 0;
    }
    // The reader's remark on a file it could read waits until the store has accepted the trace, so
    // a refused one brings only the error.
    if (!read._sNote.empty())
        AppMessageBox().Show(QStringLiteral("Load Trace: %1").arg(FromStd(read._sNote)),
                             MessageBoxLayer::Icon::Information);
    Apply();
    return id;
}

bool ReferenceEditor::SetShown(uint64_t id, bool shown) {
    std::string error;
    if (!_store.SetShown(id, shown, &error)) {
        Fail(FromStd(error));
        return false;
    }
    Apply();
    return true;
}

bool ReferenceEditor::Rename(uint64_t id, const QString& name) {
    std::string error;
    if (!_store.Rename(id, name.toStdString(), &error)) {
        Fail(FromStd(error));
        return false;
    }
    // The overlay holds the traces themselves, so it is built again from what the store holds
    // after the rename.
    Apply();
    return true;
}

bool ReferenceEditor::Remove(uint64_t id) {
    std::string error;
    if (!_store.Remove(id, &error)) {
        Fail(FromStd(error));
        return false;
    }
    // Besides dropping the curve, this may bring in a shown reference that the limit had held
    // back.
    Apply();
    return true;
}

// Writes a copy in the format that goes with the file's name. Nothing drawn changes, so there is
// no Apply. An unknown id returns false without a message.
bool ReferenceEditor::Export(uint64_t id, const QString& path) {
    const TraceStore::Entry* entry = _store.Find(id);
    if (!entry)
        return false;
    const std::filesystem::path file = path.toStdString();
    std::string error;
    if (!TraceWriter::Save(file, *entry->_pTrace, TraceWriter::FormatFor(file), {}, &error)) {
        Fail(QStringLiteral("Export: %1").arg(FromStd(error)));
        return false;
    }
    return true;
}

// Reads the file before touching anything: on failure the previous target, its path and the chosen
// shape all stay.
bool ReferenceEditor::SetTargetFile(const QString& path) {
    const TraceReader::Result read = TraceReader::Load(path.toStdString());
    if (!read._pTrace) {
        Fail(QStringLiteral("Target: %1").arg(FromStd(read._sError)));
        return false;
    }
    if (!read._sNote.empty())
        AppMessageBox().Show(QStringLiteral("Target: %1").arg(FromStd(read._sNote)),
                             MessageBoxLayer::Icon::Information);
    _pTargetTrace = read._pTrace;
    Profile::Set(Settings::TargetFile, path);
    // Set before Apply, because Overlay takes the shape from the profile. The target does not
    // enter the store; Load reads it again from the saved path.
    Profile::Set(Settings::TargetShape, 3);
    Apply();
    return true;
}

// Serves two kinds of call. With pCmdUI it only reports whether a command is enabled or checked
// and must change nothing; without it the command is carried out. The result says whether the id
// belongs here, so a cancelled dialog or a failed action still returns true.
bool ReferenceEditor::OnCmdMsg(int id, CmdUI* pCmdUI, QWidget* parent) {
    using namespace Cmd;
    // A choice stored in the profile: checked while it is the stored value.
    const auto choice = [&](const IntSetting& setting, int value) {
        if (pCmdUI) {
            pCmdUI->SetCheck(Profile::Get(setting) == value);
        } else {
            Profile::Set(setting, value);
            Apply();
        }
        return true;
    };
    switch (id) {
    case ID_COMPARE_STORE_TRACE:
        // Enabled only once there are levels. StoreTrace checks again, as the chosen average or
        // peaks may still be empty.
        if (pCmdUI)
            pCmdUI->Enable(_pSpectrum && _pSpectrum->HasLastLevels());
        else
            StoreTrace();
        return true;
    case ID_COMPARE_STORE_LIVE:
        return choice(Settings::StoreKind, 0);
    case ID_COMPARE_STORE_AVERAGE:
        return choice(Settings::StoreKind, 1);
    case ID_COMPARE_STORE_PEAK:
        return choice(Settings::StoreKind, 2);
    case ID_COMPARE_LOAD_TRACE:
        // Also with the store full: the message then says so.
        if (!pCmdUI) {
            if (const QString path = _chooseFile(parent, false, QString()); !path.isEmpty())
                LoadTrace(path);
        }
        return true;
    case ID_COMPARE_REFERENCES:
        if (!pCmdUI)
            _dialog(parent, *this);
        return true;
    case ID_COMPARE_TARGET_OFF:
        return choice(Settings::TargetShape, 0);
    case ID_COMPARE_TARGET_FLAT:
        return choice(Settings::TargetShape, 1);
    case ID_COMPARE_TARGET_PINK:
        return choice(Settings::TargetShape, 2);
    case ID_COMPARE_TARGET_FILE:
        // Not a plain choice: shape 3 is stored only together with a file that could be read.
        // Choosing the command again asks for another file, and cancelling keeps the current
        // target.
        if (pCmdUI)
            pCmdUI->SetCheck(Profile::Get(Settings::TargetShape) == 3);
        else if (const QString path = _chooseFile(parent, false, QString()); !path.isEmpty())
            SetTargetFile(path);
        return true;
    case ID_COMPARE_TARGET_OFFSET:
        if (!pCmdUI) {
            if (const std::optional<double> offset =
                    _askOffset(parent, Profile::Get(Settings::TargetOffsetTenths) / 10.0)) {
                // Rounded, not cut off: 12.3 * 10 must give 123 even if the product lands a hair
                // below it.
                Profile::Set(Settings::TargetOffsetTenths, int(std::lround(*offset * 10.0)));
                Apply();
            }
        }
        return true;
    // The stored number is the range in dB, with 0 for off. A stored value between the offered
    // ones, such as 17, checks none of these commands, although DifferenceOf still draws with the
    // nearest range.
    case ID_COMPARE_DIFFERENCE_OFF:
        return choice(Settings::DifferenceRange, 0);
    case ID_COMPARE_DIFFERENCE_10:
        return choice(Settings::DifferenceRange, 10);
    case ID_COMPARE_DIFFERENCE_20:
        return choice(Settings::DifferenceRange, 20);
    case ID_COMPARE_DIFFERENCE_40:
        return choice(Settings::DifferenceRange, 40);
    default:
        return false;
    }
}
