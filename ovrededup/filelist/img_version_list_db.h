#pragma once
// One share's file list of one version, Config/@Share/{share}/{id}.db, opened
// read-only. Table version_list, one row per entry:
//
//   name_id | name_id_v2        blob   16 or 20 bytes: the name-id generation
//   pname_id | pname_id_v2      blob   the folder's name id ("." for top-level entries)
//   off_virtual_file            int    where the entry's record lies in the virtual-file index
//   file_name                   text   the last path component, read as bytes
//   mtime_sec, mtime_nsec       int    mtime_nsec -777: an inconsistent entry
//   size, mode                  int    the type is mode & 0xF000
//   ctime_sec, ctime_nsec       int
//   dedup_id                    int
//   version_id                  int    -71298: a middle file
//   status                      text   U, N, C or M
//   inode, tag, cr_time         optional group 1, all three or none
//   disk_entry_tag, nlink, fs_id  optional group 2, all three or none, only with group 1
//   middle_file_path            text   optional
//
// Indexes name_id_index on the name id and pname_id_index on the folder id;
// none on file_name, so a name is found in a folder only by reading the folder.
//
// Table file_system_list (with group 2): fs_id, version_id, device, fs_uuid.
// Table setting: key, value.
//
// Rows are found by name id (img_name_id.h), never by path. Listings read the
// rows of a folder; scans walk the whole table under a version condition; the
// write operations of the format exist only to refuse.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/version_error.h"
#include "ovrededup/filelist/browse_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/filelist/fs_data_cache.h"
#include "ovrededup/filelist/img_name_id.h"
#include "ovrededup/filelist/lru_cache.h"
#include "ovrededup/filelist/version_file_info.h"
#include "ovrededup/guard/target_file.h"

