#include "markers/MarkerFile.h"

#include "markers/LittleEndian.h"

#include "markers/QorFile.h"
#include "platform/core/DebugTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kFolderName = "Orvane";
constexpr const char* kFileName = "ctrlfreMarkers.bin";
// The old tail is copied in pieces of this size; the file is small, but need not be.
constexpr int kCopyChunk = 64 * 1024;

using LittleEndian::Get32;
using LittleEndian::Put32;

// Writes the new head and the old file's bytes beyond it into out. False on any failure.
bool WriteNewContents(QOR_CLASS::QorFile& out, const QString& oldPath,
                      const std::vector<int32_t>& markers) {
    std::vector<uint8_t> head(4 + 4 * markers.size());
    Put32(head.data(), static_cast<int32_t>(markers.size()));
    for (size_t i = 0; i < markers.size(); ++i)
        Put32(head.data() + 4 + 4 * i, markers[i]);
    if (out.Write(head.data(), int(head.size())) != int(head.size()))
        return false;

    QOR_CLASS::QorFile old;
    if (!old.OpenForRead(oldPath))
        return true; // first save: no tail to keep
    if (old.Seek(int32_t(head.size()), QOR_CLASS::MoveMethod::Begin) != head.size())
        return true; // the old file is no longer than the new head
    std::vector<uint8_t> chunk(kCopyChunk);
    for (;;) {
        const int got = old.Read(chunk.data(), kCopyChunk);
        if (got <= 0)
            return true;
        if (out.Write(chunk.data(), got) != got)
            return false;
    }
}

} // namespace

QString MarkerFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return QDir(documents).filePath(QString::fromLatin1(kFolderName));
}

QString MarkerFilePath() {
    const QString folder = MarkerFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

QString MarkerTempPath(const QString& path) {
    return path + QStringLiteral(".%1.tmp").arg(::getpid());
}

std::vector<int32_t> LoadMarkers(const QString& path) {
    std::vector<int32_t> markers;
    if (path.isEmpty())
        return markers;
    QOR_CLASS::QorFile file;
    if (!file.OpenForRead(path))
        return markers;
    uint8_t value[4] = {};
    const int32_t count = file.Read(value, 4) == 4 ? Get32(value) : 0;
    DebugTrace(L"Thereare %d markers", count);
    for (int32_t i = 0; i < count; ++i) {
        if (file.Read(value, 4) != 4)
            break;
        markers.push_back(Get32(value));
    }
    return markers;
}

bool SaveMarkers(const QString& path, const std::vector<int32_t>& markers) {
    if (path.isEmpty() || markers.size() > size_t(INT32_MAX / 4 - 1))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());

    const QString temp = MarkerTempPath(path);
    QOR_CLASS::QorFile out;
    if (!out.CreateForWrite(temp))
        return false;
    bool ok = WriteNewContents(out, path, markers) && out.Flush() == 1;
    out.Close();
    if (ok)
        ok = std::rename(QFile::encodeName(temp).constData(),
                         QFile::encodeName(path).constData()) == 0;
    if (!ok)
        std::remove(QFile::encodeName(temp).constData());
    return ok;
}
