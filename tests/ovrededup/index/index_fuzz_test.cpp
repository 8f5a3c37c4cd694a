// Damaged copies of every writer-made index go through the readers: each one
// cut short at chosen lengths and each byte flipped in turn (XOR 0xFF). The
// readers must not crash, read out of range or fail for any reason but damage:
// every failure leaves error 8 in the engine's record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/index/bucket_index_adapter.h"
#include "ovrededup/index/chunk_index_adapter.h"
#include "ovrededup/index/file_chunk_adapter.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/file_index_iterator.h"
#include "ovrededup/index/virtual_file_adapter.h"
#include "support/index_writer.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

// Picks both the path that run() writes the damaged bytes to and the reader that is then pointed
// at them.
enum class Reader { VirtualFile, FileChunk, RecordFile, ChunkIndex, BucketIndex };

// Shared by the bucket layout, bucketIndexPath() and every ImgGuard::BucketIndex, so the reader
// opens the file that run() just wrote.
const int kFuzzBucketId = 2049;

// The name labels every failure message, and a "ci 1.0" prefix also sets the intact failure count
// in the test.
struct FuzzIndex {
    std::string name;
    Reader reader;
    IndexFileLayout desc;
};

std::vector<FuzzIndex> catalogue()
{
    std::vector<FuzzIndex> out;
    // Builds four records, where record i points into file chunk 1 at 72 + 40 * i (72, 112, 152,
    // 192). Only record 0 carries an ACL offset, into file chunk 2 at 72. The minor version picks
    // the 0.1 or 0.2 record encoder.
    auto vf = [](int minor, bool divider, long long partSize) {
        IndexFileLayout s;
        s.minor = minor;
        s.fixedLength = 56;
        s.divider = divider;
        s.partSize = partSize;
        for (int i = 0; i < 4; ++i) {
            VirtualFileFields f;
            f.fileChunkOffset = fileChunkPosition(1, 72 + 40 * i);
            f.refCount = i;
            f.uid = 1000;
            f.atimeSec = 1600000000 + i;
            f.aclOffset = i ? 0 : fileChunkPosition(2, 72);
            s.records.push_back(IndexRecordLayout::of(minor == 1 ? virtualFileRecordV01(f) : virtualFileRecordV02(f)));
        }
        return s;
    };
    out.push_back({"vf 0.1", Reader::VirtualFile, vf(1, false, 0)});
    out.push_back({"vf 0.2 divider", Reader::VirtualFile, vf(2, true, 0)});
    out.push_back({"vf 0.2 parts", Reader::VirtualFile, vf(2, false, 128)});
    // Four chunk lists, one per CRC kind, followed by a fifth record of 21 deterministic bytes
    // with a tail CRC. That fifth record is the blob that readFileChunk reads only raw. For i = 1
    // the list is {93, 93, 123}.
    auto fc = [](int major, int minor, long long partSize) {
        IndexFileLayout s;
        s.major = major;
        s.minor = minor;
        s.divider = true;
        s.partSize = partSize;
        const FileChunkCrc kinds[] = {FileChunkCrc::None, FileChunkCrc::StatusByte, FileChunkCrc::Tail,
                                      FileChunkCrc::Both};
        for (int i = 0; i < 4; ++i) {
            s.records.push_back(fileChunkRecord(chunkListPayload({64 + 29 * i, 93, 122 + i}), kinds[i]));
        }
        s.records.push_back(fileChunkRecord(deterministicBytes(3, 21), FileChunkCrc::Tail));
        return s;
    };
    out.push_back({"fc 1.0", Reader::FileChunk, fc(1, 0, 0)});
    out.push_back({"fc 0.1 parts", Reader::FileChunk, fc(0, 1, 128)});
    // Four plain record files: fixed length 0 or 16, each with and without a divider. With length
    // 16 every record is 16 bytes; otherwise the lengths run 3, 8, 13, 18, 23, 28.
    for (long long fixed : {0LL, 16LL}) {
        for (bool divider : {false, true}) {
            IndexFileLayout s;
            s.fixedLength = fixed;
            s.divider = divider;
            for (int i = 0; i < 6; ++i) {
                IndexRecordLayout rec = IndexRecordLayout::of(deterministicBytes(static_cast<uint32_t>(10 + i), static_cast<size_t>(fixed ? 16 : 3 + 5 * i)));
                rec.status0 = static_cast<uint8_t>(i);
                s.records.push_back(rec);
            }
            out.push_back({"record file fixed " + std::to_string(fixed) + " divider " + std::to_string(divider),
                           Reader::RecordFile, s});
        }
    }
    // Here unit is the entry size and first is the first entry's offset, taking the entries to lie
    // back to back. For 1.0 without a divider, unit is 29 and first is 64.
    auto ci = [](ChunkIndexVersion v, bool divider, long long partSize) {
        ChunkIndexLayout c;
        c.version = v;
        c.divider = divider;
        c.partSize = partSize;
        const int unit = (v == ChunkIndexVersion::V10 ? 29 : 16) + (divider ? 4 : 0);
        const int first = 64 + (divider ? 4 : 0);
        for (int i = 0; i < 5; ++i) {
            // Five bucket entries with ids 0, 2049, 4098, 6147 and 8196, at bucket offsets 64, 96,
            // 128, 160 and 192.
            c.entries.push_back(ChunkIndexEntry::bucket(i * 2049, 64 + 32 * i));
        }
        // The first citing entry refers to entry 1 (64 + 29 = 93 in the plain 1.0 case). The
        // second refers to entry 5, which is that first citing entry, at 64 + 145 = 209.
        if (v == ChunkIndexVersion::V10) {
            c.entries.push_back(ChunkIndexEntry::citing(first + unit));
            c.entries.push_back(ChunkIndexEntry::citing(first + 5 * unit));  // a chain
        }
        return PoolWriter::chunkIndexFileLayout(c);
    };
    out.push_back({"ci 0.1", Reader::ChunkIndex, ci(ChunkIndexVersion::V01, false, 0)});
    out.push_back({"ci 0.2 divider", Reader::ChunkIndex, ci(ChunkIndexVersion::V02, true, 0)});
    out.push_back({"ci 1.0", Reader::ChunkIndex, ci(ChunkIndexVersion::V10, false, 0)});
    out.push_back({"ci 1.0 parts", Reader::ChunkIndex, ci(ChunkIndexVersion::V10, true, 128)});
    // Builds a real bucket through PoolWriter, then cuts its index bytes into fixed-length records
    // at the written offsets. IndexWriter can then rebuild the same records under a header
    // carrying the bucket's version.
    auto bi = [](BucketVersion v, bool entryTail) {
        BucketLayout b;
        b.id = kFuzzBucketId;
        b.version = v;
        b.entryTail = entryTail;
        for (int i = 0; i < 4; ++i) {
            b.chunks.push_back(BucketChunk::plain(deterministicBytes(static_cast<uint32_t>(40 + i), static_cast<size_t>(7 + 3 * i))));
        }
        IndexFileLayout s;
        s.major = bucketVersionMajor(v);
        s.minor = bucketVersionMinor(v);
        s.fixedLength = bucketRecordLength(v);
        // The extra mode is set only when entries carry a tail.
        s.extraMode = entryTail ? 0x02 : 0;
        WrittenBucket w = PoolWriter::buildBucket(b);
        for (size_t i = 0; i < w.index.recordOffsets.size(); ++i) {
            s.records.push_back(IndexRecordLayout::of(w.index.bytes.substr(static_cast<size_t>(w.index.recordOffsets[i]),
                                                                         static_cast<size_t>(s.fixedLength))));
        }
        return s;
    };
    out.push_back({"bi 0.1", Reader::BucketIndex, bi(BucketVersion::V01, false)});
    out.push_back({"bi 1.0", Reader::BucketIndex, bi(BucketVersion::V10, false)});
    out.push_back({"bi 2.0", Reader::BucketIndex, bi(BucketVersion::V20, false)});
    out.push_back({"bi 2.1 tail", Reader::BucketIndex, bi(BucketVersion::V21, true)});
    return out;
}

