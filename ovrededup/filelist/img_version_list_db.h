#pragma once
// One share's file list of one version, Config/@Share/{share}/{id}.db, opened
// read-only. Table version_list, one row per entry:
//
//   name_id | name_id_v2        blob   16 or 20 bytes: the name-id generation
//   pname_id | pname_id_v2      blob   the folder's name id
//   off_virtual_file            int    where the entry's record lies in the virtual-file index
//   file_name                   text
//   mtime_sec, mtime_nsec       int    mtime_nsec -777: an inconsistent entry
//   size, mode                  int
//   ctime_sec, ctime_nsec       int
//   dedup_id                    int
//   version_id                  int    -71298: a middle file
//   status                      text   U, N, C or M
//   inode, tag, cr_time         optional, all three or none
//   disk_entry_tag, nlink, fs_id  optional, all three or none, only with the group above
//   middle_file_path            text   optional
//
// This object answers the counts and scans a version makes of its rows; the
// browsing lookups of the file list build on it.

#include <sqlite3.h>

#include <list>
#include <string>

#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/version.h"
#include "ovrededup/core/version_file_info.h"
#include "ovrededup/guard/target_file.h"

class ImgVersionListDb {
public:
    // The row shape of a scan.
    enum SelectAllType : int {
        SELECT_ALL_OFFSET = 0,
        SELECT_ALL_ID_OFFSET_SIZE = 1,
        SELECT_ALL_ROW = 2,
        SELECT_ALL_DONE_FILE = 3,
        SELECT_ALL_DELETE_FILE = 4,
    };

    // The version id that marks middle-file rows; the mtime_nsec of an inconsistent row.
    static const int MIDDLE_FILE_VERSION_ID = -71298;
    static const int INCONSISTENT_MTIME_NSEC = -777;

    ImgVersionListDb() = default;
    ~ImgVersionListDb();
    ImgVersionListDb(const ImgVersionListDb&) = delete;
    ImgVersionListDb& operator=(const ImgVersionListDb&) = delete;

    // Closes what the object held, then opens the key's database read-only
    // through the mapping. A missing database sets err to VERSION_ERR_NOT_FOUND.
    int openRead(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
                 SeqIdQueryFunc mapping, Version::VersionError& err);
    int openRead(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
                 SeqIdQueryFunc mapping);
    // All steps run; -1 when one of them failed.
    int close();
    bool isOpen() const { return db_ != nullptr; }

    // Rows of the version; middle files only with includeMiddle, inconsistent
    // rows only with includeInconsistent. -1 on failure.
    long long countAll(int versionId, bool includeMiddle, bool includeInconsistent);
    // Prepares a scan of the version's rows. Only the done-file shape is
    // available in this build.
    int prepareSelectAll(SelectAllType shape, int versionId, bool includeMiddle, bool includeInconsistent);
    // 1 with a row, 0 at the end, -1 on error; an inconsistent row is an error.
    int doSelectAll(DoneFileInfo& out);
    // Appends every middle-file row; 0 or -1.
    int queryMiddleFileInfo(std::list<MiddleFileInfo>& out);

private:
    int open(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
             SeqIdQueryFunc mapping, Version::VersionError* err);
    int probeColumns();
    bool prepareReadStmt();
    void sqlFailed(int result, const char* what);

    sqlite3* db_ = nullptr;
    std::string path_;
    bool readOnly_ = false;
    int nameIdVer_ = 0;
    bool hasInodeTag_ = false;
    bool hasDiskEntryTagNlink_ = false;
    bool hasMiddlePath_ = false;
    sqlite3_stmt* scanStmt_ = nullptr;
    SelectAllType scanShape_ = SELECT_ALL_ROW;
    sqlite3_stmt* middleStmt_ = nullptr;
};
