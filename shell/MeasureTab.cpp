/*
 * Turns the Measure tab's commands into changes of the frame's analysis and display options, and
 * keeps the settings behind them in the profile. Every calibration change ends in Apply, which
 * holds the current calibration, hands it to the analysis and updates the status-bar pane.
 * Calibrate runs across several timer ticks: StartCalibration arms the recorder and starts the
 * poll timer, CheckRecording waits for the samples, then computes the offset, stores it and
 * applies it. A calibration set for this run only blocks loading calibrations from the profile and
 * writing them to it.
 */
#include "shell/MeasureTab.h"

#include "dsp/CalibratorTone.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "shell/DisplaySettings.h"
#include "shell/MainFrame.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

constexpr int kPollMs = 50;
// How long Calibrate waits for its seconds of audio beyond the seconds themselves.
constexpr int kLateMs = 5000;

// "CALIBRATION/<device, percent-encoded>/<key>": a device's name may hold any character.
QByteArray CalibrationKey(const QString& device, const char* key) {
    // The encoding also escapes a slash, so a device's name cannot add a level to the key:
    // "USB/Mic 1" becomes "USB%2FMic%201".
    return QUrl::toPercentEncoding(device) + '/' + key;
}

QString StoredFile(const QString& device) {
    return Profile::GetProfileString(
        Settings::kCalibrationSection,
        CalibrationKey(device, Settings::kCalibrationFileKey).constData(), QString());
}

std::optional<double> StoredOffset(const QString& device) {
    const QString text = Profile::GetProfileString(
        Settings::kCalibrationSection,
        CalibrationKey(device, Settings::kCalibrationOffsetKey).constData(), QString());
    bool ok = false;
    const double offset = text.toDouble(&ok);
    return ok && std::isfinite(offset) ? std::optional<double>(offset) : std::nullopt;
}

void Store(const QString& device, const char* key, const QString& value) {
    Profile::WriteProfileString(Settings::kCalibrationSection,
                                CalibrationKey(device, key).constData(), value);
}

} // namespace

MeasureTab::MeasureTab(CMainFrame& frame) : _frame(frame) {
    _pPoll = new QTimer(this);
    _pPoll->setInterval(kPollMs);
    connect(_pPoll, &QTimer::timeout, this, &MeasureTab::CheckRecording);
    QStatusBar* bar = _frame.statusBar();
    _pUnitPane = new QLabel(bar);
    _pUnitPane->setObjectName(QStringLiteral("LevelUnit"));
    _pUnitPane->hide();
    bar->addPermanentWidget(_pUnitPane);
    FillPitchBoxes();
    if (Profile::Get(Settings::DistortionReadout) != 0)
        SetDistortion(true);
}

void MeasureTab::SetDistortion(bool on) {
    AnalysisOptions options = _frame.GetAnalysisOptions();
    options._bDistortion = on;
    _frame.SetAnalysisOptions(options);
}

MeasureTab::~MeasureTab() = default;

// Writes *pWhy only when it returns an empty name, so pWhy must point to a string and has meaning
// only then. An audio file is checked first: while one plays, there is no device to calibrate even
// if the Device box names one.
QString MeasureTab::Device(QString* pWhy) const {
    if (_frame.AudioFile() != nullptr) {
        *pWhy = QStringLiteral("an audio file is playing: a calibration belongs to a recording "
                               "device; choose one in the Device box");
        return QString();
    }
    const QString device = ChosenDevice();
    if (device.isEmpty())
        *pWhy = QStringLiteral("no recording device is chosen; choose one in the Device box");
    return device;
}

QString MeasureTab::ChosenDevice() {
    const QString device =
        Profile::Get(Settings::SoundCard, QString::fromLatin1(Settings::kSoundCardDefaultForCheck));
    if (device == QLatin1String(Settings::kSoundCardDefaultForCheck))
        return QString();
    return device;
}

