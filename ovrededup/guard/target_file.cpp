/*
 * Maps each guard file kind to a path relative to the target folder, then applies redirection and
 * the dup flag on top of it. Each subclass's getPath checks tempFile_ first, which replaces the
 * computed path outright, and otherwise builds the kind's layout path from the key; getAbsPath
 * then prefixes tempBase_ or the target root. getPathByKey builds a plain object of the key's kind
 * and overwrites its key with the given one, so the path comes only from the key's fields. Ids
 * that are narrowed to int are range-checked first and give an empty path when out of range.
 */
#include "ovrededup/guard/target_file.h"

#include <climits>
#include <memory>

#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/version_file_log.h"

namespace Path = OVRE::Backup::Path;

namespace ImgGuard {

namespace {

const std::string kDupSuffix = "_dup";

// Guards the narrowing casts below: a bucket id of 2^31, for example, gives an empty path instead
// of a wrapped int.
bool fitsInt(long long value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

std::string bucketRelPath(long long bucketId)
{
    return fitsInt(bucketId) ? BucketRelPath(static_cast<int>(bucketId)) : std::string();
}

}  // namespace

// Example: idx WHOLE_INDEX with dup set gives path plus "_dup", while idx -1 leaves out empty and
// returns empty. The empty check keeps "_dup" from being appended when no path was built.
std::string get_index_path(const std::string& path, long long idx, bool dup)
{
    std::string out;
    if (idx == WHOLE_INDEX) {
        out = path;
    } else if (idx >= 0) {
        out = SubIndexPath(path, idx);
    }
    if (out.empty()) {
        return out;
    }
    return dup ? out + kDupSuffix : out;
}

// ---- TargetFile ------------------------------------------------------------

TargetFile::TargetFile(const std::string& path) : key_(FILE_TYPE_TARGET_FILE, path, -1) {}

TargetFile::TargetFile(const FileKey& key) : key_(key) {}

// The dup suffix is appended only to a non-empty path, so a path that cannot be built stays empty.
std::string TargetFile::withDup(const std::string& path) const
{
    return dupFlag_ && !path.empty() ? path + kDupSuffix : path;
}

// The base version serves kind 1 straight from the key name. Other kinds go through getPathByKey,
// which builds a fresh object, so this object's dup flag and temp base are not applied on that
// route.
std::string TargetFile::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    if (key_.type == FILE_TYPE_TARGET_FILE) {
        return withDup(key_.name);
    }
    return getPathByKey(key_);
}

std::string TargetFile::getAbsPath(const std::string& repoPath, const std::string& targetId) const
{
    const std::string path = getPath();
    if (path.empty()) {
        return path;
    }
    // A temp base replaces the target root entirely; repoPath and targetId are then ignored.
    if (!tempBase_.empty()) {
        return Path::join(tempBase_, path);
    }
    const std::string root = RepoTargetPath(repoPath, targetId);
    // An invalid pair has no target folder: never hand out the bare relative path.
    return root.empty() ? root : Path::join(root, path);
}

// With no base, the path is returned exactly as getPath gives it. A file marked temporary only by
// its flag therefore gets its relative layout path here.
std::string TargetFile::getAbsTempPath() const
{
    if (!isTemp()) {
        return std::string();
    }
    if (!tempBase_.empty()) {
        return Path::join(tempBase_, getPath());
    }
    return getPath();
}

bool TargetFile::setDup(bool dup)
{
    dupFlag_ = dup;
    return true;
}

// Replaces all four redirection fields at once; passing empty strings and false clears them.
// Always returns true.
bool TargetFile::setAttr(const std::string& tempBase, const std::string& tempFile, bool temp, bool dup)
{
    tempBase_ = tempBase;
    tempFile_ = tempFile;
    tempFlag_ = temp;
    dupFlag_ = dup;
    return true;
}

// Example: key {4, "5", 12} builds a FileChunk and then replaces its key, so getProcId reads 5
// from the name and the result is part 12 of that file-chunk index. Kinds 0 and 9 have no case and
// give an empty path.
std::string TargetFile::getPathByKey(const FileKey& key)
{
    std::unique_ptr<TargetFile> file;
    switch (key.type) {
    case FILE_TYPE_TARGET_FILE:
        file.reset(new TargetFile(key.name));
        break;
    case FILE_TYPE_VERSION_LIST:
        file.reset(new VersionList());
        break;
    case FILE_TYPE_VIRTUAL_FILE:
        file.reset(new VirtualFile(key.idx));
        break;
    case FILE_TYPE_FILE_CHUNK:
        file.reset(new FileChunk(0, key.idx));
        break;
    case FILE_TYPE_CHUNK_INDEX:
        file.reset(new ChunkIndex(key.idx));
        break;
    case FILE_TYPE_BUCKET_INDEX:
        file.reset(new BucketIndex(key.idx));
        break;
    case FILE_TYPE_BUCKET_FILE:
        file.reset(new BucketFile(key.idx));
        break;
    case FILE_TYPE_POOL_FILE:
        file.reset(new PoolFile(key.idx));
        break;
    case FILE_TYPE_VERSION_LOG:
        file.reset(new VersionLogFile(key.idx));
        break;
    default:
        return std::string();
    }
    // The key as given: a name such as a file-chunk number is kept byte for byte.
    file->key_ = key;
    return file->getPath();
}

// Unlike getAbsPath, this never uses a temp base, because the fresh object built by getPathByKey
// carries none.
std::string TargetFile::getAbsPathByKey(const std::string& repoPath, const std::string& targetId,
                                        const FileKey& key)
{
    const std::string path = getPathByKey(key);
    if (path.empty()) {
        return path;
    }
    const std::string root = RepoTargetPath(repoPath, targetId);
    return root.empty() ? root : Path::join(root, path);
}

// ---- VersionList -----------------------------------------------------------

VersionList::VersionList() : TargetFile(FileKey(FILE_TYPE_VERSION_LIST, std::string(), -1)) {}

VersionList::VersionList(const std::string& share, int versionId)
    : TargetFile(FileKey(FILE_TYPE_VERSION_LIST, share, versionId))
{
}

bool VersionList::init(const std::string& share, int versionId)
{
    key_ = FileKey(FILE_TYPE_VERSION_LIST, share, versionId);
    // Clearing redirection here keeps a reused object from still pointing at the previous pair's
    // temp file or dup copy.
    setAttr(std::string(), std::string(), false, false);
    return true;
}

std::string VersionList::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    // Both a share name and a version id are needed. idx -1, which is the default constructor's
    // value, or an id beyond int range gives an empty path.
    if (key_.name.empty() || key_.idx == -1 || !fitsInt(key_.idx)) {
        return std::string();
    }
    return withDup(VersionListDbPath(key_.name, static_cast<int>(key_.idx)));
}

