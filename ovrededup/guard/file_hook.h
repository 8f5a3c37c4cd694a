#pragma once
// The guard front that the target and version loaders hold. A target opened
// restore-only loads its hook without a guard (MODE_NO_GUARD): no guard
// database is opened and no guard file is read, and every question the
// readers ask of the hook gets the answer of an unguarded target.
//
// The guarded modes keep a local and a cloud guard over the databases of the
// target's Guard folder (target_guard.h, cloud_guard.h) and read the guard
// state. Both guards only read: an upload the hook is told of is refused by
// the cloud guard's upload log.

#include <memory>
#include <string>

#include "backup/file_info.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/guard/cloud_guard.h"
#include "ovrededup/guard/guard_state.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/guard/target_guard.h"

namespace ImgGuard {

enum HookMode : int {
    MODE_NONE = 0,       // unloaded
    MODE_GUARD = 1,      // guarded: targets not opened restore-only, cloud uploads
    MODE_GUARD_2 = 2,    // accepted like MODE_GUARD, refused by onUpload
    MODE_GUARD_3 = 3,
    MODE_NO_GUARD = 4,   // every restore-only open
};

class FileHook {
public:
    FileHook() = default;
    ~FileHook();
    FileHook(const FileHook&) = delete;
    FileHook& operator=(const FileHook&) = delete;

    // Only an unloaded hook loads; MODE_NO_GUARD records the mode and nothing
    // else. A guarded load that fails leaves the hook unloaded.
    bool load(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, HookMode mode);
    bool isLoaded() const { return mode_ != MODE_NONE; }
    // Reads the guard state of the loaded target into the hook.
    bool loadGuardState();
    // Back to unloaded: guards, paths, mapping, mode, flags and state dropped.
    void clear();

    // MODE_NO_GUARD, or a target without a guard: true; a guarded target:
    // the cloud guard's upload log, which refuses.
    bool onUpload(const FileKey& key, const OVRE::Backup::FileInfo& info);
    // The cloud guard's estimate; -1 without one.
    long long getEstimateSize();
    // The local guard's flush; true without one.
    bool flush() const;
    // The target file at an absolute path below the target folder; needs the local guard.
    bool parseTargetFile(const std::string& absPath, TargetFile& file);
    // 1 when the target is not guarded (so every file counts as known);
    // otherwise the local guard's answer.
    int hasFileKey(const FileKey& key) const;
    // -1 with counted false when the target is not guarded.
    long long countByType(FileType type, const std::string& name, bool& counted) const;

    bool guardReady() const { return guardReady_; }
    GuardState guardState() const { return guardState_; }

private:
    std::string repoPath_;
    std::string targetId_;
    HookMode mode_ = MODE_NONE;
    std::unique_ptr<TargetGuard> localGuard_;
    std::unique_ptr<CloudGuard> cloudGuard_;
    SeqIdQueryFunc mapping_;
    bool guardReady_ = false;
    bool stateLoaded_ = false;
    GuardState guardState_ = GUARD_STATE_COMMITTED;
};

}  // namespace ImgGuard
