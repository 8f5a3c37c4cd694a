// Restores of stored data through the image file manager: folders, whole
// shares and single files compared byte for byte with their source, on plain
// and encrypted targets; the overwrite, metadata and partial options; the
// progress hook and the receive callback; damaged data reported as failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/enc_info.h"
#include "manager_fixture.h"
#include "managers/image_fm_local.h"
#include "ovrededup/core/log_tail.h"
#include "restore_tree.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using ManagerTest::expectSameTree;

namespace {

using RecvOptions = FileManager::RecvOptions;

// One progress-hook call as received: the entry name, its size, and the running and overall byte
// counts.
struct HookCall {
    std::string name;
    long long size, done, total;
};

class FileManagerDataTest : public ManagerTest::RepoTest {
protected:
    // Each test gets a fresh source tree and an empty dest folder under the fixture's scratch
    // folder, before any target is written from that tree.
    void SetUp() override
    {
        RepoTest::SetUp();
        source = dir.path() + "/source";
        dest = dir.path() + "/dest";
        ManagerTest::makeSourceTree(source);
        makeDirs(dest);
    }

    // The source tree as share "docs" of version 1.
    void writeFromSource(bool encrypted)
    {
        // The layout is reset first, so no field from an earlier write carries over into this
        // target.
        target = TargetLayout();
        target.encrypted = encrypted;
        target.data = DataLayout();
        target.data->compression = 1;
        // The same tree is written as share "docs" whether or not the target is encrypted, so
        // restored bytes can be compared against source in both cases.
        ImageWriter(repo).writeTargetFromTree(source, target, "docs");
    }

    std::unique_ptr<FileManagerImageBrowseLocal> manager()
    {
        auto fm = std::make_unique<FileManagerImageBrowseLocal>(ManagerTest::browseLocalRepo(repo), "target1", "1");
        // An encrypted target needs data encryption switched on through a task bound to "target1"
        // before setBrowseKey will take the key; a plain target needs neither step.
        if (target.encrypted) {
            Task task;
            task.setTargetId("target1");
            task.setDataEnc(true);
            fm->setTransferOption(task);
            EXPECT_TRUE(fm->setBrowseKey("", restoreKey()));
        }
        return fm;
    }

    RestoreKey restoreKey() const
    {
        RestoreKey key;
        // For a plain target the key stays uninitialized, and the restores below pass it as is.
        if (target.encrypted) {
            const TargetKeys keys = ImageWriter::targetKeys(target);
            EXPECT_TRUE(key.init(target.uniKey, KEY_WRAP_RSA, keys.privateKey));
        }
        return key;
    }

    static void copyOptions(RecvOptions& options, bool recursive, bool overwrite)
    {
        options.setRecursive(recursive);
        options.setMetaData(true);
        options.setEnablePartial(true);
        // Inconsistent files are not skipped unless a test turns this on, and metadata and partial
        // restores are on by default for every caller.
        options.setSkipInconFile(false);
        options.setOverWrite(overwrite);
    }

    TargetLayout target;
    std::string source;
    std::string dest;
};

}  // namespace

