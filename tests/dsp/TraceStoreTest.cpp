/*
 * Runs TraceStore against real files in a temporary folder. Most tests change one store, open a
 * second store on the same folder to stand for a restart, and compare the contents with what was
 * expected. MakeTrace supplies small traces that differ in name, level and creation second, and
 * Contents reduces a store to the values a user would notice. The last test makes the file system
 * itself refuse a write and checks that the store did not take the change.
 */
#include "dsp/TraceStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Only the first level is compared later, so `level` identifies the trace. An empty name makes the
// store fall back to one built from the creation time, which is why the second matters.
TracePtr MakeTrace(std::string name, double level, int second) {
    TraceFacts facts;
    facts._kind = TraceKind::Peak;
    facts._dSampleRate = 48000;
    facts._nPoints = 8192;
    using namespace std::chrono;
    facts._stCreated = sys_days{2026y / 12 / 17} + 13h + 45min + seconds{second};
    return Trace::Make(std::move(name), {20.0, 1000.0, 20000.0}, {level, level - 1, level - 2}, {},
                       facts, nullptr);
}

// A fresh folder per test; a "restart" is a new store on the same folder.
class TraceStoreTest : public ::testing::Test {
protected:
    // Only the path is prepared and the folder is not created, so tests start with a missing
    // folder.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        _folder = std::filesystem::path(::testing::TempDir()) /
                  ("traces-" + std::to_string(::getpid())) / info->name();
        std::filesystem::remove_all(_folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(_folder);
        // The parent is shared by the tests of this process. A plain remove fails while it still
        // holds another folder, and the error code keeps that from throwing.
        std::error_code emptyOnly;
        std::filesystem::remove(_folder.parent_path(), emptyOnly);
    }

    // The defaulted comparison lets whole maps be compared. Levels are compared exactly, which
    // works because the tests use whole numbers.
    struct Seen {
        int colour;
        bool shown;
        double level;
        bool operator==(const Seen&) const = default;
    };
    // Keying by name drops the order of the entries, so a test that cares about order must look at
    // Entries() itself.
    static std::map<std::string, Seen> Contents(const TraceStore& store) {
        std::map<std::string, Seen> seen;
        for (const TraceStore::Entry& entry : store.Entries())
            seen[entry._pTrace->Name()] = {entry._iColour, entry._bShown,
                                           entry._pTrace->Levels()[0]};
        return seen;
    }

    std::filesystem::path _folder;
};

} // namespace

// Names, colours, visibility and levels come back after a restart exactly as they were left.
TEST_F(TraceStoreTest, PersistsAcrossARestart) {
    TraceStore store(_folder);
    EXPECT_TRUE(store.Load().empty()) << "a missing folder holds no traces";
    std::string error;
    // The first two traces have no name and the same second, so both want the same default name
    // and the second one gets " (2)".
    const uint64_t a = store.Add(MakeTrace("", -10, 2), &error);
    const uint64_t b = store.Add(MakeTrace("", -20, 2), &error);
    const uint64_t c = store.Add(MakeTrace("Left/right", -30, 3), &error);
    // Add returns 0 when it fails, so a nonzero id means success.
    ASSERT_TRUE(a && b && c) << error;
    const std::string defaultName = Trace::DefaultName(store.Find(a)->_pTrace->Facts()._stCreated);
    EXPECT_EQ(store.Find(b)->_pTrace->Name(), defaultName + " (2)");
    ASSERT_TRUE(store.SetShown(a, false, &error)) << error;
    ASSERT_TRUE(store.Rename(c, "Before EQ", &error)) << error;
    EXPECT_FALSE(store.Rename(a, "Before EQ", &error));
    EXPECT_EQ(error, "a trace named \"Before EQ\" exists already");
    EXPECT_FALSE(store.Rename(a, " \t", &error));
    // Colours stay with their traces: the one freed goes to the next trace added.
    ASSERT_TRUE(store.Remove(b, &error)) << error;
    ASSERT_TRUE(store.Add(MakeTrace("After EQ", -40, 4), &error)) << error;

    // The first three traces got colours 0, 1 and 2. Removing the second freed 1, which "After EQ"
    // takes instead of 3.
    const std::map<std::string, Seen> expected = {{defaultName, {0, false, -10}},
                                                  {"Before EQ", {2, true, -30}},
                                                  {"After EQ", {1, true, -40}}};
    EXPECT_EQ(Contents(store), expected);
    TraceStore restarted(_folder);
    EXPECT_EQ(restarted.Load(), std::vector<std::string>());
    EXPECT_EQ(Contents(restarted), expected);
}