class IndexFuzzTest : public IndexFixture {
protected:
    // A failure must be damage; anything else is a count, 0 or -2.
    void expectOnlyDamage(long long ret, const std::string& what)
    {
        if (ret == -1) {
            ++failures_;
            EXPECT_EQ(lastError(), 8) << what;
        } else {
            EXPECT_TRUE(ret >= 0 || ret == -2) << what << " returned " << ret;
        }
        ImgErrorCode::clearError();
    }

    // An open may fail only for damage; true when the reader is open.
    bool openedOrDamage(int ret, const std::string& what)
    {
        expectOnlyDamage(ret, what + " open");
        // A positive return passes the damage check but still counts as not open, so nothing
        // further is read.
        return ret == 0;
    }

    // Where every reader is asked: each record offset, then the end offset.
    static std::vector<long long> probeOffsets(const IndexImage& image)
    {
        // The end offset is included so every reader is also asked where no record starts. In the
        // chunk index this yields refused calls even when the index is intact.
        std::vector<long long> offsets(image.recordOffsets.begin(), image.recordOffsets.end());
        offsets.push_back(image.endOffset);
        return offsets;
    }

    void readVirtualFile(const FuzzIndex& idx, const IndexImage& image, const std::string& what)
    {
        VirtualFileAdapter reader;
        int ret = reader.open(repo_, target_, ImgGuard::VirtualFile(-777), static_cast<int>(idx.desc.partSize), 0,
                              VirtualFileAdapter::MODE_READ, nullptr);
        if (!openedOrDamage(ret, what)) {
            return;
        }
        // Every probe is tried even after one fails, so a single damaged byte cannot hide faults
        // at later offsets.
        for (long long off : probeOffsets(image)) {
            VirtualFileRecord record;
            expectOnlyDamage(reader.getVirtualFileInfo(off, true, record), what + " read");
        }
    }

