/*
 * Checks the table of application looks and the ribbon's image strips by asking the real functions
 * for a look, a set of colours or an icon and measuring what comes back. LookForId gives a look as
 * plain data, and ApplyLook puts it on the running QApplication. The answer for ids without a row
 * depends on the Office 2007 scheme applied last, so the order of the tests matters. Colours are
 * judged by contrast ratio, and images by rendering them and counting their opaque pixels. The
 * helpers return values or lists of failures, and the test slots turn these into verdicts.
 */
#include "shell/LookTable.h"
#include "platform/ribbon/ImageStrip.h"
#include "res/CommandIds.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The ids with a table row of their own.
const int kListedLooks[] = {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219};

// WCAG relative luminance and contrast ratio, so that text stays readable on its background.
double Luminance(const QColor& c) {
    auto channel = [](double v) {
        // Undoes the sRGB gamma curve, with the straight part for very dark values: 0.5 becomes
        // about 0.214.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Takes the two colours in either order. Equal colours give 1, black on white (1 + 0.05) / (0 +
// 0.05) = 21.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the ratio is at least 1. The 0.05 also keeps the divisor
    // above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Compares field by field, so a colour added to RibbonColors counts here only once it is named in
// the list.
bool SameColors(const RibbonColors& a, const RibbonColors& b) {
    return a.tabRow == b.tabRow && a.tabRowEnd == b.tabRowEnd && a.activeTab == b.activeTab &&
           a.tabText == b.tabText && a.category == b.category && a.categoryEnd == b.categoryEnd &&
           a.panel == b.panel && a.panelEnd == b.panelEnd && a.panelCaption == b.panelCaption &&
           a.panelCaptionText == b.panelCaptionText && a.buttonText == b.buttonText &&
           a.disabledText == b.disabledText && a.hover == b.hover &&
           a.hoverBorder == b.hoverBorder && a.pressed == b.pressed &&
           a.pressedBorder == b.pressedBorder && a.applicationButton == b.applicationButton &&
           a.applicationButtonEnd == b.applicationButtonEnd && a.frame == b.frame;
}

// The colour pairs that must stay readable in a look, by WCAG 2 contrast: text 3:1 against its
// background (disabled text, meant to recede, 1.8:1), and 3:1 for what shows a control's state:
// the focus ring against what lies around it, the selected tab's outline against the tab row, the
// check box's outline against its panel. Returns the pairs that fail, with their contrast.
// withPalette: the look's palette is the program's to answer for (not a desktop's own).
QStringList Unreadable(const QPalette& p, const RibbonColors& r, bool withPalette = true) {
    const double full = 3.0, disabled = 1.8, control = 3.0;
    // Each row names what is drawn, so the same two colours can appear more than once: tabText on
    // tabRow stands for the text, the focus ring and the selected tab's outline. Gradients are
    // measured at both ends. If a part is drawn in another colour, its own row has to change.
    const struct {
        const char* what;
        QColor text, background;
        double minContrast;
        // Rows that leave this out get false and are checked in both modes.
        bool palette = false; // a pair of the palette alone
    } pairs[] = {
        {"window text", p.color(QPalette::WindowText), p.color(QPalette::Window), full, true},
        {"text", p.color(QPalette::Text), p.color(QPalette::Base), full, true},
        {"button text", p.color(QPalette::ButtonText), p.color(QPalette::Button), full, true},
        {"selection", p.color(QPalette::HighlightedText), p.color(QPalette::Highlight), full, true},
        {"tab text", r.tabText, r.tabRow, full},
        {"tab text at the gradient's end", r.tabText, r.tabRowEnd, full},
        {"selected tab", r.buttonText, r.activeTab, full},
        {"panel text", r.buttonText, r.panel, full},
        {"panel text at the gradient's end", r.buttonText, r.panelEnd, full},
        {"hovered text", r.buttonText, r.hover, full},
        {"pressed text", r.buttonText, r.pressed, full},
        {"panel caption", r.panelCaptionText, r.panelCaption, full},
        {"disabled text", r.disabledText, r.panel, disabled},
        {"disabled text at the gradient's end", r.disabledText, r.panelEnd, disabled},
        {"disabled window text", p.color(QPalette::Disabled, QPalette::WindowText),
         p.color(QPalette::Window), disabled, true},
        {"focus ring on a panel", r.focusFrame, r.panel, control},
        {"focus ring on a panel's gradient end", r.focusFrame, r.panelEnd, control},
        {"focus ring between panels", r.focusFrame, r.category, control},
        {"focus ring between panels, gradient end", r.focusFrame, r.categoryEnd, control},
        {"focus ring on the tab row", r.tabText, r.tabRow, control},
        {"focus ring on the tab row's gradient end", r.tabText, r.tabRowEnd, control},
        {"selected tab's outline", r.tabText, r.tabRow, control},
        {"selected tab's outline at the gradient's end", r.tabText, r.tabRowEnd, control},
        {"check box outline", r.buttonText, r.panel, control},
        {"check box outline at the gradient's end", r.buttonText, r.panelEnd, control},
    };
    // Gathers the failing pairs instead of stopping at the first, so one run shows all that is
    // wrong with a look.
    QStringList failures;
    for (const auto& pair : pairs) {
        if (pair.palette && !withPalette)
            continue;
        const double contrast = Contrast(pair.text, pair.background);
        // A contrast exactly at the minimum passes.
        if (contrast < pair.minContrast)
            failures.append(QStringLiteral("%1: contrast %2").arg(pair.what).arg(contrast));
    }
    return failures;
}

// Desktop palettes as the System look meets them: Fusion's light one, a dark one and a high
// contrast one, with the highlight a dark theme typically uses.
QList<QPair<QString, QPalette>> DesktopPalettes() {
    // The factory hands over ownership of the style. It must live until its standard palette has
    // been read in the return statement.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // The first colour is the button's, the second the window's. Qt derives the other roles from
    // these two, and the lines below replace those that matter here.
    QPalette dark(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::HighlightedText})
        dark.setColor(role, QColor(0xFC, 0xFC, 0xFC));
    dark.setColor(QPalette::Base, QColor(0x14, 0x16, 0x18));
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
    // Replaces the near-white that the loop above gave this role: dark text on the light blue
    // highlight.
    dark.setColor(QPalette::HighlightedText, QColor(0x14, 0x16, 0x18));
    // setColor without a group writes the role for all groups, so the disabled colours have to be
    // set after the loop, or it would overwrite them.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x8E, 0x92));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8A, 0x8E, 0x92));
    QPalette contrast(Qt::black, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        contrast.setColor(role, Qt::white);
    contrast.setColor(QPalette::Base, Qt::black);
    contrast.setColor(QPalette::Highlight, QColor(0xFF, 0xFF, 0x00));
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    // After the loop for the same reason as in the dark palette. Grey on black keeps disabled text
    // apart from the white of enabled text.
    contrast.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9A, 0x9A, 0x9A));
    contrast.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9A, 0x9A, 0x9A));
    return {{QStringLiteral("light"), fusion->standardPalette()},
            {QStringLiteral("dark"), dark},
            {QStringLiteral("high contrast"), contrast}};
}

