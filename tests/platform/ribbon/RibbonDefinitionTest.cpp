// The ribbon's contents and element rules without a window: the shipped definition against the
// command table, the parser's refusals, the drop-down list rules and the slider's clamping.

#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonComboModel.h"
#include "platform/ribbon/RibbonContext.h"
#include "platform/ribbon/RibbonSliderModel.h"

#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

RibbonDefinition LoadShipped() {
    QFile file(QString::fromLatin1(RibbonBar::kDefinitionResource));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "definition resource missing";
    QString error;
    std::optional<RibbonDefinition> def =
        ParseRibbonDefinition(QString::fromUtf8(file.readAll()), &error);
    EXPECT_TRUE(def.has_value()) << error.toStdString();
    return def.value_or(RibbonDefinition());
}

// Where each element stands, found by walking the definition: "application", "bottom", a panel
// caption, "tabs", or "<menu button text> menu" for menu items.
struct Placed {
    QString place;
    const RibbonElementDef* def;
};

void Walk(const QList<RibbonElementDef>& list, const QString& place, QMultiMap<int, Placed>& out) {
    for (const auto& e : list) {
        if (e.id > 0)
            out.insert(e.id, {place, &e});
        Walk(e.items, RibbonPlainText(e.text) + QStringLiteral(" menu"), out);
    }
}

QMultiMap<int, Placed> Places(const RibbonDefinition& def) {
    QMultiMap<int, Placed> out;
    Walk(def.application.items, QStringLiteral("application"), out);
    Walk(def.application.bottomItems, QStringLiteral("bottom"), out);
    for (const auto& category : def.categories)
        for (const auto& panel : category.panels)
            Walk(panel.elements, panel.caption, out);
    Walk(def.tabElements, QStringLiteral("tabs"), out);
    return out;
}

// The ribbon command table.
struct CommandRow {
    int id;
    const char* identifier;
    RibbonKind kind;
    const char* place;
    const char* text;
    int smallImage;
    int largeImage;
    const char* status; // prompt before the newline; nullptr: no prompt at all
    const char* title;  // prompt after the newline
    bool alwaysLarge;
    const char* keyTip;
};

const CommandRow kCommands[] = {
    {32771, "ID_CB_SCIN", RibbonKind::ComboBox, "SoundCard", "Device", -1, -1,
     "Select the Soundcard to Read from", "SoundCard Device", false, ""},
    {32772, "ID_STARTSOUND", RibbonKind::Button, "SoundCard", "Start", 9, 5,
     "Start The Audio Spectrum Analyzer", "Audio Analyzer", true, ""},
    {32773, "ID_REFRESH", RibbonKind::Button, "SoundCard", "Refresh", -1, 6,
     "Scan for new Devices (Soundcard)", "Soundcard", true, ""},
    {59393, "ID_VIEW_STATUS_BAR", RibbonKind::CheckBox, "View", "Status Bar", -1, -1,
     "Show or hide the status bar", "Toggle Status Bar", false, "S"},
    {131, "ID_WINDOW_MANAGER", RibbonKind::MenuButton, "Window", "Windows", 8, 3, "&Windows...", "",
     true, "W"},
    {57648, "ID_WINDOW_NEW", RibbonKind::MenuItem, "Windows menu", "&New Window", -1, -1, nullptr,
     nullptr, false, ""},
    {32777, "ID_CLS", RibbonKind::Button, "Spectrum", "Clear Screen", 3, -1, "Clear Screen (CLS)",
     "Spectrum Analyzer", false, ""},
    {32774, "ID_SLD_SENSITIVITY", RibbonKind::Slider, "Spectrum", "", -1, -1,
     "Adjust the sensitivity of the Spectrum Analyzer.", "Spectrum Analyzer", false, ""},
    {32776, "ID_SD_REFRESHINTERVAL", RibbonKind::Slider, "Spectrum", "", -1, -1, nullptr, nullptr,
     false, ""},
    {32778, "ID_ADDFRQMARKER", RibbonKind::Button, "Spectrum", "Add Marker", -1, 7,
     "Add/Remove Frequency Markers", "Audi Spectrum", true, ""},
    {32779, "ID_LIVEUPDATE", RibbonKind::Button, "application", "Live Update", -1, 16, nullptr,
     nullptr, true, ""},
    {32780, "ID_TECHNICAL_SUPPORT", RibbonKind::Button, "application", "Technical Support", -1, 14,
     nullptr, nullptr, true, ""},
    {32781, "ID_SENDERROR_REPORT", RibbonKind::Button, "application", "Send Error Report", 10, 18,
     "Send a Report for a bug by email", "Send Error Report", false, ""},
    {32782, "ID_WEB_LOCATION", RibbonKind::Button, "application", "Web Location", -1, 15, "",
     "Web Location", true, ""}, // status: our own sentence, checked separately
    {57665, "ID_APP_EXIT", RibbonKind::Button, "bottom", "E&xit", 15, -1,
     "Quit the application; prompts to save documents", "Exit", false, ""},
    {57670, "ID_HELP", RibbonKind::Button, "tabs", "Button1", 40, -1,
     "Display Instructions to use the program.", "Help", false, "H"},
    {57664, "ID_APP_ABOUT", RibbonKind::Button, "tabs", "", 41, -1,
     "Display program information, version number and copyright", "About", false, "A"},
    {215, "ID_VIEW_APPLOOK_OFF_2007_BLUE", RibbonKind::MenuItem, "Style menu",
     "Office 2007 (&Blue Style)", -1, -1, nullptr, nullptr, false, ""},
    {216, "ID_VIEW_APPLOOK_OFF_2007_BLACK", RibbonKind::MenuItem, "Style menu",
     "Office 2007 (B&lack Style)", -1, -1, nullptr, nullptr, false, ""},
    {217, "ID_VIEW_APPLOOK_OFF_2007_SILVER", RibbonKind::MenuItem, "Style menu",
     "Office 2007 (&Silver Style)", -1, -1, nullptr, nullptr, false, ""},
    {218, "ID_VIEW_APPLOOK_OFF_2007_AQUA", RibbonKind::MenuItem, "Style menu",
     "Office 2007 (&Aqua Style)", -1, -1, nullptr, nullptr, false, ""},
    {219, "ID_VIEW_APPLOOK_WINDOWS_7", RibbonKind::MenuItem, "Style menu", "Win&dows 7", -1, -1,
     nullptr, nullptr, false, ""},
};

