#include "shell/UnattendedRun.h"

#include "capture/AudioFileSource.h"
#include "capture/BlockRecorder.h"
#include "capture/DeviceDiscovery.h"
#include "capture/MeasurementSink.h"
#include "display/ViewScopeFrame.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/MeasurementReport.h"
#include "dsp/SpectrumCsv.h"
#include "dsp/TraceReader.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "settings/Settings.h"
#include "shell/MainFrame.h"
#include "shell/MeasureTab.h"
#include "shell/WholeFileSpectrogram.h"

#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr double kDefaultSeconds = 5.0;
// How much longer than its seconds a run waits for its audio before it ends with what came.
constexpr std::chrono::seconds kLateStart{10};

void SayError(const QString& text) {
    std::fputs(qPrintable(QStringLiteral("orvane: ") + text + u'\n'), stderr);
}

class StderrMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon) override { SayError(text); }
};

// The Device list's names: the sound server's devices, then the JACK clients.
QStringList DeviceNames() {
    const std::unique_ptr<AudioBackend> backend = AudioBackend::Create();
    const auto list =
        backend ? DeviceDiscovery::ListDevices(backend->Endpoints(), DeviceDiscovery::JackClients())
                : std::nullopt;
    return list ? list->names : QStringList();
}

// The trace of --reference, read before the run starts.
TracePtr g_pReference;

