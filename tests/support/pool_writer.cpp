/*
 * Builds and writes the chunk pool of a test image. buildBucket lays each chunk's entry into the
 * data bytes and its record into an IndexFileLayout, then has IndexWriter frame the index. It then
 * copies each record's offset back into the entry. writeBucket puts both byte strings at the
 * bucket's levels path. For the chunk index, chunkIndexRecord encodes one entry per version, and
 * chunkIndexFileLayout sets the header version and record length. writeChunkIndex writes it below
 * Pool. The three free functions map a bucket version to its header version and record length.
 */
#include "support/pool_writer.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <stdexcept>

#include "support/file_util.h"

namespace TestSupport {

namespace {

const int kChecksumLength = 16;

void appendBe32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Version 0.1 takes no original length or checksum in its record, since its entry holds the MD5
// itself. Versions 2.0 and 2.1 share one record form.
std::string bucketRecord(BucketVersion v, int32_t writeLeng, int32_t bucketOffset, const BucketChunk& chunk)
{
    switch (v) {
    case BucketVersion::V01:
        return bucketIndexRecordV01(writeLeng, bucketOffset, 0);
    case BucketVersion::V10:
        return bucketIndexRecordV10(writeLeng, bucketOffset, chunk.origLength, chunk.checksum);
    case BucketVersion::V20:
    case BucketVersion::V21:
        return bucketIndexRecordV20(writeLeng, bucketOffset, chunk.origLength, chunk.checksum);
    }
    throw std::invalid_argument("bucket version");
}

void makeParent(const std::string& path)
{
    makeDirs(path.substr(0, path.rfind('/')));
}

}  // namespace

int bucketVersionMajor(BucketVersion v)
{
    // V01 gives 0.1, V10 gives 1.0, and V20 and V21 give major 2; their minors are 0 and 1.
    return v == BucketVersion::V01 ? 0 : v == BucketVersion::V10 ? 1 : 2;
}

int bucketVersionMinor(BucketVersion v)
{
    return v == BucketVersion::V01 ? 1 : v == BucketVersion::V21 ? 1 : 0;
}

int bucketRecordLength(BucketVersion v)
{
    return v == BucketVersion::V01 ? 12 : v == BucketVersion::V10 ? 28 : 32;
}

std::string PoolWriter::md5(const std::string& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Any failure, or a digest length other than 16, throws rather than returning a short
    // checksum.
    if (EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr) != 1 || len != kChecksumLength) {
        throw std::runtime_error("MD5 failed");
    }
    return std::string(reinterpret_cast<char*>(out), len);
}

BucketChunk BucketChunk::plain(const std::string& original)
{
    return stored_as(original, original);
}

BucketChunk BucketChunk::stored_as(const std::string& storedBytes, const std::string& original)
{
    BucketChunk c;
    c.stored = storedBytes;
    c.origLength = static_cast<int32_t>(original.size());
    c.checksum = PoolWriter::md5(original);
    return c;
}

BucketChunk BucketChunk::zeros(int32_t origLength, size_t storedLength, uint32_t seed)
{
    BucketChunk c;
    c.stored = deterministicBytes(seed, storedLength);
    // Garbage, never zeros: a reader that hands these out is caught.
    for (char& b : c.stored) {
        // Setting the low bit makes every stored byte nonzero.
        b = static_cast<char>(b | 0x01);
    }
    c.origLength = origLength;
    // The checksum is that of origLength zero bytes, not of the stored bytes.
    c.checksum = PoolWriter::md5(std::string(static_cast<size_t>(origLength), '\0'));
    return c;
}

std::string PoolWriter::bucketLevels(int32_t id)
{
    // Taken unsigned so the shifts fill with zeros. For id 6149 = 3 * 2048 + 5 the levels are
    // "0/3/5".
    uint32_t n = static_cast<uint32_t>(id);
    return std::to_string((n >> 21) & 1023) + "/" + std::to_string((n >> 11) & 1023) + "/" + std::to_string(n & 2047);
}

std::string PoolWriter::bucketRelativePath(int32_t id)
{
    return "Pool/" + bucketLevels(id);
}

