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

    // What an action needs on the repository folder (repository_privilege.cpp):
    // rwx for 1, 2, 6, 9, 10, 11; r-x for 3, 4, 7, 8; existence for 5 and above 11.
    enum REPO_ACT : int {
        REPO_ACT_INVALID = 0,
        REPO_ACT_OWNER = 1,
        REPO_ACT_2 = 2,
        REPO_ACT_READ = 3,
        REPO_ACT_4 = 4,
        REPO_ACT_5 = 5,
        REPO_ACT_6 = 6,
        REPO_ACT_7 = 7,
        REPO_ACT_8 = 8,
        REPO_ACT_9 = 9,
        REPO_ACT_10 = 10,
        REPO_ACT_11 = 11,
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

    // Whether the user has the action's access on the folder, tested under the
    // user's own identity; root passes untested, a user the password database
    // does not know fails.
    static bool PrivilegeActCheck(const std::string& repoPath, unsigned int uid, REPO_ACT action);
    bool PrivilegeActCheck(unsigned int uid, REPO_ACT action);

private:
    std::string path_;
};
