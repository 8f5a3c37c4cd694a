// The writer's stored data checked from the outside: chunk boundaries, the
// streamed index bytes against the in-memory index writer, pool file headers
// against the format, compression against the libraries, deduplication,
// buckets, and memory that does not grow with a file.

#include <gtest/gtest.h>
#include <lz4.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/chunker.h"
#include "support/data_writer.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/index_stream_writer.h"
#include "support/pool_file_writer.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Feeds `bytes` to a Chunker in pieces of `piece` bytes, with the last piece shorter, and collects
// every chunk it emits. Explicit `sizes` go to the Chunker unchanged. Splitting the input lets a
// test check that the boundaries depend on the bytes alone and not on how they arrive.
std::vector<std::string> chunksOf(const std::string& bytes, std::vector<int64_t> sizes, size_t piece)
{
    std::vector<std::string> out;
    Chunker c(static_cast<int64_t>(bytes.size()), std::move(sizes), [&](const std::string& s) { out.push_back(s); });
    for (size_t at = 0; at < bytes.size(); at += piece) {
        c.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    c.finish();
    return out;
}

// Concatenates the chunks so a test can check that they add back up to exactly the input.
std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts) {
        out += p;
    }
    return out;
}

// Reads four bytes at `at` as a big-endian unsigned 32-bit value. Each char is cast to unsigned
// char first, so a byte of 0x80 or more does not sign-extend into the high bits. For example,
// bytes 00 00 00 07 give 7. There is no bounds check, so the caller needs `at + 3` inside the
// string.
uint32_t be32At(const std::string& s, size_t at)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<unsigned char>(s[at + 3]);
}

}  // namespace

// One MiB of deterministic bytes is chunked in one piece and then in pieces of 1, 4097 and 65536
// bytes. Every run must give identical chunks, and together they must rebuild the input.
TEST(ChunkerSelfTest, BoundariesDependOnContentOnly)
{
    const std::string random = deterministicBytes(7, 1 << 20);
    const std::vector<std::string> whole = chunksOf(random, {}, random.size());
    EXPECT_EQ(joined(whole), random);
    for (size_t piece : {size_t(1), size_t(4097), size_t(65536)}) {
        EXPECT_EQ(chunksOf(random, {}, piece), whole) << piece;
    }
    // Stops before the last chunk, because the final chunk is only what is left and may fall below
    // the minimum.
    for (size_t i = 0; i + 1 < whole.size(); ++i) {
        EXPECT_GE(whole[i].size(), 8192u - 1024u);
        EXPECT_LE(whole[i].size(), 32768u);
    }
    // The mean is 1048576 bytes divided by the chunk count, and it must lie between 7000 and
    // 10000.
    const double average = static_cast<double>(random.size()) / static_cast<double>(whole.size());
    EXPECT_GT(average, 7000);
    EXPECT_LT(average, 10000);

    // An insertion moves only the boundaries near it.
    std::string edited = random;
    // Eight bytes are inserted at offset 500000, in the middle of the data.
    edited.insert(500000, "inserted");
    const std::vector<std::string> after = chunksOf(edited, {}, 65536);
    const std::set<std::string> before(whole.begin(), whole.end());
    size_t shared = 0;
    for (const std::string& c : after) {
        shared += before.count(c);
    }
    // Counts how many new chunks also occur among the old ones. At most three original chunks may
    // be missing, so the cuts resynchronise soon after the insertion.
    EXPECT_GE(shared + 3, whole.size());
}

TEST(ChunkerSelfTest, ZerosCutAtTheMaximumAndExplicitSizesFirst)
{
    // 100000 zero bytes are fed in 7777-byte pieces. The test expects three chunks of 32768 and a
    // last one of 100000 - 98304 = 1696 bytes.
    const std::vector<std::string> zeros = chunksOf(std::string(100000, '\0'), {}, 7777);
    ASSERT_EQ(zeros.size(), 4u);
    EXPECT_EQ(zeros[0].size(), 32768u);
    EXPECT_EQ(zeros[2].size(), 32768u);
    EXPECT_EQ(zeros[3].size(), 100000u - 3 * 32768u);

    const std::string bytes = deterministicBytes(3, 200000);
    // The explicit sizes 40000, 1 and 65536 are cut first. The remaining 200000 - 105537 = 94463
    // bytes are cut by content, so there are more than three chunks.
    const std::vector<std::string> cut = chunksOf(bytes, {40000, 1, 65536}, 1000);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 40000u);
    EXPECT_EQ(cut[1].size(), 1u);
    EXPECT_EQ(cut[2].size(), 65536u);  // above the maximum: explicit sizes are taken as given
    EXPECT_EQ(joined(cut), bytes);
    // The expected levels are 1 up to 4294967295, 2 from 4294967296, and 5 at 274877906944. The
    // expected maximum chunk size at level 5 is 8388608.
    EXPECT_EQ(Chunker::level(0), 1);
    EXPECT_EQ(Chunker::level(4294967295LL), 1);
    EXPECT_EQ(Chunker::level(4294967296LL), 2);
    EXPECT_EQ(Chunker::level(274877906944LL), 5);
    EXPECT_EQ(Chunker::maxChunkSize(5), 8388608);
}

