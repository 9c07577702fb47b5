#pragma once

// The application looks: one row per look command id (205..219). A look is a Qt widget style, a
// palette for the whole application, the colours the ribbon paints itself with, and the two
// frame switches that go with it. Plain data apart from ApplyLook. UI thread only.

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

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
};

struct Look {
    int id = 0;        // the look command id this row was made for (the asked id for "other")
    QString text;      // menu text with its '&' mnemonic; empty for "any other value"
    QString styleName; // QStyleFactory key: "Fusion" or "Windows"
    QPalette palette;  // the application palette
    RibbonColors ribbon;
    bool smartDocking = false;   // the frame's docking mode is smart docking
    bool windows7Ribbon = false; // the ribbon draws in its Windows 7 look (flat, no round button)
};

// The look of the table row for id. 205..210 and 215..219 have rows of their own; 211..214 and
// every other value give the Office 2007 look in the colour scheme last applied with ApplyLook
// (one of 215..218), Blue when none was; such a row keeps the asked id and has no text.
// The remembered scheme is the only state here.
Look LookForId(int id);

// Makes look the application's: its style (when that style exists) and its palette. Applying an
// Office 2007 row (215..218) makes its scheme the one that other ids reuse.
// The ribbon colours are not applied here; the owner passes look.ribbon to its ribbon.
void ApplyLook(QApplication& app, const Look& look);
