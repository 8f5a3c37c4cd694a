#pragma once
// Lists one folder of one version of a target, and tells one entry's own
// record, from the share's file-list database (img_version_list_db.h), opened
// read-only. The database of the last share asked about stays open.
//
// Paths are share-relative, "." for the share's root; a folder path with a
// trailing "/" names the same folder.

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/filelist/browse_info.h"
#include "ovrededup/filelist/filter_info.h"
#include "ovrededup/filelist/img_name_id.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/filelist/order_info.h"
#include "ovrededup/filelist/paging_info.h"
#include "ovrededup/image/version.h"

class VersionBrowser {
public:
    VersionBrowser();
    ~VersionBrowser();
    VersionBrowser(const VersionBrowser&) = delete;
    VersionBrowser& operator=(const VersionBrowser&) = delete;

    // Binds the browser to a version; -1 on bad input or an index format this
    // engine does not read (error 3).
    int init(const std::string& repoPath, const std::string& targetId, int versionId);
    // For a cloud image kept on a local disk, before init: every file opened
    // is looked up under its cached name.
    void setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId);
    Version::VersionError getError() const { return error_; }

    // Every child of the folder in name order; 0 or -1 (error 1 empty path,
    // 8 missing folder, 9 not a folder).
    int FileInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path, std::list<BROWSE_INFO>& out);
    // One page of the folder's matching children and, in total, how many
    // match; 0 or -1 (errors as above).
    int FileInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path, const ORDER_INFO& order,
                    const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& out,
                    int64_t& total);
    // The entry itself; 0, -1, or -2 with error 8 when it does not exist.
    int FileSelfInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, std::string path, BROWSE_INFO& out);
    // After FileSelfInfoGet found no row for the path: -2 when its folder
    // does not list its name either, -1 with the list recorded as damaged
    // when it does (the row's own id or its name is damaged).
    int EntryNotFound(const IMG_LOCAL_DB_INFO& dbInfo, std::string path);
    // The rows of the share's list that no folder reaches and that may lie in
    // the folder `scope` (stored path, "." for the whole share) a walk listed,
    // its folders holding `listed` rows in all: for the whole share a count
    // of the list first, and only when it is larger a walk of the whole
    // list. How many, and the first `limit` of them (stored forms);
    // `longestPath` and `cancelled` as ImgVersionListDb::unreachedRows takes
    // them. 0 or -1.
    int UnreachedGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& scope, uint64_t listed, size_t limit,
                     size_t longestPath, const ImgVersionListDb::CancelCheck& cancelled, uint64_t& count,
                     std::vector<ImgVersionListDb::UnreachedRow>& first);
    // Records the share's list as the damaged file behind a failure, for `what`.
    int ListDamageName(const IMG_LOCAL_DB_INFO& dbInfo, const char* what);
    // Closes the database and unbinds; the path mapping stays.
    void unload();

    // The share's file-list database of the version when it is not on the
    // local disk; 0 or -1.
    static int enumListLackFiles(const std::string& repoPath, const std::string& targetId, int versionId,
                                 const IMG_LOCAL_DB_INFO& dbInfo, std::set<std::string>& missing);

    int openDb(const std::string& shareName);

private:
    int openForRequest(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path);
    int checkFolder(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path);

    std::string repoPath_;
    std::string targetId_;
    int versionId_ = -1;
    std::unique_ptr<ImgVersionListDb> db_;
    Version::VersionError error_ = Version::VERSION_ERR_GENERAL;
    std::string openShare_;
    SeqIdQueryFunc seqIdQuery_;
    ParentIdCache parentIdCache_;
};
