/*
 * Locates and reads the file pool of one backup target. init keeps the repository path, target id,
 * key and options, and opens the checksum-to-id map database; query then looks checksums up in it.
 * Static helpers build absolute and relative pool file paths from an id, parse an id back out of a
 * file name, and derive the pool folder, map database and counter paths, each giving an empty
 * string for an invalid repository and target pair. unload closes any pool file still open for
 * reading and returns every member to its default; the destructor calls it. Methods that need the
 * target check initedOrLog first, so init has to come before them.
 */
#include "ovrededup/restore/file_pool.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"

using OVRE::Backup::Path::join;

namespace {

// These names are joined under the pool folder by the path builders below; the tmp flag picks the
// folder, not the name.
const char kMapDb[] = "file_pool_map.db";
const char kCounter[] = "file_id.counter";
// parsePoolFilePath requires this ending; its length comes from sizeof minus the terminating zero.
const char kPoolFileSuffix[] = ".file";

// Both texts must be there, and the id must be one folder name.
bool pairValid(const std::string& repoPath, const std::string& targetId)
{
    if (repoPath.empty() || targetId.empty() || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return false;
    }
    return true;
}

}  // namespace

FilePool::~FilePool()
{
    unload();
}

// repoPath_ and targetId_ are set only by a successful init and cleared by unload, so either being
// empty means the pool is not initialised.
bool FilePool::initedOrLog() const
{
    if (repoPath_.empty() || targetId_.empty()) {
        IMGERR(0, "Error: calling init()");
        return false;
    }
    return true;
}

