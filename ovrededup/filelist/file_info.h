#pragma once
// The full record of one entry of a version, as the file-list databases, the
// file store and the restore road pass it along. A plain value: copies are deep.

#include <cstdint>
#include <string>

#include "ovrededup/filelist/img_name_id.h"

struct FILE_INFO {
    int32_t leadNumber = 1;
    std::string path;
    ImgNameId name_id;
    ImgNameId parent_name_id;
    uint32_t uid = 0;
    uint32_t gid = 0;
    int32_t mode = 0;  // st_mode bits, the file type (0xF000) included
    int64_t atime_sec = 0;
    int32_t atime_nsec = 0;
    int64_t mtime_sec = 0;
    int32_t mtime_nsec = 0;
    int64_t chtime_sec = 0;
    int32_t chtime_nsec = 0;
    int64_t crtime_sec = 0;
    int32_t crtime_nsec = 0;
    int64_t size = 0;
    std::string acl;
    int32_t chg_status = -1;
    int32_t bkp_status = 1;
    bool ver_done = false;
    int64_t dedup_id = 0;
    int64_t cand_id = 0;
    bool dup_check = false;
    int64_t virtual_idx_offset = 0;
    std::string share;
    int32_t extraNumber = 0;
    bool extraFlag1 = false;
    bool extraFlag2 = false;
    std::string extraText;
    std::string tag;
    int64_t inode = 0;
    ImgNameId extraNameId;
    bool is_bad = false;
    bool extraFlag3 = true;
    std::string disk_entry_tag;
    int64_t nlink = 0;
    int64_t device = 0;
    std::string fsUuid;
    int64_t fs_id = -1;
    bool extraFlag4 = false;
    bool extraFlag5 = false;
    std::string xattr_name;
    std::string xattr_value;

    void clear() { *this = FILE_INFO(); }
};
