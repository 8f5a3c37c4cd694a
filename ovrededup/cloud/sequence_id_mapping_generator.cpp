/*
 * Works out under which sequence-suffixed object each wanted image file is to be fetched, for a
 * remote image and for one kept on local disk. SeqIDMappingGenerator takes calls in order: init,
 * then startSchedule, which empties the VirtualDir set and loads the version when asked. Next come
 * the addFile calls, which fill the set folder by folder. Last is endSchedule, which lists each
 * remote folder once and writes the highest committed seq of each wanted name into a SeqIDMapping.
 * SequenceIdMapCache reads a local folder with readdir instead and keeps the parsed listings of
 * the last eight folders in a SeqIdLRUCache. makeLocalSeqIdQuery wraps one such cache in a
 * SeqIdQueryFunc.
 */
#include "ovrededup/cloud/sequence_id_mapping_generator.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// How many folder listings a SequenceIdMapCache keeps before it drops the least recently used one.
const int kFolderCapacity = 8;

struct DirCloser {
    void operator()(DIR* dir) const
    {
        if (dir) {
            closedir(dir);
        }
    }
};

// Decimal digits only; too many of them saturate, which is above any committed id.
long long seqValue(const std::string& digits)
{
    // strtoll sets errno only on overflow, so errno is cleared first; "007" gives 7, while a run
    // of digits too long for long long gives ERANGE and thus LLONG_MAX, which every committed-id
    // comparison then skips.
    errno = 0;
    long long v = strtoll(digits.c_str(), nullptr, 10);
    return errno == ERANGE ? LLONG_MAX : v;
}

std::string seqPath(const std::string& folder, const std::string& name, const std::string& seqText)
{
    std::string real;
    // The stored text is used rather than the number, so a name kept as "007" yields
    // folder/name.007, the file actually on disk, not folder/name.7.
    SeqIDMapping::appendSeqID(OVRE::Backup::Path::join(folder, name), seqText, real);
    return real;
}

// Every name of a local folder with its highest sequence id not above the
// committed one.
void readCommittedSeqIds(DIR* dir, long long committedSeqId, SeqIdFolderMap& listing)
{
    // Names that do not parse as base.digits, and names whose seq is above the committed id, are
    // skipped. For a.3, a.5 and a.9 with committed id 6, a ends up as {5, "5"}. The cast to int
    // cannot overflow, since the value is at most the committed id, which comes from an int. Equal
    // values, such as "7" and "007", keep whichever readdir returned first.
    while (struct dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") {
            continue;
        }
        std::string base;
        std::string seq;
        if (!SeqIDMapping::parseSeqID(entryName, base, seq)) {
            continue;
        }
        const long long value = seqValue(seq);
        if (value > committedSeqId) {
            continue;
        }
        auto it = listing.find(base);
        if (it == listing.end()) {
            listing.emplace(base, SeqIdFolderEntry{static_cast<int>(value), seq});
        } else if (it->second.value < value) {
            it->second = SeqIdFolderEntry{static_cast<int>(value), seq};
        }
    }
}

}  // namespace

// The context fields are copied before any check, so they stay set even when init fails. The
// transfer, path and virtual-dir inits then run in this order, and the first failure stops the
// rest.
bool SeqIDMappingGenerator::init(const CLOUD_CONTEXT& ctx, const std::string& folder)
{
    agent_ = ctx.agent;
    repository_ = ctx.repository;
    task_ = ctx.task;
    repoPath_ = ctx.repoPath;
    targetId_ = ctx.targetId;
    targetName_ = ctx.targetName;
    taskId_ = ctx.taskId;
    debugLevel_ = ctx.debugLevel;
    if (!Utils::checkCloudCtx(ctx)) {
        CLOUD_ERR("Parameter error");
        return false;
    }
    if (!transfer_.init(ctx)) {
        CLOUD_ERR("failed to init file transfer [%s]", repoPath_.c_str());
        return false;
    }
    if (!path_.init(Utils::Path::ToPathContext(ctx))) {
        CLOUD_ERR("failed to init path [%s]", repoPath_.c_str());
        return false;
    }
    return vdir_.init(folder, debugLevel_);
}

bool SeqIDMappingGenerator::startSchedule(int versionId)
{
    // An unencrypted schedule with an empty BrowseKey.
    return startSchedule(versionId, false, BrowseKey());
}

