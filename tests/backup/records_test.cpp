/*
 * Unit tests for the backup record types FileInfo, ShareInfo, VersionId, VersionInfo and BkpInfo.
 * Each test builds a record and changes it through setters, copying or assignment. It then checks
 * three things: copies stay independent of their source, clear resets the right fields, and a
 * FileInfo prints in the expected text form.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "backup/bkp_info.h"
#include "backup/file_info.h"
#include "backup/share_info.h"
#include "backup/version_info.h"

using namespace OVRE::Backup;

// Every field and flag is set first, so clear must reset each one; only the path given to the
// constructor is expected to remain.
TEST(FileInfo, ClearKeepsOnlyThePath)
{
    FileInfo info("x");
    info.setSize(5);
    info.setMtime(7L);
    info.setChecksum("c");
    info.setETag("e");
    info.setDirType();
    info.setBad(true);
    info.clear();
    EXPECT_EQ(info.getRpath(), "x");
    EXPECT_EQ(info.getSize(), 0);
    EXPECT_EQ(info.getMtime(), 0);
    EXPECT_TRUE(info.isUnknowType());
    EXPECT_EQ(info.getChecksum(), "");
    EXPECT_EQ(info.getETag(), "");
    EXPECT_FALSE(info.hasSize() || info.hasMtime() || info.hasChecksum() || info.hasETag() || info.isBad());
}

TEST(FileInfo, CopiesAreDeepAndTextMtimeIsRefused)
{
    FileInfo a("a/b");
    a.setSize(12);
    a.setMtime(1600000000L);
    a.setRegType();
    // The copy is taken before a changes, so the later checks on b show that the copy shares
    // nothing with a.
    FileInfo b(a);
    a.setRelativePath("other");
    a.setSize(1);
    EXPECT_EQ(b.getRelativePath(), "a/b");
    EXPECT_EQ(b.getSize(), 12);
    EXPECT_TRUE(b.isRegType());

    const FileInfo& same = b;
    b = same;  // self-assignment changes nothing
    EXPECT_EQ(b.getRpath(), "a/b");
    a = b;
    EXPECT_EQ(a.getRpath(), "a/b");

    // The two-string setMtime overload is expected to return false and leave the numeric mtime of
    // 1600000000 as it was.
    EXPECT_FALSE(a.setMtime("1", "2"));
    EXPECT_EQ(a.getMtime(), 1600000000);
}

// Each case applies one type setter to the same base record. The text is type code, size, mtime,
// path and checksum, joined by tabs, so a record without a checksum ends in an empty fifth field.
// In the table the code reads 1 for regular, 2 for directory, 3 for symlink and 0 when no type is
// set.
TEST(FileInfo, TextFormIsFiveTabSeparatedFields)
{
    struct Case {
        void (*set)(FileInfo&);
        const char* expected;
    };
    const Case cases[] = {
        {[](FileInfo& f) { f.setRegType(); }, "1\t12\t1600000000\ta/b\t"},
        {[](FileInfo& f) { f.setDirType(); f.setChecksum("etag1"); }, "2\t12\t1600000000\ta/b\tetag1"},
        {[](FileInfo& f) { f.setSymlinkType(); }, "3\t12\t1600000000\ta/b\t"},
        {[](FileInfo&) {}, "0\t12\t1600000000\ta/b\t"},
    };
    for (const Case& c : cases) {
        FileInfo f("a/b");
        f.setSize(12);
        f.setMtime(1600000000L);
        c.set(f);
        std::ostringstream out;
        out << f;
        EXPECT_EQ(out.str(), c.expected);
    }
}

// clear is expected to empty the name but keep the bad flag, and importMeta on the copy returns
// true while leaving its name unchanged.
TEST(ShareInfo, ClearKeepsTheBadFlagAndCopiesAreDeep)
{
    ShareInfo share("docs");
    share.setBad(true);
    ShareInfo copy = share;
    share.clear();
    EXPECT_EQ(share.getName(), "");
    EXPECT_TRUE(share.isBad());
    EXPECT_EQ(copy.getName(), "docs");
    EXPECT_TRUE(copy.isBad());
    EXPECT_TRUE(copy.importMeta("anything"));
    EXPECT_EQ(copy.getName(), "docs");
    EXPECT_FALSE(copy.isEncryption());
    EXPECT_TRUE(share.loadShare("music"));
    EXPECT_EQ(share.getName(), "music");
}

TEST(VersionId, ComparesTheTextExactly)
{
    // Ids compare as text, so a leading zero makes two ids differ even though both would read as
    // the same number.
    EXPECT_FALSE(VersionId("12") == VersionId("012"));
    EXPECT_TRUE(VersionId() == VersionId());
    EXPECT_TRUE(VersionId("7") == VersionId("7"));
}

TEST(VersionInfo, AssignmentReplacesTheHistory)
{
    // five starts with more entries than three, so the size check of 3 shows that assignment
    // replaces the whole list rather than merging or keeping the longer tail.
    VersionInfo three, five;
    for (int i = 0; i < 3; ++i) {
        three.history.push_back({i, i * 10});
    }
    for (int i = 0; i < 5; ++i) {
        five.history.push_back({100 + i, 0});
    }
    three.id = VersionId("3");
    five = three;
    ASSERT_EQ(five.history.size(), 3u);
    EXPECT_EQ(five.history.back().first, 2);
    EXPECT_EQ(five.history.back().second, 20);
    EXPECT_EQ(five.id, VersionId("3"));

    BkpInfo info;
    // This is the largest 32-bit unsigned value, so the copy must keep uid without narrowing or a
    // sign change.
    info.uid = 4294967295u;
    BkpInfo copy(info);
    EXPECT_EQ(copy.uid, 4294967295u);
}
