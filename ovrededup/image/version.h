#pragma once
// One version of a target opened for reading what it holds, {repo}/{target}:
//
//   Config/version_info.db        the version's row of table version_info
//   Config/target_ver.json        format checks before the load
//   Config/index_ver.json
//   Config/virtual_file.index     the file store (virtual-file index, chunk pool)
//   Pool/chunk_index
//   Config/@Share/{share}/{id}.db the version's file list of each share
//
// Every load in this program is for restore only (readOnly true): the
// operations that would serve a backup refuse, and the guard hook is loaded
// without a guard.

#include <sqlite3.h>

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/rsa_enc_vkey.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/core/version_error.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/filelist/img_name_id.h"
#include "ovrededup/filelist/version_file_info.h"
#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/virtual_file.h"

class ImgVersionListDb;

namespace ImgGuard {
class FileHook;
}  // namespace ImgGuard

class Version : public VersionErrorCodes {
public:
    Version();
    ~Version();
    Version(const Version&) = delete;
    Version& operator=(const Version&) = delete;

    // Releases what the object held, then loads the version. 0 or -1; the
    // reason stays in getError().
    int Load(const std::string& repoPath, const std::string& targetId, int versionId, IMG_REPO_MIRROR_TYPE mirrorType,
             const TargetEnc& enc, bool skipTargetVersionCheck, bool readOnly);
    int FreeAll();
    VersionError getError() const { return error_; }

    // One column of the version's row: out points at a std::string for name,
    // status, statistics, source and suspend_history, at a long long for
    // diff_size, timestamp, locked and has_suspend_dup. Columns that older
    // catalogues lack read as 0 or empty.
    int VersionInfoGet(const std::string& field, void* out);
    int StatusGet(std::string& status);
    int SuspendHistoryGet(std::string& history);

    // The version's rows in a share's file list; -1 on failure.
    long long countAll(const std::string& share, bool includeMarked, bool includeInconsistent);
    // Backup-side listings; refused when loaded read-only. A null db continues
    // the last listing; more tells that another call has rows.
    int queryDoneFileInfo(const IMG_LOCAL_DB_INFO* db, std::list<DoneFileInfo>& out, bool& more);
    int queryMiddleFileInfo(const IMG_LOCAL_DB_INFO& db, std::list<MiddleFileInfo>& out);
    int existMiddleFileInfo(const IMG_LOCAL_DB_INFO& db, bool& exists);

    bool isSupportChunkIndexIntraCite();

    // The image files a cached cloud image lacks before a version loads, as full paths.
    static int enumVersionLoadLackFile(const std::string& repoPath, const std::string& targetId,
                                       std::set<std::string>& out);
    // The part of an absolute path below the target folder; empty for the
    // folder itself and for any path outside it.
    std::string getTargetRelativePath(const std::string& absPath);
    // Opens every later file through the local cloud cache's sequence ids.
    void setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId);
    // Bucket files are read from this folder instead of the target's Pool.
    void setIsolateBucketFolderPath(const std::string& folder);
    // Hears of every use of a bucket (ImgVersionSetting::bucketGate).
    void setBucketGate(BucketGate gate);

    // Reading one entry of a share (version_restore.cpp). The path is the
    // share-relative path as the file list stores it ("." for the root).
    //
    // The entry's row: info, or only its virtual-file offset. 0, -1, or -2
    // when the version has no entry at that path.
    int Open(const IMG_LOCAL_DB_INFO& share, const std::string& path, FILE_INFO* info, long long* vfOffset);
    // Looks up the rows of several entries of a share in one query; an Open
    // of one of them soon after takes its row from here instead of a lookup
    // of its own. Best effort: what it cannot look up, Open looks up as before.
    void prefetchRows(const IMG_LOCAL_DB_INFO& share, const std::vector<std::string>& paths);
    // Opens the entry for RestoreRead; an inconsistent entry is refused with
    // engine error 8. 0 or negative (-2 for no entry).
    int RestoreOpen(const IMG_LOCAL_DB_INFO& share, const std::string& path, FILE_INFO& info);
    // The next stored bytes of the open entry (VirtualFile::RestoreRead); keys
    // is always handed back empty.
    long long RestoreRead(char* buf, long long size, bool& allSparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                          std::list<RSA_ENC_VKEY>& keys, bool& compressed);
    long long RestoreRead(char* buf, long long size, long long limit, bool& allSparse,
                          std::list<CHUNK_RESTORE_INFO>& chunks, std::list<RSA_ENC_VKEY>& keys, bool& compressed);
    long long RestoreSeekCur(VirtualFile::SEEK_TYPE type, long long distance);
    // Whole chunks of the open entry (VirtualFile::RestoreReadRun).
    long long RestoreReadRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks);
    // Every chunk place of the open entry (VirtualFile::RestoreLookUpPlaces).
    int RestoreLookUpPlaces(std::vector<Pool::ChunkPlace>& places);

    // Which files a cloud cache image lacks for restoring a selection
    // (version_restore_relink.cpp): prepare with whole shares or one entry,
    // then call enumRestoreLackFile, fetch what it names, and call again while
    // more is true. The first call names the file-list databases (and, with
    // withKeys, the key database); later calls the index parts.
    int prepareRestoreRelink(const std::list<IMG_LOCAL_DB_INFO>& shares);
    int prepareRestoreRelink(const IMG_LOCAL_DB_INFO& share, const std::string& path, bool recursive);
    int enumRestoreLackFile(bool withKeys, std::set<std::string>& result, bool& more);
    int setRestoreRelinkVirtualFileOffset();
    // One entry's data: the buckets of its chunks, lastBucket apart, at most
    // limit per call, or the file-pool file it lies in.
    int prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO& share, const std::string& path, int limit,
                                    int& lastBucket, DataRestoreLackType& lackType);
    int getDataRestoreLackBucket(std::set<int>& buckets, int& lastBucket, std::list<std::string>& unused);
    int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& other);