bool SeqIDMappingGenerator::startSchedule(int versionId, bool encrypted, const BrowseKey& key)
{
    // The missing-file state belongs to one schedule and is cleared here, before anything can
    // fail.
    missing_ = false;
    firstMissing_.clear();
    if (versionId > 0) {
        // A version id above 0 needs a VersionLackQuery set beforehand; without one the schedule
        // fails here.
        if (!version_ || version_->load(repoPath_, targetId_, versionId, encrypted) < 0) {
            CLOUD_ERR("Error: failed to load version db [%s], [%s], ver_id:[%d]", repoPath_.c_str(),
                      targetId_.c_str(), versionId);
            return false;
        }
    }
    // The previous set is removed and a fresh one opened, so each schedule starts with no wanted
    // files.
    if (!vdir_.remove(false)) {
        CLOUD_ERR("failed to remove previous virtual dir");
        return false;
    }
    if (!vdir_.open()) {
        CLOUD_ERR("failed to open virtual dir");
        return false;
    }
    if (encrypted) {
        nameEncrypted_ = true;
        browseKey_ = key;
    }
    return true;
}

bool SeqIDMappingGenerator::addFile(const std::string& path)
{
    // The set groups names by folder, which lets endSchedule list each remote folder only once.
    const std::string folder = OVRE::Backup::Path::dirname(path);
    const std::string name = OVRE::Backup::Path::basename(path);
    if (!vdir_.addPath(folder, name)) {
        CLOUD_ERR("virtual dir ==> add file [%s] file: [%s] failed", folder.c_str(), name.c_str());
        return false;
    }
    return true;
}

bool SeqIDMappingGenerator::addRelativePaths(const std::list<std::string>& paths)
{
    for (const std::string& absolute : paths) {
        // version_ is not checked here; this is reached only through addFile(entry, path), which
        // has already checked it.
        if (!addFile(version_->getTargetRelativePath(absolute))) {
            CLOUD_ERR("Failed to add trg relative path [%s]", absolute.c_str());
            return false;
        }
    }
    return true;
}

bool SeqIDMappingGenerator::addBuckets(const std::set<int>& ids, const std::string& shareName,
                                       const std::string& path)
{
    for (int id : ids) {
        // A negative bucket id fails the whole call, even when earlier ids have already been
        // added.
        if (id < 0) {
            CLOUD_ERR("Failed to get bucket file [%d]", id);
            return false;
        }
        const std::string bucket = BucketRelPath(id);
        if (debugLevel_ >= 0) {
            CLOUD_ERR("Add bucket ==> share name:[%s], relative path:[%s], bucket_path:[%s], bucket_id:[%d]",
                      shareName.c_str(), path.c_str(), bucket.c_str(), id);
        }
        // Every bucket needs both of its files, the data and the index, so each one adds two
        // wanted paths.
        for (const std::string& suffix : {STR_IMG_BUCKET_DATA_POSTFIX, STR_IMG_BUCKET_INDEX_POSTFIX}) {
            if (!addFile(bucket + suffix)) {
                CLOUD_ERR("Failed to add trg relative path [%s]", (bucket + suffix).c_str());
                return false;
            }
        }
    }
    return true;
}

bool SeqIDMappingGenerator::addFile(const IMG_LOCAL_DB_INFO& entry, const std::string& path)
{
    const std::string shareName = entry.share.getName();
    if (!version_) {
        CLOUD_ERR("failed to open  version db for bucket fetching [%s]([%s])", path.c_str(), shareName.c_str());
        return false;
    }
    // The version's file list stores encrypted names.
    std::string queryPath = path;
    // Only the query path is encrypted; the names logged and added stay the plain ones.
    if (nameEncrypted_ && !browseKey_.encryptPath(queryPath)) {
        CLOUD_ERR("failed to encrypt file name [%s]", path.c_str());
        return false;
    }
    int cursor = -1;
    int kind = -1;
    // kind reports how the file is stored. cursor is carried only through the bucket walk; the
    // pool-file walk does not use it.
    if (version_->prepareDataRestoreLackQuery(entry, queryPath, lackQueryBatch_, cursor, kind) < 0) {
        CLOUD_ERR("failed to open  version db for bucket fetching [%s]([%s])", path.c_str(), shareName.c_str());
        return false;
    }
    if (kind == VersionLackQuery::LACK_POOL_FILE) {
        while (true) {
            std::list<std::string> files;
            std::list<std::string> more;
            // Each call yields one batch; the `more` paths of the last call are still added before
            // the empty check ends the walk.
            if (version_->getDataRestoreLackFile(files, more) < 0) {
                CLOUD_ERR("failed to read file");
                return false;
            }
            if (!addRelativePaths(files) || !addRelativePaths(more)) {
                return false;
            }
            if (files.empty()) {
                return true;
            }
        }
    }
    // Any kind other than the two known ones fails without a log line.
    if (kind != VersionLackQuery::LACK_BUCKET) {
        return false;
    }
    while (true) {
        std::set<int> ids;
        std::list<std::string> paths;
        if (version_->getDataRestoreLackBucket(ids, cursor, paths) < 0) {
            CLOUD_ERR("failed to read bucket [%s]([%s])", path.c_str(), shareName.c_str());
            return false;
        }
        if (!addBuckets(ids, shareName, path) || !addRelativePaths(paths)) {
            return false;
        }
        // An empty id set marks the end of the walk; the paths returned with that last batch have
        // already been added.
        if (ids.empty()) {
            return true;
        }
    }
}