// Share of the image's pixels that are at least half opaque, and their mean colour.
struct Coverage {
    // From 0 to 1.
    double opaqueShare = 0;
    // Channel means from 0 to 1, taken over the counted pixels only. They stay 0 when no pixel
    // counts.
    double red = 0, green = 0, blue = 0;
};

// Each pixel that counts weighs the same, whatever its exact alpha, so a glyph's faint antialiased
// edge does not dilute its colour.
Coverage Measure(const QPixmap& pixmap) {
    // One fixed format, so that the result does not depend on how the platform stores pixmaps.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (px.alpha() < 128)
                continue;
            ++opaque;
            c.red += px.redF();
            c.green += px.greenF();
            c.blue += px.blueF();
        }
    }
    // A fully transparent image has nothing to average, and dividing by its count would be a
    // division by zero.
    if (opaque > 0) {
        c.red /= opaque;
        c.green /= opaque;
        c.blue /= opaque;
    }
    // The cast makes this a floating-point division: 64 opaque pixels of a 16 by 16 image give
    // 0.25. An image without pixels gives 0.0 / 0, which is not a number, and a > or < test on
    // that is false.
    c.opaqueShare = double(opaque) / (image.width() * image.height());
    return c;
}

// One cell of an image strip. The index counts from 0, and large asks for the 32-pixel image
// instead of the 16-pixel one.
struct UsedImage {
    const char* strip;
    int index;
    bool large;
};

