/*
 * Lets callers browse one version's file list, share by share, without loading the file store:
 * init only records the version and checks the index format. Each request goes through
 * openForRequest, which keeps one share's list database open and reuses it while the share stays
 * the same. Listings convert a folder path to a name id with a cache kept between calls. An empty
 * listing is then checked through FileSelfInfoGet, to tell an empty folder from a missing path or
 * a file. error_ holds the reason for the last failure, and unload resets everything.
 * setSeqIdQueryFunc must come before init, because init's check uses the lookup.
 */
#include "ovrededup/image/version_browser.h"

#include <unistd.h>

#include "backup/target_path.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace {

// The folder whose children are listed: a trailing "/" names the same
// folder, and the root stays ".".
std::string folderPath(const std::string& path)
{
    // Example: "a/b/" and "a/b" name the same folder, so both map to the same name id.
    std::string folder = path;
    PathStrip(folder);
    return folder;
}

}  // namespace

// Created once and reused: unload closes it but keeps the object for the next init.
VersionBrowser::VersionBrowser() : db_(new ImgVersionListDb) {}

VersionBrowser::~VersionBrowser()
{
    unload();
}

int VersionBrowser::init(const std::string& repoPath, const std::string& targetId, int versionId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId) || versionId < 0) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    repoPath_ = repoPath;
    targetId_ = targetId;
    versionId_ = versionId;
    // allowNewer is true, so a browser accepts index formats newer than this reader.
    if (!isValidIndexVer(seqIdQuery_, repoPath_, targetId_, true, error_)) {
        IMGERR(0, "Error: the index version is not supported");
        return -1;
    }
    return 0;
}

void VersionBrowser::setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId)
{
    seqIdQuery_ = OVRE::Dedup::Cloud::makeLocalSeqIdQuery(repoPath, targetId);
}

int VersionBrowser::openDb(const std::string& shareName)
{
    if (!db_) {
        IMGERR(0, "Error: DB pointer is not initialized");
        return -1;
    }
    const ImgGuard::VersionList key(shareName, versionId_);
    // Given error_, so that the open itself records why it failed.
    return db_->openRead(repoPath_, targetId_, key, seqIdQuery_, error_);
}

int VersionBrowser::openForRequest(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path)
{
    std::string share;
    if (!getLocalDBShareName(dbInfo, share)) {
        IMGERR(0, "Error: failed to get local db share name");
        error_ = Version::VERSION_ERR_INVALID_INPUT;
        return -1;
    }
    // The same share with its database still open costs no reopen. Switching shares reopens the
    // one handle.
    if (share == openShare_ && db_ && db_->isOpen()) {
        return 0;
    }
    if (openDb(share) != 0) {
        IMGERR(0, "Error: opening version-list DB for directory %s (share:%s) failed", path.c_str(),
               share.c_str());
        return -1;
    }
    // Recorded only after a successful open, so a failed switch never passes for the old share.
    openShare_ = share;
    return 0;
}

int VersionBrowser::checkFolder(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path)
{
    BROWSE_INFO self;
    // This also goes through openForRequest, which is a no-op here since the caller has just
    // opened the same share.
    const int result = FileSelfInfoGet(dbInfo, path, self);
    if (result == -2) {
        error_ = Version::VERSION_ERR_NOT_FOUND;
    }
    if (result < 0) {
        return -1;
    }
    // A path that exists but is a file is reported as VERSION_ERR_NOT_FOLDER rather than as an
    // empty listing.
    if (self.type != BROWSE_INFO::TYPE_DIR) {
        error_ = Version::VERSION_ERR_NOT_FOLDER;
        return -1;
    }
    return 0;
}

int VersionBrowser::FileInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path,
                                std::list<BROWSE_INFO>& out)
{
    if (versionId_ < 0) {
        IMGERR(0, "Error: the version is un-loaded");
        return -1;
    }
    if (path.empty()) {
        IMGERR(0, "invalid empty path");
        error_ = Version::VERSION_ERR_INVALID_INPUT;
        return -1;
    }
    if (openForRequest(dbInfo, path) != 0) {
        return -1;
    }
    const std::string folder = folderPath(path);
    ImgNameId id;
    if (getNameId(folder.c_str(), id, parentIdCache_) != 0) {
        IMGERR(0, "Error: parsing nameId for %s failed", path.c_str());
        return -1;
    }
    if (db_->listDir(id, out) != 0) {
        return -1;
    }
    // An empty result may mean an empty folder, a missing path or a file, and only this check
    // tells them apart. The root is not checked.
    if (out.empty() && folder != "." && checkFolder(dbInfo, folder) != 0) {
        return -1;
    }
    return 0;
}

