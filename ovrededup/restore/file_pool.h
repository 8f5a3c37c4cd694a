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

#include <list>
#include <memory>
#include <set>
#include <string>

#include "base/unique_fd.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/core/vkey_pair.h"
#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/file_map_db.h"

namespace ImgGuard {
class FileHook;
}  // namespace ImgGuard

// The reader of the file pool (pool_file_format.h for the bytes). The file
// store of a version constructs one and frees it; nothing on the restore road
// initialises it, so files stored whole are refused there.
class FilePool {
public:
    FilePool() = default;
    ~FilePool();
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    // Opens the map database read-only and keeps the target. 0 or -1.
    int init(const std::string& repoPath, const std::string& targetId, int option, const VKeyPair& key,
             IMG_REPO_MIRROR_TYPE mirrorType, bool restoreOnly, const std::shared_ptr<ImgGuard::FileHook>& hook);
    // Back to the state of a new pool; -1 when the open pool file would not close.
    int unload();
    void saveSetting(const ImgVersionSetting& setting);

    // 1 found, 0 not found, -1 on error.
    int query(const std::string& checksum, long long& id, long long& count);
    static bool isExist(const std::string& repoPath, const std::string& targetId);

    // "Pool/file_pool/{layers}/{id}.file"; -1 for a negative id.
    static int getRelPoolFilePath(long long id, std::string& out);
    static int getPoolFilePath(const std::string& repoPath, const std::string& targetId, long long id,
                               std::string& out);
    int getPoolFilePath(long long id, std::string& out) const;
    // The id of a ".file" path; -1 for anything else.
    static int parsePoolFilePath(const std::string& path, long long& id);

    // The pool files of the ids that are missing locally, ascending.
    int enumRestoreLackFile(const std::set<long long>& ids, std::list<std::string>& paths);

    // Reading one pool file (file_pool_restore.cpp): openRestore, then readData
    // until it returns 0, then closeRestore.
    int openRestore(long long id, int& imgVerId, VKeyPair& key, bool checkHeaderCrc, bool checkBlockCrc);
    // The next stored bytes, with a record for every block that ends in buf.
    int readData(char* buf, int bufLen, std::list<CHUNK_RESTORE_INFO>& blocks, bool& compressed);
    int closeRestore();

private:
    bool initedOrLog() const;
    void resetBlock();
    // Reads the next divider: 1 with a block, 0 at the end of the file, -1.
    int nextBlock();
    // The block read to its end: its crc checked and its record, ending at
    // `placed` in the buffer, handed out. 0, or -1 with damage recorded.
    int endBlock(int placed, std::list<CHUNK_RESTORE_INFO>& blocks);

    std::string repoPath_;
    std::string targetId_;
    int option_ = -1;
    VKeyPair key_;
    IMG_REPO_MIRROR_TYPE mirrorType_ = IMG_REPO_NOT_MIRROR;
    bool restoreOnly_ = false;
    std::string openPath_;
    OVRE::Backup::UniqueFd fd_;
    int imgVerId_ = -1;
    long long blockRead_ = 0;
    long long blockStored_ = -1;
    int blockOrig_ = -1;
    int compressType_ = 0;
    bool headerBlockCrc_ = false;
    bool checkBlockCrc_ = false;
    uint32_t blockCrc_ = 0;
    unsigned char dividerCrc_ = 0;
    FileMapDb mapDb_;
    ImgVersionSetting setting_;
    std::shared_ptr<ImgGuard::FileHook> fileHook_;
};

std::string TargetFilePoolPath(const std::string& repoPath, const std::string& targetId, bool tmp);
std::string FilePoolMapDbPath(bool tmp);
// Empty for an empty repository path or an invalid target id.
std::string FilePoolMapDbPath(const std::string& repoPath, const std::string& targetId, bool tmp);
std::string FilePoolCounterPath(bool tmp);
std::string FilePoolCounterPath(const std::string& repoPath, const std::string& targetId, bool tmp);
