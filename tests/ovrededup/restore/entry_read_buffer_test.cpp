// The read loop's buffers: chunks that spread over several buffers and get
// their boundary record with the buffer of their last byte, a chunk that ends
// exactly on a buffer's edge, the limited form, the entries without chunks,
// inconsistent and missing entries, files stored whole in the file pool, and
// seeking.

#include "entry_read_fixture.h"
#include "ovrededup/core/log_tail.h"

using namespace TestSupport;

namespace {

// Uncompressed chunks of the given sizes: stored bytes equal original bytes.
EntryLayout fileOfChunks(const std::string& path, const std::vector<int64_t>& sizes, uint32_t seed)
{
    // The content is exactly as long as the chunks together.
    int64_t total = 0;
    for (int64_t s : sizes) {
        total += s;
    }
    // Seeded bytes make the content reproducible, and `chunkSizes` splits it into chunks of those
    // lengths.
    EntryLayout e = EntryLayout::file(path, deterministicBytes(seed, static_cast<size_t>(total)));
    e.chunkSizes = sizes;
    return e;
}

// The end offset of each chunk record from one call, in the order returned.
std::vector<long long> ends(const std::list<CHUNK_RESTORE_INFO>& chunks)
{
    std::vector<long long> out;
    for (const CHUNK_RESTORE_INFO& c : chunks) {
        out.push_back(c.endOffset);
    }
    return out;
}

class EntryBufferTest : public EntryReadFixture {
protected:
    // Builds one version with a single share "data" holding `entries`, then loads version 1. The
    // ASSERT returns only from this helper.
    void writeShare(std::vector<EntryLayout> entries)
    {
        TargetLayout t;
        t.data = DataLayout();
        VersionLayout v;
        v.shares = {ShareLayout::make("data", std::move(entries))};
        t.versions = {v};
        write(t);
        ASSERT_EQ(load(1), 0);
    }
};

}  // namespace

TEST_F(EntryBufferTest, ChunksSpreadOverBuffersAreRecordedWhereTheyEnd)
{
    writeShare({fileOfChunks("three", {40000, 30000, 20000}, 1), fileOfChunks("edge", {30000, 35536, 100}, 2),
                fileOfChunks("full", {65536, 65536}, 3)});
    struct Case {
        const char* path;
        std::vector<long long> results;
        std::vector<std::vector<long long>> ends;
    };
    // With 65536-byte calls, "three" ends chunks at 40000, 70000 and 90000. The first call records
    // only 40000. The second returns 90000 - 65536 = 24464 bytes, with ends 70000 - 65536 = 4464
    // and 24464, so each end is counted from the start of that call's buffer.
    const Case cases[] = {
        {"three", {65536, 24464, 0}, {{40000}, {4464, 24464}, {}}},
        // The second chunk's last byte ends the full buffer: its record comes
        // first in the next call, at 0.
        {"edge", {65536, 100, 0}, {{30000}, {0, 100}, {}}},
        {"full", {65536, 65536, 0}, {{}, {0}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Read r = readEntry("data", c.path);
        ASSERT_EQ(r.openResult, 0);
        ASSERT_EQ(r.calls.size(), c.results.size());
        for (size_t i = 0; i < r.calls.size(); ++i) {
            EXPECT_EQ(r.calls[i].result, c.results[i]) << "call " << i;
            EXPECT_EQ(ends(r.calls[i].chunks), c.ends[i]) << "call " << i;
        }
        // Cases are listed in the order the entries were written, so a case's index is its entry's
        // index.
        const EntryLayout e = target_.versions[0].shares[0].entries[static_cast<size_t>(&c - cases)];
        EXPECT_EQ(decode(r), e.content);
        // Once the list is exhausted, every further call gives 0.
        Read more;
        // Continues on the same open entry; the file is already at its end.
        readRest(more, kBuffer);
        EXPECT_EQ(more.calls.size(), 1u);
        EXPECT_EQ(more.calls[0].result, 0);
    }
}

TEST_F(EntryBufferTest, SmallBuffersAndTheLimitedForm)
{
    writeShare({fileOfChunks("three", {40000, 30000, 20000}, 1)});
    const std::string source = target_.versions[0].shares[0].entries[0].content;
    // From one byte to 1 MiB, the buffer size changes neither the content nor the three chunk
    // records.
    for (long long buffer : {1LL, 7LL, 4096LL, 30000LL, 90000LL, 1LL << 20}) {
        SCOPED_TRACE(buffer);
        Read r = readEntry("data", "three", buffer);
        ASSERT_EQ(r.openResult, 0);
        EXPECT_EQ(decode(r), source);
        EXPECT_EQ(r.chunks.size(), 3u);
    }

    // A limit of the first chunk's original length: the call ends after it.
    FILE_INFO info;
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "three", info), 0);
    std::string buf(kBuffer, '\0');
    Call c;
    std::list<RSA_ENC_VKEY> keys;
    // The call keeps whole chunks and stops at the first chunk end that reaches 40000, here the
    // first chunk itself.
    c.result = version_->RestoreRead(&buf[0], kBuffer, 40000, c.allSparse, c.chunks, keys, c.compressed);
    EXPECT_EQ(c.result, 40000);
    EXPECT_EQ(ends(c.chunks), std::vector<long long>{40000});
    // The rest follows, the limit counting per call.
    c.result = version_->RestoreRead(&buf[0], kBuffer, 40000, c.allSparse, c.chunks, keys, c.compressed);
    EXPECT_EQ(c.result, 50000);
    EXPECT_EQ(ends(c.chunks), (std::vector<long long>{30000, 50000}));
}