// The streaming writer must produce the same files and record offsets as IndexWriter::write on the
// same layout. This covers fixed and variable lengths, with and without a divider, and as a single
// file or as parts.
TEST(IndexStreamWriterSelfTest, SameBytesAsTheInMemoryWriter)
{
    TempDir tmp;
    struct Case {
        const char* name;
        int64_t fixedLength;
        bool divider;
        int64_t partSize;
    };
    const Case cases[] = {
        {"fixed", 29, false, 0}, {"fixed divider parts", 56, true, 256},
        {"variable divider", 0, true, 0}, {"variable parts", 0, true, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexFileLayout desc;
        desc.major = 1;
        desc.fixedLength = c.fixedLength;
        desc.divider = c.divider;
        desc.partSize = c.partSize;
        for (int i = 0; i < 20; ++i) {
            // Each of the 20 records is either the fixed length or 40 + 13·i bytes (40 to 287).
            // status0 cycles 0 to 3, and status1 is 7·i truncated to a byte.
            IndexRecordLayout r = IndexRecordLayout::of(
                deterministicBytes(static_cast<uint32_t>(i), c.fixedLength ? static_cast<size_t>(c.fixedLength) : static_cast<size_t>(40 + i * 13)));
            r.status0 = static_cast<uint8_t>(i % 4);
            r.status1 = static_cast<uint8_t>(i * 7);
            desc.records.push_back(r);
        }
        // The pointer difference gives the case index, so each case writes its own pair of paths.
        const std::string a = tmp.path() + "/a_" + std::to_string(&c - cases);
        const std::string b = tmp.path() + "/b_" + std::to_string(&c - cases);
        const IndexImage expected = IndexWriter::write(a, desc);
        IndexStreamWriter stream(b, desc);
        for (size_t i = 0; i < desc.records.size(); ++i) {
            const IndexRecordLayout& r = desc.records[i];
            int64_t offset = 0;
            // Even variable-length records go through begin/add/end in two pieces (the first 5
            // bytes, then the rest), and the others go through append. Both paths must return the
            // in-memory writer's offsets.
            if (c.fixedLength == 0 && i % 2 == 0) {
                // In pieces, the framing filled in at the end.
                offset = stream.begin();
                stream.add(r.stored.substr(0, 5));
                stream.add(r.stored.substr(5));
                stream.end(r.status0, r.status1);
            } else {
                offset = stream.append(r.stored, r.status0, r.status1);
            }
            EXPECT_EQ(offset, expected.recordOffsets[i]);
        }
        stream.finish();
        // With partSize 0 the index is one file, compared byte for byte. Otherwise both trees must
        // list the same entries, and each file (an entry not ending in '/') must match.
        if (c.partSize == 0) {
            EXPECT_EQ(readFileBytes(a), readFileBytes(b));
            continue;
        }
        EXPECT_EQ(listTree(a), listTree(b));
        for (const std::string& f : listTree(a)) {
            if (f.back() != '/') {
                EXPECT_EQ(readFileBytes(a + "/" + f), readFileBytes(b + "/" + f)) << f;
            }
        }
    }
}

// A 3 MiB record is streamed 8 bytes at a time between two short records, with statuses 1 and
// 0x42. The result must equal IndexWriter::build. Using == inside EXPECT_TRUE keeps a failure from
// printing both multi-megabyte strings.
TEST(IndexStreamWriterSelfTest, ARecordLongerThanOneBatchIsFramedOnDisk)
{
    TempDir tmp;
    IndexFileLayout desc;
    desc.divider = true;
    desc.records = {IndexRecordLayout::of("first"), IndexRecordLayout::of(deterministicBytes(5, 3 << 20)),
                    IndexRecordLayout::of("last")};
    desc.records[1].status0 = 1;
    desc.records[1].status1 = 0x42;
    const IndexImage expected = IndexWriter::build(desc);
    IndexStreamWriter stream(tmp.path() + "/i", desc);
    stream.append("first");
    stream.begin();
    for (size_t at = 0; at < desc.records[1].stored.size(); at += 8) {
        stream.add(desc.records[1].stored.substr(at, 8));
    }
    stream.end(1, 0x42);
    stream.append("last");
    stream.finish();
    EXPECT_TRUE(readFileBytes(tmp.path() + "/i") == expected.bytes);
}

// The plain header is 320 bytes. The big-endian fields expected are imgVerId at 261, zero at 265
// and compType at 269, with compType repeated as a byte at 273. The field at 316 holds the zlib
// CRC-32 of the first 316 bytes.
TEST(PoolFileWriterSelfTest, HeaderFieldsAndDividers)
{
    PoolFileLayout plain;
    plain.imgVerId = 7;
    plain.compType = 3;
    const std::string h = PoolFileWriter::header(plain);
    ASSERT_EQ(h.size(), 320u);
    EXPECT_EQ(h.substr(0, 4), std::string("\xE2\x35\xAB\xC8", 4));
    EXPECT_EQ(static_cast<unsigned char>(h[260]), 0x0C);  // both CRCs, no key
    EXPECT_EQ(be32At(h, 261), 7u);
    EXPECT_EQ(be32At(h, 265), 0u);
    EXPECT_EQ(be32At(h, 269), 3u);
    EXPECT_EQ(h[273], 3);
    EXPECT_EQ(be32At(h, 316), static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(h.data()), 316)));

    // With a 256-byte key and a 256-byte IV, the header grows to 320 + 256 = 576 bytes, with the
    // IV after byte 320. The stored CRC covers the first 316 bytes and is then continued over the
    // IV.
    PoolFileLayout rsa;
    rsa.wrappedKey = std::string(256, 'k');
    rsa.wrappedIv = std::string(256, 'i');
    const std::string r = PoolFileWriter::header(rsa);
    ASSERT_EQ(r.size(), 576u);
    EXPECT_EQ(static_cast<unsigned char>(r[260]), 0x0F);
    EXPECT_EQ(r.substr(320), rsa.wrappedIv);
    uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(r.data()), 316));
    crc = static_cast<uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(rsa.wrappedIv.data()), 256));
    EXPECT_EQ(be32At(r, 316), crc);

    // With wrapType 1, the 80-byte key sits at 4 and the 64-byte IV at 84. The total is 384 bytes,
    // and byte 274 holds the wrap type.
    PoolFileLayout ecc;
    ecc.wrapType = 1;
    ecc.wrappedKey = std::string(80, 'k');
    ecc.wrappedIv = std::string(64, 'i');
    const std::string e = PoolFileWriter::header(ecc);
    ASSERT_EQ(e.size(), 384u);
    EXPECT_EQ(e.substr(4, 80), ecc.wrappedKey);
    EXPECT_EQ(e.substr(84, 64), ecc.wrappedIv);
    EXPECT_EQ(e[274], 1);

    // The divider for the 6-byte payload is expected to hold two fixed bytes, the length 6 at 2
    // and the value 100 at 6. Byte 10 holds the top byte of the payload's CRC-32.
    const std::string d = PoolFileWriter::divider("stored", 100, true);
    EXPECT_EQ(d.substr(0, 2), "\xE5\xBB");
    EXPECT_EQ(be32At(d, 2), 6u);
    EXPECT_EQ(be32At(d, 6), 100u);
    EXPECT_EQ(static_cast<unsigned char>(d[10]),
              static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>("stored"), 6)) >> 24);
}