void MeasureTab::SetFileCalibration(bool on) {
    // Stored first, because LoadDeviceCalibration reads the setting back from the profile.
    Profile::Set(Settings::FileCalibration, on ? 1 : 0);
    LoadDeviceCalibration();
}

void MeasureTab::LoadDeviceCalibration() {
    // A calibration given for this run stays in force through every later device check.
    if (_bRunOnly)
        return;
    QString why;
    QString device = Device(&why);
    // A file recorded with a calibrated microphone reads by that device's calibration.
    const bool file = _frame.AudioFile() != nullptr;
    // With a file playing, Device has returned an empty name, which ends in no calibration below;
    // this puts the Device box's device in its place. That may be empty too, when none is chosen.
    if (file && Profile::Get(Settings::FileCalibration) != 0)
        device = ChosenDevice();
    const QString from = file ? device : QString();
    if (device.isEmpty()) {
        Apply(nullptr);
        return;
    }
    const QString path = StoredFile(device);
    const std::optional<double> offset = StoredOffset(device);
    if (path.isEmpty() && !offset) {
        Apply(nullptr);
        return;
    }
    auto calibration = std::make_shared<SoundLevelCalibration>();
    calibration->SetOffset(offset);
    if (!path.isEmpty()) {
        std::string error;
        std::optional<CalibrationFile> file = CalibrationFile::Load(path.toStdString(), &error);
        if (!file) {
            // Without its microphone's correction the device's levels would be wrong in dB SPL.
            _frame.statusBar()->showMessage(
                QStringLiteral("\"%1\" reads dBFS: its calibration file %2")
                    .arg(device, QString::fromStdString(error)));
            Apply(nullptr);
            return;
        }
        calibration->SetFile(std::move(file));
    }
    Apply(std::move(calibration), from);
}

void MeasureTab::SetRunCalibration(std::shared_ptr<const SoundLevelCalibration> calibration) {
    _bRunOnly = true;
    Apply(std::move(calibration));
}

// The single place where _pCalibration changes, so the analysis options and the pane stay in step
// with it. Null means no calibration at all and hides the pane; an object that is not calibrated
// still shows it, with dBFS.
void MeasureTab::Apply(std::shared_ptr<const SoundLevelCalibration> calibration,
                       const QString& from) {
    _pCalibration = std::move(calibration);
    AnalysisOptions options = _frame.GetAnalysisOptions();
    options._pCalibration = _pCalibration;
    _frame.SetAnalysisOptions(options);
    if (!_pCalibration) {
        _pUnitPane->hide();
        return;
    }
    if (!from.isEmpty())
        _pUnitPane->setText(
            _pCalibration->IsCalibrated()
                ? QStringLiteral("Levels: dB SPL (calibration of \"%1\")").arg(from)
                : QStringLiteral("Levels: dBFS (\"%1\" is not calibrated)").arg(from));
    else
        _pUnitPane->setText(_pCalibration->IsCalibrated()
                                ? QStringLiteral("Levels: dB SPL (calibrated)")
                                : QStringLiteral("Levels: dBFS (not calibrated)"));
    _pUnitPane->show();
}

