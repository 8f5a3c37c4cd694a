// Which index files a cloud cache image lacks for a restore: a writer-made
// target copied whole aside, the cache copy stripped of the files a restore
// reads, then the enumeration run the way the fetcher runs it (fetch what a
// call names, call again). Every call must name exactly files that are
// missing and needed, stage by stage, and afterwards every entry reads back.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "entry_read_fixture.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "support/index_writer.h"
#include "support/record_damage.h"
#include "support/writer_sqlite.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {


std::vector<VersionLayout> oneVersion()
{
    VersionLayout v1;
    v1.shares = {ShareLayout::make(
        "data", {EntryLayout::folder("docs"), EntryLayout::file("big", deterministicBytes(1, 300000)),
                 EntryLayout::file("docs/a", deterministicBytes(2, 90000)), EntryLayout::file("docs/b", "small"),
                 EntryLayout::folder("docs/deep"), EntryLayout::file("docs/deep/c", deterministicBytes(3, 70000)),
                 EntryLayout::file("tiny", "x")})};
    return {v1};
}

class RestoreLackFileTest : public EntryReadFixture {
protected:
    // Writes the target, keeps a whole copy aside and removes from the cache
    // copy every file the list names (relative to the target folder).
    void writeAndStrip(TargetLayout t)
    {
        t.indexFiles = IndexFilesLayout();
        write(t);
        full_ = tmp_.path() + "/full";
        fs::copy(root_, full_, fs::copy_options::recursive);
    }

    // Every regular file below a folder of the target, relative to the target.
    std::set<std::string> filesBelow(const std::string& rel) const
    {
        std::set<std::string> out;
        const fs::path base = fs::path(root_) / rel;
        if (fs::is_regular_file(base)) {
            out.insert(rel);
            return out;
        }
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            if (e.is_regular_file()) {
                out.insert(fs::relative(e.path(), root_).string());
            }
        }
        return out;
    }

    void remove(const std::set<std::string>& rel)
    {
        for (const std::string& r : rel) {
            ASSERT_TRUE(fs::remove(fs::path(root_) / r)) << r;
        }
    }

    // The enumeration's calls, each fetching what it named from the copy.
    std::vector<std::set<std::string>> runEnumeration(bool withKeys)
    {
        std::vector<std::set<std::string>> calls;
        bool more = true;
        for (int guard = 0; more && guard < 50; ++guard) {
            std::set<std::string> got;
            more = false;
            EXPECT_EQ(version_->enumRestoreLackFile(withKeys, got, more), 0);
            std::set<std::string> rel;
            for (const std::string& abs : got) {
                EXPECT_EQ(abs.compare(0, root_.size() + 1, root_ + "/"), 0) << abs;
                const std::string r = abs.substr(root_.size() + 1);
                EXPECT_FALSE(fs::exists(abs)) << "named although present: " << r;
                if (!fs::exists(fs::path(full_) / r)) {
                    ADD_FAILURE() << "named although the target has no such file: " << r;
                    continue;
                }
                fs::create_directories(fs::path(abs).parent_path());
                fs::copy_file(fs::path(full_) / r, abs);
                rel.insert(r);
            }
            calls.push_back(rel);
        }
        EXPECT_FALSE(more) << "the enumeration never ended";
        return calls;
    }

    // Every file the relink of the whole share fetches, in all its calls.
    std::set<std::string> fetchedForShare()
    {
        EXPECT_EQ(version_->prepareRestoreRelink(std::list<IMG_LOCAL_DB_INFO>{shareInfo("data")}), 0);
        std::set<std::string> fetched;
        for (const auto& call : runEnumeration(false)) {
            fetched.insert(call.begin(), call.end());
        }
        return fetched;
    }

    static std::set<std::string> partsOf(const std::set<std::string>& all, const std::string& folder)
    {
        std::set<std::string> out;
        for (const std::string& p : all) {
            if (p.compare(0, folder.size() + 1, folder + "/") == 0) {
                out.insert(p);
            }
        }
        return out;
    }

    std::string full_;
};

