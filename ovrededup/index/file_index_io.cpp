#include "ovrededup/index/file_index_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "base/read_full.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/img_open_manager.h"

using OVRE::Backup::preadFull;
using OVRE::Backup::readFull;
using OVRE::Backup::UniqueFd;

namespace {

// A long read opens its parts a few at a time, not all at once.
const long long kMaxWindowParts = 64;
// What an opened index file asks the disk to read ahead.
const off_t kIndexReadAhead = 8 << 20;

// One range of one data file; an absent part and the bytes past the end of a
// file read as zeros.
int read_file(int fd, char* buf, long long len, long long offset)
{
    if (fd == ABSENT_PART_FD) {
        if (buf && len > 0) {
            memset(buf, 0, static_cast<size_t>(len));
        }
        return 0;
    }
    if (fd < 0) {
        IMGERR(0, "Error: invalid file descriptor\n");
        return -1;
    }
    if (!buf) {
        IMGERR(0, "Error: input buffer is NULL\n");
        return -1;
    }
    if (len <= 0) {
        IMGERR(0, "Error: invalid cbBuf %lld", len);
        return -1;
    }
    if (offset < 0) {
        errno = EINVAL;
        ImgErrorCode::setError("", "");
        IMGERR(1, "Error: seeking file failed (offset=%lld)\n", offset);
        return -1;
    }
    const long long done = preadFull(fd, buf, len, offset);
    if (done < 0) {
        ImgErrorCode::setError("", "");
        IMGERR(1, "Error: reading data failed (offset=%lld,readSize=%lld)\n", offset, len);
        return -1;
    }
    if (done < len) {
        memset(buf + done, 0, static_cast<size_t>(len - done));
    }
    return 0;
}

// The macOS full-flush controls are a plain fsync here: only the write side
// would need them, and it refuses.
int syncFd(int fd, const std::string& path)
{
    if (::fsync(fd) != 0) {
        IMGERR(1, "Error: fsync %s failed", path.c_str());
        return -1;
    }
    return 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool allDigits(const std::string& text, size_t end)
{
    return end > 0 && std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= '0' && c <= '9'; });
}

// The part id a file name stands for: "{n}.idx", or "{n}.idx.{generation}" as
// the local copy of a cloud target keeps it; -1 for any other name or an id
// above maxId.
long long partIdOfName(const std::string& name, long long maxId)
{
    const size_t tail = name.find(STR_SUB_INDEX_TAIL);
    const size_t after = tail + STR_SUB_INDEX_TAIL.size();
    if (tail == std::string::npos || !allDigits(name, tail) || (after < name.size() && name[after] != '.')) {
        return -1;
    }
    long long id = 0;
    for (size_t i = 0; i < tail; ++i) {
        const int digit = name[i] - '0';
        if (id > (maxId - digit) / 10) {
            return -1;
        }
        id = id * 10 + digit;
    }
    return id;
}

using FolderIds = std::set<std::pair<dev_t, ino_t>>;

bool listingFailed(const std::string& path)
{
    IMGERR(1, "Warning: listing %s failed", path.c_str());
    return false;
}

// Adds the part ids named below `folder`, walking its layer folders (all-digit
// names) once each however links lead to them. A name found out of its place
// only makes a hole end sooner, never hides a part. False when anything that
// is there cannot be read: the parts are then looked at one by one, which
// reports what fails.
bool listPartIds(const std::string& folder, long long maxId, std::set<long long>& ids, FolderIds& seen)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return errno == ENOENT || errno == ENOTDIR || listingFailed(folder);
    }
    struct stat st;
    if (fstat(dirfd(dir.get()), &st) != 0) {
        return listingFailed(folder);
    }
    if (!seen.emplace(st.st_dev, st.st_ino).second) {
        return true;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        const long long id = partIdOfName(name, maxId);
        if (id >= 0) {
            ids.insert(id);
        } else if (allDigits(name, name.size())) {
            const std::string path = folder + "/" + name;
            if (fstatat(dirfd(dir.get()), name.c_str(), &st, 0) != 0) {
                if (errno != ENOENT && errno != ENOTDIR) {
                    return listingFailed(path);
                }
            } else if (S_ISDIR(st.st_mode) && !listPartIds(path, maxId, ids, seen)) {
                return false;
            }
        }
        errno = 0;
    }
    return errno == 0 || listingFailed(folder);
}

}  // namespace

