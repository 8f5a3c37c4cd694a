/*
 * Helpers for cloud operations. They check the cloud and local contexts and translate paths
 * between the local target folder and cloud object names of the form <target id>/<relative path>.
 * They also create parent folders, remove files and bucket pairs, read a file's first line or a
 * JSON document, and offer a few small predicates. Utils::Path must be given init before its path
 * methods answer; until then they log and return empty strings or false.
 */
#include "ovrededup/cloud/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "backup/target_path.h"
#include "base/option_map.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/cloud_names.h"
#include "ovrededup/cloud/mirror_collector.h"
#include "ovrededup/cloud/restore_cache.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::Path::join;

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

namespace {

// The deleter closes the file on every early return; where the close result matters, the pointer
// is released and fclose is called directly.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) {
            fclose(f);
        }
    }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// fclose that reports: the errno result replaces `result` on failure.
void closeReporting(UniqueFile& file, const std::string& path, Result& result)
{
    // release hands over ownership first, so the file is closed exactly once and the failure can
    // be reported.
    if (fclose(file.release()) != 0) {
        CLOUD_ERR("failed to fclose [%s], errno=%m", path.c_str());
        result.setErrno(errno);
    }
}

// unlink that takes a missing file for success.
Result unlinkIfPresent(const std::string& path)
{
    Result ret;
    // ENOENT counts as success, so removing an already missing file is not an error.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to unlink [%s], errno=%m", path.c_str());
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

}  // namespace

bool checkCloudCtx(const CLOUD_CONTEXT& ctx)
{
    // A null agent, or an empty repo path, target id or target name, fails before the agent itself
    // is asked whether it is valid.
    if (!ctx.agent || ctx.repoPath.empty() || ctx.targetId.empty() || ctx.targetName.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    if (!ctx.agent->isValid()) {
        CLOUD_ERR("BUG: TA is not valid");
        return false;
    }
    return true;
}

bool checkLocalCtx(const LOCAL_CONTEXT& ctx)
{
    // A bad repo path or target id returns false without a log line from this function.
    if (!OVRE::Backup::isTargetPathValid(ctx.repoPath, ctx.targetId)) {
        return false;
    }
    if (ctx.targetName.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    return true;
}

PATH_CONTEXT Path::ToPathContext(const CLOUD_CONTEXT& ctx)
{
    return PATH_CONTEXT{ctx.repoPath, ctx.targetId, ctx.debugLevel};
}

PATH_CONTEXT Path::ToPathContext(const LOCAL_CONTEXT& ctx)
{
    return PATH_CONTEXT{ctx.repoPath, ctx.targetId, ctx.debugLevel};
}

bool Path::init(const PATH_CONTEXT& ctx)
{
    // Only stores the values; it always succeeds and sets inited_, which the other methods test.
    repoPath_ = ctx.repoPath;
    targetId_ = ctx.targetId;
    debugLevel_ = ctx.debugLevel;
    inited_ = true;
    return true;
}

std::string Path::getLocalPath(const std::string& rel) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    // Names may come from a remote listing: none may lead out of the target folder.
    if (!OVRE::Backup::isValidRelativePath(rel, true)) {
        CLOUD_ERR("bad parameter: [%s]", rel.c_str());
        return std::string();
    }
    // An empty rel returns the target folder itself; nameInCloud relies on this to get the base it
    // compares against.
    const std::string base = RepoTargetPath(repoPath_, targetId_);
    if (base.empty()) {
        CLOUD_ERR("failed to get repo target path");
        return std::string();
    }
    return rel.empty() ? base : join(base, rel);
}

std::string Path::getCloudPath(const std::string& rel) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    // No validation here: with target id T, rel "a/b" gives "T/a/b".
    return join(targetId_, rel);
}

bool Path::getCloudPath(const std::string& localPath, std::string& cloudPath, std::string& rel) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // The target id is passed as both target names to the mirror collector's mapping.
    if (ImgMirrorCollector::getRemotePath(localPath, repoPath_, "", targetId_, targetId_, cloudPath, rel) != 0) {
        CLOUD_ERR("Failed to getRemotePath from [%s]", localPath.c_str());
        return false;
    }
    return true;
}