// Types 0 to 4 are compressed and then restored with the libraries themselves: 0 is stored as is,
// 1 and 2 go through LZ4 block decoding, and 3 and 4 through zlib uncompress. Apart from type 0,
// the stored form must be under a quarter of the 51000 bytes (12750), which the 50000 repeated 'a'
// bytes allow.
TEST(DataWriterSelfTest, CompressionRoundTripsThroughTheLibraries)
{
    const std::string text = std::string(50000, 'a') + deterministicBytes(1, 1000);
    for (int type : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        const std::string stored = DataWriter::compress(type, text);
        std::string back(text.size(), '\0');
        if (type == 0) {
            back = stored;
        } else if (type <= 2) {
            ASSERT_EQ(LZ4_decompress_safe(stored.data(), &back[0], static_cast<int>(stored.size()),
                                          static_cast<int>(back.size())),
                      static_cast<int>(text.size()));
        } else {
            // uncompress takes the buffer's capacity in `len` and writes back the length it
            // actually produced.
            uLongf len = back.size();
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&back[0]), &len,
                                 reinterpret_cast<const Bytef*>(stored.data()), stored.size()),
                      Z_OK);
        }
        EXPECT_EQ(back, text);
        if (type != 0) {
            EXPECT_LT(stored.size(), text.size() / 4);
        }
    }
    // zlib level 1 and 6 differ on the same bytes.
    const std::string varied = std::string(20000, 'x') + deterministicBytes(2, 3000) + std::string(20000, 'y');
    EXPECT_NE(DataWriter::compress(3, varied), DataWriter::compress(4, varied));
}