std::string SeqIDMappingGenerator::latestCommittedSeq(const std::list<OVRE::Backup::FileInfo>& listing,
                                                      const std::string& wanted, int committedSeqId) const
{
    // Checks run per entry as parse, committed limit, name match, then newer-than-best, so ties
    // keep the first entry listed. For listing a.3, a.12 and b.4, committed id 10 and wanted a,
    // the result is "3", because 12 is above the committed id.
    std::string best;
    long long bestValue = -1;
    for (const OVRE::Backup::FileInfo& entry : listing) {
        std::string name;
        std::string seq;
        if (!SeqIDMapping::parseSeqID(entry.getRelativePath(), name, seq)) {
            continue;
        }
        const long long value = seqValue(seq);
        if (value > committedSeqId) {
            if (debugLevel_ >= 0) {
                CLOUD_ERR("file [%s][%lld] is in not in commited state, skip it", name.c_str(), value);
            }
            continue;
        }
        if (name != wanted) {
            continue;
        }
        if (!best.empty() && bestValue >= value) {
            if (debugLevel_ >= 0) {
                CLOUD_ERR("file [%s][%lld] is not max seq id, skip it", name.c_str(), value);
            }
            continue;
        }
        best = seq;
        bestValue = value;
    }
    return best;
}

// The listing of one remote folder, walked once per wanted name.
bool SeqIDMappingGenerator::resolveFolder(const std::string& folder, int committedSeqId, SeqIDMapping& mapping)
{
    // The remote folder is the target id joined with the target-relative folder.
    const std::string remote = path_.getCloudPath(folder);
    if (remote.empty()) {
        CLOUD_ERR("failed to get cloud path by [%s]", folder.c_str());
        return false;
    }
    std::list<OVRE::Backup::FileInfo> listing;
    // Listed once per folder; latestCommittedSeq then scans this one list for every wanted name in
    // it.
    const Result listed = transfer_.listDir(remote, listing);
    // A folder the cloud holds nothing in lists as not found: what is wanted
    // there is missing.
    if (!listed && !listed.remoteNotFound()) {
        CLOUD_ERR("failed to list files under dir [%s]", remote.c_str());
        return false;
    }
    // The wanted names of this folder are walked from the set; only the end of the walk closes it,
    // and every error return leaves it open.
    if (!vdir_.openDir(folder)) {
        CLOUD_ERR("failed to start read child of dir [%s]", folder.c_str());
        return false;
    }
    while (true) {
        std::string wanted;
        bool hasRow = false;
        if (!vdir_.readDir(wanted, hasRow)) {
            CLOUD_ERR("failed to read child");
            return false;
        }
        if (!hasRow) {
            if (!vdir_.closeDir()) {
                CLOUD_ERR("failed to end read child of dir");
                return false;
            }
            return true;
        }
        const std::string best = latestCommittedSeq(listing, wanted, committedSeqId);
        if (best.empty()) {
            CLOUD_ERR("BUG: file [%s]'s pattern is not correct or not found on the cloud", wanted.c_str());
            // The image names a file the cloud does not hold: damaged data.
            const std::string file = OVRE::Backup::Path::join(folder, wanted);
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, file);
            // Only the first missing file is kept; the walk goes on so that every missing file
            // gets named as damaged.
            if (!missing_) {
                firstMissing_ = file;
            }
            missing_ = true;
            continue;
        }
        std::string existing;
        // add writes only when the stored seq id differs; the previous value returned in existing
        // is not used here.
        if (!mapping.add(OVRE::Backup::Path::join(folder, wanted), best, existing)) {
            CLOUD_ERR("failed to add seq_id [%s] for dir [%s], file [%s]", best.c_str(), folder.c_str(),
                      wanted.c_str());
            return false;
        }
    }
}