// The file is parsed before anything changes, so a refusal leaves the current calibration and the
// profile alone. During a run-only calibration the new file is applied but not stored.
bool MeasureTab::LoadCalibrationFile(const QString& path) {
    QString why;
    const QString device = Device(&why);
    if (device.isEmpty()) {
        AppMessageBox().Show(QStringLiteral("No calibration file was loaded: %1.").arg(why),
                             MessageBoxLayer::Icon::Error);
        return false;
    }
    std::string error;
    std::optional<CalibrationFile> file = CalibrationFile::Load(path.toStdString(), &error);
    if (!file) {
        AppMessageBox().Show(QStringLiteral("The calibration file was refused: %1. \"%2\" keeps "
                                            "its calibration as it was.")
                                 .arg(QString::fromStdString(error), device),
                             MessageBoxLayer::Icon::Error);
        return false;
    }
    // Works on a copy, because the current object is shared with the analysis as const. The copy
    // keeps an offset already measured, so only the file is replaced.
    auto calibration = _pCalibration ? std::make_shared<SoundLevelCalibration>(*_pCalibration)
                                     : std::make_shared<SoundLevelCalibration>();
    calibration->SetFile(std::move(file));
    if (!_bRunOnly)
        Store(device, Settings::kCalibrationFileKey, path);
    Apply(std::move(calibration));
    _frame.statusBar()->showMessage(
        _pCalibration->IsCalibrated()
            ? QStringLiteral("\"%1\" is corrected by %2").arg(device, path)
            : QStringLiteral("\"%1\" will be corrected by %2 once calibrated (Calibrate...)")
                  .arg(device, path));
    return true;
}

// Without a recording device it does nothing and says nothing. During a run-only calibration the
// stored file and offset stay, and only the current calibration is cleared.
void MeasureTab::ClearCalibration() {
    QString why;
    const QString device = Device(&why);
    if (device.isEmpty())
        return;
    if (!_bRunOnly) {
        Store(device, Settings::kCalibrationFileKey, QString());
        Store(device, Settings::kCalibrationOffsetKey, QString());
    }
    // The pane stays to say that the levels are dBFS now.
    Apply(std::make_shared<SoundLevelCalibration>());
}

// Only starts the recording: true means that it is running, and the result comes later through
// CalibrationFinished. Each refusal also emits that signal, with false, before returning.
bool MeasureTab::StartCalibration(double referenceDbSpl) {
    QString why;
    const QString device = Device(&why);
    if (device.isEmpty()) {
        FailCalibration(why);
        return false;
    }
    // Written as a negated range test so that NaN fails it: every one of these comparisons is
    // false for NaN. The command passes NaN when the typed level is not a number.
    if (!(referenceDbSpl >= SoundLevelCalibration::kMinReference &&
          referenceDbSpl <= SoundLevelCalibration::kMaxReference)) {
        FailCalibration(QStringLiteral("the calibrator's level must lie between %1 and %2 dB SPL")
                            .arg(SoundLevelCalibration::kMinReference)
                            .arg(SoundLevelCalibration::kMaxReference));
        return false;
    }
    if (!_frame.SoundCard().IsAnalysing()) {
        FailCalibration(QStringLiteral("capture is not running; press Start with the calibrator "
                                       "on the microphone, then Calibrate"));
        return false;
    }
    _dReference = referenceDbSpl;
    _iCalibrationRate = _frame.SoundCard().SampleRate();
    // Rounded to whole samples: 3 s at 48000 Hz is 144000. The rate is kept in _iCalibrationRate
    // so that the samples are later read at the rate they were armed with, whatever the card
    // reports by then.
    _recorder.Arm(size_t(std::lround(kCalibrationSeconds * _iCalibrationRate)), _iCalibrationRate);
    _bCalibrating = true;
    _nPolls = 0;
    _pPoll->start();
    _frame.statusBar()->showMessage(
        QStringLiteral("Calibrating \"%1\": recording %2 s of the calibrator's tone (%3 dB SPL)")
            .arg(device)
            .arg(kCalibrationSeconds)
            .arg(referenceDbSpl));
    return true;
}

void MeasureTab::FailCalibration(const QString& why) {
    _frame.statusBar()->showMessage(QStringLiteral("Calibration failed"));
    AppMessageBox().Show(QStringLiteral("Calibration failed: %1. The device keeps its "
                                        "calibration as it was.")
                             .arg(why),
                         MessageBoxLayer::Icon::Error);
    emit CalibrationFinished(false);
}