TEST_F(EntryBufferTest, EntriesWithoutChunksOpenWithTheirRecordAndReadNothing)
{
    EntryLayout empty = EntryLayout::emptyFile("empty");
    EntryLayout folder = EntryLayout::folder("folder");
    EntryLayout link = EntryLayout::symlink("link", "folder/target");
    for (EntryLayout* e : {&empty, &folder, &link}) {
        e->uid = 501;
        e->gid = 20;
        e->atimeSec = 1500000000;
        e->atimeNsec = 7;
        e->crtimeSec = 1400000000;
        e->crtimeNsec = 9;
        e->mtimeSec = 1600000123;
        e->acl = "acl of " + e->name;
    }
    EntryLayout noRecord = EntryLayout::file("norecord", "bytes");
    // An offset of zero leaves the entry without its record of metadata.
    noRecord.storedVfOffset = 0;
    writeShare({empty, folder, link, noRecord});

    for (const char* path : {"empty", "folder", "link"}) {
        SCOPED_TRACE(path);
        Read r = readEntry("data", path);
        ASSERT_EQ(r.openResult, 0);
        EXPECT_EQ(r.info.uid, 501u);
        EXPECT_EQ(r.info.gid, 20u);
        EXPECT_EQ(r.info.atime_sec, 1500000000);
        EXPECT_EQ(r.info.atime_nsec, 7);
        EXPECT_EQ(r.info.crtime_sec, 1400000000);
        EXPECT_EQ(r.info.crtime_nsec, 9);
        EXPECT_EQ(r.info.mtime_sec, 1600000123);  // from the file list
        EXPECT_EQ(r.info.acl, std::string("acl of ") + path);
        if (std::string(path) == "link") {
            // A link's read yields its target path.
            EXPECT_EQ(decode(r), "folder/target");
        } else {
            ASSERT_EQ(r.calls.size(), 1u);
            EXPECT_EQ(r.calls[0].result, 0);
            EXPECT_TRUE(r.calls[0].chunks.empty());
        }
    }

    // A row without a record opens with a warning and reads nothing.
    LogTail log;
    Read r = readEntry("data", "norecord");
    ASSERT_EQ(r.openResult, 0);
    EXPECT_TRUE(log.contains("Warning: restore file (norecord)'s virtual-file offset is zero"));
    EXPECT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.stored, "");
    EXPECT_EQ(r.info.uid, 0u);
}

TEST_F(EntryBufferTest, RefusalsLeaveNothingReadable)
{
    // An entry marked inconsistent must be refused at open, and one stored whole in the file pool
    // must be refused at read.
    EntryLayout bad = EntryLayout::file("dir/bad", deterministicBytes(4, 10000));
    bad.inconsistent = true;
    EntryLayout whole = EntryLayout::file("whole", deterministicBytes(5, 10000));
    whole.filePool = true;
    writeShare({fileOfChunks("good", {20000}, 3), bad, whole});

    struct Case {
        const char* path;
        int open;
        int error;
        const char* opt1;
        const char* log;
    };
    // A bad entry fails with -1, IMG_ERR_BAD_FILE and the share/path as opt1. A missing entry
    // fails with -2, no error code and a log line, whether or not its folder exists.
    const Case cases[] = {
        {"dir/bad", -1, ImgErrorCode::IMG_ERR_BAD_FILE, "data/dir/bad", nullptr},
        {"missing", -2, ImgErrorCode::IMG_ERR_NONE, "", "Error: file (missing) not exist"},
        {"dir/missing", -2, ImgErrorCode::IMG_ERR_NONE, "", "Error: file (dir/missing) not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImgErrorCode::clearError();
        // Another entry was open: a refused open must not leave it readable.
        FILE_INFO info;
        // "good" is opened first, so the checks below prove a refused open leaves it unreadable
        // rather than still serving its bytes.
        ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "good", info), 0);
        LogTail log;
        EXPECT_EQ(version_->RestoreOpen(shareInfo("data"), c.path, info), c.open);
        EXPECT_EQ(lastError(), c.error);
        EXPECT_EQ(lastOpt1(), c.opt1);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        Read r;
        readRest(r, kBuffer);
        EXPECT_EQ(r.stored, "");
        EXPECT_FALSE(r.failed);
    }

    // Stored whole in the file pool: it opens, and its read is refused.
    ImgErrorCode::clearError();
    LogTail log;
    Read r = readEntry("data", "whole");
    EXPECT_EQ(r.openResult, 0);
    // The pool file id shows up negated in virtual_idx_offset.
    EXPECT_EQ(written_.entry(1, "data", "whole").poolFileId, 1);
    EXPECT_EQ(r.info.virtual_idx_offset, -written_.entry(1, "data", "whole").poolFileId);
    ASSERT_TRUE(r.failed);
    EXPECT_FALSE(r.calls[0].allSparse);
    EXPECT_TRUE(log.contains("RecoveryTool: all data are chunking"));
}