// ---------------------------------------------------------------------------
// MemMapper

void* MemMapper::mmap(int fd, int accessMode, long long offset, unsigned long len)
{
    int prot;
    switch (accessMode) {
    case 0:
        prot = PROT_READ;
        break;
    case 1:
        prot = PROT_WRITE;
        break;
    case 2:
        prot = PROT_READ | PROT_WRITE;
        break;
    default:
        IMGERR(0, "Error: unknown access mode %d", accessMode);
        return nullptr;
    }
    munmap();
    if (offset < 0 || len == 0) {
        IMGERR(0, "Error: memory mapping failed (offset=%lld, len=%lu)", offset, len);
        return nullptr;
    }
    // mmap wants a page-aligned file offset; the caller gets the byte it asked for.
    long long page = sysconf(_SC_PAGESIZE);
    long long lead = offset % page;
    const size_t mapLen = len + static_cast<size_t>(lead);
    void* base = ::mmap(nullptr, mapLen, prot, MAP_SHARED, fd, offset - lead);
    if (base == MAP_FAILED) {
        if (errno == ENODEV && accessMode == 0) {
            return heapCopy(fd, offset, len);
        }
        IMGERR(1, "Error: memory mapping failed");
        return nullptr;
    }
    mapBase_ = base;
    mapLen_ = mapLen;
    addr_ = static_cast<char*>(base) + lead;
    len_ = static_cast<long long>(len);
    return addr_;
}

void* MemMapper::heapCopy(int fd, long long offset, unsigned long len)
{
    char* copy = static_cast<char*>(malloc(len));
    if (!copy) {
        IMGERR(0, "malloc failed");
        return nullptr;
    }
    off_t saved = lseek(fd, 0, SEEK_CUR);
    if (lseek(fd, offset, SEEK_SET) < 0) {
        IMGERR(1, "lseek failed");
        free(copy);
        return nullptr;
    }
    const long long done = readFull(fd, copy, static_cast<long long>(len));
    if (done < 0) {
        IMGERR(1, "Error read, ret = %zd", static_cast<ssize_t>(done));
        free(copy);
        return nullptr;
    }
    if (static_cast<unsigned long>(done) < len) {
        // The file ends first: the rest reads as zeros, as a mapping would show it.
        memset(copy + done, 0, len - static_cast<unsigned long>(done));
    }
    if (saved >= 0 && lseek(fd, saved, SEEK_SET) < 0) {
        IMGERR(1, "Error read");
        free(copy);
        return nullptr;
    }
    heapCopy_ = true;
    addr_ = copy;
    len_ = static_cast<long long>(len);
    return addr_;
}

bool MemMapper::munmap()
{
    if (!addr_) {
        return true;
    }
    if (heapCopy_) {
        free(addr_);
    } else {
        if (msync(mapBase_, mapLen_, syncFlush_ ? MS_SYNC : MS_ASYNC) != 0) {
            IMGERR(1, "msync failed");
        }
        if (::munmap(mapBase_, mapLen_) != 0) {
            IMGERR(1, "munmap failed");
        }
    }
    addr_ = nullptr;
    mapBase_ = nullptr;
    mapLen_ = 0;
    len_ = -1;
    heapCopy_ = false;
    return true;
}

// ---------------------------------------------------------------------------
// FileIndexIO

