/*
 * Resolves bucket and counter paths from ids, opens a target's chunk index, and keeps recently
 * used buckets open, each as an index reader plus a data-file descriptor. Load must run before any
 * read; FreeAll and the destructor close the chunk index and every open bucket, and saveSetting
 * closes the buckets so the next read opens them under the new setting. openBuckets is ordered
 * most recently used first, and its front is the open bucket while openBucketId names it.
 * useBucket reuses a kept bucket only if stat stamps of both its files still match; otherwise it
 * reopens the bucket. The setting's bucketGate, when present, must allow each open and is told
 * about each read.
 */
#include "ovrededup/restore/pool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/index/file_index.h"

using OVRE::Backup::UniqueFd;
using OVRE::Backup::Path::join;

namespace {

const char kBucketIdCounterName[] = "bucketID.counter";
// Passed to SubIdxSizeParse together with the chunk-index path; Load accepts only a result from 0
// to INT_MAX, then hands it to chunkIndex.open as an int.
const long long kChunkIndexPartSize = 8388608;
// Chunk-index open option used only for IMG_REPO_MIRROR repositories; every other type passes 0.
const int kMirrorChunkIndexOption = 5;
// What a freshly opened bucket asks the disk to read ahead: a whole bucket of
// the usual size, bounded for targets written with larger ones.
const off_t kBucketReadAhead = 8 << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Paths

int Pool::BucketRelativePathGet(int id, std::string& out)
{
    // out is left untouched when the id gives no path.
    const std::string path = BucketRelPath(id);
    if (path.empty()) {
        return -1;
    }
    out = path;
    return 0;
}

// Without an isolated folder both paths are the same; with one, only the leading
// {repo}/{target}/Pool part is replaced and the level folders are kept.
int Pool::BucketRelativePathGet(int id, const std::string& isolateFolder, BucketPathInfo& info)
{
    const std::string levels = BucketLevelsPath(id);
    if (levels.empty()) {
        return -1;
    }
    info.relativePath = join(RepoPoolPath(), levels);
    info.isolatePath = isolateFolder.empty() ? info.relativePath : join(isolateFolder, levels);
    return 0;
}

// The isolated folder replaces the repo pool path as a whole, so repoPath and targetId are only
// validated in that case and not joined in.
int Pool::BucketPathGet(const std::string& repoPath, const std::string& targetId, int id,
                        const std::string& isolateFolder, std::string& out)
{
    if (id < 0 || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Error: invalid input %s:%s:%d", repoPath.c_str(), targetId.c_str(), id);
        return -1;
    }
    const std::string base = isolateFolder.empty() ? RepoPoolPath(repoPath, targetId) : isolateFolder;
    if (base.empty()) {
        IMGERR(0, "Error: invalid input %s:%s:%d", repoPath.c_str(), targetId.c_str(), id);
        return -1;
    }
    out = join(base, BucketLevelsPath(id));
    return 0;
}

int Pool::BucketPathGet(int id, std::string& out) const
{
    return BucketPathGet(repoPath, targetId, id, setting.isolateBucketFolder, out);
}

// isIndex is set as soon as the suffix matches, even if the function later returns -1. ".index" is
// tested before ".bucket".
int Pool::BucketPathParse(const std::string& path, bool& isIndex, int& id)
{
    std::string suffix;
    if (StrTailCmp(path.c_str(), STR_IMG_BUCKET_INDEX_POSTFIX.c_str()) == 0) {
        isIndex = true;
        suffix = STR_IMG_BUCKET_INDEX_POSTFIX;
    } else if (StrTailCmp(path.c_str(), STR_IMG_BUCKET_DATA_POSTFIX.c_str()) == 0) {
        isIndex = false;
        suffix = STR_IMG_BUCKET_DATA_POSTFIX;
    } else {
        return -1;
    }
    std::vector<std::string> parts;
    if (!OVRE::Backup::Path::split(path, parts)) {
        IMGERR(0, "failed to split path[%s]", path.c_str());
        return -1;
    }
    // Two level folders and the file name are needed; shorter paths are rejected.
    if (parts.size() < 3) {
        return -1;
    }
    const std::string& x = parts[parts.size() - 3];
    const std::string& y = parts[parts.size() - 2];
    // Example: ".../3/5/7.index" gives (3<<21) + (5<<11) + 7 = 6291456 + 10240 + 7 = 6301703. No
    // component is range-checked, so an oversized folder number spills into the higher bits.
    const std::string z = parts.back().substr(0, parts.back().size() - suffix.size());
    // Any decimal texts give the arithmetic result, in 32-bit wrap-around.
    unsigned int value = (static_cast<unsigned int>(StrToInt(x)) << 21) +
                         (static_cast<unsigned int>(StrToInt(y)) << 11) + static_cast<unsigned int>(StrToInt(z));
    id = static_cast<int>(value);
    return 0;
}

std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), ChunkIndexPath());
}