void MeasureTab::CheckRecording() {
    ++_nPolls;
    const bool done = _recorder.IsDone();
    const bool stopped = !_frame.SoundCard().IsAnalysing();
    // Time is counted in ticks: 3000 + 5000 = 8000 ms, so the 161st poll (8050 ms) is the first
    // that is late. This ends a run whose capture still reports that it is analysing but delivers
    // too little.
    const bool late = _nPolls * kPollMs > int(kCalibrationSeconds * 1000) + kLateMs;
    if (!done && !stopped && !late)
        return;
    // Ends polling before any message or signal, so no further tick can handle the same run again,
    // and the Calibrate command is enabled once more.
    _pPoll->stop();
    _bCalibrating = false;
    if (!done) {
        _recorder.Disarm();
        // For example, 72000 samples at 48000 Hz give "only 1.5 s of the 3 s came". A rate of 0 is
        // raised to 1 to avoid dividing by zero.
        FailCalibration(
            QStringLiteral("only %1 s of the %2 s came before capture %3")
                .arg(double(_recorder.Recorded()) / std::max(_iCalibrationRate, 1u), 0, 'f', 1)
                .arg(kCalibrationSeconds)
                .arg(stopped ? QStringLiteral("stopped") : QStringLiteral("stalled")));
        return;
    }
    QString why;
    const QString device = Device(&why);
    if (device.isEmpty()) {
        FailCalibration(why);
        return;
    }
    const CalibratorReading tone = CalibratorTone::Read(
        _recorder.Samples().data(), _recorder.Samples().size(), _iCalibrationRate);
    // The copy keeps a microphone file loaded earlier; the new offset joins it instead of
    // replacing it.
    auto calibration = _pCalibration ? std::make_shared<SoundLevelCalibration>(*_pCalibration)
                                     : std::make_shared<SoundLevelCalibration>();
    std::string error;
    if (!tone._bValid ||
        !calibration->Calibrate(tone._dLevel, tone._dFrequency, _dReference, &error)) {
        FailCalibration(QString::fromStdString(error));
        return;
    }
    // Three decimals are stored, so after a reload the offset can differ from the one applied now
    // by up to 0.0005 dB: 120.12345 is kept as "120.123".
    if (!_bRunOnly)
        Store(device, Settings::kCalibrationOffsetKey,
              QString::number(*calibration->Offset(), 'f', 3));
    Apply(calibration);
    _frame.statusBar()->showMessage(
        QStringLiteral("\"%1\" is calibrated: the tone of %2 Hz at %3 dBFS reads %4 dB SPL")
            .arg(device)
            .arg(tone._dFrequency, 0, 'f', 1)
            .arg(tone._dLevel, 0, 'f', 2)
            .arg(_dReference, 0, 'f', 1));
    emit CalibrationFinished(true);
}

void MeasureTab::FillPitchBoxes() {
    // The boxes list whole hertz, so the pitch is rounded for the match: 440.4 looks for "440 Hz".
    // A pitch outside the listed range selects nothing.
    const int current = int(std::lround(_frame.GetDisplayOptions()._dA4));
    for (RibbonElement* element : _frame.GetRibbonBar()->FindByID(Cmd::ID_MEASURE_A4)) {
        auto* combo = dynamic_cast<RibbonComboBox*>(element);
        if (!combo)
            continue;
        combo->RemoveAllItems();
        for (int hz = Settings::PitchA4.minValue; hz <= Settings::PitchA4.maxValue; ++hz) {
            const int index = combo->AddItem(QStringLiteral("%1 Hz").arg(hz));
            if (hz == current)
                combo->SelectItem(index);
        }
    }
}

