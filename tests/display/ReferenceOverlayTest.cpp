#include "display/ReferenceOverlay.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "display/geometry/Contrast.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QtTest>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 300;

QColor ToColor(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// The rows of column x in colour.
std::vector<int> RowsIn(const QImage& image, int x, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (QColor(image.pixel(x, y)) == colour)
            rows.push_back(y);
    return rows;
}

} // namespace

class TestReferenceOverlay : public QObject {
    Q_OBJECT
private slots:
    // Every reference colour and the target's read on the display's background (WCAG 2 text
    // contrast) and stay apart from the channels' colours and from one another.
    void coloursReadAndStayApart() {
        std::vector<Rgb> ours(std::begin(Contrast::kReferenceColours),
                              std::end(Contrast::kReferenceColours));
        ours.push_back(Contrast::kTargetColour);
        QCOMPARE(std::size(Contrast::kReferenceColours), ReferenceOverlay::kMostShown);
        const auto distance = [](Rgb a, Rgb b) {
            return std::hypot(double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b);
        };
        for (size_t i = 0; i < ours.size(); ++i) {
            QVERIFY(Contrast::Ratio(ours[i], Contrast::kDisplayBackground) >=
                    Contrast::kReadableRatio);
            for (const Rgb channel : Contrast::kChannelColours)
                QVERIFY2(distance(ours[i], channel) >= 50.0, qPrintable(QString::number(i)));
            for (size_t j = 0; j < i; ++j)
                QVERIFY(distance(ours[i], ours[j]) >= 50.0);
        }
    }

    // A reference made at 22050 Hz, flat at -30 dBFS from 100 Hz to 5 kHz, on a spectrum of 11025
    // Hz (linear axis to 5512.5 Hz, dBFS from 0 over 60 dB): drawn where its own frequencies lie,
    // at its own level, and nowhere above 5 kHz, where it has no level (it is not stretched or
    // resampled onto the live bins).
    void referenceIsDrawnAtItsOwnFrequencies() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 60.0;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        std::vector<double> hz, levels;
        for (double f = 100.0; f <= 5000.0; f += 22050.0 / 1024.0) {
            hz.push_back(f);
            levels.push_back(-30.0);
        }
        TraceFacts facts;
        facts._dSampleRate = 22050.0;
        facts._nPoints = 2048;
        auto overlay = std::make_shared<ReferenceOverlay>();
        const QColor colour = ToColor(Contrast::kReferenceColours[2]);
        overlay->references.push_back(
            {Trace::Make("flat", hz, levels, {}, facts, nullptr), colour});
        scope.ctrl.SetReferences(overlay);
        const QImage picture = scope.Frame();

        // y = (top - level) / range * (height - 10); x = f / 5512.5 * width.
        const double y = 30.0 / 60.0 * (kHeight - 10);
        for (const double f : {200.0, 1000.0, 3000.0, 4900.0}) {
            const int x = int(f / 5512.5 * kWidth);
            const std::vector<int> rows = RowsIn(picture, x, colour);
            QVERIFY2(!rows.empty() && std::abs(rows.front() - y) <= 1.0 &&
                         std::abs(rows.back() - y) <= 1.0,
                     qPrintable(QStringLiteral("%1 Hz").arg(f)));
        }
        // Its legend entry, in its colour, takes the top right corner.
        for (const double f : {5100.0, 5400.0})
            for (const int row : RowsIn(picture, int(f / 5512.5 * kWidth), colour))
                QVERIFY2(row < 30, qPrintable(QStringLiteral("%1 Hz, row %2").arg(f).arg(row)));
    }

    // The target drawn as a trace: pink falls 3.01 dB an octave through its offset at 1 kHz.
    void pinkTargetFallsThreeDecibelsAnOctave() {
        DisplayHarness<ViewOScopeCtrlFreq> scope(QSize(kWidth, kHeight), nullptr);
        DisplayOptions options;
        options._amplitude = AmplitudeScale::Dbfs;
        options._dRangeDb = 60.0;
        scope.ctrl.SetDisplayOptions(options);
        QVERIFY(scope.Create());
        auto overlay = std::make_shared<ReferenceOverlay>();
        overlay->target = TargetCurve::Pink(-20.0);
        overlay->targetColour = ToColor(Contrast::kTargetColour);
        scope.ctrl.SetReferences(overlay);
        const QImage picture = scope.Frame();
        for (const double f : {500.0, 1000.0, 4000.0}) {
            const double level = -20.0 - 10.0 * std::log10(f / 1000.0);
            const double y = -level / 60.0 * (kHeight - 10);
            // The column whose centre lies at f.
            const int x = int(std::floor(f / 5512.5 * kWidth));
            const std::vector<int> rows = RowsIn(picture, x, overlay->targetColour);
            QVERIFY2(!rows.empty() && rows.front() <= y + 1.0 && rows.back() >= y - 1.0,
                     qPrintable(QStringLiteral("%1 Hz").arg(f)));
        }
    }
};

ORVANE_QTEST_MAIN(TestReferenceOverlay)

#include "ReferenceOverlayTest.moc"