// Every image the ribbon shows, by its list and number.
const UsedImage kUsedImages[] = {
    {"IDB_BUTTONS", 40, false},   {"IDB_BUTTONS", 41, false},    {"IDB_MAIN", 0, true},
    {"IDB_MAIN", 0, false},       {"IDB_FILESMALL", 10, false},  {"IDB_FILESMALL", 15, false},
    {"IDB_FILELARGE", 14, true},  {"IDB_FILELARGE", 15, true},   {"IDB_FILELARGE", 16, true},
    {"IDB_FILELARGE", 18, true},  {"IDB_WRITESMALL", 1, false},  {"IDB_WRITESMALL", 2, false},
    {"IDB_WRITESMALL", 3, false}, {"IDB_WRITESMALL", 4, false},  {"IDB_WRITESMALL", 8, false},
    {"IDB_WRITESMALL", 9, false}, {"IDB_WRITESMALL", 10, false}, {"IDB_WRITELARGE", 3, true},
    {"IDB_WRITELARGE", 4, true},  {"IDB_WRITELARGE", 5, true},   {"IDB_WRITELARGE", 6, true},
    {"IDB_WRITELARGE", 7, true},
};

} // namespace

// Qt Test runs the slots in the order they stand here, and a slot with a _data partner once per
// row. Nothing resets the application in between, so the look one test applies is still on when
// the next begins. Keep this in mind when moving or adding a test.
class LookTableTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has chosen an Office 2007 scheme yet.
    void otherIdsStartInOffice2007Blue_data() {
        QTest::addColumn<int>("id");
        // The gap between the listed rows (211 to 214), values outside them on both sides, zero
        // and a negative id.
        for (int id : {211, 212, 213, 214, 0, -1, 204, 221, 999})
            QTest::addRow("%d", id) << id;
    }
    void otherIdsStartInOffice2007Blue() {
        QFETCH(int, id);
        // The reference the other ids are held against. This works only while no other Office 2007
        // scheme has been applied, which is why the slot has to stay first.
        const Look blue = LookForId(Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE);
        const Look look = LookForId(id);
        // The look keeps the id asked for, although its colours and style come from the Blue row.
        QCOMPARE(look.id, id);
        // An id without a row of its own has no menu text to show.
        QVERIFY(look.text.isEmpty());
        QCOMPARE(look.palette.color(QPalette::Window), blue.palette.color(QPalette::Window));
        QVERIFY(SameColors(look.ribbon, blue.ribbon));
        QCOMPARE(look.styleName, blue.styleName);
        QVERIFY(look.smartDocking);
        QVERIFY(!look.windows7Ribbon);
    }

    void tableRows_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smartDocking");
        QTest::addColumn<bool>("windows7Ribbon");
        // The ampersand marks the access key in the menu, so its place is part of the expected
        // text. The values must follow the order of the columns above.
        QTest::newRow("2000") << 205 << "Windows &2000" << false << false;
        QTest::newRow("Office XP") << 206 << "Office &XP" << false << false;
        QTest::newRow("Windows XP") << 207 << "&Windows XP" << false << false;
        QTest::newRow("2003") << 208 << "Office 200&3" << true << false;
        QTest::newRow("VS2005") << 209 << "Visual Studio 200&5" << true << false;
        QTest::newRow("VS2008") << 210 << "Visual Studio 200&8" << true << false;
        QTest::newRow("Blue") << 215 << "Office 2007 (&Blue Style)" << true << false;
        QTest::newRow("Black") << 216 << "Office 2007 (B&lack Style)" << true << false;
        QTest::newRow("Silver") << 217 << "Office 2007 (&Silver Style)" << true << false;
        QTest::newRow("Aqua") << 218 << "Office 2007 (&Aqua Style)" << true << false;
        QTest::newRow("Windows 7") << 219 << "Win&dows 7" << true << true;
    }
    void tableRows() {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(bool, smartDocking);
        QFETCH(bool, windows7Ribbon);
        const Look look = LookForId(id);
        QCOMPARE(look.id, id);
        QCOMPARE(look.text, text);
        QCOMPARE(look.smartDocking, smartDocking);
        QCOMPARE(look.windows7Ribbon, windows7Ribbon);
        // ApplyLook keeps the current style when it meets an unknown name, so a misspelt name in
        // the table would otherwise go unnoticed. Style names are compared without regard to case.
        QVERIFY2(QStyleFactory::keys().contains(look.styleName, Qt::CaseInsensitive),
                 qPrintable(look.styleName));
    }

    // Applied one after the other, so each switch of style must keep the look's palette.
    void applyGivesStyleAndPalette_data() {
        QTest::addColumn<int>("id");
        for (int id : kListedLooks)
            QTest::addRow("%d", id) << id;
        // These rows run after the listed looks. The last Office 2007 scheme applied by then is
        // 218, so 211, 212, 0 and 999 take its colours. The second 205 applies a look that is
        // already on.
        for (int id : {211, 212, 0, 999, 205, 205})
            QTest::addRow("again %d", id) << id;
    }
    void applyGivesStyleAndPalette() {
        QFETCH(int, id);
        const Look look = LookForId(id);
        ApplyLook(*qApp, look);
        QCOMPARE(QApplication::style()->name().toLower(), look.styleName.toLower());
        const QPalette applied = QApplication::palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                         QPalette::Text, QPalette::Button, QPalette::ButtonText,
                                         QPalette::Highlight, QPalette::HighlightedText}) {
            QCOMPARE(applied.color(QPalette::Active, role),
                     look.palette.color(QPalette::Active, role));
            // A palette keeps separate colours per group, so matching active colours say nothing
            // about greyed text.
            QCOMPARE(applied.color(QPalette::Disabled, role),
                     look.palette.color(QPalette::Disabled, role));
        }
    }

    // Takes a valid look and spoils only its style name. The style must stay as it was, while the
    // look's palette is still applied.
    void unknownStyleKeepsTheCurrentOne() {
        // A known look first, so that the palette compared at the end differs from the one before.
        ApplyLook(*qApp, LookForId(Cmd::ID_VIEW_APPLOOK_WIN_2000));
        const QString before = QApplication::style()->name();
        Look look = LookForId(Cmd::ID_VIEW_APPLOOK_OFF_XP);
        look.styleName = QStringLiteral("NoSuchStyle");
        ApplyLook(*qApp, look);
        QCOMPARE(QApplication::style()->name(), before);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 look.palette.color(QPalette::Window));
    }

    // The Office 2007 row for other ids follows the scheme last applied, and only 2007 schemes
    // count.
    void otherIdsFollowTheLastOffice2007Scheme() {
        // The steps build on each other. After 217, applying 219, 212 and 205 leaves the scheme at
        // 217; 216 changes it, 999 does not, and 218 and 215 each change it again.
        const struct {
            int applied;
            int schemeAfter;
        } steps[] = {
            {217, 217}, {219, 217}, {212, 217}, {205, 217},
            {216, 216}, {999, 216}, {218, 218}, {215, 215},
        };
        for (const auto& step : steps) {
            ApplyLook(*qApp, LookForId(step.applied));
            // Asked for after the step is applied. The ids in this column have rows of their own,
            // so their colours do not depend on the scheme.
            const Look expected = LookForId(step.schemeAfter);
            for (int other : {211, 214, 0, 500}) {
                const Look look = LookForId(other);
                QCOMPARE(look.palette.color(QPalette::Window),
                         expected.palette.color(QPalette::Window));
                QVERIFY(SameColors(look.ribbon, expected.ribbon));
            }
        }
    }

    void listedLooksDifferPairwise() {
        for (int a : kListedLooks) {
            for (int b : kListedLooks) {
                // Takes each pair once and no look against itself: 11 looks make 55 pairs.
                if (a >= b)
                    continue;
                const Look la = LookForId(a), lb = LookForId(b);
                const QString pair = QStringLiteral("%1 vs %2").arg(a).arg(b);
                // The window, tab row and category colours must each be unique among the listed
                // looks, so a new look needs its own value for all three.
                QVERIFY2(la.palette.color(QPalette::Window) != lb.palette.color(QPalette::Window),
                         qPrintable(pair));
                QVERIFY2(la.ribbon.tabRow != lb.ribbon.tabRow, qPrintable(pair));
                QVERIFY2(la.ribbon.category != lb.ribbon.category, qPrintable(pair));
            }
        }
    }

    void textIsReadableOnItsBackground() {
        for (int id : kListedLooks) {
            const Look look = LookForId(id);
            const QStringList failures = Unreadable(look.palette, look.ribbon);
            // A failure ends the slot, so looks further down the list are not checked in that run.
            QVERIFY2(failures.isEmpty(),
                     qPrintable(QStringLiteral("look %1: %2").arg(id).arg(failures.join("; "))));
        }
    }

    // The System look paints the ribbon from whatever palette the desktop has: light, dark or
    // high contrast, the ribbon stays as readable as in the fixed looks. (The desktop's palette
    // itself is the desktop's.)
    void systemLookIsReadableOnLightDarkAndHighContrastDesktops() {
        for (const auto& [name, palette] : DesktopPalettes()) {
            // Builds the colours straight from the palette without applying anything, so the
            // desktop the test runs on has no influence. The last argument leaves out the five
            // pairs that belong to the palette alone.
            const QStringList failures =
                Unreadable(palette, RibbonColors::FromPalette(palette), false);
            QVERIFY2(failures.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(name, failures.join("; "))));
        }
    }

    // The System look gives the application back the style and palette the desktop gave it,
    // after any other look, and says so in its row.
    void systemLookRestoresTheDesktopsStyleAndPalette() {
        ApplyLook(*qApp, LookForId(Cmd::ID_VIEW_APPLOOK_WIN_2000)); // remembers the desktop's
        const Look system = LookForId(Cmd::ID_VIEW_APPLOOK_SYSTEM);
        QCOMPARE(system.id, Cmd::ID_VIEW_APPLOOK_SYSTEM);
        QCOMPARE(system.text, QStringLiteral("S&ystem"));
        QVERIFY(system.followsDesktop);
        QVERIFY(!LookForId(Cmd::ID_VIEW_APPLOOK_WINDOWS_7).followsDesktop);
        for (int other : {Cmd::ID_VIEW_APPLOOK_OFF_2007_BLACK, Cmd::ID_VIEW_APPLOOK_WIN_2000}) {
            ApplyLook(*qApp, LookForId(other));
            // Makes sure the other look really changed the window colour. Without this, the
            // comparisons below would pass even if restoring did nothing.
            QVERIFY(QApplication::palette().color(QPalette::Window) !=
                    system.palette.color(QPalette::Window));
            ApplyLook(*qApp, system);
            QCOMPARE(QApplication::style()->name().toLower(), system.styleName.toLower());
            for (QPalette::ColorRole role :
                 {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                  QPalette::Button, QPalette::ButtonText, QPalette::Highlight})
                QCOMPARE(QApplication::palette().color(role), system.palette.color(role));
        }
        // Its ribbon colours are the desktop palette's.
        QCOMPARE(system.ribbon.tabRow, system.palette.color(QPalette::Window));
        QCOMPARE(system.ribbon.buttonText, system.palette.color(QPalette::ButtonText));
    }

    void usedImagesRenderAtOneAndTwoTimes() {
        for (const UsedImage& used : kUsedImages) {
            const QString what = QStringLiteral("%1 %2").arg(used.strip).arg(used.index);
            const QIcon icon = StripImage(QString::fromLatin1(used.strip), used.index, used.large);
            QVERIFY2(!icon.isNull(), qPrintable(what));
            // Size in logical pixels. The ratio below turns it into device pixels: 16 at 2.0 must
            // give a pixmap of 32 by 32.
            const int size = used.large ? 32 : 16;
            for (qreal ratio : {1.0, 2.0}) {
                const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
                QCOMPARE(pixmap.size(), QSize(qRound(size * ratio), qRound(size * ratio)));
                QCOMPARE(pixmap.devicePixelRatio(), ratio);
                // A real glyph covers a good part of its cell, yet not all of it.
                const Coverage c = Measure(pixmap);
                // At 16 by 16, 256 pixels, this allows 31 to 253 opaque ones. An empty cell falls
                // below the range, a cell filled to its edges above it.
                QVERIFY2(c.opaqueShare > 0.12 && c.opaqueShare < 0.99,
                         qPrintable(QStringLiteral("%1 at %2x: %3 opaque")
                                        .arg(what)
                                        .arg(ratio)
                                        .arg(c.opaqueShare)));
            }
        }
    }

    void everyIndexUpToTheHighestUsedExists() {
        // highestUsed repeats the largest index kUsedImages holds for the strip, such as 18 for
        // IDB_FILELARGE, so the two lists have to change together.
        const struct {
            const char* strip;
            int highestUsed;
        } strips[] = {{"IDB_BUTTONS", 41},   {"IDB_MAIN", 0},        {"IDB_FILESMALL", 15},
                      {"IDB_FILELARGE", 18}, {"IDB_WRITESMALL", 10}, {"IDB_WRITELARGE", 7}};
        for (const auto& s : strips) {
            const QString name = QString::fromLatin1(s.strip);
            // Indices start at 0, so a highest index of 41 needs at least 42 images.
            QVERIFY2(StripImageCount(name) > s.highestUsed, s.strip);
            for (int index = 0; index <= s.highestUsed; ++index) {
                // Also visits the cells in between that the ribbon does not use. For these it is
                // enough that something is drawn.
                const QPixmap pixmap = StripImage(name, index, false).pixmap(QSize(16, 16), 1.0);
                QVERIFY2(Measure(pixmap).opaqueShare > 0,
                         qPrintable(QStringLiteral("%1 %2").arg(s.strip).arg(index)));
            }
            // The two nearest indices outside the valid range, which runs from 0 to the count less
            // one.
            QVERIFY(StripImage(name, -1, false).isNull());
            QVERIFY(StripImage(name, StripImageCount(name), false).isNull());
        }
        // An unknown strip name is answered with a null icon and a count of 0.
        QVERIFY(StripImage(QStringLiteral("IDB_NOSUCHSTRIP"), 0, false).isNull());
        QCOMPARE(StripImageCount(QStringLiteral("IDB_NOSUCHSTRIP")), 0);
    }

    // Start and Stop must read at a glance: a green and a red glyph, from the right cells.
    void startIsGreenAndStopIsRed() {
        // The small and large strips hold the two glyphs in opposite order: Start is 9 small and 5
        // large, Stop 10 small and 4 large.
        const struct {
            const char* strip;
            int index;
            bool large;
            bool green; // else red
        } cases[] = {
            {"IDB_WRITESMALL", 9, false, true},
            {"IDB_WRITELARGE", 5, true, true},
            {"IDB_WRITESMALL", 10, false, false},
            {"IDB_WRITELARGE", 4, true, false},
        };
        for (const auto& c : cases) {
            const int size = c.large ? 32 : 16;
            const Coverage m = Measure(StripImage(QString::fromLatin1(c.strip), c.index, c.large)
                                           .pixmap(QSize(size, size), 2.0));
            const QString what = QStringLiteral("%1 %2: r %3 g %4 b %5")
                                     .arg(c.strip)
                                     .arg(c.index)
                                     .arg(m.red)
                                     .arg(m.green)
                                     .arg(m.blue);
            // Compares the mean channels of the opaque pixels. A mean green of 0.6 needs red and
            // blue below about 0.46, and a mean red of 0.9 needs green and blue below 0.5. A grey
            // glyph, with equal channels, fails either way.
            if (c.green)
                QVERIFY2(m.green > 1.3 * m.red && m.green > 1.3 * m.blue, qPrintable(what));
            else
                QVERIFY2(m.red > 1.8 * m.green && m.red > 1.8 * m.blue, qPrintable(what));
        }
    }

    void programIconRenders() {
        const QIcon icon = ProgramIcon();
        QVERIFY(!icon.isNull());
        // The fixed ratio of 1.0 below makes device pixels equal to these sizes on any screen. At
        // 64, more than 2048 of the 4096 pixels must be opaque.
        for (int size : {16, 32, 64}) {
            const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
            QCOMPARE(pixmap.size(), QSize(size, size));
            QVERIFY(Measure(pixmap).opaqueShare > 0.5);
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included after the class.
ORVANE_QTEST_MAIN(LookTableTest)
#include "LookTableTest.moc"
