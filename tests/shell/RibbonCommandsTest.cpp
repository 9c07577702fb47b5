// The program's ribbon definition: every element as the program lists it (place, kind, text,
// images, prompt, key tip), the ribbon's own settings, and the ids made from the definition.

#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonShared.h"
#include "res/CommandIds.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Reads and parses the definition anew on each call, so a test may change its copy freely. The
// checks are EXPECT because gtest's fatal ASSERT macros can't be used in a function that returns a
// value. After a failed parse the caller gets a default RibbonDefinition, and the parser's message
// is in the failure text.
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
    // For a menu item this names only the immediate parent, not the whole path down to it.
    QString place;
    // Points into the definition that was walked, so that definition must outlive every Placed and
    // must not have its lists changed meanwhile.
    const RibbonElementDef* def;
};

// Goes depth first through the elements and their items, adding to out without clearing it, so
// that several calls can fill one map.
void Walk(const QList<RibbonElementDef>& list, const QString& place, QMultiMap<int, Placed>& out) {
    for (const auto& e : list) {
        // An element without a positive id is left out itself, but its items are still walked. The
        // "Style" element of the tabs has id 0, so it gets no entry, while ID_VIEW_APPLOOK_SYSTEM
        // below it is entered under "Style menu".
        if (e.id > 0)
            out.insert(e.id, {place, &e});
        // The recursion ends at elements whose items are empty. The plain text is used for the
        // place, whereas the table's text column is compared with the raw text, ampersands
        // included.
        Walk(e.items, RibbonPlainText(e.text) + QStringLiteral(" menu"), out);
    }
}

// Collects the elements of the application menu, its bottom row, the panels of every category and
// the tab row. A multimap keeps an id that is defined twice as two entries, where a plain map
// would keep just the last and hide the duplicate. The quick access list is not walked, so
// ID_STARTSOUND is found once here although FindAll gives two.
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
    // Must match the string that Places builds: a panel's caption such as "SoundCard", one of the
    // fixed words, or the parent's text followed by " menu".
    const char* place;
    const char* text;
    int smallImage;
    int largeImage;
    const char* status; // prompt before the newline; nullptr: no prompt at all
    // May be nullptr only where status is too, because it is compared as a string whenever status
    // is set. An empty string demands a prompt with an empty title, as for ID_WINDOW_MANAGER.
    const char* title;  // prompt after the newline
    bool alwaysLarge;
    // Empty, not nullptr, for an element that has none: it is compared with a std::string for
    // every row.
    const char* keyTip;
};