// Both versions hold the same 300000-byte file, named a and b, with a bucket size of 100000. Each
// chunk of b must point at a's chunk-index offset and be marked reused, and the chunk index must
// hold exactly one record per distinct chunk.
TEST(DataWriterSelfTest, DeduplicatesAcrossFilesAndVersionsIntoTypedBuckets)
{
    TempDir tmp;
    TargetLayout t;
    t.data = DataLayout();
    t.data->bucketSize = 100000;
    const std::string shared = deterministicBytes(9, 300000);
    EntryLayout mixed = EntryLayout::file("mixed", deterministicBytes(4, 200000));
    mixed.chunkCompression = {0, 1, 4};
    VersionLayout v1;
    v1.shares = {ShareLayout::make("s", {EntryLayout::file("a", shared), mixed})};
    VersionLayout v2;
    v2.shares = {ShareLayout::make("s", {EntryLayout::file("b", shared)})};
    t.versions = {v1, v2};
    WrittenData data;
    const std::string root = ImageWriter(tmp.path()).writeTarget(t, data);

    const WrittenEntry& a = data.entry(1, "s", "a");
    const WrittenEntry& b = data.entry(2, "s", "b");
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        EXPECT_EQ(b.chunks[i].chunkIndexOffset, a.chunks[i].chunkIndexOffset);
        EXPECT_TRUE(b.chunks[i].reused);
    }
    EXPECT_EQ(data.chunkIndexRecords, data.distinctChunks);
    // The chunk index (0.2 by default) holds one 16-byte record per distinct chunk.
    const std::string ci = readFileBytes(root + "/Pool/chunk_index/0.idx");
    EXPECT_EQ(ci.size(), 64u + 16u * static_cast<size_t>(data.distinctChunks));

    // Every bucket is of one version and one compression type, and none grows
    // far past the bucket size.
    std::map<int, int> typeOf;
    // The first chunk seen in a bucket sets that bucket's compression type, and every later chunk
    // in the same bucket must match it. The two files must spread over at least five buckets.
    for (const WrittenEntry& e : {a, data.entry(1, "s", "mixed")}) {
        for (const WrittenChunk& c : e.chunks) {
            auto found = typeOf.emplace(c.bucketId, c.compression);
            EXPECT_EQ(found.first->second, c.compression) << "bucket " << c.bucketId;
        }
    }
    EXPECT_GE(typeOf.size(), 5u);
    EXPECT_EQ(data.bucketDataFiles.size(), data.bucketIds.size());
    for (int32_t id : data.bucketIds) {
        const std::string base = root + "/" + PoolWriter::bucketRelativePath(id);
        EXPECT_EQ(data.bucketDataPath(id), PoolWriter::bucketRelativePath(id) + ".bucket") << id;
        const std::string index = readFileBytes(base + ".index");
        // Each bucket index must hold image version id 1, because version 2 only reuses chunks.
        // Byte 41 holds the compression type.
        EXPECT_EQ(be32At(index, 37), 1u) << id;  // image version id
        if (typeOf.count(id)) {
            EXPECT_EQ(index[41], typeOf[id]) << id;
        }
        // The bound is one bucket size plus one 32768-byte maximum chunk plus 64 bytes.
        EXPECT_LT(readFileBytes(base + ".bucket").size(), 100000u + 32768u + 64u);
    }
    EXPECT_THROW(data.bucketDataPath(0), std::out_of_range) << "ids start at 1";
}

TEST(DataWriterSelfTest, MemoryDoesNotGrowWithAFile)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow and its quarantine of freed blocks count in the high-water mark";
#endif
    // A 128 MiB source file is built from 128 deterministic blocks of 1 MiB.
    TempDir tmp;
    const std::string big = tmp.path() + "/big";
    {
        std::ofstream out(big, std::ios::binary);
        for (uint32_t i = 0; i < 128; ++i) {
            out << deterministicBytes(i, 1 << 20);
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the bound holds for the plain build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the bound holds for the plain build";
#endif
#endif
    // A child of its own, so that its high-water mark is the writer's alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes the target with compression type 1, streaming `big` through contentPath. It
    // then reports through its exit status whether ru_maxrss stayed under 64·1024 KiB (64 MiB).
    // _exit leaves the child without running the test framework's teardown.
    if (child == 0) {
        TargetLayout t;
        t.data = DataLayout();
        t.data->recordLayout = false;
        t.data->compression = 1;
        EntryLayout e = EntryLayout::file("big", "");
        e.contentPath = big;
        VersionLayout v;
        v.shares = {ShareLayout::make("s", {e})};
        t.versions = {v};
        ImageWriter(tmp.path() + "/repo").writeTarget(t);
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        _exit(usage.ru_maxrss < 64 * 1024 ? 0 : 1);  // KiB: below half the file
    }
    int status = 0;
    // The parent waits for exactly this child and requires a normal exit with status 0.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