class CommandTable : public ::testing::TestWithParam<CommandRow> {};

TEST_P(CommandTable, RowIsDefinedAsListed) {
    const CommandRow& row = GetParam();
    const RibbonDefinition def = LoadShipped();
    const QMultiMap<int, Placed> places = Places(def);
    const QList<Placed> found = places.values(row.id);
    ASSERT_EQ(found.size(), 1) << row.identifier;
    const RibbonElementDef& e = *found.first().def;
    EXPECT_EQ(found.first().place.toStdString(), row.place);
    EXPECT_EQ(e.identifier.toStdString(), row.identifier);
    EXPECT_EQ(e.kind, row.kind);
    EXPECT_EQ(e.text.toStdString(), row.text);
    EXPECT_EQ(e.smallImage, row.smallImage);
    EXPECT_EQ(e.largeImage, row.largeImage);
    EXPECT_EQ(e.alwaysLarge, row.alwaysLarge);
    EXPECT_EQ(e.keyTip.toStdString(), row.keyTip);

    const QString prompt = def.Prompt(row.id);
    if (row.status == nullptr) {
        EXPECT_TRUE(prompt.isEmpty()) << prompt.toStdString();
    } else {
        if (row.id != 32782) {
            EXPECT_EQ(PromptStatus(prompt).toStdString(), row.status);
        }
        EXPECT_EQ(PromptTitle(prompt).toStdString(), row.title);
    }
}

INSTANTIATE_TEST_SUITE_P(Ribbon, CommandTable, ::testing::ValuesIn(kCommands));

TEST(RibbonDefinitionShipped, EveryDefinedCommandIsInTheTable) {
    const RibbonDefinition def = LoadShipped();
    QList<int> listed;
    for (const CommandRow& row : kCommands)
        listed.append(row.id);
    for (int id : Places(def).uniqueKeys())
        EXPECT_TRUE(listed.contains(id)) << id;
    for (int id : def.prompts.keys())
        EXPECT_TRUE(listed.contains(id)) << "prompt without element " << id;
}

