#pragma once
// The restore controller of an image on a disk the desktop can reach: folder
// listings and entry records from the version's file lists, file data from the
// chunk pool through the server helper. Each chunk is made whole, decrypted
// when the target is encrypted, decompressed when its bucket is compressed,
// and verified before any of its bytes reach the writer: the stored length its
// bucket index records, the original length, and the MD5 of its original bytes.
// A chunk that fails is damaged data (ST_DETECT_BAD naming the entry), and the
// entry is never committed under its final name.
//
// A regular file small enough to be held whole is read on the restore's own
// thread and finished (verified, written, committed, timed) by a helper
// thread of the writer pool (restore_writer_pool.h) while the next entries are
// read; larger files stream through this thread in batches of whole chunks,
// read a bucket's run at a time, while helper threads verify and write the
// batch before.
//
// Names are encrypted in an encrypted target's file lists: paths going in are
// encrypted component by component, names coming out are decrypted.

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ovrededup/protocol/restore_controller.h"
#include "ovrededup/protocol/server_helper.h"
#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/restore_writer_pool.h"

namespace Protocol {

class LocalRestoreController : public RestoreController {
public:
    // The size of one read of an entry's stored data.
    static constexpr int READ_BUFFER_SIZE = 0x10000;

    LocalRestoreController();
    ~LocalRestoreController() override;

    // Polls the event loop once so that a pending cancel is taken; true when
    // the restore is cancelled (or the loop cannot run).
    bool IsCanceled();

    ServerHelper& GetImage() { return image; }

protected:
    bool InitHost(const void* host) override;
    bool BeforeBegin() override;
    bool BeforeEnd(Header_Result result) override;
    void DoSafeTerminate(_tag_terminate_flag flag) override;
    bool GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& path, std::list<FileBrowseInfo>& out) override;
    bool GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FileBrowseInfo& out) override;
    bool GetDetailFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FILE_INFO& record) override;
    void PrefetchRecords(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths) override;
    bool GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                IMG_OVERWRITE_OPT option, FILE_INFO& record, bool& skipped, tr1_restore_callback cb,
                                bool& noTraverse) override;
    bool TakeQueuedEntries(bool wait) override;
    void DropQueuedEntries() override;

