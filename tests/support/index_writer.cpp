/*
 * Builds the byte image of an index in memory and writes it to disk. build frames each record as
 * the layout describes and tallies payload offsets from the end of the 64-byte header. It then
 * puts header() in front, whose end offset is the tally unless the layout gives one. writeBytes
 * puts the image in one file, or cuts it into partSize slices stored under partRelativePath,
 * skipping absent parts. The free functions after the divider build the record payloads of each
 * index kind, several sealed with zlib CRC-32 over fixed byte ranges.
 */
#include "support/index_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "support/file_util.h"

namespace TestSupport {

namespace {

// A divider is four bytes: two of kDividerMagic and the record's two status bytes. kLengthSize is
// the big-endian length field of a variable record.
const int kDividerSize = 4;  // magic (2) and status (2)
const int kLengthSize = 4;

// Appends the most significant byte first, e.g. 0x01020304 gives bytes 01 02 03 04.
void appendBe32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void appendBe64(std::string& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// CRC-32 of the half-open range [from, to). Passing an earlier result as start continues that CRC,
// so disjoint ranges chain into one checksum, as virtualFileRecordV02 does.
uint32_t crcOf(const std::string& bytes, size_t from, size_t to, uint32_t start = 0)
{
    return static_cast<uint32_t>(
        ::crc32(start, reinterpret_cast<const Bytef*>(bytes.data() + from), static_cast<uInt>(to - from)));
}

// The virtual-file fields shared by 0.1 and 0.2; bytes 44..47 are left to the caller.
std::string virtualFileBody(const VirtualFileFields& f)
{
    // Field offsets: chunk offset 0, ref count 8, uid 12, gid 16, atime 20 and 28, crtime 32 and
    // 40, zero 44, ACL offset 48; 56 bytes in all.
    std::string r;
    appendBe64(r, static_cast<uint64_t>(f.fileChunkOffset));
    appendBe32(r, static_cast<uint32_t>(f.refCount));
    appendBe32(r, f.uid);
    appendBe32(r, f.gid);
    appendBe64(r, static_cast<uint64_t>(f.atimeSec));
    appendBe32(r, static_cast<uint32_t>(f.atimeNSec));
    appendBe64(r, static_cast<uint64_t>(f.crtimeSec));
    appendBe32(r, static_cast<uint32_t>(f.crtimeNSec));
    // These four zero bytes at 44 are overwritten in place by each record version.
    appendBe32(r, 0);
    appendBe64(r, static_cast<uint64_t>(f.aclOffset));
    return r;
}

// Creates the part's folder, including any layer folders from partRelativePath, before writing.
// The substring up to the last slash drops the file name.
void writePart(const std::string& folder, int64_t part, const std::string& bytes)
{
    std::string rel = IndexWriter::partRelativePath(part);
    std::string path = joinPath({folder, rel});
    size_t slash = path.rfind('/');
    makeDirs(path.substr(0, slash));
    writeFileBytes(path, bytes);
}

}  // namespace

// Overwrites four bytes that already exist at pos. at() throws std::out_of_range if the string is
// too short, so the caller must have made room (header() starts with 64 bytes).
void IndexWriter::putBe32(std::string& out, size_t pos, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        out.at(pos + i) = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

void IndexWriter::putBe64(std::string& out, size_t pos, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i) {
        out.at(pos + i) = static_cast<char>((value >> (56 - 8 * i)) & 0xFF);
    }
}

uint32_t IndexWriter::crc(const std::string& bytes)
{
    return crcOf(bytes, 0, bytes.size());
}

std::string IndexWriter::header(const IndexFileLayout& desc, int64_t endOffset)
{
    // Starts from 64 zero bytes, so the reserved bytes 42..59 stay zero, and so do bytes 60..63
    // when there is no header CRC.
    std::string h(kHeaderSize, '\0');
    const uint8_t le[4] = {0x70, 0x53, 0xA8, 0x6E};
    for (size_t i = 0; i < 4; ++i) {
        // With bigEndianMagic the same four bytes are written in reverse order.
        h[i] = static_cast<char>(desc.bigEndianMagic ? le[3 - i] : le[i]);
    }
    putBe32(h, 4, static_cast<uint32_t>(desc.major));
    putBe32(h, 8, static_cast<uint32_t>(desc.minor));
    // headerFixedLength puts a value in the header that can differ from the length the records are
    // actually framed with.
    putBe64(h, 12, static_cast<uint64_t>(desc.headerFixedLength.value_or(desc.fixedLength)));
    putBe64(h, 20, static_cast<uint64_t>(endOffset));
    // The mode starts from the kind's extra bits and the divider and CRC flags are ORed in, so
    // extraMode cannot clear them.
    uint8_t mode = desc.extraMode;
    if (desc.divider) {
        mode |= 0x01;
    }
    if (desc.headerCrc) {
        mode |= 0x08;
    }
    h[28] = static_cast<char>(mode);
    putBe64(h, 29, static_cast<uint64_t>(desc.partSize));
    putBe32(h, 37, static_cast<uint32_t>(desc.imgVerId));
    h[41] = static_cast<char>(desc.compType);
    if (desc.headerCrc) {
        // Computed last, once every other field is set, over bytes 0..59.
        putBe32(h, 60, crcOf(h, 0, 60));
    }
    return h;
}

IndexImage IndexWriter::build(const IndexFileLayout& desc)
{
    IndexImage image;
    std::string body;
    // Offsets count from the file start. E.g. variable records with a divider: the first payload
    // is at 64+4+4 = 72, and a 10-byte record moves the next one to 72+10+8 = 90.
    int64_t pos = kHeaderSize;
    for (const IndexRecordLayout& rec : desc.records) {
        if (desc.divider) {
            // kDividerMagic goes low byte first, followed by the record's status bytes.
            body.push_back(static_cast<char>(kDividerMagic & 0xFF));
            body.push_back(static_cast<char>(kDividerMagic >> 8));
            body.push_back(static_cast<char>(rec.status0));
            body.push_back(static_cast<char>(rec.status1));
            pos += kDividerSize;
        }
        if (desc.fixedLength == 0) {
            // storedLength writes a length field that can disagree with the bytes stored. The body
            // still holds all of stored, so later offsets follow the real size.
            appendBe32(body, rec.storedLength.value_or(static_cast<uint32_t>(rec.stored.size())));
            pos += kLengthSize;
        } else if (static_cast<int64_t>(rec.stored.size()) != desc.fixedLength) {
            throw std::invalid_argument("fixed-length record of the wrong size");
        }
        // The offset is taken after the framing, the same point fixedRecordOffset and
        // firstRecordOffset give.
        image.recordOffsets.push_back(pos);
        body += rec.stored;
        pos += static_cast<int64_t>(rec.stored.size());
    }
    // A layout endOffset replaces the computed one in both the header and the returned image.
    image.endOffset = desc.endOffset.value_or(pos);
    image.bytes = header(desc, image.endOffset) + body;
    return image;
}

void IndexWriter::writeBytes(const std::string& path, const std::string& bytes, int64_t partSize,
                             const std::set<int64_t>& absentParts)
{
    // A part size of zero or less means a single file, and absentParts is then ignored.
    if (partSize <= 0) {
        writeFileBytes(path, bytes);
        return;
    }
    // Here path names the folder that holds the parts.
    makeDirs(path);
    // Rounds up: 130 bytes with part size 64 gives 3 parts. The last part holds only 2 bytes,
    // because substr stops at the end of the string.
    int64_t parts = (static_cast<int64_t>(bytes.size()) + partSize - 1) / partSize;
    for (int64_t part = 0; part < parts; ++part) {
        if (absentParts.count(part)) {
            continue;
        }
        writePart(path, part, bytes.substr(static_cast<size_t>(part * partSize), static_cast<size_t>(partSize)));
    }
}

IndexImage IndexWriter::write(const std::string& path, const IndexFileLayout& desc)
{
    IndexImage image = build(desc);
    writeBytes(path, image.bytes, desc.partSize, desc.absentParts);
    return image;
}

std::string IndexWriter::partRelativePath(int64_t part)
{
    std::vector<std::string> layers;
    // Parts below 4096 sit at the top: part 100 is 100.idx. From 4096 on, n/4096 is split into
    // base-1024 digits, most significant first: part 5000 gives 1/5000.idx, and part 4198400 gives
    // 1/1/4198400.idx.
    for (int64_t g = part / 4096; g != 0; g /= 1024) {
        layers.insert(layers.begin(), std::to_string(g % 1024));
    }
    layers.push_back(std::to_string(part) + ".idx");
    return joinPath(layers);
}

int64_t IndexWriter::fixedRecordOffset(int64_t fixedLength, bool divider, int64_t k)
{
    int64_t d = divider ? kDividerSize : 0;
    // Each earlier record takes fixedLength plus its divider, and the first adds one divider past
    // the header. E.g. length 16 with a divider, k = 2: 64+4+2*20 = 108.
    return kHeaderSize + d + k * (fixedLength + d);
}

int64_t IndexWriter::firstRecordOffset(bool fixedLength, bool divider)
{
    // E.g. variable with a divider: 64+4+4 = 72; fixed without a divider: 64.
    return kHeaderSize + (divider ? kDividerSize : 0) + (fixedLength ? 0 : kLengthSize);
}

// ---------------------------------------------------------------------------

std::string virtualFileRecordV01(const VirtualFileFields& f)
{
    std::string r = virtualFileBody(f);
    // Version 0.1 stores the modify version in the slot the body leaves at 44.
    IndexWriter::putBe32(r, 44, static_cast<uint32_t>(f.modVer));
    return r;
}

std::string virtualFileRecordV02(const VirtualFileFields& f)
{
    std::string r = virtualFileBody(f);
    // One CRC is chained over three ranges, skipping the ref count at 8..11 and the CRC slot
    // itself at 44..47, and is then stored at 44.
    uint32_t c = crcOf(r, 0, 8);
    c = crcOf(r, 12, 44, c);
    c = crcOf(r, 48, 56, c);
    IndexWriter::putBe32(r, 44, c);
    return r;
}

bool virtualFileV02Covers(int byte)
{
    // Half-open ranges, the same ones the 0.2 CRC uses. Any other byte, negatives included, gives
    // false.
    return (byte >= 0 && byte < 8) || (byte >= 12 && byte < 44) || (byte >= 48 && byte < 56);
}

int64_t fileChunkPosition(int indexId, int64_t recordOffset)
{
    // Keeps only the low 48 bits of the offset and puts the id above them. E.g. id 2 with offset
    // 0x1000 gives 0x0002000000001000.
    return static_cast<int64_t>((static_cast<uint64_t>(indexId) << 48) |
                                (static_cast<uint64_t>(recordOffset) & 0xFFFFFFFFFFFFULL));
}

std::string chunkListPayload(const std::vector<int64_t>& chunkIndexOffsets)
{
    std::string out;
    for (int64_t off : chunkIndexOffsets) {
        // Eight big-endian bytes per offset, in the given order. An empty list gives an empty
        // payload.
        appendBe64(out, static_cast<uint64_t>(off));
    }
    return out;
}

IndexRecordLayout fileChunkRecord(const std::string& payload, FileChunkCrc crc)
{
    // The CRC covers the payload alone and is taken before any tail is appended.
    uint32_t c = IndexWriter::crc(payload);
    IndexRecordLayout rec = IndexRecordLayout::of(payload);
    bool statusByte = crc == FileChunkCrc::StatusByte || crc == FileChunkCrc::Both;
    bool tail = crc == FileChunkCrc::Tail || crc == FileChunkCrc::Both;
    if (statusByte) {
        rec.status0 |= 0x01;
        rec.status1 = static_cast<uint8_t>(c >> 24);
    }
    if (tail) {
        rec.status0 |= 0x02;
        // The tail is four fixed bytes and then four CRC bytes. With Both, the complement of the
        // CRC is stored, so the tail never matches the payload.
        rec.stored += "t\x01\x02\x03";
        appendBe32(rec.stored, crc == FileChunkCrc::Both ? ~c : c);  // Both: the tail is never read
    }
    return rec;
}

std::string chunkIndexRecordV01(int32_t bucketId, int32_t bucketOffset, int32_t refCount, int32_t modVer)
{
    std::string r;
    // Four big-endian fields, 16 bytes.
    appendBe32(r, static_cast<uint32_t>(bucketId));
    appendBe32(r, static_cast<uint32_t>(bucketOffset));
    appendBe32(r, static_cast<uint32_t>(refCount));
    appendBe32(r, static_cast<uint32_t>(modVer));
    return r;
}

std::string chunkIndexRecordV02(int32_t bucketId, int32_t bucketOffset, int32_t refCount)
{
    std::string r = chunkIndexRecordV01(bucketId, bucketOffset, refCount, 0);
    // The last field becomes a CRC of bytes 0..7, the bucket id and offset only.
    IndexWriter::putBe32(r, 12, crcOf(r, 0, 8));
    return r;
}

std::string chunkIndexRecordV10(uint8_t mode, int32_t bucketId, int32_t bucketOffset, int64_t intraCiteCount,
                                int64_t directRefCount)
{
    // 29 bytes: mode 0, bucket id 1, bucket offset 5, counts at 9 and 17, CRC at 25. The CRC
    // covers only the mode and the bucket fields.
    std::string r(1, static_cast<char>(mode));
    appendBe32(r, static_cast<uint32_t>(bucketId));
    appendBe32(r, static_cast<uint32_t>(bucketOffset));
    appendBe64(r, static_cast<uint64_t>(intraCiteCount));
    appendBe64(r, static_cast<uint64_t>(directRefCount));
    appendBe32(r, crcOf(r, 0, 9));
    return r;
}

std::string chunkIndexRecordV10Cite(uint8_t mode, int64_t citedOffset, int64_t intraCiteCount,
                                    int64_t directRefCount)
{
    // Bit 0 is forced on. The 8-byte cited offset takes the place of the two bucket fields, so the
    // record is still 29 bytes and the CRC over 0..8 covers the mode and the offset.
    std::string r(1, static_cast<char>(mode | 0x01));
    appendBe64(r, static_cast<uint64_t>(citedOffset));
    appendBe64(r, static_cast<uint64_t>(intraCiteCount));
    appendBe64(r, static_cast<uint64_t>(directRefCount));
    appendBe32(r, crcOf(r, 0, 9));
    return r;
}

std::string bucketIndexRecordV01(int32_t writeLeng, int32_t bucketOffset, int32_t modVer)
{
    std::string r;
    appendBe32(r, static_cast<uint32_t>(writeLeng));
    appendBe32(r, static_cast<uint32_t>(bucketOffset));
    appendBe32(r, static_cast<uint32_t>(modVer));
    return r;
}

std::string bucketIndexRecordV10(int32_t writeLeng, int32_t bucketOffset, int32_t chunkLeng,
                                 const std::string& checksum16)
{
    // Requiring exactly 16 checksum bytes keeps the record at 28 bytes.
    if (checksum16.size() != 16) {
        throw std::invalid_argument("bucket checksum must be 16 bytes");
    }
    std::string r;
    appendBe32(r, static_cast<uint32_t>(writeLeng));
    appendBe32(r, static_cast<uint32_t>(bucketOffset));
    appendBe32(r, static_cast<uint32_t>(chunkLeng));
    return r + checksum16;
}

std::string bucketIndexRecordV20(int32_t writeLeng, int32_t bucketOffset, int32_t chunkLeng,
                                 const std::string& checksum16)
{
    std::string r = bucketIndexRecordV10(writeLeng, bucketOffset, chunkLeng, checksum16);
    // The CRC covers all 28 bytes of the 1.0 record, giving 32.
    appendBe32(r, crcOf(r, 0, 28));
    return r;
}

}  // namespace TestSupport
