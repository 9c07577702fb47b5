#include "display/ViewOScopeCtrlFreq.h"
#include "platform/core/Profile.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <climits>
#include <cmath>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 300;
constexpr double kRate = 11025.0;
const QColor kAmber(255, 201, 14);
// Bin 60 of 512 at 11025 Hz; on the whole linear axis at x = 60 * 800 / 256 = 187.5.
constexpr int kToneBin = 60;
constexpr double kToneHz = kToneBin * kRate / 512.0;

struct Scope : DisplayHarness<ViewOScopeCtrlFreq> {
    Scope() : DisplayHarness(QSize(kWidth, kHeight), nullptr) {
        record._vMagnitude[kToneBin] = 20000.0;
    }
    QPointF Widget(QPointF picture) const {
        return picture + QPointF(ctrl.contentsRect().topLeft());
    }
    void Wheel(QPointF at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF pos = Widget(at);
        QWheelEvent event(pos, ctrl.mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&ctrl, &event);
    }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF pos = Widget(at);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, ctrl.mapToGlobal(pos), button, buttons, modifiers);
        QCoreApplication::sendEvent(&ctrl, &event);
    }
    // A left-button drag from one picture point to another, in a few moves.
    void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        for (int i = 1; i <= 4; ++i)
            Mouse(QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
    }
};

// The column where the tone's area reaches highest.
int ToneColumn(const QImage& image) {
    int best = -1, bestRow = INT_MAX;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() && y < bestRow; ++y)
            if (QColor(image.pixel(x, y)) == kAmber) {
                bestRow = y;
                best = x;
                break;
            }
    return best;
}

// Where a frequency lies on a linear view of the picture's width.
double XOf(double hz, double low, double high) {
    return (hz - low) / (high - low) * kWidth;
}

} // namespace

class TestSpectrumZoom : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
    }

    // Three notches of the wheel over the tone narrow the view to 0.8^3 of its width about the
    // pointer: the tone stays under it. Home shows the classic picture again, pixel for pixel.
    void wheelZoomsAboutThePointerAndHomeResets() {
        Scope scope;
        QVERIFY(scope.Create());
        const QImage classic = scope.Frame();
        QCOMPARE(ToneColumn(classic), 187);
        QSignalSpy changed(&scope.ctrl, &ViewOScopeCtrlFreq::ViewChanged);

        scope.Wheel(QPointF(187.5, 150.0), 3);
        QCOMPARE(changed.count(), 1);
        const FrequencyView view = scope.ctrl.Options()._view;
        const double width = kRate / 2.0 * 0.512;
        QVERIFY(std::abs(view.highHz - view.lowHz - width) < 1e-6);
        QVERIFY(std::abs(view.lowHz - kToneHz * (1.0 - 0.512)) < 1e-6);
        // Drawn at once from the spectrum last shown (no new one comes while frozen or stopped),
        // and so are the next frames.
        for (const QImage& image : {scope.ctrl.Surface().Snapshot(), scope.Frame()}) {
            const int zoomed = ToneColumn(image);
            QVERIFY2(std::abs(zoomed - 187) <= 1, qPrintable(QString::number(zoomed)));
        }

        // Ctrl+wheel on the linear scale has no level to zoom.
        scope.Wheel(QPointF(187.5, 150.0), 2, Qt::ControlModifier);
        QCOMPARE(changed.count(), 1);

        scope.ctrl.setFocus();
        QTest::keyClick(&scope.ctrl, Qt::Key_Home);
        QCOMPARE(changed.count(), 2);
        QVERIFY(scope.ctrl.Options().IsClassic());
        QCOMPARE(scope.Frame(), classic);
    }

    // A drag moves the view by the pointer's way; Shift+drag zooms to the box; a double click
    // shows the whole axis.
    void dragPansAndBoxZooms() {
        Scope scope;
        QVERIFY(scope.Create());
        scope.ctrl.SetView({600.0, 1800.0}, {}); // 1.5 Hz a pixel
        QCOMPARE(ToneColumn(scope.Frame()), int(XOf(kToneHz, 600.0, 1800.0)));

        scope.Drag(QPointF(300.0, 150.0), QPointF(400.0, 170.0));
        FrequencyView view = scope.ctrl.Options()._view;
        QVERIFY(std::abs(view.lowHz - 450.0) < 1e-6 && std::abs(view.highHz - 1650.0) < 1e-6);
        QCOMPARE(ToneColumn(scope.Frame()), int(XOf(kToneHz, 450.0, 1650.0)));

        scope.Drag(QPointF(700.0, 100.0), QPointF(400.0, 200.0), Qt::ShiftModifier);
        view = scope.ctrl.Options()._view;
        QVERIFY(std::abs(view.lowHz - 1050.0) < 1e-6 && std::abs(view.highHz - 1500.0) < 1e-6);
        QCOMPARE(ToneColumn(scope.Frame()), int(XOf(kToneHz, 1050.0, 1500.0)));

        scope.Mouse(QEvent::MouseButtonDblClick, QPointF(300.0, 150.0), Qt::LeftButton);
        QVERIFY(scope.ctrl.Options()._view.IsWhole());
    }

    // The vector picture (for SVG) puts the area where its level lies on the axes: 20000 in a
    // 512-point record is 20 log10(2 x 20000 / (sqrt(512) x 32767)) dBFS, on 0 dBFS down 90 dB
    // over 290 pixels.
    void vectorPictureDrawsTheAreaOnTheAxes() {
        Scope scope;
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        scope.Frame();
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        scope.ctrl.PaintVector(painter, QSizeF(kWidth, kHeight));
        painter.end();
        const double db = 20.0 * std::log10(2.0 * 20000.0 / (std::sqrt(512.0) * 32767.0));
        const double y = -db / 90.0 * 290.0;
        QCOMPARE(QColor(image.pixel(187, int(y) + 3)), kAmber);
        QVERIFY(QColor(image.pixel(187, int(y) - 3)) != kAmber);
        QCOMPARE(QColor(image.pixel(650, 150)), QColor(0, 0, 64));
    }

    // On the dBFS scale Ctrl+wheel zooms the levels about the pointer's level.
    void ctrlWheelZoomsLevels() {
        Scope scope;
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs; // 0 dBFS down 90 dB over 290 pixels
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        scope.Wheel(QPointF(400.0, 145.0), -1, Qt::ControlModifier); // -45 dBFS; out by 1.25
        const LevelView level = scope.ctrl.Options()._level;
        QVERIFY(std::abs(level.rangeDb - 112.5) < 1e-9);
        QVERIFY(std::abs(level.topDb - (-45.0 + 0.5 * 112.5)) < 1e-9);
        QVERIFY(scope.ctrl.Options()._view.IsWhole());
    }
};

ORVANE_QTEST_MAIN(TestSpectrumZoom)
#include "SpectrumZoomTest.moc"