namespace {

// Whether `path` is `base` or lies below it.
bool atOrBelow(const std::string& path, const std::string& base)
{
    // With base "/r/t", "/r/t" and "/r/t/x" match but "/r/tt" does not; an empty base never
    // matches.
    return !base.empty() && path.compare(0, base.size(), base) == 0 &&
           (path.size() == base.size() || path[base.size()] == '/');
}

}  // namespace

std::string Path::nameInCloud(const std::string& localPath) const
{
    const std::string base = getLocalPath("");
    // Paths outside the target, and every path when init has not run (the base is then empty),
    // come back unchanged.
    if (!atOrBelow(localPath, base)) {
        return localPath;
    }
    // A restore cache holds buckets of the pool, each at its place below the
    // pool folder: <root>/<cache>/<levels> is Pool/<levels>.
    const std::string caches = getLocalPath(kRestoreCacheRootName);
    // The component right below the cache root names the cache and is dropped:
    // <caches>/c1/0/12.bucket becomes the pool folder joined with "0/12.bucket". The cache folder
    // itself, with no '/' after its name, falls through to the general mapping.
    if (localPath.size() > caches.size() && atOrBelow(localPath, caches)) {
        const size_t levels = localPath.find('/', caches.size() + 1);
        if (levels != std::string::npos) {
            return getCloudPath(OVRE::Backup::Path::join(STR_POOL_FOLDER_NAME, localPath.substr(levels + 1)));
        }
    }
    std::string remote, rel;
    // If the general mapping fails, the local path itself is returned.
    return getCloudPath(localPath, remote, rel) ? remote : localPath;
}

bool Path::getTrgRelativePath(const std::string& cloudPath, std::string& rel) const
{
    // inited_ is not tested here. With target id T: "T" gives "", "T/a/b" gives "a/b", "TX/a"
    // fails at the '/' check and "Q/a" fails the prefix check.
    if (cloudPath.compare(0, targetId_.size(), targetId_) != 0) {
        CLOUD_ERR("bad parameter: [%s]", cloudPath.c_str());
        return false;
    }
    if (cloudPath.size() == targetId_.size()) {
        rel.clear();
        return true;
    }
    const char next = cloudPath[targetId_.size()];
    if (next != '/') {
        CLOUD_ERR("bad parameter: [%s], final char: [%d]", cloudPath.c_str(), next);
        return false;
    }
    rel = cloudPath.substr(targetId_.size() + 1);
    return true;
}

std::string Path::getLocalControlPath(const std::string& name) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    const std::string control = RepoControlPath(repoPath_, targetId_);
    // An empty name, or a control path that cannot be formed, returns the control path as it is.
    return name.empty() || control.empty() ? control : join(control, name);
}

std::string Path::getCloudControlPath(const std::string& name) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    const std::string local = getLocalControlPath(name);
    std::string remote;
    std::string rel;
    // The local control path is converted through the same mapping as Path::getCloudPath; failure
    // returns an empty string.
    if (ImgMirrorCollector::getRemotePath(local, repoPath_, "", targetId_, targetId_, remote, rel) != 0) {
        CLOUD_ERR("Failed to getRemotePath from [%s]", local.c_str());
        return std::string();
    }
    return remote;
}

