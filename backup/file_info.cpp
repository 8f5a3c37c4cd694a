/*
 * Keeps one entry's path, size, modification time, type, checksum, ETag and bad flag in a private
 * object. Each optional value's setter also raises a has-flag, so callers can tell a real zero or
 * empty value from an unset one. Copies are deep, and operator<< writes the main fields as one
 * tab-separated line.
 */
#include "backup/file_info.h"

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {
// Codes stored in FileInfoPrivate::type by the type setters and printed as numbers by operator<<.
enum { TYPE_NONE = 0, TYPE_REG = 1, TYPE_DIR = 2, TYPE_SYMLINK = 3 };
}

FileInfo::FileInfo(const std::string& rpath) : d_(new FileInfoPrivate)
{
    d_->rpath = rpath;
}

// Each copy owns its own private object, so changing one never changes the other.
FileInfo::FileInfo(const FileInfo& other) : d_(new FileInfoPrivate(*other.d_)) {}

FileInfo& FileInfo::operator=(const FileInfo& other)
{
    if (this != &other) {
        *d_ = *other.d_;
    }
    return *this;
}

FileInfo::~FileInfo() = default;

void FileInfo::clear()
{
    // The path is moved out before the reset and put back after it, so clear keeps the path while
    // every value and has-flag returns to its default.
    std::string rpath = std::move(d_->rpath);
    *d_ = FileInfoPrivate();
    d_->rpath = std::move(rpath);
}

bool FileInfo::setRpath(const std::string& path)
{
    d_->rpath = path;
    return true;
}

bool FileInfo::setRelativePath(const std::string& path)
{
    return setRpath(path);
}

std::string FileInfo::getRpath() const
{
    return d_->rpath;
}

std::string FileInfo::getRelativePath() const
{
    return d_->rpath;
}

bool FileInfo::setSize(int64_t size)
{
    d_->size = size;
    d_->hasSize = true;
    return true;
}

int64_t FileInfo::getSize() const
{
    return d_->size;
}

bool FileInfo::hasSize() const
{
    return d_->hasSize;
}

bool FileInfo::setMtime(long mtime)
{
    d_->mtime = mtime;
    d_->hasMtime = true;
    return true;
}

bool FileInfo::setMtime(const std::string& /*sec*/, const std::string& /*nsec*/)
{
    OVRE_LOG_ERR("not support setMtime in recovery tool");
    return false;
}

int64_t FileInfo::getMtime() const
{
    return d_->mtime;
}

bool FileInfo::hasMtime() const
{
    return d_->hasMtime;
}

bool FileInfo::setChecksum(const std::string& checksum)
{
    d_->checksum = checksum;
    d_->hasChecksum = true;
    return true;
}

std::string FileInfo::getChecksum() const
{
    return d_->checksum;
}

bool FileInfo::hasChecksum() const
{
    return d_->hasChecksum;
}

bool FileInfo::setETag(const std::string& etag)
{
    d_->etag = etag;
    d_->hasEtag = true;
    return true;
}

std::string FileInfo::getETag() const
{
    return d_->etag;
}

bool FileInfo::hasETag() const
{
    return d_->hasEtag;
}

bool FileInfo::setRegType()
{
    d_->type = TYPE_REG;
    return true;
}

bool FileInfo::setDirType()
{
    d_->type = TYPE_DIR;
    return true;
}

bool FileInfo::setSymlinkType()
{
    d_->type = TYPE_SYMLINK;
    return true;
}

bool FileInfo::isUnknowType() const
{
    return d_->type == TYPE_NONE;
}

bool FileInfo::isRegType() const
{
    return d_->type == TYPE_REG;
}

bool FileInfo::isDirType() const
{
    return d_->type == TYPE_DIR;
}

bool FileInfo::isSymlinkType() const
{
    return d_->type == TYPE_SYMLINK;
}

bool FileInfo::setBad(bool bad)
{
    d_->bad = bad;
    return true;
}

bool FileInfo::isBad() const
{
    return d_->bad;
}

std::ostream& operator<<(std::ostream& out, const FileInfo& info)
{
    const FileInfoPrivate& d = *info.d_;
    // Any code outside 1 to 3 is printed as 0.
    int type = (d.type >= TYPE_REG && d.type <= TYPE_SYMLINK) ? d.type : TYPE_NONE;
    // Fields print whether or not their has-flag is set, so an unset size prints 0 and an unset
    // checksum leaves nothing after the last tab.
    out << type << '\t' << d.size << '\t' << d.mtime << '\t' << d.rpath << '\t' << d.checksum;
    return out;
}

}  // namespace Backup
}  // namespace OVRE
