// A new regular file reaches its final name by one of two roads: built unnamed
// and linked there, or built under a temporary name and renamed. Both leave the
// same items behind, whatever stood at the name, and nothing of a file that
// fails; the named road is taken wherever unnamed files cannot be made or
// linked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/restore/dest_folder.h"
#include "ovrededup/restore/file_timestamp.h"
#include "support/file_util.h"
#include "support/temp_dir.h"
#include "support/tree_details.h"

using TestSupport::describeTree;

namespace {

// One way a new file can reach its name. `unnamed` goes to SetUnnamedCommit, and `support` is
// forced on RestoreDest for the whole process. `linksUnnamed` is what the tests expect: no name
// shows before the commit only when unnamed files are asked for and the support is the system's
// own.
struct Road {
    const char* what;
    bool unnamed;  // the writer asks for unnamed files
    RestoreDest::UnnamedSupport support;
    bool linksUnnamed;  // the file is built without a name
};

// The last two rows ask for unnamed files but force the support off. The writer must then fall
// back to the temporary-name road, so their `linksUnnamed` is false, like the plain named row.
const Road kRoads[] = {
    {"unnamed", true, RestoreDest::UNNAMED_AS_SYSTEM, true},
    {"named", false, RestoreDest::UNNAMED_AS_SYSTEM, false},
    {"refused by the file system", true, RestoreDest::UNNAMED_REFUSED, false},
    {"no /proc", true, RestoreDest::UNNAMED_NO_PROC, false},
};

// Puts the process back to what the system offers, however a test ends.
class SupportScope {
public:
    // The setting is process-wide. The destructor restores UNNAMED_AS_SYSTEM even when an ASSERT
    // leaves the loop early, so the next road or test starts from the system's support.
    explicit SupportScope(RestoreDest::UnnamedSupport support) { RestoreDest::setUnnamedSupportForTests(support); }
    ~SupportScope() { RestoreDest::setUnnamedSupportForTests(RestoreDest::UNNAMED_AS_SYSTEM); }
};

// Derives every time from `mtime`: access 50 s earlier, creation 100 s earlier, with fixed
// nanoseconds. For example, 1400000000 gives atime 1399999950 s + 250000 ns. `size` is not set
// here; each caller sums its pieces into it.
FILE_INFO recordOf(uint32_t mode, int64_t mtime)
{
    FILE_INFO info;
    info.mode = static_cast<int32_t>(S_IFREG | mode);
    info.uid = 4321;
    info.gid = 4322;
    info.atime_sec = mtime - 50;
    info.atime_nsec = 250000;
    info.mtime_sec = mtime;
    info.mtime_nsec = 123456789;
    info.crtime_sec = mtime - 100;
    return info;
}

// Asks SetOwnMeta to restore all three times, so the tree descriptions compare mtime and atime.
const unsigned kAllTimes = RESTORE_TIME_CRTIME | RESTORE_TIME_ATIME | RESTORE_TIME_MTIME;

class CommitRoadTest : public ::testing::Test {
protected:
    // A destination for one road: what stands there before the restore.
    std::string prepare(const Road& road)
    {
        // Each call makes a fresh numbered folder under `tmp`, so roads within one test never see
        // each other's leftovers.
        const std::string dest = tmp.path() + "/" + std::to_string(next++);
        EXPECT_EQ(mkdir(dest.c_str(), 0755), 0);
        EXPECT_EQ(mkdir((dest + "/sub").c_str(), 0755), 0);
        TestSupport::writeFileBytes(dest + "/taken-file", "old content");
        EXPECT_EQ(mkdir((dest + "/taken-folder").c_str(), 0755), 0);
        TestSupport::writeFileBytes(dest + "/taken-folder/inner", "inner");
        // The link points outside the destination; the first test checks that `outside` still
        // reads "outside", so replacing the link must not write through it.
        EXPECT_EQ(symlink((tmp.path() + "/outside").c_str(), (dest + "/taken-link").c_str()), 0);
        // A relative target that does not exist, so the name holds only a dangling link.
        EXPECT_EQ(symlink("nowhere", (dest + "/dangling").c_str()), 0);
        TestSupport::writeFileBytes(dest + "/kept", "kept");
        // A new writer per destination carries no open file or error over from the previous road;
        // the road's choice is set on it before the root.
        writer.reset(new ClientRestore);
        writer->SetUnnamedCommit(road.unnamed);
        EXPECT_EQ(writer->SetDestRoot(dest), 0);
        return dest;
    }