// ---- index files -----------------------------------------------------------

bool IndexFile::setIndex(long long idx)
{
    key_.idx = idx;
    return true;
}

namespace {

template <typename T>
IndexFile* copyIndexFile(const IndexFile& file)
{
    // Returns null when the object's dynamic class is not the class its key's kind names.
    const T* same = dynamic_cast<const T*>(&file);
    return same == nullptr ? nullptr : new T(*same);
}

}  // namespace

// Handles kinds 3 to 6 only. The copy carries over the key, redirection and flags through the
// defaulted copy constructor.
IndexFile* IndexFile::newIndexFile(const IndexFile& file)
{
    switch (file.key_.type) {
    case FILE_TYPE_VIRTUAL_FILE:
        return copyIndexFile<VirtualFile>(file);
    case FILE_TYPE_FILE_CHUNK:
        return copyIndexFile<FileChunk>(file);
    case FILE_TYPE_CHUNK_INDEX:
        return copyIndexFile<ChunkIndex>(file);
    case FILE_TYPE_BUCKET_INDEX:
        return copyIndexFile<BucketIndex>(file);
    default:
        return nullptr;
    }
}

VirtualFile::VirtualFile(long long idx) : IndexFile(FileKey(FILE_TYPE_VIRTUAL_FILE, std::string(), idx)) {}

