#pragma once
// The 64-byte header that begins every index (byte 0 of the file, or of part 0
// of a folder index). Integers big-endian; the magic is stored little-endian.
//
//   offset width  field
//   0      4      magic 0x6EA85370 (bytes 70 53 A8 6E)
//   4      4      major record version
//   8      4      minor record version
//   12     8      fixed record length, 0 for variable-length records (unaligned)
//   20     8      end offset: just past the last record
//   28     1      mode: 0x01 records carry a divider, 0x08 the CRC at 60 is valid
//   29     8      sub-index part size, 0 for one file (unaligned)
//   37     4      image version id
//   41     1      compression type
//   42     8      CRC offset, written as 0 (unaligned)
//   50     10     zero
//   60     4      CRC-32 of bytes 0..59
//
// The header is mapped, not read, through the index IO it was loaded from.

#include <memory>
#include <string>

#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index_io.h"

// A cell holding one index IO.
struct PrivateIO {
    FileIndexIO* io = nullptr;
};

class FileIndexHeader {
public:
    static const int HEADER_SIZE = 64;
    static const unsigned int MAGIC = 0x6EA85370;
    static const char MODE_DIVIDER = 0x01;
    static const char MODE_HEADER_CRC = 0x08;
    // No record of any known version comes near this; a header asking for
    // more, whatever version it names, is damaged.
    static const long long MAX_RECORD_LENGTH = 4096;
    // Far beyond any index, and far enough below the integer limit that an
    // offset plus a record length or a part size never overflows.
    static const long long MAX_INDEX_BYTES = 1LL << 56;

    FileIndexHeader();
    ~FileIndexHeader();
    FileIndexHeader(const FileIndexHeader&) = delete;
    FileIndexHeader& operator=(const FileIndexHeader&) = delete;

    // Loads through the IO in the cell; 0 or -1.
    int Load(PrivateIO* io);
    // Load-or-create: creating would write, and refuses.
    int Load(PrivateIO* io, int major, int minor, long long fixLen, char mode, long long subIdxSize, int imgVerId,
             unsigned char compType);
    // Through a temporary IO over a descriptor the caller keeps owning.
    int Load(int fd, const ImgVersionSetting& setting);
    int Load(int fd, int major, int minor, long long fixLen, char mode, long long subIdxSize,
             const ImgVersionSetting& setting, int imgVerId, unsigned char compType);
    int HeaderParse();

    int VersionGet(int& major, int& minor);
    long long FixLengGet();
    long long OffsetGet();
    bool HasMode(char mask);
    long long SubIdxSize();
    int ImgVerIDGet();
    int CompTypeGet();
    long long getCrcOffset();
    // True when flag 0x08 is clear or the CRC of bytes 0..59 matches.
    bool checkHeaderCRC();
    // True when the record length, the end offset and the part size lie
    // within the bounds above; else the file is named as damaged. Whoever
    // computes with those fields asks this first, whatever version is named.
    bool checkBounds();
    ImgGuard::FileKey getHeaderFileKey();

    // Write side.
    int OffsetSet(long long offset);
    int VersionSet(int major, int minor);
    int HeaderCreate(char* buf, long long bufLen, int major, int minor, long long fixLen, long long endOffset,
                     char mode, long long subIdxSize, int imgVerId, unsigned char compType);
    int setNotUpgradeHeaderCRC();

    void InfoClear();
    int Unload();
    void FreeTempIo();

    bool isLoaded() const { return mapped_ != nullptr; }

private:
    bool loadedOrLog() const;
    bool get64(int pos, long long& out) const;
    int get32(int pos) const;
    std::string ioPath() const;

    PrivateIO* ioRef_;                   // the IO the header was loaded through; not owned
    PrivateIO* tempIo_;                  // the IO of the descriptor forms; owned
    // The header's bytes, read once with a positioned read: a mapping per open
    // cost a map, an unmap and a TLB flush on every bucket reopened.
    unsigned char bytes_[HEADER_SIZE] = {};
    const unsigned char* mapped_ = nullptr;  // bytes_ once loaded
    bool dirty_ = false;
    bool notUpgradeCrc_ = false;
};