TEST(RibbonDefinitionShipped, LayoutAndSettings) {
    const RibbonDefinition def = LoadShipped();
    EXPECT_EQ(def.version, 1);
    EXPECT_TRUE(def.tooltips && def.tooltipDescriptions && def.keyTips && def.printPreview);
    EXPECT_FALSE(def.menuFont);
    EXPECT_EQ(def.buttonsStrip, QStringLiteral("IDB_BUTTONS"));

    const RibbonApplicationDef& app = def.application;
    EXPECT_EQ(app.caption, QStringLiteral("File"));
    EXPECT_EQ(app.buttonImage, QStringLiteral("IDB_MAIN"));
    EXPECT_EQ(app.keyTip, QStringLiteral("F"));
    EXPECT_EQ(app.smallStrip, QStringLiteral("IDB_FILESMALL"));
    EXPECT_EQ(app.largeStrip, QStringLiteral("IDB_FILELARGE"));
    EXPECT_FALSE(app.recentDocuments);
    EXPECT_EQ(app.recentLabel, QStringLiteral("Recent Documents"));
    EXPECT_EQ(app.recentWidth, 300);
    QList<int> menuOrder;
    for (const auto& e : app.items)
        menuOrder.append(e.id);
    EXPECT_EQ(menuOrder, (QList<int>{32779, 32780, 32781, 32782}));
    EXPECT_TRUE(app.items[0].descriptionAlways);

    EXPECT_EQ(def.quickAccess, QList<int>{32772});
    const auto start = def.FindAll(32772);
    EXPECT_EQ(start.size(), 2); // the panel button and its quick access copy

    ASSERT_EQ(def.tabElements.size(), 3);
    EXPECT_EQ(def.tabElements[0].text, QStringLiteral("Style"));
    EXPECT_EQ(def.tabElements[0].keyTip, QStringLiteral("S"));
    EXPECT_EQ(def.tabElements[0].id, 0);
    EXPECT_EQ(def.tabElements[1].id, 57670);
    EXPECT_EQ(def.tabElements[2].id, 57664);

    ASSERT_EQ(def.categories.size(), 1);
    const RibbonCategoryDef& home = def.categories[0];
    EXPECT_EQ(home.caption, QStringLiteral("Home"));
    EXPECT_EQ(home.keyTip, QStringLiteral("H"));
    EXPECT_EQ(home.smallStrip, QStringLiteral("IDB_WRITESMALL"));
    EXPECT_EQ(home.largeStrip, QStringLiteral("IDB_WRITELARGE"));
    struct PanelRow {
        const char* caption;
        const char* keyTip;
        int image;
    };
    const PanelRow panels[] = {
        {"SoundCard", "D", 1}, {"View", "", 2}, {"Window", "W", 4}, {"Spectrum", "", -1}};
    ASSERT_EQ(home.panels.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(home.panels[i].caption.toStdString(), panels[i].caption);
        EXPECT_EQ(home.panels[i].keyTip.toStdString(), panels[i].keyTip);
        EXPECT_EQ(home.panels[i].image, panels[i].image);
    }
    // Spectrum: the two labels, Clear Screen, the two sliders, Add Marker, in this order.
    const auto& spectrum = home.panels[3].elements;
    ASSERT_EQ(spectrum.size(), 6);
    EXPECT_EQ(spectrum[0].kind, RibbonKind::Label);
    EXPECT_EQ(spectrum[0].text, QStringLiteral("Sensitivity"));
    EXPECT_EQ(spectrum[1].kind, RibbonKind::Label);
    EXPECT_EQ(spectrum[1].text, QStringLiteral("Refresh Interval"));
    const QList<int> order{spectrum[2].id, spectrum[3].id, spectrum[4].id, spectrum[5].id};
    EXPECT_EQ(order, (QList<int>{32777, 32774, 32776, 32778}));

    struct SliderRow {
        int id, width, min, max, pos;
    };
    for (const SliderRow& s :
         {SliderRow{32774, 100, 0, 512, 128}, SliderRow{32776, 100, 0, 30, 0}}) {
        const auto found = def.FindAll(s.id);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->width, s.width);
        EXPECT_EQ(found[0]->rangeMin, s.min);
        EXPECT_EQ(found[0]->rangeMax, s.max);
        EXPECT_EQ(found[0]->pos, s.pos);
        EXPECT_TRUE(found[0]->zoomButtons);
    }
    EXPECT_EQ(def.FindAll(32771).value(0)->width, 108);
    EXPECT_TRUE(def.FindAll(32771).value(0)->resizableList);
    // The vendor's web site is named in the Web Location prompt.
    EXPECT_TRUE(PromptStatus(def.Prompt(32782)).contains(QStringLiteral("web site")));
}

