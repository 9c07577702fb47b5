#pragma once

#include "platform/Ribbon.h"
#include "res/CommandIds.h"

#include <QStringList>

// The Device list as the refresh relies on it: duplicates ignoring case add nothing, find ignores
// case, selecting out of range does nothing, removing all clears text and selection.
class ListCombo : public RibbonComboBox {
public:
    ListCombo() : RibbonComboBox(Cmd::ID_CB_SCIN) {}
    void RemoveAllItems() override {
        items.clear();
        sel = -1;
        text.clear();
    }
    int AddItem(const QString& t, qintptr) override {
        const int found = FindItem(t);
        if (found >= 0)
            return found;
        items.append(t);
        return static_cast<int>(items.size() - 1);
    }
    int FindItem(const QString& t) const override {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].compare(t, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool SelectItem(int index) override {
        if (index < 0 || index >= items.size())
            return false;
        sel = index;
        text = items[index];
        return true;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    QString GetItem(int index) const override { return items.value(index); }
    int GetCurSel() const override { return sel; }
    QString GetEditText() const override { return text; }

    QStringList items;
    int sel = -1;
    QString text;
};