bool FileIndexIO::init(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                       int accessMode, const ImgVersionSetting& setting,
                       const std::shared_ptr<ImgGuard::FileHook>& hook)
{
    if (!OVRE::Backup::isTargetPathValid(repo, target)) {
        IMGERR(0, "Invalid repo target path");
        return false;
    }
    if (accessMode != 0 && !hook) {
        IMGERR(0, "Error: write action without FileHook");
        return false;
    }
    path_ = file.getAbsPath(repo, target);
    setting_ = setting;
    guardFile_.reset(ImgGuard::IndexFile::newIndexFile(file));
    hook_ = hook;
    return true;
}

int FileIndexIO::openFile(const std::string& path, int accessMode, int& fd)
{
    fd = -1;
    seqId_ = -1;
    if (path.empty()) {
        return -1;
    }
    if (accessMode == 1 || accessMode == 2) {
        IMGERR(0, "Error: call write in recovery tool");
        return -1;
    }
    if (accessMode != 0) {
        IMGERR(0, "Error: unknown access mode %d", accessMode);
        return -1;
    }
    // An absent part is no failure; an error recorded before this open stays.
    bool hadError = ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_NONE;
    fd = ImgOpenManager::openFd(setting_.seqIdQuery, path, O_RDONLY | O_CLOEXEC, seqId_);
    if (fd >= 0) {
        // Records are read a few dozen bytes at a time, scattered over the
        // part: let the disk fetch its start in the background at once.
        posix_fadvise(fd, 0, kIndexReadAhead, POSIX_FADV_WILLNEED);
        return 0;
    }
    if (errno == ENOENT) {
        fd = ABSENT_PART_FD;
        if (!hadError) {
            ImgErrorCode::clearError();
        }
        return 0;
    }
    if (errno == EACCES) {
        fd = ImgOpenManager::openFd(setting_.seqIdQuery, path, O_RDONLY | O_CLOEXEC, seqId_);
        if (fd >= 0) {
            return 0;
        }
        ImgErrorCode::setError(path, "");
        IMGERR(1, "Error: opening file %s failed", path.c_str());
        return -1;
    }
    ImgErrorCode::setError(path, "");
    IMGERR(0, "Error: opening file %s (mode[%d]) failed: errno=[%m]", path.c_str(), accessMode);
    return -1;
}

int FileIndexIO::statSize(const std::string& path, long long& size, bool& exists)
{
    struct stat st;
    size = 0;
    exists = false;
    if (ImgOpenManager::doStat(setting_.seqIdQuery, path, st) == 0) {
        exists = true;
        size = st.st_size;
        return 0;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return 0;
    }
    ImgErrorCode::setError(path, "");
    IMGERR(1, "Error: lstat on %s failed", path.c_str());
    return -1;
}

// ---------------------------------------------------------------------------
// FileFullIndexIO

FileFullIndexIO::FileFullIndexIO(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                                 int accessMode, const ImgVersionSetting& setting,
                                 const std::shared_ptr<ImgGuard::FileHook>& hook)
    : accessMode_(accessMode)
{
    if (!init(repo, target, file, accessMode, setting, hook)) {
        return;
    }
    int fd = -1;
    if (openFile(path_, accessMode_, fd) == 0) {
        fd_.reset(fd);
    }
}

FileFullIndexIO::FileFullIndexIO(int fd) : fd_(fd), borrowed_(true)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) {
        accessMode_ = 2;
    } else if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
        accessMode_ = 1;
    }
}

FileFullIndexIO::~FileFullIndexIO()
{
    if (borrowed_) {
        fd_.release();  // the caller's to close
    } else if (fd_.close() != 0) {
        IMGERR(1, "Warning: closing fd failed");
    }
}

bool FileFullIndexIO::checkValid()
{
    if (!fd_.valid()) {
        IMGERR(0, "Error: invalid FileFullIndexIO %s", path_.c_str());
        return false;
    }
    return true;
}

int FileFullIndexIO::Read(void* buf, long long len, long long offset)
{
    if (!checkValid()) {
        return -1;
    }
    if (len == 0) {
        return 0;
    }
    if (setting_.readBlocks && block_.read(fd_.get(), static_cast<char*>(buf), len, offset, 0, LLONG_MAX) == 1) {
        return 0;
    }
    if (read_file(fd_.get(), static_cast<char*>(buf), len, offset) < 0) {
        ImgErrorCode::addOpt(path_);
        IMGERR(0, "Error: read failed %lld:%lld", offset, len);
        return -1;
    }
    return 0;
}