Result prepareLocalParentDir(const std::string& base, const std::string& path)
{
    Result ret;
    // path must lie strictly below base, with at least one character after the slash and a valid
    // relative remainder.
    if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 || path[base.size()] != '/' ||
        !OVRE::Backup::isValidRelativePath(path.substr(base.size() + 1), false)) {
        CLOUD_ERR("BUG: bad parameter: [%s]:[%s]", base.c_str(), path.c_str());
        return ret;
    }
    const std::string parent = OVRE::Backup::Path::dirname(path.substr(base.size() + 1));
    const std::string first = join(base, parent);
    // The whole parent is tried first: EEXIST means it is already there, and ENOENT means some
    // ancestor is missing. For base /b and path /b/x/y/f, mkdir /b/x/y failing with ENOENT leads
    // to creating /b/x and then /b/x/y.
    if (mkdir(first.c_str(), 0750) != 0) {
        if (errno == EEXIST) {
            ret.set(Result::RESULT_OK);
            return ret;
        }
        if (errno != ENOENT) {
            ret.setErrno(errno);
            ret.setErrorPath(first);
            CLOUD_ERR("failed to mkdir [%s], errno=[%m]", first.c_str());
            return ret;
        }
    }
    std::vector<std::string> parts;
    if (!OVRE::Backup::Path::split(parent, parts)) {
        CLOUD_ERR("failed to split [%s]", parent.c_str());
        return ret;
    }
    std::string prefix = base;
    for (const std::string& part : parts) {
        prefix = join(prefix, part);
        // Levels that already exist are passed over, so this also works when the first mkdir
        // succeeded or another process created a level meanwhile.
        if (mkdir(prefix.c_str(), 0750) != 0 && errno != EEXIST) {
            ret.setErrno(errno);
            ret.setErrorPath(prefix);
            CLOUD_ERR("failed to mkdir [%s], errno=[%m]", prefix.c_str());
            return ret;
        }
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

Result removeSingleFile(const std::string& path)
{
    // A missing file counts as removed.
    return unlinkIfPresent(path);
}

bool toLocalBucketPath(const std::string& repoPath, const std::string& targetId, int bucketId,
                       const std::string& suffix, const std::string& restorePath, std::string& out)
{
    // The pool's layout functions; an isolated folder keeps the same levels.
    const std::string levels = bucketId < 0 ? std::string() : BucketLevelsPath(bucketId);
    const std::string pool = RepoPoolPath(repoPath, targetId);
    const std::string base = restorePath.empty() ? pool : restorePath;
    if (levels.empty() || pool.empty() || base.empty()) {
        CLOUD_ERR("failed to get bucket path");
        return false;
    }
    out = join(base, levels) + suffix;
    return true;
}

Result removeBucketPair(const ParamRemoveBucket& p)
{
    Result ret;
    std::string data;
    std::string index;
    // Both paths are formed before anything is unlinked, so a path failure removes neither file.
    if (!toLocalBucketPath(p.repoPath, p.targetId, p.bucketId, STR_IMG_BUCKET_DATA_POSTFIX, p.restorePath, data) ||
        !toLocalBucketPath(p.repoPath, p.targetId, p.bucketId, STR_IMG_BUCKET_INDEX_POSTFIX, p.restorePath, index)) {
        CLOUD_ERR("Failed to change to bucket path for [%d], restore_path: [%s]", p.bucketId, p.restorePath.c_str());
        return ret;
    }
    if (p.debugLevel >= 0) {
        CLOUD_ERR("Remove unused bucket [%s] [%s]", data.c_str(), index.c_str());
    }
    // The data file goes first; the index file is not tried when that fails.
    ret = unlinkIfPresent(data);
    if (!ret) {
        return ret;
    }
    return unlinkIfPresent(index);
}

Result readFile(const std::string& path, std::string& line)
{
    Result ret;
    UniqueFile file(fopen(path.c_str(), "r"));
    if (!file) {
        ret.setErrno(errno);
        return ret;
    }
    char* buffer = nullptr;
    size_t capacity = 0;
    errno = 0;
    // Only the first line is read, with its newline kept; errno is cleared so that a read error
    // can be told from end of file.
    const ssize_t n = getline(&buffer, &capacity, file.get());
    if (n > 0) {
        line.assign(buffer, static_cast<size_t>(n));
        ret.set(Result::RESULT_OK);
    } else if (feof(file.get())) {
        CLOUD_ERR("empty file[%s] found", path.c_str());
        line.clear();
        ret.set(Result::RESULT_OK);
    } else {
        ret.setErrno(errno);
        CLOUD_ERR("failed to getline [%s], errno=%m", path.c_str());
    }
    // getline may allocate even when it fails, so the buffer is freed on every path; a close
    // failure then replaces the result.
    free(buffer);
    closeReporting(file, path, ret);
    return ret;
}

Result readJson(const std::string& path, Json::Value& value)
{
    Result ret;
    UniqueFile file(fopen(path.c_str(), "r"));
    if (!file) {
        ret.setErrno(errno);
        // A missing file is not logged, so callers can treat not-found quietly.
        if (ret.get() != Result::RESULT_NOT_FOUND) {
            CLOUD_ERR("failed to open [%s], errno=[%m]", path.c_str());
        }
        return ret;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file.get())) > 0) {
        text.append(chunk, n);
    }
    Json::Reader reader;
    // The third argument keeps comments; on failure the error text is joined with commas so that
    // it fits on one log line.
    if (reader.parse(text, value, true)) {
        ret.set(Result::RESULT_OK);
    } else {
        std::string errors = reader.getFormattedErrorMessages();
        for (char& c : errors) {
            if (c == '\n') {
                c = ',';
            }
        }
        CLOUD_ERR("failed to parse json [%s], err:[%s]", path.c_str(), errors.c_str());
    }
    // A close failure turns even a successful parse into RESULT_ERROR.
    if (fclose(file.release()) != 0) {
        CLOUD_ERR("failed to close");
        ret.set(Result::RESULT_ERROR);
    }
    return ret;
}

