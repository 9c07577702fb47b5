#pragma once

#include "capture/CalibratorRecorder.h"
#include "dsp/SoundLevelCalibration.h"
#include "platform/ribbon/CommandTarget.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CMainFrame;
class QLabel;
class QTimer;

// The Measure tab's commands (33100..33149): each recording device's calibration (a microphone
// file and the offset Calibrate takes from a calibrator's tone, kept per device in the profile's
// CALIBRATION section), the distortion readout (MEASURE/DISTORTION), the meters panel
// (MEASURE/METERS, CMainFrame::SetMetersShown) and the A4 pitch of the peak readout. The
// calibration reaches the analysis as an analysis option (AnalysisOptions::_pCalibration); a
// status-bar pane says whether the levels read dB SPL or dBFS once the device has anything of a
// calibration.
//
// Calibrate records 3 s of the running capture through the worker's block sink
// (CalibratorRecorder, which the frame installs before any Start), then reads the tone on the UI
// thread; it fails, saying why, when capture is not running, stops before the 3 s, or the tone is
// not near 1 kHz or too quiet. A failure, and a calibration file that cannot be read, leave the
// device's calibration as it was.
//
// Threads: UI thread only. Lifetime: owned by the main frame, which it must not outlive.
class MeasureTab : public QObject, public CommandTarget {
    Q_OBJECT
public:
    static constexpr double kCalibrationSeconds = 3.0;

    explicit MeasureTab(CMainFrame& frame);
    ~MeasureTab() override;

    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // What the frame hands the capture as its block sink.
    CalibratorRecorder& Recorder() { return _recorder; }
    // The chosen device's stored calibration into the analysis; after every device check. An
    // audio file as the source reads dBFS, or with Calibrate Files (MEASURE/FILECALIBRATION) by
    // the stored calibration of the device in the Device box, which the unit pane names.
    void LoadDeviceCalibration();
    // Calibrate Files: on, a file played reads by the Device box's device's calibration. Kept.
    void SetFileCalibration(bool on);
    // A calibration for this run only (the command line), used for every source and never stored.
    void SetRunCalibration(std::shared_ptr<const SoundLevelCalibration> calibration);
    // The calibration the analysis has now (nullptr: none).
    const std::shared_ptr<const SoundLevelCalibration>& Calibration() const {
        return _pCalibration;
    }

    // The commands, without their dialogs. False with the reason said in one message.
    bool LoadCalibrationFile(const QString& path);
    bool StartCalibration(double referenceDbSpl);
    void ClearCalibration();
    // The Distortion check box: the analysis reads the strongest tone's distortion, which the
    // spectrum shows under its peak readout.
    void SetDistortion(bool on);
    bool IsCalibrating() const { return _bCalibrating; }

    // Where the commands ask the user; empty means cancelled. For tests.
    void SetFileChooser(std::function<QString()> choose) { _chooseFile = std::move(choose); }
    void SetReferenceChooser(std::function<std::optional<double>()> choose) {
        _chooseReference = std::move(choose);
    }

    // The status-bar pane naming the levels' unit (hidden while the device has no calibration).
    QLabel* UnitPane() const { return _pUnitPane; }

signals:
    // Calibrate has ended: ok when the device reads dB SPL by the new offset.
    void CalibrationFinished(bool ok);

private:
    // The device the commands are for; empty (and *pWhy says why) when there is none.
    QString Device(QString* pWhy) const;
    // The device in the Device box; empty when none is chosen.
    static QString ChosenDevice();
    // from: the device whose calibration a file reads by (empty: the source's own).
    void Apply(std::shared_ptr<const SoundLevelCalibration> calibration,
               const QString& from = QString());
    void CheckRecording();
    void FailCalibration(const QString& why);
    void FillPitchBoxes();
    void OnPitchSelected();

    CMainFrame& _frame;
    CalibratorRecorder _recorder;
    std::shared_ptr<const SoundLevelCalibration> _pCalibration;
    bool _bRunOnly = false; // SetRunCalibration: the device's stored one is not used
    bool _bCalibrating = false;
    double _dReference = 94.0;
    uint32_t _iCalibrationRate = 0;
    int _nPolls = 0;
    QTimer* _pPoll = nullptr;
    QLabel* _pUnitPane = nullptr;
    std::function<QString()> _chooseFile;
    std::function<std::optional<double>()> _chooseReference;
};
