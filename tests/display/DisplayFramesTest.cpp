// Frames of several results: a display that draws the results taken since its last frame at once
// must show exactly the picture that drawing each result as a frame of its own shows. The
// reference here draws every result with the surface's own drawing operations, following the
// displays' drawing rules step by step; the displays under test take the results one by one
// (TakeScope) and draw them in frames of several (FlushScope), writing only what changes.
//
// Idle frames: before the first result, after a resize, Clear Screen or a marker change a display
// shows its backdrop (grid, labels, markers) drawn anew at its size, and the next frame continues
// from it; the reference draws the same backdrop from the geometry.
#include "display/ViewOScopeCtrlFreq.h"
#include "display/ViewOScopeCtrlWater.h"
#include "display/ViewOscopeCtrlSineWave.h"
#include "display/geometry/GridGeometry.h"
#include "display/geometry/SpectrumClearSchedule.h"
#include "display/geometry/SpectrumGeometry.h"
#include "display/geometry/WaterfallGeometry.h"
#include "display/geometry/WaveformGeometry.h"
#include "markers/MarkerFile.h"
#include "platform/core/Profile.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

namespace {

const QColor kClear(0, 0, 64);
const QColor kAmber(255, 201, 14);
const QColor kGrey(100, 100, 100);
const QColor kWhite(255, 255, 255);
const QColor kMaroon(128, 0, 0);
constexpr int64_t kStart = 1000; // the clock at construction

QString FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first difference at (%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

// A surface of its own on which the reference draws.
struct Reference {
    Reference() : surface(nullptr, kClear) {}
    void Resize(QSize size) { surface.Resize(size, 1.0); }
    QImage Picture() const { return surface.Snapshot(); }
    DrawSurface surface;
};

void Grid(DrawSurface& s, const std::vector<int>& columns, const std::vector<int>& rows) {
    for (const int x : columns)
        s.DrawVLine(float(x), 0.0f, s.Height(), kGrey);
    for (const int y : rows)
        s.DrawHLine(0.0f, s.Width(), float(y), kGrey);
}

// One spectrum as a frame of its own: clear when the schedule says so, the amber area under the
// outline, the grid, the labels (white at the bottom and the top after a clear, maroon at the
// bottom otherwise) and the 3-pixel marker lines. Without a spectrum (m null): the idle frame, a
// clear with everything but the area.
void SpectrumFrame(Reference& r, SpectrumClearSchedule& schedule, const std::vector<double>* m,
                   int sensitivity, bool clearRequested, int interval, int64_t now,
                   const std::vector<int32_t>& markers, uint32_t rate = 11025) {
    DrawSurface& s = r.surface;
    QVERIFY(s.BeginDraw());
    const float w = s.Width(), h = s.Height();
    const uint32_t points = 512, count = 256;
    const double ppb = SpectrumGeometry::PixelsPerBin(w, points);
    const bool cleared = m == nullptr || schedule.NextFrame(clearRequested, interval, now);
    if (cleared)
        s.Clear(kClear);
    if (m != nullptr) {
        std::vector<SpectrumGeometry::Point> pts(count + 2);
        SpectrumGeometry::Outline(m->data(), count, ppb, w, h, sensitivity, pts.data());
        std::vector<QPointF> outline;
        for (uint32_t i = 0; i <= count; ++i)
            outline.emplace_back(pts[i].x, pts[i].y);
        s.FillAreaUnderPolyline(outline.data(), int(outline.size()), h, kAmber);
    }
    std::vector<int> columns, rows, labels;
    SpectrumGeometry::GridColumns(w, columns);
    SpectrumGeometry::GridRows(h, rows);
    Grid(s, columns, rows);
    SpectrumGeometry::LabelColumns(int(w), labels);
    const LabelFormat bottom{LabelFormat::Paragraph::Far}, top{LabelFormat::Paragraph::Near};
    for (const int x : labels) {
        const QString text =
            QString::number(SpectrumGeometry::LabelFrequency(x, ppb, rate, points));
        const float tw = s.TextWidth(text, bottom);
        const QRectF box(x - tw / 2.0f, 0.0f, tw, h);
        s.DrawText(text, box, cleared ? kWhite : kMaroon, bottom);
        if (cleared)
            s.DrawText(text, box, kWhite, top);
    }
    for (const int32_t f : markers) {
        const std::optional<float> x = SpectrumGeometry::MarkerX(f, rate, points, ppb);
        if (!x || !SpectrumGeometry::LineTouchesClient(*x, 3.0f, w))
            continue;
        const QPointF bar[2] = {QPointF(*x - 1.5f, 0.0), QPointF(*x + 1.5f, 0.0)};
        s.FillAreaUnderPolyline(bar, 2, h, kMaroon);
    }
    s.EndDraw();
}

// The waterfall's grid and white labels for spectra of 512 points at rate.
void WaterfallFigures(DrawSurface& s, uint32_t rate) {
    const float w = s.Width(), h = s.Height();
    Grid(s, GridGeometry::VerticalLines(w), GridGeometry::HorizontalFromBottom(h));
    for (const auto& label : WaterfallGeometry::DataLabels(w, rate, 512)) {
        const QString text = QString::fromStdString(label.text);
        const LabelFormat bottom{LabelFormat::Paragraph::Far};
        const float tw = s.TextWidth(text, bottom);
        s.DrawText(text, QRectF(QPointF(label.x - tw / 2, 0), QPointF(label.x + tw / 2, h)), kWhite,
                   bottom);
    }
}

// One waterfall result as a frame of its own: a wipe at row 0, the result's row, the figures.
// Moves row on.
void WaterfallFrame(Reference& r, const std::vector<double>& m, int& row) {
    DrawSurface& s = r.surface;
    QVERIFY(s.BeginDraw());
    const float w = s.Width(), h = s.Height();
    if (row == 0)
        s.Clear(kClear);
    const double binWidth = double(w) / 256;
    for (int i = 0; i < 256; ++i) {
        const auto& c = WaterfallGeometry::kLevelColours[WaterfallGeometry::LevelIndex(
            WaterfallGeometry::Level(m[size_t(i)], 128))];
        const WaterfallGeometry::Segment seg = WaterfallGeometry::BinSegment(i, binWidth);
        s.DrawLine(QPointF(seg.x0, row), QPointF(seg.x1, row), QColor(c.r, c.g, c.b), 1.0f);
    }
    row = WaterfallGeometry::NextRow(row, h);
    WaterfallFigures(s, 11025);
    s.EndDraw();
}

// The waveform's picture: the trace of the samples (none: no trace) under its grid.
void WaveformFrame(Reference& r, const std::vector<int16_t>* samples) {
    DrawSurface& s = r.surface;
    QVERIFY(s.BeginDraw());
    s.Clear(kClear);
    if (samples != nullptr) {
        std::vector<ScopePoint> pts(samples->size());
        WaveformGeometry::Points(samples->data(), uint32_t(samples->size()), s.Width(), s.Height(),
                                 128, pts.data());
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            s.DrawLine(QPointF(pts[i].x, pts[i].y), QPointF(pts[i + 1].x, pts[i + 1].y), kAmber,
                       1.0f);
    }
    Grid(s, GridGeometry::VerticalLines(s.Width()), GridGeometry::HorizontalFromMiddle(s.Height()));
    s.EndDraw();
}

// One step of a run: a result, or something done between two frames.
struct Step {
    enum Kind { Result, Frame, Clock, ClearScreen, Markers, Resize } kind;
    int a = 0; // Result: its shape; Clock: seconds to add; Markers: which list; Resize: width
    int b = 0; // Resize: height
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

namespace {

std::vector<double> SpectrumShape(int shape, std::mt19937& rng) {
    // Shapes: low noise, a few tall peaks reaching the top labels, a broad hump, silence.
    std::vector<double> m(512, 0.0);
    std::uniform_real_distribution<double> noise(0, 6000), tall(30000, 60000);
    for (int i = 0; i < 256; ++i) {
        switch (shape % 4) {
        case 0:
            m[size_t(i)] = noise(rng);
            break;
        case 1:
            m[size_t(i)] = i % 37 == 5 ? tall(rng) : noise(rng) / 4;
            break;
        case 2:
            m[size_t(i)] = 20000.0 * std::exp(-std::pow((i - 40 - shape * 7 % 150) / 30.0, 2));
            break;
        default:
            break;
        }
    }
    return m;
}

const std::vector<int32_t> kMarkerLists[] = {{}, {1000, 2500, 4400}, {1000, 3100}};

void ClearProfile() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
              Profile::kApplication)
        .clear();
}

// A created control of w x h client pixels; Frame draws the results taken as one frame.
template <class Ctrl> struct Hosted : DisplayHarness<Ctrl> {
    // rate: the capture's rate the display is given before its creation, as the main frame does.
    template <typename... Args>
    explicit Hosted(int w, int h, uint32_t rate, Args... args)
        : DisplayHarness<Ctrl>(QSize(w, h), args...) {
        this->ctrl.SetSampleRate(rate);
        this->Create();
    }
    void Resize(int w, int h) { DisplayHarness<Ctrl>::Resize(QSize(w, h)); }
    QImage Frame() { return this->Flush(); }
};

enum Kind { kSpectrum, kWaveform, kWaterfall };

// Runs body on a created display of this kind with w x h client pixels (the spectrum's clock
// stands still at kStart).
template <typename F> void WithDisplay(int kind, QSize size, F body, uint32_t rate = 11025) {
    const int w = size.width(), h = size.height();
    if (kind == kSpectrum) {
        Hosted<ViewOScopeCtrlFreq> display(w, h, rate, nullptr, nullptr, [] { return kStart; });
        body(display);
    } else if (kind == kWaveform) {
        Hosted<ViewOscopeCtrlSineWave> display(w, h, rate, nullptr);
        body(display);
    } else {
        Hosted<ViewOScopeCtrlWater> display(w, h, rate, nullptr);
        body(display);
    }
}

// The picture of a display without data (an idle frame), drawn by the reference at its size:
// the spectrum's cleared picture with white labels at rate and the marker lines, the waterfall's
// grid and labels at rate, the waveform's grid under the trace of samples (null: none).
void Backdrop(Reference& r, int kind, uint32_t rate, const std::vector<int32_t>& markers,
              const std::vector<int16_t>* samples = nullptr) {
    if (kind == kSpectrum) {
        SpectrumClearSchedule schedule(kStart);
        SpectrumFrame(r, schedule, nullptr, 128, false, 0, kStart, markers, rate);
    } else if (kind == kWaveform) {
        WaveformFrame(r, samples);
    } else {
        DrawSurface& s = r.surface;
        QVERIFY(s.BeginDraw());
        s.Clear(kClear);
        WaterfallFigures(s, rate);
        s.EndDraw();
    }
}

// What the window shows of the control's client area.
QImage Shown(ViewOScopeCtrl& ctrl) {
    return ctrl.grab(ctrl.contentsRect())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestDisplayFrames : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ClearProfile();
        QFile::remove(MarkerFilePath());
    }

    // Before any result a created display shows its backdrop where the geometry puts it, for
    // the capture's rate (and the spectrum's markers), in the window too;
    // new display options draw it again at once.
    void firstScreenShowsTheBackdrop_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rate");
        QTest::newRow("spectrum 800 x 300, 11025 Hz") << int(kSpectrum) << QSize(800, 300) << 11025;
        QTest::newRow("spectrum 517 x 211, 44100 Hz") << int(kSpectrum) << QSize(517, 211) << 44100;
        QTest::newRow("waveform 500 x 200") << int(kWaveform) << QSize(500, 200) << 11025;
        QTest::newRow("waterfall 640 x 200, 8000 Hz") << int(kWaterfall) << QSize(640, 200) << 8000;
        QTest::newRow("waterfall 1000 x 120, 44100 Hz")
            << int(kWaterfall) << QSize(1000, 120) << 44100;
    }
    void firstScreenShowsTheBackdrop() {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(int, rate);
        const std::vector<int32_t> markers{1000, 2500};
        WithDisplay(
            kind, size,
            [&](auto& display) {
                // The spectrum's markers, as the shell hands them over.
                if constexpr (std::is_same_v<std::decay_t<decltype(display.ctrl)>,
                                             ViewOScopeCtrlFreq>) {
                    display.ctrl.Markers().Assign(markers);
                    display.ctrl.Redraw();
                }
                Reference reference;
                reference.Resize(size);
                Backdrop(reference, kind, uint32_t(rate), markers);
                const QImage expected = reference.Picture();
                const QImage shown = display.ctrl.Surface().Snapshot();
                QVERIFY2(shown == expected, qPrintable(FirstDifference(shown, expected)));
                QVERIFY2(Shown(display.ctrl) == expected,
                         qPrintable(FirstDifference(Shown(display.ctrl), expected)));

                QVERIFY(!display.ctrl.HasShownResults()); // the backdrop is no data

                const quint64 frames = display.ctrl.Surface().PublishedFrames();
                display.ctrl.SetDisplayOptions(DisplayOptions{});
                QCOMPARE(display.ctrl.Surface().PublishedFrames(), frames + 1);
                QCOMPARE(display.ctrl.Surface().Snapshot(), expected);
            },
            uint32_t(rate));
    }