    void readFileChunk(const FuzzIndex& idx, const IndexImage& image, const std::string& what)
    {
        FileChunkAdapter reader;
        int ret = reader.open(repo_, target_, ImgGuard::FileChunk(1, -777), static_cast<int>(idx.desc.partSize), 0,
                              FileChunkAdapter::MODE_READ, FILE_INDEX_DB_OPEN_READ, nullptr,
                              FileChunkAdapter::VERSION_UNKNOWN);
        if (!openedOrDamage(ret, what)) {
            return;
        }
        // With five records plus the end offset there are six offsets, so i = 4 is the blob and i
        // = 5 is the end.
        const std::vector<long long> offsets = probeOffsets(image);
        for (size_t i = 0; i < offsets.size(); ++i) {
            const long long off = offsets[i];
            long long payloadLen = 0;
            // The last record is a blob: only the others are chunk lists.
            int prepared = i + 2 == offsets.size() ? -3 : reader.prepareChunkIndexOffset(off, true, payloadLen, 16);
            if (prepared != -3) {
                expectOnlyDamage(prepared, what + " prepare list");
            }
            // The guard caps the loop at 4096 values, so a damaged length can never keep the test
            // reading forever.
            for (int guard = 0; prepared == 0 && guard < 4096; ++guard) {
                long long value = 0;
                int got = reader.readChunkIndexOffset(value);
                expectOnlyDamage(got, what + " list");
                if (got <= 0) {
                    break;
                }
            }
            // Every offset is also read raw, including the blob and the end offset.
            prepared = reader.prepareRead(off, true, payloadLen);
            expectOnlyDamage(prepared, what + " prepare raw");
            char buf[64];
            for (int guard = 0; prepared == 0 && guard < 4096; ++guard) {
                long long got = reader.read(buf, sizeof(buf));
                expectOnlyDamage(got, what + " raw");
                if (got <= 0) {
                    break;
                }
            }
        }
    }

    // Walks the records from the first offset, as far as their framing leads.
    void walkRecordFile(const FuzzIndex& idx, long long fileSize, const std::string& what)
    {
        // Opens the file that run() wrote at chunkIndexPath(), with the layout's fixed length and
        // version, which is why the guard is a chunk index guard.
        FileIndex<std::string> index(idx.desc.fixedLength, false);
        int ret = index.Open(repo_, target_, ImgGuard::ChunkIndex(-777), FILE_INDEX_DB_OPEN_READ,
                             idx.desc.partSize, 0, nullptr, idx.desc.major, idx.desc.minor);
        // An empty file fails to open without any damage check, since opening it counts as a
        // creation.
        if (ret != 0 && fileSize == 0) {
            ImgErrorCode::clearError();  // no header at all: refused as a creation
            return;
        }
        if (!openedOrDamage(ret, what)) {
            return;
        }
        long long off = index.firstRecordOffset();
        // The bytes before the first record beyond the header are taken as the framing each record
        // carries. The next offset is therefore off + length + framing.
        const long long framing = index.firstRecordOffset() - FileIndexHeader::HEADER_SIZE;
        // Capped at 64 steps: a damaged length of 0 with no framing would otherwise leave off
        // unchanged forever. The walk stops at the first prepare that fails.
        for (int step = 0; step < 64; ++step) {
            long long length = 0;
            ret = index.Prepare(off, length);
            expectOnlyDamage(ret, what + " prepare " + std::to_string(off));
            if (ret != 0) {
                return;
            }
            char buf[256];
            long long left = 0;
            for (int guard = 0; guard < 1024; ++guard) {
                long long got = index.Read(buf, sizeof(buf), left);
                expectOnlyDamage(got, what + " read");
                if (got <= 0) {
                    break;
                }
            }
            off += length + framing;
        }
    }

