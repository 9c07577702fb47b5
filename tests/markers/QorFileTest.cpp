/*
 * Tests QorFile against real files in a temporary directory, mostly by comparing one side with raw
 * bytes. Reading tests seed a file through WriteBytes and then read it with QorFile; writing tests
 * let QorFile produce the file and inspect it with ReadBytes. The writing QorFile is closed, or
 * leaves its scope, before the bytes are read back. The multibyte tests also depend on the process
 * locale that the fixture sets once for the suite.
 */
#include "markers/QorFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>

using namespace QOR_CLASS;

namespace {

// GoogleTest builds a new fixture for each test, so files of the same name in different tests
// never meet.
class QorFileTest : public ::testing::Test {
protected:
    // The locale belongs to the whole process and is not restored afterwards. Narrow text in these
    // tests is UTF-8, such as c3 a9 for U+00E9.
    static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }

    QString PathOf(const char* name) const { return _dir.filePath(QString::fromLatin1(name)); }

    // The local QFile is flushed and closed on return, so the path can go straight into an open
    // call.
    QString WriteBytes(const char* name, const QByteArray& bytes) const {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return PathOf(name);
    }

    // A failed open is recorded but does not stop the test; the result is then empty.
    QByteArray ReadBytes(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Removes the directory and its contents when the fixture is destroyed, after the QorFile
    // objects local to the test body are gone.
    QTemporaryDir _dir;
};

TEST_F(QorFileTest, OpenVariantsFollowTheirDisposition) {
    QorFile file;
    const QString missing = PathOf("missing.bin");
    EXPECT_EQ(file.OpenForRead(missing), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.OpenExisting(missing), 0);
    // Neither failed open may create the file. OpenAlways further down relies on it still being
    // absent.
    EXPECT_FALSE(QFile::exists(missing));

    // OpenAlways keeps contents and starts at 0; CreateForWrite empties.
    const QString kept = WriteBytes("kept.bin", "xyz");
    ASSERT_EQ(file.OpenAlways(kept), 1);
    EXPECT_EQ(file.ReadByte(), 'x');
    file.Close();
    EXPECT_EQ(ReadBytes(kept), QByteArray("xyz"));
    ASSERT_EQ(file.CreateForWrite(kept), 1);
    file.Close();
    EXPECT_EQ(ReadBytes(kept).size(), 0);

    ASSERT_EQ(file.OpenAlways(missing), 1);
    EXPECT_TRUE(QFile::exists(missing));

    // A directory is not a file; a failed open leaves the object closed.
    EXPECT_EQ(file.OpenForRead(_dir.path()), 0);
    // The object still held missing.bin open before this attempt, so a failed open also gives up
    // the earlier file.
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(QorFileTest, OperationsOnAClosedFileFail) {
    QorFile file;
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.Write(buffer, 4), 0);
    // ReadByte signals failure with -1 because 0 is a valid byte, whereas Read and Write report 0.
    EXPECT_EQ(file.ReadByte(), -1);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_EQ(file.Seek(4, MoveMethod::Begin), 0u);
    // Closing a file that is not open counts as success.
    EXPECT_EQ(file.Close(), 1);
}

TEST_F(QorFileTest, ReadByteAndWordAreLittleEndianAndSetEofAtTheEnd) {
    QorFile file;
    ASSERT_EQ(file.OpenForRead(WriteBytes("w.bin", QByteArray("\x34\x12\xff", 3))), 1);
    EXPECT_EQ(file.ReadWord(), 0x1234);
    EXPECT_FALSE(file.IsEof());
    EXPECT_EQ(file.ReadWord(), -1); // one byte left: not a whole word
    EXPECT_TRUE(file.IsEof());
    // Seeks back to the last byte, so the next read does not depend on what the failed ReadWord
    // consumed.
    EXPECT_EQ(file.Seek(2, MoveMethod::Begin), 2u);
    // A byte of 0xff comes back as 255, which keeps it distinct from the -1 at the end.
    EXPECT_EQ(file.ReadByte(), 0xff);
    EXPECT_EQ(file.ReadByte(), -1);
    file.Close();
    EXPECT_FALSE(file.IsEof());
}

TEST_F(QorFileTest, SeekReportsNewPosition) {
    QorFile file;
    ASSERT_EQ(file.OpenForRead(WriteBytes("s.bin", "0123456789")), 1);
    struct Case {
        int32_t distance;
        MoveMethod method;
        uint32_t expected;
    };
    // The rows share one open file and must run in this order: 3 from the start, then 2 further
    // gives 5. One before the end of 10 bytes is 9, and a target before the start yields
    // 0xFFFFFFFF.
    for (const Case& c : {Case{3, MoveMethod::Begin, 3}, Case{2, MoveMethod::Current, 5},
                          Case{-1, MoveMethod::End, 9}, Case{-20, MoveMethod::Begin, 0xFFFFFFFFu}})
        EXPECT_EQ(file.Seek(c.distance, c.method), c.expected) << c.distance;
}

TEST_F(QorFileTest, ReadLineVariantsSplitAtCapacityAndLf) {
    struct Case {
        const char* name;
        QByteArray data;
        bool keepCr;
        int capacity;
        std::vector<std::pair<int, std::string>> calls; // result, stored text
    };
    // With capacity 4, "abcdef" comes back as "abcd" and "ef"; the second call also consumes the
    // LF, so the third finds the end. An empty line gives 0, the end of the file -1, and a last
    // line without LF is still returned.
    const std::vector<Case> cases = {
        {"capacity", "abcdef\n", false, 4, {{4, "abcd"}, {2, "ef"}, {-1, ""}}},
        {"crSkipped", "a\r\nb\r\n", false, 10, {{1, "a"}, {1, "b"}, {-1, ""}}},
        {"crKept", "a\r\nb", true, 10, {{2, "a\r"}, {1, "b"}, {-1, ""}}},
        {"emptyLine", "\nx", false, 10, {{0, ""}, {1, "x"}, {-1, ""}}},
    };
    for (const Case& c : cases) {
        QorFile file;
        ASSERT_EQ(file.OpenForRead(WriteBytes(c.name, c.data)), 1);
        for (const auto& [result, text] : c.calls) {
            // Capacity leaves out the terminator, hence the extra element. The 'Z' fill proves
            // that the call itself wrote the terminating zero, even when it returned -1.
            std::vector<char> buffer(size_t(c.capacity) + 1, 'Z');
            const int got = c.keepCr ? file.ReadLineKeepCr(buffer.data(), c.capacity)
                                     : file.ReadLine(buffer.data(), c.capacity);
            EXPECT_EQ(got, result) << c.name;
            EXPECT_EQ(std::string(buffer.data()), text) << c.name;
        }
    }
}

TEST_F(QorFileTest, ReadLineWideReadsUtf16Units) {
    const char16_t units[] = {u'h', u'\x00e9', u'\r', u'\n', u'\x4e2d'};
    QByteArray bytes;
    // Stores each unit low byte first, so the file is the same on any host.
    for (char16_t u : units) {
        bytes.append(char(u & 0xff));
        bytes.append(char(u >> 8));
    }
    QorFile file;
    ASSERT_EQ(file.OpenForRead(WriteBytes("wide.bin", bytes)), 1);
    char16_t buffer[9] = {};
    // The result counts UTF-16 units: two here, since the CR is dropped and the LF only ends the
    // line.
    EXPECT_EQ(file.ReadLineWide(buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer), u"h\x00e9");
    EXPECT_EQ(file.ReadLineWide(buffer, 8), 1);
    EXPECT_EQ(std::u16string(buffer), u"\x4e2d");
    EXPECT_EQ(file.ReadLineWide(buffer, 8), -1);
}

TEST_F(QorFileTest, WriteStringThenReadStringRoundTrips) {
    const QString path = PathOf("str.bin");
    {
        QorFile file;
        ASSERT_EQ(file.CreateForWrite(path), 1);
        // The result is the payload in bytes without the 4-byte length before it: three units and
        // a terminator, 4 * 2 = 8. An empty string writes just a zero length, with no terminator.
        EXPECT_EQ(file.WriteString(u"abc"), 8);
        EXPECT_EQ(file.WriteString(u""), 0);
        EXPECT_EQ(file.WriteString(u"\x00e9\x4e2d"), 6);
    }
    const QByteArray bytes = ReadBytes(path);
    EXPECT_EQ(bytes, QByteArray("\x08\0\0\0a\0b\0c\0\0\0"
                                "\0\0\0\0"
                                "\x06\0\0\0\xe9\0\x2d\x4e\0\0",
                                4 + 8 + 4 + 4 + 6));
    QorFile file;
    ASSERT_EQ(file.OpenForRead(path), 1);
    // Old contents show that ReadString replaces the text, and that a zero length clears it.
    std::u16string text = u"junk";
    EXPECT_EQ(file.ReadString(text), 8);
    EXPECT_EQ(text, u"abc");
    EXPECT_EQ(file.ReadString(text), 0);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(file.ReadString(text), 6);
    EXPECT_EQ(text, u"\x00e9\x4e2d");
    // The end of the file gives the same 0 as an empty string, so the result alone cannot tell
    // them apart.
    EXPECT_EQ(file.ReadString(text), 0); // nothing left
}

TEST_F(QorFileTest, ReadStringNarrowConvertsMultibyteText) {
    QorFile file;
    // "é" in UTF-8, then a zero that ends the text early.
    ASSERT_EQ(file.OpenForRead(WriteBytes("narrow.bin", QByteArray("\x05\0\0\0\xc3\xa9x\0y", 9))),
              1);
    std::u16string text;
    // The result is the stored length of 5 bytes, although the text stops at the zero and holds
    // two characters.
    EXPECT_EQ(file.ReadString(text, true), 5);
    EXPECT_EQ(text, u"\x00e9x");
}

TEST_F(QorFileTest, ReadStringWithAHugeLengthReadsWhatIsThere) {
    // 0x7fffffff promised, 4 bytes present: must not try to allocate 2 GiB.
    QorFile file;
    ASSERT_EQ(file.OpenForRead(WriteBytes("huge.bin", QByteArray("\xff\xff\xff\x7fh\0i\0", 8))), 1);
    std::u16string text;
    // The result repeats the promised length, not the amount read, so it must not be used as the
    // size of the text.
    EXPECT_EQ(file.ReadString(text), 0x7fffffff);
    EXPECT_EQ(text, u"hi");
    EXPECT_TRUE(file.IsEof());
}

// Picks values that expose conversion mistakes: both int32_t extremes, bytes above 0x7f, and a
// name whose characters take one, two and three bytes in UTF-8.
FixedRecord SampleRecord() {
    FixedRecord r;
    r.A = 1;
    r.B = -2;
    r.C = 0x12345678;
    r.D = INT32_MIN;
    r.E = INT32_MAX;
    for (int i = 0; i < 8; ++i)
        r.b[i] = uint8_t(0xF0 + i);
    const std::u16string name = u"Gr\u00fc\u00dfe \u4e2d";
    std::copy(name.begin(), name.end(), r.name);
    return r;
}

void ExpectSameRecord(const FixedRecord& a, const FixedRecord& b) {
    EXPECT_EQ(a.A, b.A);
    EXPECT_EQ(a.B, b.B);
    EXPECT_EQ(a.C, b.C);
    EXPECT_EQ(a.D, b.D);
    EXPECT_EQ(a.E, b.E);
    EXPECT_EQ(0, std::memcmp(a.b, b.b, 8));
    // Compares the full 32 units, so anything left behind the end of the name would count as a
    // difference.
    EXPECT_EQ(std::u16string(a.name, 32), std::u16string(b.name, 32));
}

TEST_F(QorFileTest, RecordsRoundTripInBothForms) {
    const FixedRecord record = SampleRecord();
    for (const bool packed : {false, true}) {
        const QString path = PathOf(packed ? "packed.bin" : "full.bin");
        const int size = packed ? FixedRecord::kPackedSize : FixedRecord::kFullSize;
        {
            QorFile file;
            ASSERT_EQ(file.CreateForWrite(path), 1);
            EXPECT_EQ(file.WriteRecord(record, packed), size);
        }
        const QByteArray bytes = ReadBytes(path);
        ASSERT_EQ(bytes.size(), size);
        // Little-endian integers whatever the host.
        EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x78\x56\x34\x12", 4));
        EXPECT_EQ(bytes.mid(12, 4), QByteArray("\0\0\0\x80", 4));
        // Five 4-byte integers and 8 bytes come first, so the name starts at offset 28 in both
        // forms: UTF-8 when packed, UTF-16 otherwise. The literal is split because \x9f followed
        // by e would be read as one longer hex escape.
        const QByteArray name = packed ? QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                    "e \xe4\xb8\xad")
                                       : QByteArray("G\0r\0\xfc\0\xdf\0", 8);
        EXPECT_EQ(bytes.mid(28, name.size()), name) << packed;

        QorFile file;
        ASSERT_EQ(file.OpenForRead(path), 1);
        FixedRecord back;
        EXPECT_EQ(file.ReadRecord(back, packed), size);
        ExpectSameRecord(back, record);
    }
}

