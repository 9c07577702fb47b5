#pragma once

// Helpers for the marker file tests: file contents, what lies in a folder, and actions that must
// not wait on a named pipe.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <initializer_list>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace MarkerFiles {

inline QByteArray Le32(const std::vector<int32_t>& values) {
    QByteArray bytes;
    bytes.reserve(qsizetype(values.size() * 4));
    for (const int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((uint32_t(v) >> shift) & 0xff));
    return bytes;
}

inline QByteArray Le32(std::initializer_list<int32_t> values) {
    return Le32(std::vector<int32_t>(values));
}

// The file's bytes, whatever its mode (a file the user may not read is opened after a moment's
// chmod u+r, and given its mode back).
inline QByteArray BytesOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return {};
    const bool unreadable = ::access(native.constData(), R_OK) != 0;
    if (unreadable)
        ::chmod(native.constData(), st.st_mode | S_IRUSR);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (unreadable)
        ::chmod(native.constData(), st.st_mode & 07777);
    return bytes;
}

// Names under folder (any depth, hidden ones too) that end with suffix, relative to folder.
inline QStringList NamesEndingWith(const QString& folder, const QString& suffix) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found << path.mid(folder.size() + 1);
    }
    found.sort();
    return found;
}

// Runs action on a thread and waits for it up to 20 seconds. If it has not finished by then (it
// waits on one of the named pipes under folder), every pipe there is opened and closed, which
// lets it go, and the result is false.
template <class Action> bool FinishesWithoutWaiting(Action action, const QString& folder) {
    auto done = std::async(std::launch::async, action);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        return true;
    QDirIterator it(folder, QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray pipe = QFile::encodeName(it.next());
        const int fd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    done.wait();
    return false;
}

} // namespace MarkerFiles