// A damaged file and a temporary left by a crash among good ones: the good traces load, the
// damaged file is reported by name and reason and left on the disk.
TEST_F(TraceStoreTest, ADamagedFileIsSkippedAndReportedAndNothingElseLost) {
    {
        TraceStore store(_folder);
        std::string error;
        ASSERT_TRUE(store.Add(MakeTrace("one", -1, 1), &error)) << error;
        ASSERT_TRUE(store.Add(MakeTrace("two", -2, 2), &error)) << error;
    }
    const std::filesystem::path damaged = _folder / "damaged.csv";
    std::ofstream(damaged) << "# name: damaged\nfrequency_hz,level_db\n100,-3\n50,-4\n";
    std::ofstream(_folder / ".two.csv.Ab12Cd") << "frequency_hz,level_db\n100,-3\n";
    std::ofstream(_folder / "notes.txt") << "not a trace\n";

    TraceStore restarted(_folder);
    const std::vector<std::string> messages = restarted.Load();
    // One message for three stray files: the hidden temporary and the .txt file are passed over
    // silently.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], damaged.string() +
                               ": line 4: frequency 50 Hz does not rise above 100 Hz of line 3 "
                               "(frequencies must rise); skipped");
    EXPECT_EQ(Contents(restarted),
              (std::map<std::string, Seen>{{"one", {0, true, -1}}, {"two", {1, true, -2}}}));
    EXPECT_TRUE(std::filesystem::exists(damaged));
}

TEST_F(TraceStoreTest, HoldsEightAndRefusesTheNinth) {
    TraceStore store(_folder);
    std::string error;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(store.Add(MakeTrace("t" + std::to_string(i), -i, i), &error)) << error;
    EXPECT_EQ(store.Add(MakeTrace("t8", -8, 8), &error), 0u);
    EXPECT_EQ(error, "the store holds 8 traces already; delete one first");
    TraceStore restarted(_folder);
    restarted.Load();
    // Names and creation seconds rise together from t0 to t7, so entry i should be the trace added
    // as number i and still have colour i.
    ASSERT_EQ(restarted.Entries().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(restarted.Entries()[size_t(i)]._iColour, i);
}

// When the disk refuses a change the store keeps what it had, and so does the disk.
TEST_F(TraceStoreTest, AChangeTheDiskRefusesIsNotTaken) {
    TraceStore store(_folder);
    std::string error;
    const uint64_t id = store.Add(MakeTrace("kept", -5, 1), &error);
    ASSERT_TRUE(id) << error;
    const std::filesystem::path file = store.Find(id)->_file;
    // A folder in the file's place cannot be renamed over.
    std::filesystem::rename(file, _folder / "moved");
    // The subfolder makes the folder at this path non-empty as well, so replacing it with a file
    // must fail.
    std::filesystem::create_directories(file / "inside");
    EXPECT_FALSE(store.Rename(id, "renamed", &error));
    // A prefix check, because the reason in the brackets comes from the system.
    EXPECT_EQ(error.rfind(file.string() + ": cannot be written (", 0), 0u) << error;
    EXPECT_EQ(store.Find(id)->_pTrace->Name(), "kept");

    // "moved" is a regular file, so no folder can be created below it, whatever rights the user
    // has.
    TraceStore blocked(_folder / "moved" / "sub");
    EXPECT_EQ(blocked.Add(MakeTrace("x", -1, 1), &error), 0u);
    EXPECT_TRUE(blocked.Entries().empty());
}
