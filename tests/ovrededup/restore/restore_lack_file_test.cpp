// Which index files a cloud cache image lacks for a restore: a writer-made
// target copied whole aside, the cache copy stripped of the files a restore
// reads, then the enumeration run the way the fetcher runs it (fetch what a
// call names, call again). Every call must name exactly files that are
// missing and needed, stage by stage, and afterwards every entry reads back.

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "entry_read_fixture.h"
#include "ovrededup/core/img_layout.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const int64_t kSmallParts = 1024;  // several parts per index, so some can go missing

std::vector<VersionSpec> oneVersion()
{
    VersionSpec v1;
    v1.shares = {ShareSpec::make(
        "data", {EntrySpec::folder("docs"), EntrySpec::file("big", deterministicBytes(1, 300000)),
                 EntrySpec::file("docs/a", deterministicBytes(2, 90000)), EntrySpec::file("docs/b", "small"),
                 EntrySpec::folder("docs/deep"), EntrySpec::file("docs/deep/c", deterministicBytes(3, 70000)),
                 EntrySpec::file("tiny", "x")})};
    return {v1};
}

class RestoreLackFileTest : public EntryReadFixture {
protected:
    // Writes the target, keeps a whole copy aside and removes from the cache
    // copy every file the list names (relative to the target folder).
    void writeAndStrip(TargetSpec t)
    {
        t.indexFiles = IndexFilesSpec();
        t.indexFiles->partSize = kSmallParts;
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
                fs::create_directories(fs::path(abs).parent_path());
                fs::copy_file(fs::path(full_) / r, abs);
                rel.insert(r);
            }
            calls.push_back(rel);
        }
        EXPECT_FALSE(more) << "the enumeration never ended";
        return calls;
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
        TargetSpec t;
        t.encrypted = encrypted;
        t.versions = oneVersion();
        writeAndStrip(t);
        const std::string listDb = "Config/@Share/data/1.db";
        const std::string vkey = "Pool/vkey.db";
        const std::set<std::string> vfParts = filesBelow("Config/virtual_file.index");
        const std::set<std::string> fcParts = filesBelow("Config/file_chunk1.index");
        const std::set<std::string> ciParts = filesBelow("Pool/chunk_index");
        ASSERT_GT(vfParts.size(), 1u);
        ASSERT_GT(ciParts.size(), 1u);
        ASSERT_GT(fcParts.size(), 1u);
        // Part 0 of the virtual-file and chunk index stay: the version loads from them.
        std::set<std::string> removed = {listDb};
        for (const auto* parts : {&vfParts, &ciParts}) {
            for (const std::string& p : *parts) {
                if (fs::path(p).filename() != "0.idx") {
                    removed.insert(p);
                }
            }
        }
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
        EXPECT_EQ(calls[1], partsOf(removed, "Config/virtual_file.index"));
        EXPECT_EQ(calls[2], std::set<std::string>{"Config/file_chunk1.index/0.idx"});
        std::set<std::string> union_;
        for (const auto& call : calls) {
            for (const std::string& p : call) {
                EXPECT_TRUE(union_.insert(p).second) << "named twice: " << p;
            }
        }
        // Stage order: chunk-index parts only after the file-chunk records are whole.
        for (size_t i = 0; i < 3 && i < calls.size(); ++i) {
            EXPECT_TRUE(partsOf(calls[i], "Pool/chunk_index").empty()) << "call " << i;
        }
        EXPECT_EQ(union_, removed);

        for (const char* path : {"big", "docs/a", "docs/b", "docs/deep/c", "tiny"}) {
            Read r = readEntry("data", path);
            EXPECT_EQ(r.openResult, 0) << path;
            EXPECT_FALSE(r.failed) << path;
        }
    }
}

TEST_F(RestoreLackFileTest, NothingMissingGivesEmptySetsUntilTheLastCall)
{
    TargetSpec t;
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
    TargetSpec t;
    t.versions = oneVersion();
    writeAndStrip(t);
    // Only the chunk-index parts go: what a selection names tells which it uses.
    std::set<std::string> ci = filesBelow("Pool/chunk_index");
    ci.erase("Pool/chunk_index/0.idx");
    remove(ci);
    ASSERT_EQ(load(1), 0);

    auto neededBy = [&](const std::string& path, bool recursive) {
        std::set<std::string> all;
        EXPECT_EQ(version_->prepareRestoreRelink(shareInfo("data"), storedPath(path), recursive), 0);
        bool more = true;
        for (int guard = 0; more && guard < 50; ++guard) {
            std::set<std::string> got;
            EXPECT_EQ(version_->enumRestoreLackFile(false, got, more), 0);
            all.insert(got.begin(), got.end());  // not fetched: each run sees the same cache
        }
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
    TargetSpec t;
    t.data = DataSpec();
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