private:
    int traverse_folder(const std::string& path, const ImgNameId& nameId, ImgVersionListDb& db);
    int collectShareOffsets(const std::string& share);
    int loadFail(VersionError error);
    // Load's steps: the target's catalogue exists and its database and index
    // formats are ones this reader knows; then version_info opened. false
    // with the version error to fail with.
    bool checkTargetSupported(const std::string& infoPath, bool skipTargetVersionCheck, VersionError& failure);
    bool openVersionInfoDb(const std::string& infoPath, VersionError& failure);
    // Probes an optional column of version_info; -1 when the probe fails.
    int probeVersionColumn(const char* column, bool& found);
    // VersionInfoGet's steps: an optional column the catalogue lacks gives
    // out its empty value and absent true; otherwise the field's value is
    // read from the version's row.
    int fillAbsentColumn(const std::string& field, void* out, bool& absent);
    int queryVersionInfoField(const std::string& field, void* out);
    int openShareList(const IMG_LOCAL_DB_INFO& db, ImgVersionListDb& list);
    // Makes the share's file list the open one; path only names the entry in
    // a failure's message. 0 or -1.
    int useShareList(const IMG_LOCAL_DB_INFO& share, const std::string& path);
    // Whether the pool file of an entry stored whole (a negative offset) is
    // there, or cannot be told.
    bool poolFileExists(long long vfOffset) const;
    // The row prefetchRows found for the name id, moved into info; false when none.
    bool takePrefetchedRow(const ImgNameId& id, FILE_INFO& info);
    // The middle-file rows of a share's file list; refused on a read-only version.
    int readMiddleRows(const IMG_LOCAL_DB_INFO& db, std::list<MiddleFileInfo>& out);

    std::string repoPath_;
    bool readOnly_ = false;
    std::string openShare_;
    std::string targetId_;
    bool dataEnc_ = false;
    int versionId_ = -1;
    sqlite3* versionInfoDb_ = nullptr;
    std::unique_ptr<ImgVersionListDb> versionListDb_;
    VersionError error_ = VERSION_ERR_GENERAL;
    VirtualFile fileStore_;
    std::string targetRoot_;
    ImgVersionSetting setting_;
    ParentIdCache parentIdCache_;
    // Rows of the open share's list by name id, until Open takes them.
    std::unordered_map<std::string, FILE_INFO> prefetchedRows_;
    ParentIdCache parentIdCache2_;
    std::shared_ptr<ImgGuard::FileHook> fileHook_;
    std::unique_ptr<ImgVersionListDb> doneFileDb_;
    std::list<std::string> relinkShares_;
    std::string relinkPath_;
    bool relinkRecursive_ = false;
    int relinkStage_ = 0;  // 0 none, 1 file lists, 2 collect offsets, 3 the store's stages
};

// The index-version check of a loader: an unreadable index_ver.json, a newer
// format that is not allowed, or an older major is refused with error
// VERSION_ERR_NOT_SUPPORTED; a missing file passes.
bool isValidIndexVer(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId, bool allowNewer,
                     Version::VersionError& error);
