#include "platform/ribbon/RibbonColors.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// WCAG's relative luminance of an sRGB colour.
double Luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// WCAG's least contrast for the parts of a control that show its state.
constexpr double kControlContrast = 3.0;
// Disabled text is meant to recede, but must stay legible.
constexpr double kDisabledContrast = 2.0;

} // namespace

double RibbonColors::Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RibbonColors RibbonColors::FromPalette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    const QColor windowText = palette.color(QPalette::WindowText);
    const QColor buttonText = palette.color(QPalette::ButtonText);
    const QColor highlight = palette.color(QPalette::Highlight);
    RibbonColors c;
    c.tabRow = c.tabRowEnd = window;
    c.activeTab = c.category = c.categoryEnd = button;
    c.tabText = c.panelCaptionText = windowText;
    c.buttonText = buttonText;
    c.panel = c.panelEnd = button;
    c.panelCaption = window;
    // Some themes grey disabled text out nearly to the background (Fusion's light palette: 1.6:1);
    // on the ribbon it is moved towards the text colour until it can be read.
    c.disabledText = palette.color(QPalette::Disabled, QPalette::ButtonText);
    for (int step = 1; step <= 10 && Contrast(c.disabledText, button) < kDisabledContrast; ++step)
        c.disabledText =
            Mix(palette.color(QPalette::Disabled, QPalette::ButtonText), buttonText, step / 10.0);
    // Tints rather than lighter or darker highlights, which would lose the text on a dark
    // palette: a quarter or less of the highlight leaves the button text its contrast.
    c.hover = Mix(button, highlight, 0.2);
    c.hoverBorder = highlight;
    c.pressed = Mix(button, highlight, 0.35);
    c.pressedBorder = highlight;
    c.applicationButton = c.applicationButtonEnd = highlight;
    c.frame = palette.color(QPalette::Mid);
    const bool highlightStandsOut = Contrast(highlight, button) >= kControlContrast &&
                                    Contrast(highlight, window) >= kControlContrast;
    c.focusFrame = highlightStandsOut ? highlight : buttonText;
    return c;
}
