// Every write operation of the file-list format refuses, logs why, and leaves
// the database file byte for byte as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "file_list_fixture.h"
#include "ovrededup/core/log_tail.h"

using namespace TestSupport;
using namespace FileListTest;

TEST(VersionListWrite, EveryWriterRefusesAndTheFileStaysTheSame)
{
    EntryLayout a = EntryLayout::file("a", "abc");
    a.device = 5;
    a.fsUuid = "fs-5";
    a.middle = false;
    Image image(targetOf({ShareLayout::make("docs", {EntryLayout::folder("d"), a})}));
    const std::string path = image.listPath("docs");
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string before = readFileBytes(path);
    const std::vector<std::string> filesBefore = listTree(folder);

    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    FILE_INFO info;
    ASSERT_EQ(db.stat(idOf("a"), info), 0);
    info.path = "a";
    FILE_INFO fresh;
    fresh.path = "d/new";
    fresh.mode = 0100644;
    ImgVersionListDb::RowData row;
    row.nameId = idOf("d/row");
    row.parentNameId = idOf("d");
    row.fileName = "row";
    int64_t fsId = 0;

    const std::vector<std::pair<const char*, std::function<int()>>> writers = {
        {"addNewRow", [&] { return db.addNewRow(row); }},
        {"addNewFile", [&] { return db.addNewFile(fresh, kVersion); }},
        {"addNewDir", [&] { return db.addNewDir(fresh, kVersion); }},
        {"updateFileMeta", [&] { return db.updateFileMeta(info, kVersion); }},
        {"updateFileMetaWithAttributes", [&] { return db.updateFileMetaWithAttributes(info, kVersion); }},
        {"updateFileUnchange", [&] { return db.updateFileUnchange(info, kVersion); }},
        {"updateFileUnchangeWithAttributes", [&] { return db.updateFileUnchangeWithAttributes(info, kVersion); }},
        {"updateFileContinue", [&] { return db.updateFileContinue(idOf("a"), kVersion); }},
        {"updateFileModify", [&] { return db.updateFileModify(info, kVersion); }},
        {"updateVfOffset", [&] { return db.updateVfOffset(idOf("a"), 1); }},
        {"markMiddleFile", [&] { return db.markMiddleFile(idOf("a"), "/tmp/x"); }},
        {"insertFileFs", [&] { return db.insertFileFs(9, "fs-9", kVersion, fsId); }},
        {"insertFileFs without a file system", [&] { return db.insertFileFs(0, "", kVersion, fsId); }},
        {"updateFileFs of an unknown id", [&] { return db.updateFileFs(42, kVersion); }},
        {"updateFs", [&] { return db.updateFs(1, kVersion); }},
        {"addNewFs", [&] { return db.addNewFs(9, "fs-9", kVersion); }},
        {"beginTransaction", [&] { return db.beginTransaction(); }},
        {"endTransaction", [&] { return db.endTransaction(); }},
    };
    for (const auto& w : writers) {
        LogTail log;
        EXPECT_EQ(w.second(), -1) << w.first;
        EXPECT_TRUE(log.contains("Bug: this function is not unavailable for read-only mode")) << w.first;
    }
    EXPECT_EQ(fsId, 0);

    // Extended attributes: nothing to store is no write; anything else has no table.
    FILE_INFO withXattr = info;
    withXattr.xattr_name = "user.x";
    withXattr.xattr_value = "v";
    EXPECT_EQ(db.backupFileXattr(info), 0);
    LogTail log;
    EXPECT_EQ(db.backupFileXattr(withXattr), -1);
    EXPECT_EQ(db.deleteFileXattr(info), -1);
    EXPECT_EQ(db.updateFileXattr(info), -1);
    EXPECT_EQ(db.updateFileXattr(withXattr), -1);
    EXPECT_TRUE(log.contains("Error: xattr table does not exist"));
    EXPECT_EQ(db.queryFileXattr(idOf("a"), info), -2);

    // A file system this open already resolved needs no write.
    EXPECT_EQ(db.updateFileFs(info.fs_id, kVersion), 0);

    // The reads still work after all that.
    BROWSE_INFO self;
    EXPECT_EQ(db.stat(idOf("a"), self), 0);
    ASSERT_EQ(db.close(), 0);

    // No write open either; nothing is created for a list that does not exist.
    EXPECT_EQ(db.openWrite(image.repo(), image.targetId(), ImgGuard::VersionList("docs", kVersion)), -1);
    EXPECT_EQ(db.openWrite(image.repo(), image.targetId(), ImgGuard::VersionList("docs", 77)), -1);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.addNewFile(fresh, kVersion), -1);

    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(listTree(folder), filesBefore);
}