std::string BucketIdCounterPath()
{
    return join(RepoPoolPath(), kBucketIdCounterName);
}

std::string BucketIdCounterPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), BucketIdCounterPath());
}

// ---------------------------------------------------------------------------
// Object life

Pool::Pool() = default;

Pool::~Pool()
{
    FreeAll();
}

// The order matters: FreeAll runs before new state is stored, so a reload never leaves the buckets
// of the previous target open. Every failure goes through failed(), which clears repoPath and
// targetId and closes everything.
int Pool::Load(const std::string& repo, const std::string& target, IMG_REPO_MIRROR_TYPE mirrorType,
               const TargetEnc& enc, const std::shared_ptr<ImgGuard::FileHook>& hook, bool restore, bool skip)
{
    auto failed = [this]() {
        repoPath.clear();
        targetId.clear();
        FreeAll();
        return -1;
    };
    if (FreeAll() != 0) {
        return failed();
    }
    repoPath = repo;
    PathStrip(repoPath);
    targetId = target;
    restoreOnly = restore;
    skipChunkIndex = skip;
    // Only a restore-only pool may run without a hook, because a write-mode chunk index needs one.
    if (!restoreOnly && !hook) {
        IMGERR(0, "Error: write action without FileHook");
        return failed();
    }
    fileHook = hook;
    // With skipChunkIndex no chunk index is opened, so the chunk-index queries have nothing to
    // read.
    if (skipChunkIndex) {
        dataEnc = enc.dataEnc;
        return 0;
    }
    ImgGuard::ChunkIndex key(ImgGuard::WHOLE_INDEX);
    long long partSize = FileIndex<std::string>::SubIdxSizeParse(repoPath, targetId,
                                                                 ChunkIndexPath(repoPath, targetId),
                                                                 kChunkIndexPartSize);
    if (partSize < 0 || partSize > INT_MAX ||
        chunkIndex.open(repoPath, targetId, key, static_cast<int>(partSize),
                        mirrorType == IMG_REPO_MIRROR ? kMirrorChunkIndexOption : 0,
                        restoreOnly ? ChunkIndexAdapter::MODE_READ : ChunkIndexAdapter::MODE_WRITE, fileHook) != 0) {
        IMGERR(0, "Error: opening chunk-index failed");
        return failed();
    }
    dataEnc = enc.dataEnc;
    return 0;
}

// Clears targetId but keeps repoPath. If the chunk index fails to close it returns -1 at once,
// leaving dataEnc unchanged. Otherwise it returns the result of closeBuckets.
int Pool::FreeAll()
{
    forgetChunkRefs();
    targetId.clear();
    restoreOnly = false;
    skipChunkIndex = false;
    const int closed = closeBuckets();
    if (chunkIndex.close() != 0) {
        IMGERR(0, "Error: closing chunk-index failed");
        return -1;
    }
    dataEnc = false;
    return closed;
}

// The setting is copied before the buckets close, and the result of closeBuckets is ignored.
void Pool::saveSetting(const ImgVersionSetting& s)
{
    setting = s;
    forgetChunkRefs();
    chunkIndex.saveSetting(s);
    // Open buckets may stand in another folder or under another path mapping.
    closeBuckets();
}