// The order of the rows doesn't matter, as each is looked up by id. A new command on the Home tab,
// in the application menu or in the tab row needs a row here, or EveryDefinedCommandIsInTheTable
// fails.
const CommandRow kCommands[] = {
    {Cmd::ID_CB_SCIN, "ID_CB_SCIN", RibbonKind::ComboBox, "SoundCard", "Device", -1, -1,
     "Select the Soundcard to Read from", "SoundCard Device", false, "D"},
    {Cmd::ID_CB_RATE, "ID_CB_RATE", RibbonKind::ComboBox, "Transform", "Rate", -1, -1,
     "Choose the sample rate to record at; capture restarts at once", "Sample Rate", false, "H"},
    {Cmd::ID_STARTSOUND, "ID_STARTSOUND", RibbonKind::Button, "SoundCard", "Start", 9, 5,
     "Start The Audio Spectrum Analyzer", "Audio Analyzer", true, "T"},
    {Cmd::ID_REFRESH, "ID_REFRESH", RibbonKind::Button, "SoundCard", "Refresh", -1, 6,
     "Scan for new Devices (Soundcard)", "Soundcard", true, "R"},
    {Cmd::ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", RibbonKind::CheckBox, "View", "Status Bar", -1,
     -1, "Show or hide the status bar", "Toggle Status Bar", false, "S"},
    {Cmd::ID_WINDOW_MANAGER, "ID_WINDOW_MANAGER", RibbonKind::MenuButton, "Window", "Windows", 8, 3,
     "&Windows...", "", true, "W"},
    {Cmd::ID_WINDOW_NEW, "ID_WINDOW_NEW", RibbonKind::MenuItem, "Windows menu", "&New Window", -1,
     -1, nullptr, nullptr, false, ""},
    {Cmd::ID_CLS, "ID_CLS", RibbonKind::Button, "Spectrum", "Clear Screen", 3, -1,
     "Clear Screen (CLS)", "Spectrum Analyzer", false, "C"},
    {Cmd::ID_SLD_SENSITIVITY, "ID_SLD_SENSITIVITY", RibbonKind::Slider, "Spectrum", "", -1, -1,
     "Adjust the sensitivity of the Spectrum Analyzer.", "Spectrum Analyzer", false, "N"},
    {Cmd::ID_SD_REFRESHINTERVAL, "ID_SD_REFRESHINTERVAL", RibbonKind::Slider, "Spectrum", "", -1,
     -1, nullptr, nullptr, false, "I"},
    {Cmd::ID_ADDFRQMARKER, "ID_ADDFRQMARKER", RibbonKind::Button, "Spectrum", "Add Marker", -1, 7,
     "Add/Remove Frequency Markers", "Audi Spectrum", true, "M"},
    {Cmd::ID_OPEN_AUDIO_FILE, "ID_OPEN_AUDIO_FILE", RibbonKind::Button, "application",
     "Open Audio File...", -1, 15, "Analyse an audio file as if it were recorded live (Ctrl+O)",
     "Open Audio File", true, "O"},
    {Cmd::ID_RECORD, "ID_RECORD", RibbonKind::Button, "application", "Record...", -1, 15,
     "Record what is analysed, every channel, to a WAV or FLAC file; again to stop (Ctrl+R)",
     "Record", true, "C"},
    {Cmd::ID_SAVE_REPLAY, "ID_SAVE_REPLAY", RibbonKind::Button, "application", "Save Last 30 s...",
     -1, 15, "Save the last seconds of input to a WAV or FLAC file (Ctrl+Shift+S)", "Save Last",
     true, "S"},
    {Cmd::ID_REPLAY_LENGTH, "ID_REPLAY_LENGTH", RibbonKind::Button, "application",
     "Replay Length...", -1, 15,
     "How many seconds of input Save Last keeps, and the memory they take", "Replay Length", true,
     "N"},
    {Cmd::ID_LIVEUPDATE, "ID_LIVEUPDATE", RibbonKind::Button, "application", "Live Update", -1, 16,
     nullptr, nullptr, true, "L"},
    {Cmd::ID_TECHNICAL_SUPPORT, "ID_TECHNICAL_SUPPORT", RibbonKind::Button, "application",
     "Technical Support", -1, 14, nullptr, nullptr, true, "T"},
    {Cmd::ID_SENDERROR_REPORT, "ID_SENDERROR_REPORT", RibbonKind::Button, "application",
     "Send Error Report", 10, 18, "Send a Report for a bug by email", "Send Error Report", false,
     "R"},
    {Cmd::ID_WEB_LOCATION, "ID_WEB_LOCATION", RibbonKind::Button, "application", "Web Location", -1,
     15, "", "Web Location", true, "W"}, // status: our own sentence, checked separately
    {Cmd::ID_APP_EXIT, "ID_APP_EXIT", RibbonKind::Button, "bottom", "E&xit", 15, -1,
     "Quit the application; prompts to save documents", "Exit", false, "X"},
    {Cmd::ID_HELP, "ID_HELP", RibbonKind::Button, "tabs", "Button1", 40, -1,
     "Display Instructions to use the program.", "Help", false, "E"},
    {Cmd::ID_APP_ABOUT, "ID_APP_ABOUT", RibbonKind::Button, "tabs", "", 41, -1,
     "Display program information, version number and copyright", "About", false, "A"},
    {Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE, "ID_VIEW_APPLOOK_OFF_2007_BLUE", RibbonKind::MenuItem,
     "Style menu", "Office 2007 (&Blue Style)", -1, -1, nullptr, nullptr, false, ""},
    {Cmd::ID_VIEW_APPLOOK_OFF_2007_BLACK, "ID_VIEW_APPLOOK_OFF_2007_BLACK", RibbonKind::MenuItem,
     "Style menu", "Office 2007 (B&lack Style)", -1, -1, nullptr, nullptr, false, ""},
    {Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER, "ID_VIEW_APPLOOK_OFF_2007_SILVER", RibbonKind::MenuItem,
     "Style menu", "Office 2007 (&Silver Style)", -1, -1, nullptr, nullptr, false, ""},
    {Cmd::ID_VIEW_APPLOOK_OFF_2007_AQUA, "ID_VIEW_APPLOOK_OFF_2007_AQUA", RibbonKind::MenuItem,
     "Style menu", "Office 2007 (&Aqua Style)", -1, -1, nullptr, nullptr, false, ""},
    {Cmd::ID_VIEW_APPLOOK_WINDOWS_7, "ID_VIEW_APPLOOK_WINDOWS_7", RibbonKind::MenuItem,
     "Style menu", "Win&dows 7", -1, -1, nullptr, nullptr, false, ""},
    {Cmd::ID_VIEW_APPLOOK_SYSTEM, "ID_VIEW_APPLOOK_SYSTEM", RibbonKind::MenuItem, "Style menu",
     "S&ystem", -1, -1, nullptr, nullptr, false, ""},
};

