#pragma once

#include <QColor>

class QPalette;

// The colours the ribbon draws with. A gradient runs from the colour to its "...End" partner,
// top to bottom; a flat look gives both the same value.
struct RibbonColors {
    QColor tabRow; // background of the row that holds the category tabs
    QColor tabRowEnd;
    QColor activeTab; // the selected category tab; it joins the category background
    QColor tabText;   // caption of a category tab
    QColor category;  // background of the selected category (behind the panels)
    QColor categoryEnd;
    QColor panel; // background of one panel
    QColor panelEnd;
    QColor panelCaption; // background of the caption strip at the bottom of a panel
    QColor panelCaptionText;
    QColor buttonText;   // text of buttons, labels, check boxes
    QColor disabledText; // text of disabled elements
    QColor hover;        // fill behind an element under the pointer
    QColor hoverBorder;
    QColor pressed; // fill behind a pressed or checked element
    QColor pressedBorder;
    QColor applicationButton; // the round application button at the left of the tab row
    QColor applicationButtonEnd;
    QColor frame; // borders of the category area, panels and separators

    // Colours that follow palette: the window, button, highlight and text roles, no gradients.
    // What a ribbon paints with until it is given a look.
    static RibbonColors FromPalette(const QPalette& palette);
};
