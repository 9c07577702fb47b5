#pragma once

#include "markers/FixedRecord.h"

#include <QString>

#include <cstdint>
#include <string>

namespace QOR_CLASS {

// Access rights, share modes, creation dispositions and flags of QorFile::Open. The values are
// the program's own; Open maps them onto open(2).
namespace Access {
inline constexpr uint32_t Read = 0x80000000u;
inline constexpr uint32_t Write = 0x40000000u;
} // namespace Access

// POSIX has no mandatory share modes: they are accepted and ignored. Two copies of the program
// may open the marker file at once, and nothing coordinates them.
namespace Share {
inline constexpr uint32_t Read = 0x1u;
inline constexpr uint32_t Write = 0x2u;
} // namespace Share

namespace Disposition {
inline constexpr uint32_t CreateNew = 1;        // fails when the file exists
inline constexpr uint32_t CreateAlways = 2;     // created, or emptied when it exists
inline constexpr uint32_t OpenExisting = 3;     // fails when the file is missing
inline constexpr uint32_t OpenAlways = 4;       // opened with its contents, or created empty
inline constexpr uint32_t TruncateExisting = 5; // emptied; fails when the file is missing
} // namespace Disposition

// Access-pattern hints, passed to posix_fadvise.
namespace Flags {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t SequentialScan = 0x08000000u;
inline constexpr uint32_t RandomAccess = 0x10000000u;
} // namespace Flags

enum class MoveMethod { Begin = 0, Current = 1, End = 2 };

// The program's file wrapper: one POSIX file descriptor, little-endian integers, UTF-16 strings
// (char16_t whatever the host's wchar_t) and the locale's multibyte encoding for narrow text.
//
// Every operation is virtual so that a test can stand in for the disk. A read or write fails when
// no file is open as well as when the system reports an error. Not copyable; owns at most one open
// descriptor, which it flushes and closes on destruction. Not thread-safe: one thread per object.
class QorFile {
public:
    // Seek's result on failure.
    static constexpr uint32_t kInvalidPosition = 0xFFFFFFFFu;

    QorFile() = default;
    QorFile(const QorFile&) = delete;
    QorFile& operator=(const QorFile&) = delete;
    // Flushes (this class's own Flush, not an override) and closes an open file.
    virtual ~QorFile();

    // Closes any open file first, then opens path. Only regular files are opened (symbolic links
    // are followed): a folder, named pipe, device or socket is refused at once, without waiting for
    // a writer or touching the device. Returns 1 on success; 0 on failure, leaving the object
    // closed.
    virtual int Open(const QString& path, uint32_t access, uint32_t share, uint32_t disposition,
                     uint32_t flags);
    // Read only, existing files, sequential hint.
    virtual int OpenForRead(const QString& path);
    // Read and write, existing files, random-access hint.
    virtual int OpenExisting(const QString& path);
    // Write only; created or emptied.
    virtual int CreateForWrite(const QString& path);
    // Read and write; an existing file keeps its contents, a missing one is created empty. The
    // position starts at 0.
    virtual int OpenAlways(const QString& path);

    // The next byte (0..255), or -1 when nothing could be read; end of file sets IsEof.
    virtual int ReadByte();
    // The next two bytes as an unsigned little-endian value (0..65535), or -1 as ReadByte.
    virtual int ReadWord();
    // Up to count bytes into buffer; the number read, 0 at end of file (which sets IsEof), when
    // no file is open, buffer is null or the system reports an error.
    virtual int Read(void* buffer, int count);

    // Line reads. CR is skipped, LF ends the line unstored, any other unit is stored; reading stops
    // once capacity units are stored. A terminating 0 follows the last unit stored, so buffer
    // holds capacity + 1 units. Returns the units stored, or -1 when the data ended before
    // anything was stored (or buffer is null).
    virtual int ReadLineWide(char16_t* buffer, int capacity); // UTF-16 units (ReadWord)
    virtual int ReadLine(char* buffer, int capacity);         // bytes (ReadByte)
    // As ReadLine, but CR is stored like any other byte.
    virtual int ReadLineKeepCr(char* buffer, int capacity);

    // Full form: 92 bytes; packed form: 60 bytes (see FixedRecord). Returns the bytes read; the
    // record is changed only when the whole form was read.
    virtual int ReadRecord(FixedRecord& record, bool packed);
    // Returns the bytes written.
    virtual int WriteRecord(const FixedRecord& record, bool packed);

    // Writes count bytes; returns the bytes written, 0 when no file is open, buffer is null or the
    // write fails.
    virtual int Write(const void* buffer, int count);
    // Formats (wide printf rules: %ls for wide strings) into at most 9999 UTF-16 units and writes
    // them little-endian without terminator. Returns the bytes written; 0 when formatting fails or
    // the text does not fit (nothing is written then).
    virtual int WriteFormatWide(const wchar_t* format, ...);
    // Formats (printf rules) and writes the bytes without terminator. Returns the formatted length,
    // or -1 when formatting fails (nothing is written then).
    virtual int WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The bytes FF FE, as two writes; returns the result of the second.
    virtual int WriteUtf16Bom();

    // Reads an int32 length n, then n bytes: UTF-16 text (narrow false) or multibyte text (narrow
    // true). text takes the characters up to the first zero unit or the end of what was read.
    // Returns n; 0 (text empty) when the length could not be read or n <= 0. A length beyond what
    // the file holds reads what is there: memory grows with the data actually read, never with n.
    virtual int ReadString(std::u16string& text, bool narrow = false);
    // Writes the int32 n = 2 * units + 2, then the text and a zero terminator as UTF-16 (n bytes).
    // An empty text writes the int32 0. Returns the bytes written by the second write (0 for an
    // empty text).
    virtual int WriteString(const std::u16string& text);
    // Reads one line of multibyte text: CR skipped, LF ends it. Returns the number of text bytes
    // read, or -1 when the data ended before any byte.
    virtual int ReadTextLine(std::u16string& text);

    // fsync; 1 on success, 0 on failure or when no file is open.
    virtual int Flush();
    // Flushes (dispatched) and closes an open file; clears IsEof. Always returns 1.
    virtual int Close();
    // Moves the position; returns its low 32 bits, kInvalidPosition on failure, 0 when no file
    // is open.
    virtual uint32_t Seek(int32_t distance, MoveMethod method);
    virtual bool IsOpen() const;
    virtual int IsEof() const;

protected:
    int _hFile = -1; // the open descriptor; -1 when none is open
    int _bEof = 0;   // a read met the end of the file; cleared by Open and Close

private:
    int ReadLineBytes(char* buffer, int capacity, bool keepCr);
    void CloseDescriptor();
};

} // namespace QOR_CLASS