int FileFullIndexIO::Clear(long long offset, long long len)
{
    IMGERR(0, "Error: call write in recovery tool");
    (void)offset;
    (void)len;
    return -1;
}

MemMapper* FileFullIndexIO::CreateMemMap(long long offset, unsigned long len)
{
    if (!checkValid()) {
        return nullptr;
    }
    MemMapper* mapper = new MemMapper();
    if (!mapper->mmap(fd_.get(), accessMode_, offset, len)) {
        ImgErrorCode::setError(path_, "");
        IMGERR(1, "Error: memory mapping failed (euid=%u)", (unsigned)geteuid());
        delete mapper;
        return nullptr;
    }
    return mapper;
}

int FileFullIndexIO::HasData(long long offset, int len, bool useCache, bool& hasData, long long& span)
{
    if (!checkValid()) {
        return -1;
    }
    (void)len;
    if (!useCache || cachedPartId_ != 0 || cachedPartSize_ < 0) {
        struct stat st;
        if (fstat(fd_.get(), &st) != 0) {
            ImgErrorCode::setError(path_, "");
            IMGERR(1, "Error: lstat on %s failed", path_.c_str());
            return -1;
        }
        cachedPartId_ = 0;
        cachedPartSize_ = st.st_size;
    }
    hasData = offset >= 0 && offset < cachedPartSize_;
    span = hasData ? cachedPartSize_ - offset : LLONG_MAX;
    return 0;
}

int FileFullIndexIO::HasData(long long offset, int len, bool useCache, bool& hasData)
{
    long long span = 0;
    return HasData(offset, len, useCache, hasData, span);
}

int FileFullIndexIO::getIndexPath(long long, long long, std::list<std::string>& paths)
{
    paths.push_back(path_);
    return 0;
}

int FileFullIndexIO::fsync()
{
    if (!checkValid()) {
        return -1;
    }
    return syncFd(fd_.get(), path_);
}

// ---------------------------------------------------------------------------
// FileSubIndexIO

std::string FileSubIndexIO::getSubIndexPath(const std::string& folder, long long id)
{
    return SubIndexPath(folder, id);
}

int FileSubIndexIO::parseSubIndexPath(const std::string& path, long long& id)
{
    std::string name = OVRE::Backup::Path::basename(path);
    if (StrTailCmp(name.c_str(), STR_SUB_INDEX_TAIL.c_str()) != 0) {
        return -1;
    }
    id = StrToInt64(name.substr(0, name.size() - STR_SUB_INDEX_TAIL.size()));
    return 0;
}

FileSubIndexIO::FileSubIndexIO(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                               long long partSize, int accessMode, const ImgVersionSetting& setting,
                               const std::shared_ptr<ImgGuard::FileHook>& hook)
    : partSize_(partSize), offsetMask_(partSize - 1), accessMode_(accessMode), repo_(repo), target_(target)
{
    if (!init(repo, target, file, accessMode, setting, hook)) {
        return;
    }
    if (!guardFile_) {
        IMGERR(0, "Error: invalid input");
        return;
    }
    if (partSize < 1) {
        IMGERR(0, "Error: invalid cbSubIdx %lld", partSize);
        return;
    }
    int shift = 0;
    while ((partSize >> shift) != 1) {
        ++shift;
    }
    if (shift < 1) {
        IMGERR(0, "Error: bad sub_index shift: [%d]", shift);
        return;
    }
    shift_ = shift;
    idMask_ = static_cast<long long>((1ULL << (64 - shift)) - 1);
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(path_, exists, isFolder) != 0) {
        return;
    }
    if (!exists) {
        IMGERR(0, "Error: %s not exist", path_.c_str());
        return;
    }
    if (!isFolder) {
        IMGERR(0, "Error: %s is not a folder", path_.c_str());
        return;
    }
    valid_ = isValidPartSize(partSize);
}