int FilePool::init(const std::string& repoPath, const std::string& targetId, int option, const VKeyPair& key,
                   IMG_REPO_MIRROR_TYPE mirrorType, bool restoreOnly,
                   const std::shared_ptr<ImgGuard::FileHook>& hook)
{
    // A pool stays bound to one target: a second init is refused until unload clears the pair.
    if (!repoPath_.empty() || !targetId_.empty()) {
        IMGERR(0, "Error: double init");
        return -1;
    }
    if (repoPath.empty() || targetId.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    // Only a restore-only pool may come without a hook.
    if (!restoreOnly && !hook) {
        IMGERR(0, "Error: write action without FileHook");
        return -1;
    }
    // The hook is reset if the database will not open, and the other members are set only after it
    // opens, so a failed init leaves repoPath_ empty and initedOrLog keeps refusing.
    fileHook_ = hook;
    // Read-only whatever the caller asked: targets are never written.
    if (mapDb_.open(setting_.seqIdQuery, FilePoolMapDbPath(repoPath, targetId, false)) != 0) {
        IMGERR(0, "Error: init file pool map DB failed");
        fileHook_.reset();
        return -1;
    }
    mirrorType_ = mirrorType;
    restoreOnly_ = restoreOnly;
    repoPath_ = repoPath;
    // repoPath_ is stored in the form PathStrip leaves it in, and every path later built from it
    // uses that form.
    PathStrip(repoPath_);
    targetId_ = targetId;
    option_ = option;
    key_ = key;
    return 0;
}

int FilePool::unload()
{
    int result = 0;
    // A close failure only sets the result; the rest of the reset still runs, so the pool is
    // always cleared.
    if (fd_.valid() && closeRestore() != 0) {
        IMGERR(0, "Error: closing restore failed");
        result = -1;
    }
    mapDb_.free();
    repoPath_.clear();
    targetId_.clear();
    openPath_.clear();
    key_.clear();
    option_ = -1;
    mirrorType_ = IMG_REPO_NOT_MIRROR;
    restoreOnly_ = false;
    resetBlock();
    fileHook_.reset();
    return result;
}

void FilePool::saveSetting(const ImgVersionSetting& setting)
{
    // init opens the map database with setting_.seqIdQuery, and openRestore uses it as well, so
    // the setting must be saved before those calls.
    setting_ = setting;
}

int FilePool::query(const std::string& checksum, long long& id, long long& count)
{
    if (!initedOrLog()) {
        return -1;
    }
    return mapDb_.query(checksum, id, count);
}

bool FilePool::isExist(const std::string& repoPath, const std::string& targetId)
{
    // An invalid pair gives an empty folder and false without touching the disk; true needs the
    // non-temporary folder to exist and be a folder.
    const std::string folder = TargetFilePoolPath(repoPath, targetId, false);
    bool exists = false;
    bool isFolder = false;
    return !folder.empty() && PathExistCheck(folder, exists, isFolder) == 0 && exists && isFolder;
}

int FilePool::getPoolFilePath(const std::string& repoPath, const std::string& targetId, long long id,
                              std::string& out)
{
    if (repoPath.empty() || targetId.empty() || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Error: invalid input [%s][%s]", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    std::string rel;
    // An empty relative path from PoolFileRelPath becomes -1.
    if (getRelPoolFilePath(id, rel) != 0) {
        return -1;
    }
    out = join(repoPath, targetId, rel);
    return 0;
}

int FilePool::getPoolFilePath(long long id, std::string& out) const
{
    // Before init the stored pair is empty, so this fails with -1.
    return getPoolFilePath(repoPath_, targetId_, id, out);
}

int FilePool::parsePoolFilePath(const std::string& path, long long& id)
{
    const std::string name = OVRE::Backup::Path::basename(path);
    // With ".file" the suffix is 5 characters. For "5000.file" the size is 9 and the suffix
    // matches, giving the digits "5000" and id 5000; ".file" alone has size 5 and is refused.
    const size_t suffixLen = sizeof(kPoolFileSuffix) - 1;
    if (name.size() <= suffixLen || name.compare(name.size() - suffixLen, suffixLen, kPoolFileSuffix) != 0) {
        return -1;
    }
    const std::string digits = name.substr(0, name.size() - suffixLen);
    // Only a plain decimal number that fits names a pool file.
    for (char c : digits) {
        // The cast keeps isdigit away from negative char values. A sign is refused here, so
        // "-3.file" gives -1.
        if (!isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
    }
    // strtoll signals overflow only through errno, so it is cleared first; a name like
    // "99999999999999999999.file" fails here. The digits are non-empty because the name is longer
    // than the suffix.
    errno = 0;
    const long long value = strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return -1;
    }
    id = value;
    return 0;
}

int FilePool::enumRestoreLackFile(const std::set<long long>& ids, std::list<std::string>& paths)
{
    if (!initedOrLog()) {
        return -1;
    }
    // A std::set walks ids in ascending order, so the paths come out ascending. The first error
    // returns -1 with the paths found so far already appended. Any path that exists, file or
    // folder, is skipped.
    for (long long id : ids) {
        std::string path;
        if (getPoolFilePath(id, path) != 0) {
            IMGERR(0, "Error: parseing file path for %lld failed", id);
            return -1;
        }
        bool exists = false;
        bool isFolder = false;
        if (PathExistCheck(path, exists, isFolder) != 0) {
            IMGERR(0, "Error: checking %s failed", path.c_str());
            return -1;
        }
        if (!exists) {
            paths.push_back(path);
        }
    }
    return 0;
}

int FilePool::getRelPoolFilePath(long long id, std::string& out)
{
    const std::string path = PoolFileRelPath(id);
    if (path.empty()) {
        return -1;
    }
    out = path;
    return 0;
}

std::string TargetFilePoolPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    // Each two-argument builder validates the pair, then prefixes the repository and target to the
    // relative path.
    return join(repoPath, targetId, TargetFilePoolPath(tmp));
}

std::string FilePoolMapDbPath(bool tmp)
{
    // The map database lies in the pool folder, or in its temporary twin when tmp is true.
    return join(TargetFilePoolPath(tmp), kMapDb);
}

std::string FilePoolMapDbPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    return join(repoPath, targetId, FilePoolMapDbPath(tmp));
}

std::string FilePoolCounterPath(bool tmp)
{
    // The id counter sits beside the map database in the same folder.
    return join(TargetFilePoolPath(tmp), kCounter);
}

std::string FilePoolCounterPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    return join(repoPath, targetId, FilePoolCounterPath(tmp));
}
