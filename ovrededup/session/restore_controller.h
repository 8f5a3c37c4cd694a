#pragma once
// One restore session: prepared with a context (PreRestore), run once with a
// parameter (Start) and finished (PostRestore). The session keeps the state
// and the result of the whole run (in the error state of its base) and hands
// the work to its parts: the walks over the selected entries (restore_walk.h),
// the steps that restore one entry through the writer callbacks
// (restore_entry.h) and, for a cloud repository, the download worker's life
// (cloud_restore_session.h) and the restore schedule
// (cloud_restore_schedule.h). Its public operations keep their names and
// delegate. Reading the image is left to the concrete controller
// (local_restore_controller.h).
//
// Results follow the base's record rule: the first real result wins, so the
// caller sees the first specific failure (a cancel, damaged data, a writer
// error) and not the generic one of the phase that failed after it.
//
// Every name that comes from the image is checked before it becomes part of a
// destination path; the writer also refuses anything outside the destination
// folder of the selected entry (ClientRestore::SetDestRoot).

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud_downloader.pb.h"
#include "fileinfo.pb.h"
#include "header.pb.h"

#include "ovrededup/filelist/file_info.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/protocol/client_base.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/restore_records.h"
#include "ovrededup/session/cloud_restore_schedule.h"
#include "ovrededup/session/cloud_restore_session.h"
#include "ovrededup/session/restore_context.h"
#include "ovrededup/session/restore_entry.h"
#include "ovrededup/session/restore_walk.h"

namespace Protocol {

class RestoreController : public ClientBase {
public:
    explicit RestoreController(backup_type kind);
    ~RestoreController() override;

    // The three phases. PostRestore runs in every case once PreRestore was called.
    bool PreRestore(const RestoreContext& ctx, const void* host);
    bool Start(const RestoreParameter& param);
    bool PostRestore();

    const std::shared_ptr<ProgressHelper>& getProgress() const { return context.progress; }
    // The cloud preparation alone.
    bool lock();
    // Stops the worker and removes the restore cache; nothing for a local session.
    bool unlock(bool failed);
    bool InitRestore(const RestoreContext& ctx);
    bool Setup();
    int ReleaseChild() override;

    // Restoring one entry (restore_entry.h).
    bool RestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest, FILE_INFO& record,
                     IMG_OVERWRITE_OPT option, bool& skipped, bool& noTraverse)
    {
        return entry_.RestoreData(db, path, dest, record, option, skipped, noTraverse);
    }
    bool RestoreOpen(const std::string& dest, IMG_OVERWRITE_OPT option, const FILE_INFO& record, bool& skipped,
                     bool& noTraverse)
    {
        return entry_.RestoreOpen(dest, option, record, skipped, noTraverse);
    }
    bool RestoreWrite(bool sparse, const char* data, unsigned int length)
    {
        return entry_.RestoreWrite(sparse, data, length);
    }
    bool RestoreClose(bool commit, const FILE_INFO& record, bool& kept)
    {
        return entry_.RestoreClose(commit, record, kept);
    }
    bool HandleBad(const FILE_INFO& record, const std::string& dest, IMG_OVERWRITE_OPT option, bool& skipped,
                   bool& noTraverse)
    {
        return entry_.HandleBad(record, dest, option, skipped, noTraverse);
    }
    bool RestoreFileEnd(bool ok, bool, bool, const FILE_INFO& record, const std::string& dest,
                        tr1_restore_callback cb, bool& dropped)
    {
        return entry_.RestoreFileEnd(ok, record, dest, cb, dropped);
    }
    bool RestoreParentPath(bool parentMeta, const IMG_LOCAL_DB_INFO& db, const std::string& destRoot, const char* cur,
                           char* rest, FILE_INFO& parentRecord, bool& parentSkipped)
    {
        return entry_.RestoreParentPath(parentMeta, db, destRoot, cur, rest, parentRecord, parentSkipped);
    }
    bool RestoreMeta(const IMG_LOCAL_DB_INFO& db, const std::string& dest, const FILE_INFO& record)
    {
        return entry_.RestoreMeta(db, dest, record);
    }
    bool RestoreAttributes(const std::string& dest, const FILE_INFO& record, bool metaData)
    {
        return entry_.RestoreAttributes(dest, record, metaData);
    }

