// The ribbon's rules without a window: the definition parser and its refusals, the drop-down
// list rules and the slider's clamping.

#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonComboModel.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderModel.h"

#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

TEST(RibbonDefinitionParser, ReadsNestingQuotesAndEscapes) {
    // The text passes through two levels of escaping: the C++ literal \\\" is \" in the
    // definition, which the parser turns into a plain quote. Nesting goes by two spaces a level,
    // here category, panel, menubutton, item. The last line ends in \r\n, and the carriage return
    // must not end up in the title.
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
    // image=1,2 gives the small image first and the large one second.
    EXPECT_EQ(button.smallImage, 1);
    EXPECT_EQ(button.largeImage, 2);
    EXPECT_TRUE(button.alwaysLarge);
    ASSERT_EQ(button.items.size(), 1);
    EXPECT_EQ(button.items[0].text, QStringLiteral("a\\b"));
    // The prompt is found by the id it shares with the menu button. Its \n escape becomes a real
    // line break, which parts the status text from the title.
    EXPECT_EQ(PromptStatus(def->Prompt(7)), QStringLiteral("status"));
    EXPECT_EQ(PromptTitle(def->Prompt(7)), QStringLiteral("title"));
}

struct BadText {
    const char* what;
    const char* text;
    int line; // the line the error must name
};

// Adds nothing to the base class; it exists to give the parameterised test its suite name.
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
                3},
        BadText{"key tip of two letters", "ribbon version=1\ntabs\n  button id=1 keytip=AB\n", 3},
        BadText{"key tip not a letter", "ribbon version=1\ncategory keytip=-\n", 2},
        BadText{"command key tip without a menu",
                "ribbon version=1\ntabs\n  button id=1 commandkeytip=C\n", 3},
        BadText{"command key tip of a menu without a command",
                "ribbon version=1\ntabs\n  menubutton text=m commandkeytip=C\n", 3},
        BadText{"radio on a button", "ribbon version=1\ntabs\n  button id=1 radio\n", 3}));

// Covers the accepted counterparts of several refusals above: radio is allowed on a menubutton,
// and a command key tip is allowed on a menu button that has an id, and so a command of its own.
TEST(RibbonDefinitionParser, ReadsKeyTipsAndRadioMenus) {
    const QString text = QStringLiteral("ribbon version=1\n"
                                        "tabs\n"
                                        "  menubutton text=Looks keytip=l radio\n"
                                        "    item id=8 text=a\n"
                                        "category text=Home keytip=H\n"
                                        "  panel text=P keytip=9\n"
                                        "    menubutton id=7 text=W keytip=W commandkeytip=L\n"
                                        "      item id=9 text=b\n");
    QString error;
    const auto def = ParseRibbonDefinition(text, &error);
    ASSERT_TRUE(def.has_value()) << error.toStdString();
    const RibbonElementDef& looks = def->tabElements[0];
    EXPECT_EQ(looks.keyTip, QStringLiteral("L")); // typed letters are matched as capitals
    EXPECT_TRUE(looks.radioItems);
    EXPECT_EQ(def->categories[0].panels[0].keyTip, QStringLiteral("9"));
    const RibbonElementDef& split = def->categories[0].panels[0].elements[0];
    // The two tips of one button are kept apart: W from keytip and L from commandkeytip. The L
    // does not clash with the L of the Looks menu in the tabs section.
    EXPECT_EQ(split.keyTip, QStringLiteral("W"));
    EXPECT_EQ(split.commandKeyTip, QStringLiteral("L"));
    // Radio behaviour is off unless the line asks for it.
    EXPECT_FALSE(split.radioItems);
}

// One step on a drop-down list and what it must leave behind.
struct ComboStep {
    // The operation decides which fields count: text is used by Add, index by Add and Select,
    // selectOk by Select. The count, selection and shown text are compared after all three.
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
    // The steps build on one another, so their order matters. After "Mic" and "Line In", adding
    // "MIC" returns the existing index 0 and the count stays 2. Once index 1 is selected, adding
    // "Mic 2" returns 2 and leaves the selection alone. After RemoveAll, "Line In" gets index 0,
    // since nothing of the old list remains.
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
    // Shared by all the steps; a new model per step would lose the state they rely on.
    RibbonComboModel model;
    int n = 0;
    for (const ComboStep& step : steps) {
        // Names the failing step by its position in the table, counted from 0.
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
        // Compared after refused steps too, so a Select that returns false but still moves the
        // selection is caught.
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
    // Only the case may differ. A trailing space or a mere beginning such as "Front" finds
    // nothing, and empty text gives -1.
    for (const Case& c : {Case{"front mic", 0}, Case{"HEADSET", 1}, Case{"Headset ", -1},
                          Case{"Front", -1}, Case{"", -1}})
        EXPECT_EQ(model.Find(QString::fromUtf8(c.text)), c.index) << c.text;
    // The second argument of Add is a number kept with the entry and read back by index.
    EXPECT_EQ(model.Data(0), 7);
    // An index past the two entries gives an empty string.
    EXPECT_EQ(model.Text(5), QString());
}

TEST(RibbonSliderModel, ClampsPositions) {
    struct Case {
        int min, max, initial, set, expected;
    };
    // The third number is the starting position. In {5, 1, 0, 0, 1} the reversed ends become the
    // range 1 to 5, so setting 0 lands on 1. In {0, 30, 99, 99, 30} the starting position is
    // itself out of range.
    const Case cases[] = {
        {0, 512, 128, 600, 512}, {0, 512, 128, -1, 0},      {0, 30, 0, 31, 30},
        {0, 30, 0, 15, 15},      {0, 30, 99, 99, 30},       {5, 1, 0, 0, 1}, // range put right
        {0, 512, 0, INT_MIN, 0}, {0, 512, 0, INT_MAX, 512},
    };
    for (const Case& c : cases) {
        RibbonSliderModel model(c.min, c.max, c.initial);
        // Checked before SetPos, so this tests the constructor: a start of 99 in 0 to 30 must
        // already be clamped.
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
    // A step cut short still counts as a change: from 510 a step of 10 stops at 512 and returns
    // true, while a further step from 512 returns false. With a step of INT_MAX, 3 plus the step
    // does not fit in an int, so the model must reach 512 without overflowing on the way.
    const Case cases[] = {
        {128, 1, +1, 129, true},   {128, 1, -1, 127, true},     {128, 10, +1, 138, true},
        {510, 10, +1, 512, true},  {512, 1, +1, 512, false},    {0, 1, -1, 0, false},
        {3, INT_MAX, -1, 0, true}, {3, INT_MAX, +1, 512, true},
    };
    for (const Case& c : cases) {
        RibbonSliderModel model(0, 512, c.pos);
        // Set before zooming, because the step comes from the model and Zoom is given just the
        // direction.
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
    // A single & is dropped and the letter after it stays, a doubled && stands for one literal &,
    // and an & at the very end vanishes without anything being read after it.
    for (const Case& c : {Case{"E&xit", "Exit"}, Case{"&&Co", "&Co"}, Case{"a&", "a"},
                          Case{"Win&dows 7", "Windows 7"}, Case{"", ""}})
        EXPECT_EQ(RibbonPlainText(QString::fromUtf8(c.in)).toStdString(), c.out);
}

} // namespace