WrittenBucket PoolWriter::buildBucket(const BucketLayout& desc)
{
    // The 4-byte tail exists only with version 2.1's mode flag, so any other version is refused.
    if (desc.entryTail && desc.version != BucketVersion::V21) {
        throw std::invalid_argument("entry tails belong to 2.1");
    }
    WrittenBucket out;
    IndexFileLayout index;
    index.major = bucketVersionMajor(desc.version);
    index.minor = bucketVersionMinor(desc.version);
    index.fixedLength = bucketRecordLength(desc.version);
    index.extraMode = desc.entryTail ? 0x02 : 0;
    index.imgVerId = desc.imgVerId;
    index.compType = desc.compType;
    for (const BucketChunk& chunk : desc.chunks) {
        if (chunk.checksum.size() != kChecksumLength) {
            throw std::invalid_argument("bucket chunk checksum must be 16 bytes");
        }
        BucketEntry entry;
        // The entry offset is taken before any bytes are added. For 0.1 it therefore points at the
        // MD5 prefix, while writeLeng counts only the stored bytes, without prefix or tail.
        entry.bucketOffset = static_cast<int32_t>(out.data.size());
        entry.writeLeng = static_cast<int32_t>(chunk.stored.size());
        if (desc.version == BucketVersion::V01) {
            out.data += chunk.checksum;
        }
        out.data += chunk.stored;
        if (desc.entryTail) {
            appendBe32(out.data, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(chunk.stored.data()),
                                                               static_cast<uInt>(chunk.stored.size()))));
        }
        index.records.push_back(
            IndexRecordLayout::of(bucketRecord(desc.version, entry.writeLeng, entry.bucketOffset, chunk)));
        out.entries.push_back(entry);
    }
    out.index = IndexWriter::build(index);
    // IndexWriter::build reports record offsets in the order records were pushed, which is the
    // order of entries.
    for (size_t i = 0; i < out.entries.size(); ++i) {
        out.entries[i].indexOffset = out.index.recordOffsets[i];
    }
    return out;
}

WrittenBucket PoolWriter::writeBucket(const std::string& poolFolder, const BucketLayout& desc)
{
    WrittenBucket out = buildBucket(desc);
    // The pool folder replaces "Pool" in bucketRelativePath, so an isolated folder gets the same
    // levels.
    const std::string base = poolFolder + "/" + bucketLevels(desc.id);
    out.indexPath = base + ".index";
    out.dataPath = base + ".bucket";
    makeParent(out.indexPath);
    writeFileBytes(out.indexPath, out.index.bytes);
    writeFileBytes(out.dataPath, out.data);
    return out;
}

ChunkIndexEntry ChunkIndexEntry::bucket(int32_t bucketId, int64_t bucketIndexOffset)
{
    ChunkIndexEntry e;
    e.bucketId = bucketId;
    e.bucketIndexOffset = static_cast<int32_t>(bucketIndexOffset);
    return e;
}

ChunkIndexEntry ChunkIndexEntry::citing(int64_t citedOffset)
{
    ChunkIndexEntry e;
    e.cite = true;
    e.citeOffset = citedOffset;
    return e;
}

std::string PoolWriter::chunkIndexRecord(ChunkIndexVersion version, const ChunkIndexEntry& e)
{
    // Citations are refused for 0.1 and 0.2 before any encoding.
    if (e.cite && version != ChunkIndexVersion::V10) {
        throw std::invalid_argument("citations belong to 1.0");
    }
    switch (version) {
    case ChunkIndexVersion::V01:
        return chunkIndexRecordV01(e.bucketId, e.bucketIndexOffset, static_cast<int32_t>(e.refCount), e.modVer);
    case ChunkIndexVersion::V02:
        return chunkIndexRecordV02(e.bucketId, e.bucketIndexOffset, static_cast<int32_t>(e.refCount));
    case ChunkIndexVersion::V10:
        if (e.cite) {
            // The lowest mode bit is cleared, so only the other bits pass through from
            // modeExtraBits.
            return chunkIndexRecordV10Cite(static_cast<uint8_t>(e.modeExtraBits & 0xFE), e.citeOffset,
                                           e.intraCiteCount, e.refCount);
        }
        return chunkIndexRecordV10(static_cast<uint8_t>(e.modeExtraBits & 0xFE), e.bucketId, e.bucketIndexOffset,
                                   e.intraCiteCount, e.refCount);
    }
    throw std::invalid_argument("chunk index version");
}

IndexFileLayout PoolWriter::chunkIndexFileLayout(const ChunkIndexLayout& desc)
{
    IndexFileLayout index;
    // V01 gives header 0.1 and V02 gives 0.2, both with 16-byte records; V10 gives 1.0 with
    // 29-byte records.
    index.major = desc.version == ChunkIndexVersion::V10 ? 1 : 0;
    index.minor = desc.version == ChunkIndexVersion::V01 ? 1 : desc.version == ChunkIndexVersion::V02 ? 2 : 0;
    index.fixedLength = desc.version == ChunkIndexVersion::V10 ? 29 : 16;
    index.divider = desc.divider;
    index.partSize = desc.partSize;
    index.absentParts = desc.absentParts;
    for (const ChunkIndexEntry& e : desc.entries) {
        index.records.push_back(IndexRecordLayout::of(chunkIndexRecord(desc.version, e)));
    }
    return index;
}

IndexImage PoolWriter::writeChunkIndex(const std::string& targetPath, const ChunkIndexLayout& desc)
{
    const std::string path = targetPath + "/Pool/chunk_index";
    // IndexWriter::write is not relied on to create the Pool folder.
    makeDirs(targetPath + "/Pool");
    return IndexWriter::write(path, chunkIndexFileLayout(desc));
}

}  // namespace TestSupport