    // The walks (restore_walk.h).
    bool StartRestore(const RestoreParameter& param) { return walk_.StartRestore(param); }
    bool StartCountTotal(const RestoreParameter& param) { return walk_.StartCountTotal(param); }
    bool DoTraverse(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                    const std::list<std::string>& patterns, bool blDoRestore, bool metaData,
                    IMG_OVERWRITE_OPT overwrite)
    {
        return walk_.DoTraverse(db, path, dest, patterns, blDoRestore, metaData, overwrite);
    }
    bool CheckTraverseByDest(const std::string& dest, IMG_OVERWRITE_OPT overwrite)
    {
        return walk_.CheckTraverseByDest(dest, overwrite);
    }

    bool IsPartial() const { return partial; }
    uint64_t GetRestoredCount() const { return restoredCount; }
    // What a partial restore left out, so that its caller can tell the user.
    const LeftOutEntries& GetLeftOut() const { return leftOut; }
    // The folders whose attributes could not be set, for the caller to name.
    const FoldersWithoutAttributes& GetFoldersWithoutAttributes() const { return foldersWithoutAttributes; }
    bool IsPrepared() const { return prepared; }

    static FileType FileTypeOf(const FILE_INFO& record) { return EntryRestorer::FileTypeOf(record); }
    static bool IsFolder(const FILE_INFO& record) { return EntryRestorer::IsFolder(record); }
    static bool IsToleratedResult(Header_Result result) { return EntryRestorer::IsToleratedResult(result); }
    // With the partial option, a recorded failure the restore tolerates only
    // makes it partial: logged with `where`, cleared, true. Else false.
    bool TolerateFailure(const std::string& where);

    // ---- what the session's parts (the walks, the entry steps) work with ----
    // The image side, implemented by the concrete controller.
    virtual bool GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                             std::list<FileBrowseInfo>& out) = 0;
    virtual bool GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FileBrowseInfo& out) = 0;
    virtual bool GetDetailFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FILE_INFO& record) = 0;
    virtual bool GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                        IMG_OVERWRITE_OPT option, FILE_INFO& record, bool& skipped,
                                        tr1_restore_callback cb, bool& noTraverse) = 0;

    // The rows of a share's file list that no folder can reach and that may
    // lie in the folder `scope` (share-relative, "." for the whole share)
    // whose walk's listings held `listed` rows: how many, and the first few
    // by share-relative path, or by name where the list cannot tell their
    // folder. False when that cannot be told or the search was cancelled
    // (the result says why). None by default.
    virtual bool FindUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed,
                               uint64_t& count, std::vector<ImgVersionListDb::UnreachedRow>& first)
    {
        (void)db;
        (void)scope;
        (void)listed;
        count = 0;
        first.clear();
        return true;
    }
    // Damage of a share's file list found at the entry `path`: the result
    // names the list and the entry (by default the entry alone).
    virtual void RecordListDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path, const char* what)
    {
        (void)what;
        SetErrPath(Header::ST_DETECT_BAD, db.share.getName() + "/" + path);
    }
    // The image's failure at the entry `path`, as the engine recorded it:
    // the result names what it names and the entry (by default the entry
    // alone, as damage).
    virtual void RecordImageError(const IMG_LOCAL_DB_INFO& db, const std::string& path)
    {
        SetErrPath(Header::ST_DETECT_BAD, db.share.getName() + "/" + path);
    }

    // Entries the concrete controller finishes in the background (only the
    // children a folder walk restores are queued). Take: the results of those
    // that have ended, and with `wait` of all of them; false when one of them
    // failed the restore. Drop: those not started are forgotten and running
    // ones discarded (a cancel or a failure ends the restore).
    virtual bool TakeQueuedEntries(bool wait)
    {
        (void)wait;
        return true;
    }
    virtual void DropQueuedEntries() {}
    // The entries (share-relative paths) the walk is about to restore, so a
    // controller can look up their records together; nothing by default.
    virtual void PrefetchRecords(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths)
    {
        (void)db;
        (void)paths;
    }

    // record R for path P: the base's rule, with the detail naming P.
    void SetErrPath(Header_Result result, const std::string& path);
    // An entry the restore leaves out and goes on without: the restore is partial.
    void LeaveOut(const std::string& where, Header_Result why);
    // As many entries again, too many to name.
    void LeaveOutUnnamed(uint64_t count, Header_Result why);
    bool IsCloudRepo() const { return context.repoType == RestoreContext::REPO_CLOUD; }
    // Restore statistics: bytes the count traversal found (force: report now),
    // and a share's result for the progress sink.
    void addCountedTotal(unsigned long long bytes, bool force);
    unsigned long long CountedTotal() const { return countedTotal; }
    void ResetCountedTotal() { countedTotal = 0; }
    void setShareResult(const IMG_LOCAL_DB_INFO& db, bool ok);
    // The session's settings and state the parts read or set.
    const RestoreContext& Context() const { return context; }
    bool PartialAllowed() const { return enablePartial; }
    bool SkipsInconsistentFiles() const { return skipInconFile; }
    const tr1_restore_callback& Callbacks() const { return callbacks; }
    // While set, the entry being restored may be queued by the concrete controller.
    void SetQueueAllowed(bool allowed) { queueAllowed = allowed; }
    // Names the selected entry while its parent folders are looked up; empty after.
    void SetSelectedEntry(std::string entry) { selectedEntry = std::move(entry); }
    // The destination of the item open through the callbacks; empty when none is.
    const std::string& CurrentPath() const { return curPath; }
    void SetCurrentPath(std::string path) { curPath = std::move(path); }
    void SetDroppedInconsistent(bool dropped) { droppedInconsistent = dropped; }
    void CountRestored() { ++restoredCount; }
    // A folder whose content was restored but whose own attributes (the
    // ClientRestore::MetaPart bits of `notSet`) could not be set.
    void NoteFolderWithoutAttributes(const std::string& where, unsigned notSet)
    {
        foldersWithoutAttributes.add(where, notSet);
    }
    // Where a selected entry below its share is restored to.
    std::string SelectedDestination(const RestorePathInfo& entry, bool parentCreate) const
    {
        return walk_.entryDestination(entry, parentCreate);
    }
    // The first selected path of a cloud restore, which its progress names.
    void NoteFirstCloudPath(const std::string& relative)
    {
        if (cloud_.firstPath.empty()) {
            cloud_.firstPath = relative;
        }
    }
    CloudRestoreSchedule& CloudSchedule() { return cloudSchedule_; }