    // While stopped, Clear Screen and a change of the markers (the shell's marker dialog, which
    // redraws the spectrum after a change) put the backdrop back over a pile of spectra at once;
    // the next frame wipes (Clear Screen) or piles onto it.
    void clearScreenAndMarkersRedrawWhileStopped_data() {
        QTest::addColumn<bool>("clearScreen");             // else 2600 Hz is added
        QTest::addColumn<std::vector<int32_t>>("markers"); // before the command
        QTest::newRow("clear screen") << true << std::vector<int32_t>{1000, 3100};
        QTest::newRow("marker added") << false << std::vector<int32_t>{1000, 3100};
    }
    void clearScreenAndMarkersRedrawWhileStopped() {
        QFETCH(bool, clearScreen);
        QFETCH(std::vector<int32_t>, markers);
        Profile::Set(Settings::RefreshInterval, 30);
        Hosted<ViewOScopeCtrlFreq> display(720, 300, 11025, nullptr, nullptr,
                                           [] { return kStart; });
        display.ctrl.Markers().Assign(markers);
        std::mt19937 rng(3);
        for (int k = 0; k < 3; ++k) {
            display.record._vMagnitude = SpectrumShape(1, rng);
            display.ctrl.TakeScope(display.record);
            display.Frame();
        }
        const QImage piled = display.ctrl.Surface().Snapshot();
        QVERIFY(piled.pixelColor(50, 295) == kAmber);
        const quint64 frames = display.ctrl.Surface().PublishedFrames();

        if (clearScreen) {
            QVERIFY(display.ctrl.OnCmdMsg(Cmd::ID_CLS, nullptr));
        } else {
            display.ctrl.Markers().AddUnique(2600);
            display.ctrl.Redraw();
        }
        QCOMPARE(display.ctrl.Surface().PublishedFrames(), frames + 1);
        const std::vector<int32_t> now = display.ctrl.Markers().Values();
        Reference reference;
        reference.Resize(QSize(720, 300));
        Backdrop(reference, kSpectrum, 11025, now);
        QImage shown = display.ctrl.Surface().Snapshot();
        QVERIFY2(shown == reference.Picture(),
                 qPrintable(FirstDifference(shown, reference.Picture())));

        const std::vector<double> m = SpectrumShape(2, rng);
        display.record._vMagnitude = m;
        display.ctrl.TakeScope(display.record);
        SpectrumClearSchedule schedule(kStart);
        SpectrumFrame(reference, schedule, &m, 128, clearScreen, 30, kStart, now);
        shown = display.Frame();
        QVERIFY2(shown == reference.Picture(),
                 qPrintable(FirstDifference(shown, reference.Picture())));
    }

