#pragma once

// The entries, selection and shown text of the ribbon's drop-down list, without the widget.
// Rules: adding a text already present (ignoring case) adds nothing and gives the existing
// entry's index; FindItem ignores case and gives the first match; selecting an index outside the
// entries does nothing; RemoveAll also clears the shown text and the selection. The model never
// sends commands: the widget sends one only when the user chooses an entry. Plain value type.

#include <QList>
#include <QString>
#include <QtGlobal>

class RibbonComboModel {
public:
    struct Item {
        QString text;
        qintptr data = 0;
    };

    void RemoveAll();
    int Add(const QString& text, qintptr data = 0);
    int Find(const QString& text) const; // -1 when absent
    bool Select(int index);              // false, changing nothing, when out of range
    int Count() const { return static_cast<int>(_vItems.size()); }
    QString Text(int index) const; // empty out of range
    qintptr Data(int index) const; // 0 out of range
    int CurSel() const { return _iCurSel; }
    QString ShownText() const { return _strShown; }

private:
    QList<Item> _vItems;
    int _iCurSel = -1;
    QString _strShown;
};