// Carries no state of its own; it makes each table row a separate test, so one wrong row doesn't
// stop the others from being checked.
class CommandTable : public ::testing::TestWithParam<CommandRow> {};

TEST_P(CommandTable, RowIsDefinedAsListed) {
    const CommandRow& row = GetParam();
    // Kept in a named local because the entries of places point into it.
    const RibbonDefinition def = LoadShipped();
    const QMultiMap<int, Placed> places = Places(def);
    const QList<Placed> found = places.values(row.id);
    // Zero means the definition lacks the command, two or more that it stands in several places.
    // This has to be fatal, since first() below needs an entry.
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

    // The prompt is looked up by id in the definition rather than read from the element, so it is
    // checked apart from the fields above.
    const QString prompt = def.Prompt(row.id);
    if (row.status == nullptr) {
        EXPECT_TRUE(prompt.isEmpty()) << prompt.toStdString();
    } else {
        // The empty status in this row is a placeholder and isn't compared; LayoutAndSettings
        // looks for "web site" in that prompt instead. The title is still checked here.
        if (row.id != Cmd::ID_WEB_LOCATION) {
            EXPECT_EQ(PromptStatus(prompt).toStdString(), row.status);
        }
        EXPECT_EQ(PromptTitle(prompt).toStdString(), row.title);
    }
}

INSTANTIATE_TEST_SUITE_P(Ribbon, CommandTable, ::testing::ValuesIn(kCommands));

// The Analysis, Measure and Compare tabs are the program's own; MainFrameTest, MeasureTabTest and
// ReferenceEditorTest check what their commands do.
TEST(RibbonDefinitionShipped, EveryDefinedCommandIsInTheTable) {
    RibbonDefinition def = LoadShipped();
    // Fatal, because the captions are read by index, and the three removals below must leave
    // exactly the first category.
    ASSERT_EQ(def.categories.size(), 4);
    ASSERT_EQ(def.categories[1].caption, QStringLiteral("Analysis"));
    ASSERT_EQ(def.categories[2].caption, QStringLiteral("Measure"));
    ASSERT_EQ(def.categories[3].caption, QStringLiteral("Compare"));
    // Drops Compare, Measure and Analysis, in that order, before Places runs, so only the first
    // category's panels are held against the table. The application menu and the tab elements stay
    // in.
    def.categories.removeLast();
    def.categories.removeLast();
    def.categories.removeLast();
    QList<int> listed;
    for (const CommandRow& row : kCommands)
        listed.append(row.id);
    // The reverse of the row test: that one finds each row in the definition, this one finds each
    // placed id in the table. Elements without a positive id don't show up here, since Walk skips
    // them.
    for (int id : Places(def).uniqueKeys())
        EXPECT_TRUE(listed.contains(id)) << id;
    // Removing the categories leaves their prompts behind, so ids outside the table are accepted
    // when they fall in these ranges. Both ends are included, and the ranges depend on the numeric
    // order of the Cmd constants: renumbering them changes which prompts pass.
    for (int id : def.prompts.keys())
        EXPECT_TRUE(
            listed.contains(id) ||
            (id >= Cmd::ID_ANALYSIS_WINDOW_RECTANGULAR && id <= Cmd::ID_DISPLAY_FRAMES_10) ||
            (id >= Cmd::ID_MEASURE_CALIBRATION_FILE && id <= Cmd::ID_MEASURE_A4) ||
            id == Cmd::ID_MEASURE_METERS ||
            (id >= Cmd::ID_COMPARE_STORE_TRACE && id <= Cmd::ID_COMPARE_DIFFERENCE_40) ||
            (id >= Cmd::ID_DISPLAY_RANGE && id <= Cmd::ID_WATERFALL_SPEED_50))
            << "prompt without element " << id;
}

