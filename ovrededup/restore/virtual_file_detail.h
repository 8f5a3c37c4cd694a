#pragma once
// What the two halves of the file store share: the layout of a file-chunk
// position and the limits of the values read from the virtual-file index.

#include "ovrededup/index/virtual_file_adapter.h"

namespace VirtualFileDetail {

inline constexpr int kPositionIdShift = 48;
inline constexpr unsigned long long kPositionOffsetMask = (1ULL << 48) - 1;
inline constexpr int kFirstFileChunkIndex = 1;
inline constexpr int kLastFileChunkIndex = 8;
// Records follow the 64-byte header of an index.
inline constexpr long long kIndexHeaderSize = 64;
inline constexpr long long kDefaultSubIndexSize = 8388608;
// Chunk-index offsets read per refill of a chunk list: 4096 entries.
inline constexpr int kChunkListBatch = 32768;

// A record the store may use: every field up to the ACL position was read.
inline bool recordUsable(const VirtualFileRecord& record)
{
    return record.hasFileChunkOffset && record.hasRefCount && record.hasMeta && record.hasAclOffset;
}

}  // namespace VirtualFileDetail
