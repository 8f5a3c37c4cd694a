/*
 * Writes a test image's stored data from a resolved target layout. DataWriter::write validates the
 * target and builds one Writer, which first deletes the data an earlier write left. It then walks
 * versions, shares and entries in order. Each file is either stored whole as a pool file or cut by
 * the Chunker; each chunk goes through storeChunk, which deduplicates it by MD5, compresses and
 * encrypts it, places it in a bucket, and appends a chunk-index record. The Writer records every
 * position in WrittenData and writes entries' positions back into the layout. It finishes all
 * index streams before any optional index is removed.
 */
#include "support/data_writer.h"

#include <lz4.h>
#include <lz4hc.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "support/chunker.h"
#include "support/file_util.h"
#include "support/index_stream_writer.h"
#include "support/pool_file_writer.h"
#include "support/pool_writer.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

namespace {

const size_t kReadPiece = 1 << 20;
const int kLastFileChunkIndex = 8;
const int kLz4HcLevel = 9;

using Md5 = std::array<unsigned char, 16>;

// Folds the first eight digest bytes into the hash, most significant first; the other eight bytes
// are ignored.
struct Md5Hash {
    size_t operator()(const Md5& m) const
    {
        size_t h = 0;
        for (size_t i = 0; i < 8; ++i) {
            h = (h << 8) | m[i];
        }
        return h;
    }
};

// Requires a digest of at least 16 bytes; only the first 16 form the key.
Md5 md5Key(const std::string& digest)
{
    Md5 key{};
    std::copy(digest.begin(), digest.begin() + 16, key.begin());
    return key;
}

// A running MD5 over pieces.
class Md5Stream {
public:
    Md5Stream() : ctx_(EVP_MD_CTX_new())
    {
        // A missing context or a failed init throws, so add and digest can always use ctx_.
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("MD5 init failed");
        }
    }
    void add(const char* bytes, size_t len)
    {
        if (EVP_DigestUpdate(ctx_.get(), bytes, len) != 1) {
            throw std::runtime_error("MD5 update failed");
        }
    }
    // Finalises the context, so it is called once, after every add.
    std::string digest()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), out, &len) != 1) {
            throw std::runtime_error("MD5 final failed");
        }
        return std::string(reinterpret_cast<char*>(out), len);
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

// Eight big-endian bytes, the form a chunk list stores each chunk-index offset in.
std::string be64(int64_t value)
{
    std::string out(8, '\0');
    IndexWriter::putBe64(out, 0, static_cast<uint64_t>(value));
    return out;
}

// Accepts only the bucket version numbers 1, 10, 20 and 21; any other number throws before
// anything is written.
BucketVersion bucketVersionOf(int number)
{
    switch (number) {
    case 1:
        return BucketVersion::V01;
    case 10:
        return BucketVersion::V10;
    case 20:
        return BucketVersion::V20;
    case 21:
        return BucketVersion::V21;
    default:
        throw std::invalid_argument("bucket version " + std::to_string(number));
    }
}

// Accepts only the pairs 0.1, 0.2 and 1.0.
ChunkIndexVersion chunkIndexVersionOf(const IndexFilesLayout& desc)
{
    if (desc.chunkIndexMajor == 0 && desc.chunkIndexMinor == 1) {
        return ChunkIndexVersion::V01;
    }
    if (desc.chunkIndexMajor == 0 && desc.chunkIndexMinor == 2) {
        return ChunkIndexVersion::V02;
    }
    if (desc.chunkIndexMajor == 1 && desc.chunkIndexMinor == 0) {
        return ChunkIndexVersion::V10;
    }
    throw std::invalid_argument("no chunk index record format " + std::to_string(desc.chunkIndexMajor) + "." +
                                std::to_string(desc.chunkIndexMinor));
}

