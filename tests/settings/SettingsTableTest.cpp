#include "settings/Setting.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>

namespace {

// A stored value is brought into the setting's range: inside it stays, above it gives the
// maximum, below it the minimum or, where a low value would be meaningless, the default.
TEST(IntSetting, ClampBringsAStoredValueIntoTheRange) {
    const IntSetting toMin{"S", "K", 50, 10, 100};
    const IntSetting toDefault{"S", "K", 50, 10, 100, true};
    const struct {
        const IntSetting& setting;
        int stored;
        int expected;
    } cases[] = {
        {toMin, 10, 10},          {toMin, 100, 100},   {toMin, 42, 42},       {toMin, 9, 10},
        {toMin, INT_MIN, 10},     {toMin, 101, 100},   {toMin, INT_MAX, 100}, {toDefault, 9, 50},
        {toDefault, INT_MIN, 50}, {toDefault, 10, 10}, {toDefault, 101, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.setting.Clamp(c.stored), c.expected)
            << c.stored << (c.setting.belowMinGivesDefault ? " (below: default)" : "");
}

// Every setting of the table: its default is a value the table itself keeps (a default that
// Clamp would change could never be stored and read back as itself), and no two settings share
// one place in the profile (one would overwrite the other).
TEST(SettingsTable, DefaultsSurviveTheirOwnRangeAndPlacesAreUnique) {
    std::set<std::pair<std::string, std::string>> places{
        {Settings::SoundCard.section, Settings::SoundCard.key}};
    for (const IntSetting* s : Settings::kIntSettings) {
        EXPECT_LE(s->minValue, s->maxValue) << s->key;
        EXPECT_EQ(s->Clamp(s->defaultValue), s->defaultValue) << s->key;
        EXPECT_TRUE(places.emplace(s->section, s->key).second)
            << s->section << "/" << s->key << " is used twice";
    }
}

} // namespace