// Covers what the command table can't express: the settings, the order of elements, the labels and
// the slider ranges.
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
    // The command table knows that these stand in the application menu but not in which order, so
    // the sequence of ids is compared as a whole.
    QList<int> menuOrder;
    for (const auto& e : app.items)
        menuOrder.append(e.id);
    EXPECT_EQ(menuOrder,
              (QList<int>{Cmd::ID_OPEN_AUDIO_FILE, Cmd::ID_RECORD, Cmd::ID_SAVE_REPLAY,
                          Cmd::ID_REPLAY_LENGTH, Cmd::ID_LIVEUPDATE, Cmd::ID_TECHNICAL_SUPPORT,
                          Cmd::ID_SENDERROR_REPORT, Cmd::ID_WEB_LOCATION}));
    EXPECT_TRUE(app.items[4].descriptionAlways); // Live Update

    EXPECT_EQ(def.quickAccess, QList<int>{Cmd::ID_STARTSOUND});
    const auto start = def.FindAll(Cmd::ID_STARTSOUND);
    EXPECT_EQ(start.size(), 2); // the panel button and its quick access copy

    // Fatal, as the three elements are read by index below.
    ASSERT_EQ(def.tabElements.size(), 3);
    EXPECT_EQ(def.tabElements[0].text, QStringLiteral("Style"));
    EXPECT_EQ(def.tabElements[0].keyTip, QStringLiteral("S"));
    EXPECT_EQ(def.tabElements[0].id, 0);
    EXPECT_TRUE(def.tabElements[0].radioItems); // the looks are alternatives
    // A second key tip, separate from the "W" that the command table expects in this element's
    // keyTip.
    EXPECT_EQ(def.FindAll(Cmd::ID_WINDOW_MANAGER).value(0)->commandKeyTip, QStringLiteral("L"));
    EXPECT_EQ(def.tabElements[1].id, Cmd::ID_HELP);
    EXPECT_EQ(def.tabElements[2].id, Cmd::ID_APP_ABOUT);

    ASSERT_EQ(def.categories.size(), 4); // Home, then the program's own Analysis, Measure, Compare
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
    // Caption, key tip and image of each Home panel, in display order. The captions are also the
    // places named in the command table, so renaming a panel means changing both.
    const PanelRow panels[] = {
        {"SoundCard", "D", 1}, {"View", "V", 2}, {"Window", "W", 4}, {"Spectrum", "P", -1}};
    ASSERT_EQ(home.panels.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(home.panels[i].caption.toStdString(), panels[i].caption);
        EXPECT_EQ(home.panels[i].keyTip.toStdString(), panels[i].keyTip);
        EXPECT_EQ(home.panels[i].image, panels[i].image);
    }
    // Spectrum: the two labels, Clear Screen, the two sliders, Add Marker, in this order.
    const auto& spectrum = home.panels[3].elements;
    // Fatal, because indices 0 to 5 are read next. The labels are identified by position and text,
    // as the command table has no rows for them.
    ASSERT_EQ(spectrum.size(), 6);
    EXPECT_EQ(spectrum[0].kind, RibbonKind::Label);
    EXPECT_EQ(spectrum[0].text, QStringLiteral("Sensitivity"));
    EXPECT_EQ(spectrum[1].kind, RibbonKind::Label);
    EXPECT_EQ(spectrum[1].text, QStringLiteral("Refresh Interval"));
    const QList<int> order{spectrum[2].id, spectrum[3].id, spectrum[4].id, spectrum[5].id};
    EXPECT_EQ(order, (QList<int>{Cmd::ID_CLS, Cmd::ID_SLD_SENSITIVITY, Cmd::ID_SD_REFRESHINTERVAL,
                                 Cmd::ID_ADDFRQMARKER}));

    struct SliderRow {
        int id, width, min, max, pos;
    };
    // Each row gives id, width, minimum, maximum and starting position: the sensitivity slider is
    // 100 wide, runs from 0 to 512 and starts at 128.
    for (const SliderRow& s : {SliderRow{Cmd::ID_SLD_SENSITIVITY, 100, 0, 512, 128},
                               SliderRow{Cmd::ID_SD_REFRESHINTERVAL, 100, 0, 30, 0}}) {
        const auto found = def.FindAll(s.id);
        // A failure here leaves the whole test, not just this round of the loop, so the checks
        // after the loop are skipped as well.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->width, s.width);
        EXPECT_EQ(found[0]->rangeMin, s.min);
        EXPECT_EQ(found[0]->rangeMax, s.max);
        EXPECT_EQ(found[0]->pos, s.pos);
        EXPECT_TRUE(found[0]->zoomButtons);
    }
    EXPECT_EQ(def.FindAll(Cmd::ID_CB_SCIN).value(0)->width, 220);
    EXPECT_TRUE(def.FindAll(Cmd::ID_CB_SCIN).value(0)->resizableList);
    // The vendor's web site is named in the Web Location prompt.
    EXPECT_TRUE(
        PromptStatus(def.Prompt(Cmd::ID_WEB_LOCATION)).contains(QStringLiteral("web site")));
}

} // namespace
