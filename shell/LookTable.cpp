/*
 * Turns a look command id into a complete Look and applies one to the application. LookForId picks
 * the System row, a fixed table row, or the Office 2007 row last applied; the fixed rows go
 * through Make, which derives a whole palette from seven colours and fills the ribbon from twenty.
 * Two pieces of file-level state connect the calls: the last Office 2007 scheme and the desktop's
 * style and palette. ApplyLook sets both, and it saves the desktop's values before it changes
 * anything, since they can't be read back from the application afterwards.
 */
#include "shell/LookTable.h"

#include "res/CommandIds.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <initializer_list>

namespace {

// The colours a palette is made from; every other role follows from them.
struct PaletteColors {
    // The table rows fill these by position, so the order of the fields is the order of the seven
    // values in each row.
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb text;
    QRgb button;
    QRgb highlight;
    QRgb highlightedText;
};

// Blends linearly per channel: t = 0 gives a, t = 1 gives b. Halfway between red 0xFF (255) and
// 0xD4 (212) is 233.5, about 0xE9 or 0xEA. The result is opaque.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QPalette MakePalette(const PaletteColors& c) {
    const QColor window(c.window), windowText(c.windowText), base(c.base), text(c.text),
        button(c.button), highlight(c.highlight), highlightedText(c.highlightedText);
    // The two-colour constructor derives Light, Midlight, Mid, Dark and Shadow from the button
    // colour, which keeps bevels in the style's own proportions.
    QPalette palette(button, window);
    // setColor without a group sets the role for the active, inactive and disabled groups alike,
    // so the Disabled colours further down have to come after these.
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, Mix(base, window, 0.5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, windowText);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, Mix(text, base, 0.5));
    // A pale highlight would be hard to read as link text, so the plain text colour replaces it
    // above lightness 160. The black style's 0xE8A33A has lightness (232 + 58) / 2 = 145 and stays
    // the link colour.
    palette.setColor(QPalette::Link, highlight.lightness() > 160 ? text : highlight);

    // Just over half way from the text to its background: black on 0xD4D0C8 gives a red value of
    // 212 * 0.55, about 117.
    const QColor disabledText = Mix(windowText, window, 0.55);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, Mix(text, base, 0.55));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, Mix(highlight, window, 0.5));
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    return palette;
}

// Ribbon colours in table order; see RibbonColors for what each one paints.
RibbonColors MakeRibbon(std::initializer_list<QRgb> c) {
    // Reads v[0] to v[19] without a check of its own, so the list must hold twenty values in
    // exactly this order.
    const QRgb* v = c.begin();
    RibbonColors r;
    r.tabRow = QColor(v[0]);
    r.tabRowEnd = QColor(v[1]);
    r.activeTab = QColor(v[2]);
    r.tabText = QColor(v[3]);
    r.category = QColor(v[4]);
    r.categoryEnd = QColor(v[5]);
    r.panel = QColor(v[6]);
    r.panelEnd = QColor(v[7]);
    r.panelCaption = QColor(v[8]);
    r.panelCaptionText = QColor(v[9]);
    r.buttonText = QColor(v[10]);
    r.disabledText = QColor(v[11]);
    r.hover = QColor(v[12]);
    r.hoverBorder = QColor(v[13]);
    r.pressed = QColor(v[14]);
    r.pressedBorder = QColor(v[15]);
    r.applicationButton = QColor(v[16]);
    r.applicationButtonEnd = QColor(v[17]);
    r.frame = QColor(v[18]);
    r.focusFrame = QColor(v[19]);
    return r;
}

Look Make(int id, const char* text, const char* style, const PaletteColors& palette,
          std::initializer_list<QRgb> ribbon, bool smartDocking, bool windows7Ribbon) {
    // Q_ASSERT is normally compiled out of release builds, so a new row with too few colours is
    // caught only in a debug build.
    Q_ASSERT(ribbon.size() == 20);
    Look look;
    look.id = id;
    look.text = QString::fromUtf8(text);
    look.styleName = QString::fromLatin1(style);
    look.palette = MakePalette(palette);
    look.ribbon = MakeRibbon(ribbon);
    look.smartDocking = smartDocking;
    look.windows7Ribbon = windows7Ribbon;
    return look;
}