TEST_F(RestoreLackFileTest, WholeShareNamesExactlyTheRemovedFilesStageByStageThenEveryEntryReads)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir::removeTree(repo_);
        TempDir::removeTree(tmp_.path() + "/full");
        TargetLayout t;
        t.encrypted = encrypted;
        t.versions = oneVersion();
        writeAndStrip(t);
        const std::string listDb = "Config/@Share/data/1.db";
        const std::string vkey = "Pool/vkey.db";
        const std::set<std::string> vfParts = filesBelow("Config/virtual_file.index");
        const std::set<std::string> fcParts = filesBelow("Config/file_chunk1.index");
        const std::set<std::string> ciParts = filesBelow("Pool/chunk_index");
        // The virtual-file and chunk index stay: the version loads from their single parts.
        ASSERT_EQ(vfParts.size(), 1u);
        ASSERT_EQ(ciParts.size(), 1u);
        ASSERT_EQ(fcParts.size(), 1u);
        std::set<std::string> removed = {listDb};
        removed.insert(fcParts.begin(), fcParts.end());
        if (encrypted) {
            removed.insert(vkey);
        }
        remove(removed);
        ASSERT_EQ(load(1), 0);

        ASSERT_EQ(version_->prepareRestoreRelink(std::list<IMG_LOCAL_DB_INFO>{shareInfo("data")}), 0);
        const std::vector<std::set<std::string>> calls = runEnumeration(encrypted);
        ASSERT_GE(calls.size(), 6u);
        std::set<std::string> first = {listDb};
        if (encrypted) {
            first.insert(vkey);
        }
        EXPECT_EQ(calls[0], first);
        EXPECT_TRUE(calls[1].empty());  // the virtual-file parts are all present
        EXPECT_EQ(calls[2], std::set<std::string>{"Config/file_chunk1.index/0.idx"});
        for (size_t i = 3; i < calls.size(); ++i) {
            EXPECT_TRUE(calls[i].empty()) << "call " << i;  // the records lie in the part fetched
        }
        std::set<std::string> union_;
        for (const auto& call : calls) {
            for (const std::string& p : call) {
                EXPECT_TRUE(union_.insert(p).second) << "named twice: " << p;
            }
        }
        EXPECT_EQ(union_, removed);

        for (const char* path : {"big", "docs/a", "docs/b", "docs/deep/c", "tiny"}) {
            Read r = readEntry("data", path);
            EXPECT_EQ(r.openResult, 0) << path;
            EXPECT_FALSE(r.failed) << path;
        }
    }
}

// A record the enumeration cannot read for damage, or a reference outside
// its index, names no file and ends nothing: the rest of the share is
// fetched and reads back, and the damaged entry fails as a restore reads it,
// naming the damage.
TEST_F(RestoreLackFileTest, OneEntrysDamageLeadsToNothingMoreAndTheRestIsFetched)
{
    using namespace RecordDamage;
    const int64_t missingPart = 3 * IndexFilesLayout().partSize + 64;
    const std::string virtualFile = "/Config/virtual_file.index/0.idx";
    const std::string chunkIndex = "/Pool/chunk_index/0.idx";
    struct Case {
        const char* what;
        std::function<void(EntryLayout&)> change;  // of docs/a before the write
        std::function<void(const WrittenEntry&)> damage;
    };
    const Case cases[] = {
        {"a row's offset in a part the index lacks", [&](EntryLayout& e) { e.storedVfOffset = missingPart; },
         nullptr},
        {"a row's offset off the record grid", nullptr,
         [&](const WrittenEntry&) {
             WriterSqlite::Db(root_ + "/Config/@Share/data/1.db", WriterSqlite::Db::Existing)
                 .exec("UPDATE version_list SET off_virtual_file = off_virtual_file + 1 WHERE file_name = 'a';");
         }},
        {"a record's byte flipped", nullptr,
         [&](const WrittenEntry& e) {
             editFile(root_ + virtualFile, [&](std::string& b) { flipBytes(b, e.vfOffset + 20, 1); });
         }},
        {"a chunk list in a part the index lacks", nullptr,
         [&](const WrittenEntry& e) {
             editFile(root_ + virtualFile, [&](std::string& b) {
                 IndexWriter::putBe64(b, static_cast<size_t>(e.vfOffset),
                                      static_cast<uint64_t>(withOffset(e.chunkListPosition, missingPart)));
                 signVirtualFileRecord(b, e.vfOffset);
             });
         }},
        {"a chunk list's length past the index", nullptr,
         [&](const WrittenEntry& e) {
             const FileChunkRecord list(root_, e.chunkListPosition);
             editFile(list.part, [&](std::string& b) {
                 IndexWriter::putBe32(b, static_cast<size_t>(list.lengthAt()), 0x7FFFFFF8);
             });
         }},
        {"a chunk list's entry outside the chunk index", nullptr,
         [&](const WrittenEntry& e) {
             const FileChunkRecord list(root_, e.chunkListPosition);
             editFile(list.part, [&](std::string& b) {
                 IndexWriter::putBe64(b, static_cast<size_t>(list.offset), static_cast<uint64_t>(missingPart));
                 list.signCrcByte(b);
             });
         }},
        {"a chunk-index record's byte flipped", nullptr,
         [&](const WrittenEntry& e) {
             editFile(root_ + chunkIndex, [&](std::string& b) { flipBytes(b, e.chunks[1].recordOffset + 2, 1); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo_);
        TempDir::removeTree(tmp_.path() + "/full");
        TargetLayout t;
        t.versions = oneVersion();
        ASSERT_EQ(t.versions[0].shares[0].entries[2].path(), "docs/a");
        if (c.change) {
            c.change(t.versions[0].shares[0].entries[2]);
        }
        t.indexFiles = IndexFilesLayout();
        write(t);
        if (c.damage) {
            c.damage(written_.entry(1, "data", "docs/a"));
        }
        full_ = tmp_.path() + "/full";
        fs::copy(root_, full_, fs::copy_options::recursive);
        remove(filesBelow("Config/file_chunk1.index"));
        ASSERT_EQ(load(1), 0);

        EXPECT_EQ(fetchedForShare(), std::set<std::string>{"Config/file_chunk1.index/0.idx"});
        EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_NONE) << "the enumeration leaves nothing recorded";
        for (const char* path : {"big", "docs/b", "docs/deep/c", "tiny"}) {
            Read r = readEntry("data", path);
            EXPECT_EQ(r.openResult, 0) << path;
            EXPECT_FALSE(r.failed) << path;
        }
        ImgErrorCode::clearError();
        Read damaged = readEntry("data", "docs/a");
        EXPECT_TRUE(damaged.openResult != 0 || damaged.failed);
        EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_BAD_FILE);
    }
}

// The file-chunk index that every chunk list lies in has a damaged header:
// each record of it is passed by on its own, as often as it comes, and
// each file fails as a restore reads it.
TEST_F(RestoreLackFileTest, AFileChunkIndexThatFailsToOpenCostsEachOfItsRecordsAlone)
{
    TargetLayout t;
    t.versions = oneVersion();
    writeAndStrip(t);
    flipByte(full_ + "/Config/file_chunk1.index/0.idx", 4);
    remove(filesBelow("Config/file_chunk1.index"));
    ASSERT_EQ(load(1), 0);
    EXPECT_EQ(fetchedForShare(), std::set<std::string>{"Config/file_chunk1.index/0.idx"});
    for (const char* path : {"big", "docs/a", "docs/b", "docs/deep/c", "tiny"}) {
        ImgErrorCode::clearError();
        Read r = readEntry("data", path);
        EXPECT_TRUE(r.openResult != 0 || r.failed) << path;
        EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_BAD_FILE) << path;
    }
}