    void readChunkIndex(const FuzzIndex& idx, const IndexImage& image, const std::string& what)
    {
        ChunkIndexAdapter reader;
        int ret = reader.open(repo_, target_, ImgGuard::ChunkIndex(-777), static_cast<int>(idx.desc.partSize), 0,
                              ChunkIndexAdapter::MODE_READ, nullptr);
        if (!openedOrDamage(ret, what)) {
            return;
        }
        std::vector<long long> offsets = probeOffsets(image);
        for (long long off : offsets) {
            ChunkIndexRecord record;
            expectOnlyDamage(reader.getChunkIndexInfo(off, true, record), what + " record");
            int id = 0;
            int bucketOffset = 0;
            expectOnlyDamage(reader.getBucketInfo(off, true, id, bucketOffset), what + " bucket info");
        }
        std::vector<ChunkIndexRecord> records;
        // The end offset is dropped so the batch call asks only for real records.
        offsets.pop_back();
        expectOnlyDamage(reader.getBucketInfos(offsets, true, records), what + " bucket infos");
        // The iterator is walked only for single-file layouts, not for those split into parts.
        if (idx.desc.partSize == 0) {
            walkIterator(ImgGuard::ChunkIndex(-777), static_cast<ChunkIndexAdapter::IndexVersion>(reader.version()),
                         what);
        }
    }

    void readBucketIndex(const IndexImage& image, const std::string& what)
    {
        BucketIndexAdapter reader;
        int ret = reader.open(repo_, target_, ImgGuard::BucketIndex(kFuzzBucketId), BucketIndexAdapter::MODE_READ,
                              nullptr, 0, false);
        if (!openedOrDamage(ret, what)) {
            return;
        }
        const std::vector<long long> offsets = probeOffsets(image);
        for (long long off : offsets) {
            BucketIndexRecord record;
            expectOnlyDamage(reader.getBucketIndexInfo(off, true, record), what + " record");
        }
        std::vector<BucketIndexRecord> records;
        expectOnlyDamage(reader.getBucketIndexInfos(offsets, true, records), what + " records");
        // Both results are ignored; the calls are made only to read the possibly damaged header.
        reader.getImgVerID();
        reader.getCompressType();
        // The size walk only logs what it finds; it must simply survive.
        bool lastNegative = false;
        // Errors from the size walk are never checked, so the record is cleared afterwards to keep
        // them from reaching the next check.
        BucketIndexAdapter::calculateBucketSize(repo_, target_, ImgGuard::BucketIndex(kFuzzBucketId), true,
                                                lastNegative);
        ImgErrorCode::clearError();
        walkIterator(ImgGuard::BucketIndex(kFuzzBucketId), reader.version(), what);
    }