protected:
    // The image side's set-up and bounds, implemented by the concrete controller.
    virtual bool InitHost(const void* host) = 0;
    virtual bool BeforeBegin() = 0;
    virtual bool BeforeEnd(Header_Result result) = 0;

public:
    // The cloud road: the download worker's life (cloud_restore_session.h) and
    // the schedule (cloud_restore_schedule.h), each kept by a class of its own.
    bool PreCloud() { return cloudSession_.Prepare(); }
    bool LaunchCloudDownloader(const std::string& uuid, const std::string& restoreCache, int sockFd, int& pid)
    {
        return cloudSession_.Launch(uuid, restoreCache, sockFd, pid);
    }
    bool ConnectToCloudDownloader(int fd) { return cloudSession_.Connect(fd); }
    bool CloudDownloadBegin() { return cloudSession_.Begin(); }
    bool CloudDownloadEnd() { return cloudSession_.End(); }
    int CloudDownloadBeginCB(CloudDownloadHeader* header, DownloaderBeginResponse* response, bool isErr,
                             Header_Result ret)
    {
        return cloudSession_.BeginAnswered(header, response, isErr, ret);
    }
    int CloudDownloadEndCB(CloudDownloadHeader* header, DownloaderEndResponse* response, bool isErr,
                           Header_Result ret)
    {
        return cloudSession_.EndAnswered(header, response, isErr, ret);
    }
    int CloudDownloadFileIndexCB(CloudDownloadHeader* header, DownloadFileIndexResponse* response, bool isErr,
                                 Header_Result ret)
    {
        return cloudSession_.FileIndexAnswered(header, response, isErr, ret);
    }
    int CloudDownloadFileCB(CloudDownloadHeader* header, DownloadFileResponse* response, bool isErr,
                            Header_Result ret)
    {
        return cloudSession_.FileAnswered(header, response, isErr, ret);
    }
    bool HandleCloudDownloaderResponse(bufferevent*, void*) { return cloudSession_.HandleResponse(); }
    bool CloudDownloadConnectHandler(bufferevent*) { return cloudSession_.HandleConnected(); }
    bool CloudDownloadConnectFailHandler(bufferevent*) { return cloudSession_.HandleDisconnected(); }
    void TerminateCloudDownloader() { cloudSession_.Terminate(); }
    bool StopCloudDownloader() { return cloudSession_.Stop(); }
    bool SafeKillWorker(int pid, int signal) { return cloudSession_.SafeKillWorker(pid, signal); }
    int WorkerFlags() const { return cloudSession_.WorkerFlags(); }
    int WorkerPid() const { return cloudSession_.WorkerPid(); }

    bool StartCloudRestore(const RestoreParameter& param) { return cloudSchedule_.Run(param); }
    // The reading side's use of a bucket (CloudRestoreSchedule::AwaitBucket).
    bool AwaitCloudBucket(int id, BucketUse use) { return cloudSchedule_.AwaitBucket(id, use); }
    bool AddCloudSchedule(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                          OVRE::Dedup::Cloud::RestoreScheduler::SCHEDULE_FILE_TYPE type)
    {
        return cloudSchedule_.Add(db, path, dest, type);
    }
    bool CloudAddParentDirIntoSchedule(const RestorePathInfo& entry, const std::string& destRoot,
                                       std::list<CloudDownloadFileIndexInfo>& list)
    {
        return cloudSchedule_.AddParents(entry, destRoot, list);
    }
    bool CloudDownloadFileIndex(const std::list<CloudDownloadFileIndexInfo>& list)
    {
        return cloudSession_.DownloadFileIndex(list);
    }
    bool CloudDownloadFile(std::list<CloudDownloadFileInfo> items)
    {
        return cloudSession_.DownloadFile(items, enablePartial);
    }
    // The answer of the download CloudDownloadFile sent.
    bool CloudAwaitDownload() { return cloudSession_.AwaitDownload(); }
    bool StartRestoreFromCloud(const RestoreParameter& param) { return cloudSchedule_.Execute(param); }
    bool CloudExecSchedule(const RestoreParameter& param, long long bucketCount,
                           OVRE::Dedup::Cloud::Utils::FileDB& meta)
    {
        return cloudSchedule_.ExecSchedule(param, bucketCount, meta);
    }
    bool CloudExecCommand(int action, const std::string& file, const std::string& dest, const RestoreParameter& param,
                          OVRE::Dedup::Cloud::RestoreScheduler::RestoreSchedulerReader& reader,
                          OVRE::Dedup::Cloud::Utils::FileDB& meta)
    {
        return cloudSchedule_.ExecCommand(action, file, dest, param, reader, meta);
    }
    bool CloudRestoreFileDir(const std::string& file, const std::string& dest, const std::string& path,
                             IMG_OVERWRITE_OPT option, const IMG_LOCAL_DB_INFO& db, bool metaData, bool& skipped,
                             OVRE::Dedup::Cloud::Utils::FileDB& meta)
    {
        return cloudSchedule_.RestoreFileDir(file, dest, path, option, db, metaData, skipped, meta);
    }
    bool CloudRestoreDirMeta(OVRE::Dedup::Cloud::Utils::FileDB& meta) { return cloudSchedule_.RestoreDirMeta(meta); }