    // One file through the writer: opened, written in pieces (a negative
    // length is a sparse block), metadata set, committed.
    int restoreFile(const std::string& path, IMG_OVERWRITE_OPT opt, const std::vector<std::string>& pieces,
                    const FILE_INFO& info, const std::function<void()>& beforeCommit = nullptr)
    {
        // An open refusal returns -1 before any data, so callers comparing with 0 see it as a
        // failed restore.
        if (writer->Open(path, opt, FILE_TYPE_REG) != 0) {
            return -1;
        }
        for (const std::string& piece : pieces) {
            // A piece starting with a NUL byte is passed as a hole with no data pointer, so the
            // all-zero `block` becomes sparse while "mid" is real data. An empty piece is never
            // sparse and writes nothing.
            const bool sparse = !piece.empty() && piece[0] == '\0';
            const int written = writer->DataWrite(sparse ? nullptr : piece.data(), static_cast<int>(piece.size()),
                                                  sparse);
            // Sparse or not, DataWrite must report the full piece length.
            EXPECT_EQ(written, static_cast<int>(piece.size()));
        }
        // Callers put the sum of the pieces in `info.size`, e.g. 5000 + 4 = 5004 for "plain", and
        // the writer's own count must match it.
        EXPECT_EQ(writer->getFileSize(), static_cast<int64_t>(info.size));
        EXPECT_EQ(writer->SetOwnMeta(info, kAllTimes), 0);
        // Runs after the data and metadata are in place but before Close, so it sees the folder
        // while the file is still uncommitted.
        if (beforeCommit) {
            beforeCommit();
        }
        return writer->Close(ClientRestore::CLOSE_COMMIT);
    }

    void SetUp() override
    {
        // The target of `taken-link`, kept at the tmp root, outside every destination.
        TestSupport::writeFileBytes(tmp.path() + "/outside", "outside");
        // Clears errors left by earlier tests so later error checks see only this test's.
        ImgErrorCode::clearError();
    }

