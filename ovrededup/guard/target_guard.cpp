// The local guard's databases and the guard's size queries.

#include "ovrededup/guard/target_guard.h"

#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/guard_state.h"

namespace ImgGuard {

namespace {

constexpr int kDefaultMtimeTolerance = 86400;
const std::string kDupSuffix = "_dup";

// The file size of one guard database; a missing file counts 0.
bool addFileSize(const std::string& path, long long& size)
{
    bool exists = false;
    bool isFolder = false;
    // Only a failed existence check fails the call. A missing database adds nothing, and isFolder
    // is not consulted.
    if (PathExistCheck(path, exists, isFolder) != 0) {
        return false;
    }
    long long fileSize = 0;
    if (exists && !getFilesize(path, fileSize)) {
        return false;
    }
    // A false result from addGuardSize fails the caller's whole total.
    return addGuardSize(size, fileSize);
}

}  // namespace

// On success, ownership passes to the caller. If init fails, the unique_ptr frees the handle and
// null is returned.
DbHandle* new_db_handle(SeqIdQueryFunc mapping, const std::string& path, bool openFlag)
{
    std::unique_ptr<DbHandle> handle(new DbHandle());
    if (!handle->init(std::move(mapping), path, false, false, openFlag)) {
        return nullptr;
    }
    return handle.release();
}

// Adds each key's recorded size into size without resetting it first. Kind 0 keys are skipped, and
// a key with a name fails, since only type and idx can filter. idx -1 means every row of that
// type: keys {1,"",-1} and {2,"",7}, for example, add the whole kind-1 total plus the version
// lists of version 7.
bool get_dup_size(DbHandle* db, const std::list<FileKey>& keys, long long& size)
{
    for (const FileKey& key : keys) {
        if (key.type == FILE_TYPE_NONE) {
            continue;
        }
        if (!key.name.empty()) {
            IMGERR(0, "failed to not support name filter");
            return false;
        }
        const long long part = key.idx == -1 ? db->getSizeByType(key.type) : db->getSizeByTypeIdx(key.type, key.idx);
        if (part < 0) {
            if (key.idx == -1) {
                IMGERR(0, "failed to get type[%d] size", static_cast<int>(key.type));
            } else {
                IMGERR(0, "failed to get type[%d] idx[%lld] size", static_cast<int>(key.type), key.idx);
            }
            return false;
        }
        if (!addGuardSize(size, part)) {
            return false;
        }
    }
    return true;
}

// Sums the two local databases and every cloud database returned by CloudGuard::getDBList. With
// dup set, every path gets "_dup", the cloud ones included. size is written only on success.
bool get_guard_size(const std::string& repoPath, const std::string& targetId, bool dup, long long& size)
{
    long long total = 0;
    if (!addFileSize(LocalFileDbPath(repoPath, targetId, dup), total) ||
        !addFileSize(LocalBucketDbPath(repoPath, targetId, dup), total)) {
        IMGERR(0, "failed to get local file size");
        return false;
    }
    std::list<std::string> cloudDbs;
    if (!CloudGuard::getDBList(repoPath, targetId, cloudDbs)) {
        IMGERR(0, "failed to get db lsit");
        return false;
    }
    for (const std::string& path : cloudDbs) {
        const std::string copy = dup ? path + kDupSuffix : path;
        if (!addFileSize(copy, total)) {
            IMGERR(0, "failed to get guard size[%s]", copy.c_str());
            return false;
        }
    }
    size = total;
    return true;
}

// For an unguarded target this returns true, with hasGuard false and size left untouched. The
// local route sums whole kinds 1, 3, 4, 5, 9 and 10, plus one version's lists when withVersion is
// set and versionId is not -1.
bool getTargetSize(const std::string& repoPath, const std::string& targetId, bool cloud, bool withVersion,
                   int versionId, long long& size, bool& hasGuard)
{
    hasGuard = false;
    bool ready = false;
    if (!isGuardReady(repoPath, targetId, ready)) {
        IMGERR(0, "failed to check guard is ready or not, [%s][%s]", repoPath.c_str(), targetId.c_str());
        return false;
    }
    if (!ready) {
        return true;
    }
    hasGuard = true;
    if (cloud) {
        return CloudGuard::getTargetSize(repoPath, targetId, size);
    }
    // Opens the non-dup databases with openFlag set. The handles are freed together with guard.
    TargetGuard guard(repoPath, targetId, SeqIdQueryFunc(), true, false);
    std::list<FileKey> keys;
    for (FileType type : {FILE_TYPE_TARGET_FILE, FILE_TYPE_VERSION_LOG, FILE_TYPE_VIRTUAL_FILE, FILE_TYPE_FILE_CHUNK,
                          FILE_TYPE_CHUNK_INDEX, FILE_TYPE_OTHER}) {
        keys.emplace_back(type, std::string(), -1);
    }
    if (withVersion && versionId != -1) {
        keys.emplace_back(FILE_TYPE_VERSION_LIST, std::string(), versionId);
    }
    return guard.getTargetSize(keys, size);
}

// ---- TargetGuard ------------------------------------------------------------

TargetGuard::TargetGuard(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping,
                         bool openFlag, bool dup)
    : repoPath_(repoPath), targetId_(targetId), mapping_(std::move(mapping)), openFlag_(openFlag), dup_(dup)
{
}

// Opens each database on first use and caches the handle. A failed open leaves the slot empty, so
// the next call retries. Types other than DB_FILE and DB_BUCKET give null.
DbHandle* TargetGuard::getDbHandle(DbType type)
{
    std::unique_ptr<DbHandle>* slot = nullptr;
    std::string path;
    if (type == DB_FILE) {
        slot = &fileDb_;
        path = LocalFileDbPath(repoPath_, targetId_, dup_);
    } else if (type == DB_BUCKET) {
        slot = &bucketDb_;
        path = LocalBucketDbPath(repoPath_, targetId_, dup_);
    } else {
        return nullptr;
    }
    if (!*slot) {
        slot->reset(new_db_handle(mapping_, path, openFlag_));
    }
    return slot->get();
}

bool TargetGuard::createTable(DbType type)
{
    DbHandle* db = getDbHandle(type);
    if (!db) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(type));
        return false;
    }
    if (!db->createTable(false)) {
        IMGERR(0, "failed to create local guard Db table");
        return false;
    }
    return true;
}