// A row of a scan that lists what a version no longer holds.
struct DeleteFileInfo {
    ImgNameId parentNameId;
    ImgNameId nameId;
    std::string fileName;
    int64_t mtimeSec = 0;
    int64_t size = 0;
    int32_t type = BROWSE_INFO::TYPE_OTHER;
};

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
    static constexpr int MIDDLE_FILE_VERSION_ID = -71298;
    static constexpr int INCONSISTENT_MTIME_NSEC = -777;
    // No real path is deeper: a chain of folders that goes on is a loop.
    static constexpr int MAX_PATH_DEPTH = 4096;

    // Asked now and then by a long search: true ends it.
    using CancelCheck = std::function<bool()>;
    // The state of one unreachedRows search (img_version_list_db_unreached.cpp).
    struct UnreachedSearch;
    // The search's lost rows by their ids.
    struct RowIndexes;

    // One child for a traversal.
    struct TraverseInfo {
        ImgNameId nameId;
        std::string name;
        int64_t virtualFileOffset = 0;
        int32_t mode = 0;
    };

    // A whole row.
    struct RowData {
        ImgNameId parentNameId;
        ImgNameId nameId;
        std::string fileName;
        int64_t virtualFileOffset = 0;
        int64_t size = 0;
        int32_t mode = 0;
        int64_t mtimeSec = 0;
        int32_t mtimeNsec = 0;
        int64_t ctimeSec = 0;
        int32_t ctimeNsec = 0;
        int64_t dedupId = 0;
        int32_t versionId = 0;
        std::string status;
        std::string tag;
        int64_t inode = 0;
        int64_t crTime = 0;  // seconds * 2^30 + nanoseconds
        std::string diskEntryTag;
        int64_t nlink = 0;
        int64_t fsId = -1;
    };

    // A row that no folder reaches from the share's root: its stored path when
    // a folder of the list holds its name id, else its stored name alone.
    struct UnreachedRow {
        std::string path;
        bool folderKnown = false;
    };

    // A resolved path and whether the stop name was met on the way up.
    struct FileCacheData {
        std::string path;
        bool stopSeen = false;
    };

    ImgVersionListDb();
    ~ImgVersionListDb();
    ImgVersionListDb(const ImgVersionListDb&) = delete;
    ImgVersionListDb& operator=(const ImgVersionListDb&) = delete;

    // ---- opening (img_version_list_db.cpp) ----------------------------------
    // Closes what the object held, then opens the key's database read-only
    // through the mapping. A missing database sets err to VERSION_ERR_NOT_FOUND.
    int openRead(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
                 SeqIdQueryFunc mapping, VersionErrorCodes::VersionError& err);
    int openRead(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
                 SeqIdQueryFunc mapping);
    // Targets are never written: refuses and opens nothing.
    int openWrite(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key);
    // All steps run; -1 when one of them failed.
    int close();
    bool isOpen() const { return db_ != nullptr; }
    int getNameIdVersion() const { return nameIdVer_; }
    // The generation of a database file (1 or 2); 0 when it cannot be told.
    static int getNameIdVer(const std::string& dbPath);

    // ---- lookups (img_version_list_db.cpp) ----------------------------------
    // 0, -2 when there is no row (output untouched), -1 on error.
    int stat(const ImgNameId& id, FILE_INFO& info);
    int stat(const ImgNameId& id, BROWSE_INFO& out);
    // stat for several entries in one query, so the file is locked once
    // rather than once per entry: found[i] tells whether ids[i] has a row,
    // held then in infos[i]. 0 or -1.
    int statMany(const std::vector<ImgNameId>& ids, std::vector<FILE_INFO>& infos, std::vector<bool>& found);
    int doStatStmt(const ImgNameId& id);
    // Every child of the folder in file_name order; 0 or -1.
    int listDir(const ImgNameId& folder, std::list<BROWSE_INFO>& out);
    // One page: condition (SQL, "1" for all) and ordering clause come from
    // FILTER_INFO and ORDER_INFO; a negative limit lists every row. 0 or -1.
    int listDir(const ImgNameId& folder, const std::string& condition, const std::string& order, int64_t offset,
                int64_t limit, std::list<BROWSE_INFO>& out);
    // Appends the children for a traversal (generation 2 only); a child
    // whose own id is damaged comes without one (an invalid name id). 0 or -1.
    int listDir(const ImgNameId& folder, std::list<TraverseInfo>& out);
    // Whether the folder holds a row named `name` (stored form); 0 or -1.
    int listsName(const ImgNameId& folder, const std::string& name, bool& found);
    // The answer for a stored path whose name id has no row: -2, or -1 with
    // this list named damaged when the path's folder lists its name all the
    // same (the row's own id or its name is damaged).
    int entryNotFound(const std::string& path, ParentIdCache& cache);
    // Children that satisfy the condition; -1 on error.
    int64_t getCount(const ImgNameId& folder, const std::string& condition);
    int64_t getCountAll();
    int queryVfOffsetFsId(const ImgNameId& id, int64_t& offset, int64_t& fsId);
    int queryFileFs(int64_t fsId, uint64_t& device, std::string& fsUuid);
    int queryFsDevFsUuid(int64_t fsId, uint64_t& device, std::string& fsUuid);
    int queryFsId(uint64_t device, const std::string& fsUuid, int64_t& fsId);
    // No xattr table is ever read: -2.
    int queryFileXattr(const ImgNameId& id, FILE_INFO& info);
    int getMagicString(std::string& out);
    // The rows no chain of folders links to the root (a folder id that
    // matches no row, a loop of folders, a folder whose own row is damaged
    // or gone) that may lie in the folder `scope` (stored path; "." for the
    // whole list; an entry of another type holds them when rows name it as
    // their folder): how many, and the first `limit` of them. A row whose
    // ids prove it lies outside the scope, or is the scope's own row, is not
    // one of them; a row whose ids cannot tell (a folder id lost, a folder no
    // id names) is. A stored path longer than `longestPath` is named by its
    // last name alone. One query over the whole list, then, when a row may
    // be placed or named, one scan of its ids and, where those leave a row
    // unproven, one walk of the rows it reaches; `cancelled`, when given, is
    // asked as the search goes and ends it with -1 once it says so. 0 or -1
    // (img_version_list_db_unreached.cpp).
    int unreachedRows(const std::string& scope, size_t limit, size_t longestPath, const CancelCheck& cancelled,
                      uint64_t& count, std::vector<UnreachedRow>& first);
    // Records this list as the damaged file behind a failure, for `what`.
    void nameDamage(const char* what) const;

    // ---- scans, paths (img_version_list_db_scan.cpp) ------------------------
    // Rows of the version; middle files only with includeMiddle, inconsistent
    // rows only with includeInconsistent. -1 on failure.
    long long countAll(int versionId, bool includeMiddle, bool includeInconsistent);
    int prepareSelectAll(SelectAllType shape, int versionId, bool includeMiddle, bool includeInconsistent);
    // 1 with a row, 0 at the end, -1 on error.
    int doSelectAll(int64_t& offset);
    int doSelectAll(ImgNameId& id, int64_t& offset, int64_t& size);
    int doSelectAll(RowData& out);
    int doSelectAll(DoneFileInfo& out);
    int doSelectAll(DeleteFileInfo& out);
    // Appends every middle-file row; 0 or -1.
    int queryMiddleFileInfo(std::list<MiddleFileInfo>& out);
    // The share-relative path of an entry (generation 2 only): "" for the root.
    int queryFilePath(const ImgNameId& id, std::string& path);
    int queryFilePath(const ImgNameId& id, const std::string& stopName, lru_cache<std::string, FileCacheData>& cache,
                      std::string& path, bool& stopSeen);

    // ---- write side (img_version_list_db_write.cpp): every one refuses -----
    int addNewRow(const RowData& row);
    int addNewFile(FILE_INFO& info, int versionId);
    int addNewDir(FILE_INFO& info, int versionId);
    int updateFileMeta(const FILE_INFO& info, int versionId);
    int updateFileMetaWithAttributes(const FILE_INFO& info, int versionId);
    int updateFileUnchange(const FILE_INFO& info, int versionId);
    int updateFileUnchangeWithAttributes(const FILE_INFO& info, int versionId);
    int updateFileContinue(const ImgNameId& id, int versionId);
    int updateFileModify(const FILE_INFO& info, int versionId);
    int updateVfOffset(const ImgNameId& id, int64_t offset);
    int markMiddleFile(const ImgNameId& id, const std::string& middlePath);
    int backupFileXattr(const FILE_INFO& info);
    int deleteFileXattr(const FILE_INFO& info);
    int updateFileXattr(const FILE_INFO& info);
    int insertFileFs(uint64_t device, const std::string& fsUuid, int versionId, int64_t& fsId);
    int updateFileFs(int64_t fsId, int versionId);
    int updateFs(int64_t fsId, int versionId);
    int addNewFs(uint64_t device, const std::string& fsUuid, int versionId);
    int beginTransaction();
    int endTransaction();

