#pragma once
// The restore schedule of a cloud restore. The count walk of the restore
// session writes it (which buckets and files the worker downloads, which
// restore actions run, in order); then it is executed in batches: while the
// worker downloads the buckets of batch n+1 (cloud_restore_session.h), the
// actions of batch n restore from the restore cache through the session's
// entry steps. Buckets that no later file needs leave the cache as the files
// that used them are restored; folder metadata is applied last, once
// everything inside the folders exists.

#include <list>
#include <memory>
#include <set>
#include <string>

#include "ovrededup/cloud/filedb.h"
#include "ovrededup/cloud/restore_scheduler.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/session/lru_bucket_cache.h"
#include "ovrededup/session/restore_context.h"

namespace Protocol {

class CloudRestoreSession;
class RestoreController;

class CloudRestoreSchedule {
public:
    using FileDB = OVRE::Dedup::Cloud::Utils::FileDB;
    using Reader = OVRE::Dedup::Cloud::RestoreScheduler::RestoreSchedulerReader;
    using EntryKind = OVRE::Dedup::Cloud::RestoreScheduler::SCHEDULE_FILE_TYPE;

    // session: the restore session whose walks write the schedule and whose
    // entry steps carry out its actions; worker: who downloads.
    CloudRestoreSchedule(RestoreController& session, CloudRestoreSession& worker, cloud_restore_util& state);
    ~CloudRestoreSchedule();
    CloudRestoreSchedule(const CloudRestoreSchedule&) = delete;
    CloudRestoreSchedule& operator=(const CloudRestoreSchedule&) = delete;

    // The cloud branch of the session's Start: file indexes, the schedule
    // written by the count walk, then executed.
    bool Run(const RestoreParameter& selected);

    // Writing, while the count walk runs.
    bool StartWriting();
    bool EndWriting();
    // A selected entry (its parent folders first when they are created); a
    // file the image fails on is left out as AddEntry leaves it out.
    bool AddSelected(const RestorePathInfo& entry, const RestoreParameter& param, const std::string& dest,
                     bool folder);
    // An entry bound for `dest`, selected or reached below a selected folder.
    // A file the image fails on is, with the partial option, left out
    // (leftOut set, true), named as the disk names it.
    bool AddEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest, bool folder,
                  bool& leftOut);
    // One record; an entry the image fails on is left out under the partial option.
    bool Add(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest, EntryKind type);
    bool AddParents(const RestorePathInfo& entry, const std::string& destRoot,
                    std::list<CloudDownloadFileIndexInfo>& list);

    // Executing.
    bool Execute(const RestoreParameter& param);
    bool ExecSchedule(const RestoreParameter& param, long long bucketCount, FileDB& meta);
    bool ExecCommand(int action, const std::string& file, const std::string& dest, const RestoreParameter& param,
                     Reader& reader, FileDB& meta);
    bool RestoreFileDir(const std::string& file, const std::string& dest, const std::string& path,
                        IMG_OVERWRITE_OPT option, const IMG_LOCAL_DB_INFO& db, bool metaData, bool& skipped,
                        FileDB& meta);
    // The folders of the folder-metadata file get their attributes, each
    // after the folders below it.
    bool RestoreDirMeta(FileDB& meta);
    // The restore's use of a bucket (ImgVersionSetting::bucketGate): while a
    // file larger than a batch restores, its buckets come a batch at a time;
    // an opening waits for its bucket (and has the next batch requested), and
    // the buckets whose data the file has left make room for the next batch.
    // False when the worker failed or the restore was cancelled meanwhile.
    bool AwaitBucket(int id, BucketUse use);

private:
    // The buckets of a file through its records (the worker fetches them
    // with the batch that restores it).
    bool prepareBuckets(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest, bool& leftOut);
    // The index files of each selected entry, one request each, so that the
    // image's failure at an entry names it; with the partial option an entry
    // below its share that the image lacks a file for or holds damaged is
    // left out, as the local road leaves it out. `fetched` gets the entries
    // to restore.
    bool fetchIndexes(const RestoreParameter& param, RestoreParameter& fetched);

    struct Action;
    struct Group;
    struct Stream;
    struct Execution;
    // The progress sink's total and the size of one download job.
    void startProgress(Execution& run, long long bucketCount);
    // Reads the schedule to its end, batch by batch.
    bool readAll(Execution& run);
    // The records up to and with the next restore action: 1, 0 at the end, -1.
    int readGroup(Execution& run, Group& group);
    // The group restores one file whose buckets exceed a batch.
    bool streamed(const Group& group) const;
    // Restores the group's file while its buckets download (Stream).
    bool runStreamed(Execution& run, const Group& group);
    // Requests the stream's next batch, `wanted` first when it is not -1.
    bool requestStreamBatch(int wanted);
    bool awaitStreamBatch();
    // Removes buckets whose data the file has left, in that order, until a
    // batch more keeps within kStreamBuckets (`wanted` stays).
    void makeRoom(int wanted);
    bool bucketInCache(int id) const;
    // One record read: a download for the batch or an action for later.
    bool takeRecord(Execution& run, int action, const std::string& file, const std::string& dest);
    // Sends the batch's downloads once it is full (or at the end), runs the
    // actions of the batch before and awaits the downloads.
    bool runBatch(bool final, Execution& run);
    bool runActions(const std::list<Action>& actions, Execution& run);
    // Looks up the records of the next restore actions from `from` on at
    // once; returns how many restore actions the run covers.
    size_t prefetchRecords(std::list<Action>::const_iterator from, std::list<Action>::const_iterator end);
    bool restoreAction(int action, const std::string& file, const std::string& dest, const RestoreParameter& param,
                       Reader& reader, FileDB& meta);
    // Tells the progress sink when the actions reach another share.
    bool enterShare(const IMG_LOCAL_DB_INFO& db);
    void endShare(bool ok);
    bool cancelled();
    // The buckets no later file needs once this one is restored.
    bool readReleased(const IMG_LOCAL_DB_INFO& db, const std::string& path, Reader& reader, std::set<int>& released);
    // Released buckets leave the cache, but the last kReleasedBucketsKept.
    bool releaseBuckets(const std::set<int>& released);
    bool removeBucket(int id);
    // A restored folder's metadata waits in the folder-metadata file; a
    // file's or a link's is applied now.
    bool deferFolderMeta(const std::string& path, const std::string& dest, const IMG_LOCAL_DB_INFO& db, bool metaData,
                         FileDB& meta);
    struct DeferredFolder;
    bool applyFolderAttributes(const DeferredFolder& folder);
    bool applyFileMeta(const std::string& path, const std::string& dest, const IMG_LOCAL_DB_INFO& db,
                       const FILE_INFO& record, bool metaData);

    RestoreController& session_;
    CloudRestoreSession& worker_;
    cloud_restore_util& cloud_;
    // Buckets released by the schedule but still in the restore cache.
    LRUCache bucketCache_;
    // Parents scheduled by the count walk whose indexes the worker fetches.
    std::list<CloudDownloadFileIndexInfo> parentIndexes_;
    // While a file larger than a batch restores.
    std::unique_ptr<Stream> stream_;
};

}  // namespace Protocol