TEST_F(QorFileTest, PackedNameIsCutOnACharacterBoundary) {
    FixedRecord record;
    // 31 ASCII letters then a two-byte character: the latter does not fit in 32 bytes.
    for (int i = 0; i < 31; ++i)
        record.name[i] = u'a';
    // Fills the last unit, so the name has no terminating zero. In UTF-8 it needs 31 + 2 = 33
    // bytes, one too many, and the last character is dropped whole.
    record.name[31] = u'\x00e9';
    const QString path = PathOf("cut.bin");
    {
        QorFile file;
        ASSERT_EQ(file.CreateForWrite(path), 1);
        file.WriteRecord(record, true);
    }
    const QByteArray bytes = ReadBytes(path);
    EXPECT_EQ(bytes.mid(28), QByteArray(31, 'a') + QByteArray(1, '\0'));
}

TEST_F(QorFileTest, FormattedWritesAndBom) {
    const QString path = PathOf("fmt.bin");
    {
        QorFile file;
        ASSERT_EQ(file.CreateForWrite(path), 1);
        // Returns 1 for success, not the 2 bytes written, while the formatted writes return byte
        // counts: "42-é" is 4 units, 8 bytes.
        EXPECT_EQ(file.WriteUtf16Bom(), 1);
        EXPECT_EQ(file.WriteFormatWide(L"%d-%ls", 42, L"\u00e9"), 8);
        EXPECT_EQ(file.WriteFormat("[%s%03d]", "x", 7), 6);
    }
    // The pieces are separate literals because \0 followed by the digit 2 would be read as a
    // single octal escape.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xff\xfe"
                                          "4\0"
                                          "2\0"
                                          "-\0"
                                          "\xe9\0"
                                          "[x007]",
                                          16));
}

