#include "ovrededup/image/img_repository.h"

#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"

int ImgRepository::IsExist(std::string path, REPO_ERR& err)
{
    err = REPO_ERR_GENERAL;
    PathStrip(path);
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(path, exists, isFolder) < 0) {
        IMGERR(0, "Error: checking base path %s failed\n", path.c_str());
        return -1;
    }
    if (!exists) {
        err = REPO_ERR_NONE;
        return 0;
    }
    if (isFolder) {
        err = REPO_ERR_NONE;
        return 1;
    }
    err = REPO_ERR_NOT_DIR;
    IMGERR(0, "ImgRepositoryCheck: %s does exist, but it is not a directory", path.c_str());
    return -1;
}

int ImgRepository::Load(const std::string& path)
{
    path_ = path;
    PathStrip(path_);
    return 0;
}

int ImgRepository::PathGet(std::string& out) const
{
    out = path_;
    return 0;
}

int ImgRepository::TargetGet(const std::string& targetId, ImgTarget& target, bool restoreOnly)
{
    return target.Load(path_, targetId, restoreOnly);
}

void ImgRepository::FreeAll()
{
    path_.clear();
}
