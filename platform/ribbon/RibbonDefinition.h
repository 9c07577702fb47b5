#pragma once

// The ribbon's contents as plain data, read from the ribbon definition text (res/ribbon.def).
// Needs no window: the ribbon widget builds itself from a RibbonDefinition, and tests read the
// definition directly. Any thread may call; the types are plain values.
//
// The text format, one element per line:
//   kind key=value key="quoted value" flag ...
// Nesting is by indentation (two spaces per level). '#' starts a comment line. Inside quotes,
// \n is a newline, \" a quote and \\ a backslash. Image pairs are written small,large with -1 for
// none. Top-level kinds: ribbon, application, quickaccess, tabs, category, command (a command id
// with no element of its own), prompt.

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

enum class RibbonKind {
    Button, // large or small push button
    CheckBox,
    ComboBox, // drop-down list without an edit field
    Slider,   // with optional zoom -/+ buttons
    Label,
    MenuButton, // button that opens a menu of its items (may have no command of its own: id 0)
    MenuItem,   // item of a menu button's menu
};

struct RibbonElementDef {
    RibbonKind kind = RibbonKind::Button;
    int id = 0;          // command id; 0 for elements that send no command (labels, "Style")
    QString identifier;  // the id's symbolic name, e.g. "ID_STARTSOUND"
    QString text;        // may hold a '&' mnemonic
    int smallImage = -1; // index into the small image strip of the element's place; -1 none
    int largeImage = -1;
    // Key tips: one letter or digit each. keyTip uses the element (a button with a menu opens the
    // menu); commandKeyTip, on a menu button that has a command of its own, runs that command.
    QString keyTip;
    QString commandKeyTip;
    bool alwaysLarge = false;       // drawn large (image above text) wherever it stands
    bool descriptionAlways = false; // application menu item that always shows its description
    // Combo box and slider.
    int width = 0; // pixels of the list or the track; 0 for the natural width
    // Combo box: its drop-down list grows to show the longest entry in full.
    bool resizableList = false;
    // Slider.
    int rangeMin = 0;
    int rangeMax = 100;
    int pos = 0;
    bool zoomButtons = false;
    // Menu button.
    QList<RibbonElementDef> items;
    bool radioItems = false; // the items are alternatives: the menu marks the chosen one as a radio
};

struct RibbonPanelDef {
    QString caption;
    QString keyTip; // opens the panel when a narrow ribbon shows it collapsed
    int image = -1; // image of the panel when collapsed; -1 none
    QList<RibbonElementDef> elements;
};

struct RibbonCategoryDef {
    QString caption;
    QString keyTip;
    QString smallStrip; // image strip names, e.g. "IDB_WRITESMALL"
    QString largeStrip;
    QList<RibbonPanelDef> panels;
};

struct RibbonApplicationDef {
    QString caption;     // the menu's name ("File")
    QString buttonImage; // image strip of the application button
    QString keyTip;
    QString smallStrip;
    QString largeStrip;
    bool recentDocuments = false;
    QString recentLabel;
    int recentWidth = 0;
    QList<RibbonElementDef> items;       // large items of the menu
    QList<RibbonElementDef> bottomItems; // buttons on the menu's bottom bar
};

struct RibbonDefinition {
    int version = 0;
    bool tooltips = true;
    bool tooltipDescriptions = true;
    bool keyTips = true;
    bool printPreview = false;
    bool menuFont = false;
    QString buttonsStrip; // image strip of the tab-row elements

    RibbonApplicationDef application;
    // Ids of category buttons copied to the toolbar; their key tips are 1, 2, 3... in this order.
    QList<int> quickAccess;
    QList<RibbonElementDef> tabElements; // right end of the tab row
    QList<RibbonCategoryDef> categories;
    QMap<int, QString> prompts;  // command id -> "status text\ntooltip title"
    QMap<int, QString> commands; // command id -> identifier, for commands without an element

    // The definition of every element with this id, in ribbon order: application menu,
    // categories, quick access toolbar, tab row (menu items included).
    QList<const RibbonElementDef*> FindAll(int id) const;
    // The prompt of a command id; empty when it has none.
    QString Prompt(int id) const { return prompts.value(id); }
};

// The part of a prompt before its first newline: the status-bar text and tooltip description.
QString PromptStatus(const QString& prompt);
// The part after the first newline: the tooltip title; empty when there is none.
QString PromptTitle(const QString& prompt);

// Parses a definition text. On failure returns nothing and, when error is given, sets it to a
// message naming the line ("line 12: ...").
std::optional<RibbonDefinition> ParseRibbonDefinition(const QString& text,
                                                      QString* error = nullptr);