TEST_F(QorFileTest, WriteFormatWideRefusesTextBeyondItsBuffer) {
    QorFile file;
    ASSERT_EQ(file.CreateForWrite(PathOf("long.bin")), 1);
    const std::wstring fits(9999, L'x');
    const std::wstring tooLong(10000, L'x');
    EXPECT_EQ(file.WriteFormatWide(L"%ls", tooLong.c_str()), 0);
    // Seeking by 0 from the current position only reports it; 0 shows that the refused text left
    // nothing in the file.
    EXPECT_EQ(file.Seek(0, MoveMethod::Current), 0u);
    EXPECT_EQ(file.WriteFormatWide(L"%ls", fits.c_str()), 19998);
}

TEST_F(QorFileTest, ReadTextLineConvertsMultibyteLines) {
    QorFile file;
    ASSERT_EQ(file.OpenForRead(WriteBytes("text.bin", "caf\xc3\xa9\r\n\nend")), 1);
    std::u16string line;
    // Counts the bytes of the line without CR and LF: "café" is 5 bytes but 4 units. An empty line
    // gives 0 and the end -1, so a loop can tell them apart.
    EXPECT_EQ(file.ReadTextLine(line), 5);
    EXPECT_EQ(line, u"caf\x00e9");
    EXPECT_EQ(file.ReadTextLine(line), 0);
    EXPECT_EQ(line, u"");
    EXPECT_EQ(file.ReadTextLine(line), 3);
    EXPECT_EQ(line, u"end");
    EXPECT_EQ(file.ReadTextLine(line), -1);
}

} // namespace
