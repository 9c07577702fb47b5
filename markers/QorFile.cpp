/*
 * Wraps one POSIX file descriptor for reading and writing bytes, text lines, length-prefixed
 * strings, formatted text and fixed records. The openers all go through Open, which closes the
 * previous file first and accepts regular files only. Read and Write repeat the system call until
 * the count is met, and the typed methods are built on them, converting between values and bytes
 * in memory. Calls share the descriptor, its file position and an end-of-file flag, so they must
 * follow the order of the data in the file. Close and the destructor flush to disk before giving
 * up the descriptor.
 */
#include "markers/QorFile.h"

#include "markers/LittleEndian.h"

#include "platform/core/DebugTrace.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QOR_CLASS {

namespace {

// Bounded chunk for ReadString: memory follows the data that is really there.
constexpr int kStringChunk = 64 * 1024;
// Buffer size of WriteFormatWide with the terminator included, so one call writes at most 9999
// units.
constexpr int kFormatUnits = 10000;

using LittleEndian::Get16;
using LittleEndian::Get32;
using LittleEndian::Put16;
using LittleEndian::Put32;

// The five integers and eight bytes that both record forms start with.
void PutRecordHead(uint8_t* p, const FixedRecord& r) {
    const int32_t values[5] = {r.A, r.B, r.C, r.D, r.E};
    // The integers fill bytes 0 to 19 and the eight bytes 20 to 27, which is why the name starts
    // at 28 in both forms.
    for (int i = 0; i < 5; ++i)
        Put32(p + 4 * i, values[i]);
    std::memcpy(p + 20, r.b, 8);
}

void GetRecordHead(const uint8_t* p, FixedRecord& r) {
    r.A = Get32(p);
    r.B = Get32(p + 4);
    r.C = Get32(p + 8);
    r.D = Get32(p + 12);
    r.E = Get32(p + 16);
    std::memcpy(r.b, p + 20, 8);
}

// Multibyte text of the locale (the bytes up to the first zero) as UTF-16, precomposed.
std::u16string FromMultibyte(const char* bytes, qsizetype size) {
    // Without a zero in the range end equals size, so a name that uses all 32 bytes needs no
    // terminator.
    const qsizetype end = std::find(bytes, bytes + size, '\0') - bytes;
    const QString text =
        QString::fromLocal8Bit(bytes, end).normalized(QString::NormalizationForm_C);
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// The error a refused non-regular file is traced with.
int NotRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENXIO;
}

} // namespace

QorFile::~QorFile() {
    if (IsOpen()) {
        // A destructor cannot report a failed flush; a caller who needs the result must call Flush
        // first.
        QorFile::Flush();
        CloseDescriptor();
    }
}

void QorFile::CloseDescriptor() {
    if (_hFile >= 0)
        ::close(_hFile);
    // The reset makes a second call harmless and is what IsOpen tests.
    _hFile = -1;
    _bEof = 0;
}

int QorFile::Open(const QString& path, uint32_t access, uint32_t share, uint32_t disposition,
                  uint32_t flags) {
    (void)share; // no mandatory sharing on POSIX
    // Done before any check, so a failed open leaves the object closed rather than still on the
    // previous file.
    Close();

    int mode = O_RDONLY;
    const bool read = access & Access::Read;
    const bool write = access & Access::Write;
    if (read && write)
        mode = O_RDWR;
    else if (write)
        mode = O_WRONLY;

    int create = 0;
    // O_EXCL makes CreateNew fail when the path exists. OpenExisting and TruncateExisting lack
    // O_CREAT and so fail when it does not, while OpenAlways creates a missing file and keeps the
    // contents of an existing one.
    switch (disposition) {
    case Disposition::CreateNew:
        create = O_CREAT | O_EXCL;
        break;
    case Disposition::CreateAlways:
        create = O_CREAT | O_TRUNC;
        break;
    case Disposition::OpenExisting:
        create = 0;
        break;
    case Disposition::OpenAlways:
        create = O_CREAT;
        break;
    case Disposition::TruncateExisting:
        create = O_TRUNC;
        break;
    default:
        DebugTrace(L"QorFile Open %ls Error=%d", path.toStdWString().c_str(), EINVAL);
        return 0;
    }

    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    int error = 0;
    // Only regular files. A named pipe would block the open (and every read) until a writer
    // appears, and a device may never end or may act on being opened, so anything else is refused
    // from its stat without opening it. The open itself is non-blocking in case the path changed
    // in between; the flag is cleared once fstat has shown a regular file.
    struct stat st {};
    // A failing stat is no error yet: a missing file must still reach open, which creates it or
    // supplies the errno.
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = NotRegularError(st.st_mode);
    } else {
        fd = ::open(native.constData(), mode | create | O_CLOEXEC | O_NONBLOCK, 0666);
        error = errno;
    }
    if (fd >= 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
            ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            // The error is taken before close, which may overwrite errno.
            error = S_ISREG(st.st_mode) ? errno : NotRegularError(st.st_mode);
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        DebugTrace(L"QorFile Open %ls Error=%d", path.toStdWString().c_str(), error);
        return 0;
    }
    // These are hints to the kernel about read-ahead; their result is ignored because the data
    // read is the same without them.
    if (flags & Flags::SequentialScan)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (flags & Flags::RandomAccess)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    _hFile = fd;
    _bEof = 0;
    return 1;
}

