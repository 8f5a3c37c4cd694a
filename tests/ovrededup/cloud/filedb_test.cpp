// The record file: the exact bytes it writes, round trips of every shape,
// truncation and damage, the legacy line format, and the syncs of close.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ovrededup/cloud/filedb.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using namespace OVRE::Dedup::Cloud::Utils;

namespace {

// Exercises FileDB, a record file. Its current format is a header of the magic, ":2" for the
// version and ":<group size>", followed by each field as ":<length>:<bytes>", with ints written as
// decimal text. Each test opens handles through openAs in a fresh temp dir, writes with
// append_to_file and reads back with read. read returns 1 for a record, 0 at a clean end and -1
// for a usage error or damage. The group size fixes each record's shape: 1 to 3 strings, two
// strings and an int for 4, three strings and an int for 5. Files without the magic are read as
// legacy version-1 lines and never appended to.
const std::string kMagic = "@OVRE_MAGIC_IMGBKP_FILEDB";

// Binary mode, so bytes such as NUL or 0xFF compare exactly.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes raw bytes, so tests can place truncated or damaged files.
void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class RecordFile : public ::testing::Test {
protected:
    std::string path(const char* name = "list") const { return dir_.path() + "/" + name; }

    // A handle on `path` of the given shape, opened with `mode`.
    void openAs(FileDB& db, GroupSize shape, const char* mode, const std::string& file)
    {
        ASSERT_TRUE(db.init(file, shape, false, false, -1));
        ASSERT_FALSE(!db.open(mode)) << mode;
    }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(RecordFile, GoldenBytesOfAHeaderAndOfAShapeFourRecord)
{
    FileDB db;
    // A handle opened with w+ and closed at once leaves only the header: 25 bytes of magic plus
    // ":2:4" make 29.
    openAs(db, GROUP_SIZE_4, "w+", path());
    ASSERT_FALSE(!db.close());
    EXPECT_EQ(readAll(path()), kMagic + ":2:4");
    EXPECT_EQ(readAll(path()).size(), 29u);

    openAs(db, GROUP_SIZE_4, "w", path());
    ASSERT_TRUE(db.append_to_file("12", "", 1));
    ASSERT_TRUE(db.append_to_file("a:b\nc", "x", -7));
    ASSERT_FALSE(!db.close());
    // Each field is written as its length and its bytes. "12" gives ":2:12", "" gives ":0:", 1
    // gives ":1:1", "a:b\nc" gives ":5:a:b\nc" and -7 gives ":2:-7".
    EXPECT_EQ(readAll(path()), kMagic + ":2:4" + ":2:12" + ":0:" + ":1:1" + ":5:a:b\nc" + ":1:x" + ":2:-7");

    // The same handle is reopened for reading without being closed first.
    ASSERT_FALSE(!db.open("r"));
    std::string a, b;
    int n = 0;
    ASSERT_EQ(db.read(a, b, n), 1);
    EXPECT_EQ(a, "12");
    EXPECT_EQ(b, "");
    EXPECT_EQ(n, 1);
    ASSERT_EQ(db.read(a, b, n), 1);
    EXPECT_EQ(a, "a:b\nc") << "colons and line feeds stay";
    EXPECT_EQ(b, "x");
    EXPECT_EQ(n, -7);
    EXPECT_EQ(db.read(a, b, n), 0);
    // Both counts are 2 here: two records were appended and two read back.
    EXPECT_EQ(db.record_counts(), 2);
    EXPECT_EQ(db.append_counts(), 2u);
}

TEST_F(RecordFile, EveryShapeRoundTrips)
{
    // 65536 is the longest value accepted: 65537 is refused, both when appending and when read
    // back as a length.
    const std::string big(65536, 'v');
    {
        FileDB db;
        openAs(db, GROUP_SIZE_1, "w", path("1"));
        ASSERT_TRUE(db.append_to_file(big));
        ASSERT_TRUE(db.append_to_file("x"));
        ASSERT_FALSE(!db.open("r"));
        std::string a;
        ASSERT_EQ(db.read(a), 1);
        EXPECT_EQ(a, big) << "exactly 65536 bytes";
        ASSERT_EQ(db.read(a), 1);
        EXPECT_EQ(a, "x");
        EXPECT_EQ(db.read(a), 0);
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_2, "w", path("2"));
        ASSERT_TRUE(db.append_to_file("p", ""));
        ASSERT_FALSE(!db.open("r"));
        // The empty second field overwrites the preset value instead of leaving it.
        std::string a, b = "stale";
        ASSERT_EQ(db.read(a, b), 1);
        EXPECT_EQ(b, "");
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_3, "w", path("3"));
        ASSERT_TRUE(db.append_to_file("a", "b", "c"));
        ASSERT_FALSE(!db.open("r"));
        std::string a, b, c;
        ASSERT_EQ(db.read(a, b, c), 1);
        EXPECT_EQ(a + b + c, "abc");
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_5, "w", path("5"));
        // INT_MAX round-trips as an int field.
        ASSERT_TRUE(db.append_to_file("Pool/0/0/1.bucket", "/dst/x", "", 2147483647));
        ASSERT_FALSE(!db.open("r"));
        std::string a, b, c;
        int n = 0;
        ASSERT_EQ(db.read(a, b, c, n), 1);
        EXPECT_EQ(a, "Pool/0/0/1.bucket");
        EXPECT_EQ(b, "/dst/x");
        EXPECT_EQ(n, 2147483647);
        EXPECT_EQ(db.read(a, b, c, n), 0);
    }
    // A NUL inside a value: read back cut there.
    FileDB db;
    openAs(db, GROUP_SIZE_1, "w", path("nul"));
    // The length 5 covers the whole string, yet read gives back only "ab". The whole stored field
    // is still consumed, so the next record stays aligned.
    ASSERT_TRUE(db.append_to_file(std::string("ab\0cd", 5)));
    ASSERT_TRUE(db.append_to_file("next"));
    ASSERT_FALSE(!db.open("r"));
    std::string a;
    ASSERT_EQ(db.read(a), 1);
    EXPECT_EQ(a, "ab");
    ASSERT_EQ(db.read(a), 1);
    EXPECT_EQ(a, "next");
}

