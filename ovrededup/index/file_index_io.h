#pragma once
// I/O of an index file. An index is either one file or a folder of part files
// {n}.idx; part n at or above 4096 lies below layer folders named by the
// base-1024 digits of n / 4096, most significant first:
//
//   part 0        -> 0.idx
//   part 4095     -> 4095.idx
//   part 4096     -> 1/4096.idx
//   part 4194304  -> 1/0/4194304.idx
//
// The byte space of a folder index is cut into parts of one power-of-two size;
// byte x lies in part x >> log2(size) at x & (size - 1). A part that does not
// exist reads as zeros, so a cache of a cloud image holds only the parts it read.
// A hole over absent parts is crossed by what the folder holds, not part by
// part: the target is read-only, so the folder is listed once, when the
// first such hole is met.
// Every file opens read-only through the version's path mapping; the write
// side exists only to refuse.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/index_read_block.h"

static const std::string STR_COMPACT_DB_FILE_NAME = "compact.db";

// A descriptor slot with this value (0xFECC5FFB) stands for an absent part.
const int ABSENT_PART_FD = -20160517;

// One mapped range of a file, or a heap copy of it where files cannot be mapped.
class MemMapper {
public:
    MemMapper() = default;
    ~MemMapper() { munmap(); }
    MemMapper(const MemMapper&) = delete;
    MemMapper& operator=(const MemMapper&) = delete;

    // accessMode 0 read, 1 write, 2 both; the address or null.
    void* mmap(int fd, int accessMode, long long offset, unsigned long len);
    // Always true.
    bool munmap();

    void* address() const { return addr_; }
    long long length() const { return len_; }
    bool isHeapCopy() const { return heapCopy_; }
    void setSyncFlush(bool sync) { syncFlush_ = sync; }

private:
    void* heapCopy(int fd, long long offset, unsigned long len);

    void* addr_ = nullptr;     // the first byte asked for
    long long len_ = -1;
    void* mapBase_ = nullptr;  // the page-aligned mapping around it
    size_t mapLen_ = 0;
    bool heapCopy_ = false;
    bool syncFlush_ = false;
};

// Where a byte range of a folder index lies.
struct SUB_INDEX_POS {
    long long firstId = -1;
    long long offsetInFirst = 0;
    long long firstLen = 0;   // bytes in the first part
    long long lastLen = 0;    // bytes in the last part
    long long count = 0;      // parts touched
};

class FileIndexIO {
public:
    virtual ~FileIndexIO() = default;
    FileIndexIO(const FileIndexIO&) = delete;
    FileIndexIO& operator=(const FileIndexIO&) = delete;

    // Reads len bytes at an index offset; 0 or -1.
    virtual int Read(void* buf, long long len, long long offset) = 0;
    // Write side: refuses.
    virtual int Clear(long long offset, long long len) = 0;
    virtual bool IsValid() = 0;
    // Maps a range; the caller owns the mapper. Null on failure.
    virtual MemMapper* CreateMemMap(long long offset, unsigned long len) = 0;
    // Whether bytes exist at offset, and how far the data (or the hole) reaches.
    virtual int HasData(long long offset, int len, bool useCache, bool& hasData, long long& span) = 0;
    virtual int HasData(long long offset, int len, bool useCache, bool& hasData) = 0;
    virtual std::string PathGet() { return path_; }
    // Appends the files that hold [offset, offset + len).
    virtual int getIndexPath(long long offset, long long len, std::list<std::string>& paths) = 0;
    virtual int fsync() = 0;
    virtual bool isSameSubIndex(long long offsetA, long long offsetB) = 0;

    long long getSeqId() const { return seqId_; }
    void saveSetting(const ImgVersionSetting& setting)
    {
        setting_ = setting;
        block_.forget();
    }
    void forgetReadBlock() { block_.release(); }
    const ImgVersionSetting& getSetting() const { return setting_; }
    // The IO's own guard object of the whole index; null for a wrapped descriptor.
    ImgGuard::IndexFile* getGuardFile() const { return guardFile_.get(); }

protected:
    FileIndexIO() = default;
    // Steps shared by both constructors: path, setting, guard object and hook.
    bool init(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
              int accessMode, const ImgVersionSetting& setting,
              const std::shared_ptr<ImgGuard::FileHook>& hook);
    // Opens one data file read-only; an absent file gives ABSENT_PART_FD and 0.
    int openFile(const std::string& path, int accessMode, int& fd);
    // Size of one file through the path mapping; an absent file counts as 0 bytes.
    int statSize(const std::string& path, long long& size, bool& exists);