    // A resize between two frames: at once one picture at the new size (the old grid, labels,
    // marker lines, piled spectra and waterfall rows gone; the waveform's trace rescaled), in
    // the window too, and the next frame adds its result to that picture.
    void resizeBetweenFramesShowsOnePicture_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("spectrum narrower") << int(kSpectrum) << QSize(720, 300) << QSize(500, 260);
        QTest::newRow("spectrum larger") << int(kSpectrum) << QSize(500, 200) << QSize(810, 330);
        QTest::newRow("waterfall") << int(kWaterfall) << QSize(420, 64) << QSize(380, 90);
        QTest::newRow("waterfall larger") << int(kWaterfall) << QSize(300, 80) << QSize(700, 150);
        QTest::newRow("waveform") << int(kWaveform) << QSize(500, 200) << QSize(430, 260);
    }
    void resizeBetweenFramesShowsOnePicture() {
        QFETCH(int, kind);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        Profile::Set(Settings::RefreshInterval, 30);
        const std::vector<int32_t> markers{1000, 2500, 4400};
        std::mt19937 rng(11);
        std::vector<int16_t> samples(512);
        const auto feed = [&](auto& display, int k) {
            display.record._vMagnitude = SpectrumShape(k, rng);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t((int(i) * (k + 3) % 97 - 48) * 200);
            display.record._pSamples = samples.data();
            display.ctrl.TakeScope(display.record);
        };
        WithDisplay(kind, from, [&](auto& display) {
            if constexpr (std::is_same_v<std::decay_t<decltype(display.ctrl)>, ViewOScopeCtrlFreq>)
                display.ctrl.Markers().Assign(markers);
            for (int k = 0; k < 6; ++k) {
                feed(display, k % 3);
                display.Frame();
            }
            Reference reference;
            reference.Resize(from);
            Backdrop(reference, kind, 11025, markers);
            QVERIFY(display.ctrl.Surface().Snapshot() != reference.Picture()); // data drawn
            QVERIFY(display.ctrl.HasShownResults());

            display.Resize(to.width(), to.height());
            QCOMPARE(display.ctrl.contentsRect().size(), to);
            reference.Resize(to);
            Backdrop(reference, kind, 11025, markers, &samples);
            QImage shown = display.ctrl.Surface().Snapshot();
            QVERIFY2(shown == reference.Picture(),
                     qPrintable(FirstDifference(shown, reference.Picture())));
            QVERIFY2(Shown(display.ctrl) == reference.Picture(),
                     qPrintable(FirstDifference(Shown(display.ctrl), reference.Picture())));

            feed(display, 1);
            if (kind == kSpectrum) {
                SpectrumClearSchedule schedule(kStart);
                SpectrumFrame(reference, schedule, &display.record._vMagnitude, 128, false, 30,
                              kStart, markers);
            } else if (kind == kWaveform) {
                WaveformFrame(reference, &samples);
            } else {
                int row = 0; // the rows start again at the top
                WaterfallFrame(reference, display.record._vMagnitude, row);
            }
            shown = display.Frame();
            QVERIFY2(shown == reference.Picture(),
                     qPrintable(FirstDifference(shown, reference.Picture())));
            if constexpr (std::is_same_v<std::decay_t<decltype(display.ctrl)>, ViewOScopeCtrlWater>)
                QCOMPARE(display.ctrl.Row(), 1);
        });
    }

    void spectrumFramesEqualOneFramePerResult_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<std::vector<Step>>("steps");
        using S = Step;
        const S r0{S::Result, 0}, r1{S::Result, 1}, r2{S::Result, 2}, r3{S::Result, 3};
        const S frame{S::Frame}, tick{S::Clock, 1};
        QTest::newRow("every result clears")
            << 0 << std::vector<S>{r0, frame, r1, r2, frame, r2, r0, r1, r1, frame, r3, frame};
        QTest::newRow("piling up, timed clears inside frames")
            << 3 << std::vector<S>{r1, r0,    frame, r2,    r1,   frame, tick,  r0,   tick, r1,
                                   r2, tick,  r0,    frame, r1,   r1,    frame, tick, tick, tick,
                                   r2, frame, r0,    tick,  tick, tick,  r1,    r1,   frame};
        QTest::newRow("clear screen, markers and sizes between frames")
            << 5
            << std::vector<S>{r1,
                              frame,
                              r2,
                              r1,
                              frame,
                              S{S::ClearScreen},
                              r0,
                              r1,
                              frame,
                              S{S::Markers, 1},
                              r2,
                              frame,
                              r1,
                              frame,
                              S{S::Resize, 700, 260},
                              r0,
                              frame,
                              r1,
                              r1,
                              frame,
                              S{S::Markers, 2},
                              r2,
                              frame,
                              S{S::ClearScreen},
                              r0,
                              frame,
                              S{S::Resize, 720, 300},
                              frame,
                              r1,
                              frame};
        QTest::newRow("a clear at the end of a frame, then piling onto it")
            << 2 << std::vector<S>{r1, r2,    tick, tick, r1,   frame, r0,    r2,
                                   r1, frame, tick, r2,   tick, r1,    frame, S{S::Markers, 1},
                                   r1, frame};
    }
    void spectrumFramesEqualOneFramePerResult() {
        QFETCH(int, interval);
        QFETCH(std::vector<Step>, steps);
        Profile::Set(Settings::RefreshInterval, interval);
        auto now = std::make_shared<std::atomic<int64_t>>(kStart);
        Hosted<ViewOScopeCtrlFreq> display(720, 300, 11025, nullptr, nullptr,
                                           [now] { return now->load(); });
        Reference reference;
        reference.Resize(QSize(720, 300));
        SpectrumClearSchedule schedule(kStart);
        std::vector<int32_t> markers = kMarkerLists[1];
        display.ctrl.Markers().Assign(markers);
        bool clearRequested = true; // the first frame always clears
        std::mt19937 rng(17);
        int frames = 0;
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Result: {
                const std::vector<double> m = SpectrumShape(step.a + frames, rng);
                display.record._vMagnitude = m;
                display.ctrl.TakeScope(display.record);
                SpectrumFrame(reference, schedule, &m, 128, std::exchange(clearRequested, false),
                              interval, now->load(), markers);
                break;
            }
            case Step::Frame: {
                const QImage shown = display.Frame();
                const QImage expected = reference.Picture();
                QVERIFY2(shown == expected, qPrintable(QStringLiteral("frame %1: ").arg(frames) +
                                                       FirstDifference(shown, expected)));
                ++frames;
                break;
            }
            case Step::Clock:
                now->fetch_add(step.a);
                break;
            case Step::ClearScreen:
                // Wiped at once (an idle frame), and the next frame wipes again.
                QVERIFY(display.ctrl.OnCmdMsg(Cmd::ID_CLS, nullptr));
                SpectrumFrame(reference, schedule, nullptr, 128, false, interval, now->load(),
                              markers);
                clearRequested = true;
                break;
            case Step::Markers:
                markers = kMarkerLists[step.a];
                display.ctrl.Markers().Assign(markers);
                break;
            case Step::Resize:
                // The picture is drawn anew at the new size (an idle frame); the next frame
                // piles onto it.
                display.Resize(step.a, step.b);
                QCOMPARE(display.ctrl.contentsRect().size(), QSize(step.a, step.b));
                reference.Resize(QSize(step.a, step.b));
                SpectrumFrame(reference, schedule, nullptr, 128, false, interval, now->load(),
                              markers);
                break;
            }
        }
        QVERIFY(frames >= 4);
        // The frames really held several results of each kind: amber, white and maroon labels.
        const QImage last = display.ctrl.Surface().Snapshot();
        QVERIFY(last.pixelColor(50, last.height() - 5) == kAmber);
    }

    // The waterfall: rows of several results at once, across the wipe at the bottom and across a
    // resize, which drops the rows drawn at the old size and starts again at the top.
    void waterfallFramesEqualOneFramePerResult() {
        Hosted<ViewOScopeCtrlWater> display(420, 64, 11025, nullptr);
        Reference reference;
        reference.Resize(QSize(420, 64));
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> level(0, 40000);
        int row = 0;
        const int batches[] = {1, 7, 30, 2, 19, 41, 3, 60, 5};
        for (int b = 0; b < int(std::size(batches)); ++b) {
            if (b == 6) {
                display.Resize(380, 90);
                reference.Resize(QSize(380, 90));
                row = 0; // the first row after the resize wipes what the idle frame left
            }
            for (int k = 0; k < batches[b]; ++k) {
                std::vector<double> m(512);
                for (double& v : m)
                    v = level(rng) * (k % 3 == 0 ? 0.1 : 1.0);
                display.record._vMagnitude = m;
                display.ctrl.TakeScope(display.record);

                WaterfallFrame(reference, m, row);
            }
            const QImage shown = display.Frame();
            const QImage expected = reference.Picture();
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("batch %1: ").arg(b) +
                                                   FirstDifference(shown, expected)));
            QCOMPARE(display.ctrl.Row(), row);
        }
    }

    // The waveform: each result replaces the picture, so a frame of several shows the newest,
    // also over the trace of the frame before and after a resize.
    void waveformFrameShowsTheNewestResult() {
        Hosted<ViewOscopeCtrlSineWave> display(500, 200, 11025, nullptr);
        Reference reference;
        reference.Resize(QSize(500, 200));
        std::vector<int16_t> samples(512);
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 2) {
                display.Resize(430, 170);
                reference.Resize(QSize(430, 170));
            }
            for (int k = 0; k < 3; ++k) {
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t((int(i) * (k + 3 + frame) % 97 - 48) * (150 + 60 * k));
                display.record._pSamples = samples.data();
                display.ctrl.TakeScope(display.record);
            }
            WaveformFrame(reference, &samples);
            const quint64 before = display.ctrl.Surface().PublishedFrames();
            const QImage shown = display.Frame();
            QCOMPARE(display.ctrl.Surface().PublishedFrames(), before + 1);
            const QImage expected = reference.Picture();
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("frame %1: ").arg(frame) +
                                                   FirstDifference(shown, expected)));
        }
    }
};

ORVANE_QTEST_MAIN(TestDisplayFrames)

#include "DisplayFramesTest.moc"
