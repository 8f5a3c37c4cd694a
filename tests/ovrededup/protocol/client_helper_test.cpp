/*
 * Checks the restore helper's life cycle against a temporary destination root. The fixture sets
 * that root first, and each case then calls open, write, the consistency check and close in that
 * order before it inspects what is on disk. The cases cover how writer error kinds map to header
 * results, sparse tails, skipping an existing item, calls made in the wrong state, size and type
 * checks, names that leave the root, and discarding an item when the helper is destroyed while it
 * is still open.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/client_helper.h"
#include "ovrededup/protocol/debug_helper.h"
#include "support/temp_dir.h"

using Protocol::ClientHelper;

namespace {

// Returns the whole file as one string so cases can compare exact content or size. Sparse holes
// read back as zero bytes, so they count toward the size.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Uses lstat so that a symlink counts as present even when its target does not exist.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Builds the record that checkConsistency and RestoreClose compare against, with only mode and
// size set. In POSIX mode bits, 0100644 is a regular file, 0120777 a symlink and 040755 a
// directory.
FILE_INFO record(int mode, long long size)
{
    FILE_INFO info;
    info.mode = mode;
    info.size = size;
    return info;
}

class ClientHelperTest : public ::testing::Test {
protected:
    // Every case needs a destination root before RestoreOpen, so a failure here stops the case
    // before any test body runs.
    void SetUp() override
    {
        Header_Result rootResult = Header::ST_SUCCESS;
        ASSERT_EQ(helper.SetDestRoot(tmp.path(), rootResult), 0);
    }
    // Gives a path inside the temporary root, e.g. at("f") is the root followed by "/f".
    std::string at(const std::string& name) const { return tmp.path() + "/" + name; }

    TestSupport::TempDir tmp;
    ClientHelper helper;
    // Starts as ST_UNKNOWN so a case can see whether a successful call wrote to it; the
    // sparse-tail case expects it unchanged after the close.
    Header_Result result = Header::ST_UNKNOWN;
};

// Every writer error kind maps to exactly one header result. The out-of-range kind 42 falls back
// to ST_UNKNOWN, the same as ERR_OTHER.
TEST(ClientHelperErrors, WriterKindsBecomeResults)
{
    const struct {
        ClientRestore::Error kind;
        Header_Result result;
    } cases[] = {
        {ClientRestore::ERR_PERMISSION, Header::ST_NO_FILE_PERMISSION},
        {ClientRestore::ERR_NO_SPACE, Header::ST_SPACE_NOT_ENOUGH},
        {ClientRestore::ERR_QUOTA, Header::ST_QUOTA_NOT_ENOUGH},
        {ClientRestore::ERR_SKIPPED, Header::ST_IS_EXIST},
        {ClientRestore::ERR_NAME_TOO_LONG, Header::ST_NAME_TOO_LONG},
        {ClientRestore::ERR_IO, Header::ST_DISK_IO_ERROR},
        {ClientRestore::ERR_BAD_CONTENT, Header::ST_TARGET_BROKEN},
        {ClientRestore::ERR_READ_ONLY, Header::ST_FS_READ_ONLY},
        {ClientRestore::ERR_OTHER, Header::ST_UNKNOWN},
        {static_cast<ClientRestore::Error>(42), Header::ST_UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClientHelper::parse_restore_error(c.kind), c.result) << c.kind;
    }
}

TEST_F(ClientHelperTest, FileWithSparseTailIsCommittedAndConsistent)
{
    ASSERT_EQ(helper.RestoreOpen(at("f"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, result), 0);
    EXPECT_EQ(helper.RestoreWrite("abc", 3, false, result), 3);
    // A null buffer with the sparse flag adds a 4096-byte hole after the 3 data bytes, giving a
    // length of 3 + 4096 = 4099.
    EXPECT_EQ(helper.RestoreWrite(nullptr, 4096, true, result), 4096);
    bool consistent = false;
    // The record size must equal the total written, 4099, for the item to count as consistent.
    ASSERT_EQ(helper.checkConsistency(true, record(0100644, 4099), consistent), 0);
    EXPECT_TRUE(consistent);
    ASSERT_EQ(helper.RestoreClose(true, record(0100644, 4099), result), 0);
    // After a committed close the helper holds no item, so a new RestoreOpen is allowed.
    EXPECT_FALSE(helper.IsOpen());
    EXPECT_EQ(readFile(at("f")).size(), 4099u);
    EXPECT_EQ(result, Header::ST_UNKNOWN);
}

TEST_F(ClientHelperTest, SkipOfAnExistingItemReportsIsExist)
{
    std::ofstream(at("f")) << "old";
    Protocol::DebugHelper debug;
    helper.SetDebugHelper(debug);
    // With the skip option, an existing target makes open fail with -1 and ST_IS_EXIST, and it
    // opens nothing.
    EXPECT_EQ(helper.RestoreOpen(at("f"), IMG_OVERWRITE_SKIP, FILE_TYPE_REG, result), -1);
    EXPECT_EQ(result, Header::ST_IS_EXIST);
    EXPECT_FALSE(helper.IsOpen());
    EXPECT_EQ(readFile(at("f")), "old");
}

TEST_F(ClientHelperTest, StateErrorsLeaveTheOpenItemAlone)
{
    // A sentinel that no successful call here sets, so any write to it would show.
    Header_Result untouched = Header::ST_PARTIAL;
    // Before any open, writes fail with -1. Close and the consistency check return 0 and report
    // consistent, and none of these calls touches the result.
    EXPECT_EQ(helper.RestoreWrite("x", 1, false, untouched), -1);
    EXPECT_EQ(helper.RestoreWriteMeta(FILE_INFO(), untouched), -1);
    EXPECT_EQ(helper.RestoreClose(true, FILE_INFO(), untouched), 0);
    bool consistent = false;
    EXPECT_EQ(helper.checkConsistency(true, FILE_INFO(), consistent), 0);
    EXPECT_TRUE(consistent);
    EXPECT_EQ(untouched, Header::ST_PARTIAL);

    ASSERT_EQ(helper.RestoreOpen(at("first"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, result), 0);
    TestSupport::LogTail log;
    // A second open while one item is open fails with -1 and logs a BUG line. The first item stays
    // open and writable, and "second" is never created.
    EXPECT_EQ(helper.RestoreOpen(at("second"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, untouched), -1);
    EXPECT_TRUE(log.contains("BUG: restore fd has been opened"));
    EXPECT_EQ(untouched, Header::ST_PARTIAL);
    EXPECT_TRUE(helper.IsOpen());
    EXPECT_EQ(helper.RestoreWrite("1", 1, false, result), 1);
    ASSERT_EQ(helper.RestoreClose(true, FILE_INFO(), result), 0);
    EXPECT_EQ(readFile(at("first")), "1");
    EXPECT_FALSE(exists(at("second")));
}

TEST_F(ClientHelperTest, ConsistencyChecks)
{
    bool consistent = true;

    // A size that differs from the record.
    ASSERT_EQ(helper.RestoreOpen(at("short"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, result), 0);
    ASSERT_EQ(helper.RestoreWrite("12", 2, false, result), 2);
    ASSERT_EQ(helper.checkConsistency(true, record(0100644, 3), consistent), 0);
    // Two bytes written against a record of 3 make the item inconsistent.
    EXPECT_FALSE(consistent);
    // Not asked to check: consistent.
    ASSERT_EQ(helper.checkConsistency(false, record(0100644, 3), consistent), 0);
    EXPECT_TRUE(consistent);
    // A discarded item leaves nothing behind.
    ASSERT_EQ(helper.RestoreClose(false, FILE_INFO(), result), 0);
    // Closing with false discards the item, so the partly written file is removed.
    EXPECT_FALSE(exists(at("short")));

    // An empty link is inconsistent even when its record says 0 bytes.
    ASSERT_EQ(helper.RestoreOpen(at("link"), IMG_OVERWRITE_ALL, FILE_TYPE_SYMLINK, result), 0);
    // A symlink whose target has not been written yet is inconsistent even when its record says 0
    // bytes. After the 6-byte target "target" is written, a record of 6 passes.
    ASSERT_EQ(helper.checkConsistency(true, record(0120777, 0), consistent), 0);
    EXPECT_FALSE(consistent);
    ASSERT_EQ(helper.RestoreWrite("target", 6, false, result), 6);
    ASSERT_EQ(helper.checkConsistency(true, record(0120777, 6), consistent), 0);
    EXPECT_TRUE(consistent);
    ASSERT_EQ(helper.RestoreClose(true, FILE_INFO(), result), 0);

    // Folders are always consistent.
    ASSERT_EQ(helper.RestoreOpen(at("dir"), IMG_OVERWRITE_ALL, FILE_TYPE_DIR, result), 0);
    // A directory passes whatever size its record claims, here 12345.
    ASSERT_EQ(helper.checkConsistency(true, record(040755, 12345), consistent), 0);
    EXPECT_TRUE(consistent);
    ASSERT_EQ(helper.RestoreClose(true, FILE_INFO(), result), 0);
}

TEST_F(ClientHelperTest, WriterFailuresCarryTheirResult)
{
    ASSERT_EQ(helper.RestoreOpen(at("dir"), IMG_OVERWRITE_ALL, FILE_TYPE_DIR, result), 0);
    result = Header::ST_SUCCESS;
    // Data written into a directory item fails with -1, and the ST_SUCCESS set just before is
    // overwritten with ST_UNKNOWN.
    EXPECT_EQ(helper.RestoreWrite("x", 1, false, result), -1);
    EXPECT_EQ(result, Header::ST_UNKNOWN);
    ASSERT_EQ(helper.RestoreClose(true, FILE_INFO(), result), 0);

    // A hostile name is damaged data.
    result = Header::ST_SUCCESS;
    EXPECT_EQ(helper.RestoreOpen(at("../escape"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, result), -1);
    EXPECT_EQ(result, Header::ST_TARGET_BROKEN);
    // The open is refused with ST_TARGET_BROKEN, and nothing appears one level above the root.
    EXPECT_FALSE(exists(tmp.path() + "/../escape"));

    ClientHelper noRoot;
    result = Header::ST_SUCCESS;
    // A root that does not exist is refused with -1 and ST_UNKNOWN.
    EXPECT_EQ(noRoot.SetDestRoot(at("missing"), result), -1);
    EXPECT_EQ(result, Header::ST_UNKNOWN);
}

TEST_F(ClientHelperTest, DestroyingWhileOpenDiscards)
{
    {
        // A separate helper whose scope ends while its item is still open and half written.
        ClientHelper scoped;
        ASSERT_EQ(scoped.SetDestRoot(tmp.path(), result), 0);
        ASSERT_EQ(scoped.RestoreOpen(at("gone"), IMG_OVERWRITE_ALL, FILE_TYPE_REG, result), 0);
        ASSERT_EQ(scoped.RestoreWrite("abc", 3, false, result), 3);
    }
    struct stat st;
    // Its destruction removed the three-byte file.
    EXPECT_NE(lstat(at("gone").c_str(), &st), 0);
    // Nothing at all is left in the folder.
    EXPECT_EQ(rmdir(tmp.path().c_str()), 0);
    EXPECT_EQ(mkdir(tmp.path().c_str(), 0700), 0);
}

}  // namespace