    std::string path_;
    long long seqId_ = -1;
    ImgVersionSetting setting_;
    std::shared_ptr<ImgGuard::FileHook> hook_;
    std::unique_ptr<ImgGuard::IndexFile> guardFile_;
    long long cachedPartId_ = -1;
    long long cachedPartSize_ = -1;
    // The small reads of records near each other share one read.
    IndexReadBlock block_;
};

// An index stored as one file.
class FileFullIndexIO : public FileIndexIO {
public:
    FileFullIndexIO(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                    int accessMode, const ImgVersionSetting& setting,
                    const std::shared_ptr<ImgGuard::FileHook>& hook);
    // Wraps a descriptor the caller keeps owning.
    explicit FileFullIndexIO(int fd);
    ~FileFullIndexIO() override;

    int Read(void* buf, long long len, long long offset) override;
    int Clear(long long offset, long long len) override;
    bool IsValid() override { return fd_.valid(); }
    MemMapper* CreateMemMap(long long offset, unsigned long len) override;
    int HasData(long long offset, int len, bool useCache, bool& hasData, long long& span) override;
    int HasData(long long offset, int len, bool useCache, bool& hasData) override;
    int getIndexPath(long long offset, long long len, std::list<std::string>& paths) override;
    int fsync() override;
    bool isSameSubIndex(long long, long long) override { return true; }

    static std::string getFirstIdxPath(const std::string& path) { return path; }

private:
    bool checkValid();

    OVRE::Backup::UniqueFd fd_;
    bool borrowed_ = false;  // a wrapped descriptor, never closed here
    int accessMode_ = 0;
};

// An index stored as a folder of part files.
class FileSubIndexIO : public FileIndexIO {
public:
    FileSubIndexIO(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                   long long partSize, int accessMode, const ImgVersionSetting& setting,
                   const std::shared_ptr<ImgGuard::FileHook>& hook);
    ~FileSubIndexIO() override;

    int Read(void* buf, long long len, long long offset) override;
    int Clear(long long offset, long long len) override;
    bool IsValid() override { return valid_; }
    MemMapper* CreateMemMap(long long offset, unsigned long len) override;
    int HasData(long long offset, int len, bool useCache, bool& hasData, long long& span) override;
    int HasData(long long offset, int len, bool useCache, bool& hasData) override;
    int getIndexPath(long long offset, long long len, std::list<std::string>& paths) override;
    int fsync() override;
    bool isSameSubIndex(long long offsetA, long long offsetB) override;

    // The path of part `id` below `folder`; empty for a negative id or an empty folder.
    static std::string getSubIndexPath(const std::string& folder, long long id);
    static std::string getFirstIdxPath(const std::string& folder) { return getSubIndexPath(folder, 0); }
    // The number before ".idx" of the last path component; -1 without that suffix.
    static int parseSubIndexPath(const std::string& path, long long& id);
    // Whether `size` can be the part size of a folder index: a power of two, at least 2.
    static bool isValidPartSize(long long size);
    // The parts a range of an index with parts of `partSize` touches; -1 for an
    // invalid part size, a negative offset or a length below 1.
    static int PositionParse(long long partSize, long long offset, long long len, SUB_INDEX_POS& pos);
    // Part id and offset inside it of an index offset; 0, or -1 for a negative offset.
    int PositionParse(long long offset, long long& partId, long long& inPartOffset) const;
    // The parts a range of this index touches, as above.
    int PositionParse(long long offset, long long len, SUB_INDEX_POS& pos) const;

    // The parts whose descriptors are open: [first, last], or -1 and -1.
    long long windowFirst() const { return first_; }
    long long windowLast() const { return last_; }
    // The descriptor held for a part of the window; -1 outside it.
    int windowFd(long long part) const;

private:
    int FdOpen(long long first, long long count);
    int FdClose();
    std::string partPath(long long part);
    int partSize(long long part, long long& size, bool& exists);
    // Where a hole that stands in `part` (no bytes there nor in the part
    // after it) stops being crossed part by part: the first later part that
    // exists, the one before it, or the first one whose len-byte records
    // reach into one that exists. -1 when no part follows; part + 1 when the
    // folder cannot be listed.
    long long holeReach(long long part, int len);
    // The parts the folder holds, listed once; false when it cannot be read.
    bool listParts();

    enum class Listing { NotYet, Done, Failed };
    Listing listing_ = Listing::NotYet;
    std::vector<long long> listedParts_;  // ascending
    // Descriptors of the window's parts; ABSENT_PART_FD for an absent part.
    std::vector<OVRE::Backup::UniqueFd> fds_;
    long long first_ = -1;
    long long last_ = -1;
    long long partSize_ = 0;
    long long offsetMask_ = 0;
    long long idMask_ = -1;
    int shift_ = 0;
    bool valid_ = false;
    int accessMode_ = 0;
    std::string repo_;
    std::string target_;
};
