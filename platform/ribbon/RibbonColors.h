#pragma once

#include <QColor>

class QPalette;

// The colours the ribbon draws with. A gradient runs from the colour to its "...End" partner,
// top to bottom; a flat look gives both the same value.
//
// Lines that carry meaning take a text colour of the surface they stand on, so they are as
// readable as its text: the outline of the selected tab is tabText, the box of a check box is
// buttonText, and the focus ring of an element on the tab row is tabText.
struct RibbonColors {
    QColor tabRow; // background of the row that holds the category tabs
    QColor tabRowEnd;
    QColor activeTab; // the selected category tab; it joins the category background
    QColor tabText;   // caption of a category tab, and the outline of the selected one
    QColor category;  // background of the selected category (behind the panels)
    QColor categoryEnd;
    QColor panel; // background of one panel
    QColor panelEnd;
    QColor panelCaption; // background of the caption strip at the bottom of a panel
    QColor panelCaptionText;
    QColor buttonText;   // text of buttons, labels, check boxes; the box of a check box
    QColor disabledText; // text of disabled elements
    QColor hover;        // fill behind an element under the pointer
    QColor hoverBorder;
    QColor pressed; // fill behind a pressed or checked element
    QColor pressedBorder;
    QColor applicationButton; // the round application button at the left of the tab row
    QColor applicationButtonEnd;
    QColor frame; // borders of the category area, panels and separators
    // The ring around the element that has the keyboard focus, on a panel or in a drop-down
    // (the category's and the panels' backgrounds lie around it).
    QColor focusFrame;

    // Colours that follow palette: the window, button, highlight and text roles, no gradients.
    // What a ribbon paints with until it is given a look, and in the look that follows the
    // desktop. Text keeps the palette's own contrast: hover and pressed fills are the button
    // colour tinted with the highlight, disabled text is moved towards the text colour where the
    // palette greys it out below 2:1, and the focus ring is the highlight only where it stands
    // out from the button and window colours by 3:1, else the button text.
    static RibbonColors FromPalette(const QPalette& palette);

    // WCAG 2 contrast ratio of two colours, from 1 (same luminance) to 21 (black on white).
    static double Contrast(const QColor& a, const QColor& b);
};
