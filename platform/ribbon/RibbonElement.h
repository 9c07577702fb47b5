#pragma once

// What the program sees of a ribbon element: its command id and, by kind, the calls it makes on
// buttons, drop-down lists and sliders. The ribbon's widgets implement these; RibbonBar::FindByID
// hands them out. An element is owned by its widget (or, for a menu item, by its menu) and lives
// until the ribbon is loaded again or destroyed. UI thread only.

#include <QString>
#include <QtGlobal>

class RibbonElement {
public:
    virtual ~RibbonElement() = default;
    int GetID() const { return _id; }

protected:
    explicit RibbonElement(int id) : _id(id) {}

private:
    int _id;
};

class RibbonButton : public RibbonElement {
public:
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual int GetSmallImageIndex() const = 0;
    virtual int GetLargeImageIndex() const = 0;
    virtual void SetImageIndex(int small, int large) = 0;

protected:
    using RibbonElement::RibbonElement;
};

// Drop-down list without an edit field. Adding a text already present (ignoring case) adds
// nothing; FindItem ignores case; SelectItem out of range does nothing; selecting by program
// shows the entry's text and fires no command; RemoveAllItems also clears the text and selection.
class RibbonComboBox : public RibbonElement {
public:
    virtual void RemoveAllItems() = 0;
    // Returns the index of the entry (the existing one for a duplicate).
    virtual int AddItem(const QString& text, qintptr data = 0) = 0;
    virtual int FindItem(const QString& text) const = 0; // -1 when absent
    virtual bool SelectItem(int index) = 0;              // false (and no change) out of range
    virtual int GetCount() const = 0;
    virtual QString GetItem(int index) const = 0;
    virtual int GetCurSel() const = 0;       // -1 when none
    virtual QString GetEditText() const = 0; // the shown text

protected:
    using RibbonElement::RibbonElement;
};

// Positions are clamped into [GetRangeMin(), GetRangeMax()].
class RibbonSlider : public RibbonElement {
public:
    virtual int GetPos() const = 0;
    virtual void SetPos(int pos, bool redraw = true) = 0;
    virtual int GetRangeMin() const = 0;
    virtual int GetRangeMax() const = 0;
    virtual void SetZoomIncrement(int step) = 0;
    virtual int GetZoomIncrement() const = 0;

protected:
    using RibbonElement::RibbonElement;
};