// clang-format off
Look TableRow(int id) {
    // Each case gives the palette colours in the order of PaletteColors, then the ribbon colours
    // in the order MakeRibbon reads them, then the smart docking and Windows 7 ribbon switches.
    // The '&' in a text marks the menu mnemonic.
    switch (id) {
    case Cmd::ID_VIEW_APPLOOK_WIN_2000: // classic grey, bevelled
        return Make(id, "Windows &2000", "Windows",
            {0xD4D0C8, 0x000000, 0xFFFFFF, 0x000000, 0xD4D0C8, 0x0A246A, 0xFFFFFF},
            {0xD4D0C8, 0xD4D0C8, 0xD4D0C8, 0x000000, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8,
             0xA6A39C, 0x000000, 0x000000, 0x808080, 0xE4E2DC, 0x808080, 0xB5B1A8, 0x404040,
             0x0A246A, 0xA6CAF0, 0x808080, 0x0A246A},
            false, false);
    case Cmd::ID_VIEW_APPLOOK_OFF_XP: // light bluish grey, flat
        return Make(id, "Office &XP", "Fusion",
            {0xE6E8EE, 0x000000, 0xFFFFFF, 0x000000, 0xDCDFE7, 0x316AC5, 0xFFFFFF},
            {0xDBDEE6, 0xDBDEE6, 0xF4F5F8, 0x000000, 0xF4F5F8, 0xF4F5F8, 0xF7F8FA, 0xF7F8FA,
             0xD6DAE3, 0x303440, 0x000000, 0x9DA3B0, 0xC1D2EE, 0x316AC5, 0x98B5E2, 0x316AC5,
             0x316AC5, 0x316AC5, 0xA5ACBD, 0x316AC5},
            false, false);
    case Cmd::ID_VIEW_APPLOOK_WIN_XP: // blue tab row, beige body, orange hot tabs
        return Make(id, "&Windows XP", "Fusion",
            {0xECE9D8, 0x000000, 0xFFFFFF, 0x000000, 0xECE9D8, 0x316AC5, 0xFFFFFF},
            {0x0054E3, 0x3D95FF, 0xFCFCFE, 0xFFFFFF, 0xFCFCFE, 0xECE9D8, 0xFFFFFF, 0xF1EFE2,
             0xD6DFF7, 0x1C3F94, 0x000000, 0xACA899, 0xFFE7A2, 0xE68B2C, 0xF9C87A, 0xC56A12,
             0x3C9A3C, 0x1F7A1F, 0x919B9C, 0x316AC5},
            false, false);
    case Cmd::ID_VIEW_APPLOOK_OFF_2003: // blue gradients, orange hot and pressed
        return Make(id, "Office 200&3", "Fusion",
            {0xC3DAF9, 0x000000, 0xFFFFFF, 0x000000, 0xC3DAF9, 0x316AC5, 0xFFFFFF},
            {0x9EBEF5, 0xC3DAF9, 0xDDECFE, 0x000000, 0xDDECFE, 0x81A9E2, 0xE3EFFF, 0xC3DAF9,
             0x3E64A8, 0xFFFFFF, 0x000000, 0x7A8BA8, 0xFFF4CC, 0x000080, 0xFE8E4B, 0x000080,
             0x3B619C, 0x81A9E2, 0x3B619C, 0x000080},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_VS_2005: // grey and tan
        return Make(id, "Visual Studio 200&5", "Fusion",
            {0xE9E7DC, 0x000000, 0xFFFFFF, 0x000000, 0xE5E2D4, 0x316AC5, 0xFFFFFF},
            {0xC1BEAF, 0xE5E3D7, 0xF7F6F1, 0x000000, 0xF7F6F1, 0xE5E2D4, 0xFBFAF6, 0xECEAE0,
             0xD4D0BF, 0x3C3A32, 0x000000, 0xA7A592, 0xC1D2EE, 0x316AC5, 0x98B5E2, 0x4B4B6F,
             0x716F64, 0xA8A595, 0xA7A592, 0x316AC5},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_VS_2008: // blue grey, pale yellow hot track
        return Make(id, "Visual Studio 200&8", "Fusion",
            {0xD9DEE8, 0x000000, 0xFFFFFF, 0x000000, 0xD3D9E6, 0x3D6099, 0xFFFFFF},
            {0x8E9BBC, 0xBCC7D8, 0xF5F7FB, 0x15243E, 0xF5F7FB, 0xD8DDE9, 0xFAFBFD, 0xE1E6F0,
             0xC1C9DB, 0x2B3A55, 0x000000, 0x98A2B5, 0xFFE9A8, 0xE5C365, 0xFFD57A, 0xC2A24F,
             0x4D6082, 0x8E9BBC, 0x8591A8, 0x3D6099},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE:
        return Make(id, "Office 2007 (&Blue Style)", "Fusion",
            {0xBFDBFF, 0x15428B, 0xFFFFFF, 0x000000, 0xD6E6FA, 0x3D7BD0, 0xFFFFFF},
            {0xBFDBFF, 0xBFDBFF, 0xDBE6F4, 0x15428B, 0xDBE6F4, 0xC7D8ED, 0xDFE9F5, 0xC7D8ED,
             0xC2D9F0, 0x3E6AAA, 0x15428B, 0x8D9DB5, 0xFFE796, 0xC2A978, 0xFFB964, 0x8E8165,
             0x4B7BC3, 0xA1C1E6, 0x8DB2E3, 0x2A5CAA},
            true, false);
    // The one row with light text on a dark window, so the derived colours turn around too:
    // placeholder text is halfway between 0xF0 and 0x2F, about 0x8F. The ribbon body stays light,
    // with black button text.
    case Cmd::ID_VIEW_APPLOOK_OFF_2007_BLACK:
        return Make(id, "Office 2007 (B&lack Style)", "Fusion",
            {0x535353, 0xF0F0F0, 0x2F2F2F, 0xF0F0F0, 0x5E5E5E, 0xE8A33A, 0x000000},
            {0x0A0A0A, 0x3B3B3B, 0xEBEBEB, 0xFFFFFF, 0xEBEBEB, 0xC9C9C9, 0xEFEFEF, 0xD0D0D0,
             0x6B6B6B, 0xFFFFFF, 0x000000, 0x8C8C8C, 0xFFE796, 0xC2A978, 0xFFB964, 0x8E8165,
             0x1B1B1B, 0x6E6E6E, 0x5A5A5A, 0x9A4F00},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER:
        return Make(id, "Office 2007 (&Silver Style)", "Fusion",
            {0xD0D4DD, 0x4C535C, 0xFFFFFF, 0x000000, 0xE3E6EB, 0x7D8898, 0xFFFFFF},
            {0xD0D4DD, 0xE3E6EB, 0xF2F3F5, 0x4C535C, 0xF2F3F5, 0xDCDFE5, 0xF5F6F8, 0xDCDFE5,
             0xC8CCD5, 0x4C535C, 0x4C535C, 0x9EA4AD, 0xFFE796, 0xC2A978, 0xFFB964, 0x8E8165,
             0x8A93A3, 0xD0D4DD, 0xA4A9B3, 0x56657E},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_OFF_2007_AQUA:
        return Make(id, "Office 2007 (&Aqua Style)", "Fusion",
            {0xC4D8E2, 0x1C4E6B, 0xFFFFFF, 0x000000, 0xD8E8F0, 0x2C7FA5, 0xFFFFFF},
            {0xA9C8D9, 0xC4D8E2, 0xE6F0F5, 0x1C4E6B, 0xE6F0F5, 0xCAE0EB, 0xEBF4F8, 0xCAE0EB,
             0xB4D2E1, 0x296284, 0x1C4E6B, 0x8AA7B6, 0xFFE796, 0xC2A978, 0xFFB964, 0x8E8165,
             0x2C7FA5, 0x8CC4DC, 0x86AFC6, 0x1B6A8F},
            true, false);
    case Cmd::ID_VIEW_APPLOOK_WINDOWS_7: // light scenic ribbon, flat application button
        return Make(id, "Win&dows 7", "Fusion",
            {0xF0F0F0, 0x000000, 0xFFFFFF, 0x000000, 0xF0F0F0, 0x0078D7, 0xFFFFFF},
            {0xDFE9F5, 0xEEF3FA, 0xFFFFFF, 0x1E395B, 0xFFFFFF, 0xF3F6FB, 0xFCFDFE, 0xEEF2F8,
             0xE3EAF4, 0x3B4D66, 0x1E395B, 0x9AA5B4, 0xE5F1FB, 0xA8CAEC, 0xC4DDF5, 0x6E9CD1,
             0x1F5FA8, 0x3C7CC8, 0xB9C9DA, 0x0078D7},
            true, true);
    default:
        // An empty Look with id 0. LookForId asks only for ids that HasOwnRow accepts or for the
        // remembered scheme, so a new case needs HasOwnRow to accept its id as well.
        return {};
    }
}
// clang-format on

// The Office 2007 colour scheme that the look rows for other ids reuse: the last one applied.
// UI thread only, like everything here.
int lastOffice2007Look = Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE;

// What the desktop gave the application before the first look replaced it.
struct DesktopLook {
    // Stays false until the first ApplyLook; until then the application itself still holds the
    // desktop's values.
    bool known = false;
    QString styleName;
    QPalette palette;
};
DesktopLook desktop;

void RememberDesktop() {
    // Only the first call stores anything. Later ones would store a look applied here and lose the
    // desktop's own.
    if (desktop.known)
        return;
    desktop = {true, QApplication::style()->name(), QApplication::palette()};
}

Look SystemRow(int id) {
    Look look;
    look.id = id;
    look.text = QStringLiteral("S&ystem");
    // Before any look is applied the application is asked directly; afterwards it would answer
    // with the current look, so the remembered values are used instead.
    look.styleName = desktop.known ? desktop.styleName : QApplication::style()->name();
    look.palette = desktop.known ? desktop.palette : QApplication::palette();
    look.ribbon = RibbonColors::FromPalette(look.palette);
    look.smartDocking = true;
    look.windows7Ribbon = true; // flat, like the desktop's own widgets
    look.followsDesktop = true;
    return look;
}

bool IsOffice2007(int id) {
    // Relies on the four scheme ids being consecutive, 215 to 218.
    return id >= Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE && id <= Cmd::ID_VIEW_APPLOOK_OFF_2007_AQUA;
}

bool HasOwnRow(int id) {
    // Accepts 205..210 and 215..219. The gap 211..214 falls through to the remembered scheme in
    // LookForId, and 220 is handled there before this test.
    return (id >= Cmd::ID_VIEW_APPLOOK_WIN_2000 && id <= Cmd::ID_VIEW_APPLOOK_VS_2008) ||
           (id >= Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE && id <= Cmd::ID_VIEW_APPLOOK_WINDOWS_7);
}

} // namespace

Look LookForId(int id) {
    if (id == Cmd::ID_VIEW_APPLOOK_SYSTEM)
        return SystemRow(id);
    if (HasOwnRow(id))
        return TableRow(id);
    // With Silver (217) applied last, id 212 gets Silver's colours, id 212 and no text. Applying
    // that row leaves the remembered scheme alone, because ApplyLook tests look.id and 212 is not
    // one of the four.
    Look look = TableRow(lastOffice2007Look);
    look.id = id;
    look.text.clear();
    return look;
}

void ApplyLook(QApplication& app, const Look& look) {
    // Must come before setStyle and setPalette, which overwrite what it reads.
    RememberDesktop();
    if (IsOffice2007(look.id))
        lastOffice2007Look = look.id;
    const QString styleName = look.followsDesktop ? desktop.styleName : look.styleName;
    // Setting a style makes Qt polish every widget again, so it is skipped when the style is
    // already in use. Case is ignored because style names and factory keys are matched that way.
    const QStyle* current = app.style();
    if (!current || current->name().compare(styleName, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(styleName); // an unknown name keeps the current style
    // After the style: a change of style may put the style's standard palette in place. An
    // empty palette hands the colours back to the desktop's theme, which then keeps them up to
    // date itself.
    QApplication::setPalette(look.followsDesktop ? QPalette() : look.palette);
}
