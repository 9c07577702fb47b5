#pragma once

// What every element of one ribbon shares: the colours it paints with, how it reaches its image
// strips and where it sends its commands. Created by the ribbon and shared with its elements
// (shared ownership, so an element torn down after the ribbon's own members still finds it).
// UI thread only.

#include "platform/ribbon/RibbonColors.h"

#include <QIcon>
#include <QLinearGradient>
#include <QString>

#include <functional>

struct RibbonShared {
    RibbonColors colors;
    // The flat Windows 7 look: square application button, no gradients.
    bool windows7 = false;
    // Sends command id along the command route. Set by the ribbon; elements call it when used.
    std::function<void(int id)> fire;
    // The tooltip of an element with this id and text (rich text; empty for none).
    std::function<QString(int id, const QString& text)> toolTip;

    // A vertical gradient over r from top to bottom; flat (top throughout) in the Windows 7 look.
    QLinearGradient Surface(const QRect& r, const QColor& top, const QColor& bottom) const;

    // The image at index of strip ("IDB_WRITELARGE"); null for -1 or an empty strip name.
    static QIcon Image(const QString& strip, int index, bool large);
};

// Text with its '&' mnemonic markers taken out ("E&xit" -> "Exit", "&&" -> "&").
QString RibbonPlainText(const QString& text);