bool SeqIDMappingGenerator::endSchedule(int committedSeqId, SeqIDMapping& mapping, VirtualDir** set)
{
    // Closing ends the adding phase; the set is reopened below for reading.
    if (!vdir_.close()) {
        CLOUD_ERR("failed to close virtual dir");
        return false;
    }
    bool done = false;
    // Without the mapping or the set open, done stays false and the cleanup below still runs.
    if (!mapping.open(true)) {
        CLOUD_ERR("failed to open sequence mapping table");
    } else if (!vdir_.open()) {
        CLOUD_ERR("failed to open vidr");
    } else {
        while (true) {
            std::string folder;
            bool hasRow = false;
            if (!vdir_.enumDir(folder, hasRow)) {
                CLOUD_ERR("failed to enum parent dir");
                break;
            }
            if (!hasRow) {
                done = true;
                break;
            }
            if (!resolveFolder(folder, committedSeqId, mapping)) {
                break;
            }
        }
    }
    bool ok = done;
    // closeDir, close and mapping.close run on every path, whatever ended the walk, and each
    // failure clears ok.
    if (!vdir_.closeDir()) {
        CLOUD_ERR("failed to end read child of dir");
        ok = false;
    }
    if (!vdir_.close()) {
        CLOUD_ERR("failed to close virtual dir");
        ok = false;
    }
    if (!mapping.close()) {
        CLOUD_ERR("failed to close seq-id mapping");
        ok = false;
    }
    ok = ok && !missing_;
    if (!ok) {
        CLOUD_ERR("failed to generate seq id");
    }
    // When the walk finished but files were missing, the set is still handed out and false is
    // returned. Every other failure returns before set is touched, and true comes back only when
    // nothing failed.
    if (!ok && !(done && missing_)) {
        return false;
    }
    if (set) {
        *set = &vdir_;
    }
    if (!ok) {
        return false;
    }
    return true;
}

std::shared_ptr<SeqIdFolderMap> SeqIdLRUCache::get(const std::string& folder)
{
    // A linear search; a hit is spliced to the back, the most recently used end, without copying
    // its listing.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == folder) {
            entries_.splice(entries_.end(), entries_, it);
            return entries_.back().second;
        }
    }
    return nullptr;
}

void SeqIdLRUCache::put(const std::string& folder, std::shared_ptr<SeqIdFolderMap> map)
{
    // At capacity the front, the least recently used entry, is dropped: with capacity 8, the ninth
    // put evicts the oldest.
    if (count_ >= capacity_ && !entries_.empty()) {
        entries_.pop_front();
        --count_;
    }
    entries_.emplace_back(folder, std::move(map));
    ++count_;
}

// Lookups are measured against this committed id, with room for kFolderCapacity folder listings.
SequenceIdMapCache::SequenceIdMapCache(int committedSeqId) : committedSeqId_(committedSeqId), cache_(kFolderCapacity)
{
}

int SequenceIdMapCache::getFileSeqID(const std::string& path, std::string& realPath, bool& notExist)
{
    // A committed id of 0 or below, or an empty path, fails with notExist left untouched.
    if (committedSeqId_ <= 0 || path.empty()) {
        CLOUD_ERR("BUG: bad parameter: [%d], [%s]", committedSeqId_, path.c_str());
        return -1;
    }
    const std::string name = OVRE::Backup::Path::basename(path);
    const std::string folder = OVRE::Backup::Path::dirname(path);

    std::shared_ptr<SeqIdFolderMap> cached = cache_.get(folder);
    // A hit answers without touching the disk.
    if (cached) {
        auto hit = cached->find(name);
        if (hit != cached->end()) {
            realPath = seqPath(folder, name, hit->second.text);
            return hit->second.value;
        }
    }

    // Not held, or held without the name: the writer may have added it since.
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        // errno still holds the opendir failure here; only a missing folder counts as notExist.
        if (errno == ENOENT) {
            notExist = true;
        } else {
            CLOUD_ERR("Error: opening dir for %s failed, errno=[%m]", path.c_str());
        }
        return -1;
    }
    auto listing = std::make_shared<SeqIdFolderMap>();
    readCommittedSeqIds(dir.get(), committedSeqId_, *listing);

    // A listing is cached only when it holds the name asked for, so a miss reads the folder again
    // next time.
    int result = -1;
    auto found = listing->find(name);
    if (found == listing->end()) {
        CLOUD_ERR("Error: failed to find seq_id for [%s]", path.c_str());
        notExist = true;
    } else {
        result = found->second.value;
        realPath = seqPath(folder, name, found->second.text);
        cache_.put(folder, listing);
    }
    // The directory is released from the unique_ptr so that closedir's result can be checked; a
    // close failure turns even a found id into -1, with realPath already set.
    if (closedir(dir.release()) != 0) {
        CLOUD_ERR("failed to closeDir[%s], errno=[%m]", path.c_str());
        return -1;
    }
    return result;
}

SeqIdQueryFunc makeLocalSeqIdQuery(const std::string& repoPath, const std::string& targetId)
{
    // The committed id is read once, here; every copy of the returned function shares this one
    // cache.
    auto cache = std::make_shared<SequenceIdMapCache>(getLocalCommitedSeqId(repoPath, targetId));
    return [cache](const std::string& path, std::string& realPath, bool& notExist) {
        return cache->getFileSeqID(path, realPath, notExist);
    };
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
