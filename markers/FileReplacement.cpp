#include "markers/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links in a chain as the kernel follows before it reports a loop.
constexpr int kMaxLinks = 40;
constexpr size_t kCopyChunk = 1 << 20;
constexpr int kRandomLetters = 6;
constexpr const char* kTempSuffix = ".orvane-tmp";

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray Absolute(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// path with its symbolic links followed to the first name that is not a link (which may not
// exist). Empty, with *pError set, on a loop or a link that cannot be read.
QByteArray FollowLinks(QByteArray path, int* pError) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (length < 0 || length >= link.size()) {
            *pError = length < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        link.truncate(length);
        path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
    }
    *pError = ELOOP;
    return {};
}

QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("there is a folder of that name, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

// The kernel lets the superuser read and write whatever the mode; for them the permission bits
// alone say whether the user protected the file.
bool IsSuperuser() {
    return ::geteuid() == 0;
}

bool IsOurTemporary(const QByteArray& entry, const QByteArray& name) {
    const QByteArray prefix = '.' + name + '.';
    const qsizetype suffix = qsizetype(std::strlen(kTempSuffix));
    if (entry.size() != prefix.size() + kRandomLetters + suffix || !entry.startsWith(prefix) ||
        !entry.endsWith(kTempSuffix))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + kRandomLetters; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Earlier versions wrote "<name>.<pid>.tmp"; the process id tells whether its writer is gone.
bool IsAbandonedOldTemporary(const QByteArray& entry, const QByteArray& name) {
    const QByteArray prefix = name + '.';
    if (!entry.startsWith(prefix) || !entry.endsWith(".tmp"))
        return false;
    const QByteArray digits = entry.mid(prefix.size(), entry.size() - prefix.size() - 4);
    bool number = !digits.isEmpty() && digits.size() <= 10;
    for (const char c : digits)
        number = number && c >= '0' && c <= '9';
    const long pid = number ? digits.toLong() : 0;
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes entry from the folder when it is still the file that fd has open.
void UnlinkIfSame(int folder, const char* entry, const struct stat& opened) {
    struct stat now {};
    if (::fstatat(folder, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino)
        ::unlinkat(folder, entry, 0);
}

void RemoveFromFolder(const QByteArray& folderPath, const QByteArray& name,
                      const QByteArray& oldStyleName) {
    DIR* folder = ::opendir(folderPath.constData());
    if (folder == nullptr)
        return;
    const int dfd = ::dirfd(folder);
    while (const dirent* e = ::readdir(folder)) {
        const QByteArray entry(e->d_name);
        if (!name.isEmpty() && IsOurTemporary(entry, name)) {
            const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st {};
            // A running save holds its file's lock until the rename; a killed one's lock went
            // with its process.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                UnlinkIfSame(dfd, e->d_name, st);
            ::close(fd);
        } else if (!oldStyleName.isEmpty() && IsAbandonedOldTemporary(entry, oldStyleName)) {
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                UnlinkIfSame(dfd, e->d_name, st);
        }
    }
    ::closedir(folder);
}

} // namespace

FileReplacement::FileReplacement(const QString& path) : _sPath(path) {}

FileReplacement::~FileReplacement() {
    if (_hTemp >= 0) {
        if (!_bCommitted)
            ::unlink(_sTemp.constData());
        ::close(_hTemp);
    }
    if (_hOld >= 0)
        ::close(_hOld);
}

QString FileReplacement::Target() const {
    return QFile::decodeName(_sTarget);
}

bool FileReplacement::Fail(const QString& reason) {
    _sError = reason;
    return false;
}

bool FileReplacement::FailErrno(const QString& what, int error) {
    return Fail(QStringLiteral("%1 (%2)").arg(what, ErrorText(error)));
}

bool FileReplacement::Begin() {
    if (_sPath.isEmpty())
        return Fail(QStringLiteral("no file name was given"));
    int error = 0;
    _sTarget = FollowLinks(Absolute(_sPath), &error);
    if (_sTarget.isEmpty())
        return FailErrno(QStringLiteral("its symbolic link cannot be followed"), error);
    _sFolder = FolderOf(_sTarget);
    return CheckExisting() && CreateTemporary();
}

bool FileReplacement::CheckExisting() {
    if (::lstat(_sTarget.constData(), &_stOld) != 0) {
        if (errno == ENOENT)
            return true; // a first save
        return FailErrno(QStringLiteral("the file cannot be examined"), errno);
    }
    if (!S_ISREG(_stOld.st_mode))
        return Fail(KindOf(_stOld.st_mode));
    if (_stOld.st_nlink > 1)
        return Fail(
            QStringLiteral("the file has %1 names (hard links), and a new file in its place "
                           "would leave the other names with the old contents; make the "
                           "other names symbolic links or remove them")
                .arg(_stOld.st_nlink));

    const bool superuser = IsSuperuser();
    const QString unreadable = QStringLiteral("the file may not be read, and its contents are "
                                              "carried over into the new one");
    if (superuser && (_stOld.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0)
        return Fail(unreadable);
    _hOld = ::open(_sTarget.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (_hOld < 0)
        return errno == EACCES ? FailErrno(unreadable, EACCES)
                               : FailErrno(QStringLiteral("the file cannot be opened"), errno);
    struct stat opened {};
    if (::fstat(_hOld, &opened) != 0 || opened.st_dev != _stOld.st_dev ||
        opened.st_ino != _stOld.st_ino)
        return Fail(QStringLiteral("the file changed while it was being examined"));

    const bool writable = superuser
                              ? (_stOld.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
                              : ::faccessat(AT_FDCWD, _sTarget.constData(), W_OK, AT_EACCESS) == 0;
    if (!writable)
        return Fail(QStringLiteral("the file is read-only"));
    _bExisting = true;
    return true;
}

bool FileReplacement::CreateTemporary() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The new contents are private until they have the old file's mode; a first save gets the
    // mode any new file gets.
    const mode_t mode = _bExisting ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray random(kRandomLetters, '\0');
        for (char& c : random)
            c = kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
        const QByteArray temp = _sFolder + "/." + NameOf(_sTarget) + '.' + random + kTempSuffix;
        const int fd =
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return FailErrno(QStringLiteral("no file can be made in the folder %1")
                                 .arg(QFile::decodeName(_sFolder)),
                             errno);
        }
        // Where the folder's file system has no locks the file goes unlocked, and leftovers
        // there are never removed (RemoveLeftovers cannot lock them either).
        ::flock(fd, LOCK_EX);
        // A leftover sweep may have taken the name between the open and the lock.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        _hTemp = fd;
        _sTemp = temp;
        return true;
    }
    return Fail(QStringLiteral("no unused name for a new file was found in the folder %1")
                    .arg(QFile::decodeName(_sFolder)));
}

bool FileReplacement::Write(const void* data, size_t size) {
    if (_hTemp < 0)
        return Fail(QStringLiteral("no new file is open"));
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(_hTemp, in, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return FailErrno(QStringLiteral("writing the new file failed"),
                             put < 0 ? errno : ENOSPC);
        in += put;
        size -= size_t(put);
    }
    return true;
}

bool FileReplacement::CopyOldFrom(off_t offset) {
    struct stat st {};
    if (_hOld < 0 || (::fstat(_hOld, &st) == 0 && st.st_size <= offset))
        return true;
    // Sized by what there is to copy, up to the largest piece: most files are small.
    std::vector<char> chunk(std::clamp<size_t>(size_t(st.st_size - offset), 1, kCopyChunk));
    for (;;) {
        const ssize_t got = ::pread(_hOld, chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FailErrno(QStringLiteral("reading the old file failed"), errno);
        if (got == 0)
            return true;
        if (!Write(chunk.data(), size_t(got)))
            return false;
        offset += got;
    }
}

bool FileReplacement::KeepOwnerAndMode() {
    if (!_bExisting)
        return true;
    struct stat now {};
    if (::fstat(_hTemp, &now) != 0)
        return FailErrno(QStringLiteral("the new file cannot be examined"), errno);
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if ((now.st_uid != _stOld.st_uid || now.st_gid != _stOld.st_gid) &&
        ::fchown(_hTemp, _stOld.st_uid, _stOld.st_gid) != 0)
        return FailErrno(QStringLiteral("the file's owner and group cannot be kept"), errno);
    if (::fchmod(_hTemp, _stOld.st_mode & 07777) != 0)
        return FailErrno(QStringLiteral("the file's permissions cannot be kept"), errno);
    return true;
}

bool FileReplacement::Commit() {
    if (_hTemp < 0)
        return Fail(QStringLiteral("no new file is open"));
    bool ok = KeepOwnerAndMode();
    if (ok && ::fsync(_hTemp) != 0)
        ok = FailErrno(QStringLiteral("the new file could not be written to disk"), errno);
    // The lock is held through the rename, so that no leftover sweep takes the finished file.
    if (ok && ::rename(_sTemp.constData(), _sTarget.constData()) != 0)
        ok = FailErrno(QStringLiteral("the new file could not take the old one's place"), errno);
    if (!ok) {
        ::unlink(_sTemp.constData());
        ::close(_hTemp);
        _hTemp = -1;
        return false;
    }
    _bCommitted = true;
    ::close(_hTemp);
    _hTemp = -1;
    // The rename is durable once the folder is on disk. The file is already replaced, so a
    // failure here changes nothing the user could act on.
    const int folder = ::open(_sFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void FileReplacement::RemoveLeftovers(const QString& path) {
    if (path.isEmpty())
        return;
    const QByteArray absolute = Absolute(path);
    int error = 0;
    const QByteArray target = FollowLinks(absolute, &error);
    if (target.isEmpty())
        return;
    if (FolderOf(target) == FolderOf(absolute)) {
        RemoveFromFolder(FolderOf(target), NameOf(target), NameOf(absolute));
    } else {
        RemoveFromFolder(FolderOf(target), NameOf(target), {});
        RemoveFromFolder(FolderOf(absolute), {}, NameOf(absolute));
    }
}