std::string VirtualFile::getPath() const
{
    if (!tempFile_.empty()) {
        // For index kinds the temp file stands in for the whole index path. Part selection still
        // applies to it, but the dup suffix never does.
        return get_index_path(tempFile_, key_.idx, false);
    }
    return get_index_path(VirtualFileIndexPath(), key_.idx, dupFlag_);
}

FileChunk::FileChunk(int procId, long long idx) : IndexFile(FileKey(FILE_TYPE_FILE_CHUNK, IntToStr(procId), idx))
{
}

int FileChunk::getProcId() const
{
    // Reads the number back from the key name, so a key parsed from text must hold a decimal
    // number there.
    return StrToInt(key_.name);
}

std::string FileChunk::getPath() const
{
    if (!tempFile_.empty()) {
        return get_index_path(tempFile_, key_.idx, false);
    }
    return get_index_path(FileChunkIndexPath(getProcId()), key_.idx, dupFlag_);
}

ChunkIndex::ChunkIndex(long long idx) : IndexFile(FileKey(FILE_TYPE_CHUNK_INDEX, std::string(), idx)) {}

std::string ChunkIndex::getPath() const
{
    if (!tempFile_.empty()) {
        return get_index_path(tempFile_, key_.idx, false);
    }
    return get_index_path(ChunkIndexPath(), key_.idx, dupFlag_);
}

// ---- buckets, pool files and version logs ----------------------------------

namespace {

// Bucket files live below Pool; a temp base stands in for the Pool folder.
std::string bucketPath(long long bucketId, const std::string& suffix, bool dup, bool hasTempBase)
{
    std::string path = bucketRelPath(bucketId);
    if (path.empty()) {
        return path;
    }
    // The kind's postfix comes before "_dup", giving names that end like .index_dup.
    path += suffix;
    if (dup) {
        path += kDupSuffix;
    }
    // getAbsPath later joins this path under the temp base, so the Pool prefix is dropped here.
    return hasTempBase ? Path::relative(path, STR_POOL_FOLDER_NAME) : path;
}

}  // namespace

BucketIndex::BucketIndex(long long bucketId)
    : IndexFile(FileKey(FILE_TYPE_BUCKET_INDEX, std::string(), bucketId))
{
}

std::string BucketIndex::getPath() const
{
    // Unlike the index kinds, a temp file is used as it is, with no part or dup handling.
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    return bucketPath(key_.idx, STR_IMG_BUCKET_INDEX_POSTFIX, dupFlag_, !tempBase_.empty());
}

BucketFile::BucketFile(long long bucketId) : TargetFile(FileKey(FILE_TYPE_BUCKET_FILE, std::string(), bucketId)) {}

std::string BucketFile::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    return bucketPath(key_.idx, STR_IMG_BUCKET_DATA_POSTFIX, dupFlag_, !tempBase_.empty());
}

PoolFile::PoolFile(long long poolFileId) : TargetFile(FileKey(FILE_TYPE_POOL_FILE, std::string(), poolFileId)) {}

std::string PoolFile::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    // There is no range check here; PoolFileRelPath receives the full long long id.
    return withDup(PoolFileRelPath(key_.idx));
}

VersionLogFile::VersionLogFile(long long versionId)
    : TargetFile(FileKey(FILE_TYPE_VERSION_LOG, std::string(), versionId))
{
}

std::string VersionLogFile::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    // The version id must fit in an int; a larger one gives an empty path.
    return fitsInt(key_.idx) ? VersionFileLog::getTrgRelLogPath(static_cast<int>(key_.idx)) : std::string();
}

}  // namespace ImgGuard