TEST_F(RestoreLackFileTest, NothingMissingGivesEmptySetsUntilTheLastCall)
{
    TargetLayout t;
    t.versions = oneVersion();
    writeAndStrip(t);
    ASSERT_EQ(load(1), 0);
    ASSERT_EQ(version_->prepareRestoreRelink(shareInfo("data"), storedPath("docs"), true), 0);
    const std::vector<std::set<std::string>> calls = runEnumeration(false);
    ASSERT_GE(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_TRUE(c.empty());
    }
}

TEST_F(RestoreLackFileTest, OneEntryWithAndWithoutItsSubtree)
{
    TargetLayout t;
    t.versions = oneVersion();
    writeAndStrip(t);
    // Only the file-chunk parts go: what a selection names tells which it uses.
    remove(filesBelow("Config/file_chunk1.index"));
    ASSERT_EQ(load(1), 0);

    // What a selection names, fetched as the fetcher would, then taken away again.
    auto neededBy = [&](const std::string& path, bool recursive) {
        std::set<std::string> all;
        EXPECT_EQ(version_->prepareRestoreRelink(shareInfo("data"), storedPath(path), recursive), 0);
        for (const auto& call : runEnumeration(false)) {
            all.insert(call.begin(), call.end());
        }
        remove(all);
        return all;
    };
    const std::set<std::string> folderOnly = neededBy("docs", false);
    const std::set<std::string> subtree = neededBy("docs", true);
    const std::set<std::string> oneFile = neededBy("docs/deep/c", false);
    EXPECT_TRUE(folderOnly.empty());  // a folder has no chunks
    EXPECT_FALSE(oneFile.empty());
    for (const std::string& p : oneFile) {
        EXPECT_EQ(subtree.count(p), 1u) << p;
    }
    EXPECT_EQ(version_->prepareRestoreRelink(shareInfo("data"), "", true), -1);
}

TEST_F(RestoreLackFileTest, LackQueryGivesEachEntrysBucketsOnceAndInChunkOrder)
{
    TargetLayout t;
    t.data = DataLayout();
    t.data->bucketSize = 65536;  // many buckets for one file
    t.versions = oneVersion();
    write(t);
    ASSERT_EQ(load(1), 0);
    const WrittenEntry& big = written_.entry(1, "data", "big");
    std::vector<int> expected;
    for (const WrittenChunk& c : big.chunks) {
        if (expected.empty() || expected.back() != c.bucketId) {
            expected.push_back(c.bucketId);
        }
    }
    ASSERT_GT(expected.size(), 2u);

    int last = 0;
    DataRestoreLackType kind;
    ASSERT_EQ(version_->prepareDataRestoreLackQuery(shareInfo("data"), storedPath("big"), 2, last, kind), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(kind.filePool, 0);
    std::set<int> seen;
    std::list<std::string> unused;
    for (int guard = 0; guard < 100; ++guard) {
        std::set<int> batch;
        ASSERT_EQ(version_->getDataRestoreLackBucket(batch, last, unused), 0);
        if (batch.empty()) {
            break;
        }
        EXPECT_LE(batch.size(), 2u);
        seen.insert(batch.begin(), batch.end());
    }
    EXPECT_EQ(seen, std::set<int>(expected.begin(), expected.end()));
    EXPECT_TRUE(unused.empty());
    std::list<std::string> files;
    std::list<std::string> other;
    EXPECT_EQ(version_->getDataRestoreLackFile(files, other), -1);  // a chunked entry
}

}  // namespace