TEST_F(RecordFile, AppendsAreRefusedBeforeAnythingIsWritten)
{
    FileDB db;
    openAs(db, GROUP_SIZE_2, "w", path());
    const TestSupport::LogTail log;
    // The append is refused and logged because one field is over the limit.
    EXPECT_FALSE(db.append_to_file("a", std::string(65537, 'x')));
    EXPECT_TRUE(log.has("BUG: bad param: string size[65537]")) << log.mine();
    // An empty first field and wrong-arity calls are refused before any byte is written.
    EXPECT_FALSE(db.append_to_file("", "b")) << "empty first field";
    EXPECT_FALSE(db.append_to_file("a")) << "wrong shape";
    EXPECT_FALSE(db.append_to_file("a", "b", 3)) << "wrong shape";
    ASSERT_FALSE(!db.close());
    EXPECT_EQ(readAll(path()), kMagic + ":2:2") << "no partial record";
    EXPECT_EQ(db.append_counts(), 0u);
    // Appending through a closed handle is refused.
    EXPECT_FALSE(db.append_to_file("a", "b")) << "closed";

    // Reading a handle that only writes, or with the wrong shape, is a usage error.
    openAs(db, GROUP_SIZE_2, "w+", path());
    std::string a, b;
    // Reading through a handle opened with w+ returns -1.
    EXPECT_EQ(db.read(a, b), -1);
    ASSERT_FALSE(!db.open("r"));
    // This handle has two fields per record, so the one-field read is a usage error.
    EXPECT_EQ(db.read(a), -1);
    FileDB never;
    EXPECT_EQ(never.read(a), -1);
    // GROUP_SIZE_NONE is refused at init, and a handle never initialised refuses both open and
    // read.
    EXPECT_FALSE(never.init(path(), GROUP_SIZE_NONE, false, false, -1));
    EXPECT_FALSE(never.is_init());
    EXPECT_TRUE(!never.open("r"));
}

