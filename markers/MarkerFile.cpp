/*
 * Finds, loads and saves the marker list as one binary file under the documents folder. Loading
 * reads the count and then growing blocks until the count is met or the file ends; saving builds
 * the count and values in memory and passes them to a FileReplacement, which adds the old tail and
 * swaps the file in. Both clear the leftovers of killed saves before they open anything, and no
 * state is kept between calls.
 */
#include "markers/MarkerFile.h"

#include "markers/FileReplacement.h"
#include "markers/LittleEndian.h"
#include "markers/QorFile.h"
#include "platform/core/DebugTrace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr const char* kFolderName = "Orvane";
constexpr const char* kFileName = "ctrlfreMarkers.bin";
// Large pieces: one read per value made a 100 MB file take a minute. The first piece is small,
// so that a short file whose count promises much costs little; each next one doubles up to the
// largest. Multiples of 4, so that only the last piece can end inside a value.
constexpr int kFirstLoadChunk = 64 << 10;
constexpr int kLoadChunk = 4 << 20;

using LittleEndian::Get32;
using LittleEndian::Put32;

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

std::vector<int32_t> LoadMarkers(const QString& path) {
    std::vector<int32_t> markers;
    if (path.isEmpty())
        return markers;
    FileReplacement::RemoveLeftovers(path);
    QOR_CLASS::QorFile file;
    if (!file.OpenForRead(path))
        return markers;
    uint8_t head[4] = {};
    const int32_t count = file.Read(head, 4) == 4 ? Get32(head) : 0;
    DebugTrace(L"Thereare %d markers", count);
    if (count <= 0)
        return markers;

    std::vector<uint8_t> chunk;
    size_t remaining = size_t(count);
    // The first piece holds 16384 values, so a count of 20000 takes one read of 65536 bytes and
    // one of 14464. The doubling cannot overflow, since piece stays at or below 4 MB.
    for (int piece = kFirstLoadChunk; remaining > 0; piece = std::min(2 * piece, kLoadChunk)) {
        const int want = int(std::min<size_t>(remaining, size_t(piece / 4))) * 4;
        chunk.resize(size_t(want));
        const int got = file.Read(chunk.data(), want);
        for (int i = 0; i + 4 <= got; i += 4)
            markers.push_back(Get32(chunk.data() + i));
        if (got < want)
            break;
        remaining -= size_t(want / 4);
    }
    return markers;
}

bool SaveMarkers(const QString& path, const std::vector<int32_t>& markers, QString* pError) {
    QString error;
    QString* const reason = pError != nullptr ? pError : &error;
    if (path.isEmpty()) {
        *reason = QStringLiteral("there is no documents folder to keep them in");
        return false;
    }
    // Keeps 4 + 4 * size within INT32_MAX: the largest size let through, 536870910, gives
    // 2147483644 bytes.
    if (markers.size() > size_t(INT32_MAX / 4 - 1)) {
        *reason = QStringLiteral("there are more markers than the file can hold");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *reason = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return false;
    }

    std::vector<uint8_t> head(4 + 4 * markers.size());
    Put32(head.data(), static_cast<int32_t>(markers.size()));
    for (size_t i = 0; i < markers.size(); ++i)
        Put32(head.data() + 4 + 4 * i, markers[i]);

    FileReplacement::RemoveLeftovers(path);
    FileReplacement file(path);
    // The order matters: the new bytes go first, then the old ones from the same offset. Going
    // from 5 markers to 3, head is 16 bytes and the old bytes 16 to 23 follow it. The chain stops
    // at the first failure, and the destructor of file then removes the temporary.
    if (file.Begin() && file.Write(head.data(), head.size()) &&
        file.CopyOldFrom(off_t(head.size())) && file.Commit()) {
        reason->clear();
        return true;
    }
    *reason = file.Error();
    DebugTrace(L"SaveMarkers %ls: %ls", path.toStdWString().c_str(),
               reason->toStdWString().c_str());
    return false;
}

QString MarkerSaveFailureText(const QString& path, const QString& reason) {
    // The two-argument arg fills both places in one pass, so a path that itself contains %2 is
    // left as it is.
    return QStringLiteral("The frequency markers could not be saved to\n%1\n\nbecause %2.\n\n"
                          "They are kept while the program runs: once the cause is fixed, open "
                          "Add Marker and close it again to save them.")
        .arg(path.isEmpty() ? QStringLiteral("(no documents folder)") : path, reason);
}