private:
    bool isEncrypted() const { return context.task.isDataEnc(); }
    // One turn of the event loop, at most every few milliseconds; true when
    // the restore must stop.
    bool pollCancel(const char* what, const std::string& a, const std::string& b);
    // When the loop was last looked at: files of a few KiB come faster than
    // a cancel needs noticing, so it is looked at every few milliseconds.
    std::chrono::steady_clock::time_point lastPoll_;
    // The engine's recorded error as the session's result and detail. Damage
    // that names a file of the target also names the entry being restored
    // (share and path) when there is one.
    void recordImageError(const IMG_LOCAL_DB_INFO* db = nullptr, const std::string& path = std::string());
    // The record holds damage of the target (error 8).
    static bool damageRecorded();
    // Damaged data found here: recorded in the engine's record with the
    // entry's share and path, then as the session's result.
    void recordDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path);
    bool encryptPath(std::string& path);
    // The stored form of a path: from the prefetched batch, or encrypted now.
    bool storedPath(const std::string& path, std::string& stored);
    static void fillRow(const BROWSE_INFO& entry, const std::string& name, FileBrowseInfo& row);

    // The steps of GetAndApplyRestoreData over the entry's state.
    struct EntryRestore;
    // Where the reading of an entry stands after a step: more data to read,
    // all of it read (or none to read), failed, or cancelled.
    enum class EntryStep { More, Read, Failed, Cancelled };
    // Looks the entry up, opens its destination and reads its data, polling
    // for a cancel before each read.
    EntryStep readEntry(EntryRestore& entry);
    // The entry's record, then its destination opened here unless the entry
    // goes to the writer pool.
    EntryStep startEntry(EntryRestore& entry);
    // The entry's record from the version; a file or link with bytes but no
    // stored data is damage.
    bool lookUpEntry(EntryRestore& entry);
    // Opens the destination item; Read when it was skipped or is a folder,
    // which get no data.
    EntryStep openDest(EntryRestore& entry);
    // One read of the entry's stored data, its whole chunks handed on.
    EntryStep readNext(EntryRestore& entry);
    bool applyRead(EntryRestore& entry, long long count);
    // The next run of whole chunks of an entry read here, handed on as a batch.
    EntryStep readRun(EntryRestore& entry);
    // Unwraps the keys the latest read brought, once helper threads are done
    // with the key map.
    bool takeKeys(const IMG_LOCAL_DB_INFO& db, const std::string& path, Header_Result& failure);
    // The entry's data must end on a chunk boundary; an entry written here
    // gets its last batch written.
    bool endEntryData(EntryRestore& entry);
    // The one way out of a failed entry: nothing of it is committed and
    // nothing gathered for it stays.
    bool abandonEntry(EntryRestore& entry);
    void clearGathered();

    // Queues every chunk that ends in the buffer's first `count` bytes for
    // verification; the bytes after the last boundary start a chunk that a
    // later read ends.
    bool applyChunks(const IMG_LOCAL_DB_INFO& db, const std::string& path, long long count,
                     const std::list<CHUNK_RESTORE_INFO>& chunks, tr1_restore_callback& cb, Header_Result& failure);
    // Hands the gathered chunks to a helper thread that decrypts, decompresses
    // and verifies them (on several threads for a large batch) and writes them
    // in order through the controller's writer, while the next batch is read.
    // The batch before it is joined first.
    bool processBatch(const IMG_LOCAL_DB_INFO& db, const std::string& path, tr1_restore_callback& cb,
                      Header_Result& failure);
    // Waits for the batch in flight and takes its progress; its failure
    // becomes the session's. The writer is the caller's again afterwards.
    bool joinBatch(const IMG_LOCAL_DB_INFO& db, const std::string& path, Header_Result& failure);
    // The same when the entry fails anyway: the outcome is not looked at.
    void settleBatch();

    // Whether the entry about to be read goes to the writer pool.
    bool canQueue(const FILE_INFO& record, IMG_OVERWRITE_OPT option) const;
    // Hands the entry's gathered chunks to the writer pool.
    void queueEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                    const FILE_INFO& record, IMG_OVERWRITE_OPT option);

    bool hostReady = false;
    IMG_LOCAL_DB_INFO lastDb;
    std::string lastPath;
    ServerHelper image;

    std::vector<char> readBuffer_;
    // The stored bytes of a chunk that spans reads.
    std::string accumulator_;
    // Whole chunks waiting for verification, and their stored bytes.
    std::vector<QueuedChunk> batch_;
    std::string batchBytes_;
    struct InflightBatch;
    std::unique_ptr<InflightBatch> inflight_;
    std::list<CHUNK_RESTORE_INFO> chunkList_;
    std::vector<CHUNK_RESTORE_INFO> runChunks_;
    // Where the next batch of a regular file read in runs starts in the
    // file; -1 when batches are written in order.
    long long runFileOffset_ = -1;
    // The entry being read is gathered whole for the writer pool.
    bool queuingEntry_ = false;
    std::unique_ptr<RestoreWriterPool> writers_;
    // Small files read but not handed over yet: they go in groups, one
    // wake-up of the writer pool each, and their stored bytes.
    std::vector<RestoreWriterPool::Job> handOver_;
    size_t handOverBytes_ = 0;
    void handOverJobs();
    std::vector<RestoreWriterPool::Outcome> outcomes_;
    // The stored paths of the batch PrefetchRecords looked up last, by path.
    std::unordered_map<std::string, std::string> storedPaths_;
    std::list<RSA_ENC_VKEY> keyList_;
};

// Loads target and version for a restore: ST_DB_NOT_PREPARED when the target
// does not load, ST_VERSION_NOT_COMPLETE for a version whose backup did not
// complete, otherwise the version load's own result.
bool PrepareToRestore(ServerHelper& image, const std::string& repoPath, const std::string& targetId, int versionId,
                      Header_Result& result);

}  // namespace Protocol