bool WriteCsv(CMainFrame& frame, const QString& path, int bands) {
    const std::vector<const SpectrumAnalyser*> analyses = frame.SoundCard().Analyses();
    if (!analyses.front()->HasResult()) {
        SayError(QStringLiteral("no sound arrived: nothing to write to %1").arg(path));
        return false;
    }
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    const bool written = bands > 0 ? WriteBandsCsv(out, analyses, bands)
                                   : WriteSpectrumCsv(out, analyses, g_pReference);
    if (!out || !written || !(out.flush())) {
        SayError(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

bool SavePicture(const CMainFrame& frame, const QString& path) {
    QMdiSubWindow* active = frame.MdiArea()->activeSubWindow();
    auto* display = dynamic_cast<ViewScopeFrame*>(active); // the child frames are the MDI windows
    // The backdrop alone (grid and labels before any data) is not the picture asked for.
    const QImage picture = display && display->HostedControl().HasShownResults()
                               ? display->HostedControl().Surface().Snapshot()
                               : QImage();
    if (picture.isNull()) {
        SayError(QStringLiteral("the display shows nothing yet: nothing to save to %1").arg(path));
        return false;
    }
    if (!picture.save(path)) {
        SayError(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

void SayNote(const QString& text) {
    std::fputs(qPrintable(QStringLiteral("orvane: note: ") + text + u'\n'), stderr);
}

void ExitSoon(int code) {
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

// The meters of --report: made before capture starts, fed by the worker, read after it has
// stopped; lives until the process ends (after the main frame and its worker), as the sinks
// that hand blocks to them and to a recording.
std::unique_ptr<MeasurementSink> g_pMeters;
BlockSinks g_sinks;

bool WriteReport(CMainFrame& frame, const QString& path) {
    const SpectrumAnalyser& analysis = *frame.SoundCard().Analyses().front();
    if (!analysis.HasResult()) {
        SayError(QStringLiteral("no sound arrived: nothing to write to %1").arg(path));
        return false;
    }
    MeasurementReport report = MeasurementReport::Read(analysis);
    if (g_pMeters) {
        report._oLeq = g_pMeters->Leq();
        report._oLufs = g_pMeters->Lufs();
        // A broadband level: the calibrated device's offset alone.
        if (report._oLeq && analysis.SplOffset())
            *report._oLeq += *analysis.SplOffset();
    }
    const std::string json = report.Json();
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(json.data(), static_cast<std::streamsize>(json.size()));
    if (!out || !(out.flush())) {
        SayError(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// The whole file's spectrogram of --view waterfall with an audio file: the worker's target in
// place of the display; lives until the process ends (after the worker).
std::unique_ptr<WholeFileSpectrogram> g_pSpectrogram;

bool SaveSpectrogram(CMainFrame& frame, const QString& path) {
    const AudioFileSource* file = frame.AudioFile();
    const uint32_t rate = frame.SoundCard().SampleRate();
    const double seconds = file && rate > 0 ? double(file->FramesDelivered()) / rate : 0.0;
    const QImage picture =
        g_pSpectrogram->Picture(file && rate > 0 ? double(file->SpanStart()) / rate : 0.0, seconds);
    if (picture.isNull()) {
        SayError(QStringLiteral("no spectrum was analysed: nothing to save to %1").arg(path));
        return false;
    }
    if (!picture.save(path)) {
        SayError(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// The display --view names, as the frame's tabs are made (DisplayTable); -1 for none.
int ViewIndex(const QString& view) {
    if (view == u"spectrum")
        return 0;
    if (view == u"waveform")
        return 1;
    if (view == u"waterfall")
        return 2;
    return -1;
}

// Writes what options ask for from the analysis as it stands; false when any of it failed.
bool WriteResults(CMainFrame& frame, const StartOptions& options) {
    bool ok = true;
    if (!options.exportCsv.isEmpty())
        ok = WriteCsv(frame, options.exportCsv, options.bands) && ok;
    if (!options.report.isEmpty())
        ok = WriteReport(frame, options.report) && ok;
    if (!options.savePicture.isEmpty())
        ok = (g_pSpectrogram ? SaveSpectrogram(frame, options.savePicture)
                             : SavePicture(frame, options.savePicture)) &&
             ok;
    return ok;
}

// The recording of --record: made before capture starts, fed by the worker, closed after it has
// stopped; lives until the process ends (after the main frame and its worker).
std::unique_ptr<BlockRecorder> g_pRecorder;
bool g_bRecordingFailed = false; // UI thread: the recording has stopped on an error, said once

// Hands the worker the meters of --report (with the recording, if one was prepared) before
// capture starts, for the format it will record.
void AttachSinks(CMainFrame& frame, const StartOptions& options) {
    if (!options.report.isEmpty()) {
        const CaptureSession& session = frame.SoundCard();
        g_pMeters =
            std::make_unique<MeasurementSink>(session.Format()._nChannels, session.SampleRate(),
                                              frame.GetAnalysisOptions()._weighting);
        g_sinks.Add(g_pMeters.get());
    }
    frame.SoundCard().SetBlockSink(g_sinks.Empty() ? nullptr : &g_sinks);
}

// A whole file (or its span) analysed flat out: every frame averaged (mean power), peaks held.
void BeginAudioFile(CMainFrame& frame, const StartOptions& options) {
    auto source = std::make_unique<AudioFileSource>();
    if (!source->Open(options.audioFile) ||
        !source->SetSpan(options.from.value_or(0.0), options.to)) {
        SayError(source->Error());
        ExitSoon(1);
        return;
    }
    if (options.to && source->Seconds() >= 0 && *options.to > source->Seconds())
        SayNote(QStringLiteral("\"%1\" lasts %2 s: analysed up to its end")
                    .arg(source->Path())
                    .arg(source->Seconds(), 0, 'f', 3));
    AnalysisOptions analysis = frame.GetAnalysisOptions();
    analysis._averaging = AveragingMode::Whole;
    analysis._peakHold = PeakHoldMode::Infinite;
    frame.SetAnalysisOptions(analysis);
    source->SetPace(AudioFileSource::Pace::FlatOut,
                    AudioFileSource::FlatOutBlockFrames(frame.GetAnalysisOptions()));
    if (const QString note = source->Format()._strNote; !note.isEmpty())
        SayNote(note);
    frame.OpenAudioFile(std::move(source));
    if (options.view == u"waterfall" && !options.savePicture.isEmpty()) {
        // Every hop to the spectrogram, none to the display: the picture is the whole file's.
        const QMdiSubWindow* active = frame.MdiArea()->activeSubWindow();
        const QSize size = active ? active->widget()->size() : QSize();
        g_pSpectrogram = std::make_unique<WholeFileSpectrogram>(
            size.width() >= 320 && size.height() >= 200 ? size : QSize(1024, 600),
            frame.GetDisplayOptions());
        frame.SetTargetDecorator([](ScopeTarget*) { return g_pSpectrogram.get(); });
    }
    AttachSinks(frame, options);
    QObject::connect(&frame, &CMainFrame::CaptureEnded, &frame,
                     [&frame, options](CaptureSession::DeviceEvent event) {
                         if (event != CaptureSession::DeviceEvent::EndOfFile) {
                             ExitSoon(1); // the frame has said why
                             return;
                         }
                         const AudioFileSource& file = *frame.AudioFile();
                         bool ok = !file.EndedEarly(); // the frame has said so
                         if (!frame.SoundCard().Analysis().HasResult()) {
                             if (!file.EndedEarly()) // else the frame has said it
                                 SayError(QStringLiteral("\"%1\": %2 frames are too few for one "
                                                         "transform of %3 points; nothing to write")
                                              .arg(file.Path())
                                              .arg(file.FramesDelivered())
                                              .arg(frame.GetAnalysisOptions()._nPoints));
                             ExitSoon(1);
                             return;
                         }
                         ok = WriteResults(frame, options) && ok;
                         ExitSoon(ok ? 0 : 1);
                     });
    frame.OnStartStop();
    if (!frame.SoundCard().IsRecording())
        ExitSoon(1); // the reason is on stderr already
}

// Hands the worker a recording of every block to options.record.
void PrepareRecording(CMainFrame& frame, const StartOptions& options) {
    g_pRecorder = std::make_unique<BlockRecorder>();
    g_pRecorder->Prepare(options.record, frame.SoundCard().SampleRate());
    g_pRecorder->SetFailureHandler([](const QString& text) {
        QTimer::singleShot(0, qApp, [text] {
            if (!g_bRecordingFailed)
                SayError(text);
            g_bRecordingFailed = true;
        });
    });
    g_sinks.Add(g_pRecorder.get());
}

// Closes the recording after capture has stopped; false when it failed (said once).
bool FinishRecording(CMainFrame& frame) {
    if (!g_pRecorder)
        return true;
    frame.SoundCard().SetBlockSink(nullptr);
    const bool closed = g_pRecorder->Close();
    if (!closed && !g_bRecordingFailed)
        SayError(g_pRecorder->Error());
    g_bRecordingFailed = g_bRecordingFailed || !closed;
    return closed;
}

} // namespace

namespace UnattendedRun {

int ListDevices() {
    for (const QString& name : DeviceNames())
        std::fputs(qPrintable(name + u'\n'), stdout);
    return 0;
}

bool ChooseDevice(const QString& name) {
    for (const QString& listed : DeviceNames()) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0) {
            Profile::OverrideForThisRun(Settings::SoundCard, listed);
            return true;
        }
    }
    SayError(QStringLiteral("no recording device named \"%1\" (orvane --list-devices lists them)")
                 .arg(name));
    return false;
}

void ApplyRunOptions(const StartOptions& options) {
    if (options.rate)
        Profile::OverrideForThisRun(Settings::SampleRate, *options.rate);
    if (options.window)
        Profile::OverrideForThisRun(Settings::AnalysisWindow, *options.window);
    if (options.fftSize)
        Profile::OverrideForThisRun(Settings::FftSize, *options.fftSize);
    if (options.averageMs) {
        Profile::OverrideForThisRun(Settings::Averaging,
                                    static_cast<int>(AveragingMode::Exponential));
        Profile::OverrideForThisRun(Settings::AverageTimeMs, *options.averageMs);
    }
    if (options.peakHold)
        Profile::OverrideForThisRun(Settings::PeakHold, static_cast<int>(PeakHoldMode::Infinite));
    if (!options.channel.isEmpty())
        Profile::OverrideForThisRun(Settings::Channel, options.channel);
    if (options.weighting)
        Profile::OverrideForThisRun(Settings::Weighting, *options.weighting);
}

bool IsUnattended(const StartOptions& options) {
    return !options.exportCsv.isEmpty() || !options.savePicture.isEmpty() ||
           !options.record.isEmpty() || !options.report.isEmpty();
}

void QuietMessages() {
    static StderrMessageBox box;
    SetAppMessageBox(&box);
}

// The calibration of --calibration and --sensitivity over the device's stored one, for this run
// only; false (said) when the file cannot be read or nothing gives the offset.
bool ApplyCalibration(CMainFrame& frame, const StartOptions& options) {
    if (options.calibration.isEmpty() && !options.sensitivity)
        return true;
    const std::shared_ptr<const SoundLevelCalibration>& stored = frame.Measure()->Calibration();
    auto calibration = stored && frame.AudioFile() == nullptr && options.audioFile.isEmpty()
                           ? std::make_shared<SoundLevelCalibration>(*stored)
                           : std::make_shared<SoundLevelCalibration>();
    if (!options.calibration.isEmpty()) {
        std::string error;
        std::optional<CalibrationFile> file =
            CalibrationFile::Load(options.calibration.toStdString(), &error);
        if (!file) {
            SayError(QStringLiteral("the calibration file was refused: %1")
                         .arg(QString::fromStdString(error)));
            return false;
        }
        calibration->SetFile(std::move(file));
    }
    if (options.sensitivity)
        calibration->SetOffset(options.sensitivity);
    if (!calibration->IsCalibrated()) {
        SayError(QStringLiteral("--calibration needs --sensitivity DB: nothing gives this run's "
                                "offset to dB SPL (the device is not calibrated)"));
        return false;
    }
    frame.Measure()->SetRunCalibration(std::move(calibration));
    return true;
}

void Begin(CMainFrame& frame, const StartOptions& options) {
    if (const int view = ViewIndex(options.view); view >= 0)
        frame.ShowDisplay(view);
    if (!ApplyCalibration(frame, options)) {
        ExitSoon(1);
        return;
    }
    if (!options.reference.isEmpty()) {
        // Read first: a reference that cannot be read ends the run before anything is recorded.
        TraceReader::Result read =
            TraceReader::Load(std::filesystem::path(options.reference.toStdString()));
        if (!read._pTrace) {
            SayError(QString::fromStdString(read._sError));
            ExitSoon(1);
            return;
        }
        if (!read._sNote.empty())
            SayNote(QString::fromStdString(read._sNote));
        g_pReference = std::move(read._pTrace);
    }
    if (!options.audioFile.isEmpty()) {
        BeginAudioFile(frame, options);
        return;
    }
    if (!options.record.isEmpty())
        PrepareRecording(frame, options);
    AttachSinks(frame, options);
    frame.OnStartStop();
    if (!frame.SoundCard().IsRecording()) {
        // The reason is on stderr already.
        FinishRecording(frame);
        ExitSoon(1);
        return;
    }
    // The run lasts as many seconds of audio as asked, however long the stream takes to start
    // (a loaded machine may take a second or more); a source that stalls ends it late, with what
    // it gave and the reason.
    const double seconds = options.seconds.value_or(kDefaultSeconds);
    const auto wanted = static_cast<uint64_t>(std::ceil(seconds * frame.SoundCard().SampleRate()));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0)) +
                          kLateStart;
    auto* poll = new QTimer(&frame);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, &frame, [&frame, options, poll, wanted, deadline] {
        CaptureSession& session = frame.SoundCard();
        const bool cut = session.FramesReceived() < wanted;
        const bool stalled = std::chrono::steady_clock::now() >= deadline;
        const bool ended = !session.IsRecording(); // the frame has said why
        if (cut && !stalled && !ended)
            return;
        poll->stop();
        if (!ended)
            frame.OnStartStop(); // stops capture and joins the worker: the results stay still
        bool ok = FinishRecording(frame) && !g_bRecordingFailed && !(cut && ended);
        if (cut && !ended && !g_bRecordingFailed) {
            SayError(QStringLiteral("Only %1 s of the %2 s asked for came from \"%3\"; the results "
                                    "hold what came.")
                         .arg(double(session.FramesReceived()) / session.SampleRate(), 0, 'f', 2)
                         .arg(options.seconds.value_or(kDefaultSeconds))
                         .arg(session.SourceName()));
            ok = false;
        }
        ok = WriteResults(frame, options) && ok;
        QCoreApplication::exit(ok ? 0 : 1);
    });
    poll->start();
}

} // namespace UnattendedRun
