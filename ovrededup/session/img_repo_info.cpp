/*
 * Finds out where an image repository lives by reading its options. Each read goes through
 * optionText, which turns a missing or unreadable option into an empty string. setValue and getId
 * try the same keys in the same order: cloud cache, absolute path, share, then volume. The volume
 * case points at the "@img_bkp_repo" folder of that volume. getPath() then returns a path only for
 * the absolute-path and cloud-cache kinds.
 */
#include "ovrededup/session/img_repo_info.h"

#include <exception>

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Repository;

namespace Protocol {

namespace {

// The folder of image repositories on a volume of the storage server.
const char* const kVolumeRepoFolder = "@img_bkp_repo";

// The option as text; empty when it is missing or cannot be read as text.
std::string optionText(const Repository& repo, const char* key)
{
    // An exception thrown while reading is caught, so callers never see one and only test for an
    // empty result.
    try {
        return repo.getOptions().optString(key);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string volumeRepoPath(const Repository& repo)
{
    const std::string volume = optionText(repo, Repository::SZK_REMOTE_VOLUME);
    // No volume means no path. Joining onto an empty volume would otherwise produce a bare folder
    // name.
    return volume.empty() ? std::string() : OVRE::Backup::Path::join(volume, kVolumeRepoFolder);
}

}  // namespace

bool ImgRepoInfo::setValue(const Repository& repo)
{
    // Both fields are reset first, so a failed call never leaves an earlier repository's kind or
    // path behind.
    kind = KIND_UNKNOWN;
    path.clear();

    std::string text = optionText(repo, Repository::SZK_CLOUD_CACHE);
    if (!text.empty()) {
        kind = KIND_CLOUD_CACHE;
        path = text;
        return true;
    }
    // This key is tested for presence, not emptiness. A present but empty absolute path still
    // wins, as kind 3 with an empty path.
    if (repo.getOptions().optGet(Repository::SZK_REMOTE_ABS_PATH, text)) {
        kind = KIND_ABS_PATH;
        path = text;
        return true;
    }
    text = optionText(repo, Repository::SZK_REMOTE_SHARE);
    if (!text.empty()) {
        kind = KIND_SHARE;
        path = text;
        return true;
    }
    text = volumeRepoPath(repo);
    if (!text.empty()) {
        kind = KIND_VOLUME;
        path = text;
        return true;
    }
    return false;
}

std::string ImgRepoInfo::getPath(const Repository& repo)
{
    return optionText(repo, Repository::SZK_REMOTE_ABS_PATH);
}

std::string ImgRepoInfo::getId(const Repository& repo)
{
    // Here an empty absolute path is skipped, so this search can go on to the share or the volume
    // where setValue would have stopped.
    for (const char* key : {Repository::SZK_CLOUD_CACHE, Repository::SZK_REMOTE_ABS_PATH, Repository::SZK_REMOTE_SHARE}) {
        const std::string text = optionText(repo, key);
        if (!text.empty()) {
            return text;
        }
    }
    return volumeRepoPath(repo);
}

std::string ImgRepoInfo::getPath() const
{
    // `kind` is a plain int32_t, so a value outside the enum reaches the default branch.
    switch (kind) {
    case KIND_ABS_PATH:
    case KIND_CLOUD_CACHE:
        return path;
    case KIND_UNKNOWN:
        IMGERR(0, "Error: unknown repo type");
        return std::string();
    case KIND_SHARE:
    case KIND_VOLUME:
        IMGERR(0, "not support repo type %d", kind);
        return std::string();
    default:
        IMGERR(0, "Error: impossible case");
        return std::string();
    }
}

}  // namespace Protocol