void MeasureTab::OnPitchSelected() {
    for (RibbonElement* element : _frame.GetRibbonBar()->FindByID(Cmd::ID_MEASURE_A4)) {
        auto* combo = dynamic_cast<RibbonComboBox*>(element);
        if (!combo)
            continue;
        bool ok = false;
        // Takes the text before the first space: "442 Hz" gives 442. A box whose text does not
        // start with a whole number is passed over, and if none has one the pitch stays.
        const int hz = combo->GetEditText().section(u' ', 0, 0).toInt(&ok);
        if (!ok)
            continue;
        DisplayOptions options = _frame.GetDisplayOptions();
        options._dA4 = hz;
        _frame.SetDisplayOptions(options);
        DisplaySettings::Save(_frame.GetDisplayOptions());
        FillPitchBoxes(); // every box shows the one pitch
        return;
    }
}

// Serves two kinds of call: with pCmdUI it only reports the command's state, without it the
// command runs. True means that the id belongs to this tab, even when nothing was done.
bool MeasureTab::OnCmdMsg(int id, CmdUI* pCmdUI) {
    switch (id) {
    case Cmd::ID_MEASURE_CALIBRATION_FILE:
        if (!pCmdUI) {
            const QString path =
                _chooseFile ? _chooseFile()
                            : QFileDialog::getOpenFileName(
                                  &_frame, QStringLiteral("Calibration File"), QString(),
                                  QStringLiteral("Calibration files (*.txt *.cal *.frd);;All "
                                                 "files (*)"));
            if (!path.isEmpty())
                LoadCalibrationFile(path);
        }
        return true;
    case Cmd::ID_MEASURE_CALIBRATE:
        if (pCmdUI) {
            pCmdUI->Enable(!_bCalibrating);
        } else if (!_bCalibrating) {
            std::optional<double> reference;
            if (_chooseReference) {
                reference = _chooseReference();
            } else {
                bool ok = false;
                const QString text = QInputDialog::getItem(
                    &_frame, QStringLiteral("Calibrate"),
                    QStringLiteral("Put the calibrator on the microphone and start it. Its level "
                                   "at 1 kHz (dB SPL; type another if it has one):"),
                    {QStringLiteral("94 dB SPL"), QStringLiteral("114 dB SPL")}, 0, true, &ok);
                if (ok) {
                    bool number = false;
                    // Reads the first word and skips leading spaces: "94 dB SPL" gives 94, while
                    // "94dB" is no number.
                    const double value =
                        text.section(u' ', 0, 0, QString::SectionSkipEmpty).toDouble(&number);
                    // NaN, unlike an empty reference, still reaches StartCalibration, which then
                    // says that the level is out of range; a cancelled dialog stays silent.
                    reference = number ? value : std::nan("");
                }
            }
            if (reference)
                StartCalibration(*reference);
        }
        return true;
    case Cmd::ID_MEASURE_CLEAR_CALIBRATION:
        if (pCmdUI)
            pCmdUI->Enable(_pCalibration &&
                           (_pCalibration->IsCalibrated() || _pCalibration->File()));
        else
            ClearCalibration();
        return true;
    case Cmd::ID_MEASURE_DISTORTION:
        if (pCmdUI) {
            pCmdUI->SetCheck(_frame.GetAnalysisOptions()._bDistortion);
        } else {
            const bool on = !_frame.GetAnalysisOptions()._bDistortion;
            SetDistortion(on);
            Profile::Set(Settings::DistortionReadout, on ? 1 : 0);
        }
        return true;
    case Cmd::ID_MEASURE_METERS:
        if (pCmdUI) {
            pCmdUI->SetCheck(_frame.MetersShown());
        } else {
            const bool on = !_frame.MetersShown();
            _frame.SetMetersShown(on);
            Profile::Set(Settings::MetersShown, on ? 1 : 0);
        }
        return true;
    case Cmd::ID_MEASURE_FILE_CALIBRATION:
        if (pCmdUI)
            pCmdUI->SetCheck(Profile::Get(Settings::FileCalibration) != 0);
        else
            SetFileCalibration(Profile::Get(Settings::FileCalibration) == 0);
        return true;
    case Cmd::ID_MEASURE_A4:
        if (!pCmdUI)
            OnPitchSelected();
        return true;
    default:
        return false;
    }
}