// A negative value means unset and is replaced by the default on the first call; a value of 0 or
// more is kept as it is.
int TargetGuard::getMtimeTolerance()
{
    if (mtimeTolerance_ < 0) {
        mtimeTolerance_ = kDefaultMtimeTolerance;
    }
    return mtimeTolerance_;
}

// Flushes and releases both databases. A failing flush is recorded, but the other database is
// still flushed and both slots are reset, so a later getDbHandle reopens them.
bool TargetGuard::flush()
{
    bool ok = true;
    for (std::unique_ptr<DbHandle>* slot : {&fileDb_, &bucketDb_}) {
        if (*slot && !(*slot)->flush()) {
            ok = false;
        }
        slot->reset();
    }
    return ok;
}

// Returns only the non-dup paths, unlike get_guard_size, which can name the dup copies.
std::list<std::string> TargetGuard::getDBList(const std::string& repoPath, const std::string& targetId)
{
    return {LocalFileDbPath(repoPath, targetId, false), LocalBucketDbPath(repoPath, targetId, false)};
}

// Result codes: 1 when the recorded size equals size, 6 when it differs, 2 when the key has no
// record, and 0 on any failure. For example, a recorded 4096 against a size of 4000 gives 6.
int TargetGuard::checkFileSize(const FileKey& key, long long size)
{
    const DbType type = getDbType(key.type);
    DbHandle* db = getDbHandle(type);
    if (!db) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(type));
        return 0;
    }
    timespec mtime{0, 0};
    long long recorded = 0;
    std::string crc;
    FileStatus status = FILE_STATUS_UNKNOWN;
    if (db->get(key, mtime, recorded, crc, status)) {
        return recorded == size ? 1 : 6;
    }
    if (status == FILE_STATUS_NONE) {
        return 2;
    }
    IMGERR(0, "failed to get record[%s]", key.toString().c_str());
    return 0;
}