TEST_F(FileManagerDataTest, FoldersSharesAndFilesByteForByte)
{
    // Each pass repoints repo and dest into its own scratch folder, so the plain and the encrypted
    // target never share a repository or leave files in each other's destination.
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir scratch;
        repo = scratch.path() + "/repo";
        dest = scratch.path() + "/dest";
        makeDirs(dest);
        writeFromSource(encrypted);
        auto fm = manager();
        RecvOptions options;
        copyOptions(options, true, false);

        // Restoring "docs/sub" into dest creates dest/sub, keeping the last path component,
        // whereas restoring "docs" creates dest/docs.
        ASSERT_TRUE(fm->recvEx("docs/sub", dest, options, restoreKey()));
        expectSameTree(source + "/sub", dest + "/sub", true);
        bool inServer = false;
        // inServer is only an out-parameter here; the check is that a whole restore reports
        // ST_SUCCESS.
        EXPECT_EQ(fm->getHeaderResult(inServer), Header::ST_SUCCESS);

        ASSERT_TRUE(fm->recvEx("docs", dest, options, restoreKey()));
        expectSameTree(source, dest + "/docs", true);

        const std::string single = scratch.path() + "/single";
        makeDirs(single);
        copyOptions(options, false, false);
        // Non-recursive options, one call per entry: the link comes back as a link whose text is
        // still "report.txt", not as a copy of its target.
        ASSERT_TRUE(fm->recvEx("docs/big.bin", single, options, restoreKey()));
        ASSERT_TRUE(fm->recvEx("docs/link", single, options, restoreKey()));
        EXPECT_EQ(listTree(single), (std::vector<std::string>{"big.bin", "link"}));
        EXPECT_TRUE(readFileBytes(single + "/big.bin") == readFileBytes(source + "/big.bin"));
        EXPECT_EQ(ManagerTest::linkText(single + "/link"), "report.txt");
    }
}

TEST_F(FileManagerDataTest, OneFileToAFilePath)
{
    writeFromSource(false);
    auto fm = manager();
    std::vector<long long> calls;
    // recvFile writes to the exact file path given, not into a folder; the callback returns true
    // to let the copy go on and must be called at least once.
    ASSERT_TRUE(fm->recvFile("docs/sub/inner.bin", dest + "/copy.bin", [&calls](long long n) {
        calls.push_back(n);
        return true;
    }));
    EXPECT_TRUE(readFileBytes(dest + "/copy.bin") == readFileBytes(source + "/sub/inner.bin"));
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"copy.bin"})) << "no scratch folder stays";

    // An existing file is replaced; a folder is not.
    writeFileBytes(dest + "/old.txt", "old");
    // An existing destination file is replaced without any overwrite option being set.
    ASSERT_TRUE(fm->recvFile("docs/report.txt", dest + "/old.txt"));
    EXPECT_TRUE(readFileBytes(dest + "/old.txt") == readFileBytes(source + "/report.txt"));
    setError(ERR_NONE);
    // Asking recvFile for a folder fails with ERR_NOT_REGULAR before anything is created at the
    // destination.
    EXPECT_FALSE(fm->recvFile("docs/sub", dest + "/folder"));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    EXPECT_FALSE(pathExists(dest + "/folder"));
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"copy.bin", "old.txt"}));
}

TEST_F(FileManagerDataTest, OverwriteAndMetadataOptions)
{
    writeFromSource(false);
    auto fm = manager();
    writeFileBytes(dest + "/report.txt", "mine");
    writeFileBytes(dest + "/big.bin", "mine too");

    RecvOptions keep;
    copyOptions(keep, false, false);
    // With overwrite off, the existing destination file is left as it was, yet the call still
    // reports success.
    ASSERT_TRUE(fm->recvEx("docs/report.txt", dest, keep, restoreKey()));
    EXPECT_EQ(readFileBytes(dest + "/report.txt"), "mine");

    RecvOptions replace;
    copyOptions(replace, false, true);
    ASSERT_TRUE(fm->recvEx("docs/report.txt", dest, replace, restoreKey()));
    EXPECT_TRUE(readFileBytes(dest + "/report.txt") == readFileBytes(source + "/report.txt"));
    struct stat st;
    ASSERT_EQ(stat((dest + "/report.txt").c_str(), &st), 0);
    // With metadata on, the restored file carries the stored modification time rather than the
    // time of the copy.
    EXPECT_EQ(st.st_mtime, 1500000000);

    // Without metadata the bytes come back, the stored time does not.
    replace.setMetaData(false);
    ASSERT_TRUE(fm->recvEx("docs/big.bin", dest, replace, restoreKey()));
    EXPECT_TRUE(readFileBytes(dest + "/big.bin") == readFileBytes(source + "/big.bin"));
    // Only the two files already placed in dest are touched; nothing else appears beside them.
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"big.bin", "report.txt"}));
}