bool isNumber(const std::string& text)
{
    // ASCII digits only, at least one: "007" is true, while "" and "-1" are false.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsTailMatch(const std::string& text, const std::string& tail)
{
    // An empty tail always matches; a tail longer than the text never does.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int getSyncStatus(bool first, bool second)
{
    // first sets the bit worth 2 and second the bit worth 1: (true, false) gives 2 and (true,
    // true) gives 3.
    return (first ? 2 : 0) | (second ? 1 : 0);
}

Result checkTimeout(long start, long now, long limit, bool& expired)
{
    // A now earlier than start never expires; start 100, now 160 and limit 60 expire. The result
    // is always OK.
    expired = now >= start && now - start >= limit;
    Result ret;
    ret.set(Result::RESULT_OK);
    return ret;
}

bool loadTaskRepo(int taskId, OVRE::Backup::Task& task, OVRE::Backup::Repository& repo)
{
    // The repository is loaded by the id the task names, so the task must load and be valid first.
    if (!task.load(taskId)) {
        CLOUD_ERR("Error: task load failed, taskID:(%d)", taskId);
        return false;
    }
    if (!task.isValid()) {
        CLOUD_ERR("task is not valid, task: [%s]", task.getName().c_str());
        return false;
    }
    if (!repo.load(task.getRepositoryId())) {
        CLOUD_ERR("Error: repo load failed, task_id:(%d), repo_id: [%d]", taskId, task.getRepositoryId());
        return false;
    }
    return true;
}

bool setLocalCtx(const std::string& json, int debugLevel, LOCAL_CONTEXT& ctx)
{
    OVRE::Backup::OptionMap options;
    if (!options.optLoadJsonString(json)) {
        CLOUD_ERR("failed to load json string [%s]", json.c_str());
        return false;
    }
    // The context fields are overwritten before the check, so a failed call still leaves them
    // changed.
    ctx.repoPath = options.optString(KEEPALIVE_OPT_REPO_PATH);
    ctx.targetId = options.optString(KEEPALIVE_OPT_TARGET_ID);
    ctx.targetName = options.optString(KEEPALIVE_OPT_TARGET_NAME);
    ctx.debugLevel = debugLevel;
    if (ctx.repoPath.empty() || ctx.targetId.empty() || ctx.targetName.empty()) {
        CLOUD_ERR("BUG: bad parameter: repo_path: [%s], trg_id: [%s]", ctx.repoPath.c_str(), ctx.targetId.c_str());
        return false;
    }
    return true;
}

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
