/*
 * Drives the spectrum display through a harness and checks single pixels, or counts of one colour,
 * in the frames it returns. A test stores settings in the profile first, because creation loads
 * them, then creates the control, fills the record's magnitudes and asks for frames. Frames build
 * on each other: a wiping frame writes its bottom labels in white and a piled one in maroon, so
 * label colour tells the tests whether the picture was cleared. The wipe depends on a clock held
 * by the test, so no test waits for real time. The later tests cover marker lines, ribbon sliders
 * and command routing.
 */
#include "display/ViewOScopeCtrlFreq.h"
#include "markers/MarkerFile.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"
#include "tests/support/DisplayHarness.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A 512-point record gives 256 bins across this width, so a bin is 800 / 256 = 3.125 pixels wide.
// The fixed columns in the tests follow from it: bin 100 starts at 312.5, hence column 312.
constexpr int kWidth = 800;
constexpr int kHeight = 300;
const QColor kClear(0, 0, 64);
const QColor kAmber(255, 201, 14);
const QColor kWhite(255, 255, 255);
const QColor kMaroon(128, 0, 0);

// A spectrum of 800 x 300 client pixels whose UTC clock the test sets (whole seconds).
struct Scope : DisplayHarness<ViewOScopeCtrlFreq> {
    // The lambda copies the shared pointer while the base is being built, before the member takes
    // over the parameter. Both then refer to one counter, so a store through the member changes
    // the time the display reads.
    explicit Scope(RibbonBar* pRibbon = nullptr, std::shared_ptr<std::atomic<int64_t>> clock =
                                                     std::make_shared<std::atomic<int64_t>>(1000))
        : DisplayHarness(QSize(kWidth, kHeight), pRibbon, nullptr,
                         [clock] { return clock->load(); }),
          now(std::move(clock)) {}
    std::shared_ptr<std::atomic<int64_t>> now;
};

// Pixels of colour in rows [y0, y1) and columns [x0, x1).
int CountColour(const QImage& image, QColor colour, int x0, int x1, int y0, int y1) {
    int found = 0;
    // The rectangle is clipped to the image, so bounds beyond an edge count just the visible part,
    // and a null image gives 0.
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
            found += QColor(image.pixel(x, y)) == colour;
    return found;
}

// The point must lie inside the image. Building a QColor from the raw pixel ignores its alpha, so
// the result compares equal to the opaque constants above.
QColor At(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

void ClearProfile() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
              Profile::kApplication)
        .clear();
}

} // namespace

