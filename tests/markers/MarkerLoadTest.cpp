#include "markers/MarkerFile.h"

#include "MarkerFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>

using namespace MarkerFiles;

namespace {

class MarkerLoadTest : public ::testing::Test {
protected:
    QString Path() const { return _dir.filePath(QStringLiteral("ctrlfreMarkers.bin")); }
    QByteArray Native() const { return QFile::encodeName(Path()); }

    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir _dir;
};

// Many read pieces, the last one cut inside a value, and counts on either side of what is there.
TEST_F(MarkerLoadTest, LargeFilesLoadWhole) {
    std::vector<int32_t> values(8'000'003);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int32_t(i * 2654435761u);
    const QByteArray body = Le32(values);
    const int32_t n = int32_t(values.size());

    Write(Le32({n}) + body);
    EXPECT_EQ(LoadMarkers(Path()), values);

    Write(Le32({n - 1'000'000}) + body); // the count ends the list, the rest is an old tail
    EXPECT_EQ(LoadMarkers(Path()), std::vector<int32_t>(values.begin(), values.end() - 1'000'000));

    Write(Le32({INT32_MAX}) + body + QByteArray("\x01\x02", 2)); // a count beyond the file
    EXPECT_EQ(LoadMarkers(Path()), values);
}

// Anything that is not a regular file gives no markers at once: nothing waits for a writer or
// reads a device that never ends.
TEST_F(MarkerLoadTest, NonRegularFilesLoadNothingAtOnce) {
    const QByteArray pipe = QFile::encodeName(_dir.filePath(QStringLiteral("pipe")));
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(Native().constData(), 0644), 0); }},
        {"link to a named pipe",
         [&] {
             ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
             ASSERT_EQ(::symlink("pipe", Native().constData()), 0);
         }},
        {"link to an endless device",
         [&] { ASSERT_EQ(::symlink("/dev/zero", Native().constData()), 0); }},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(Path())); }},
        {"link loop", [&] { ASSERT_EQ(::symlink("ctrlfreMarkers.bin", Native().constData()), 0); }},
    };
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        setup();
        std::vector<int32_t> loaded = {1};
        EXPECT_TRUE(FinishesWithoutWaiting([&] { loaded = LoadMarkers(Path()); }, _dir.path()));
        EXPECT_TRUE(loaded.empty());
        QDir().rmdir(Path());
        ::unlink(Native().constData());
        ::unlink(pipe.constData());
    }
}

TEST_F(MarkerLoadTest, LinksAreFollowed) {
    QDir().mkpath(_dir.filePath(QStringLiteral("synced")));
    QFile target(_dir.filePath(QStringLiteral("synced/markers.bin")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(Le32({2, 440, 2600}));
    target.close();
    ASSERT_EQ(::symlink("synced/markers.bin", Native().constData()), 0);
    EXPECT_EQ(LoadMarkers(Path()), (std::vector<int32_t>{440, 2600}));
}

} // namespace
