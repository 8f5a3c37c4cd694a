#pragma once
// The test-image writer's index files: the 64-byte header, the record framing,
// the records of every index kind and record version, and the two ways an
// index lies on disk (one file, or a folder of part files {n}.idx). Written
// byte for byte from the format with zlib's crc32; nothing is shared with the
// readers under test.
//
// Header (integers big-endian, the magic as little-endian bytes):
//   0  4  magic 0x6EA85370 as 70 53 A8 6E
//   4  4  major            8  4  minor
//   12 8  fixed record length (0: variable)
//   20 8  end offset       28 1  mode (0x01 divider, 0x08 header CRC valid)
//   29 8  part size (0: one file)
//   37 4  image version id 41 1  compression type
//   42 18 zero             60 4  CRC-32 of bytes 0..59
//
// Record framing before the payload (the record offset is that of the payload):
//   fixed, no divider:    nothing
//   fixed, divider:       A9 3B, status[2]
//   variable, no divider: length (4, big-endian)
//   variable, divider:    A9 3B, status[2], length (4, big-endian)

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// One record as stored: its bytes after the framing, and its status bytes
// (written only with a divider).
struct IndexRecordLayout {
    std::string stored;
    uint8_t status0 = 0;
    uint8_t status1 = 0;
    std::optional<uint32_t> storedLength;  // a variable record's length field instead of stored.size()

    static IndexRecordLayout of(std::string bytes) { return IndexRecordLayout{std::move(bytes), 0, 0, {}}; }
};

struct IndexFileLayout {
    int32_t major = 0;
    int32_t minor = 1;
    int64_t fixedLength = 0;               // 0: variable-length records
    bool divider = false;                  // mode 0x01
    uint8_t extraMode = 0;                 // further mode bits of the index kind
    bool headerCrc = true;                 // mode 0x08 and the CRC at 60
    bool bigEndianMagic = false;           // the magic written the wrong way round
    int32_t imgVerId = 1;
    uint8_t compType = 0;
    std::optional<int64_t> endOffset;      // instead of the offset past the last record
    std::optional<int64_t> headerFixedLength;  // header field instead of fixedLength
    int64_t partSize = 0;                  // 0: one file; else a folder of parts
    std::set<int64_t> absentParts;         // parts not written
    std::vector<IndexRecordLayout> records;
};

// The whole byte space of an index and where its records lie.
struct IndexImage {
    std::string bytes;
    std::vector<int64_t> recordOffsets;    // record offsets, in order
    int64_t endOffset = 0;                 // as the header says
};

class IndexWriter {
public:
    static constexpr uint32_t kMagic = 0x6EA85370;
    static constexpr uint16_t kDividerMagic = 0x3BA9;
    static constexpr int kHeaderSize = 64;

    // The 64 header bytes.
    static std::string header(const IndexFileLayout& desc, int64_t endOffset);
    // Header and records, end to end.
    static IndexImage build(const IndexFileLayout& desc);
    // Writes the index at `path`: one file, or with a part size a folder of
    // parts (absent parts left out, the last part only as long as its bytes).
    static IndexImage write(const std::string& path, const IndexFileLayout& desc);
    // Writes prepared bytes the same way.
    static void writeBytes(const std::string& path, const std::string& bytes, int64_t partSize,
                           const std::set<int64_t>& absentParts = {});

    // Part n of a folder index: {n}.idx, below layer folders named by the
    // base-1024 digits of n / 4096 from n = 4096 on.
    static std::string partRelativePath(int64_t part);
    // The offset of record k of a fixed-length index.
    static int64_t fixedRecordOffset(int64_t fixedLength, bool divider, int64_t k);
    // The first record offset of each framing kind.
    static int64_t firstRecordOffset(bool fixedLength, bool divider);

    static uint32_t crc(const std::string& bytes);
    static void putBe32(std::string& out, size_t pos, uint32_t value);
    static void putBe64(std::string& out, size_t pos, uint64_t value);
};

// ---------------------------------------------------------------------------
// Records of the index kinds

// Virtual-file index, 56 bytes; 0.1 stores the modify version at 44, 0.2 a
// CRC-32 of bytes 0-7, 12-43 and 48-55.
struct VirtualFileFields {
    int64_t fileChunkOffset = 0;
    int32_t refCount = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t atimeSec = 0;
    int32_t atimeNSec = 0;
    int64_t crtimeSec = 0;
    int32_t crtimeNSec = 0;
    int32_t modVer = 0;
    int64_t aclOffset = 0;
};
std::string virtualFileRecordV01(const VirtualFileFields& f);
std::string virtualFileRecordV02(const VirtualFileFields& f);
// The byte ranges the 0.2 CRC covers: [0,8), [12,44), [48,56).
bool virtualFileV02Covers(int byte);
// A file-chunk position: index id in the top 16 bits, record offset below.
int64_t fileChunkPosition(int indexId, int64_t recordOffset);

// File-chunk index: a chunk list of big-endian 64-bit chunk-index offsets, or
// any blob, with the record CRC the status flags choose.
enum class FileChunkCrc {
    None,        // flags 0
    StatusByte,  // 0x01: status byte 1 = top byte of the CRC-32
    Tail,        // 0x02: 8-byte tail 't', 3 bytes, CRC-32 big-endian
    Both,        // 0x03: status byte as for 0x01, tail present but not read
};
std::string chunkListPayload(const std::vector<int64_t>& chunkIndexOffsets);
IndexRecordLayout fileChunkRecord(const std::string& payload, FileChunkCrc crc);

// Chunk index: 0.1 (16 bytes, modify version), 0.2 (16, CRC of 0-7),
// 1.0 (29: mode, bucket id, bucket offset, intra-cite count, direct refs, CRC of 0-8).
std::string chunkIndexRecordV01(int32_t bucketId, int32_t bucketOffset, int32_t refCount, int32_t modVer);
std::string chunkIndexRecordV02(int32_t bucketId, int32_t bucketOffset, int32_t refCount);
std::string chunkIndexRecordV10(uint8_t mode, int32_t bucketId, int32_t bucketOffset, int64_t intraCiteCount,
                                int64_t directRefCount);
// 1.0 as a citation: mode (bit 0 set), the cited record offset in bytes 1-8 in
// place of bucket id and offset, then the counts and the CRC of bytes 0-8.
std::string chunkIndexRecordV10Cite(uint8_t mode, int64_t citedOffset, int64_t intraCiteCount,
                                    int64_t directRefCount);

// Bucket index: 0.1 (12: write length, bucket offset, modify version), 1.0 (28:
// write length, bucket offset, chunk length, 16-byte checksum), 2.0 and 2.1 (32:
// as 1.0 and a CRC-32 of bytes 0-27).
std::string bucketIndexRecordV01(int32_t writeLeng, int32_t bucketOffset, int32_t modVer);
std::string bucketIndexRecordV10(int32_t writeLeng, int32_t bucketOffset, int32_t chunkLeng,
                                 const std::string& checksum16);
std::string bucketIndexRecordV20(int32_t writeLeng, int32_t bucketOffset, int32_t chunkLeng,
                                 const std::string& checksum16);

}  // namespace TestSupport