TEST_F(FileManagerDataTest, ProgressHookSeesEveryFile)
{
    writeFromSource(false);
    auto fm = manager();
    std::vector<HookCall> calls;
    RecvOptions options;
    copyOptions(options, true, false);
    // The hook returns true on every call so the restore runs to the end.
    options.setProgressHook([&calls](const std::string& name, long long size, long long done, long long total) {
        calls.push_back({name, size, done, total});
        return true;
    });
    ASSERT_TRUE(fm->recvEx("docs/sub", dest, options, restoreKey()));
    // Every entry is announced with its size; the total counts the files'
    // bytes and 4096 for each folder.
    std::map<std::string, long long> sizes;
    for (const HookCall& c : calls) {
        sizes[c.name] = c.size;
        // Worked total: inner.bin 100000 bytes plus x.txt 5 bytes plus 4096 for each of docs/sub
        // and docs/sub/deeper, that is 100000 + 5 + 8192 = 108197 on every call.
        EXPECT_EQ(c.total, 100000 + 5 + 2 * 4096) << c.name;
    }
    EXPECT_EQ(sizes, (std::map<std::string, long long>{{"docs/sub", 0},
                                                        {"docs/sub/deeper", 0},
                                                        {"docs/sub/deeper/x.txt", 5},
                                                        {"docs/sub/inner.bin", 100000}}));
    ASSERT_FALSE(calls.empty());
    // The last call is for the largest file and reports all of its 100000 bytes as done.
    EXPECT_EQ(calls.back().name, "docs/sub/inner.bin");
    EXPECT_EQ(calls.back().done, 100000);
}

TEST_F(FileManagerDataTest, PartialAndDamagedRestores)
{
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", 100);
    EntryLayout good = EntryLayout::file("f/good.txt", "good bytes");
    EntryLayout other = EntryLayout::file("f/other.bin", deterministicBytes(3, 70000));
    EntryLayout incon = EntryLayout::file("f/incon.txt", "half written");
    // Marked inconsistent when written, so a reader can tell the file was stored half-written.
    incon.inconsistent = true;
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("f"), good, other, incon})};
    t.versions = {v};
    WrittenData written;
    // written records where each entry's chunks landed in the bucket files, so the damage below
    // can hit real data of other.bin.
    ImageWriter(repo).writeTarget(t, written);
    target = t;
    auto fm = manager();

    // An inconsistent file is skipped and the restore is partial, not failed.
    RecvOptions options;
    copyOptions(options, true, false);
    options.setSkipInconFile(true);
    // The call still succeeds with skipping on: the restore is partial, not failed.
    ASSERT_TRUE(fm->recvEx("docs/f", dest, options, restoreKey()));
    bool inServer = false;
    EXPECT_EQ(fm->getHeaderResult(inServer), Header::ST_PARTIAL);
    EXPECT_EQ(readFileBytes(dest + "/f/good.txt"), "good bytes");
    EXPECT_FALSE(pathExists(dest + "/f/incon.txt"));

    // Damaged data without the partial option: a failure, and no damaged file
    // under its final name.
    const WrittenEntry& entry = written.entry(1, "docs", "f/other.bin");
    ASSERT_FALSE(entry.chunks.empty());
    const WrittenChunk& chunk = entry.chunks.front();
    const std::string bucket = ImageWriter(repo).targetPath(t) + "/" + written.bucketDataPath(chunk.bucketId);
    // One byte inside the first chunk of other.bin is flipped in its bucket file, so reading that
    // chunk must fail its check.
    flipByte(bucket, chunk.bucketOffset + 1);
    const std::string strict = dir.path() + "/strict";
    makeDirs(strict);
    RecvOptions noPartial;
    copyOptions(noPartial, false, false);
    noPartial.setEnablePartial(false);
    setError(ERR_NONE);
    // Partial restores are off, so the damaged chunk fails the whole call instead of being
    // skipped.
    EXPECT_FALSE(fm->recvEx("docs/f/other.bin", strict, noPartial, restoreKey()));
    EXPECT_NE(getError(), ERR_NONE);
    const Header_Result failed = fm->getHeaderResult(inServer);
    EXPECT_NE(failed, Header::ST_SUCCESS);
    EXPECT_NE(failed, Header::ST_PARTIAL);
    // Neither the final name nor a temporary copy may be left in the folder after the failure.
    EXPECT_TRUE(listTree(strict).empty()) << "nothing under a final or temporary name";

    // recvFile gives up the same way and leaves nothing behind.
    EXPECT_FALSE(fm->recvFile("docs/f/other.bin", strict + "/copy.bin"));
    EXPECT_TRUE(listTree(strict).empty());
}

