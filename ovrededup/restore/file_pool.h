#pragma once
// The file pool: files stored whole, one pool file each.
//
//   Pool/file_pool/file_pool_map.db    checksum -> pool file id
//   Pool/file_pool/file_id.counter
//   Pool/file_pool/{layers}/{n}.file   pool file n
//   Pool/file_pool_tmp/...             the temporary twin of the folder
//
// The layers are the base-1024 digits of n / 4096, most significant first;
// none below 4096: 7 -> 7.file, 5000 -> 1/5000.file, 4194304 -> 1/0/4194304.file.

#include <string>

class FilePool {
public:
    // "Pool/file_pool/{layers}/{id}.file"; -1 for a negative id.
    static int getRelPoolFilePath(long long id, std::string& out);
};

std::string TargetFilePoolPath(bool tmp);
std::string TargetFilePoolPath(const std::string& repoPath, const std::string& targetId, bool tmp);
std::string FilePoolMapDbPath(bool tmp);
// Empty for an empty repository path or an invalid target id.
std::string FilePoolMapDbPath(const std::string& repoPath, const std::string& targetId, bool tmp);
std::string FilePoolCounterPath(bool tmp);
std::string FilePoolCounterPath(const std::string& repoPath, const std::string& targetId, bool tmp);
