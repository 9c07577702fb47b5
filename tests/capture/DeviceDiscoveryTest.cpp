/*
 * Checks how the list of recording devices is built, which entry is preselected and how a saved
 * name is turned into a device index. The list tests script an endpoint enumeration, put a name in
 * the profile and compare the names and selection that come back, with and without JACK clients.
 * The others pass their input straight to one lookup function. The two kinds of lookup differ:
 * selecting in the list needs the whole name in any case, while the index lookup accepts prefixes
 * but is case-sensitive.
 */
#include "capture/DeviceDiscovery.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/TestHome.h"
#include "tests/support/WaveInFake.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns a scripted result and hands out its names only when that result is Ok, so a test can set
// names and still see a failure yield none of them.
class ScriptedEndpoints : public AudioEndpoints {
public:
    Result List(QList<QVariant>* pNames) override {
        pNames->clear();
        if (result == Result::Ok)
            *pNames = names;
        return result;
    }
    Result result = Result::Ok;
    QList<QVariant> names;
};

class DeviceDiscoveryTest : public ::testing::Test {
protected:
    // The saved sound card decides the selection, so a value left by another test would change the
    // result.
    void SetUp() override { TestHome::ClearProfile(); }
};

// Longer than the 1023 characters at which a listed name is cut.
const QString kLong = QString(1500, u'x');

TEST_F(DeviceDiscoveryTest, RefreshListsReadableNamesOnceEachAndSelectsTheSavedOne) {
    ScriptedEndpoints endpoints;
    endpoints.names = {QStringLiteral("Mic"), QStringLiteral("Line In"),
                       QStringLiteral("MIC"), QVariant(),
                       QVariant(42),          kLong,
                       QStringLiteral("Mic")};
    // MIC and the second Mic fold into the first entry, whose spelling stays; the null variant is
    // dropped, and the number 42 is listed as Unknown.
    const QStringList expectedItems = {QStringLiteral("Mic"), QStringLiteral("Line In"),
                                       QStringLiteral("Unknown"), kLong.left(1023)};
    // Nothing saved, or an empty name, selects the first entry. Line gives -1 although Line In is
    // listed: a prefix is not enough here.
    const struct {
        const char* saved; // nullptr: nothing saved
        int sel;
        const char* text;
    } cases[] = {
        {nullptr, 0, "Mic"}, {"", 0, "Mic"},   {"line in", 1, "Line In"},
        {"Headset", -1, ""}, {"Line", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(none)");
        // Each case starts from an empty profile, since the nullptr case writes nothing and relies
        // on the setting being absent.
        TestHome::ClearProfile();
        if (c.saved)
            Profile::Set(Settings::SoundCard, QString::fromLatin1(c.saved));
        const auto list = DeviceDiscovery::ListDevices(endpoints);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->names, expectedItems);
        EXPECT_EQ(list->selected, c.sel);
        // For a selection of -1, value() returns an empty string instead of asserting as at()
        // would, so this line also covers the unmatched cases.
        EXPECT_EQ(list->names.value(list->selected), QString::fromLatin1(c.text));
    }
}

