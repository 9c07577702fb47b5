/*
 * Gives access to the shown category's panels and tears the loaded ribbon down.
 */
#include "platform/ribbon/RibbonParts.h"

#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonPopup.h"

const QList<RibbonParts::PanelSlot>& RibbonParts::ShownPanels() const {
    // The function returns a reference, so the empty case needs a list that outlives the call.
    static const QList<PanelSlot> none;
    return categories.isEmpty() ? none : categories[activeCategory].panels;
}

void RibbonParts::Clear() {
    delete content;
    content = nullptr;
    tabRow = nullptr;
    appButton = nullptr;
    delete applicationMenu;
    applicationMenu = nullptr;
    // Popups belong to the bar, not to content, so they are deleted one by one while the slots
    // still point at them.
    for (CategorySlot& category : categories)
        for (PanelSlot& slot : category.panels)
            delete slot.popup;
    categories.clear();
    activeCategory = 0;
    tabRowFocus.clear();
    elements.clear();
    promptOf.clear();
    topKeyTips.clear();
    applicationKeyTips.clear();
}