    TestSupport::TempDir tmp;
    std::unique_ptr<ClientRestore> writer;
    int next = 0;
};

TEST_F(CommitRoadTest, BothRoadsLeaveTheSameItemsWhateverStoodAtTheName)
{
    // 64 KiB of zeros; its leading NUL makes restoreFile write it as a hole.
    const std::string block(64 * 1024, '\0');
    struct File {
        const char* name;
        std::vector<std::string> pieces;
        uint32_t mode;
    };
    // A new name, an empty file, a sparse file, a file inside an existing folder, and names
    // already held by a file, a non-empty folder, a link leading outside and a dangling link.
    const std::vector<File> files = {
        {"plain", {std::string(5000, 'p'), "tail"}, 0640},
        {"empty", {}, 0600},
        {"sparse", {block, "mid", block}, 0755},
        {"sub/inner", {"in a held folder"}, 0644},
        {"taken-file", {"new content"}, 0600},
        {"taken-folder", {"was a folder"}, 0644},
        {"taken-link", {"was a link"}, 0644},
        {"dangling", {"was a dangling link"}, 0644},
    };
    // The tree left by the first road; every later road must match it exactly.
    std::map<std::string, std::string> first;
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        const std::string dest = prepare(road);
        // Restarts per road and rises per file, so each file gets distinct times that are the same
        // on every road.
        int64_t mtime = 1400000000;
        for (const File& f : files) {
            SCOPED_TRACE(f.name);
            FILE_INFO info = recordOf(f.mode, mtime++);
            info.size = 0;
            for (const std::string& piece : f.pieces) {
                info.size += static_cast<int64_t>(piece.size());
            }
            const std::vector<std::string> before = TestSupport::listFolder(dest);
            const std::map<std::string, std::string> had = describeTree(dest);
            // Until the commit the name keeps what it had; an unnamed file shows no name at all.
            ASSERT_EQ(restoreFile(dest + "/" + f.name, IMG_OVERWRITE_ALL, f.pieces, info,
                                  [&]() {
                                      const std::map<std::string, std::string> now = describeTree(dest);
                                      // Before the commit the name must hold exactly what it held:
                                      // absent if it was absent, otherwise the same description.
                                      EXPECT_EQ(now.count(f.name), had.count(f.name));
                                      if (had.count(f.name)) {
                                          EXPECT_EQ(now.at(f.name), had.at(f.name));
                                      }
                                      // The unnamed road adds no entry at all. The other roads add
                                      // exactly one temporary name at the top, checked only for
                                      // top-level names because the temporary name for "sub/inner"
                                      // lies in "sub".
                                      if (road.linksUnnamed) {
                                          EXPECT_EQ(TestSupport::listFolder(dest), before);
                                      } else if (std::string(f.name).find('/') == std::string::npos) {
                                          EXPECT_EQ(TestSupport::listFolder(dest).size(), before.size() + 1);
                                      }
                                  }),
                      0);
        }
        // Replacing `taken-link` must not have touched the file it pointed to.
        EXPECT_EQ(TestSupport::readFileBytes(tmp.path() + "/outside"), "outside");
        std::map<std::string, std::string> items = describeTree(dest);
        // Only the content after '[' is compared; the part before it carries times that differ per
        // road, so the entry is then dropped.
        EXPECT_EQ(items.at("kept").substr(items.at("kept").find('[')), "[kept]");
        items.erase("kept");  // made anew for each road, at its own time
        if (first.empty()) {
            first = items;
            // Ownership from the record is applied only when running as root; otherwise the files
            // belong to the effective user and group.
            const bool root = geteuid() == 0;
            const std::string owner = root ? "4321:4322"
                                           : std::to_string(geteuid()) + ":" + std::to_string(getegid());
            // In the description, mtime 1400000000.123456789 shows as .123456000, so the listing
            // keeps microseconds. Size 5004 is 5000 + 4.
            EXPECT_EQ(items.at("plain").substr(0, items.at("plain").find('[')),
                      "640 " + owner + " m1400000000.123456000 a1399999950.250000 size 5004 blocks some ");
            EXPECT_EQ(items.at("empty").substr(0, 4), "600 ");
            // An empty file has no blocks and no content.
            EXPECT_NE(items.at("empty").find(" size 0 blocks none []"), std::string::npos);
            // Holes read back as zeros around "mid", for 131075 bytes in all.
            EXPECT_EQ(TestSupport::readFileBytes(dest + "/sparse"), block + "mid" + block);
            EXPECT_EQ(items.at("taken-file").substr(items.at("taken-file").find('[')), "[new content]");
            // The folder at "taken-folder" was replaced by the file, taking its content with it.
            EXPECT_EQ(items.count("taken-folder/inner"), 0u);
        } else {
            EXPECT_EQ(items, first);
        }
        // Holes stay holes: the sparse file takes far fewer blocks than its length.
        struct stat st;
        ASSERT_EQ(stat((dest + "/sparse").c_str(), &st), 0);
        // st_blocks counts 512-byte units, so the allocated bytes must stay below the 131075-byte
        // length.
        EXPECT_LT(st.st_blocks * 512, st.st_size);
    }
}

TEST_F(CommitRoadTest, TheSkipOptionLeavesWhatStandsAtTheNameOnEveryRoad)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        const std::string dest = prepare(road);
        const std::map<std::string, std::string> before = describeTree(dest);
        // Every name that already holds something, whether file, folder or link.
        for (const char* name : {"taken-file", "taken-folder", "taken-link", "dangling"}) {
            SCOPED_TRACE(name);
            FILE_INFO info = recordOf(0644, 1400000000);
            info.size = 3;
            // Found at the open on the named road, at the link on the unnamed one.
            if (writer->Open(dest + "/" + name, IMG_OVERWRITE_SKIP, FILE_TYPE_REG) == 0) {
                // Only the real unnamed road gets past the open.
                EXPECT_TRUE(road.linksUnnamed);
                ASSERT_EQ(writer->DataWrite("new", 3, false), 3);
                ASSERT_EQ(writer->SetOwnMeta(info, kAllTimes), 0);
                EXPECT_EQ(writer->Close(ClientRestore::CLOSE_COMMIT), -1);
            }
            EXPECT_EQ(writer->GetError(), ClientRestore::ERR_SKIPPED);
        }
        FILE_INFO info = recordOf(0644, 1400000000);
        info.size = 3;
        // The skip option does not stop a restore to a free name.
        ASSERT_EQ(restoreFile(dest + "/fresh", IMG_OVERWRITE_SKIP, {"new"}, info), 0);
        std::map<std::string, std::string> after = describeTree(dest);
        EXPECT_EQ(after.at("fresh").substr(after.at("fresh").find('[')), "[new]");
        after.erase("fresh");
        // Apart from "fresh", the tree must be unchanged.
        EXPECT_EQ(after, before);
    }
}

