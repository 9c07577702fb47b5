#include "display/ViewOScopeCtrlBands.h"
#include "platform/core/Profile.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QSettings>
#include <QtTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 300;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kPoints = 4096;
const QColor kAmber(255, 201, 14);
const QColor kGrey(100, 100, 100);
const QColor kWhite(255, 255, 255);

// The levels in dBFS of an N-point record of the sine level * sin(2 pi f t) through the Hann
// window, by a direct transform: 20 log10(2 |X[k]| / (a0 N 32767)), a0 = 1/2, so that a sine
// centred on a bin reads its level.
std::vector<double> HannToneLevels(double levelDb, double frequency) {
    const double amplitude = 32767.0 * std::pow(10.0, levelDb / 20.0);
    std::vector<double> x(kPoints);
    for (uint32_t n = 0; n < kPoints; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kPoints);
        x[n] = w * amplitude * std::sin(2 * std::numbers::pi * frequency * n / kRate + 0.3);
    }
    std::vector<double> cosTable(kPoints), sinTable(kPoints);
    for (uint32_t n = 0; n < kPoints; ++n) {
        cosTable[n] = std::cos(2 * std::numbers::pi * n / kPoints);
        sinTable[n] = std::sin(2 * std::numbers::pi * n / kPoints);
    }
    std::vector<double> levels(kPoints / 2);
    for (uint32_t k = 0; k < kPoints / 2; ++k) {
        double re = 0, im = 0;
        for (uint32_t n = 0; n < kPoints; ++n) {
            const uint32_t phase = uint32_t(uint64_t(k) * n % kPoints);
            re += x[n] * cosTable[phase];
            im -= x[n] * sinTable[phase];
        }
        const double magnitude = std::hypot(re, im) * 2.0 / (0.5 * kPoints * 32767.0);
        levels[k] = magnitude > 0 ? std::max(20 * std::log10(magnitude), -200.0) : -200.0;
    }
    return levels;
}

QColor At(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// The first row of column x in [0, below) that is amber; below when none is.
int FirstAmber(const QImage& image, int x, int below) {
    for (int y = 0; y < below; ++y)
        if (At(image, x, y) == kAmber)
            return y;
    return below;
}

// A Bands display of 800 x 300 client pixels, third-octave bands, 0 dBFS at the top, 90 dB down.
struct Bands : DisplayHarness<ViewOScopeCtrlBands> {
    Bands() : DisplayHarness(QSize(kWidth, kHeight), nullptr) {
        DisplayOptions options;
        options._iBandFraction = 3;
        ctrl.SetDisplayOptions(options);
        record._nPoints = kPoints;
        record._iSampleRate = kRate;
        record._window = WindowKind::Hann;
        record._vMagnitude.assign(kPoints / 2, 0.0);
    }
};

} // namespace

class TestBandsDisplay : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
    }

    // A -20 dBFS tone at 1 kHz: the 1 kHz band's bar (the 17th of the 31 third-octave bands from
    // 25 Hz to 20 kHz) reaches the row of -20 dBFS on the axis, and the bands two away on either
    // side stay 40 dB lower at least. With averages and held peaks the bar shows the average and
    // a white line the held peak; drawing only what changed gives the same picture as drawing it
    // whole.
    void toneDrawsItsBandToItsLevel() {
        Bands bands;
        QVERIFY(bands.Create());
        const std::vector<double> tone = HannToneLevels(-20.0, 1000.0);
        bands.record._vLevel = tone;
        QImage image = bands.Frame();

        // The floor: the lowest grey row of the last column (the gap right of the last bar).
        int floorRow = -1;
        for (int y = 0; y < kHeight; ++y)
            if (At(image, kWidth - 1, y) == kGrey)
                floorRow = y;
        QVERIFY(floorRow > kHeight / 2);
        // The row where a level's bar begins: the first whose centre lies below its y.
        const auto topRow = [&](double levelDb) {
            return int(std::ceil(floorRow * (0.0 - levelDb) / 90.0 - 0.5));
        };

        // The tallest bar and its columns.
        int tallest = -1, top = floorRow;
        for (int x = 0; x < kWidth; ++x) {
            const int y = FirstAmber(image, x, floorRow);
            if (y < top) {
                top = y;
                tallest = x;
            }
        }
        QVERIFY(tallest >= 0);
        int x0 = tallest, x1 = tallest;
        while (x0 > 0 && FirstAmber(image, x0 - 1, floorRow) == top)
            --x0;
        while (x1 + 1 < kWidth && FirstAmber(image, x1 + 1, floorRow) == top)
            ++x1;
        // The bands' slots share the width right of the level labels, where the floor line begins.
        int left = 0;
        while (At(image, left, floorRow) != kGrey)
            ++left;
        const double pitch = (kWidth - left) / 31.0;
        QCOMPARE(int((x0 + 0.5 - left) / pitch), 16);
        QVERIFY2(std::abs(top - topRow(-20.0)) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(top).arg(topRow(-20.0))));
        for (const int away : {-2, 2}) {
            const int x = int(std::lround((x0 + x1) / 2.0 + away * pitch));
            QVERIFY2(FirstAmber(image, x, floorRow) >= topRow(-60.0),
                     qPrintable(QString::number(away)));
        }

        // Averages 10 dB below the frame, peaks held 6 dB above it.
        bands.record._vAverageLevel = tone;
        bands.record._vPeakLevel = tone;
        for (size_t k = 0; k < tone.size(); ++k) {
            bands.record._vAverageLevel[k] -= 10.0;
            bands.record._vPeakLevel[k] += 6.0;
        }
        image = bands.Frame();
        const int middle = (x0 + x1) / 2;
        QVERIFY(std::abs(FirstAmber(image, middle, floorRow) - topRow(-30.0)) <= 1);
        const int peakRow = int(std::floor(floorRow * 14.0 / 90.0));
        QVERIFY(At(image, middle, peakRow) == kWhite || At(image, middle, peakRow + 1) == kWhite ||
                At(image, middle, peakRow - 1) == kWhite);
        bands.ctrl.Redraw();
        QCOMPARE(bands.ctrl.Surface().Snapshot(), image);
    }

    // A calibrated device whose 0 dBFS is 120.5 dB SPL: the grid lies at the round levels in
    // dB SPL (120 .. 40 every 10 dB), each on the row of its level in dBFS on the 90 dB axis,
    // and not on the round dBFS levels.
    void calibratedGridIsRoundInDbSpl() {
        Bands bands;
        QVERIFY(bands.Create());
        bands.record._vLevel.assign(kPoints / 2, -200.0);
        bands.record._oSplOffset = 120.5;
        const QImage image = bands.Frame();
        int floorRow = -1;
        for (int y = 0; y < kHeight; ++y)
            if (At(image, kWidth - 1, y) == kGrey)
                floorRow = y;
        QVERIFY(floorRow > kHeight / 2);
        const auto row = [&](double dbfs) { return int(std::lround(floorRow * -dbfs / 90.0)); };
        for (int spl = 120; spl >= 40; spl -= 10)
            QVERIFY2(At(image, kWidth - 1, row(spl - 120.5)) == kGrey,
                     qPrintable(QString::number(spl)));
        for (const double dbfs : {-20.0, -50.0})
            QVERIFY(At(image, kWidth - 1, row(dbfs)) != kGrey);
    }
};

ORVANE_QTEST_MAIN(TestBandsDisplay)
#include "BandsDisplayTest.moc"