TEST_F(DeviceDiscoveryTest, RefreshFailuresLeaveOrEmptyTheList) {
    // No enumerator: no list at all (the shown one stays); no collection: an empty list.
    const struct {
        AudioEndpoints::Result result;
        bool listed;
        QStringList items;
        int sel;
    } cases[] = {
        {AudioEndpoints::Result::NoEnumerator, false, {}, -1},
        {AudioEndpoints::Result::NoCollection, true, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        ScriptedEndpoints endpoints;
        endpoints.result = c.result;
        // A name is scripted although both results are failures, so an entry showing up would mean
        // the result had been ignored.
        endpoints.names = {QStringLiteral("Mic")};
        const auto list = DeviceDiscovery::ListDevices(endpoints);
        ASSERT_EQ(list.has_value(), c.listed);
        if (list) {
            EXPECT_EQ(list->names, c.items);
            EXPECT_EQ(list->selected, c.sel);
        }
    }
}

TEST_F(DeviceDiscoveryTest, JackClientsFollowTheSoundServersDevicesAndCanBeTheSavedOne) {
    const QStringList jack = {QStringLiteral("system"), QStringLiteral("tone")};
    // JACK entries come after the sound server's, so with Mic at 0 the client tone is at 2, and it
    // is found in spite of the different case.
    const struct {
        AudioEndpoints::Result result;
        const char* saved;
        QStringList items;
        int sel;
    } cases[] = {
        {AudioEndpoints::Result::Ok,
         "jack: TONE",
         {QStringLiteral("Mic"), QStringLiteral("JACK: system"), QStringLiteral("JACK: tone")},
         2},
        // No sound server at all: the JACK clients are still there to choose.
        {AudioEndpoints::Result::NoEnumerator,
         "",
         {QStringLiteral("JACK: system"), QStringLiteral("JACK: tone")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        TestHome::ClearProfile();
        Profile::Set(Settings::SoundCard, QString::fromLatin1(c.saved));
        ScriptedEndpoints endpoints;
        endpoints.result = c.result;
        endpoints.names = {QStringLiteral("Mic")};
        const auto list = DeviceDiscovery::ListDevices(endpoints, jack);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->names, c.items);
        EXPECT_EQ(list->selected, c.sel);
    }
}

TEST(JackClientOf, NamesTheClientOfAJackDeviceOnly) {
    // The prefix must stand at the start and include the space after the colon; its case is
    // ignored, and the client's own case is kept.
    const struct {
        const char* device;
        std::optional<QString> client;
    } cases[] = {
        {"JACK: system", QStringLiteral("system")},
        {"jack: My Synth", QStringLiteral("My Synth")},
        {"JACK:system", std::nullopt},
        {"Monitor of JACK: sink", std::nullopt},
        {"Orvane Test Mic", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(DeviceDiscovery::JackClientOf(QString::fromLatin1(c.device)), c.client);
    }
    EXPECT_EQ(DeviceDiscovery::JackClientOf(DeviceDiscovery::JackDeviceName(QStringLiteral("x"))),
              QStringLiteral("x"));
}

TEST(GetEndpointFriendlyName, CutsTextNamesNonTextAndRefusesUnreadable) {
    // The byte array could be converted to text, yet it is named Unknown like the number: only a
    // real string counts. An empty string is still a readable name, unlike the null variant.
    const QList<QVariant> collection = {QStringLiteral("USB Mic"),
                                        kLong,
                                        QString(1023, u'y'),
                                        QVariant(7),
                                        QVariant(QByteArray("raw")),
                                        QVariant(),
                                        QString()};
    // Indexes 7 and -1 lie just outside the seven entries and give no name, the same answer as the
    // null variant at 5.
    const struct {
        int index;
        std::optional<QString> expected;
    } cases[] = {
        {0, QStringLiteral("USB Mic")},
        {1, QString(1023, u'x')},
        {2, QString(1023, u'y')},
        {3, QStringLiteral("Unknown")},
        {4, QStringLiteral("Unknown")},
        {5, std::nullopt},
        {6, QString()},
        {7, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(DeviceDiscovery::GetEndpointFriendlyName(collection, c.index), c.expected);
    }
}

TEST(NameToDeviceIndex, MatchesTrimmedPrefixesCaseSensitively) {
    const QString forty = QStringLiteral("Microphone Array (Realtime High Audio X)");
    ASSERT_EQ(forty.size(), 40);
    // Names match when one is a prefix of the other after trimming, and the first match wins; an
    // empty product name is a prefix of everything, so it wins over a later exact one. An index of
    // 0 means either the first device or no match, so cases that must prove a match expect 1 or 2.
    // The 255-character case would fall back to 0 if the differing tails were compared.
    const struct {
        const char* what;
        QString saved;
        QStringList products;
        uint32_t expected;
    } cases[] = {
        {"exact", "Line In", {"Mic", "Line In"}, 1},
        {"trailing spaces of the saved name", "Line In   ", {"Mic", "Line In"}, 1},
        {"leading spaces of the product, longer product",
         "Line   ",
         {"Mic", "   Line In (USB)"},
         1},
        {"40-character name, 31-character product", forty, {"Line In", forty.left(31)}, 1},
        {"case differs", "line in", {"Mic", "Line In"}, 0},
        {"case differs, later match", "mic", {"Line", "Mic", "mic"}, 2},
        {"empty saved name", "", {"Mic", "Line In"}, 0},
        {"empty product name wins", "Line In", {"Mic", "", "Line In"}, 1},
        {"all-space product name wins", "Line In", {"Mic", "   ", "Line In"}, 1},
        {"no devices", "Line In", {}, 0},
        {"no match", "Headset", {"Mic", "Line In"}, 0},
        {"saved only spaces keeps one", "   ", {"Mic", "Line", "  "}, 2},
        {"product is a prefix of the saved name", "Line Input", {"Mic", "Line"}, 1},
        {"neither is a prefix", "Line Input", {"Mic", "Line Out"}, 0},
        {"only the first 255 characters count",
         QString(255, u'a') + QStringLiteral("bbb"),
         {"Mic", QString(255, u'a') + QStringLiteral("ccc")},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeviceDiscovery::NameToDeviceIndex(c.saved, c.products), c.expected);
    }
}

TEST(NameToDeviceIndex, UsesTheProductNamesOfTheWaveInDevices) {
    WaveInFake fake;
    const QString forty = QStringLiteral("Microphone Array (Realtime High Audio X)");
    // The long name sits at index 1 so that finding it can't be confused with the fallback to 0,
    // which the unmatched name below gets.
    fake.SetProductNames({QStringLiteral("Line In"), forty});
    EXPECT_EQ(DeviceDiscovery::NameToDeviceIndex(forty, fake), 1u);
    EXPECT_EQ(DeviceDiscovery::NameToDeviceIndex(QStringLiteral("Line In"), fake), 0u);
    EXPECT_EQ(DeviceDiscovery::NameToDeviceIndex(QStringLiteral("Nothing"), fake), 0u);
}

} // namespace
