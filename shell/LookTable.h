#pragma once

// The application looks: one row per look command id (205..220). A look is a Qt widget style, a
// palette for the whole application, the colours the ribbon paints itself with, and the two
// frame switches that go with it. The System look (220) is the desktop's own style and palette,
// whatever they are (a dark desktop stays dark); the others replace them. Plain data apart from
// ApplyLook and the System row, which reads the application object. UI thread only.

#include "platform/ribbon/RibbonColors.h"

#include <QPalette>
#include <QString>

class QApplication;

struct Look {
    int id = 0;        // the look command id this row was made for (the asked id for "other")
    QString text;      // menu text with its '&' mnemonic; empty for "any other value"
    QString styleName; // QStyleFactory key: "Fusion" or "Windows"
    QPalette palette;  // the application palette
    RibbonColors ribbon;
    bool smartDocking = false;   // the frame's docking mode is smart docking
    bool windows7Ribbon = false; // the ribbon draws in its Windows 7 look (flat, no round button)
    // The desktop's own style and palette (styleName and palette say what they were when the
    // first look was applied); ApplyLook hands the palette back to the desktop, so that it follows
    // the desktop's later changes, and the ribbon takes its colours from that palette
    // (RibbonBar::FollowPalette; ribbon holds them as they are now).
    bool followsDesktop = false;
};

// The look of the table row for id. 205..210 and 215..220 have rows of their own; 211..214 and
// every other value give the Office 2007 look in the colour scheme last applied with ApplyLook
// (one of 215..218), Blue when none was; such a row keeps the asked id and has no text.
// The state here: the remembered scheme, and the desktop's style and palette as the first
// ApplyLook found them. The System row needs the application object.
Look LookForId(int id);

// Makes look the application's: its style (when that style exists) and its palette; for the
// System look, the desktop's style and palette. Applying an Office 2007 row (215..218) makes its
// scheme the one that other ids reuse. The first call remembers the desktop's style and palette.
// The ribbon colours are not applied here; the owner passes look.ribbon to its ribbon.
void ApplyLook(QApplication& app, const Look& look);
