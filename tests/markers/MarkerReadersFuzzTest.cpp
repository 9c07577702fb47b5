// Fuzz target for the file readers: the marker loader and every reader of the file wrapper. The
// input is the file's contents; its first bytes also choose the wrapper's reads. Each run checks
// the readers' contracts (results within their ranges, terminators in place) and, against a model
// of the format, what the loader returns and what a save of it writes. A broken contract ends the
// run with abort(), which the fuzzing engine reports with the input.
//
// Built with libFuzzer when the compiler has it, else with SeededFuzzDriver.cpp (see
// tests/markers/CMakeLists.txt).

#include "markers/LittleEndian.h"
#include "markers/MarkerFile.h"
#include "markers/QorFile.h"
#include "tests/support/FuzzInput.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QOR_CLASS;

namespace {

QByteArray ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    Check(file.open(QIODevice::ReadOnly), "the saved file opens");
    return file.readAll();
}

// The loader against the format: count N, then min(N, what is there) whole values.
void CheckLoader(const FuzzFolder& folder, const uint8_t* data, size_t size) {
    const QString path = QString::fromStdString(folder.file);
    const std::vector<int32_t> loaded = LoadMarkers(path);
    std::vector<int32_t> expected;
    const int32_t count = size >= 4 ? LittleEndian::Get32(data) : 0;
    for (size_t i = 0; count > 0 && i < size_t(count) && 8 + 4 * i <= size; ++i)
        expected.push_back(LittleEndian::Get32(data + 4 + 4 * i));
    Check(loaded == expected, "LoadMarkers follows the format");

    // Saving what was loaded rewrites the count and keeps every other byte.
    Check(SaveMarkers(path, loaded), "the loaded markers save");
    QByteArray want(4, '\0');
    LittleEndian::Put32(reinterpret_cast<uint8_t*>(want.data()), int32_t(loaded.size()));
    if (size > 4)
        want.append(reinterpret_cast<const char*>(data) + 4, qsizetype(size - 4));
    Check(ReadAll(folder.file) == want, "a save keeps what it does not rewrite");
}

void CheckWrapper(const FuzzFolder& folder, const uint8_t* data, size_t size) {
    QorFile file;
    Check(file.OpenForRead(QString::fromStdString(folder.file)) == 1, "OpenForRead");
    const size_t ops = std::min<size_t>(size, 16);
    char bytes[300];
    char16_t units[300];
    std::u16string text;
    for (size_t i = 0; i < ops; ++i) {
        const uint8_t op = data[i];
        const int capacity = op >> 3; // 0..31
        switch (op % 12) {
        case 0: {
            const int b = file.ReadByte();
            Check(b >= -1 && b <= 255, "ReadByte range");
            break;
        }
        case 1: {
            const int w = file.ReadWord();
            Check(w >= -1 && w <= 65535, "ReadWord range");
            break;
        }
        case 2: {
            const int got = file.Read(bytes, capacity * 9);
            Check(got >= 0 && got <= capacity * 9, "Read count");
            break;
        }
        case 3: {
            const int got = file.ReadLineWide(units, capacity);
            Check(got >= -1 && got <= capacity, "ReadLineWide count");
            if (got >= 0) {
                Check(units[got] == 0, "ReadLineWide terminator");
                Check(std::find(units, units + got, u'\n') == units + got, "ReadLineWide LF");
                Check(std::find(units, units + got, u'\r') == units + got, "ReadLineWide CR");
            }
            break;
        }
        case 4:
        case 5: {
            const bool keepCr = op % 12 == 5;
            const int got =
                keepCr ? file.ReadLineKeepCr(bytes, capacity) : file.ReadLine(bytes, capacity);
            Check(got >= -1 && got <= capacity, "ReadLine count");
            if (got >= 0) {
                Check(bytes[got] == 0, "ReadLine terminator");
                Check(std::memchr(bytes, '\n', size_t(got)) == nullptr, "ReadLine LF");
                Check(keepCr || std::memchr(bytes, '\r', size_t(got)) == nullptr, "ReadLine CR");
            }
            break;
        }
        case 6:
        case 7: {
            const bool packed = op % 12 == 7;
            FixedRecord record;
            const int got = file.ReadRecord(record, packed);
            Check(got >= 0 && got <= (packed ? FixedRecord::kPackedSize : FixedRecord::kFullSize),
                  "ReadRecord count");
            break;
        }
        case 8:
        case 9: {
            const bool narrow = op % 12 == 9;
            const int n = file.ReadString(text, narrow);
            Check(n >= 0, "ReadString length");
            // Memory follows the bytes there: wide text has one unit per two of them; narrow text
            // a few units per byte at most, even where composing rewrites a character.
            if (narrow)
                Check(text.size() <= 3 * size, "ReadString narrow text size");
            else
                Check(2 * text.size() <= std::min(size_t(n), size), "ReadString wide text size");
            break;
        }
        case 10: {
            const int got = file.ReadTextLine(text);
            Check(got >= -1 && size_t(std::max(got, 0)) <= size, "ReadTextLine count");
            Check(text.find(u'\n') == std::u16string::npos, "ReadTextLine LF");
            break;
        }
        case 11: {
            const auto method = static_cast<MoveMethod>(op % 3);
            const uint32_t at = file.Seek(int32_t(capacity) - 8, method);
            Check(at == QorFile::kInvalidPosition || at <= size + 16 * 32, "Seek position");
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file wrapper's text reads convert through the C library's locale: UTF-8, as on a desktop.
    static const char* const locale = std::setlocale(LC_ALL, "C.UTF-8");
    (void)locale;
    static const FuzzFolder folder("ctrlfreMarkers.bin");
    WriteAll(folder.file, data, size);
    CheckWrapper(folder, data, size);
    CheckLoader(folder, data, size);
    return 0;
}