FileSubIndexIO::~FileSubIndexIO()
{
    FdClose();
}

int FileSubIndexIO::PositionParse(long long offset, long long& partId, long long& inPartOffset) const
{
    if (offset < 0 || shift_ < 1) {
        return -1;
    }
    partId = (offset >> shift_) & idMask_;
    inPartOffset = offset & offsetMask_;
    return 0;
}

bool FileSubIndexIO::isValidPartSize(long long size)
{
    return size >= 2 && (size & (size - 1)) == 0;
}

int FileSubIndexIO::PositionParse(long long partSize, long long offset, long long len, SUB_INDEX_POS& pos)
{
    if (!isValidPartSize(partSize) || offset < 0 || len < 1 || len > LLONG_MAX - offset) {
        return -1;
    }
    long long last = offset + len - 1;
    pos.firstId = offset / partSize;
    pos.offsetInFirst = offset % partSize;
    pos.count = last / partSize - pos.firstId + 1;
    pos.firstLen = pos.count == 1 ? len : partSize - pos.offsetInFirst;
    pos.lastLen = pos.count == 1 ? len : last % partSize + 1;
    return 0;
}

int FileSubIndexIO::PositionParse(long long offset, long long len, SUB_INDEX_POS& pos) const
{
    return PositionParse(partSize_, offset, len, pos);
}

std::string FileSubIndexIO::partPath(long long part)
{
    guardFile_->setIndex(part);
    return guardFile_->getAbsPath(repo_, target_);
}

int FileSubIndexIO::windowFd(long long part) const
{
    if (first_ < 0 || part < first_ || part > last_) {
        return -1;
    }
    return fds_[static_cast<size_t>(part - first_)].get();
}

int FileSubIndexIO::FdClose()
{
    block_.forget();
    int result = 0;
    for (long long part = first_; first_ >= 0 && part <= last_; ++part) {
        UniqueFd& fd = fds_[static_cast<size_t>(part - first_)];
        const int number = fd.get();
        if (fd.close() != 0) {
            ImgErrorCode::setError(partPath(part), "");
            IMGERR(1, "Error: closing fd %d failed", number);
            result = -1;
        }
    }
    fds_.clear();
    first_ = -1;
    last_ = -1;
    return result;
}

int FileSubIndexIO::FdOpen(long long first, long long count)
{
    if (first < 0 || count < 1 || count > LLONG_MAX - first) {
        IMGERR(0, "Error: invalid sud-ID %lld:%lld", first, count);
        return -1;
    }
    long long last = first + count - 1;
    if (first_ >= 0 && first_ <= first && last <= last_) {
        return 0;
    }
    std::vector<UniqueFd> slots(static_cast<size_t>(count));
    if (first_ >= 0 && (last < first_ || first > last_)) {
        if (FdClose() != 0) {
            IMGERR(0, "Error: closing fd in FdOpen() failed");
            return -1;
        }
    } else if (first_ >= 0) {
        // Parts in both windows keep their descriptors; the others are closed.
        block_.forget();
        for (long long part = first_; part <= last_; ++part) {
            UniqueFd& fd = fds_[static_cast<size_t>(part - first_)];
            if (part >= first && part <= last) {
                slots[static_cast<size_t>(part - first)] = std::move(fd);
            } else if (fd.close() != 0) {
                IMGERR(1, "Warning: closing fd failed");
            }
        }
        fds_.clear();
        first_ = -1;
        last_ = -1;
    }
    for (long long i = 0; i < count; ++i) {
        UniqueFd& slot = slots[static_cast<size_t>(i)];
        if (slot.get() != -1) {
            continue;
        }
        std::string path = partPath(first + i);
        int fd = -1;
        if (openFile(path, accessMode_, fd) != 0) {
            // Nothing opened here stays open outside the (now empty) window:
            // the slots close as they go.
            IMGERR(0, "Error: opening sub-index %s failed", path.c_str());
            return -1;
        }
        slot.reset(fd);
    }
    fds_.swap(slots);
    first_ = first;
    last_ = last;
    return 0;
}

