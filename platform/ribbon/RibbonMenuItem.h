#pragma once

// An entry of a ribbon menu (the "Style" looks, "New Window"): a QAction that is also a ribbon
// element, so it is found by id and enabled and checked by command-update like any other.
// Owned by its menu. Triggering it emits no command by itself; the ribbon connects triggered().
// UI thread only.

#include "platform/ribbon/RibbonElement.h"

#include <QAction>

class RibbonMenuItem : public QAction, public RibbonButton {
public:
    // strip names the image strip of the item's image (small index only; menus show no large
    // images).
    RibbonMenuItem(int id, const QString& text, const QString& strip, int smallImage,
                   QObject* parent);

    QString GetText() const override { return text(); }
    void SetText(const QString& text) override { setText(text); }
    int GetSmallImageIndex() const override { return _iSmallImage; }
    int GetLargeImageIndex() const override { return _iLargeImage; }
    void SetImageIndex(int small, int large) override;

private:
    QString _strStrip;
    int _iSmallImage = -1;
    int _iLargeImage = -1;
};
