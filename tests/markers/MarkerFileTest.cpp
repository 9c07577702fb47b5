/*
 * Checks the marker file down to its bytes: a little-endian 32-bit count, then the values, then
 * perhaps old values that a shorter save left behind. Input and expected bytes come from an
 * encoder local to the tests, so an error shared by loader and saver still shows. GoogleTest makes
 * a new fixture for each test, so each starts with an empty temporary folder where even Orvane is
 * absent.
 */
#include "markers/MarkerFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

// Going through uint32_t keeps the shifts well defined for negative values and the byte order
// independent of the host: -50 is 0xFFFFFFCE and becomes CE FF FF FF.
QByteArray Le32(std::initializer_list<int32_t> values) {
    QByteArray bytes;
    for (int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((uint32_t(v) >> shift) & 0xff));
    return bytes;
}

class MarkerFileTest : public ::testing::Test {
protected:
    QString Path() const { return _dir.filePath(QStringLiteral("Orvane/ctrlfreMarkers.bin")); }

    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    void WriteFile(const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(Path()).absolutePath());
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray FileBytes() const {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Everything in the marker folder, hidden files too.
    QStringList FolderEntries() const {
        return QDir(QFileInfo(Path()).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir _dir;
};

TEST_F(MarkerFileTest, PathIsInTheDocumentsFolder) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(MarkerFilePath(), QDir(documents).filePath("Orvane/ctrlfreMarkers.bin"));
}

TEST_F(MarkerFileTest, LoadSurvivesAnyFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<int32_t> expected;
    };
    // With a count of 5 but only 700 and two stray bytes after it, the one whole value loads and
    // the rest is dropped. INT32_MAX values would need more bytes than 32 bits can count, so the
    // file has to bound the read, not the count.
    const std::vector<Case> cases = {
        {"two", Le32({2, 440, -50}), {440, -50}},
        {"countZero", Le32({0, 1, 2}), {}},
        {"negativeCount", Le32({-3, 1, 2, 3}), {}},
        {"tenBytesPromisingFive", Le32({5, 700}) + QByteArray("\x01\x02", 2), {700}},
        {"hugeCountShortFile", Le32({INT32_MAX, 1, 2, 3}), {1, 2, 3}},
        {"shorterThanCount", QByteArray("\x01\0", 2), {}},
        {"empty", QByteArray(), {}},
        {"extremes", Le32({3, 0, INT32_MIN, INT32_MAX}), {0, INT32_MIN, INT32_MAX}},
    };
    for (const Case& c : cases) {
        WriteFile(c.bytes);
        EXPECT_EQ(LoadMarkers(Path()), c.expected) << c.name;
    }
}

TEST_F(MarkerFileTest, MissingFileLoadsNothing) {
    EXPECT_TRUE(LoadMarkers(Path()).empty());
    EXPECT_TRUE(LoadMarkers(QString()).empty());
}

TEST_F(MarkerFileTest, FirstSaveCreatesTheFolder) {
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(Path()).absolutePath()));
    ASSERT_TRUE(SaveMarkers(Path(), {440, 1000, 2600}));
    EXPECT_EQ(FileBytes(), Le32({3, 440, 1000, 2600}));
    EXPECT_EQ(FolderEntries(), QStringList{"ctrlfreMarkers.bin"});
}

TEST_F(MarkerFileTest, ShrinkingKeepsTheOldTail) {
    // Five values make 24 bytes. Saving two rewrites the first 12 and keeps the other 12, so the
    // size stays 24.
    ASSERT_TRUE(SaveMarkers(Path(), {1, 2, 3, 4, 5}));
    ASSERT_TRUE(SaveMarkers(Path(), {7, 8}));
    EXPECT_EQ(FileBytes(), Le32({2, 7, 8, 3, 4, 5}));
    EXPECT_EQ(LoadMarkers(Path()), (std::vector<int32_t>{7, 8}));

    ASSERT_TRUE(SaveMarkers(Path(), {}));
    EXPECT_EQ(FileBytes(), Le32({0, 7, 8, 3, 4, 5}));
    EXPECT_TRUE(LoadMarkers(Path()).empty());
}

TEST_F(MarkerFileTest, FailedSaveLeavesThePreviousFileAsItWas) {
    ASSERT_TRUE(SaveMarkers(Path(), {100, 200, 300}));
    const QByteArray before = FileBytes();

    // A file-size limit makes every write past 16 bytes fail, like a full disk, and it binds root
    // too. An in-place writer would already have overwritten the count and the first values.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The old file is exactly 16 bytes and the new one needs 4 + 8 * 4 = 36, so the save must hit
    // the limit. Lowering only the soft limit lets an ordinary user raise it again.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved1 = SaveMarkers(Path(), {1, 2, 3, 4, 5, 6, 7, 8});
    // The limit holds for the whole process, so it is lifted before the checks below run and
    // report.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(FolderEntries(), QStringList{"ctrlfreMarkers.bin"});
}

TEST_F(MarkerFileTest, SaveWhereTheFolderIsAFileFails) {
    QFile blocker(_dir.filePath("Orvane"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    EXPECT_FALSE(SaveMarkers(Path(), {1}));
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
}

} // namespace
