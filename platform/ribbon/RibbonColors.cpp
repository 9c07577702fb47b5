#include "platform/ribbon/RibbonColors.h"

#include <QPalette>

RibbonColors RibbonColors::FromPalette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::WindowText);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor frame = palette.color(QPalette::Mid);
    RibbonColors c;
    c.tabRow = c.tabRowEnd = window;
    c.activeTab = c.category = c.categoryEnd = button;
    c.tabText = c.buttonText = c.panelCaptionText = text;
    c.panel = c.panelEnd = button;
    c.panelCaption = window;
    c.disabledText = palette.color(QPalette::Disabled, QPalette::WindowText);
    c.hover = highlight.lighter(170);
    c.hoverBorder = highlight;
    c.pressed = highlight.lighter(140);
    c.pressedBorder = highlight.darker(120);
    c.applicationButton = c.applicationButtonEnd = highlight;
    c.frame = frame;
    return c;
}