TEST_F(FileManagerDataTest, EncryptedRestoreNeedsItsKey)
{
    writeFromSource(true);
    auto fm = manager();
    RecvOptions options;
    copyOptions(options, true, false);
    LogTail tail;
    // A default RestoreKey on an encrypted target is refused up front with ERR_INVALID_PARAM,
    // before anything is written to dest.
    EXPECT_FALSE(fm->recvEx("docs/sub", dest, options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Incomplete restore keys"));
    EXPECT_TRUE(listTree(dest).empty());
    // The same manager then succeeds with the right key, so the earlier refusal left no state
    // behind.
    ASSERT_TRUE(fm->recvEx("docs/sub", dest, options, restoreKey()));
    expectSameTree(source + "/sub", dest + "/sub", true);
}

TEST_F(FileManagerDataTest, ListOfEntriesInOneSession)
{
    writeFromSource(false);
    auto fm = manager();
    const std::string one = dir.path() + "/one";
    const std::string two = dir.path() + "/two";
    makeDirs(one);
    makeDirs(two);
    RecvOptions options;
    copyOptions(options, true, false);
    std::vector<HookCall> calls;
    options.setProgressHook([&calls](const std::string& name, long long size, long long done, long long total) {
        calls.push_back({name, size, done, total});
        return true;
    });
    // Each pair gives a source path and the folder it is restored into; both are done in one call,
    // with progress reported through the hook.
    ASSERT_TRUE(fm->recvFileList({{"docs/sub", one}, {"docs/report.txt", two}}, options, restoreKey(),
                                 FileManagerImage::PROGRESS_TYPE_HOOK));
    expectSameTree(source + "/sub", one + "/sub", true);
    EXPECT_EQ(listTree(two), (std::vector<std::string>{"report.txt"}));
    EXPECT_TRUE(readFileBytes(two + "/report.txt") == readFileBytes(source + "/report.txt"));
    EXPECT_FALSE(calls.empty());
    // After the call the manager still holds a progress object for the caller to read.
    ASSERT_NE(fm->getProgress(), nullptr);
}

TEST_F(FileManagerDataTest, ACancelledCopyIsAFailure)
{
    writeFromSource(false);
    auto fm = manager();
    RecvOptions options;
    copyOptions(options, true, false);
    // The user's cancel is a SIGTERM to the process while the restore runs.
    bool sent = false;
    // The sent flag makes sure the signal is raised only once, when the hook first announces
    // big.bin, whatever number of times the hook runs for it.
    options.setProgressHook([&sent](const std::string& name, long long, long long, long long) {
        if (!sent && name == "docs/big.bin") {
            sent = true;
            raise(SIGTERM);
        }
        return true;
    });
    setError(ERR_NONE);
    EXPECT_FALSE(fm->recvEx("docs", dest, options, restoreKey()));
    ASSERT_TRUE(sent);
    // The cancel is reported both as ERR_CANCEL and as an ST_CANCEL header result, and the file in
    // progress is not left under its final name.
    EXPECT_EQ(getError(), ERR_CANCEL);
    bool inServer = false;
    EXPECT_EQ(fm->getHeaderResult(inServer), Header::ST_CANCEL);
    EXPECT_FALSE(pathExists(dest + "/docs/big.bin"));
}