bool Pool::isSupportChunkIndexIntraCite() const
{
    return chunkIndex.version() == ChunkIndexAdapter::VERSION_10;
}

// ---------------------------------------------------------------------------
// Buckets

int Pool::BucketIndexGet(int id, ImgGuard::BucketIndex& key) const
{
    // setIndex can reject an id; a rejected id gets the same log and -1 as a negative one.
    if (id < 0 || !key.setIndex(id)) {
        IMGERR(0, "invalid bucket id[%d]", id);
        return -1;
    }
    if (!setting.isolateBucketFolder.empty()) {
        key.setTempBase(setting.isolateBucketFolder);
    }
    return 0;
}

int Pool::BucketFileGet(int id, ImgGuard::BucketFile& key) const
{
    if (id < 0) {
        IMGERR(0, "invalid bucket id[%d]", id);
        return -1;
    }
    key.setId(id);
    if (!setting.isolateBucketFolder.empty()) {
        key.setTempBase(setting.isolateBucketFolder);
    }
    return 0;
}

// The reader is closed first, even when this open later fails; a failed close leaves it as it was
// and returns -1.
int Pool::openBucketIndex(const ImgGuard::BucketIndex& key, BucketIndexAdapter& reader)
{
    const std::string path = key.getAbsPath(repoPath, targetId);
    if (path.empty()) {
        IMGERR(0, "Error: bucket path can't be empty");
        return -1;
    }
    if (reader.close() != 0) {
        IMGERR(0, "Error: closing original index failed");
        return -1;
    }
    // A caller's reader reads through the pool's path mapping too.
    reader.saveSetting(setting);
    if (reader.open(repoPath, targetId, key, BucketIndexAdapter::MODE_READ, fileHook, 0, false) != 0) {
        IMGERR(0, "Error: opening restored buceket index %s failed", path.c_str());
        return -1;
    }
    return 0;
}

// The gate's answer is ignored here: a read is only reported, never refused.
void Pool::noteRead(int id) const
{
    if (setting.bucketGate) {
        setting.bucketGate(id, BucketUse::Read);
    }
}

// With no gate every bucket counts as available.
bool Pool::bucketAtHand(int id) const
{
    if (setting.bucketGate && !setting.bucketGate(id, BucketUse::Open)) {
        IMGERR(0, "Error: bucket [%d] did not reach the restore cache", id);
        return false;
    }
    return true;
}

int Pool::openReadBucketIndex(int id, BucketIndexAdapter& reader)
{
    if (!bucketAtHand(id)) {
        return -1;
    }
    ImgGuard::BucketIndex key(0);
    if (BucketIndexGet(id, key) != 0) {
        IMGERR(0, "failed to get bucket index[%d]", id);
        return -1;
    }
    return openBucketIndex(key, reader);
}

bool Pool::checkBucketId(int id) const
{
    if (id < 0) {
        IMGERR(0, "Error: the bucketID must be positive (bucketID=%d)", id);
        return false;
    }
    return true;
}

// When id equals openId nothing is reopened and the gate is not asked again.
int Pool::ReadBucketInit(int id, int& openId, UniqueFd& fd, BucketIndexAdapter& reader)
{
    if (!checkBucketId(id)) {
        return -1;
    }
    if (id == openId) {
        return 0;
    }
    return openBucketFiles(id, openId, fd, reader, nullptr);
}

