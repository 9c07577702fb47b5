#include "shell/UnattendedRun.h"

#include "capture/DeviceDiscovery.h"
#include "display/ViewScopeFrame.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/SpectrumCsv.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "settings/Settings.h"
#include "shell/MainFrame.h"

#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

constexpr double kDefaultSeconds = 5.0;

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

bool WriteCsv(CMainFrame& frame, const QString& path) {
    const std::vector<const SpectrumAnalyser*> analyses = frame.SoundCard().Analyses();
    if (!analyses.front()->HasResult()) {
        SayError(QStringLiteral("no sound arrived: nothing to write to %1").arg(path));
        return false;
    }
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (!out || !WriteSpectrumCsv(out, analyses) || !(out.flush())) {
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
}

bool IsUnattended(const StartOptions& options) {
    return !options.exportCsv.isEmpty() || !options.savePicture.isEmpty();
}

void QuietMessages() {
    static StderrMessageBox box;
    SetAppMessageBox(&box);
}

void Begin(CMainFrame& frame, const StartOptions& options) {
    frame.OnStartStop();
    if (!frame.SoundCard().IsRecording()) {
        // The reason is on stderr already.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    const int ms = static_cast<int>(options.seconds.value_or(kDefaultSeconds) * 1000.0);
    QTimer::singleShot(ms, &frame, [&frame, options] {
        frame.OnStartStop(); // stops capture and joins the worker: the results stay still
        bool ok = true;
        if (!options.exportCsv.isEmpty())
            ok = WriteCsv(frame, options.exportCsv) && ok;
        if (!options.savePicture.isEmpty())
            ok = SavePicture(frame, options.savePicture) && ok;
        QCoreApplication::exit(ok ? 0 : 1);
    });
}

} // namespace UnattendedRun