int FileSubIndexIO::Read(void* buf, long long len, long long offset)
{
    if (!valid_) {
        IMGERR(0, "Error: invalid FileSubIndexIO %s", path_.c_str());
        return -1;
    }
    if (!buf || len < 0) {
        IMGERR(0, "Error: invalid read buffer");
        return -1;
    }
    if (len == 0) {
        return 0;
    }
    SUB_INDEX_POS pos;
    if (PositionParse(offset, len, pos) != 0) {
        IMGERR(0, "Error: invalid input offset[%lld] leng[%lld]", offset, len);
        IMGERR(0, "Error: parsing offset %lld failed", offset);
        return -1;
    }
    char* out = static_cast<char*>(buf);
    long long part = pos.firstId;
    long long inPart = pos.offsetInFirst;
    long long left = len;
    while (left > 0) {
        long long group = std::min(kMaxWindowParts, pos.firstId + pos.count - part);
        if (FdOpen(part, group) != 0) {
            IMGERR(0, "Error: open sub-index %lld failed", part);
            return -1;
        }
        for (long long g = 0; g < group && left > 0; ++g, ++part) {
            long long piece = std::min(left, partSize_ - inPart);
            if (!(setting_.readBlocks &&
                  block_.read(windowFd(part), out, piece, inPart, part * partSize_, partSize_) == 1) &&
                read_file(windowFd(part), out, piece, inPart) != 0) {
                ImgErrorCode::addOpt(partPath(part));
                IMGERR(0, "Error: first read failed %lld:%lld", offset, len);
                return -1;
            }
            out += piece;
            left -= piece;
            inPart = 0;
        }
    }
    return 0;
}

int FileSubIndexIO::Clear(long long offset, long long len)
{
    IMGERR(0, "Error: call write in recovery tool");
    (void)offset;
    (void)len;
    return -1;
}

int FileSubIndexIO::partSize(long long part, long long& size, bool& exists)
{
    return statSize(partPath(part), size, exists);
}

int FileSubIndexIO::HasData(long long offset, int len, bool useCache, bool& hasData)
{
    if (!valid_) {
        IMGERR(0, "Error: invalid FileSubIndexIO %s", path_.c_str());
        return -1;
    }
    if (offset < 0 || len < 0 || offset > LLONG_MAX - len) {
        IMGERR(0, "Error: parsing offset %lld failed", offset);
        return -1;
    }
    long long part = offset >> shift_;
    if (part != cachedPartId_ || !useCache) {
        long long size = 0;
        bool exists = false;
        if (partSize(part, size, exists) != 0) {
            return -1;
        }
        cachedPartId_ = part;
        cachedPartSize_ = size;
    }
    long long end = offset + len;
    if ((end >> shift_) > part) {
        long long size = 0;
        bool exists = false;
        if (partSize(end >> shift_, size, exists) != 0) {
            return -1;
        }
        if (exists && size >= (end & offsetMask_)) {
            hasData = true;
            return 0;
        }
    }
    hasData = (offset & offsetMask_) < cachedPartSize_;
    return 0;
}

int FileSubIndexIO::HasData(long long offset, int len, bool useCache, bool& hasData, long long& span)
{
    if (HasData(offset, len, useCache, hasData) != 0) {
        return -1;
    }
    long long part = offset >> shift_;
    if (cachedPartId_ != part) {
        IMGERR(0, "Error: parsing offset %lld failed", offset);
        return -1;
    }
    long long o = offset & offsetMask_;
    long long c = cachedPartSize_;
    if (hasData) {
        span = (c == 0 || o >= c) ? len : c - o;
        return 0;
    }
    span = partSize_ - o;
    if (c > 0) {
        return 0;
    }
    long long next = 0;
    bool exists = false;
    if (partSize(part + 1, next, exists) != 0) {
        return -1;
    }
    if (next > 0 && len > 0) {
        span -= span % len;
        return 0;
    }
    // The parts up to the reach would each answer a hole of one part.
    const long long reach = holeReach(part, len);
    if (reach < 0) {
        span = LLONG_MAX - offset;
    } else if (reach > part + 1) {
        span = reach * partSize_ - offset;
    }
    return 0;
}

