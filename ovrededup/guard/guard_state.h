#pragma once
// Whether a target carries an integrity guard, and in which phase of a guarded
// write it is. Below the target folder {repo}/{target}:
//
//   Guard/                          the guard folder; its presence makes a target guarded,
//                                   as does an index format newer than 0.3.2
//   Guard/config.json               line 1: {"version": int below 2, "state": text, ...}
//   Guard/local_file.db[_dup]       the local guard's file database
//   Guard/local_bucket.db[_dup]     the local guard's bucket database
//   Guard/local_*.db_det            their detection copies
//   Guard/cloud/                    the cloud guard's folder
//
// "state" is one of "committed", "save-begin", "ready", "write-begin".

#include <string>

namespace ImgGuard {

enum GuardState : int {
    GUARD_STATE_COMMITTED = 0,
    GUARD_STATE_SAVE_BEGIN = 1,
    GUARD_STATE_READY = 2,
    GUARD_STATE_WRITE_BEGIN = 3,
};

// Keys of Guard/config.json.
extern const std::string GUARD_VERSION;
extern const std::string GUARD_STATE;
extern const std::string LAST_WRITE_BEGIN;
extern const std::string LAST_ROLLBACK;
extern const std::string REENTRANT_ACTION;
extern const std::string REENTRANT_NO_ROLLBACK;
extern const std::string REENTRANT_FORCE_COMMIT;
extern const std::string ISSUE_FIX;
extern const std::string DETECT_SURFFIX;

// "Guard", relative to the target folder; the absolute forms are empty for an
// invalid repository and target pair.
std::string RepoGuardPath();
std::string RepoGuardPath(const std::string& repoPath, const std::string& targetId);
std::string CloudGuardPath();
std::string CloudGuardPath(const std::string& repoPath, const std::string& targetId);
std::string LocalFileDbPath(const std::string& repoPath, const std::string& targetId, bool dup);
std::string LocalBucketDbPath(const std::string& repoPath, const std::string& targetId, bool dup);
std::string LocalFileDetectDbPath(const std::string& repoPath, const std::string& targetId);
std::string LocalBucketDetectDbPath(const std::string& repoPath, const std::string& targetId);

// ready: the target has a Guard folder or an index format above 0.3.2.
bool isGuardReady(const std::string& repoPath, const std::string& targetId, bool& ready);
// state is read from Guard/config.json only when the target is guarded.
bool getGuardState(const std::string& repoPath, const std::string& targetId, bool& ready, GuardState& state);

}  // namespace ImgGuard