TEST_F(RecordFile, TruncationAndDamageReadAsErrors)
{
    FileDB writer;
    openAs(writer, GROUP_SIZE_3, "w", path());
    ASSERT_TRUE(writer.append_to_file("one", "two", "three"));
    ASSERT_TRUE(writer.append_to_file("four", "five", "six"));
    ASSERT_FALSE(!writer.close());
    const std::string whole = readAll(path());
    // The file's bytes up to the end of the first record.
    const std::string firstRecord = kMagic + ":2:3" + ":3:one:3:two:5:three";
    ASSERT_EQ(whole.compare(0, firstRecord.size(), firstRecord), 0);

    struct Case {
        const char* desc;
        std::string bytes;
        int second;  // what the read after the first record gives
    };
    // The byte after firstRecord is the second record's leading colon, so +1 is its first length
    // digit, '4'. XOR with 0xFF turns it into a non-digit.
    std::string flipped = whole;
    flipped[firstRecord.size() + 1] = static_cast<char>(flipped[firstRecord.size() + 1] ^
                                                        0xFF);  // a length digit of the second record
    const Case cases[] = {
        {"cut between records", firstRecord, 0},
        {"cut inside the second record's last field", whole.substr(0, whole.size() - 1), -1},
        {"cut after the second record's first field", firstRecord + ":4:four", -1},
        {"cut inside a length", firstRecord + ":4", -1},
        {"a flipped length digit", flipped, -1},
        {"a length no writer makes", firstRecord + ":99999999999:x", -1},
        {"a length beyond the largest value", firstRecord + ":65537:x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        writeAll(path(), c.bytes);
        FileDB db;
        openAs(db, GROUP_SIZE_3, "r", path());
        std::string a, b, cc;
        ASSERT_EQ(db.read(a, b, cc), 1);
        EXPECT_EQ(cc, "three");
        // Only a cut exactly between records ends cleanly with 0; every other case gives -1.
        EXPECT_EQ(db.read(a, b, cc), c.second);
        // record_counts stays 1 after a clean end and drops to 0 after damage.
        EXPECT_EQ(db.record_counts(), c.second == 0 ? 1 : 0);
    }
}

TEST_F(RecordFile, HeadersThatDoNotMatchAreRefused)
{
    struct Case {
        const char* desc;
        std::string bytes;
        const char* line;
    };
    // Each header is refused at open with its own log line. A header that declares version 1 is
    // refused because legacy files have no header at all, and version 3 is newer than this
    // reader's 2.
    const Case cases[] = {
        {"other group size", kMagic + ":2:3", "group size failed: group size:[3], size_should_be [4]"},
        {"group size out of range", kMagic + ":2:9", "group size failed: group size:[9], size_should_be [4]"},
        {"declares version 1", kMagic + ":1:4", "bad version id [1]"},
        {"version 3", kMagic + ":3:4", "version not match, can NOT read (file version: [3], current ver: [2])"},
        {"no colon after the magic", kMagic + "x2:4", "failed to skip colon"},
        {"no version", kMagic + ":", "failed to read version id"},
        {"no group size", kMagic + ":2:", "failed to read group size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        writeAll(path(), c.bytes);
        FileDB db;
        ASSERT_TRUE(db.init(path(), GROUP_SIZE_4, false, false, -1));
        const TestSupport::LogTail log;
        EXPECT_TRUE(!db.open("r"));
        EXPECT_TRUE(log.has(c.line)) << log.mine();
        EXPECT_EQ(db.record_counts(), 0);
    }
    FileDB missing;
    ASSERT_TRUE(missing.init(path("missing"), GROUP_SIZE_1, false, false, -1));
    // A missing file opens as NOT_FOUND and is logged. Removing a missing file still returns true.
    EXPECT_EQ(missing.open("r").get(), Result::RESULT_NOT_FOUND);
    const TestSupport::LogTail log;
    EXPECT_EQ(missing.record_counts(), 0);
    EXPECT_TRUE(log.has("failed to fopen [" + path("missing") + "]")) << log.mine();
    EXPECT_TRUE(missing.remove()) << "a missing file";
    // An unknown mode string is refused and logged.
    EXPECT_TRUE(!missing.open("x"));
    EXPECT_TRUE(log.has("bad param: [x]")) << log.mine();
}

TEST_F(RecordFile, LegacyLinesAreRead)
{
    // Files without the magic, empty ones and short ones included, are version 1.
    for (const std::string& bytes : {std::string(), std::string("@OVRE"), kMagic.substr(0, 24)}) {
        writeAll(path(), bytes);
        FileDB db;
        openAs(db, GROUP_SIZE_1, "r", path());
        std::string a;
        EXPECT_EQ(db.read(a), bytes.empty() ? 0 : 1);
    }

    writeAll(path("v1_1"), "first line\nsecond\n");
    // The length 3 takes "a:b". The byte after it is a separator, and the rest of the line, colons
    // included, is the last field.
    writeAll(path("v1_2"), "3:a:b|the rest: with colon\n");
    // The first line splits as "2:ab", a space, "0:", a \x01 byte and "-15". So each separator is
    // one byte of any value, and the last field is an int.
    writeAll(path("v1_4"), "2:ab 0:\x01-15\n1:x|0:|12\n");
    // Commas also work as separators, and 42 is the trailing int.
    writeAll(path("v1_5"), "1:a,1:b,1:c,42\n");
    {
        FileDB db;
        openAs(db, GROUP_SIZE_1, "r", path("v1_1"));
        std::string a;
        ASSERT_EQ(db.read(a), 1);
        EXPECT_EQ(a, "first line");
        ASSERT_EQ(db.read(a), 1);
        EXPECT_EQ(a, "second");
        EXPECT_EQ(db.read(a), 0);
        EXPECT_EQ(db.record_counts(), 2);
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_2, "r", path("v1_2"));
        std::string a, b;
        ASSERT_EQ(db.read(a, b), 1);
        EXPECT_EQ(a, "a:b") << "the length, not the colon, ends the value";
        EXPECT_EQ(b, "the rest: with colon");
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_4, "r", path("v1_4"));
        std::string a, b;
        int n = 0;
        ASSERT_EQ(db.read(a, b, n), 1);
        EXPECT_EQ(a, "ab");
        EXPECT_EQ(b, "");
        EXPECT_EQ(n, -15) << "any separator byte";
        ASSERT_EQ(db.read(a, b, n), 1);
        EXPECT_EQ(n, 12);
        EXPECT_EQ(db.read(a, b, n), 0);
    }
    {
        FileDB db;
        openAs(db, GROUP_SIZE_5, "r", path("v1_5"));
        std::string a, b, c;
        int n = 0;
        ASSERT_EQ(db.read(a, b, c, n), 1);
        EXPECT_EQ(a + b + c, "abc");
        EXPECT_EQ(n, 42);
    }
    // A length that runs past its line, and a line without a length.
    for (const char* bytes : {"9:ab|x\n", "no colon here\n", "x:ab|c\n"}) {
        SCOPED_TRACE(bytes);
        writeAll(path("bad"), bytes);
        FileDB db;
        openAs(db, GROUP_SIZE_2, "r", path("bad"));
        std::string a, b;
        EXPECT_EQ(db.read(a, b), -1);
    }
    // Records of the current format are never appended to legacy lines.
    FileDB db;
    ASSERT_TRUE(db.init(path("v1_1"), GROUP_SIZE_1, false, false, -1));
    // Opening a legacy file for append is refused, and its bytes stay unchanged.
    EXPECT_TRUE(!db.open("a"));
    EXPECT_EQ(readAll(path("v1_1")), "first line\nsecond\n");
}