protected:
    RestoreContext context;
    cloud_restore_util cloud_;
    bool cloudImageInLocal = false;
    tr1_restore_callback callbacks;
    std::string curPath;
    bool partial = false;
    bool prepared = false;
    bool skipInconFile = true;
    bool enablePartial = false;
    // The item closed last was dropped for data that disagrees with its
    // record: damage of the target, which the concrete controller names.
    bool droppedInconsistent = false;
    bool restoreMetaData = true;
    // Set while the folder walk restores a child: that entry may be queued.
    bool queueAllowed = false;
    uint64_t restoredCount = 0;
    LeftOutEntries leftOut;
    FoldersWithoutAttributes foldersWithoutAttributes;
    // What the count traversal gave the progress sink's total.
    unsigned long long countedTotal = 0;
    // Share and path of the selected entry while its parent folders are
    // looked up; empty otherwise. Damage found there names this entry.
    std::string selectedEntry;

private:
    CloudRestoreSession cloudSession_{*this, context, cloud_};
    CloudRestoreSchedule cloudSchedule_{*this, cloudSession_, cloud_};
    RestoreWalk walk_{*this};
    EntryRestorer entry_{*this};

    // The restore of Start: the cloud road, or the local count and restore walks.
    bool runRestore(const RestoreParameter& param);
};

}  // namespace Protocol