// Returns 1 when the key is recorded, 0 when it has no record, and -1 when the lookup fails. A
// missing handle also returns 0.
int TargetGuard::hasFileKey(const FileKey& key)
{
    const DbType type = getDbType(key.type);
    DbHandle* db = getDbHandle(type);
    if (!db) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(type));
        return 0;
    }
    FileStatus status = FILE_STATUS_UNKNOWN;
    if (db->get(key, status)) {
        return 1;
    }
    return status == FILE_STATUS_NONE ? 0 : -1;
}

// Combines the dup size of keys, the totals of the file and bucket databases, and the sizes of the
// guard files, all added through addGuardSize. The guard files measured are the non-dup ones,
// whatever dup_ is.
bool TargetGuard::getTargetSize(const std::list<FileKey>& keys, long long& size)
{
    DbHandle* fileDb = getDbHandle(DB_FILE);
    if (!fileDb) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(DB_FILE));
        return false;
    }
    long long fileTotal = 0;
    if (!fileDb->getAllTypeSize(fileTotal)) {
        IMGERR(0, "failed to get file size");
        return false;
    }
    long long dupSize = 0;
    if (!get_dup_size(fileDb, keys, dupSize)) {
        IMGERR(0, "failed to get dup size");
        return false;
    }
    DbHandle* bucketDb = getDbHandle(DB_BUCKET);
    if (!bucketDb) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(DB_BUCKET));
        return false;
    }
    long long bucketTotal = 0;
    if (!bucketDb->getAllTypeSize(bucketTotal)) {
        IMGERR(0, "failed to get bucket size");
        return false;
    }
    long long guardSize = 0;
    if (!get_guard_size(repoPath_, targetId_, false, guardSize)) {
        IMGERR(0, "failed to get local file/bucket size, repo [%s] target[%s]", repoPath_.c_str(), targetId_.c_str());
        return false;
    }
    long long total = dupSize;
    if (!addGuardSize(total, fileTotal) || !addGuardSize(total, bucketTotal) || !addGuardSize(total, guardSize) ||
        !addGuardSize(total, guardSize)) {
        return false;
    }
    size = total;
    return true;
}

// Unlike getTargetSize, this measures the guard files according to dup_ and adds no database
// totals.
bool TargetGuard::getTargetDupSize(const std::list<FileKey>& keys, long long& size)
{
    DbHandle* fileDb = getDbHandle(DB_FILE);
    if (!fileDb) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(DB_FILE));
        return false;
    }
    long long dupSize = 0;
    if (!get_dup_size(fileDb, keys, dupSize)) {
        IMGERR(0, "failed to get dup size");
        return false;
    }
    long long guardSize = 0;
    if (!get_guard_size(repoPath_, targetId_, dup_, guardSize)) {
        IMGERR(0, "failed to get local file/bucket size, repo [%s] target[%s]", repoPath_.c_str(), targetId_.c_str());
        return false;
    }
    if (!addGuardSize(guardSize, dupSize)) {
        return false;
    }
    size = guardSize;
    return true;
}

// A non-empty name narrows the count to the single key of that type and name with idx -1; an empty
// name counts all rows of the type. Returns -1 when no handle can be opened.
long long TargetGuard::countByType(FileType type, const std::string& name)
{
    const DbType dbType = getDbType(type);
    DbHandle* db = getDbHandle(dbType);
    if (!db) {
        IMGERR(0, "failed to get DB Handle, type[%d]", static_cast<int>(dbType));
        return -1;
    }
    return name.empty() ? db->countByType(type) : db->countByFileKey(FileKey(type, name, -1));
}

}  // namespace ImgGuard