TEST(RibbonDefinitionParser, ReadsNestingQuotesAndEscapes) {
    const QString text =
        QStringLiteral("# comment\n"
                       "ribbon version=1 keytips=off\n"
                       "category text=\"Two words\" keytip=Q\n"
                       "  panel text=P\n"
                       "    menubutton id=7 text=\"say \\\"hi\\\"\" image=1,2 large\n"
                       "      item id=8 text=\"a\\\\b\"\n"
                       "prompt id=7 text=\"status\\ntitle\"\r\n");
    QString error;
    const auto def = ParseRibbonDefinition(text, &error);
    ASSERT_TRUE(def.has_value()) << error.toStdString();
    EXPECT_FALSE(def->keyTips);
    ASSERT_EQ(def->categories.size(), 1);
    EXPECT_EQ(def->categories[0].caption, QStringLiteral("Two words"));
    const RibbonElementDef& button = def->categories[0].panels[0].elements[0];
    EXPECT_EQ(button.text, QStringLiteral("say \"hi\""));
    EXPECT_EQ(button.smallImage, 1);
    EXPECT_EQ(button.largeImage, 2);
    EXPECT_TRUE(button.alwaysLarge);
    ASSERT_EQ(button.items.size(), 1);
    EXPECT_EQ(button.items[0].text, QStringLiteral("a\\b"));
    EXPECT_EQ(PromptStatus(def->Prompt(7)), QStringLiteral("status"));
    EXPECT_EQ(PromptTitle(def->Prompt(7)), QStringLiteral("title"));
}

struct BadText {
    const char* what;
    const char* text;
    int line; // the line the error must name
};

class ParserRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(ParserRefuses, NamesTheLine) {
    QString error;
    EXPECT_FALSE(ParseRibbonDefinition(QString::fromUtf8(GetParam().text), &error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("line %1:").arg(GetParam().line)))
        << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ribbon, ParserRefuses,
    ::testing::Values(
        BadText{"no ribbon line", "tabs\n", 1}, BadText{"wrong version", "ribbon version=2\n", 1},
        BadText{"unknown section", "ribbon version=1\nwindow\n", 2},
        BadText{"unterminated quote", "ribbon version=1\ntabs\n  button id=1 text=\"abc\n", 3},
        BadText{"odd indentation", "ribbon version=1\ntabs\n   button id=1\n", 3},
        BadText{"skipped level", "ribbon version=1\ntabs\n    button id=1\n", 3},
        BadText{"button without id", "ribbon version=1\ntabs\n  button text=x\n", 3},
        BadText{"id not a number", "ribbon version=1\ntabs\n  button id=12a\n", 3},
        BadText{"bad image pair", "ribbon version=1\ntabs\n  button id=1 image=3\n", 3},
        BadText{"unknown attribute", "ribbon version=1\ntabs\n  button id=1 colour=red\n", 3},
        BadText{"attribute twice", "ribbon version=1\ntabs\n  button id=1 id=2\n", 3},
        BadText{"item outside a menu", "ribbon version=1\ntabs\n  item id=1\n", 3},
        BadText{"button inside a menu",
                "ribbon version=1\ntabs\n  menubutton text=m\n    button id=1\n", 4},
        BadText{"slider range upside down",
                "ribbon version=1\ncategory\n  panel\n    slider id=1 min=5 max=1\n", 4},
        BadText{"prompt twice", "ribbon version=1\nprompt id=1 text=a\nprompt id=1 text=b\n", 3},
        BadText{"bad escape", "ribbon version=1\nprompt id=1 text=\"a\\tb\"\n", 2},
        BadText{"quick access copy of nothing", "ribbon version=1\nquickaccess\n  button id=5\n",
                3}));

// One step on a drop-down list and what it must leave behind.
struct ComboStep {
    enum Op { Add, Select, RemoveAll } op;
    const char* text; // Add: the text
    int index;        // Add: expected result; Select: the index
    bool selectOk;    // Select: expected result
    int count;        // afterwards
    int curSel;
    const char* shown;
};

