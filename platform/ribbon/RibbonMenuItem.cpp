#include "platform/ribbon/RibbonMenuItem.h"

#include "platform/ribbon/RibbonShared.h"

RibbonMenuItem::RibbonMenuItem(int id, const QString& text, const QString& strip, int smallImage,
                               QObject* parent)
    : QAction(text, parent), RibbonButton(id), _strStrip(strip) {
    // Checkable so that a command-update can mark it; the mark is the update's alone.
    setCheckable(true);
    SetImageIndex(smallImage, -1);
}

void RibbonMenuItem::SetImageIndex(int small, int large) {
    _iSmallImage = small;
    _iLargeImage = large;
    setIcon(RibbonShared::Image(_strStrip, small, false));
}
