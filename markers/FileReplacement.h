#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

// Replaces a file the user keeps with new contents in one step, keeping what makes it theirs.
//
// The new contents go to a temporary file beside the file, named ".<name>.<6 letters or
// digits>.orvane-tmp", which is flushed to disk, given the old file's owner, group and permission
// bits and renamed over it. A replacement that fails, or a process killed at any moment, leaves
// the old file exactly as it was; readers see the old or the new contents, never a mix.
//
// What the existing file decides:
// - A symbolic link is followed (up to 40 in a chain) to the file it names; that file is replaced
//   and the link stays a link. A link to a missing file creates that file.
// - Refused, with nothing changed and Error() saying why: a folder, named pipe, device or socket
//   (judged from its status, never opened, so nothing waits); a file the user may not read (its
//   bytes could not be carried over) or may not write; a file with more than one hard link; a file
//   whose owner or group cannot be given to the new one. The superuser may read and write any
//   file whatever its mode, so for them a file without any read, or without any write, permission
//   bit counts as unreadable or read-only: that mode is how a user protects a file.
// - Hard links: a rename gives the path a new file, and the file's other names would keep the old
//   contents. Writing in place would keep the names together but could not be done in one step: a
//   crash in the middle would leave a mix of old and new contents under every name. So such a file
//   is refused with a reason that tells the user what to do instead.
// - A first save (no file yet) creates it with the usual permissions (0666 less the umask).
//
// The temporary file is held under an exclusive flock(2) while it is written; the lock goes with
// the process, so RemoveLeftovers can tell a killed save's leftover from a running save's file.
//
// One object per save, used by one thread. Nothing coordinates two processes replacing the same
// file at once: the last rename wins, and each of them leaves a whole file.
class FileReplacement {
public:
    // path: the file to replace, absolute or relative to the working directory. Nothing is
    // touched until Begin.
    explicit FileReplacement(const QString& path);
    // Removes the temporary file unless Commit succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Follows links, checks the existing file (see above), opens it for reading and creates the
    // temporary file. The folder must exist. False with Error() set when the file is refused or
    // the temporary file cannot be made.
    bool Begin();
    // Appends size bytes to the new contents. False with Error() set on any failure (a full disk,
    // a file-size limit).
    bool Write(const void* data, size_t size);
    // Appends the existing file's bytes from offset to its end; nothing when there is no existing
    // file or it is no longer than offset. False with Error() set when reading or writing fails.
    bool CopyOldFrom(off_t offset);
    // Flushes the new contents to disk, gives them the old file's owner, group and permission bits
    // and renames them over the file. After a failure the old file is untouched and the temporary
    // file is removed.
    bool Commit();

    // Why the last step failed, as a phrase for the user ("the file is read-only"); empty while
    // nothing failed.
    const QString& Error() const { return _sError; }
    // The file that is replaced: path with its symbolic links followed (set by Begin).
    QString Target() const;

    // Removes the temporaries that killed saves of path's file left behind: ours only (the name
    // above, and the "<name>.<pid>.tmp" files of earlier versions whose process is gone), only in
    // the folder of the file path's links lead to, and never one that a running save still holds.
    // Failures are ignored: a leftover that stays is harmless.
    static void RemoveLeftovers(const QString& path);

private:
    bool Fail(const QString& reason);
    bool FailErrno(const QString& what, int error);
    bool CheckExisting();
    bool CreateTemporary();
    bool KeepOwnerAndMode();

    QString _sPath;          // as given
    QByteArray _sTarget;     // path with its links followed, native encoding
    QByteArray _sFolder;     // the target's folder
    QByteArray _sTemp;       // the temporary file's path; empty while there is none
    int _hOld = -1;          // the existing file, read-only; -1 at a first save
    int _hTemp = -1;         // the temporary file, written, under our flock
    bool _bExisting = false; // the target exists; _stOld describes it
    struct stat _stOld {};   // the existing file's status, when _bExisting
    bool _bCommitted = false;
    QString _sError;
};
