/*
 * Fits the active category's panels into a given width by choosing a form for each: large, small
 * or collapsed to a stub. Fit lists the layouts from widest to most compact, measures them with
 * RowWidth and applies the first that fits through SetForm. SetForm moves a panel between its row
 * and its popup and records the form in the slot, which later calls compare against.
 */
#include "platform/ribbon/RibbonFitter.h"

#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonMetrics.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonPopup.h"

#include <QHBoxLayout>

#include <algorithm>

using Form = RibbonParts::Form;
using PanelSlot = RibbonParts::PanelSlot;

// forms runs parallel to panelSlots and must be at least as long. Three panels have two gaps; the
// max keeps an empty row from subtracting one.
int RibbonFitter::RowWidth(const QList<PanelSlot>& panelSlots, const QList<Form>& forms) {
    int width = 2 * RibbonMetrics::kAreaMargin +
                RibbonMetrics::kPanelSpacing * std::max(0, int(panelSlots.size()) - 1);
    for (qsizetype i = 0; i < panelSlots.size(); ++i) {
        const PanelSlot& slot = panelSlots[i];
        switch (forms[i]) {
        case Form::Large:
            width += slot.panel->SizeHintFor(RibbonPanel::Form::Large).width();
            break;
        case Form::Small:
            width += slot.panel->SizeHintFor(RibbonPanel::Form::Small).width();
            break;
        case Form::Collapsed:
            width += slot.stub->sizeHint().width();
            break;
        }
    }
    return width;
}

int RibbonFitter::WidestRow(Form form) const {
    int widest = 0;
    for (const RibbonParts::CategorySlot& category : _parts.categories)
        widest =
            std::max(widest, RowWidth(category.panels, QList<Form>(category.panels.size(), form)));
    return widest;
}

bool RibbonFitter::Fit(int width) {
    if (_parts.categories.isEmpty() || _parts.categories[_parts.activeCategory].panels.isEmpty())
        return false;
    QList<PanelSlot>& panelSlots = _parts.categories[_parts.activeCategory].panels;
    QList<Form> forms(panelSlots.size(), Form::Large);
    // Each step builds on the one before. With three panels of which the middle gets no narrower
    // when small, the steps are LLL, LLS, SLS, SLC, SCC, CCC.
    QList<QList<Form>> steps{forms};
    for (qsizetype i = panelSlots.size() - 1; i >= 0; --i) {
        const RibbonPanel* panel = panelSlots[i].panel;
        if (panel->SizeHintFor(RibbonPanel::Form::Small).width() <
            panel->SizeHintFor(RibbonPanel::Form::Large).width()) {
            forms[i] = Form::Small;
            steps.append(forms);
        }
    }
    for (qsizetype i = panelSlots.size() - 1; i >= 0; --i) {
        forms[i] = Form::Collapsed;
        steps.append(forms);
    }
    // If nothing fits, the last step, all collapsed, is used. The pointer stays valid because
    // steps no longer grows.
    const QList<Form>* chosen = &steps.last();
    for (const QList<Form>& step : steps) {
        if (RowWidth(panelSlots, step) <= width) {
            chosen = &step;
            break;
        }
    }
    bool changed = false;
    // SetForm stands left of the || so that it runs for every panel even once changed is true.
    for (qsizetype i = 0; i < panelSlots.size(); ++i)
        changed = SetForm(panelSlots[i], (*chosen)[i]) || changed;
    return changed;
}

bool RibbonFitter::SetForm(PanelSlot& slot, Form form) {
    if (slot.form == form)
        return false;
    // The popup shows the panel at its large form. Reparenting a widget hides it in Qt, hence the
    // show() after each move.
    if (form == Form::Collapsed) {
        slot.holderRow->removeWidget(slot.panel);
        slot.panel->SetForm(RibbonPanel::Form::Large);
        slot.popup->layout()->addWidget(slot.panel);
        slot.panel->show();
        slot.stub->show();
    } else {
        if (slot.form == Form::Collapsed) {
            // The popup is closed before its panel is taken away, so that it does not stay open
            // empty.
            slot.popup->hide();
            slot.popup->layout()->removeWidget(slot.panel);
            slot.holderRow->insertWidget(0, slot.panel);
            slot.panel->show();
            slot.stub->hide();
        }
        slot.panel->SetForm(form == Form::Large ? RibbonPanel::Form::Large
                                                : RibbonPanel::Form::Small);
    }
    slot.form = form;
    return true;
}