    template <typename Version>
    void walkIterator(const ImgGuard::IndexFile& file, Version ver, const std::string& what)
    {
        // The same file is walked twice, once plainly and once in batch mode, since the two modes
        // may read records differently.
        for (int mode : {0, static_cast<int>(FILE_INDEX_IT_BATCH)}) {
            FileIndexIterator it(ver);
            int ret = it.Open(repo_, target_, file, mode, nullptr);
            expectOnlyDamage(ret, what + " iterator open");
            if (ret != 0) {
                continue;
            }
            // The loop ends either at the end with ret 0 or at the first failing step. That last
            // ret is then checked for damage.
            for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
                if (!it.IsEmpty() && !it.DataGet()) {
                    ADD_FAILURE() << what << ": a record without bytes";
                }
            }
            expectOnlyDamage(ret, what + " iterate");
        }
    }

    std::string bucketIndexPath() const { return abs("Pool/" + PoolWriter::bucketLevels(kFuzzBucketId) + ".index"); }

    int failures_ = 0;

    // The number of failed calls.
    int run(const FuzzIndex& idx, const std::string& bytes, const IndexImage& image, const std::string& what)
    {
        ImgErrorCode::clearError();
        // Reset for each copy so the returned count covers only this copy's calls.
        failures_ = 0;
        switch (idx.reader) {
        case Reader::VirtualFile:
            // Whatever the previous copy wrote at this path is removed first, so no older bytes or
            // parts remain next to the new copy.
            TempDir::removeTree(vfPath());
            IndexWriter::writeBytes(vfPath(), bytes, idx.desc.partSize);
            readVirtualFile(idx, image, what);
            break;
        case Reader::FileChunk:
            TempDir::removeTree(fcPath(1));
            IndexWriter::writeBytes(fcPath(1), bytes, idx.desc.partSize);
            readFileChunk(idx, image, what);
            break;
        case Reader::RecordFile:
            TempDir::removeTree(chunkIndexPath());
            IndexWriter::writeBytes(chunkIndexPath(), bytes, idx.desc.partSize);
            walkRecordFile(idx, static_cast<long long>(bytes.size()), what);
            break;
        case Reader::ChunkIndex:
            TempDir::removeTree(chunkIndexPath());
            IndexWriter::writeBytes(chunkIndexPath(), bytes, idx.desc.partSize);
            readChunkIndex(idx, image, what);
            break;
        case Reader::BucketIndex:
            // Creates the directory named by the first three characters of the bucket's level
            // path, then writes the bucket index as a single file without parts.
            makeDirs(abs("Pool/" + PoolWriter::bucketLevels(kFuzzBucketId).substr(0, 3)));
            IndexWriter::writeBytes(bucketIndexPath(), bytes, 0);
            readBucketIndex(image, what);
            break;
        }
        return failures_;
    }
};

TEST_F(IndexFuzzTest, TruncatedAndFlippedCopiesGiveOnlyDamage)
{
    for (const FuzzIndex& idx : catalogue()) {
        IndexImage image = IndexWriter::build(idx.desc);
        const std::string& good = image.bytes;
        // The chunk reader refuses the end offset (two calls) and, in 1.0, the
        // catalogue's citation chain (two more), even in the intact index.
        const bool chunkIndex = idx.reader == Reader::ChunkIndex;
        // rfind at position 0 tests for a prefix, so both "ci 1.0" and "ci 1.0 parts" expect 4
        // failures.
        const int intactFailures = chunkIndex ? (idx.name.rfind("ci 1.0", 0) == 0 ? 4 : 2) : 0;
        EXPECT_EQ(run(idx, good, image, idx.name + " intact"), intactFailures)
            << idx.name << ": the intact index reads cleanly";

        // Cuts at fixed lengths plus the last byte, then around every record offset at -5, -1, 0,
        // +1 and +9. Only cuts between 1 and size - 1 are kept. For example, offset 64 adds 59,
        // 63, 64, 65 and 73. Duplicate cuts are simply run twice.
        std::vector<size_t> cuts = {0, 1, 32, 63, 64, 65, good.size() - 1};
        for (int64_t off : image.recordOffsets) {
            for (int64_t delta : {-5, -1, 0, 1, 9}) {
                if (off + delta > 0 && static_cast<size_t>(off + delta) < good.size()) {
                    cuts.push_back(static_cast<size_t>(off + delta));
                }
            }
        }
        for (size_t cut : cuts) {
            // For damaged copies the failure count is ignored; only the per-call checks inside
            // run() apply.
            run(idx, good.substr(0, cut), image, idx.name + " cut at " + std::to_string(cut));
        }
        for (size_t byte = 0; byte < good.size(); ++byte) {
            std::string damaged = good;
            // One byte is inverted per copy, so an index of N bytes is read N times.
            damaged[byte] = static_cast<char>(damaged[byte] ^ 0xFF);
            run(idx, damaged, image, idx.name + " byte " + std::to_string(byte) + " flipped");
        }
    }
}

}  // namespace
