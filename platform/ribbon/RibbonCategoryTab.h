#pragma once

// The tab of a category in the tab row; the selected one (checked) joins the category area below
// and is outlined in the tab text's colour, so that it stands out from the row in every look.
// The ribbon decides which tab is checked: a click only asks for the category. UI thread only.

#include <QToolButton>

#include <memory>

struct RibbonShared;

class RibbonCategoryTab : public QToolButton {
public:
    // caption: with its '&' mnemonic markers, which the tab does not show.
    RibbonCategoryTab(const QString& caption, std::shared_ptr<RibbonShared> context,
                      QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<RibbonShared> _pContext;
};