int QorFile::OpenForRead(const QString& path) {
    return Open(path, Access::Read, Share::Read, Disposition::OpenExisting, Flags::SequentialScan);
}

int QorFile::OpenExisting(const QString& path) {
    return Open(path, Access::Read | Access::Write, Share::Read | Share::Write,
                Disposition::OpenExisting, Flags::RandomAccess);
}

int QorFile::CreateForWrite(const QString& path) {
    return Open(path, Access::Write, Share::Write, Disposition::CreateAlways, Flags::None);
}

int QorFile::OpenAlways(const QString& path) {
    return Open(path, Access::Read | Access::Write, Share::Read | Share::Write,
                Disposition::OpenAlways, Flags::None);
}

int QorFile::Read(void* buffer, int count) {
    if (!IsOpen() || buffer == nullptr || count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    int total = 0;
    // One read may deliver less than asked, so the loop goes on; a result below count means the
    // end of the file or an error.
    while (total < count) {
        const ssize_t got = ::read(_hFile, out + total, size_t(count - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return total;
        }
        if (got == 0) {
            // Set only when a read finds nothing more. Reading exactly the 4 bytes of a 4-byte
            // file leaves the flag at 0, and the next read sets it.
            _bEof = 1;
            break;
        }
        total += int(got);
    }
    return total;
}

int QorFile::ReadByte() {
    uint8_t byte = 0;
    // A byte of 0xFF comes back as 255, so it cannot be mistaken for the -1 of a failed read.
    return Read(&byte, 1) == 1 ? byte : -1;
}

int QorFile::ReadWord() {
    uint8_t bytes[2] = {};
    return Read(bytes, 2) == 2 ? Get16(bytes) : -1;
}

// The buffer needs room for capacity + 1 units, since the terminator is stored after the last one.
// A line longer than capacity is continued by the next call: with capacity 3, "abcd" comes back as
// "abc" and then "d".
int QorFile::ReadLineWide(char16_t* buffer, int capacity) {
    if (buffer == nullptr)
        return -1;
    int stored = 0;
    bool ended = false;
    while (stored < capacity) {
        const int unit = ReadWord();
        if (unit < 0) {
            ended = true;
            break;
        }
        if (unit == '\r')
            continue;
        if (unit == '\n')
            break;
        buffer[stored++] = static_cast<char16_t>(unit);
    }
    buffer[stored] = 0;
    // An empty line gives 0 and the end of the file gives -1; a last line without a newline is
    // still returned with its length.
    return ended && stored == 0 ? -1 : stored;
}

// Follows the same rules as ReadLineWide, one byte at a time: the buffer needs capacity + 1 bytes,
// and the newline is consumed but not stored.
int QorFile::ReadLineBytes(char* buffer, int capacity, bool keepCr) {
    if (buffer == nullptr)
        return -1;
    int stored = 0;
    bool ended = false;
    while (stored < capacity) {
        const int byte = ReadByte();
        if (byte < 0) {
            ended = true;
            break;
        }
        if (byte == '\r' && !keepCr)
            continue;
        if (byte == '\n')
            break;
        buffer[stored++] = static_cast<char>(byte);
    }
    buffer[stored] = 0;
    return ended && stored == 0 ? -1 : stored;
}

int QorFile::ReadLine(char* buffer, int capacity) {
    return ReadLineBytes(buffer, capacity, false);
}

int QorFile::ReadLineKeepCr(char* buffer, int capacity) {
    return ReadLineBytes(buffer, capacity, true);
}

int QorFile::ReadRecord(FixedRecord& record, bool packed) {
    uint8_t block[FixedRecord::kFullSize] = {};
    const int size = packed ? FixedRecord::kPackedSize : FixedRecord::kFullSize;
    const int got = Read(block, size);
    // A short read returns before record is touched, so the caller compares the result with 60 or
    // 92 to know whether it was filled.
    if (got != size)
        return got;
    FixedRecord result;
    GetRecordHead(block, result);
    if (packed) {
        const std::u16string name =
            FromMultibyte(reinterpret_cast<const char*>(block + 28), FixedRecord::kNameUnits);
        // At most 32 units, never half a surrogate pair.
        size_t units = std::min<size_t>(name.size(), FixedRecord::kNameUnits);
        if (units < name.size() && units > 0 && QChar::isHighSurrogate(name[units - 1]))
            --units;
        // The rest of result.name is already zero, so a shorter name ends in a zero while one of
        // 32 units has none.
        std::copy_n(name.begin(), units, result.name);
    } else {
        for (int i = 0; i < FixedRecord::kNameUnits; ++i)
            result.name[i] = Get16(block + 28 + 2 * i);
    }
    record = result;
    return got;
}

int QorFile::WriteRecord(const FixedRecord& record, bool packed) {
    uint8_t block[FixedRecord::kFullSize] = {};
    PutRecordHead(block, record);
    if (!packed) {
        for (int i = 0; i < FixedRecord::kNameUnits; ++i)
            Put16(block + 28 + 2 * i, record.name[i]);
        return Write(block, FixedRecord::kFullSize);
    }
    const char16_t* end = std::find(record.name, record.name + FixedRecord::kNameUnits, u'\0');
    const QString name = QString::fromUtf16(record.name, end - record.name);
    // Whole characters only: stop before the first one that would not fit into the 32 bytes.
    QByteArray bytes;
    // In a UTF-8 locale, 31 ASCII letters followed by a two-byte character would need 33 bytes, so
    // the loop stops at 31 and the last byte stays zero.
    for (qsizetype i = 0; i < name.size();) {
        // Both halves of a surrogate pair are converted together, because neither half is a
        // character by itself.
        const qsizetype len = (name[i].isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const QByteArray one = name.mid(i, len).toLocal8Bit();
        if (bytes.size() + one.size() > FixedRecord::kNameUnits)
            break;
        bytes += one;
        i += len;
    }
    std::memcpy(block + 28, bytes.constData(), size_t(bytes.size()));
    return Write(block, FixedRecord::kPackedSize);
}

int QorFile::Write(const void* buffer, int count) {
    if (!IsOpen() || buffer == nullptr || count < 0)
        return 0;
    const auto* in = static_cast<const char*>(buffer);
    int total = 0;
    while (total < count) {
        const ssize_t put = ::write(_hFile, in + total, size_t(count - total));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // The result is 0 even when earlier rounds wrote something, so after a failure the
            // file may hold part of the data.
            return 0;
        }
        total += int(put);
    }
    return total;
}

int QorFile::WriteFormatWide(const wchar_t* format, ...) {
    if (format == nullptr)
        return 0;
    std::vector<wchar_t> wide(kFormatUnits);
    va_list args;
    va_start(args, format);
    // Unlike vsnprintf, vswprintf returns a negative value when the text does not fit, so text
    // that is too long writes nothing.
    const int length = std::vswprintf(wide.data(), wide.size(), format, args);
    va_end(args);
    if (length < 0)
        return 0;
    const QString text = QString::fromWCharArray(wide.data(), length);
    // Checked again in UTF-16 units: where wchar_t has 32 bits, a character above U+FFFF becomes
    // two units, so 6000 of them make 12000 and are refused.
    if (text.size() > kFormatUnits - 1)
        return 0;
    std::vector<uint8_t> bytes(size_t(text.size()) * 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        Put16(bytes.data() + 2 * i, text[i].unicode());
    return Write(bytes.data(), int(bytes.size()));
}

int QorFile::WriteFormat(const char* format, ...) {
    if (format == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    va_list measure;
    // The first vsnprintf only measures and uses up its argument list, so it gets a copy and args
    // stays valid for the second.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return -1;
    }
    // The extra byte takes the terminator that vsnprintf adds; it is not written to the file.
    std::vector<char> text(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    Write(text.data(), length);
    return length;
}

int QorFile::WriteUtf16Bom() {
    // FF before FE marks the text as little-endian, matching Put16. It has to be written at the
    // start of the file, before any text.
    const uint8_t ff = 0xFF;
    const uint8_t fe = 0xFE;
    Write(&ff, 1);
    return Write(&fe, 1);
}

int QorFile::ReadString(std::u16string& text, bool narrow) {
    text.clear();
    uint8_t head[4] = {};
    if (Read(head, 4) != 4)
        return 0;
    const int32_t n = Get32(head);
    if (n <= 0)
        return 0;

    std::vector<uint8_t> bytes;
    // A count of 100000 is read as 65536 and then 34464 bytes. Each round shrinks the vector to
    // what arrived, so a false count costs at most one chunk beyond the real data.
    while (int(bytes.size()) < n) {
        const int want = std::min(kStringChunk, n - int(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + size_t(want));
        const int got = Read(bytes.data() + at, want);
        bytes.resize(at + size_t(got));
        if (got < want)
            break;
    }
    if (narrow) {
        text = FromMultibyte(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } else {
        // Stopping at i + 1 leaves out an odd last byte, which would be half a unit.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = Get16(bytes.data() + i);
            if (unit == 0)
                break;
            text.push_back(unit);
        }
    }
    // Returns the stored byte count, terminator included, and not the length of text.
    return n;
}

int QorFile::WriteString(const std::u16string& text) {
    // The largest length for which 2 * size + 2 still fits an int32: 1073741822 units give
    // 2147483646.
    constexpr size_t kMaxUnits = (size_t(INT32_MAX) - 2) / 2;
    uint8_t head[4] = {};
    if (text.empty()) {
        Write(head, 4);
        return 0;
    }
    if (text.size() > kMaxUnits)
        return 0;
    // The count covers the text and its two-byte terminator but not itself: "Hi" gives 6, so 10
    // bytes go to disk. The zero-filled vector below supplies the terminator.
    const int32_t n = int32_t(2 * text.size() + 2);
    Put32(head, n);
    Write(head, 4);
    std::vector<uint8_t> bytes(size_t(n), 0);
    for (size_t i = 0; i < text.size(); ++i)
        Put16(bytes.data() + 2 * i, text[i]);
    return Write(bytes.data(), n);
}

int QorFile::ReadTextLine(std::u16string& text) {
    text.clear();
    // The line's bytes are converted together: a multibyte character spans several bytes.
    std::string bytes;
    bool ended = false;
    for (;;) {
        const int byte = ReadByte();
        if (byte < 0) {
            ended = true;
            break;
        }
        if (byte == '\r')
            continue;
        if (byte == '\n')
            break;
        bytes.push_back(static_cast<char>(byte));
    }
    if (ended && bytes.empty())
        return -1;
    const QString line = QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
    text.assign(reinterpret_cast<const char16_t*>(line.utf16()), size_t(line.size()));
    // Counts bytes rather than units and leaves out carriage returns: a single é in UTF-8 returns
    // 2 while text holds one unit.
    return int(bytes.size());
}

int QorFile::Flush() {
    if (!IsOpen())
        return 0;
    return ::fsync(_hFile) == 0 ? 1 : 0;
}

int QorFile::Close() {
    if (IsOpen())
        Flush();
    // Runs whatever the flush gave, and the method returns 1 in every case, even when nothing was
    // open.
    CloseDescriptor();
    return 1;
}

uint32_t QorFile::Seek(int32_t distance, MoveMethod method) {
    if (!IsOpen())
        return 0;
    const int whence = method == MoveMethod::Begin     ? SEEK_SET
                       : method == MoveMethod::Current ? SEEK_CUR
                                                       : SEEK_END;
    const off_t position = ::lseek(_hFile, off_t(distance), whence);
    if (position < 0)
        return kInvalidPosition;
    // Only the low 32 bits are returned: at 5 GiB, position 5368709120, the result is 1073741824.
    return static_cast<uint32_t>(uint64_t(position) & 0xFFFFFFFFu);
}

bool QorFile::IsOpen() const {
    return _hFile >= 0;
}

int QorFile::IsEof() const {
    return _bEof;
}

} // namespace QOR_CLASS
