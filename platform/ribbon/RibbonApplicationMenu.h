#pragma once

// The application menu: its large entries on the left and its bottom bar with Exit, in a
// drop-down below the application button. UI thread only.

#include "platform/ribbon/RibbonPopup.h"

class QHBoxLayout;
class QVBoxLayout;

class RibbonApplicationMenu : public RibbonPopup {
public:
    RibbonApplicationMenu(std::shared_ptr<RibbonShared> context, QWidget* parent);

    // Adds a widget (owned by the menu from then on) after the entries, or to the bottom bar.
    void AddEntry(QWidget* entry);
    void AddBottom(QWidget* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* _pEntries; // owned by the frame's layout
    QHBoxLayout* _pBottom;
};
