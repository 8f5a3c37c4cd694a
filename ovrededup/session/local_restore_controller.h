#pragma once
// The one concrete restore controller, for local and cloud targets alike
// (the "Local" is the name's, not a limit): it reads an image on a disk the
// desktop can reach, which for a cloud target is the target's cache image with
// the buckets the download worker puts into the restore cache
// (cloud_restore_session.h). Folder listings and entry records come from the
// version's file lists, file data from the chunk pool through the server
// helper. Each chunk is made whole, decrypted
// when the target is encrypted, decompressed when its bucket is compressed,
// and verified before any of its bytes reach the writer: the stored length its
// bucket index records, the original length, and the MD5 of its original bytes.
// A chunk that fails is damaged data (ST_DETECT_BAD naming the entry), and the
// entry is never committed under its final name.
//
// What to read in which order is the entry read plan's (entry_read_plan.h,
// chunk_run_plan.h, placed_read_plan.h); the reading, verifying and writing
// is the executor's (entry_read_executor.h): a regular file small enough to
// be held whole has its chunks looked up on the restore's own thread and is
// read and finished by a helper thread of the writer pool, in groups sorted by
// bucket, while the next entries are looked up; larger files stream through
// this thread in batches of whole chunks, read a bucket's run at a time,
// while helper threads verify and write the batch before. This class looks
// entries up, opens their destinations and turns what failed into results.
//
// Listings and records, with an encrypted target's names, come through
// local_version_entries.h.

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ovrededup/restore/entry_read_executor.h"
#include "ovrededup/restore/restore_writer_pool.h"
#include "ovrededup/session/local_version_entries.h"
#include "ovrededup/session/restore_controller.h"
#include "ovrededup/session/server_helper.h"
#include "ovrededup/session/version_data_source.h"

namespace Protocol {

class LocalRestoreController : public RestoreController {
public:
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
    void PrefetchRecords(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths) override
    {
        entries_.prefetch(db, paths);
    }
    bool GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                IMG_OVERWRITE_OPT option, FILE_INFO& record, bool& skipped, tr1_restore_callback cb,
                                bool& noTraverse) override;
    bool TakeQueuedEntries(bool wait) override;
    void DropQueuedEntries() override { reader_.dropAll(); }
    bool FindUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed, uint64_t& count,
                       std::vector<ImgVersionListDb::UnreachedRow>& first) override;
    void RecordListDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path, const char* what) override;
    void RecordImageError(const IMG_LOCAL_DB_INFO& db, const std::string& path) override
    {
        recordImageError(&db, path);
    }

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
    // Damaged data found here: recorded in the engine's record with the
    // entry's share and path, then as the session's result.
    void recordDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path);
    // A lookup of the version's entries as the session's result: true when it
    // found what it looked for.
    bool lookedUp(LocalVersionEntries::Lookup lookup, const IMG_LOCAL_DB_INFO& db, const std::string& path);

    // The steps of GetAndApplyRestoreData over the entry's state. The
    // executor reads and writes the entry's data as its plan says; these
    // steps look the entry up, open its destination and record what failed.
    // One entry on its way: the caller's arguments and where its destination
    // item stands.
    struct EntryRestore {
        const IMG_LOCAL_DB_INFO& db;
        const std::string& path;
        const std::string& dest;
        IMG_OVERWRITE_OPT option;
        FILE_INFO& record;
        bool& skipped;
        tr1_restore_callback& cb;
        bool& noTraverse;
        // The destination item is open through the callbacks.
        bool opened = false;
        // The entry's data is gathered whole for the writer pool.
        bool queuing = false;
    };
    // Where the reading of an entry stands after a step: more data to read,
    // all of it read (or none to read), failed, or cancelled.
    enum class EntryStep { More, Read, Failed, Cancelled };
    // Looks the entry up, opens its destination and reads its data, polling
    // for a cancel before each read.
    EntryStep readEntry(EntryRestore& entry);
    // The entry's record, then its destination opened here unless the entry
    // goes to the writer pool.
    EntryStep startEntry(EntryRestore& entry);
    // Bytes written into the destination, counted once.
    void addProgress(unsigned long long bytes);
    // The entry's record from the version; a file or link with bytes but no
    // stored data is damage.
    bool lookUpEntry(EntryRestore& entry);
    // Opens the destination item; Read when it was skipped or is a folder,
    // which get no data.
    EntryStep openDest(EntryRestore& entry);
    // One read of the entry's data by the executor.
    EntryStep readNext(EntryRestore& entry);
    bool endEntryData(EntryRestore& entry);
    // The one way out of a failed entry: nothing of it is committed and
    // nothing gathered for it stays.
    bool abandonEntry(EntryRestore& entry);
    // The executor's failure as the session's result.
    void recordFailure(const EntryRestore& entry, const EntryReadExecutor::Failure& failure);
    // Hands the entry's gathered chunks to the writer pool.
    void queueEntry(const EntryRestore& entry);
    // One finished file of the writer pool; false when the restore must stop.
    bool takeOutcome(const RestoreWriterPool::Outcome& done);

    bool hostReady = false;
    ServerHelper image;
    LocalVersionEntries entries_;
    // Made once the version is loaded.
    std::unique_ptr<VersionDataSource> source_;
    EntryReadExecutor reader_;
};

}  // namespace Protocol
