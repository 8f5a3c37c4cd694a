#pragma once
// The reader of a target's virtual-file index, Config/virtual_file.index: one
// 56-byte record per stored file (virtual_file_record_wrapper.h), record
// versions 0.1 and 0.2, the latter with a record CRC.

#include <list>
#include <memory>
#include <string>

#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_adapter_base.h"

// One record as read. A failed read leaves the members filled before the
// failing field; the rest keep -1 and false.
struct VirtualFileRecord {
    bool hasFileChunkOffset = false;
    long long fileChunkOffset = -1;
    bool hasRefCount = false;
    int refCount = -1;
    bool hasMeta = false;
    unsigned int uid = static_cast<unsigned int>(-1);
    unsigned int gid = static_cast<unsigned int>(-1);
    long long atimeSec = -1;
    int atimeNSec = -1;
    long long crtimeSec = -1;
    int crtimeNSec = -1;
    bool hasModVer = false;
    int modVer = -1;
    bool hasAclOffset = false;
    long long aclOffset = -1;
    bool crcChecked = false;

    void reset() { *this = VirtualFileRecord(); }
};

class VirtualFileAdapter : public IndexAdapterBase<VirtualFileAdapter> {
public:
    enum OpenMode : int { MODE_READ = 0, MODE_WRITE = 1 };
    enum IndexVersion : int { VERSION_UNKNOWN = 0, VERSION_01 = 1, VERSION_02 = 2 };
    static const int RECORD_LENGTH = 56;

    VirtualFileAdapter() = default;
    ~VirtualFileAdapter();
    VirtualFileAdapter(const VirtualFileAdapter&) = delete;
    VirtualFileAdapter& operator=(const VirtualFileAdapter&) = delete;

    int open(const std::string& repo, const std::string& target, const ImgGuard::VirtualFile& file, int subIdxSize,
             int unused, OpenMode mode, const std::shared_ptr<ImgGuard::FileHook>& hook);
    int close();
    // 0, -1, or -2 when the offset lies at or past the end of the index.
    int getVirtualFileInfo(long long offRecord, bool checkCrc, VirtualFileRecord& record);
    int getIndexPath(long long offRecord, std::list<std::string>& paths);
    int clear(long long offRecord);
    int appendFlush();
    int updateFlush();

    IndexVersion version() const { return _ver; }

    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath);
    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target);
    static bool checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target);

private:
    friend class IndexAdapterBase<VirtualFileAdapter>;

    int readFields(const char* buf, long long offRecord, VirtualFileRecord& record);

    OpenMode _mode = MODE_READ;
    IndexVersion _ver = VERSION_UNKNOWN;
};
