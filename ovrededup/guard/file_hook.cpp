/*
 * Answers the guard questions of the target and version loaders, either with the fixed answers of
 * an unguarded target (MODE_NO_GUARD) or through a local TargetGuard and a CloudGuard built on
 * load. load must come first and only on an unloaded hook; clear returns every field to the
 * defaults of a fresh hook, also after a failed load. guardReady_, read from the guard state,
 * decides most answers: hasFileKey and countByType check it before the guards. onUpload rereads
 * the state at most once per load, tracked by stateLoaded_.
 */
#include "ovrededup/guard/file_hook.h"

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace ImgGuard {

FileHook::~FileHook()
{
    clear();
}

bool FileHook::load(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping,
                    HookMode mode)
{
    // A MODE_NO_GUARD load also counts, so clear is needed before loading again.
    if (mode_ != MODE_NONE) {
        IMGERR(0, "Error: load twice");
        return false;
    }
    // The guards stay null, so getEstimateSize gives -1, flush true and parseTargetFile false.
    if (mode == MODE_NO_GUARD) {
        mode_ = mode;
        return true;
    }
    // MODE_NONE would leave isLoaded false, so it is refused.
    if (mode == MODE_NONE) {
        IMGERR(0, "Invalid file hook mode[MODE_NONE]");
        return false;
    }
    mode_ = mode;
    repoPath_ = repoPath;
    targetId_ = targetId;
    mapping_ = mapping;
    localGuard_.reset(new TargetGuard(repoPath, targetId, mapping, false, false));
    cloudGuard_.reset(new CloudGuard(repoPath, targetId, mapping, false, false));
    if (!getGuardState(repoPath, targetId, guardReady_, guardState_)) {
        IMGERR(0, "failed to getGuardState");
        // A hook that failed to load answers as an unloaded one, not as half a guard.
        clear();
        return false;
    }
    return true;
}

bool FileHook::loadGuardState()
{
    // Uses the stored paths, so it needs a guarded load first; after MODE_NO_GUARD they are empty.
    if (!getGuardState(repoPath_, targetId_, guardReady_, guardState_)) {
        IMGERR(0, "failed to getGuardState");
        return false;
    }
    return true;
}

void FileHook::clear()
{
    localGuard_.reset();
    cloudGuard_.reset();
    repoPath_.clear();
    targetId_.clear();
    mode_ = MODE_NONE;
    mapping_ = SeqIdQueryFunc();
    guardReady_ = false;
    stateLoaded_ = false;
    guardState_ = GUARD_STATE_COMMITTED;
}

bool FileHook::onUpload(const FileKey& key, const OVRE::Backup::FileInfo& info)
{
    if (mode_ == MODE_NO_GUARD) {
        return true;
    }
    // MODE_GUARD_2 and MODE_GUARD_3 load but return false here.
    if (mode_ != MODE_GUARD) {
        IMGERR(0, "Invalid file hook mode[%d]", static_cast<int>(mode_));
        return false;
    }
    // Trace: guard not ready at load, so the first upload rereads the state. If the guard is now
    // ready, that upload goes to the cloud guard. Later uploads return true, because stateLoaded_
    // is set. With the guard ready at load, every upload goes to the cloud guard.
    if (!guardReady_ && !stateLoaded_) {
        if (!loadGuardState()) {
            IMGERR(0, "failed to getGuardState");
            return false;
        }
        stateLoaded_ = true;
        if (!guardReady_) {
            return true;
        }
    } else if (!guardReady_ || stateLoaded_) {
        return true;
    }
    if (!localGuard_ || !cloudGuard_) {
        IMGERR(0, "Error: FileHook is not loaded");
        return false;
    }
    return cloudGuard_->logUpload(key, info);
}

long long FileHook::getEstimateSize()
{
    if (!cloudGuard_) {
        IMGERR(0, "Error: FileHook is not loaded");
        return -1;
    }
    return cloudGuard_->getEstimateSize();
}

bool FileHook::flush() const
{
    return localGuard_ ? localGuard_->flush() : true;
}

bool FileHook::parseTargetFile(const std::string& absPath, TargetFile& file)
{
    if (!localGuard_) {
        IMGERR(0, "Error: FileHook is not loaded");
        return false;
    }
    const std::string relative = OVRE::Backup::Path::relative(absPath, RepoTargetPath(repoPath_, targetId_));
    // An empty relative path returns false without a log line.
    if (relative.empty()) {
        return false;
    }
    // A key names a file below the target folder, never one reached through "..".
    if (!OVRE::Backup::isValidFileRelativePath(relative, false)) {
        IMGERR(0, "Error: invalid target file path [%s]", absPath.c_str());
        return false;
    }
    file = TargetFile(relative);
    return true;
}

int FileHook::hasFileKey(const FileKey& key) const
{
    // This is checked before the guard, so an unloaded hook also answers 1.
    if (!guardReady_) {
        return 1;
    }
    if (!localGuard_) {
        IMGERR(0, "Error: FileHook is not loaded");
        return -1;
    }
    return localGuard_->hasFileKey(key);
}

long long FileHook::countByType(FileType type, const std::string& name, bool& counted) const
{
    counted = false;
    if (!guardReady_) {
        return -1;
    }
    if (!localGuard_) {
        IMGERR(0, "Error: FileHook is not loaded");
        return -1;
    }
    // counted true means the number came from the local guard.
    counted = true;
    return localGuard_->countByType(type, name);
}

}  // namespace ImgGuard