TEST_F(CommitRoadTest, AFileThatFailsLeavesNothingOnEveryRoad)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        const std::string dest = prepare(road);
        const std::map<std::string, std::string> before = describeTree(dest);

        // Discarded after its data, as for a chunk that fails verification.
        for (const char* name : {"fresh", "taken-file", "taken-folder"}) {
            // Each discard returns 0 and leaves no file, temporary name or change to what stood
            // there.
            ASSERT_EQ(writer->Open(dest + "/" + name, IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
            ASSERT_EQ(writer->DataWrite("partial", 7, false), 7);
            ASSERT_EQ(writer->Close(ClientRestore::CLOSE_DISCARD), 0);
        }
        EXPECT_EQ(describeTree(dest), before);

        // A write that fails as on a full disk.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Ignoring SIGXFSZ makes a write over the limit fail with an error instead of killing
            // the child.
            signal(SIGXFSZ, SIG_IGN);
            // A 10-byte limit makes the 100-byte write fail, which the writer must report as
            // ERR_IO.
            struct rlimit limit = {10, 10};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                // Exit codes 10 to 13 name the failing step; 0 means every step passed.
                _exit(10);
            }
            if (writer->Open(dest + "/big", IMG_OVERWRITE_ALL, FILE_TYPE_REG) != 0) {
                _exit(11);
            }
            const std::string data(100, 'd');
            if (writer->DataWrite(data.data(), 100, false) != -1 || writer->GetError() != ClientRestore::ERR_IO) {
                _exit(12);
            }
            _exit(writer->Close(ClientRestore::CLOSE_DISCARD) == 0 ? 0 : 13);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(describeTree(dest), before);
    }
}

TEST_F(CommitRoadTest, AnUnnamedFileLeavesNothingWhenTheProcessEndsBeforeItsCommit)
{
    SupportScope scope(RestoreDest::UNNAMED_AS_SYSTEM);
    const std::string dest = prepare(kRoads[0]);
    const std::map<std::string, std::string> before = describeTree(dest);
    // The child writes without ever calling Close and kills itself. An unnamed file was never
    // linked, so nothing of it may remain.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (writer->Open(dest + "/crashed", IMG_OVERWRITE_ALL, FILE_TYPE_REG) != 0 ||
            writer->DataWrite("unfinished", 10, false) != 10) {
            _exit(10);
        }
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Guards against the child having left through `_exit(10)` instead of the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(describeTree(dest), before);
}

TEST_F(CommitRoadTest, ANameTooLongFailsWithItsKindOnEveryRoad)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        const std::string dest = prepare(road);
        const std::map<std::string, std::string> before = describeTree(dest);
        FILE_INFO info = recordOf(0644, 1400000000);
        info.size = 1;
        // 300 bytes is longer than the 255-byte name limit of common Linux file systems. Depending
        // on the road, the error comes at the open or at the commit, but its kind is
        // ERR_NAME_TOO_LONG either way.
        if (writer->Open(dest + "/" + std::string(300, 'n'), IMG_OVERWRITE_ALL, FILE_TYPE_REG) == 0) {
            ASSERT_EQ(writer->DataWrite("x", 1, false), 1);
            ASSERT_EQ(writer->SetOwnMeta(info, kAllTimes), 0);
            EXPECT_EQ(writer->Close(ClientRestore::CLOSE_COMMIT), -1);
        }
        EXPECT_EQ(writer->GetError(), ClientRestore::ERR_NAME_TOO_LONG);
        EXPECT_EQ(describeTree(dest), before);
    }
}

}  // namespace
