#pragma once
// The rows of a version that a version hands out of a share's file list,
// Config/@Share/{share}/{id}.db, table version_list.

#include <cstdint>
#include <string>

#include "ovrededup/filelist/img_name_id.h"

// The change status of a row from its status letter and whether its mode says
// folder: U 0/4, N 1/5, C 2/-1, M 3/6 (file/folder); -1 for any other letter.
int32_t VersionListChangeStatus(const std::string& letter, int32_t mode);

// One row of a version.
struct DoneFileInfo {
    ImgNameId nameId;
    int64_t mtimeSec = 0;
    int32_t mtimeNsec = 0;
    int64_t ctimeSec = 0;
    int32_t ctimeNsec = 0;
    int64_t size = 0;
    int32_t changeStatus = -1;
    int64_t crTime = 0;       // 0 when the database lacks the column
    int64_t inode = 0;        // 0 when the database lacks the column
    std::string tag;          // empty when the database lacks the column
    int32_t mode = 0;
};

// One row marked as a middle file: a file whose backup stopped part-way.
struct MiddleFileInfo : DoneFileInfo {
    long long storedLength = 0;  // plain bytes of the chunks stored so far
    long long storedChunks = 0;
    int32_t fileChunkIndexId = -1;
    std::string middleFilePath;
    int64_t virtualFileOffset = 0;
};