// The entry's bytes, piece by piece, from its content or its file on disk.
void forEachPiece(const EntryLayout& e, const std::function<void(const char*, size_t)>& fn)
{
    // An entry without a content path uses its inline content, and empty content calls fn no
    // times.
    if (e.contentPath.empty()) {
        if (!e.content.empty()) {
            fn(e.content.data(), e.content.size());
        }
        return;
    }
    std::ifstream in(e.contentPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + e.contentPath);
    }
    std::string piece(kReadPiece, '\0');
    // The last read is usually short and sets the failure state, but gcount still reports its
    // bytes, so they are passed on before the loop ends.
    while (in) {
        in.read(&piece[0], static_cast<std::streamsize>(piece.size()));
        const std::streamsize n = in.gcount();
        if (n > 0) {
            fn(piece.data(), static_cast<size_t>(n));
        }
    }
    // Only bad() tells a read error from the normal end of the file.
    if (in.bad()) {
        throw std::runtime_error("reading " + e.contentPath + " failed");
    }
}

// For an on-disk file, stat reports the size at this moment; the chunker is sized by it before the
// bytes are read.
int64_t contentSize(const EntryLayout& e)
{
    if (e.contentPath.empty()) {
        return static_cast<int64_t>(e.content.size());
    }
    struct stat st;
    if (::stat(e.contentPath.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + e.contentPath);
    }
    return static_cast<int64_t>(st.st_size);
}

// Removes what an earlier data write left in the target folder.
void removeStoredData(const std::string& root)
{
    namespace fs = std::filesystem;
    fs::remove_all(root + "/Config/virtual_file.index");
    // All eight possible file-chunk indexes are removed, whatever count this write uses, so a
    // write with fewer indexes leaves none behind from an earlier one.
    for (int n = 1; n <= kLastFileChunkIndex; ++n) {
        fs::remove_all(root + "/Config/file_chunk" + std::to_string(n) + ".index");
    }
    fs::remove_all(root + "/Pool/chunk_index");
    fs::remove_all(root + "/Pool/file_pool");
    const std::string pool = root + "/Pool";
    if (!fs::is_directory(pool)) {
        return;
    }
    for (const fs::directory_entry& d : fs::directory_iterator(pool)) {
        const std::string name = d.path().filename().string();
        // Only all-digit folder names directly under Pool are removed as bucket folders.
        if (d.is_directory() && name.find_first_not_of("0123456789") == std::string::npos) {
            fs::remove_all(d.path());  // a bucket folder
        }
    }
}

class Writer {
public:
    // The member initialisers rely on declaration order: data_ and files_ are set before the
    // versions derived from them.
    Writer(const std::string& root, const TargetLayout& target, const TargetKeys* keys)
        : root_(root),
          data_(*target.data),
          files_(target.indexFiles.value_or(IndexFilesLayout())),
          keys_(keys),
          bucketVersion_(bucketVersionOf(data_.bucketVersion)),
          chunkIndexVersion_(chunkIndexVersionOf(files_))
    {
        // Every check comes before removeStoredData, so a rejected layout leaves the target folder
        // unchanged.
        if (files_.partSize <= 0) {
            throw std::invalid_argument("the version's indexes are folders of parts: partSize must be above 0");
        }
        if (data_.fileChunkIndexes < 1 || data_.fileChunkIndexes > kLastFileChunkIndex) {
            throw std::invalid_argument("file-chunk indexes: 1 to 8");
        }
        if (data_.citeRepeats && chunkIndexVersion_ != ChunkIndexVersion::V10) {
            throw std::invalid_argument("citations need chunk index 1.0");
        }
        removeStoredData(root_);
        IndexFileLayout vf;
        vf.major = 0;
        vf.minor = files_.virtualFileMinor;
        // Virtual-file records have a fixed 56-byte length.
        vf.fixedLength = 56;
        vf.partSize = files_.partSize;
        virtualFile_.reset(new IndexStreamWriter(root_ + "/Config/virtual_file.index", vf));
        ChunkIndexLayout ci;
        ci.version = chunkIndexVersion_;
        ci.partSize = files_.partSize;
        chunkIndex_.reset(new IndexStreamWriter(root_ + "/Pool/chunk_index", PoolWriter::chunkIndexFileLayout(ci)));
    }

