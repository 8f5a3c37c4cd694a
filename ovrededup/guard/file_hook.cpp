#include "ovrededup/guard/file_hook.h"

#include "ovrededup/core/img_error_code.h"

namespace ImgGuard {

FileHook::~FileHook()
{
    clear();
}

bool FileHook::load(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping,
                    HookMode mode)
{
    if (mode_ != MODE_NONE) {
        IMGERR(0, "Error: load twice");
        return false;
    }
    if (mode == MODE_NO_GUARD) {
        mode_ = mode;
        return true;
    }
    if (mode == MODE_NONE) {
        IMGERR(0, "Invalid file hook mode[MODE_NONE]");
        return false;
    }
    // The guarded modes need the local and cloud guard databases.
    IMGERR(0, "Error: file hook mode[%d] needs guard databases, which this program does not open (%s:%s)",
           static_cast<int>(mode), repoPath.c_str(), targetId.c_str());
    (void)mapping;
    return false;
}

bool FileHook::loadGuardState()
{
    if (!getGuardState(repoPath_, targetId_, guardReady_, guardState_)) {
        IMGERR(0, "failed to getGuardState");
        return false;
    }
    return true;
}

void FileHook::clear()
{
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
    (void)key;
    (void)info;
    if (mode_ == MODE_NO_GUARD) {
        return true;
    }
    // No guarded mode loads in this program, so there is no guard to tell.
    IMGERR(0, "Invalid file hook mode[%d]", static_cast<int>(mode_));
    return false;
}

long long FileHook::getEstimateSize()
{
    IMGERR(0, "Error: FileHook is not loaded");
    return -1;
}

bool FileHook::flush() const
{
    return true;
}

bool FileHook::parseTargetFile(const std::string& absPath, TargetFile& file)
{
    (void)absPath;
    (void)file;
    IMGERR(0, "Error: FileHook is not loaded");
    return false;
}

int FileHook::hasFileKey(const FileKey& key) const
{
    (void)key;
    if (!guardReady_) {
        return 1;
    }
    IMGERR(0, "Error: FileHook is not loaded");
    return -1;
}

long long FileHook::countByType(FileType type, const std::string& name, bool& counted) const
{
    (void)type;
    (void)name;
    counted = false;
    if (!guardReady_) {
        return -1;
    }
    IMGERR(0, "Error: FileHook is not loaded");
    return -1;
}

}  // namespace ImgGuard
