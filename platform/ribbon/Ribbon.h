#pragma once

// The ribbon: application button with its "File" menu, quick access toolbar, the categories
// ("Home", ...) with their panels, and the Style/Help/About buttons at the right end of the tab
// row. It is built from the ribbon definition in res/ and reaches the program only through command
// ids: elements are looked up by id (in every category, shown or not), and using an element sends
// its id along the command route (platform/ribbon/CommandTarget.h).
//
// Categories: one is shown at a time, the first after every load. Clicking another category's tab
// (or typing its key tip) shows that one's panels instead; the choice lasts until the next load.
//
// Width: when the ribbon is narrower than its panels need, the shown category's panels take
// smaller forms from the right: first their large buttons are drawn small, then each panel
// collapses into one button that opens it as a drop-down. sizeHint() is the width at which every
// category shows all its panels large, minimumSizeHint() the width with every panel collapsed in
// the widest category, so that showing another category never needs another window size.
//
// Keyboard: every element takes the focus by Tab, shown by a ring in the look's colours (see
// RibbonColors); key tips (below) reach every element. UI thread only.

#include "platform/ribbon/RibbonElement.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class CommandTarget;
struct RibbonColors;

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(QWidget* parent = nullptr);
    ~RibbonBar() override;

    // The program's ribbon definition (res/ribbon.def in the resources of res/ribbon.qrc).
    static constexpr const char* kDefinitionResource = ":/ribbon/ribbon.def";

    // Builds the ribbon from a definition file (a Qt resource path such as ":/ribbon.def").
    // Returns false, leaving the ribbon empty, when the file cannot be read or parsed.
    bool LoadFromResource(const QString& path);

    // Every element with this id, in ribbon order (the quick access copy of a button included).
    QList<RibbonElement*> FindByID(int id) const;

    // Where used elements send their commands and command-update requests (the main frame's
    // routing). Not owned.
    void SetCommandTarget(CommandTarget* target);

    // Re-evaluates every element's enabled and checked state along the command route. The owner
    // calls it when the active child frame changes; the ribbon also calls it when the application
    // goes idle.
    void UpdateCommandUI();

    // The colours to paint with. Until called, the ribbon paints in colours taken from its
    // palette (RibbonColors::FromPalette).
    void SetColors(const RibbonColors& colors);
    // Paints in colours made from the application palette (RibbonColors::FromPalette), now and
    // after every change of it (a desktop switching to dark), until SetColors is called.
    void FollowPalette();
    const RibbonColors& Colors() const;
    // The flat Windows 7 drawing of the ribbon (square application button, no gradients).
    void SetWindows7Look(bool on);

    // The index (in the definition) of the category shown.
    int ActiveCategory() const;

    // Key tips (Alt pressed and released alone): 0 hidden, 1 on the tab row (the quick access
    // buttons numbered 1, 2, ...; a category's tip shows that category), 2 on the elements and
    // collapsed panels of the shown category, 3 in a drop-down the ribbon opened (the application
    // menu, a collapsed panel). Typing a key tip's letter uses its element: a button is clicked,
    // a button with a menu opens it (the menu's items answer to their underlined letters), a
    // drop-down list opens, a slider takes the focus (the arrow keys move it). Esc goes back one
    // level; the category shown stays.
    int KeyTipLevel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The status-bar part of an element's prompt while the pointer is over it; empty when it
    // leaves.
    void PromptChanged(const QString& prompt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