TEST_F(RecordFile, AppendModesKeepOneHeader)
{
    FileDB db;
    ASSERT_TRUE(db.init(path(), GROUP_SIZE_2, false, false, -1));
    // Only a new, empty file gets a header. Reopening with a+ or a adds records after the existing
    // ones, so the file holds one header and three records.
    ASSERT_FALSE(!db.open("a"));  // a new, empty file gets its header
    ASSERT_TRUE(db.append_to_file("a", "1"));
    ASSERT_FALSE(!db.open("a+"));
    ASSERT_TRUE(db.append_to_file("b", "2"));
    ASSERT_FALSE(!db.open("a"));
    ASSERT_TRUE(db.append_to_file("c", "3"));
    ASSERT_FALSE(!db.close());
    EXPECT_EQ(readAll(path()), kMagic + ":2:2:1:a:1:1:1:b:1:2:1:c:1:3");
    EXPECT_EQ(db.record_counts(), 3);

    FileDB other;
    ASSERT_TRUE(other.init(path(), GROUP_SIZE_3, false, false, -1));
    // A handle with three fields per record cannot open a two-field file for append, so it stays
    // closed and its append is refused; the other handle's count is unaffected.
    EXPECT_TRUE(!other.open("a")) << "another shape";
    EXPECT_FALSE(other.is_open());
    EXPECT_FALSE(other.append_to_file("x", "y", "z")) << "nothing goes into a file of another shape";
    EXPECT_EQ(db.record_counts(), 3);
}

