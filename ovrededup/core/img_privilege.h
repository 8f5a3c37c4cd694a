#pragma once
// Shared by the repository and target privilege checks, and the default
// privilege sets of a target.

#include <cstdint>
#include <set>
#include <string>

// One privilege holder: a kind and an id, ordered by kind, then id.
struct IMG_AUTH_USER_INFO {
    int32_t type;
    uint32_t id;

    bool operator<(const IMG_AUTH_USER_INFO& other) const
    {
        return type != other.type ? type < other.type : id < other.id;
    }
};

extern const IMG_AUTH_USER_INFO rgDefFullList[2];
extern const IMG_AUTH_USER_INFO rgDefOwnerList[1];
extern const std::set<IMG_AUTH_USER_INFO> TARGET_PRIVILEGE_FULL_SET;
extern const std::set<IMG_AUTH_USER_INFO> TARGET_PRIVILEGE_OWNER_SET;

// faccessat with the effective ids in force: true when `mode` is granted on path.
bool ImgPrivilegeAccessTest(const std::string& path, int mode);