int VersionBrowser::FileInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& path, const ORDER_INFO& order,
                                const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& out,
                                int64_t& total)
{
    if (versionId_ < 0) {
        IMGERR(0, "Error: the version is un-loaded");
        return -1;
    }
    if (openForRequest(dbInfo, path) != 0) {
        return -1;
    }
    const std::string condition = FILTER_INFO::getSqlite3Condition(filter);
    const std::string orderClause = ORDER_INFO::getSqlite3Condition(order);
    const std::string folder = folderPath(path);
    ImgNameId id;
    if (getNameId(folder.c_str(), id, parentIdCache_) != 0) {
        IMGERR(0, "Error: transfering name id of file path %s failed", path.c_str());
        return -1;
    }
    if (db_->listDir(id, condition, orderClause, paging.getOffset(), paging.getLimit(), out) != 0) {
        return -1;
    }
    if (out.empty() && folder != "." && checkFolder(dbInfo, folder) != 0) {
        return -1;
    }
    // Counted with the filter but without offset and limit, so total is the number of matches
    // across all pages.
    total = db_->getCount(id, condition);
    return total < 0 ? -1 : 0;
}

// path is taken by value because it is stripped before its name id is looked up.
int VersionBrowser::FileSelfInfoGet(const IMG_LOCAL_DB_INFO& dbInfo, std::string path, BROWSE_INFO& out)
{
    if (versionId_ < 0) {
        IMGERR(0, "Error: the version is un-loaded");
        return -1;
    }
    if (openForRequest(dbInfo, path) != 0) {
        return -1;
    }
    PathStrip(path);
    ImgNameId id;
    if (getNameId(path.c_str(), id, parentIdCache_) != 0) {
        IMGERR(0, "Error: transfering name id of file path %s failed", path.c_str());
        return -1;
    }
    const int result = db_->stat(id, out);
    // -2 means no entry. The caller still gets -2, with error_ set to VERSION_ERR_NOT_FOUND.
    if (result == -2) {
        error_ = Version::VERSION_ERR_NOT_FOUND;
    }
    return result;
}

int VersionBrowser::UnreachedGet(const IMG_LOCAL_DB_INFO& dbInfo, const std::string& scope, uint64_t listed,
                                 size_t limit, size_t longestPath, const ImgVersionListDb::CancelCheck& cancelled,
                                 uint64_t& count, std::vector<ImgVersionListDb::UnreachedRow>& first)
{
    count = 0;
    first.clear();
    if (versionId_ < 0 || openForRequest(dbInfo, scope) != 0) {
        return -1;
    }
    const std::string folder = folderPath(scope);
    if (folder == ".") {
        // A walk of the whole share that listed every row left none out.
        const int64_t rows = db_->getCountAll();
        if (rows < 0) {
            return -1;
        }
        // Example: a share of 500 rows that had 500 listed returns 0 with count 0 and no row scan.
        if (static_cast<uint64_t>(rows) <= listed) {
            return 0;
        }
    }
    // Runs for any subfolder scope, and for a root walk that listed fewer rows than the share
    // holds.
    return db_->unreachedRows(folder, limit, longestPath, cancelled, count, first);
}

int VersionBrowser::EntryNotFound(const IMG_LOCAL_DB_INFO& dbInfo, std::string path)
{
    if (versionId_ < 0 || openForRequest(dbInfo, path) != 0) {
        return -1;
    }
    PathStrip(path);
    // Uses the same name-id cache as the listings.
    return db_->entryNotFound(path, parentIdCache_);
}

int VersionBrowser::ListDamageName(const IMG_LOCAL_DB_INFO& dbInfo, const char* what)
{
    // The damage is named against the share's list as a whole, so the root is opened.
    if (versionId_ < 0 || openForRequest(dbInfo, ".") != 0) {
        return -1;
    }
    db_->nameDamage(what);
    return 0;
}

void VersionBrowser::unload()
{
    if (db_) {
        db_->close();
    }
    // versionId_ becomes -1, which makes every request refuse until init runs again.
    error_ = Version::VERSION_ERR_GENERAL;
    versionId_ = -1;
    repoPath_.clear();
    targetId_.clear();
    openShare_.clear();
}

int VersionBrowser::enumListLackFiles(const std::string& repoPath, const std::string& targetId, int versionId,
                                      const IMG_LOCAL_DB_INFO& dbInfo, std::set<std::string>& missing)
{
    missing.clear();
    std::string share;
    if (!getLocalDBShareName(dbInfo, share)) {
        IMGERR(0, "Error: failed to get local db share name");
        return -1;
    }
    if (repoPath.empty() || targetId.empty() || versionId < 0 || share.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    const std::string path = VersionListDbPath(repoPath, targetId, share, versionId);
    // A plain access() on the local path, not the cloud-cache lookup. Only the one share's list
    // database is checked.
    if (access(path.c_str(), F_OK) != 0) {
        missing.insert(path);
    }
    return 0;
}