TEST_F(RecordFile, SyncsRemovalAndDestruction)
{
    // Per-record sync and the close of an appending handle work on a real file;
    // the bytes are the same as without.
    {
        FileDB db;
        // The fourth init argument turns on per-record sync; the bytes match an unsynced write.
        ASSERT_TRUE(db.init(path("synced"), GROUP_SIZE_1, false, true, -1));
        ASSERT_FALSE(!db.open("w"));
        ASSERT_TRUE(db.append_to_file("x"));
        ASSERT_FALSE(!db.close());
        EXPECT_EQ(readAll(path("synced")), kMagic + ":2:1:1:x");
        ASSERT_FALSE(!db.open("r"));
        ASSERT_FALSE(!db.close());
        // Closing an already closed handle succeeds.
        ASSERT_FALSE(!db.close()) << "closing a closed handle";
        EXPECT_FALSE(db.is_open());
    }
    EXPECT_EQ(readAll(path("synced")), kMagic + ":2:1:1:x") << "kept without remove-on-destroy";

    struct stat st;
    {
        FileDB db;
        // The third argument removes the file when the handle is destroyed with a last argument of
        // -1. With 0 the file is kept.
        ASSERT_TRUE(db.init(path("scratch"), GROUP_SIZE_1, true, false, -1));
        ASSERT_FALSE(!db.open("w"));
    }
    EXPECT_NE(stat(path("scratch").c_str(), &st), 0) << "removed at debug level -1";
    {
        FileDB db;
        ASSERT_TRUE(db.init(path("kept"), GROUP_SIZE_1, true, false, 0));
        ASSERT_FALSE(!db.open("w"));
    }
    EXPECT_EQ(stat(path("kept").c_str(), &st), 0) << "kept for debugging";

    FileDB db;
    ASSERT_TRUE(db.init(path("kept"), GROUP_SIZE_1, false, false, -1));
    // remove deletes the file, and get_path still returns its path.
    EXPECT_TRUE(db.remove());
    EXPECT_NE(stat(path("kept").c_str(), &st), 0);
    EXPECT_EQ(db.get_path(), path("kept"));
}
