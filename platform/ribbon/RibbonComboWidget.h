#pragma once

// The ribbon's drop-down list with its caption ("Device"): a caption label and a non-editable
// combo box whose entries and selection follow a RibbonComboModel. Only the user's choice of an
// entry emits Chosen() (the ribbon sends the command); changes by program emit nothing.
// An entry may be longer than the box shows: the box's tooltip ends with the chosen entry in
// full, and each entry of the opened list has its full text as tooltip. The list takes the focus
// by Tab or a click; its accessible name is the caption. UI thread only.

#include "platform/ribbon/RibbonComboModel.h"
#include "platform/ribbon/RibbonElement.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

class RibbonComboWidget : public QWidget, public RibbonComboBox {
public:
    // width: pixels of the list box itself; 0 for its natural width. resizableList: the opened
    // list is as wide as its longest entry, however narrow the box.
    RibbonComboWidget(int id, const QString& caption, int width, bool resizableList,
                      QWidget* parent = nullptr);

    void RemoveAllItems() override;
    int AddItem(const QString& text, qintptr data = 0) override;
    int FindItem(const QString& text) const override { return _model.Find(text); }
    bool SelectItem(int index) override;
    int GetCount() const override { return _model.Count(); }
    QString GetItem(int index) const override { return _model.Text(index); }
    int GetCurSel() const override { return _model.CurSel(); }
    QString GetEditText() const override { return _model.ShownText(); }

    // Called after the user chose an entry (the model already holds the choice).
    void SetOnChosen(std::function<void()> onChosen) { _onChosen = std::move(onChosen); }
    // The tooltip (rich text) the box shows before the chosen entry's full text.
    void SetToolTipBase(const QString& toolTip);
    QComboBox* List() const { return _pList; }
    QLabel* Caption() const { return _pCaption; }

private:
    void ShowModel();

    RibbonComboModel _model;
    QLabel* _pCaption; // owned by this widget
    QComboBox* _pList; // owned by this widget
    std::function<void()> _onChosen;
    QString _strToolTipBase;
    bool _bResizableList;
};
