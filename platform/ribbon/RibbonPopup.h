#pragma once

// A drop-down of the ribbon's own, painted like the category area: the application menu or a
// collapsed panel. Tells its owner when it closes, however it was closed. UI thread only.

#include <QFrame>

#include <functional>
#include <memory>

struct RibbonShared;

class RibbonPopup : public QFrame {
public:
    RibbonPopup(std::shared_ptr<RibbonShared> context, QWidget* parent);

    // Called whenever the popup hides.
    std::function<void()> onHidden;

    // Shows the popup below anchor, kept on anchor's screen.
    void ShowBelow(QWidget* anchor);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    std::shared_ptr<RibbonShared> _pContext;
};
