#pragma once
// The chunk pool of a target: the chunk index and the bucket files.
//
//   Pool/chunk_index          the chunk index (a file or a folder of parts)
//   Pool/{a}/{b}/{c}.bucket   data of bucket n, with .index and .lock beside it
//
// where a = (n >> 21) & 1023, b = (n >> 11) & 1023 and c = n & 2047.

#include <string>

class Pool {
public:
    // "Pool/{a}/{b}/{c}" without a suffix; -1 for a negative id.
    static int BucketRelativePathGet(int id, std::string& out);
};

// "Pool/chunk_index", relative to the target folder.
std::string ChunkIndexPath();
// {repo}/{target}/Pool/chunk_index; empty for an invalid pair.
std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId);
