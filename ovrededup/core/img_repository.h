#pragma once
// A repository: a folder that holds backup targets, one sub-folder per target id.

#include <string>

class ImgTarget;

class ImgRepository {
public:
    enum REPO_ERR : int {
        REPO_ERR_NONE = 0,
        REPO_ERR_GENERAL = 1,
        REPO_ERR_BUSY = 2,
        REPO_ERR_RESERVED_3 = 3,
        REPO_ERR_TARGET_NOT_EXIST = 4,
        REPO_ERR_TARGET_PERMISSION = 5,
        REPO_ERR_PERMISSION = 6,
        REPO_ERR_OFFLINE = 7,
        REPO_ERR_NOT_DIR = 8,      // the path exists but is no folder
        REPO_ERR_NO_SPACE = 9,
        REPO_ERR_BROKEN = 10,
    };

    ImgRepository() = default;
    ~ImgRepository() = default;

    // 1 the folder exists, 0 it is absent, -1 it cannot be tested or is no folder.
    static int IsExist(std::string path, REPO_ERR& err);
    // Stores the path without trailing slashes; the disk is not looked at. Always 0.
    int Load(const std::string& path);
    int PathGet(std::string& out) const;
    // ImgTarget::Load of {path}/{targetId}, and its result.
    int TargetGet(const std::string& targetId, ImgTarget& target, bool restoreOnly);
    void FreeAll();

private:
    std::string path_;
};
