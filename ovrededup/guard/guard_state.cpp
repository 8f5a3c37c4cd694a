/*
 * Builds the guard's paths below a target folder, and reads whether a target is guarded and which
 * write phase its Guard/config.json records. Every absolute path is built from RepoTargetPath, so
 * an invalid repository and target pair yields an empty path rather than a relative one.
 * getGuardState calls isGuardReady first and reads the config only when that reports a guarded
 * target. The folder check runs before the index-version check, so a target with a Guard folder
 * counts as guarded whatever its index format.
 */
#include "ovrededup/guard/guard_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>

#include "base/json_util.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace Path = OVRE::Backup::Path;

namespace ImgGuard {

// These are key names inside config.json. DETECT_SURFFIX is the exception: it is a file-name
// suffix appended to the local database names to name their detection copies.
const std::string GUARD_VERSION = "version";
const std::string GUARD_STATE = "state";
const std::string LAST_WRITE_BEGIN = "last_write_begin";
const std::string LAST_ROLLBACK = "last_rollback";
const std::string REENTRANT_ACTION = "reentrant_action";
const std::string REENTRANT_NO_ROLLBACK = "reentrant_no_rollback";
const std::string REENTRANT_FORCE_COMMIT = "reentrant_force_commit";
const std::string ISSUE_FIX = "issue_fix";
const std::string DETECT_SURFFIX = "_det";

namespace {

const std::string kGuardFolder = "Guard";
const std::string kCloudFolder = "cloud";
const std::string kConfigName = "config.json";
const std::string kLocalFileDb = "local_file.db";
const std::string kLocalBucketDb = "local_bucket.db";
const std::string kDupSuffix = "_dup";

// Joins name below {target}/Guard. An empty target root is passed through unchanged, so callers
// get an empty string rather than a bare relative path like Guard/name.
std::string inGuard(const std::string& repoPath, const std::string& targetId, const std::string& name)
{
    const std::string root = RepoTargetPath(repoPath, targetId);
    return root.empty() ? root : Path::join(root, kGuardFolder, name);
}

}  // namespace

std::string RepoGuardPath()
{
    return kGuardFolder;
}

std::string RepoGuardPath(const std::string& repoPath, const std::string& targetId)
{
    const std::string root = RepoTargetPath(repoPath, targetId);
    return root.empty() ? root : Path::join(root, kGuardFolder);
}

std::string CloudGuardPath()
{
    return Path::join(kGuardFolder, kCloudFolder);
}

std::string CloudGuardPath(const std::string& repoPath, const std::string& targetId)
{
    return inGuard(repoPath, targetId, kCloudFolder);
}

std::string LocalFileDbPath(const std::string& repoPath, const std::string& targetId, bool dup)
{
    return inGuard(repoPath, targetId, dup ? kLocalFileDb + kDupSuffix : kLocalFileDb);
}

std::string LocalBucketDbPath(const std::string& repoPath, const std::string& targetId, bool dup)
{
    return inGuard(repoPath, targetId, dup ? kLocalBucketDb + kDupSuffix : kLocalBucketDb);
}

std::string LocalFileDetectDbPath(const std::string& repoPath, const std::string& targetId)
{
    return inGuard(repoPath, targetId, kLocalFileDb + DETECT_SURFFIX);
}

std::string LocalBucketDetectDbPath(const std::string& repoPath, const std::string& targetId)
{
    return inGuard(repoPath, targetId, kLocalBucketDb + DETECT_SURFFIX);
}

// Returns false only when the index version cannot be read. ready is cleared first, so it holds a
// defined value on every return.
bool isGuardReady(const std::string& repoPath, const std::string& targetId, bool& ready)
{
    ready = false;
    const std::string folder = RepoGuardPath(repoPath, targetId);
    // AT_EACCESS checks existence with the effective user and group IDs. Any failure, including a
    // permission error, falls through to the version check.
    if (!folder.empty() && faccessat(AT_FDCWD, folder.c_str(), F_OK, AT_EACCESS) == 0) {
        ready = true;
        return true;
    }
    int major = 0;
    int minor = 0;
    int subMinor = 0;
    if (!TargetIndexVerGet(repoPath, targetId, major, minor, subMinor)) {
        IMGERR(0, "failed to check index_ver.json");
        return false;
    }
    // For example, index 0.3.3 or 0.4.0 counts as guarded even without a Guard folder, while 0.3.2
    // itself does not.
    ready = VersionNumberCompare(major, minor, subMinor, 0, 3, 2) > 0;
    return true;
}

bool getGuardState(const std::string& repoPath, const std::string& targetId, bool& ready, GuardState& state)
{
    if (!isGuardReady(repoPath, targetId, ready)) {
        return false;
    }
    if (!ready) {
        return true;
    }
    Json::Value config;
    // The config is loaded with a default SeqIdQueryFunc. A load failure and a top level that is
    // not an object are reported the same way.
    if (!loadJson(SeqIdQueryFunc(), inGuard(repoPath, targetId, kConfigName), config) || !config.isObject()) {
        IMGERR(0, "failed to load guard config");
        return false;
    }
    int version = 0;
    std::string text;
    // Conversion errors surface as exceptions here and are reported like a load failure.
    try {
        version = Json::asInt(config[GUARD_VERSION]);
        text = Json::asString(config[GUARD_STATE]);
    } catch (const std::exception&) {
        IMGERR(0, "failed to load guard config");
        return false;
    }
    // Versions 0 and 1 are accepted; 2 and above are rejected before the state text is looked at.
    if (version >= 2) {
        IMGERR(0, "Invalid guard version[%d]", version);
        return false;
    }
    // The match is exact and case-sensitive, so "Ready" or "ready " is rejected as an invalid
    // state.
    static const struct {
        const char* text;
        GuardState state;
    } kStates[] = {
        {"committed", GUARD_STATE_COMMITTED},
        {"save-begin", GUARD_STATE_SAVE_BEGIN},
        {"ready", GUARD_STATE_READY},
        {"write-begin", GUARD_STATE_WRITE_BEGIN},
    };
    for (const auto& entry : kStates) {
        if (text == entry.text) {
            state = entry.state;
            return true;
        }
    }
    IMGERR(0, "Invalid state [%s]", text.c_str());
    return false;
}

}  // namespace ImgGuard
