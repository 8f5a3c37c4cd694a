#include "ovrededup/guard/target_file.h"

#include "base/path/path_util.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"
#include "ovrededup/index/file_index_io.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/restore/virtual_file.h"

namespace ImgGuard {

namespace {

const char kDupSuffix[] = "_dup";

FileKey makeKey(FileType type, std::string name, long long idx)
{
    FileKey key;
    key.type = type;
    key.name = std::move(name);
    key.idx = idx;
    return key;
}

}  // namespace

TargetFile::TargetFile(const std::string& path) : key_(makeKey(FILE_TYPE_TARGET_FILE, path, -1)) {}

TargetFile::TargetFile(const FileKey& key) : key_(key) {}

std::string TargetFile::getPath() const
{
    if (!tempFile_.empty()) {
        return tempFile_;
    }
    if (key_.type == FILE_TYPE_TARGET_FILE) {
        return dup_ ? key_.name + kDupSuffix : key_.name;
    }
    return std::string();
}

std::string TargetFile::getAbsPath(const std::string& repo, const std::string& target) const
{
    std::string rel = getPath();
    if (rel.empty()) {
        return std::string();
    }
    if (!tempBase_.empty()) {
        return OVRE::Backup::Path::join(tempBase_, rel);
    }
    std::string top = RepoTargetPath(repo, target);
    if (top.empty()) {
        return std::string();
    }
    return OVRE::Backup::Path::join(top, rel);
}

std::string IndexFile::indexPartPath(const std::string& indexPath) const
{
    if (!tempFile_.empty()) {
        return get_index_path(tempFile_, key_.idx, false);
    }
    return get_index_path(indexPath, key_.idx, dup_);
}

void IndexFile::copyAttributes(const IndexFile& from)
{
    tempBase_ = from.tempBase_;
    tempFile_ = from.tempFile_;
    temp_ = from.temp_;
    dup_ = from.dup_;
}

IndexFile* IndexFile::newIndexFile(const IndexFile& file)
{
    IndexFile* copy = nullptr;
    FileKey key = file.getKey();
    switch (key.type) {
    case FILE_TYPE_VIRTUAL_FILE:
        copy = new VirtualFile(key.idx);
        break;
    case FILE_TYPE_FILE_CHUNK:
        copy = new FileChunk(StrToInt(key.name), key.idx);
        break;
    case FILE_TYPE_CHUNK_INDEX:
        copy = new ChunkIndex(key.idx);
        break;
    default:
        return nullptr;
    }
    copy->key_ = key;
    copy->copyAttributes(file);
    return copy;
}

VirtualFile::VirtualFile(long long idx) : IndexFile(makeKey(FILE_TYPE_VIRTUAL_FILE, "", idx)) {}

std::string VirtualFile::getPath() const
{
    return indexPartPath(VirtualFileIndexPath());
}

FileChunk::FileChunk(int procId, long long idx) : IndexFile(makeKey(FILE_TYPE_FILE_CHUNK, IntToStr(procId), idx)) {}

std::string FileChunk::getPath() const
{
    return indexPartPath(FileChunkIndexPath(getProcId()));
}

int FileChunk::getProcId() const
{
    return StrToInt(key_.name);
}

ChunkIndex::ChunkIndex(long long idx) : IndexFile(makeKey(FILE_TYPE_CHUNK_INDEX, "", idx)) {}

std::string ChunkIndex::getPath() const
{
    return indexPartPath(ChunkIndexPath());
}

std::string get_index_path(const std::string& path, long long idx, bool dup)
{
    std::string out;
    if (idx == WHOLE_INDEX) {
        out = path;
    } else if (idx < 0) {
        return std::string();
    } else {
        out = FileSubIndexIO::getSubIndexPath(path, idx);
    }
    return dup && !out.empty() ? out + kDupSuffix : out;
}

}  // namespace ImgGuard