    WrittenData run(TargetLayout& target)
    {
        for (VersionLayout& v : target.versions) {
            // Cleared per version, so each version writes at most one citing record per reused
            // chunk.
            citations_.clear();
            for (ShareLayout& s : v.shares) {
                for (EntryLayout& e : s.entries) {
                    writeEntry(v.id, s.name, e);
                }
            }
            // The next version writes buckets of its own.
            for (auto it = buckets_.begin(); it != buckets_.end();) {
                if (it->first.first == v.id) {
                    closeBucket(it->second);
                    it = buckets_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& b : buckets_) {
            closeBucket(b.second);
        }
        buckets_.clear();
        // Every stream is finished before the optional indexes are removed; chunk lists already
        // hold chunk-index offsets, so the chunk index is written even when it is not kept.
        virtualFile_->finish();
        chunkIndex_->finish();
        for (auto& fc : fileChunk_) {
            fc.second->finish();
        }
        writeFilePoolDb();
        namespace fs = std::filesystem;
        if (!files_.virtualFileIndex) {
            fs::remove_all(root_ + "/Config/virtual_file.index");
        }
        if (!files_.chunkIndex) {
            fs::remove_all(root_ + "/Pool/chunk_index");
        }
        // One dedup entry per distinct chunk content, across all versions.
        written_.distinctChunks = static_cast<int64_t>(dedup_.size());
        return std::move(written_);
    }

private:
    struct OpenBucket {
        BucketLayout desc;
        int64_t dataSize = 0;
    };
    // A distinct chunk, kept small: the table grows with the distinct chunks.
    struct Known {
        int64_t recordOffset = 0;
        int32_t bucketIndexOffset = 0;
        int32_t bucketId = 0;
        int32_t bucketOffset = 0;
        int32_t storedLength = 0;
        int32_t origLength = 0;
        int32_t version = 0;
        int8_t compression = 0;

        // Reports the chunk's first record; storeChunk may replace chunkIndexOffset with a citing
        // record's offset.
        WrittenChunk where() const
        {
            WrittenChunk w;
            w.chunkIndexOffset = w.recordOffset = recordOffset;
            w.bucketId = bucketId;
            w.bucketIndexOffset = bucketIndexOffset;
            w.bucketOffset = bucketOffset;
            w.storedLength = storedLength;
            w.origLength = origLength;
            w.compression = compression;
            w.imgVerId = version;
            return w;
        }
    };

    // The entry's per-chunk list cycles by chunk number: with {1, 3}, chunks 0, 1 and 2 use types
    // 1, 3 and 1. An empty list uses the data layout's type.
    int compressionOf(const EntryLayout& e, size_t chunk) const
    {
        if (e.chunkCompression.empty()) {
            return data_.compression;
        }
        return e.chunkCompression[chunk % e.chunkCompression.size()];
    }

    // Creates each file-chunk index on first use. A fileChunkMajor of 0 selects format 0.1, and
    // any other value selects 1.0. Records are variable length, with dividers.
    IndexStreamWriter& fileChunkIndex(int id)
    {
        auto found = fileChunk_.find(id);
        if (found != fileChunk_.end()) {
            return *found->second;
        }
        IndexFileLayout fc;
        fc.major = data_.fileChunkMajor == 0 ? 0 : 1;
        fc.minor = data_.fileChunkMajor == 0 ? 1 : 0;
        fc.fixedLength = 0;
        fc.divider = true;
        fc.partSize = files_.partSize;
        auto writer = std::make_unique<IndexStreamWriter>(
            root_ + "/Config/file_chunk" + std::to_string(id) + ".index", fc);
        IndexStreamWriter& ref = *writer;
        fileChunk_.emplace(id, std::move(writer));
        return ref;
    }

    // The status bytes of a finished payload, and the tail that follows it.
    void endFileChunkRecord(IndexStreamWriter& index, uint32_t crc)
    {
        // Flag 0x01 sets status bit 0x01 and puts the CRC's top byte in status1. Flag 0x02 sets
        // status bit 0x02 and adds a fixed four-byte marker followed by the big-endian CRC.
        const int flags = data_.fileChunkCrc;
        uint8_t status0 = 0;
        uint8_t status1 = 0;
        if (flags & 0x01) {
            status0 |= 0x01;
            status1 = static_cast<uint8_t>(crc >> 24);
        }
        if (flags & 0x02) {
            status0 |= 0x02;
            std::string tail = "t\x01\x02\x03";
            std::string value(4, '\0');
            // With both flags the tail is never read: a wrong CRC there proves it.
            IndexWriter::putBe32(value, 0, (flags & 0x01) ? ~crc : crc);
            index.add(tail + value);
        }
        index.end(status0, status1);
    }

    // Writes an ACL as its own file-chunk record, with the CRC of the blob. It returns the
    // position that fileChunkPosition makes from the index id and the record's offset.
    int64_t writeBlob(int fcId, const std::string& blob)
    {
        IndexStreamWriter& index = fileChunkIndex(fcId);
        const int64_t offset = index.begin();
        index.add(blob);
        endFileChunkRecord(index, IndexWriter::crc(blob));
        return fileChunkPosition(fcId, offset);
    }

    // Keeps one open bucket per version and compression pair. Ids grow from 1 in the order buckets
    // are opened, and only format 2.1 adds the 4-byte entry tail.
    OpenBucket& bucketFor(int versionId, int compression)
    {
        auto key = std::make_pair(versionId, compression);
        auto found = buckets_.find(key);
        if (found != buckets_.end()) {
            return found->second;
        }
        OpenBucket b;
        b.desc.id = nextBucketId_++;
        b.desc.version = bucketVersion_;
        b.desc.entryTail = bucketVersion_ == BucketVersion::V21;
        b.desc.imgVerId = versionId;
        b.desc.compType = static_cast<uint8_t>(compression);
        return buckets_.emplace(key, std::move(b)).first->second;
    }

    void closeBucket(OpenBucket& b)
    {
        // A bucket that holds no chunks writes no files and is left out of bucketIds, although its
        // id stays used.
        if (b.desc.chunks.empty()) {
            return;
        }
        const WrittenBucket bucket = PoolWriter::writeBucket(root_ + "/Pool", b.desc);
        written_.bucketIds.push_back(b.desc.id);
        // Requires the bucket path to start with root_ and a slash; stripping them leaves a path
        // relative to the target folder.
        written_.bucketDataFiles[b.desc.id] = bucket.dataPath.substr(root_.size() + 1);
        b.desc.chunks.clear();
        b.dataSize = 0;
    }

    // The chunk-index offset a chunk list names for this chunk.
    WrittenChunk storeChunk(int versionId, int compression, const std::string& original)
    {
        // The key is the MD5 of the original bytes. A later repeat therefore reuses the first
        // stored copy, even when its own compression type differs.
        const std::string digest = PoolWriter::md5(original);
        const Md5 key = md5Key(digest);
        auto known = dedup_.find(key);
        if (known != dedup_.end()) {
            WrittenChunk w = known->second.where();
            w.reused = true;
            // Without citations, or within the storing version, a repeat names the original record
            // directly.
            if (!data_.citeRepeats || known->second.version == versionId) {
                return w;
            }
            auto cited = citations_.find(key);
            if (cited == citations_.end()) {
                // The citing record points at the original record's offset. It is written once per
                // version because citations_ is cleared for each version.
                const int64_t offset = chunkIndex_->append(PoolWriter::chunkIndexRecord(
                    chunkIndexVersion_, ChunkIndexEntry::citing(known->second.recordOffset)));
                ++written_.chunkIndexRecords;
                cited = citations_.emplace(key, offset).first;
            }
            w.chunkIndexOffset = cited->second;
            w.cited = true;
            return w;
        }
        // Compression comes before encryption; encryption is used only when keys were given.
        std::string stored = DataWriter::compress(compression, original);
        if (keys_ != nullptr) {
            stored = KeyWriter::encryptChunk(*keys_, versionId, stored);
        }
        OpenBucket& b = bucketFor(versionId, compression);
        BucketChunk chunk;
        chunk.stored = std::move(stored);
        chunk.origLength = static_cast<int32_t>(original.size());
        chunk.checksum = digest;
        WrittenChunk w;
        w.bucketId = b.desc.id;
        // The chunk's position among the bucket's fixed-length index records equals the number of
        // chunks already in the bucket.
        w.bucketIndexOffset =
            IndexWriter::fixedRecordOffset(bucketRecordLength(bucketVersion_), false,
                                           static_cast<int64_t>(b.desc.chunks.size()));
        w.bucketOffset = static_cast<int32_t>(b.dataSize);
        w.storedLength = static_cast<int32_t>(chunk.stored.size());
        w.origLength = chunk.origLength;
        w.compression = compression;
        w.imgVerId = versionId;
        // The data offset grows by the stored length, plus 16 bytes per chunk in format 0.1 and 4
        // with an entry tail. In 2.1, a 100-byte chunk sits at 0 and the next at 104.
        b.dataSize += static_cast<int64_t>(chunk.stored.size()) + (bucketVersion_ == BucketVersion::V01 ? 16 : 0) +
                      (b.desc.entryTail ? 4 : 0);
        b.desc.chunks.push_back(std::move(chunk));
        w.chunkIndexOffset = chunkIndex_->append(
            PoolWriter::chunkIndexRecord(chunkIndexVersion_, ChunkIndexEntry::bucket(w.bucketId, w.bucketIndexOffset)));
        w.recordOffset = w.chunkIndexOffset;
        ++written_.chunkIndexRecords;
        Known k;
        k.recordOffset = w.recordOffset;
        k.bucketIndexOffset = static_cast<int32_t>(w.bucketIndexOffset);
        k.bucketId = w.bucketId;
        k.bucketOffset = w.bucketOffset;
        k.storedLength = w.storedLength;
        k.origLength = w.origLength;
        k.version = versionId;
        k.compression = static_cast<int8_t>(compression);
        dedup_.emplace(key, k);
        // A bucket that reaches bucketSize is written and dropped, so the next chunk opens a new
        // bucket with a new id; b is not used after the erase.
        if (b.dataSize >= data_.bucketSize) {
            closeBucket(b);
            buckets_.erase(std::make_pair(versionId, compression));
        }
        return w;
    }

    void writeEntry(int versionId, const std::string& share, EntryLayout& e)
    {
        WrittenEntry we;
        we.versionId = versionId;
        we.share = share;
        we.path = e.path();
        const bool hasBytes = e.kind != EntryKind::Folder;
        const int64_t size = hasBytes ? contentSize(e) : 0;
        we.size = size;
        // Fills in the size only when the layout left it unset.
        if (hasBytes && !e.size) {
            e.size = size;
        }
        // Pool files get no virtual-file record. Unless a stored offset is given, offVirtualFile
        // is the negated pool-file id, so pool file 3 gives -3.
        if (e.filePool) {
            we.poolFileId = writePoolFile(versionId, e);
            e.offVirtualFile = e.storedVfOffset.value_or(-we.poolFileId);
            written_.entries.push_back(std::move(we));
            return;
        }
        // Files take file-chunk indexes in turn. With 3 indexes, files 0, 1, 2 and 3 use indexes
        // 1, 2, 3 and 1; pool files do not advance the count.
        const int fcId = 1 + static_cast<int>(fileCount_++ % data_.fileChunkIndexes);
        if (!e.acl.empty()) {
            we.aclPosition = writeBlob(fcId, e.acl);
        }
        // Empty files and folders get no chunk list, so their position stays 0.
        if (hasBytes && size > 0) {
            we.chunkListPosition = writeChunkList(versionId, fcId, e, size, we);
        }
        VirtualFileFields f;
        f.fileChunkOffset = we.chunkListPosition;
        f.refCount = 1;
        f.uid = e.uid;
        f.gid = e.gid;
        f.atimeSec = e.atimeSec;
        f.atimeNSec = e.atimeNsec;
        f.crtimeSec = e.crtimeSec;
        f.crtimeNSec = e.crtimeNsec;
        f.modVer = versionId;
        f.aclOffset = we.aclPosition;
        // A virtual-file minor of 1 selects the 0.1 record format, and any other minor selects
        // 0.2.
        we.vfOffset = virtualFile_->append(files_.virtualFileMinor == 1 ? virtualFileRecordV01(f)
                                                                         : virtualFileRecordV02(f));
        e.offVirtualFile = e.storedVfOffset.value_or(we.vfOffset);
        written_.entries.push_back(std::move(we));
    }

    int64_t writeChunkList(int versionId, int fcId, const EntryLayout& e, int64_t size, WrittenEntry& we)
    {
        IndexStreamWriter& index = fileChunkIndex(fcId);
        // The record is opened before any chunk is cut, and each chunk's entry is appended to it
        // as the chunk is emitted.
        const int64_t offset = index.begin();
        uint32_t crc = 0;
        size_t count = 0;
        Chunker chunker(size, e.chunkSizes, [&](const std::string& chunk) {
            const WrittenChunk w = storeChunk(versionId, compressionOf(e, count++), chunk);
            const std::string entry = be64(w.chunkIndexOffset);
            index.add(entry);
            // The running zlib CRC covers the 8-byte entries in order, and endFileChunkRecord
            // stores it.
            crc = static_cast<uint32_t>(
                ::crc32(crc, reinterpret_cast<const Bytef*>(entry.data()), static_cast<uInt>(entry.size())));
            if (data_.recordLayout) {
                we.chunks.push_back(w);
            }
        });
        forEachPiece(e, [&](const char* bytes, size_t len) { chunker.feed(bytes, len); });
        chunker.finish();
        endFileChunkRecord(index, crc);
        return fileChunkPosition(fcId, offset);
    }

    int64_t writePoolFile(int versionId, const EntryLayout& e)
    {
        // The content is read twice: once to checksum the whole file, and once more only when it
        // is new.
        Md5Stream sum;
        forEachPiece(e, [&](const char* bytes, size_t len) { sum.add(bytes, len); });
        const std::string checksum = sum.digest();
        auto known = poolFiles_.find(checksum);
        // An identical file reuses the first file's id and raises its count; nothing is written
        // for it.
        if (known != poolFiles_.end()) {
            ++known->second.second;
            return known->second.first;
        }
        const int64_t id = nextPoolFileId_++;
        poolFiles_.emplace(checksum, std::make_pair(id, int64_t(1)));
        // A pool file uses one compression type: the first entry of the per-chunk list, or the
        // default.
        const int compression = compressionOf(e, 0);
        PoolFileLayout desc;
        desc.imgVerId = versionId;
        desc.compType = static_cast<uint8_t>(compression);
        desc.headerCrc = data_.filePoolCrc;
        desc.blockCrc = data_.filePoolCrc;
        if (keys_ != nullptr) {
            // Throws when the version has no key. The version's key and IV are stored wrapped in
            // the header.
            const TargetKeys::VersionKey& vk = keys_->versionKeys.at(versionId);
            desc.wrappedKey = KeyWriter::wrap(*keys_, vk.key);
            desc.wrappedIv = KeyWriter::wrap(*keys_, vk.iv);
            desc.wrapType = keys_->wrap == KeyWrap::Ecc ? 1 : 0;
        }
        PoolFileWriter file(joinPath({root_, PoolFileWriter::relativePath(id)}), desc);
        std::string block;
        auto emit = [&]() {
            std::string stored = DataWriter::compress(compression, block);
            if (keys_ != nullptr) {
                stored = KeyWriter::encryptChunk(*keys_, versionId, stored);
            }
            file.addBlock(stored, static_cast<int32_t>(block.size()));
            block.clear();
        };
        forEachPiece(e, [&](const char* bytes, size_t len) {
            while (len > 0) {
                // Fills blocks of filePoolBlock bytes, which must be above zero, across piece
                // boundaries. The last block may be shorter: 64 KiB blocks split a 150 KiB file
                // into 64, 64 and 22 KiB.
                const size_t take = std::min(len, static_cast<size_t>(data_.filePoolBlock) - block.size());
                block.append(bytes, take);
                bytes += take;
                len -= take;
                if (block.size() == static_cast<size_t>(data_.filePoolBlock)) {
                    emit();
                }
            }
        });
        if (!block.empty()) {
            emit();
        }
        file.close();
        return id;
    }

    void writeFilePoolDb()
    {
        // Pool files are written whatever the setting; only the map database and the counter
        // depend on it.
        if (!files_.filePool) {
            return;
        }
        const std::string folder = root_ + "/Pool/file_pool";
        makeDirs(folder);
        WriterSqlite::Db db(folder + "/file_pool_map.db");
        db.exec(PoolFileWriter::mapSchema());
        std::vector<std::vector<WriterSqlite::Value>> rows;
        for (const auto& f : poolFiles_) {
            rows.push_back({WriterSqlite::Value::integer(f.second.first), WriterSqlite::Value::blob(f.first),
                            WriterSqlite::Value::integer(f.second.second)});
        }
        // One transaction wraps all the inserts. Each row holds the id, the raw MD5 bytes and the
        // count of files sharing it.
        db.exec("BEGIN;");
        db.runMany("INSERT INTO file_pool_map (id, checksum, count) VALUES (?1, ?2, ?3);", rows);
        db.exec("COMMIT;");
        db.close();
        // The counter holds the last id given out, which is 0 when no pool file was written.
        writeFileBytes(folder + "/file_id.counter", std::to_string(nextPoolFileId_ - 1));
    }

    std::string root_;
    DataLayout data_;
    IndexFilesLayout files_;
    const TargetKeys* keys_;
    BucketVersion bucketVersion_;
    ChunkIndexVersion chunkIndexVersion_;
    std::unique_ptr<IndexStreamWriter> virtualFile_;
    std::unique_ptr<IndexStreamWriter> chunkIndex_;
    std::map<int, std::unique_ptr<IndexStreamWriter>> fileChunk_;
    std::map<std::pair<int, int>, OpenBucket> buckets_;
    std::unordered_map<Md5, Known, Md5Hash> dedup_;
    // Maps each cited chunk to the offset of its citing record.
    std::unordered_map<Md5, int64_t, Md5Hash> citations_;  // this version's citing records
    std::map<std::string, std::pair<int64_t, int64_t>> poolFiles_;  // checksum -> id, count
    int32_t nextBucketId_ = 1;
    int64_t nextPoolFileId_ = 1;
    // Counts only chunked files, and sets the file-chunk index each one uses.
    int64_t fileCount_ = 0;
    WrittenData written_;
};

}  // namespace

// Linear search that returns the first match.
const WrittenEntry& WrittenData::entry(int versionId, const std::string& share, const std::string& path) const
{
    for (const WrittenEntry& e : entries) {
        if (e.versionId == versionId && e.share == share && e.path == path) {
            return e;
        }
    }
    throw std::out_of_range("no written entry " + share + "/" + path + " in version " + std::to_string(versionId));
}

const std::string& WrittenData::bucketDataPath(int32_t bucketId) const
{
    const auto found = bucketDataFiles.find(bucketId);
    if (found == bucketDataFiles.end()) {
        throw std::out_of_range("no written bucket " + std::to_string(bucketId));
    }
    return found->second;
}

namespace DataWriter {

std::string compress(int type, const std::string& original)
{
    // An empty chunk, or type 0, is kept as it is.
    if (type == 0 || original.empty()) {
        return original;
    }
    const int n = static_cast<int>(original.size());
    // Type 1 is LZ4 and type 2 is LZ4 high compression at level 9. Types 3 and 4 are zlib at
    // levels 1 and 6, and any other type throws.
    if (type == 1 || type == 2) {
        std::string out(static_cast<size_t>(LZ4_compressBound(n)), '\0');
        const int len = type == 1 ? LZ4_compress_default(original.data(), &out[0], n, static_cast<int>(out.size()))
                                  : LZ4_compress_HC(original.data(), &out[0], n, static_cast<int>(out.size()),
                                                    kLz4HcLevel);
        if (len <= 0) {
            throw std::runtime_error("LZ4 compression failed");
        }
        out.resize(static_cast<size_t>(len));
        return out;
    }
    if (type == 3 || type == 4) {
        uLongf len = compressBound(static_cast<uLong>(n));
        std::string out(len, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(original.data()),
                      static_cast<uLong>(n), type == 3 ? 1 : 6) != Z_OK) {
            throw std::runtime_error("zlib compression failed");
        }
        out.resize(len);
        return out;
    }
    throw std::invalid_argument("compression type " + std::to_string(type));
}

WrittenData write(const std::string& targetRoot, TargetLayout& target, const TargetKeys* keys)
{
    // A target without a data description throws before the folder is touched.
    if (!target.data) {
        throw std::invalid_argument("the target describes no stored data");
    }
    Writer writer(targetRoot, target, keys);
    return writer.run(target);
}

}  // namespace DataWriter
}  // namespace TestSupport
