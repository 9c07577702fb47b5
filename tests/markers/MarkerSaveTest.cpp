/*
 * Checks what a save does to whatever already lies at the marker path: files of various modes,
 * links, pipes, folders, a full disk and leftovers of earlier saves. Cases() is a table in which
 * each row sets up a World and states the result, and ExistingFileCases runs every row through
 * SaveUnderLimit on a second thread, so that a save stuck on a pipe fails the test instead of
 * hanging it. The remaining tests cover sequences a table cannot hold: a retry after a refusal,
 * sweeping temporaries while a lock is held, and child processes killed in the middle of saves.
 * The file mode mask and the SIGXFSZ setting are process-wide and are set once for the suite.
 */
#include "markers/MarkerFile.h"

#include "MarkerFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

using namespace MarkerFiles;

namespace {

// What a case puts where the marker file is, inside a temporary folder.
struct World {
    // Deletes the folder with everything in it when the World goes, so no case sees what another
    // one left.
    QTemporaryDir dir;

    QString At(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }
    QByteArray Native(const char* relative) const { return QFile::encodeName(At(relative)); }
    QString Marker() const { return At("Orvane/ctrlfreMarkers.bin"); }
    // Everything in a folder, hidden entries too.
    QStringList Entries(const char* relative) const {
        return QDir(At(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    void Folder(const char* relative) const { QDir().mkpath(At(relative)); }
    // The mode is set last and by chmod: the umask would cut a mode given at creation (0664 under
    // 022 becomes 0644), and a file already at 0444 could not be opened for writing by an ordinary
    // user.
    void File(const char* relative, const QByteArray& bytes, mode_t mode) const {
        QDir().mkpath(QFileInfo(At(relative)).absolutePath());
        QFile file(At(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chmod(Native(relative).constData(), mode), 0);
    }
    // The target is stored as plain text and need not exist. A relative one is resolved from the
    // folder that holds the link, so "../synced/markers.bin" inside Orvane leads to
    // synced/markers.bin beside it.
    void Link(const char* relative, const char* target) const {
        ASSERT_EQ(::symlink(target, Native(relative).constData()), 0);
    }
};

// These constants build on one another, and globals in one source file are initialised from top to
// bottom, so kOld has to stay above kLongOld and kNew above kLongNew.
const QByteArray kOld = Le32({3, 100, 200, 300});
const std::vector<int32_t> kSaved = {7, 8};
const QByteArray kNew = Le32({2, 7, 8, 300}); // the old value beyond the new ones stays
const QByteArray kFirst = Le32({2, 7, 8});    // nothing was there
// The tail is 64 KiB so that a save limited to 32 KiB gets past the markers and fails while
// copying.
const QByteArray kLongOld = kOld + QByteArray(64 * 1024, 'Z');
const QByteArray kLongNew = kNew + QByteArray(64 * 1024, 'Z');
const char* const kMarker = "Orvane/ctrlfreMarkers.bin";

// The rows name their fields, and designated initialisers must follow the order of declaration, so
// moving a field here means reordering the rows too.
struct SaveCase {
    const char* name;
    std::function<void(const World&)> setup; // runs with Orvane/ existing and empty
    bool saved;
    const char* reason = nullptr;    // a phrase the refusal gives; nullptr when saved
    const char* checked = kMarker;   // where the contents must land or stay
    mode_t type = S_IFREG;           // what is there afterwards
    QByteArray bytes = {};           // its bytes afterwards (regular files)
    mode_t mode = 0;                 // its permission bits afterwards (regular files)
    const char* link = nullptr;      // the marker path stays a link with this text
    const char* sameAsOld = nullptr; // another name that must still hold the old bytes
    rlim_t fileSizeLimit = 0;        // writes beyond this many bytes fail, as on a full disk
    const char* kept = nullptr;      // a look-alike of a temporary that must stay
    bool superuserOnly = false;      // only root can set it up
};

std::vector<SaveCase> Cases() {
    // Both helpers return a setup function that runs long after the helper itself has returned, so
    // the mode is captured by value.
    const auto plain = [](mode_t mode) {
        return [mode](const World& w) { w.File(kMarker, kOld, mode); };
    };
    const auto synced = [](mode_t mode) {
        return [mode](const World& w) {
            w.File("synced/markers.bin", kOld, mode);
            w.Link(kMarker, "../synced/markers.bin");
        };
    };
    // Fields a row leaves out take the struct's defaults: the marker path itself is examined, a
    // regular file is expected there, it is not a link, and no size limit applies.
    return {
        {.name = "first save",
         .setup = [](const World&) {},
         .saved = true,
         .bytes = kFirst,
         .mode = 0644},
        {.name = "ordinary file", .setup = plain(0644), .saved = true, .bytes = kNew, .mode = 0644},
        {.name = "private file 0600",
         .setup = plain(0600),
         .saved = true,
         .bytes = kNew,
         .mode = 0600},
        {.name = "group-writable 0664",
         .setup = plain(0664),
         .saved = true,
         .bytes = kNew,
         .mode = 0664},
        {.name = "read-only 0444",
         .setup = plain(0444),
         .saved = false,
         .reason = "read-only",
         .bytes = kOld,
         .mode = 0444},
        {.name = "unreadable 0222",
         .setup = plain(0222),
         .saved = false,
         .reason = "may not be read",
         .bytes = kOld,
         .mode = 0222},
        {.name = "no permissions 0000",
         .setup = plain(0000),
         .saved = false,
         .reason = "may not be read",
         .bytes = kOld,
         .mode = 0},
        {.name = "symbolic link into another folder",
         .setup = synced(0640),
         .saved = true,
         .checked = "synced/markers.bin",
         .bytes = kNew,
         .mode = 0640,
         .link = "../synced/markers.bin"},
        {.name = "chain of links",
         .setup =
             [](const World& w) {
                 // Only the last file in the chain may change. The marker path must still be a
                 // link to the hop afterwards, and the new bytes must arrive with the old mode
                 // 0600.
                 w.File("synced/markers.bin", kOld, 0600);
                 w.Link("synced/hop", "markers.bin");
                 w.Link(kMarker, "../synced/hop");
             },
         .saved = true,
         .checked = "synced/markers.bin",
         .bytes = kNew,
         .mode = 0600,
         .link = "../synced/hop"},
        {.name = "link to a missing file",
         .setup =
             [](const World& w) {
                 // The folder exists but the file does not, so the save has to create the file at
                 // the link's target and leave the link in place. The result is kFirst, as there
                 // is no old tail to keep.
                 w.Folder("synced");
                 w.Link(kMarker, "../synced/markers.bin");
             },
         .saved = true,
         .checked = "synced/markers.bin",
         .bytes = kFirst,
         .mode = 0644,
         .link = "../synced/markers.bin"},
        {.name = "link to a read-only file",
         .setup = synced(0444),
         .saved = false,
         .reason = "read-only",
         .checked = "synced/markers.bin",
         .bytes = kOld,
         .mode = 0444,
         .link = "../synced/markers.bin"},
        {.name = "link to an unreadable file",
         .setup = synced(0200),
         .saved = false,
         .reason = "may not be read",
         .checked = "synced/markers.bin",
         .bytes = kOld,
         .mode = 0200,
         .link = "../synced/markers.bin"},
        {.name = "link loop",
         .setup = [](const World& w) { w.Link(kMarker, "ctrlfreMarkers.bin"); },
         .saved = false,
         .reason = "symbolic link",
         .type = S_IFLNK,
         .link = "ctrlfreMarkers.bin"},
        {.name = "hard link",
         .setup =
             [](const World& w) {
                 // Putting a new file under one of the two names would separate them and leave the
                 // other with the old markers. The case therefore expects a refusal, with both
                 // names still on one file.
                 w.File("elsewhere.bin", kOld, 0644);
                 ASSERT_EQ(
                     ::link(w.Native("elsewhere.bin").constData(), w.Native(kMarker).constData()),
                     0);
             },
         .saved = false,
         .reason = "hard links",
         .bytes = kOld,
         .mode = 0644,
         .sameAsOld = "elsewhere.bin"},
        {.name = "folder",
         .setup = [](const World& w) { w.Folder(kMarker); },
         .saved = false,
         .reason = "folder",
         .type = S_IFDIR},
        {.name = "named pipe",
         .setup =
             [](const World& w) { ASSERT_EQ(::mkfifo(w.Native(kMarker).constData(), 0644), 0); },
         .saved = false,
         .reason = "named pipe",
         .type = S_IFIFO},
        {.name = "link to a named pipe",
         .setup =
             [](const World& w) {
                 // The pipe is what gets examined afterwards, to show that it was not replaced by
                 // a regular file; the marker path must still be the link.
                 ASSERT_EQ(::mkfifo(w.Native("pipe").constData(), 0644), 0);
                 w.Link(kMarker, "../pipe");
             },
         .saved = false,
         .reason = "named pipe",
         .checked = "pipe",
         .type = S_IFIFO,
         .link = "../pipe"},
        {.name = "link to a device",
         .setup = [](const World& w) { w.Link(kMarker, "/dev/null"); },
         .saved = false,
         .reason = "device",
         .type = S_IFLNK,
         .link = "/dev/null"},
        {.name = "leftover temporaries",
         .setup =
             [](const World& w) {
                 // The first two extra files are temporaries to be swept: one in the current
                 // naming, one in the older naming with a process id, here a number far above
                 // those Linux gives out. The third has "notes" where the id would be, so it
                 // belongs to the user and stays.
                 w.File(kMarker, kOld, 0644);
                 w.File("Orvane/.ctrlfreMarkers.bin.a1B2c3.orvane-tmp", "half", 0600);
                 w.File("Orvane/ctrlfreMarkers.bin.2147483646.tmp", "half", 0644);
                 w.File("Orvane/ctrlfreMarkers.bin.notes.tmp", "the user's", 0644);
             },
         .saved = true,
         .bytes = kNew,
         .mode = 0644,
         .kept = "Orvane/ctrlfreMarkers.bin.notes.tmp"},
        {.name = "full disk while writing the markers",
         .setup = plain(0640),
         .saved = false,
         .reason = "writing the new file failed",
         .bytes = kOld,
         .mode = 0640,
         .fileSizeLimit = 8},
        {.name = "full disk while copying the old tail",
         .setup = [](const World& w) { w.File(kMarker, kLongOld, 0640); },
         .saved = false,
         .reason = "writing the new file failed",
         .bytes = kLongOld,
         .mode = 0640,
         .fileSizeLimit = 32 * 1024},
        {.name = "long file with room enough",
         .setup = [](const World& w) { w.File(kMarker, kLongOld, 0640); },
         .saved = true,
         .bytes = kLongNew,
         .mode = 0640},
        {.name = "another user's file",
         .setup =
             [](const World& w) {
                 // The save runs as root here, so a new file would belong to root unless the owner
                 // is carried over. The runner compares user and group before and after.
                 w.File(kMarker, kOld, 0664);
                 ASSERT_EQ(::chown(w.Native(kMarker).constData(), 4321, 4321), 0);
             },
         .saved = true,
         .bytes = kNew,
         .mode = 0664,
         .superuserOnly = true},
    };
}

class MarkerSaveTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The umask of 022 is what
    // makes 0644 the expected mode of a file that did not exist before, as 0666 without the 022
    // bits is 0644.
    static void SetUpTestSuite() {
        ::umask(022);
        // Writes past a file-size limit fail with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
};

// Saves kSaved with writes capped at limit bytes, where 0 means no cap. A cap of 8 falls inside
// the 12 bytes of count and two values; a cap of 32 KiB falls inside the long tail. The old limit
// is back before the function returns, because it applies to the whole process and not just to the
// calling thread.
bool SaveUnderLimit(const QString& path, rlim_t limit, QString* pReason) {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (limit != 0) {
        rlimit small = saved;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool ok = SaveMarkers(path, kSaved, pReason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    return ok;
}

TEST_F(MarkerSaveTest, ExistingFileCases) {
    // Root could open the read-only and unreadable files regardless of their modes, yet those rows
    // expect the same refusal for every user.
    for (const SaveCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        if (c.superuserOnly && ::geteuid() != 0)
            continue; // only root can give a file to another user
        World w;
        w.Folder("Orvane");
        c.setup(w);
        const QByteArray checked = w.Native(c.checked);
        // lstat does not follow links, so a link is seen as a link. If nothing is there yet, the
        // call fails and the struct stays zeroed, which the ownership check below uses to tell a
        // new file from an old one.
        struct stat before {};
        ::lstat(checked.constData(), &before);

        QString reason;
        bool saved = false;
        // The lambda writes to locals of this loop by reference. That holds even after a timeout,
        // because the helper frees the waiting save and joins it before it returns false.
        ASSERT_TRUE(FinishesWithoutWaiting(
            [&] { saved = SaveUnderLimit(w.Marker(), c.fileSizeLimit, &reason); }, w.dir.path()));

        EXPECT_EQ(saved, c.saved) << reason.toStdString();
        // A reason must be given exactly when the save is refused: text after a success fails the
        // case just as silence after a refusal does.
        EXPECT_EQ(reason.isEmpty(), c.reason == nullptr) << reason.toStdString();
        if (c.reason != nullptr) {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        }

        struct stat after {};
        ASSERT_EQ(::lstat(checked.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.type);
        if (c.type == S_IFREG) {
            EXPECT_EQ(BytesOf(w.At(c.checked)), c.bytes);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            // Inode 0 means the first lstat found nothing, so there is no earlier owner to compare
            // with.
            if (before.st_ino != 0) {
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
            }
        }
        char link[256] = {};
        // readlink adds no terminator, so one byte is held back and the zeroed array ends the
        // text. It returns -1 for anything that is not a link, which makes the sign tell whether
        // the marker path still is one.
        const ssize_t length = ::readlink(w.Native(kMarker).constData(), link, sizeof link - 1);
        EXPECT_EQ(length >= 0, c.link != nullptr);
        if (c.link != nullptr) {
            EXPECT_STREQ(link, c.link);
        }
        if (c.sameAsOld != nullptr) {
            EXPECT_EQ(BytesOf(w.At(c.sameAsOld)), kOld);
            EXPECT_EQ(after.st_nlink, 2u);
        }
        // No temporary stays, and a look-alike that is not ours is left alone.
        EXPECT_EQ(NamesEndingWith(w.dir.path(), ".orvane-tmp"), QStringList());
        // ".orvane-tmp" does not end in ".tmp", so this check covers the older naming only and
        // does not overlap with the one above.
        EXPECT_EQ(NamesEndingWith(w.dir.path(), ".tmp"),
                  c.kept != nullptr ? QStringList{QString::fromUtf8(c.kept)} : QStringList());
    }
}

// A refusal must not stand in the way of a retry: once the file is made writable, the same call
// succeeds and still keeps the old third value.
TEST_F(MarkerSaveTest, NextSaveAfterAFailureWritesTheMarkers) {
    World w;
    w.File(kMarker, kOld, 0444);
    QString reason;
    ASSERT_FALSE(SaveMarkers(w.Marker(), kSaved, &reason));
    ASSERT_EQ(::chmod(w.Native(kMarker).constData(), 0644), 0);
    EXPECT_TRUE(SaveMarkers(w.Marker(), kSaved, &reason)) << reason.toStdString();
    EXPECT_EQ(BytesOf(w.Marker()), kNew);
}

// A save that is running holds its temporary file; a sweep by a load or another save leaves it.
// Temporaries of another file, or in another folder, are not ours to take either.
TEST_F(MarkerSaveTest, LeftoversGoOnlyWhenTheirSaveIsGone) {
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> sweeps = {
        {"load", [](const QString& path) { LoadMarkers(path); }},
        {"save", [](const QString& path) { SaveMarkers(path, kSaved); }},
    };
    for (const auto& [name, sweep] : sweeps) {
        SCOPED_TRACE(name);
        World w;
        w.File(kMarker, kOld, 0644);
        // The two names differ only in their six random characters, so the lock taken below is the
        // only thing that tells the abandoned file from the one in use.
        const char* const abandoned = "Orvane/.ctrlfreMarkers.bin.Zz9Yy8.orvane-tmp";
        const char* const running = "Orvane/.ctrlfreMarkers.bin.Rr1Nn2.orvane-tmp";
        // Each name misses the pattern in one respect: another file's name, another folder, eight
        // random characters instead of six, and "1x", which is not a number.
        const char* const foreign[] = {"Orvane/.otherfile.bin.Zz9Yy8.orvane-tmp",
                                       "elsewhere/.ctrlfreMarkers.bin.Zz9Yy8.orvane-tmp",
                                       "Orvane/.ctrlfreMarkers.bin.toolong1.orvane-tmp",
                                       "Orvane/ctrlfreMarkers.bin.1x.tmp"};
        for (const char* file : {abandoned, running})
            w.File(file, "half", 0600);
        for (const char* file : foreign)
            w.File(file, "someone's", 0644);
        // A live save's pid in the old style, too: this process is running.
        const QByteArray mine =
            QByteArray("Orvane/ctrlfreMarkers.bin.") + QByteArray::number(::getpid()) + ".tmp";
        w.File(mine.constData(), "half", 0644);

        // A flock belongs to the open file, not to the process, so a sweep that opens the file
        // again in this same process still finds it locked. That lets the test play the running
        // save. The descriptor has to stay open until the sweep is over, as closing it drops the
        // lock.
        const int held = ::open(w.Native(running).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        sweep(w.Marker());
        ::close(held);

        EXPECT_FALSE(QFileInfo::exists(w.At(abandoned)));
        EXPECT_TRUE(QFileInfo::exists(w.At(running)));
        EXPECT_TRUE(QFileInfo::exists(w.At(mine.constData())));
        for (const char* file : foreign)
            EXPECT_TRUE(QFileInfo::exists(w.At(file))) << file;
    }
}

// Saves killed at random moments leave the old file or the new one, never a mix, and the next
// load removes their temporary files.
TEST_F(MarkerSaveTest, KilledSavesLeaveTheOldOrTheNewFile) {
    World w;
    // The two lists differ in length and, from index 1 on, in sign, so a count from one save with
    // values from the other matches neither.
    std::vector<int32_t> longer(1 << 20), shorter(600'000);
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = int32_t(i);
    for (size_t i = 0; i < shorter.size(); ++i)
        shorter[i] = -int32_t(i);
    // After this save the file has 4 + 4 * 1048576 = 4194308 bytes. A shorter save keeps the tail,
    // so the size is the same whichever list is stored, and a cut file shows even if its markers
    // load.
    ASSERT_TRUE(SaveMarkers(w.Marker(), longer));
    const qint64 size = QFileInfo(w.Marker()).size();

    // The fixed seed repeats the same delays on every run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20240611);
    int killedWithATemporary = 0;
    for (int round = 0; round < 20; ++round) {
        // The child sends one byte through this pipe just before its first save, so the random
        // delay counts from there and not from the fork.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::write(ready[1], "s", 1);
            // Far more saves than fit in the longest delay of 40 ms, so the kill finds the child
            // at work. Should the loop end, _exit skips destructors; the child's copy of World
            // would otherwise delete the folder the parent is using.
            for (int save = 0; save < 1000; ++save)
                SaveMarkers(w.Marker(), save % 2 ? longer : shorter);
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its own write end, so if the child dies early the read returns 0
        // and fails the test instead of blocking.
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        // A random moment within the next few saves.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40'000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // kill only sends the signal. Waiting here makes sure the child is gone, and its locks
        // with it, before the folder is examined and the load sweeps it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // This has to come before LoadMarkers, which removes the leftovers being counted. The
        // comparison adds 1 when anything besides the marker file is present.
        killedWithATemporary += w.Entries("Orvane") != QStringList{"ctrlfreMarkers.bin"};
        const std::vector<int32_t> loaded = LoadMarkers(w.Marker());
        EXPECT_TRUE(loaded == longer || loaded == shorter) << "round " << round;
        EXPECT_EQ(QFileInfo(w.Marker()).size(), size);
        EXPECT_EQ(w.Entries("Orvane"), QStringList{"ctrlfreMarkers.bin"});
    }
    // The kills did land inside saves, or this test proved nothing.
    EXPECT_GT(killedWithATemporary, 0);
}

} // namespace