// This is shared by ReadBucketInit, which passes no stamp, and useBucket, which passes the
// OpenBucket being built.
int Pool::openBucketFiles(int id, int& openId, UniqueFd& fd, BucketIndexAdapter& reader, OpenBucket* stamped)
{
    if (!bucketAtHand(id)) {
        return -1;
    }
    ImgGuard::BucketIndex indexKey(0);
    if (BucketIndexGet(id, indexKey) != 0) {
        IMGERR(0, "failed to get bucket index[%d]", id);
        return -1;
    }
    ImgGuard::BucketFile dataKey(0);
    if (BucketFileGet(id, dataKey) != 0) {
        IMGERR(0, "failed to get bucket file[%d]", id);
        return -1;
    }
    if (stamped) {
        // Stamped before opening: a change while it opens shows as a change later.
        stamped->indexPath = mappedPath(indexKey.getAbsPath(repoPath, targetId));
        // The result is not checked. An invalid stamp never passes sameAs, so the next unchanged()
        // test fails and the bucket is reopened.
        stampFile(-1, stamped->indexPath, stamped->indexStamp);
    }
    // openId stays -1 unless both files open, so after a partial failure the caller's triple is
    // never taken for open.
    openId = -1;
    if (openBucketIndex(indexKey, reader) != 0) {
        return -1;
    }
    // The old descriptor is released before the new one is opened.
    fd.reset();
    fd.reset(
        ImgOpenManager::openFd(setting.seqIdQuery, dataKey.getAbsPath(repoPath, targetId), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        IMGERR(1, "Error: opening the bucket file (%s) failed", dataKey.getPath().c_str());
        return -1;
    }
    openId = id;
    return 0;
}

// ---------------------------------------------------------------------------
// The open buckets

bool Pool::stampFile(int fd, const std::string& path, FileStamp& out)
{
    struct stat st;
    out.valid = false;
    // A file with no links left counts as removed: the stamp stays invalid and false is returned.
    if ((fd >= 0 ? fstat(fd, &st) : ::stat(path.c_str(), &st)) != 0 || st.st_nlink == 0) {
        return false;
    }
    out.dev = static_cast<unsigned long long>(st.st_dev);
    out.ino = static_cast<unsigned long long>(st.st_ino);
    out.size = static_cast<long long>(st.st_size);
    // Nanoseconds since the epoch; for example 2 s and 5 ns gives 2000000005.
    out.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    out.valid = true;
    return true;
}

std::string Pool::mappedPath(const std::string& path) const
{
    // Without a query function the path is used unchanged. A negative query result yields an empty
    // string, whose stamp then fails; notExist is not examined.
    if (!setting.seqIdQuery) {
        return path;
    }
    std::string real;
    bool notExist = false;
    return setting.seqIdQuery(path, real, notExist) < 0 ? std::string() : real;
}

bool Pool::unchanged(const OpenBucket& bucket) const
{
    // Timestamps taken at open: the kernel then gives the next change a distinct one.
    FileStamp now;
    // The index is re-stamped by path, so a different file now at that path counts as a change.
    // The data file is stamped through its open descriptor, so its own size and times must match.
    return stampFile(-1, bucket.indexPath, now) && now.sameAs(bucket.indexStamp) &&
           stampFile(bucket.data->fd.get(), "", now) && now.sameAs(bucket.dataStamp);
}

bool Pool::bucketDataSize(const OpenBucket& bucket, long long& size)
{
    // The size stamped at open is preferred; fstat is used only when that stamp failed.
    if (bucket.dataStamp.valid) {
        size = bucket.dataStamp.size;
        return true;
    }
    struct stat st;
    if (fstat(bucket.data->fd.get(), &st) != 0) {
        return false;
    }
    size = static_cast<long long>(st.st_size);
    return true;
}

size_t Pool::maxOpenBuckets()
{
    // Computed once per process. For example, a soft limit of 1024 gives 1024/4/3 = 85, within [8,
    // 128]; 65536 gives 5461, capped to 128; 64 gives 5, raised to 8. A failed getrlimit gives 8
    // and an unlimited one 128.
    static const size_t limit = [] {
        struct rlimit rl;
        if (getrlimit(RLIMIT_NOFILE, &rl) != 0) {
            return kMaxOpenBuckets;
        }
        if (rl.rlim_cur == RLIM_INFINITY) {
            return kMaxOpenBucketsCap;
        }
        const size_t byLimit = static_cast<size_t>(rl.rlim_cur) / 4 / 3;
        return std::min(kMaxOpenBucketsCap, std::max(kMaxOpenBuckets, byLimit));
    }();
    return limit;
}

void Pool::dropRemovedBuckets()
{
    // A cloud restore removes the buckets a file has read to make room: an
    // open descriptor would keep the removed file's space until it is closed.
    openBuckets.erase(std::remove_if(openBuckets.begin(), openBuckets.end(),
                                     [](const std::unique_ptr<OpenBucket>& b) {
                                         struct stat st;
                                         // A bucket without data, or whose fstat fails, is kept;
                                         // only a confirmed zero link count drops it.
                                         return b->data && fstat(b->data->fd.get(), &st) == 0 && st.st_nlink == 0;
                                     }),
                      openBuckets.end());
}

Pool::OpenBucket* Pool::useBucket(int id)
{
    if (!checkBucketId(id)) {
        return nullptr;
    }
    // The fast path does no stat check and does not ask the gate.
    if (id == openBucketId) {
        return openBuckets.front().get();
    }
    // The bucket left reads its records afresh when switched back to, and
    // holds no block meanwhile: a few hundred buckets kept open stay cheap.
    if (openBucketId >= 0) {
        openBuckets.front()->reader.forgetReadBlocks();
    }
    // From here the pool has no open bucket, and a zero window serial means no read-ahead window,
    // until a bucket is successfully put in front.
    openBucketId = -1;
    window.serial = 0;
    auto it = std::find_if(openBuckets.begin(), openBuckets.end(),
                           [id](const std::unique_ptr<OpenBucket>& b) { return b->id == id; });
    if (it != openBuckets.end()) {
        if (unchanged(**it)) {
            // rotate moves the found bucket to the front and keeps the others in their order, so
            // the back stays the least recently used.
            std::rotate(openBuckets.begin(), it, it + 1);
            openBucketId = id;
            return openBuckets.front().get();
        }
        // Erasing a changed bucket closes its reader. Its data file stays open while any
        // ChunkPlace still holds its BucketData.
        openBuckets.erase(it);
    }
    if (setting.bucketGate) {
        dropRemovedBuckets();
    }
    // The check runs before the insert, so the list never exceeds maxOpenBuckets().
    if (openBuckets.size() >= maxOpenBuckets()) {
        openBuckets.pop_back();  // the least recently used
    }
    std::unique_ptr<OpenBucket> bucket(new OpenBucket());
    bucket->data = std::make_shared<BucketData>();
    int openId = -1;
    // On failure nothing is inserted and openBucketId stays -1. A bucket evicted above stays
    // closed.
    if (openBucketFiles(id, openId, bucket->data->fd, bucket->reader, bucket.get()) != 0) {
        return nullptr;
    }
    bucket->id = id;
    // Serials start at 1, so the window serial 0 never matches an opening.
    bucket->serial = ++openSerial;
    stampFile(bucket->data->fd.get(), "", bucket->dataStamp);
    // -1 marks an unknown size when the descriptor could not be stamped.
    bucket->data->size = bucket->dataStamp.valid ? bucket->dataStamp.size : -1;
    bucket->data->where = ImgGuard::BucketFile(id).getPath();
    // Its chunks are read in the order they were written: let the disk start
    // on the rest of the bucket while the first ones are handed out.
    posix_fadvise(bucket->data->fd.get(), 0, kBucketReadAhead, POSIX_FADV_WILLNEED);
    openBuckets.insert(openBuckets.begin(), std::move(bucket));
    openBucketId = id;
    return openBuckets.front().get();
}

// Only the front bucket is removed, and only when it is the open one; otherwise nothing happens.
void Pool::dropOpenBucket()
{
    if (openBucketId < 0) {
        return;
    }
    openBucketId = -1;
    openBuckets.erase(openBuckets.begin());
}

int Pool::closeBuckets()
{
    openBucketId = -1;
    int ret = 0;
    // Every reader is closed even after one fails; the list is cleared regardless, and the result
    // is -1 if any close failed.
    for (const std::unique_ptr<OpenBucket>& bucket : openBuckets) {
        if (bucket->reader.close() != 0) {
            ret = -1;
        }
    }
    openBuckets.clear();
    return ret;
}