TEST(RibbonComboModel, FollowsTheListRules) {
    using S = ComboStep;
    const ComboStep steps[] = {
        {S::Select, "", 0, false, 0, -1, ""}, // empty list: nothing to select
        {S::Add, "Mic", 0, false, 1, -1, ""}, // adding selects nothing
        {S::Add, "Line In", 1, false, 2, -1, ""},
        {S::Add, "MIC", 0, false, 2, -1, ""}, // duplicate ignoring case
        {S::Add, "line in", 1, false, 2, -1, ""},
        {S::Select, "", 1, true, 2, 1, "Line In"},
        {S::Select, "", 2, false, 2, 1, "Line In"}, // at the count: no change
        {S::Select, "", -1, false, 2, 1, "Line In"},
        {S::Add, "Mic 2", 2, false, 3, 1, "Line In"}, // appended at the end
        {S::RemoveAll, "", 0, false, 0, -1, ""},      // clears text and selection
        {S::Add, "Line In", 0, false, 1, -1, ""},
    };
    RibbonComboModel model;
    int n = 0;
    for (const ComboStep& step : steps) {
        SCOPED_TRACE(n++);
        switch (step.op) {
        case S::Add:
            EXPECT_EQ(model.Add(QString::fromUtf8(step.text)), step.index);
            break;
        case S::Select:
            EXPECT_EQ(model.Select(step.index), step.selectOk);
            break;
        case S::RemoveAll:
            model.RemoveAll();
            break;
        }
        EXPECT_EQ(model.Count(), step.count);
        EXPECT_EQ(model.CurSel(), step.curSel);
        EXPECT_EQ(model.ShownText().toStdString(), step.shown);
    }
}

TEST(RibbonComboModel, FindIgnoresCaseAndGivesTheFirst) {
    RibbonComboModel model;
    model.Add(QStringLiteral("Front Mic"), 7);
    model.Add(QStringLiteral("Headset"));
    struct Case {
        const char* text;
        int index;
    };
    for (const Case& c : {Case{"front mic", 0}, Case{"HEADSET", 1}, Case{"Headset ", -1},
                          Case{"Front", -1}, Case{"", -1}})
        EXPECT_EQ(model.Find(QString::fromUtf8(c.text)), c.index) << c.text;
    EXPECT_EQ(model.Data(0), 7);
    EXPECT_EQ(model.Text(5), QString());
}

TEST(RibbonSliderModel, ClampsPositions) {
    struct Case {
        int min, max, initial, set, expected;
    };
    const Case cases[] = {
        {0, 512, 128, 600, 512}, {0, 512, 128, -1, 0},      {0, 30, 0, 31, 30},
        {0, 30, 0, 15, 15},      {0, 30, 99, 99, 30},       {5, 1, 0, 0, 1}, // range put right
        {0, 512, 0, INT_MIN, 0}, {0, 512, 0, INT_MAX, 512},
    };
    for (const Case& c : cases) {
        RibbonSliderModel model(c.min, c.max, c.initial);
        EXPECT_GE(model.Pos(), model.Min());
        EXPECT_LE(model.Pos(), model.Max());
        model.SetPos(c.set);
        EXPECT_EQ(model.Pos(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }
}

TEST(RibbonSliderModel, ZoomMovesByTheStepAndStopsAtTheEnds) {
    struct Case {
        int pos, step, direction, expected;
        bool changed;
    };
    const Case cases[] = {
        {128, 1, +1, 129, true},   {128, 1, -1, 127, true},     {128, 10, +1, 138, true},
        {510, 10, +1, 512, true},  {512, 1, +1, 512, false},    {0, 1, -1, 0, false},
        {3, INT_MAX, -1, 0, true}, {3, INT_MAX, +1, 512, true},
    };
    for (const Case& c : cases) {
        RibbonSliderModel model(0, 512, c.pos);
        model.SetZoomStep(c.step);
        EXPECT_EQ(model.Zoom(c.direction), c.changed);
        EXPECT_EQ(model.Pos(), c.expected) << c.pos << " step " << c.step;
    }
    EXPECT_EQ(RibbonSliderModel(0, 1, 0).ZoomStep(), 1); // the default step
}

TEST(RibbonPlainText, RemovesMnemonics) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"E&xit", "Exit"}, Case{"&&Co", "&Co"}, Case{"a&", "a"},
                          Case{"Win&dows 7", "Windows 7"}, Case{"", ""}})
        EXPECT_EQ(RibbonPlainText(QString::fromUtf8(c.in)).toStdString(), c.out);
}

} // namespace
