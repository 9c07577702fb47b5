#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewOscopeCtrlSineWave.h"
#include "display/ViewScopeFrame.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QColor kClear(0, 0, 64);
const QColor kAmber(255, 201, 14);
const QColor kGrey(100, 100, 100);
const QColor kWhite(255, 255, 255);

// Level colours by magnitude at sensitivity 128: the steps begin at 1024 * 2^k.
const QColor kBlack(0, 0, 0), kNavy(0, 0, 128), kBlue(0, 0, 255), kGreen(0, 255, 0),
    kYellow(255, 255, 0), kOrange(255, 128, 0), kRed(255, 0, 0);

constexpr int kAbsent = -99999;

void ClearProfile() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
              Profile::kApplication)
        .clear();
}

int Stored(const IntSetting& s) {
    return Profile::GetProfileInt(s.section, s.key, kAbsent);
}

QColor At(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// Rows of the topmost and bottommost pixel of colour (-1 when none).
std::pair<int, int> RowExtent(const QImage& image, QColor colour) {
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (At(image, x, y) == colour) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

int Count(const QImage& image, QColor colour, QRect area) {
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += At(image, x, y) == colour;
    return n;
}

RibbonSlider* SensitivitySlider(RibbonBar& ribbon) {
    const QList<RibbonElement*> found = ribbon.FindByID(Cmd::ID_SLD_SENSITIVITY);
    return found.isEmpty() ? nullptr : dynamic_cast<RibbonSlider*>(found.last());
}

// The child frame of a display of this kind (0 spectrum, 1 waveform, 2 waterfall), as a row of
// the main window's display table makes it.
std::unique_ptr<ViewScopeFrame> MakeFrame(int kind, RibbonBar* pRibbon) {
    if (kind == 0)
        return std::make_unique<ViewScopeFrame>(std::make_unique<ViewOScopeCtrlFreq>(pRibbon),
                                                QStringLiteral("Orvane"));
    if (kind == 1)
        return std::make_unique<ViewScopeFrame>(std::make_unique<ViewOscopeCtrlSineWave>(pRibbon),
                                                QStringLiteral("SineWave"));
    return std::make_unique<ViewScopeFrame>(std::make_unique<ViewOScopeCtrlWater>(pRibbon),
                                            QStringLiteral("WaterFall"));
}

} // namespace

class TestDisplays : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearProfile(); }

    // ---- waveform ----

    void waveformSilenceAndGrid() {
        DisplayHarness<ViewOscopeCtrlSineWave> scope(QSize(800, 600), nullptr);
        QVERIFY(scope.Create(false));
        const QImage image = scope.Frame();
        QCOMPARE(image.size(), QSize(800, 600));
        QCOMPARE(At(image, 50, 10), kClear);
        // The flat trace lies on row 299 from x = 0 to one step short of the right edge.
        QCOMPARE(RowExtent(image, kAmber), std::make_pair(299, 299));
        QCOMPARE(At(image, 0, 299), kAmber);
        QCOMPARE(At(image, 797, 299), kAmber);
        QCOMPARE(At(image, 798, 299), kClear);
        // Grid over the trace: vertical lines at 100, 200, ..., horizontal from the middle (300).
        for (int x = 100; x < 800; x += 100) {
            QCOMPARE(At(image, x, 10), kGrey);
            QCOMPARE(At(image, x, 299), kGrey);
        }
        QCOMPARE(At(image, 0, 10), kClear);
        for (int y : {0, 100, 200, 300, 400, 500})
            QCOMPARE(At(image, 50, y), kGrey);
        QCOMPARE(At(image, 50, 301), kClear);
    }

    void waveformFullScaleDeflection() {
        DisplayHarness<ViewOscopeCtrlSineWave> scope(QSize(800, 600), nullptr);
        QVERIFY(scope.Create(false));
        scope.samples[300] = 32767;  // down to row 554
        scope.samples[420] = -32768; // up to row 43
        const QImage image = scope.Frame();
        const auto [top, bottom] = RowExtent(image, kAmber);
        QVERIFY2(top >= 43 && top <= 44, qPrintable(QString::number(top)));
        QVERIFY2(bottom >= 553 && bottom <= 554, qPrintable(QString::number(bottom)));
        // The deflections sit at the samples' x: 300 * 800 / 512 = 468.75 and 656.25.
        QVERIFY(Count(image, kAmber, QRect(466, 540, 5, 15)) > 0);
        QVERIFY(Count(image, kAmber, QRect(654, 43, 5, 15)) > 0);
    }

    void waveformSensitivityBelowOneDividesAsOne() {
        QImage expected;
        for (int stored : {1, 0, -5}) {
            Profile::Set(Settings::SensitivityWave, stored);
            DisplayHarness<ViewOscopeCtrlSineWave> scope(QSize(400, 300), nullptr);
            QVERIFY(scope.Create(false));
            QCOMPARE(scope.ctrl.Sensitivity(), stored); // kept as read
            for (int i = 0; i < 512; ++i)
                scope.samples[size_t(i)] = int16_t((i % 7) * 40 - 120);
            const QImage image = scope.Frame();
            if (expected.isNull())
                expected = image;
            QVERIFY2(image == expected, qPrintable(QString::number(stored)));
        }
        // At S = 1, a sample of 120 lies 120 rows below the zero line (149): the trace reaches
        // down to y = 269, the lower boundary of pixel row 268.
        QCOMPARE(RowExtent(expected, kAmber).second, 149 + 120 - 1);
    }

    // ---- waterfall ----

    void waterfallRowsColoursAndPersistence() {
        // Height 350: the grid rows are 350, 250, 150 and 50, so rows 0 and 1 stay visible.
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(800, 350), nullptr);
        QVERIFY(scope.Create(false));
        const double magnitudes[] = {0, 1023.99, 1024, 2048, 4096, 8192, 16384, 32768};
        const QColor colours[] = {kBlack, kBlack, kNavy, kBlue, kGreen, kYellow, kOrange, kRed};
        for (int i = 0; i < 256; ++i)
            scope.record._vMagnitude[size_t(i)] = magnitudes[i % 8];
        QImage image = scope.Frame();
        const double binWidth = 800.0 / 256;
        for (int i = 0; i < 256; ++i) {
            const int x = int(i * binWidth + binWidth / 2);
            if (x % 100 == 0)
                continue; // grid column
            QCOMPARE(At(image, x, 0), colours[i % 8]);
            QCOMPARE(At(image, x, 1), kClear);
        }
        QCOMPARE(scope.ctrl.Row(), 1);

        // The next result draws row 1 and keeps row 0.
        scope.record._vMagnitude.assign(512, 40000.0);
        const QImage first = image;
        image = scope.Frame();
        for (int x = 0; x < 800; ++x) {
            if (x % 100 == 0)
                continue;
            QCOMPARE(At(image, x, 1), kRed);
            QCOMPARE(At(image, x, 0), At(first, x, 0));
        }
        // Grid over the rows: vertical at 100, ..., horizontal counted from the bottom edge.
        QCOMPARE(At(image, 100, 0), kGrey);
        QCOMPARE(At(image, 100, 175), kGrey);
        for (int y : {50, 150, 250})
            QCOMPARE(At(image, 20, y), kGrey);
        QCOMPARE(At(image, 20, 100), kClear);

        // Rows 2..339, then the next result wipes the picture and starts on row 0 again.
        scope.record._vMagnitude.assign(512, 0.0);
        for (int row = 2; row < 340; ++row)
            image = scope.Frame();
        QCOMPARE(At(image, 20, 339), kBlack);
        QCOMPARE(At(image, 20, 340), kClear);
        QCOMPARE(At(image, 20, 1), kRed);
        QCOMPARE(scope.ctrl.Row(), 0);
        image = scope.Frame();
        QCOMPARE(At(image, 20, 0), kBlack);
        QCOMPARE(At(image, 20, 1), kClear);   // the red row is gone
        QCOMPARE(At(image, 20, 339), kClear); // so is the rest of the sweep
        QCOMPARE(scope.ctrl.Row(), 1);
    }

    void waterfallBottomRowsAndLabels() {
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(800, 300), nullptr);
        QVERIFY(scope.Create(false));
        scope.record._vMagnitude.assign(512, 40000.0);
        QImage image;
        for (int i = 0; i < 289; ++i)
            image = scope.Frame();
        // The bottom 10 rows never get a line; they keep the clear colour under the labels.
        QCOMPARE(At(image, 50, 288), kRed);
        for (int y = 290; y < 300; ++y)
            QCOMPARE(At(image, 50, y), kClear);
        // White labels along the bottom, centred on x = 0, 100, ..., none elsewhere.
        for (int x = 100; x < 800; x += 100)
            QVERIFY2(Count(image, kWhite, QRect(x - 20, 280, 40, 20)) > 10,
                     qPrintable(QString::number(x)));
        QVERIFY(Count(image, kWhite, QRect(0, 280, 10, 20)) > 0);
        QCOMPARE(Count(image, kWhite, QRect(0, 0, 800, 270)), 0);
        QCOMPARE(Count(image, kWhite, QRect(30, 280, 40, 20)), 0);
    }

    void waterfallSensitivityOne() {
        Profile::Set(Settings::SensitivityWater, 1);
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(256, 150), nullptr); // grid rows 150 and 50
        QVERIFY(scope.Create(false));
        for (int i = 0; i < 256; ++i)
            scope.record._vMagnitude[size_t(i)] = i % 2 ? 256.0 : 255.9;
        const QImage image = scope.Frame();
        QCOMPARE(At(image, 1, 0), kRed);
        QCOMPARE(At(image, 2, 0), kOrange);
    }

    void narrowWaterfallHasOneLabelAtTheLeftEdge() {
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(60, 40), nullptr);
        QVERIFY(scope.Create(false));
        const QImage image = scope.Frame();
        QCOMPARE(image.size(), QSize(60, 40));
        QVERIFY(Count(image, kWhite, QRect(0, 0, 12, 40)) > 0);
        QCOMPARE(Count(image, kWhite, QRect(12, 0, 48, 40)), 0);
        QCOMPARE(Count(image, kGrey, QRect(1, 1, 59, 38)), 0); // no vertical grid line
    }

    // ---- base ----

    void uncreatedControlLoadsAndDrawsNothing() {
        Profile::Set(Settings::SensitivityWave, 300);
        ViewOscopeCtrlSineWave ctrl(nullptr);
        ctrl.resize(200, 100);
        ctrl.show();
        QCoreApplication::processEvents();
        TestRecord transform;
        transform.Init(11025);
        const std::vector<int16_t> samples(512, 1000);
        transform.Transform(samples.data());
        ctrl.DrawScope(transform);
        QVERIFY(ctrl.Surface().Snapshot().isNull());
        QCOMPARE(ctrl.Sensitivity(), 128);
    }

    void windowShowsTheLastFrame() {
        DisplayHarness<ViewOscopeCtrlSineWave> scope(QSize(400, 300), nullptr);
        QVERIFY(scope.Create(false));
        const QImage frame = scope.Frame();
        QCoreApplication::processEvents();
        const QPoint origin = scope.ctrl.contentsRect().topLeft();
        for (int pass = 0; pass < 2; ++pass) { // painting again shows the same picture
            const QImage shown = scope.ctrl.grab().toImage();
            for (const QPoint p : {QPoint(10, 149), QPoint(100, 20), QPoint(10, 20)})
                QCOMPARE(At(shown, origin.x() + p.x(), origin.y() + p.y()),
                         At(frame, p.x(), p.y()));
        }
    }

    // Results are drawn at most once per screen refresh period (60 a second at most), all of
    // them, and no frame is drawn without a result (counted from the idle frames of creation on).
    // A result that comes in a later period than the last frame is drawn at once.
    void framesArePacedToTheScreen() {
        using Clock = ViewOScopeCtrl::Clock;
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(300, 200), nullptr);
        QVERIFY(scope.Create(false));
        const DrawSurface& surface = scope.ctrl.Surface();
        const quint64 idle = surface.PublishedFrames();
        const Clock::duration interval = scope.ctrl.FrameInterval();
        QVERIFY(interval >= std::chrono::microseconds(1000000 / 60));
        QVERIFY(!scope.ctrl.FlushScope(Clock::now()));
        QCOMPARE(surface.PublishedFrames(), idle);

        // The pacer is handed the time (the worker reads the clock): a fixed one, a third into
        // a refresh period, so that how long drawing takes on this machine plays no part.
        const Clock::time_point period = Clock::time_point(1000 * interval);
        const Clock::time_point first = period + interval / 3;
        scope.ctrl.TakeScope(scope.record);
        QVERIFY(!scope.ctrl.FlushScope(first)); // the first frame at once
        QCOMPARE(surface.PublishedFrames(), idle + 1);
        scope.ctrl.TakeScope(scope.record);
        scope.ctrl.TakeScope(scope.record);
        // Due at the start of the next period.
        const std::optional<Clock::time_point> due = scope.ctrl.FlushScope(first + interval / 3);
        QCOMPARE(due, std::optional(period + interval));
        QCOMPARE(scope.ctrl.FlushScope(*due - std::chrono::microseconds(1)), due);
        QCOMPARE(surface.PublishedFrames(), idle + 1); // not yet
        QVERIFY(!scope.ctrl.FlushScope(*due));
        QCOMPARE(surface.PublishedFrames(), idle + 2); // both results in one frame
        QCOMPARE(scope.ctrl.Row(), 3);
        QVERIFY(!scope.ctrl.FlushScope(*due + interval));
        QCOMPARE(surface.PublishedFrames(), idle + 2);
        scope.ctrl.TakeScope(scope.record);
        QVERIFY(!scope.ctrl.FlushScope(*due + 2 * interval)); // a later period: at once
        QCOMPARE(surface.PublishedFrames(), idle + 3);
    }

    // A window nobody sees (minimised, here) asks for no repaint: its frames go into the picture
    // (the waterfall's rows go on) and are painted at once when it shows again.
    void framesWhileMinimisedArePaintedWhenShown() {
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(300, 200), nullptr);
        QVERIFY(scope.Create());
        const DrawSurface& surface = scope.ctrl.Surface();
        QVERIFY(surface.OnScreen());
        scope.Frame();
        QTRY_COMPARE(surface.PaintedFrame(), surface.PublishedFrames()); // the window is painted
        scope.host.showMinimized();
        QTRY_VERIFY(!surface.OnScreen());
        const quint64 painted = surface.PaintedFrame();
        const int row = scope.ctrl.Row();
        for (int i = 0; i < 3; ++i)
            scope.Frame();
        QCoreApplication::processEvents();
        QCOMPARE(scope.ctrl.Row(), row + 3);
        QCOMPARE(surface.PaintedFrame(), painted); // no repaint was asked
        scope.host.showNormal();
        QTRY_VERIFY(surface.OnScreen());
        QTRY_COMPARE(surface.PaintedFrame(), surface.PublishedFrames());
    }

    // A spectrum nobody sees draws nothing at all (its picture is the newest result, which the
    // next frame in sight draws).
    void spectrumWhileMinimisedDrawsNothing() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(300, 200), nullptr);
        QVERIFY(scope.Create());
        const DrawSurface& surface = scope.ctrl.Surface();
        scope.host.showMinimized();
        QTRY_VERIFY(!surface.OnScreen());
        const quint64 published = surface.PublishedFrames();
        scope.record._vMagnitude[20] = 10000.0;
        scope.Frame();
        QCOMPARE(surface.PublishedFrames(), published);
        scope.host.showNormal();
        QTRY_VERIFY(surface.OnScreen());
        const QImage shown = scope.Frame();
        QCOMPARE(surface.PublishedFrames(), published + 1);
        QVERIFY(shown.pixelColor(int(20 * 300.0 / 256), 199) == ScopeRenderer::kBrushFill);
    }

    // A chosen frame rate makes the refresh periods longer; choosing one redraws nothing, as
    // the picture does not change with it (a change of scale does redraw).
    void aChosenFrameRateSpacesTheFrames() {
        using Clock = ViewOScopeCtrl::Clock;
        DisplayHarness<ViewOScopeCtrlWater> scope(QSize(300, 200), nullptr);
        QVERIFY(scope.Create(false));
        QCoreApplication::sendPostedEvents(); // the first picture
        const DrawSurface& surface = scope.ctrl.Surface();
        const quint64 before = surface.PublishedFrames();
        DisplayOptions options;
        options._nFrameRate = 10;
        scope.ctrl.SetDisplayOptions(options);
        QCOMPARE(surface.PublishedFrames(), before);
        const Clock::duration period = std::chrono::milliseconds(100);
        QCOMPARE(scope.ctrl.FrameInterval(), period);

        scope.ctrl.TakeScope(scope.record);
        QVERIFY(!scope.ctrl.FlushScope(Clock::now()));
        scope.ctrl.TakeScope(scope.record);
        const Clock::time_point now = Clock::now();
        const std::optional<Clock::time_point> due = scope.ctrl.FlushScope(now);
        QVERIFY(due && *due > now && *due <= now + period);
        QCOMPARE(due->time_since_epoch() % period, Clock::duration::zero());

        options._amplitude = AmplitudeScale::Dbfs;
        const quint64 drawn = surface.PublishedFrames();
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(surface.PublishedFrames() > drawn);
        options = {};
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.ctrl.FrameInterval() <= Clock::duration(std::chrono::microseconds(16667)));
    }

    // ---- frames ----

    void displayCommandsWhileAFrameIsActive_data() {
        QTest::addColumn<int>("kind"); // 0 spectrum, 1 waveform, 2 waterfall
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("handled");
        const int ids[] = {Cmd::ID_SLD_SENSITIVITY, Cmd::ID_SD_REFRESHINTERVAL, Cmd::ID_CLS,
                           Cmd::ID_ADDFRQMARKER};
        const char* names[] = {"spectrum", "waveform", "waterfall"};
        for (int kind = 0; kind < 3; ++kind) {
            for (int id : ids) {
                // Add Marker is the main frame's (the shell keeps the marker file).
                const bool handled =
                    id == Cmd::ID_SLD_SENSITIVITY || (kind == 0 && id != Cmd::ID_ADDFRQMARKER);
                QTest::addRow("%s %d", names[kind], id) << kind << id << handled;
            }
        }
    }
    void displayCommandsWhileAFrameIsActive() {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(bool, handled);
        RibbonBar ribbon;
        QVERIFY(ribbon.LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        const std::unique_ptr<ViewScopeFrame> frame = MakeFrame(kind, &ribbon);
        QVERIFY(frame->Create());
        // The main frame has no handler for the display commands: the route is the active frame.
        CommandRouter router([&] { return std::vector<CommandTarget*>{frame.get()}; });
        CmdUI ui(id);
        QCOMPARE(router.OnCmdMsg(id, &ui), handled);
        QCOMPARE(ui.IsEnabled(), handled);
    }

    void sensitivityCommandStoresOnlyItsOwnKey_data() {
        QTest::addColumn<bool>("water");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");
        // The slider stands at 512 - divisor: up divides by less, the picture grows.
        QTest::newRow("waveform 300") << false << 300 << 212;
        QTest::newRow("waveform left end") << false << 0 << 512;
        QTest::newRow("waterfall 495") << true << 495 << 17;
        QTest::newRow("waterfall right end") << true << 512 << 1;
    }
    void sensitivityCommandStoresOnlyItsOwnKey() {
        QFETCH(bool, water);
        QFETCH(int, position);
        QFETCH(int, expected);
        RibbonBar ribbon;
        QVERIFY(ribbon.LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        const std::unique_ptr<ViewScopeFrame> frame = MakeFrame(water ? 2 : 1, &ribbon);
        QVERIFY(frame->Create());
        RibbonSlider* slider = SensitivitySlider(ribbon);
        QVERIFY(slider);
        slider->SetPos(position);
        QVERIFY(frame->OnCmdMsg(Cmd::ID_SLD_SENSITIVITY, nullptr));
        const IntSetting& own = water ? Settings::SensitivityWater : Settings::SensitivityWave;
        const IntSetting& other = water ? Settings::SensitivityWave : Settings::SensitivityWater;
        QCOMPARE(Stored(own), expected);
        QCOMPARE(Stored(other), kAbsent);
        QCOMPARE(Stored(Settings::Sensitivity), kAbsent);
        const int held =
            water ? dynamic_cast<ViewOScopeCtrlWater&>(frame->HostedControl()).Sensitivity()
                  : dynamic_cast<ViewOscopeCtrlSineWave&>(frame->HostedControl()).Sensitivity();
        QCOMPARE(held, expected);
    }

    void creationReadsTheSettingAndPositionsTheSlider_data() {
        QTest::addColumn<bool>("water");
        QTest::addColumn<int>("stored"); // kAbsent: none
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<int>("slider");
        QTest::newRow("waveform default") << false << kAbsent << 128 << 384;
        QTest::newRow("waveform 37") << false << 37 << 37 << 475;
        QTest::newRow("waveform beyond range") << false << 700 << 700 << 0;
        QTest::newRow("waterfall below 1") << true << -4 << -4 << 512;
        QTest::newRow("waterfall 200") << true << 200 << 200 << 312;
    }
    void creationReadsTheSettingAndPositionsTheSlider() {
        QFETCH(bool, water);
        QFETCH(int, stored);
        QFETCH(int, sensitivity);
        QFETCH(int, slider);
        if (stored != kAbsent)
            Profile::Set(water ? Settings::SensitivityWater : Settings::SensitivityWave, stored);
        RibbonBar ribbon;
        QVERIFY(ribbon.LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        const std::unique_ptr<ViewScopeFrame> frame = MakeFrame(water ? 2 : 1, &ribbon);
        QVERIFY(frame->Create());
        QCOMPARE(frame->HostedControl().IsCreated(), true);
        const int held =
            water ? static_cast<ViewOScopeCtrlWater&>(frame->HostedControl()).Sensitivity()
                  : static_cast<ViewOscopeCtrlSineWave&>(frame->HostedControl()).Sensitivity();
        QCOMPARE(held, sensitivity);
        // Only the hosted control positioned the slider (a spectrum would put 512 - S): the frame
        // has no other control.
        QCOMPARE(SensitivitySlider(ribbon)->GetPos(), slider);
    }

    void frameHandsResultsToItsOwnControlOnly() {
        QMdiArea area;
        area.resize(700, 500);
        ViewScopeFrame frame(std::make_unique<ViewOScopeCtrlWater>(nullptr),
                             QStringLiteral("WaterFall"));
        area.addSubWindow(&frame);
        QVERIFY(frame.Create());
        frame.showMaximized();
        area.show();
        QCoreApplication::processEvents();
        QCOMPARE(frame.widget(), &frame.HostedControl());
        QCOMPARE(frame.focusProxy(), &frame.HostedControl());
        // The control covers the frame's client area, also after a resize.
        const QSize before = frame.HostedControl().size();
        QVERIFY(before.width() > 500);
        area.resize(600, 400);
        QCoreApplication::processEvents();
        QVERIFY(frame.HostedControl().width() < before.width());
        QCOMPARE(frame.HostedControl().geometry(), frame.contentsRect());

        TestRecord transform;
        transform.Init(11025);
        const std::vector<int16_t> samples(512, 0);
        transform.Transform(samples.data());
        frame.UpdateScope(transform);
        frame.FlushScope(ScopeTarget::Clock::time_point::max()); // as the worker's last call does
        const QImage drawn = frame.HostedControl().Surface().Snapshot();
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn.size(), frame.HostedControl().contentsRect().size());
        QCOMPARE(frame.findChildren<ViewOScopeCtrl*>().size(), 1);
        area.removeSubWindow(&frame);
    }
};

ORVANE_QTEST_MAIN(TestDisplays)

#include "DisplaysTest.moc"