TEST_F(EntryBufferTest, OpenGivesTheOffsetAndRefusesBadCalls)
{
    writeShare({fileOfChunks("f", {100}, 1), EntryLayout::folder("d")});
    long long offset = -1;
    // The entry's virtual-file offset comes back through the last pointer; a missing entry gives
    // -2.
    EXPECT_EQ(version_->Open(shareInfo("data"), "f", nullptr, &offset), 0);
    EXPECT_EQ(offset, written_.entry(1, "data", "f").vfOffset);
    EXPECT_EQ(version_->Open(shareInfo("data"), "nothing", nullptr, &offset), -2);

    LogTail log;
    // Null offset pointer, empty path, unknown share and, below, an unloaded version each give -1
    // with their own log line.
    EXPECT_EQ(version_->Open(shareInfo("data"), "f", nullptr, nullptr), -1);
    EXPECT_TRUE(log.contains("Error: bad parameter"));
    EXPECT_EQ(version_->Open(shareInfo("data"), "", nullptr, &offset), -1);
    EXPECT_TRUE(log.contains("Error: empty file path"));
    EXPECT_EQ(version_->Open(shareInfo("absent"), "f", nullptr, &offset), -1);
    EXPECT_TRUE(log.contains("Error: opening version-list DB for file absent:f failed"));
    // The share that failed is not taken for open: the next call opens "data" again.
    EXPECT_EQ(version_->Open(shareInfo("data"), "f", nullptr, &offset), 0);

    std::string buf(16, '\0');
    bool sparse = false;
    bool compressed = false;
    std::list<CHUNK_RESTORE_INFO> chunks;
    std::list<RSA_ENC_VKEY> keys;
    // A null buffer or a zero length is refused before any read.
    EXPECT_EQ(version_->RestoreRead(nullptr, 16, sparse, chunks, keys, compressed), -1);
    EXPECT_EQ(version_->RestoreRead(&buf[0], 0, sparse, chunks, keys, compressed), -1);
    EXPECT_TRUE(log.contains("Error: invalid input"));

    Version unloaded;
    EXPECT_EQ(unloaded.Open(shareInfo("data"), "f", nullptr, &offset), -1);
    EXPECT_TRUE(log.contains("Error: the version is un-loaded"));
}

TEST_F(EntryBufferTest, SeeksMoveByOriginalBytes)
{
    // Chunks span 0..4096, 4096..9096 and 9096..12096.
    writeShare({fileOfChunks("f", {4096, 5000, 3000}, 9)});
    const std::string source = target_.versions[0].shares[0].entries[0].content;
    FILE_INFO info;
    auto readAll = [&]() {
        Read r;
        readRest(r, kBuffer);
        return r.stored;
    };

    // Chunk-aligned: 1000 bytes lie inside the first chunk, so nothing moves.
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    // A chunk-aligned seek of 1000 falls inside the first chunk, so it moves 0 and the read starts
    // at the beginning.
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_CHUNK_ALIGNED, 1000), 0);
    EXPECT_EQ(readAll(), source);
    // Byte-exact: 1000 bytes.
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_BYTE_EXACT, 1000), 1000);
    EXPECT_EQ(readAll(), source.substr(1000));
    // Chunk-aligned over whole chunks, then back.
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    // 9096 = 4096 + 5000 covers two whole chunks; going back 5000 lands on the second chunk's
    // start.
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_CHUNK_ALIGNED, 9096), 9096);
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_CHUNK_ALIGNED, -5000), -5000);
    EXPECT_EQ(readAll(), source.substr(4096));
    // Backwards into a chunk: chunk-aligned stops at its start, byte-exact inside.
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_CHUNK_ALIGNED, 9096), 9096);
    // Going back 100 from 9096 lands inside the second chunk, so the seek goes on to its start at
    // 4096 and reports -5000.
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_CHUNK_ALIGNED, -100), -5000);
    EXPECT_EQ(readAll(), source.substr(4096));
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_BYTE_EXACT, 9096), 9096);
    // Byte-exact goes back exactly 100, to 8996.
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_BYTE_EXACT, -100), -100);
    EXPECT_EQ(readAll(), source.substr(8996));
    // Past the end: the seek stops there.
    ASSERT_EQ(version_->RestoreOpen(shareInfo("data"), "f", info), 0);
    // 1 << 20 is far past the 12096-byte length, so the seek stops at the end and nothing is left
    // to read.
    EXPECT_EQ(version_->RestoreSeekCur(VirtualFile::SEEK_BYTE_EXACT, 1 << 20), 12096);
    EXPECT_EQ(readAll(), "");
}
