#pragma once

// The round (or, in the Windows 7 look, square) application button at the left of the tab row:
// the image at index 0 of its strip, or its text in bold where the strip has none. Clicking it
// opens the application menu (the ribbon connects that). UI thread only.

#include <QToolButton>

#include <memory>

struct RibbonShared;

class RibbonApplicationButton : public QToolButton {
public:
    RibbonApplicationButton(const QString& strip, std::shared_ptr<RibbonShared> context,
                            QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<RibbonShared> _pContext;
};
