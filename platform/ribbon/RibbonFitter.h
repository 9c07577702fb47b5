#pragma once

// Fits the shown category's panels to the ribbon's width. When the ribbon is narrower than its
// panels need, they take smaller forms from the right: first their large buttons are drawn small,
// then each panel collapses into one button that opens it as a drop-down. UI thread only.

#include "platform/ribbon/RibbonParts.h"

class RibbonFitter {
public:
    // parts: the loaded ribbon; must outlive this object.
    explicit RibbonFitter(RibbonParts& parts) : _parts(parts) {}

    // The widest of the category rows with every panel in form, margins included: the ribbon
    // asks for room for whichever category is shown, so that choosing another never needs a
    // wider window.
    int WidestRow(RibbonParts::Form form) const;

    // Chooses the forms of the shown category's panels for width (logical pixels): the steps a
    // narrowing ribbon takes are every panel from the right drawn small (where that is
    // narrower), then every panel from the right collapsed; the first step that fits is taken,
    // the last when none does. Returns whether a panel changed its form (the focus order then
    // changes too).
    bool Fit(int width);

private:
    // The width of a category row with its panels in forms, margins included.
    static int RowWidth(const QList<RibbonParts::PanelSlot>& panelSlots,
                        const QList<RibbonParts::Form>& forms);
    // Moves the panel into form. Returns whether the form changed.
    static bool SetForm(RibbonParts::PanelSlot& slot, RibbonParts::Form form);

    RibbonParts& _parts;
};