long long FileSubIndexIO::holeReach(long long part, int len)
{
    if (!listParts()) {
        return part + 1;
    }
    const auto after = std::upper_bound(listedParts_.begin(), listedParts_.end(), part);
    if (after == listedParts_.end()) {
        return -1;
    }
    // A part that exists, the part before it (whose look at the next part
    // rounds its span), and the first part whose records reach into one.
    long long reach = std::max(part + 1, *after - 1);
    const long long partsPastStart = len >> shift_;
    if (partsPastStart > 0) {
        const auto reached = std::lower_bound(listedParts_.begin(), listedParts_.end(), part + 1 + partsPastStart);
        if (reached != listedParts_.end()) {
            reach = std::min(reach, *reached - partsPastStart);
        }
    }
    return reach;
}

bool FileSubIndexIO::listParts()
{
    if (listing_ == Listing::NotYet) {
        std::set<long long> ids;
        FolderIds seen;
        const std::string folder = OVRE::Backup::Path::dirname(partPath(0));
        listing_ = listPartIds(folder, LLONG_MAX >> shift_, ids, seen) ? Listing::Done : Listing::Failed;
        listedParts_.assign(ids.begin(), ids.end());
    }
    return listing_ == Listing::Done;
}

MemMapper* FileSubIndexIO::CreateMemMap(long long offset, unsigned long len)
{
    if (!valid_) {
        IMGERR(0, "Error: invalid FileSubIndexIO %s", path_.c_str());
        return nullptr;
    }
    if (offset < 0 || len == 0) {
        IMGERR(0, "Error: invalid input offset[%lld] leng[%lu]", offset, len);
        IMGERR(0, "Error: parsing offset %lld failed", offset);
        return nullptr;
    }
    long long part = offset >> shift_;
    long long inPart = offset & offsetMask_;
    if (len > static_cast<unsigned long>(partSize_ - inPart)) {
        IMGERR(0, "Error: the request data crosses two sub-indices");
        return nullptr;
    }
    if (FdOpen(part, 1) != 0) {
        IMGERR(0, "Error: open sub-index %lld failed", part);
        return nullptr;
    }
    MemMapper* mapper = new MemMapper();
    int fd = windowFd(part);
    if (fd < 0 || !mapper->mmap(fd, accessMode_, inPart, len)) {
        if (fd < 0) {
            errno = ENOENT;
        }
        ImgErrorCode::setError(partPath(part), "");
        IMGERR(1, "Error: memory mapping failed");
        delete mapper;
        return nullptr;
    }
    return mapper;
}

int FileSubIndexIO::getIndexPath(long long offset, long long len, std::list<std::string>& paths)
{
    SUB_INDEX_POS pos;
    if (!valid_ || PositionParse(offset, len, pos) != 0) {
        IMGERR(0, "Error: invalid input offset[%lld] leng[%lld]", offset, len);
        IMGERR(0, "Error: parsing offset %lld:%lld failed", offset, len);
        return -1;
    }
    for (long long part = pos.firstId; part < pos.firstId + pos.count; ++part) {
        paths.push_back(partPath(part));
    }
    return 0;
}

int FileSubIndexIO::fsync()
{
    int result = 0;
    for (long long part = first_; first_ >= 0 && part <= last_; ++part) {
        int fd = fds_[static_cast<size_t>(part - first_)].get();
        if (fd >= 0 && syncFd(fd, partPath(part)) != 0) {
            result = -1;
        }
    }
    return result;
}

bool FileSubIndexIO::isSameSubIndex(long long offsetA, long long offsetB)
{
    return offsetA >= 0 && offsetB >= 0 && (offsetA >> shift_) == (offsetB >> shift_);
}