class TestSpectrumDisplay : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Settings and markers persist
    // outside the process, so without it one test's stored interval would change how the next
    // one's frames are wiped.
    void init() {
        ClearProfile();
        QFile::remove(MarkerFilePath());
    }

    void nothingIsDrawnBeforeCreation() {
        Scope scope;
        QVERIFY(scope.Frame().isNull());
    }

    void firstFrameClearsAndShowsWhiteLabels() {
        Profile::Set(Settings::RefreshInterval, 5);
        Scope scope;
        QVERIFY(scope.Create(false));
        const QImage image = scope.Frame();
        QCOMPARE(image.size(), QSize(kWidth, kHeight));
        QCOMPARE(At(image, 50, 150), kClear);
        // Magnitude 0: the area rests 10 pixels above the bottom edge.
        QCOMPARE(At(image, 50, 295), kAmber);
        QCOMPARE(At(image, 50, 285), kClear);
        // Labels centred on x = 100, at the bottom and at the top, white.
        QVERIFY(CountColour(image, kWhite, 80, 120, kHeight - 20, kHeight) > 0);
        QVERIFY(CountColour(image, kWhite, 80, 120, 0, 20) > 0);
        // No markers exist and the first frame wipes, so neither source of maroon, marker lines or
        // piled labels, may appear.
        QCOMPARE(CountColour(image, kMaroon, 0, kWidth, 0, kHeight), 0);
    }

    void framesPileUpWithMaroonLabelsUntilTheSpanEnds() {
        Profile::Set(Settings::RefreshInterval, 5);
        Scope scope;
        QVERIFY(scope.Create(false));
        // This frame does the initial wipe and leaves white labels at both edges; the next is the
        // first that can pile up.
        scope.Frame();
        const QImage piled = scope.Frame(); // same second: no wipe
        QCOMPARE(CountColour(piled, kWhite, 80, 120, kHeight - 20, kHeight), 0);
        QVERIFY(CountColour(piled, kMaroon, 80, 120, kHeight - 20, kHeight) > 0);
        QVERIFY(CountColour(piled, kWhite, 80, 120, 0, 20) > 0); // the last wipe's top labels stay

        // Four seconds after the start at 1000 is still short of the interval of 5, so this frame
        // must not wipe.
        scope.now->store(1004);
        QCOMPARE(CountColour(scope.Frame(), kWhite, 80, 120, kHeight - 20, kHeight), 0);
        scope.now->store(1005); // 5 whole seconds since construction
        QVERIFY(CountColour(scope.Frame(), kWhite, 80, 120, kHeight - 20, kHeight) > 0);
    }

    void spectraPileUpIntoAnEnvelope() {
        Profile::Set(Settings::RefreshInterval, 5);
        Scope scope;
        QVERIFY(scope.Create(false));
        // Sensitivity 128: a magnitude of 128 * 190 reaches y = 300 - 10 - 190 = 100.
        scope.record._vMagnitude.assign(512, 0.0);
        // Three equal bins make a level top around column 312, so the probes at rows 110 and 90
        // stay clear of the slopes and straddle the peak at row 100.
        for (int bin = 99; bin <= 101; ++bin)
            scope.record._vMagnitude[bin] = 128.0 * 190.0;
        const QImage first = scope.Frame();
        QCOMPARE(At(first, 312, 110), kAmber);
        QCOMPARE(At(first, 312, 90), kClear);

        scope.record._vMagnitude.assign(512, 0.0);
        const QImage second = scope.Frame();
        QCOMPARE(At(second, 312, 110), kAmber); // still there: this frame did not clear
    }

    void intervalZeroClearsEveryFrame() {
        Scope scope;
        QVERIFY(scope.Create(false));
        // Nothing is stored after the profile is cleared, so this is the default interval.
        QCOMPARE(scope.ctrl.RefreshInterval(), 0);
        scope.record._vMagnitude.assign(512, 0.0);
        scope.record._vMagnitude[100] = 128.0 * 190.0;
        scope.Frame();
        scope.record._vMagnitude[100] = 0.0;
        const QImage image = scope.Frame();
        QCOMPARE(At(image, 312, 110), kClear);
        QVERIFY(CountColour(image, kWhite, 80, 120, kHeight - 20, kHeight) > 0);
    }

    void binZeroIsNeverDrawn() {
        Scope scope;
        QVERIFY(scope.Create(false));
        scope.record._vMagnitude.assign(512, 0.0);
        scope.record._vMagnitude[0] = 1e9;
        const QImage image = scope.Frame();
        // Columns 0 to 2 lie wholly within bin 0, which ends at 3.125. The huge magnitude would
        // fill these rows if it were drawn.
        QCOMPARE(CountColour(image, kAmber, 0, 3, 100, 280), 0);
    }

    void clearScreenWipesTheNextFrame() {
        Profile::Set(Settings::RefreshInterval, 5);
        Scope scope;
        QVERIFY(scope.Create(false));
        scope.Frame();
        scope.Frame();
        // The clock stands still, so only the command can cause the wipe. It works once: the
        // following frame is white-labelled, the one after it piles up again.
        QVERIFY(scope.ctrl.OnCmdMsg(Cmd::ID_CLS, nullptr));
        QVERIFY(CountColour(scope.Frame(), kWhite, 80, 120, kHeight - 20, kHeight) > 0);
        QCOMPARE(CountColour(scope.Frame(), kWhite, 80, 120, kHeight - 20, kHeight), 0);
    }

    void markerLinesAreMaroonAtTheirBin() {
        Scope scope;
        QVERIFY(scope.Create(false));
        // 1000 Hz: bin 46, x = 143.75. The others are far away and must not wrap into the window
        // (8390608 * 512 overflows 32 bits and would land on x = 287.5).
        scope.ctrl.Markers().Assign({1000, 10'000'000, -5'000'000, 8'390'608, -8'386'608});
        const QImage image = scope.Frame();
        QCOMPARE(At(image, 143, 150), kMaroon);
        QCOMPARE(At(image, 143, 5), kMaroon); // full height
        // Equal counts for the whole row and for the strip around x = 143.75 prove that no other
        // marker left a line.
        QCOMPARE(CountColour(image, kMaroon, 0, kWidth, 150, 151),
                 CountColour(image, kMaroon, 140, 148, 150, 151));
        QVERIFY(CountColour(image, kMaroon, 140, 148, 150, 151) <= 4);
    }

    void markerLinesMatchAnAliasedThreePixelLine() {
        // Bins whose left boundary falls on every eighth of a pixel at 3.125 pixels per bin.
        const std::vector<int> bins = {0, 32, 65, 98, 131, 164, 197, 230, 255, 256};
        std::vector<int32_t> markers;
        for (const int bin : bins)
            markers.push_back((bin * 11025 + 511) / 512); // the lowest frequency of the bin
        Scope scope;
        QVERIFY(scope.Create(false));
        scope.ctrl.Markers().Assign(markers);
        const QImage image = scope.Frame();

        QImage expected(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        expected.fill(kClear);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kMaroon, 3.0, Qt::SolidLine, Qt::FlatCap));
        for (const int bin : bins)
            painter.drawLine(QPointF(bin * 3.125, 0.0), QPointF(bin * 3.125, kHeight));
        painter.end();

        for (const int y : {0, 150, kHeight - 1})
            for (int x = 0; x < kWidth; ++x)
                QVERIFY2((At(image, x, y) == kMaroon) == (At(expected, x, y) == kMaroon),
                         qPrintable(QStringLiteral("x=%1 y=%2").arg(x).arg(y)));
    }

    // Supplies the rows for the test of the same name. The slider runs backwards: position = 512 -
    // sensitivity, so 128 sits at 384.
    void creationLoadsSettingsAndPositionsSliders_data() {
        QTest::addColumn<int>("storedSensitivity"); // -1: none stored
        QTest::addColumn<int>("sensitivityPos");
        QTest::newRow("default 128") << -1 << 384;
        QTest::newRow("stored 512") << 512 << 0;
        QTest::newRow("stored 1") << 1 << 511;
    }

    void creationLoadsSettingsAndPositionsSliders() {
        QFETCH(int, storedSensitivity);
        QFETCH(int, sensitivityPos);
        if (storedSensitivity >= 0)
            Profile::Set(Settings::Sensitivity, storedSensitivity);
        Profile::Set(Settings::RefreshInterval, 7);
        // Declared before the scope, so it outlives the display that holds its pointer.
        RibbonBar ribbon;
        QVERIFY(ribbon.LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        Scope scope(&ribbon);
        QVERIFY(scope.Create(false));
        QCOMPARE(scope.ctrl.Sensitivity(), storedSensitivity >= 0 ? storedSensitivity : 128);
        QCOMPARE(scope.ctrl.RefreshInterval(), 7);
        for (RibbonElement* e : ribbon.FindByID(Cmd::ID_SLD_SENSITIVITY))
            QCOMPARE(dynamic_cast<RibbonSlider*>(e)->GetPos(), sensitivityPos);
        const auto refresh = ribbon.FindByID(Cmd::ID_SD_REFRESHINTERVAL);
        QVERIFY(!refresh.isEmpty());
        for (RibbonElement* e : refresh) {
            QCOMPARE(dynamic_cast<RibbonSlider*>(e)->GetPos(), 7);
            QCOMPARE(dynamic_cast<RibbonSlider*>(e)->GetZoomIncrement(), 1);
        }
    }

    void sliderCommandsSetAndStoreTheSettings() {
        RibbonBar ribbon;
        QVERIFY(ribbon.LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        Scope scope(&ribbon);
        QVERIFY(scope.Create(false));
        auto* sensitivity =
            dynamic_cast<RibbonSlider*>(ribbon.FindByID(Cmd::ID_SLD_SENSITIVITY).last());
        auto* refresh =
            dynamic_cast<RibbonSlider*>(ribbon.FindByID(Cmd::ID_SD_REFRESHINTERVAL).last());
        QVERIFY(sensitivity && refresh);

        struct Case {
            int pos;
            int expected;
        };
        // Position 512 would give sensitivity 0, but the result is held at 1; the other cases are
        // plain 512 - position, such as 500 to 12.
        for (const Case& c : {Case{500, 12}, Case{512, 1}, Case{0, 512}, Case{384, 128}}) {
            sensitivity->SetPos(c.pos);
            QVERIFY(scope.ctrl.OnCmdMsg(Cmd::ID_SLD_SENSITIVITY, nullptr));
            QCOMPARE(scope.ctrl.Sensitivity(), c.expected);
            QCOMPARE(Profile::Get(Settings::Sensitivity), c.expected);
        }
        // The interval slider maps directly, position to seconds, and 0 is a valid setting.
        for (const int pos : {12, 0, 30}) {
            refresh->SetPos(pos);
            QVERIFY(scope.ctrl.OnCmdMsg(Cmd::ID_SD_REFRESHINTERVAL, nullptr));
            QCOMPARE(scope.ctrl.RefreshInterval(), pos);
            QCOMPARE(Profile::Get(Settings::RefreshInterval), pos);
        }
    }

    void commandsAreHandledAndEnabled() {
        Scope scope;
        for (const int id : {Cmd::ID_SLD_SENSITIVITY, Cmd::ID_SD_REFRESHINTERVAL, Cmd::ID_CLS}) {
            // Passing a CmdUI asks for the command's state, where a null pointer in the other
            // tests carries it out. The return value says whether the display handles that id.
            CmdUI ui(id);
            QVERIFY(scope.ctrl.OnCmdMsg(id, &ui));
            QVERIFY(ui.IsEnabled());
        }
        // Add Marker is the shell's, which keeps the marker file.
        for (const int id : {int(Cmd::ID_STARTSOUND), int(Cmd::ID_ADDFRQMARKER)}) {
            CmdUI other(id);
            QVERIFY(!scope.ctrl.OnCmdMsg(id, &other));
        }
    }
};

ORVANE_QTEST_MAIN(TestSpectrumDisplay)

#include "SpectrumDisplayTest.moc"