private:
    // The prepared statements, finalized by close() in this order.
    enum Stmt : int {
        STMT_ROW_COPY_INSERT,
        STMT_META_UPDATE,
        STMT_META_UPDATE_ATTR,
        STMT_NEW_FILE_INSERT,
        STMT_NEW_DIR_INSERT,
        STMT_UNCHANGE_UPDATE,
        STMT_UNCHANGE_UPDATE_ATTR,
        STMT_CONTINUE_UPDATE,
        STMT_MODIFY_UPDATE,
        STMT_VF_OFFSET_QUERY,
        STMT_CHILD_LIST,
        STMT_TRAVERSE_LIST,
        STMT_STAT_QUERY,
        STMT_XATTR_INSERT,
        STMT_XATTR_DELETE,
        STMT_XATTR_QUERY,
        STMT_SCAN_QUERY,
        STMT_FOLDER_ID_QUERY,
        STMT_VF_OFFSET_UPDATE,
        STMT_PATH_STEP_QUERY,
        STMT_MIDDLE_QUERY,
        STMT_MIDDLE_MARK_UPDATE,
        STMT_INCONSISTENT_MARK_UPDATE,
        STMT_FS_INSERT,
        STMT_FS_UPDATE,
        STMT_FS_ID_QUERY,
        STMT_FS_DEV_QUERY,
        STMT_SECOND_ROW_QUERY,
        STMT_COUNT,
    };

    int open(const std::string& repoPath, const std::string& targetId, const ImgGuard::VersionList& key,
             SeqIdQueryFunc mapping, VersionErrorCodes::VersionError* err);
    int probeColumns();
    int prepareReadStmt();
    int prepareStmt(Stmt which, char* sql);
    const char* nameColumn() const;
    const char* folderColumn() const;
    ImgNameIdVersion idVersion() const { return static_cast<ImgNameIdVersion>(nameIdVer_); }
    int bindId(sqlite3_stmt* stmt, int index, const ImgNameId& id);
    // The prepared statement `which`; nullptr (logged) when it was never prepared.
    sqlite3_stmt* preparedStmt(Stmt which);
    // The same for a lookup of `id`, which is checked first.
    sqlite3_stmt* lookupStmt(Stmt which, const ImgNameId& id);
    // Resets a statement whose rows were read: 0, or -1 (logged).
    int resetStmt(sqlite3_stmt* stmt);
    // The prepared child-listing statement `which` bound to a folder's name id; nullptr on failure.
    sqlite3_stmt* bindFolderQuery(Stmt which, const ImgNameId& folder);
    // A statement of one call over a folder's rows, from sqlite3_mprintf text
    // (freed here), its id bound as ?1; false (logged) on failure.
    bool prepareFolderStmt(const ImgNameId& folder, char* text, OVRE::Backup::SqliteStmt& stmt);
    // Marks each row whose name id (ids[i] for the i-th row) another row of
    // the list, in any folder, holds too: the path a stat meets twice. One
    // look-up through the name-id index a row; 0 or -1.
    int markListedTwice(std::list<BROWSE_INFO>& rows, const std::vector<std::string>& ids);
    // Whether two rows or more hold the name id `id`; 0 or -1.
    int holdsTwice(const std::string& id, bool& twice);
    // Marks each row whose name another row of the same listing has: for a
    // listing of a whole folder, which holds them all.
    static void markNamesListedTwice(std::list<BROWSE_INFO>& rows);
    // The count a COUNT(*) statement answers; -1 (logged) on failure.
    int64_t stepCount(sqlite3_stmt* stmt);
    // The one row a prepared statement answers; bind gives SQLite's code.
    int querySingleRow(sqlite3_stmt* stmt, const char* bindFailure, const std::function<int(sqlite3_stmt*)>& bind,
                       const char* stepFailure, const std::function<void(sqlite3_stmt*)>& read);
    // A stat row (of either stat query) into info; 0, or -1 when its file
    // system cannot be read.
    int readStatRow(sqlite3_stmt* stmt, const ImgNameId& id, FILE_INFO& info);
    // The query of statMany for kStatBatch ids; nullptr (logged) on failure.
    sqlite3_stmt* statManyStmt();
    int decodeScanIds(int folderColumn, int idColumn, ImgNameId* parent, ImgNameId& id);
    int queryFilePathAt(const ImgNameId& id, const std::string& stopName,
                        lru_cache<std::string, FileCacheData>& cache, std::string& path, bool& stopSeen, int depth);
    // One step of queryFilePathAt: the entry's own name and its folder's name
    // id, by the path-step statement; 0, or -1 (logged).
    int queryPathStep(sqlite3_stmt* stmt, const ImgNameId& id, std::string& name, ImgNameId& folder);
    // The steps of unreachedRows.
    // False in `mayHold` for a scope whose row is no folder and holds no
    // row; 0, or -1 when a query failed.
    int scopeMayHold(UnreachedSearch& search, bool& mayHold);
    int findUnreached(UnreachedSearch& search);
    // Finds where the unreached rows lie: from the paths the stored ids give,
    // else from a walk of every row the list reaches. 0, or -1 when
    // cancelled or a query failed.
    int placeRows(UnreachedSearch& search);
    // The paths of the rows whose stored ids a lost row names, followed up
    // their folder ids; 0, or -1 when cancelled or a query failed.
    int knowStoredPaths(UnreachedSearch& search, const RowIndexes& index);
    // One step up: the name and folder id of the row of `id`; false when
    // the list holds none.
    bool pathStep(sqlite3_stmt* step, const std::string& id, std::string& name, std::string& folder);
    // Walks the rows the list reaches, by the traversal listing: their paths
    // place the unreached rows and name them. 0, or -1 when cancelled or a
    // query failed.
    int walkReached(UnreachedSearch& search);
    // Steps a query of the search to its end, `each` for every row, while a
    // cancel may end it; 0 or -1 (logged as the `what` query unless cancelled).
    int stepEachRow(UnreachedSearch& search, sqlite3_stmt* stmt, const char* what, const std::function<void()>& each);
    // The scan's SELECT of prepareSelectAll for a shape, as sqlite3_mprintf
    // text for the caller to free.
    char* selectAllSql(SelectAllType shape, const char* condition) const;
    // The refusal every write operation starts with; true when refused.
    bool refuseWrite() const;

    bool readOnly_ = false;
    sqlite3* db_ = nullptr;
    std::string path_;
    int nameIdVer_ = 0;
    OVRE::Backup::SqliteStmt stmts_[STMT_COUNT];
    OVRE::Backup::SqliteStmt statManyStmt_;  // prepared on first use
    FsDataCache fsCache_;
    SelectAllType scanShape_ = SELECT_ALL_ROW;
    ParentIdCache parentIdCache_;
    bool _blHasInodeTag = false;
    bool _blHasDiskEntryTagNlink = false;
    bool hasMiddlePath_ = false;
    bool hasXattrTable_ = false;
};

// Steps a child-list statement to its end into out (emptied first); with ids,
// each row's name id too, which the statement selects after the listed columns.
// 0 or -1.
int step_borwse_stmt(sqlite3_stmt* stmt, std::list<BROWSE_INFO>& out, std::vector<std::string>* ids = nullptr);

// The full id of the folder whose generation-1 id is given (generation-1
// databases store only the 16-byte ids); 0 or -1.
int query_parent_name_id(sqlite3_stmt* folderIdQuery, const char* idBytes, int idLength, ImgNameId& out);

// The setting table of a file-list database.
int insert_setting(sqlite3* db, const std::string& key, const std::string& value);
int update_setting(sqlite3* db, const std::string& key, const std::string& value);
// 0, -2 when the key is absent (value untouched), -1 on error.
int query_setting(sqlite3* db, const std::string& key, std::string& value);
