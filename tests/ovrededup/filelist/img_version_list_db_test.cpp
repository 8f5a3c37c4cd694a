// The version-list database as a version uses it, on writer-made targets: the
// open of a share's list that does not exist, and the calls that need an open
// database or a prepared scan.

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "../core/log_tail.h"

using namespace TestSupport;

TEST(ImgVersionListDb, MissingListIsNotFoundAndClosedCallsFail)
{
    // Cleared first so the error record holds only this test's failures.
    ImgErrorCode::clearError();
    TempDir dir;
    TargetLayout t;
    VersionLayout v = VersionLayout::make(1, "Complete", 1700000000);
    v.shares = {ShareLayout::make("photo")};
    // The writer makes the target but no 1.db for the share "photo".
    v.shares[0].fileList.file = DbFile::Missing;
    t.versions = {v};
    ImageWriter(dir.path()).writeTarget(t);

    ImgVersionListDb db;
    VersionErrorCodes::VersionError err = VersionErrorCodes::VERSION_ERR_GENERAL;
    LogTail log;
    // Opening a missing list gives VERSION_ERR_NOT_FOUND, logs the full database path and leaves
    // the handle closed.
    EXPECT_EQ(db.openRead(dir.path(), "target1", ImgGuard::VersionList("photo", 1), SeqIdQueryFunc(), err), -1);
    EXPECT_EQ(err, VersionErrorCodes::VERSION_ERR_NOT_FOUND);
    EXPECT_TRUE(log.contains("Error: version_list db " + dir.path() + "/target1/Config/@Share/photo/1.db open failed"));
    EXPECT_FALSE(db.isOpen());

    // A key without a path names no database: nothing is opened.
    ImgErrorCode::clearError();
    err = VersionErrorCodes::VERSION_ERR_NOT_FOUND;
    // An empty VersionList key fails with VERSION_ERR_GENERAL, replacing the NOT_FOUND value set
    // just before.
    EXPECT_EQ(db.openRead(dir.path(), "target1", ImgGuard::VersionList(), SeqIdQueryFunc(), err), -1);
    EXPECT_EQ(err, VersionErrorCodes::VERSION_ERR_GENERAL);

    // Queries on a closed database return -1 and log that it is not open.
    EXPECT_EQ(db.countAll(1, false, false), -1);
    EXPECT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, 1, false, true), -1);
    EXPECT_TRUE(log.contains("Error: db is not opened"));
    DoneFileInfo row;
    // Fetching a row before a successful prepareSelectAll fails with its own message.
    EXPECT_EQ(db.doSelectAll(row), -1);
    EXPECT_TRUE(log.contains("Error: calling prepareSelectAll() at first"));
    std::list<MiddleFileInfo> middle;
    EXPECT_EQ(db.queryMiddleFileInfo(middle), -1);
    // Closing a database that never opened still returns 0.
    EXPECT_EQ(db.close(), 0);
    ImgErrorCode::clearError();
}

TEST(ImgVersionListDb, ChangeStatusFromLetterAndMode)
{
    const struct {
        const char* letter;
        int32_t file;
        int32_t folder;
    } cases[] = {{"U", 0, 4}, {"N", 1, 5}, {"C", 2, -1}, {"M", 3, 6}, {"X", -1, -1}, {"", -1, -1}, {"UN", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(VersionListChangeStatus(c.letter, 0100644), c.file);
        EXPECT_EQ(VersionListChangeStatus(c.letter, 040755), c.folder);
        // Mode 0120777 is a symbolic link, and it is expected to map the same way as a regular
        // file.
        EXPECT_EQ(VersionListChangeStatus(c.letter, 0120777), c.file);
    }
}
