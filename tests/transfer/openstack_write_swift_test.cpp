// Uploads, removal, folders and account calls of the object-storage agent
// against the test Swift on loopback (the swift-labelled CTest fixture; the
// cases are disabled in the plain run). Each case works below a target id of
// its own, so that cases never see each other's objects. What lies in the
// store afterwards is read with the helper's own commands, not through the
// operations under test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "support/temp_dir.h"
#include "swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Backup;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;

namespace {

// Checks the agent's uploads, removals, folder calls and account calls against a live store,
// taking kSegment as the largest size that still goes up as one object. SetUp builds a target id
// from the process id and the test name, hands it to the agent and makes sure the agent's
// container exists. Each case builds its state through upload() or raw helper requests, then calls
// the operation under test. It reads the outcome back with objects() and fetch(), which page and
// download through the helper client directly, and with the shared error code from getError().
constexpr long long kSegment = 104857600;

class SwiftWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body, so a run without auth settings reports
        // this one message instead of a failure in every call.
        ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // For example oswrite-4242-DISABLED_RegionsAndContainers. The agent puts this id in front
        // of every remote path, so objects() and fetch() strip or add the same prefix to match the
        // agent's names.
        target_ = "oswrite-" + std::to_string(getpid()) + "-" + test->name();
        agent_.setTargetId(target_);
        // A container that already exists is refused with ERR_CONTAINER_ACCEPTED, as
        // RegionsAndContainers shows, so only that code lets the case go on after a failed create.
        if (!agent_.createContainer(agent_.getContainer())) {
            ASSERT_EQ(getError(), ERR_CONTAINER_ACCEPTED);
        }
    }

    // Every object name below the target (without the target id), sorted.
    std::vector<std::string> objects()
    {
        std::vector<std::string> names;
        std::string marker;
        // The listing is paged: each reply's NextMarker goes back as Marker, and an empty or
        // absent NextMarker ends the loop, so a target larger than one page still lists in full.
        do {
            Json::Value request(Json::objectValue);
            request["fn"] = "listObjects";
            request["container"] = agent_.getContainer();
            // The trailing slash keeps out a sibling target whose id merely starts with this one.
            request["Prefix"] = target_ + "/";
            if (!marker.empty()) {
                request["Marker"] = marker;
            }
            Json::Value reply;
            // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function
            // that returns a value.
            EXPECT_TRUE(agent_.getClient()->send(request, reply)) << reply;
            for (const Json::Value& file : reply["file"]) {
                // Cuts the target id and its slash, so oswrite-1-X/up/a becomes up/a.
                names.push_back(file["Name"].asString().substr(target_.size() + 1));
            }
            marker = reply.get("NextMarker", "").asString();
        } while (!marker.empty());
        // Sorting lets the cases compare with literal vectors whatever order the pages came in.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The object's bytes into a local file, with the helper's plain download.
    bool fetch(const std::string& rpath, const std::string& local)
    {
        Json::Value request(Json::objectValue);
        request["fn"] = "getObject";
        request["container"] = agent_.getContainer();
        request["name"] = target_ + "/" + rpath;
        request["fileOutput"] = local;
        Json::Value reply;
        if (!agent_.getClient()->sendRequest(request, reply)) {
            return false;
        }
        bool retry = false;
        // Replies marked complete false are progress and are skipped. A reply without the key
        // counts as final, so the first such reply ends the download with true.
        while (agent_.getClient()->readResponse(reply, retry)) {
            if (!reply.get("complete", true).asBool()) {
                continue;
            }
            return true;
        }
        // readResponse returned false before any final reply, so the last reply read goes into the
        // failure message.
        ADD_FAILURE() << reply;
        return false;
    }

    // A placeholder object standing for a folder.
    void putPlaceholder(const std::string& rpath)
    {
        // The ofstream temporary creates or truncates the file and closes at once, leaving a
        // zero-length body for the placeholder.
        const std::string empty = dir_.path() + "/placeholder";
        std::ofstream(empty).flush();
        Json::Value request(Json::objectValue);
        request["fn"] = "putObject";
        request["container"] = agent_.getContainer();
        request["name"] = target_ + "/" + rpath;
        request["fileInput"] = empty;
        // createDir and removeDirRecursive accept an object of this content type as a folder, as
        // FoldersAndRecursiveUpload checks.
        request["headers"]["Content-Type"] = "application/directory";
        Json::Value reply;
        ASSERT_TRUE(agent_.getClient()->sendRequest(request, reply));
        bool retry = false;
        // Progress replies are drained until one is not marked incomplete; that reply's success
        // flag then decides.
        while (agent_.getClient()->readResponse(reply, retry) && !reply.get("complete", true).asBool()) {
        }
        ASSERT_TRUE(reply["success"].asBool()) << reply;
    }

    // Writes text to dir_/name, replacing an earlier file of that name, and returns the path;
    // several cases reuse one such file for many uploads.
    std::string smallFile(const std::string& name, const std::string& text)
    {
        const std::string path = dir_.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // A failed ASSERT here only returns from this helper, so the calling case runs on and its
    // later checks still report.
    void upload(const std::string& local, const std::string& rpath)
    {
        FileInfo info;
        ASSERT_TRUE(agent_.sendFile(local, rpath, nullptr, false, info)) << rpath << ": " << getError();
    }

    TransferAgentVevaDuvor agent_{swiftRepo("")};
    std::string target_;
    TestSupport::TempDir dir_;
};

// Sparse, so that its size costs no disk, with marks around the segment
// boundary and at the ends, so that a misplaced segment shows.
std::string markedSparseFile(const std::string& path, long long size)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    // Marks go at the start, three bytes before the segment boundary, at the boundary and two
    // bytes before the end, each cut to fit. For size kSegment+1 the boundary mark gets one byte,
    // and the end mark at kSegment-1 overwrites it and the last byte of the earlier mark. For size
    // kSegment the boundary lies outside the file.
    for (const long long at : {0LL, kSegment - 3, kSegment, size - 2}) {
        // at < size drops marks past the end, and at >= 0 drops kSegment - 3 or size - 2 where
        // they would come out negative for small sizes.
        if (at >= 0 && at < size) {
            const std::string mark = "<" + std::to_string(at) + ">";
            const size_t length = std::min<size_t>(mark.size(), static_cast<size_t>(size - at));
            EXPECT_EQ(pwrite(fd, mark.data(), length, static_cast<off_t>(at)), static_cast<ssize_t>(length));
        }
    }
    ::close(fd);
    return path;
}

bool sameContent(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    // Both files are read in step, in 1 MiB blocks that must match in length and bytes.
    std::vector<char> ba(1 << 20);
    std::vector<char> bb(1 << 20);
    // A short last read sets failbit and ends the loop. True then needs both streams at end of
    // file, which also makes two empty files equal.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) {
            return false;
        }
    }
    return fa.eof() && fb.eof();
}

}  // namespace

TEST_F(SwiftWrite, DISABLED_UploadsAtAndAboveTheSegmentSizeReadBackIdentical)
{
    // kSegment itself and one byte more straddle the point where the agent switches to a segmented
    // upload.
    for (const long long size : {kSegment, kSegment + 1}) {
        SCOPED_TRACE(size);
        const std::string name = "up/f" + std::to_string(size);
        const std::string local = markedSparseFile(dir_.path() + "/local", size);
        long long reported = 0;
        FileInfo info(name);
        ASSERT_TRUE(agent_.sendFile(
            local, name, [&reported](long long n) { return reported += n, true; }, false, info))
            << getError();
        EXPECT_EQ(reported, size);
        EXPECT_TRUE(info.isRegType());
        EXPECT_EQ(info.getSize(), size);
        EXPECT_EQ(info.getRpath(), name);

        const std::string back = dir_.path() + "/back";
        ASSERT_TRUE(fetch(name, back));
        EXPECT_TRUE(sameContent(local, back));
        unlink(back.c_str());
    }
    // The one at the segment size is one object; the one above it has two segments.
    const std::vector<std::string> names = objects();
    // Four names: both objects and two segments of the larger one. Sorted, up/f104857601 precedes
    // its segments because it is a prefix of their names.
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "up/f104857600");
    EXPECT_EQ(names[1], "up/f104857601");
    for (const size_t i : {2u, 3u}) {
        EXPECT_EQ(names[i].rfind("up/f104857601/", 0), 0u) << names[i];
        // substr(14) drops up/f104857601/, which is 14 characters, leaving only the segment part
        // to check.
        EXPECT_TRUE(is_ovre_segment_format(names[i].substr(14))) << names[i];
    }
}

TEST_F(SwiftWrite, DISABLED_RemovingALargeObjectTakesItsSegmentsAndNothingElse)
{
    upload(markedSparseFile(dir_.path() + "/big", kSegment + 1), "d/big");
    const std::string small = smallFile("small", "neighbour");
    // Each neighbour shares the text d/big or d/bi with the large object without being one of its
    // segments, so removal must tell them apart.
    for (const char* neighbour : {"d/big2", "d/bigger", "d/big/notes.txt", "d/bi"}) {
        upload(small, neighbour);
    }
    // Seven objects: d/big, its two segments and the four neighbours.
    ASSERT_EQ(objects().size(), 7u);

    ASSERT_TRUE(agent_.removeFile("d/big")) << getError();
    EXPECT_EQ(objects(), (std::vector<std::string>{"d/bi", "d/big/notes.txt", "d/big2", "d/bigger"}));

    // Gone already, and never there: both count as removed.
    EXPECT_TRUE(agent_.removeFile("d/big")) << getError();
    // Of these names only d/bi exists, and the call succeeds although the other two are missing.
    EXPECT_TRUE(agent_.removeFileList({"d/never", "d/bi", "x/never"})) << getError();
    EXPECT_EQ(objects(), (std::vector<std::string>{"d/big/notes.txt", "d/big2", "d/bigger"}));
}

TEST_F(SwiftWrite, DISABLED_SegmentsLeftWithoutTheirObjectAreRemoved)
{
    // Segments whose manifest is gone, beside objects that only look alike.
    const std::string small = smallFile("small", "x");
    // Names under o/lost in the segment form, with no object o/lost above them.
    const std::vector<std::string> segments{"o/lost/1.5/104857601/104857600/00000000",
                                            "o/lost/1.5/104857601/104857600/00000001"};
    // Each name differs from the segments in one way: a plain file, other middle parts, a deeper
    // folder, the sibling prefix o/lost2, and the shorter o/los.
    const std::vector<std::string> stay{"o/lost/keep.txt", "o/lost/1.5/104857600/104857600/0",
                                        "o/lost/sub/1.5/104857601/104857600/0", "o/lost2/1.5/104857601/104857600/0",
                                        "o/los"};
    for (const std::vector<std::string>* names : {&segments, &stay}) {
        for (const std::string& name : *names) {
            upload(small, name);
        }
    }
    // o/lost does not exist, yet removeFile succeeds and takes the two segments while every name
    // in stay remains.
    ASSERT_TRUE(agent_.removeFile("o/lost")) << getError();
    std::vector<std::string> expected = stay;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(objects(), expected);
}

TEST_F(SwiftWrite, DISABLED_FoldersAndRecursiveUpload)
{
    const std::string tree = dir_.path() + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    std::ofstream(tree + "/a") << "alpha";
    std::ofstream(tree + "/sub/b") << "beta!";

    std::list<FileInfo> sent;
    // The map selects local files relative to tree and names their targets below dir, so a ends up
    // as dir/x/a.
    ASSERT_TRUE(agent_.sendDirRecursive(tree, "dir", nullptr, {{"a", "x/a"}, {"sub/b", "y/z/b"}}, sent))
        << getError();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.front().getRpath(), "x/a");
    EXPECT_EQ(sent.front().getSize(), 5);
    EXPECT_EQ(sent.back().getRpath(), "y/z/b");
    const std::string small = smallFile("small", "n");
    // dir2/keep shares the text dir with the folder removed later and must survive that removal.
    upload(small, "dir2/keep");
    EXPECT_EQ(objects(), (std::vector<std::string>{"dir/x/a", "dir/y/z/b", "dir2/keep"}));

    // The error code is shared state outside the agent, so it is reset here to see what createDir
    // sets: success on an unused name still leaves ERR_NOT_EXIST.
    setError(ERR_NONE);
    EXPECT_TRUE(agent_.createDir("new/folder"));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_TRUE(agent_.createDir("dir/y"));  // implicit folder: no object of that name
    EXPECT_FALSE(agent_.createDir("dir/x/a"));
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    putPlaceholder("ph");
    EXPECT_TRUE(agent_.createDir("ph"));

    ASSERT_TRUE(agent_.removeDirRecursive("dir")) << getError();
    EXPECT_EQ(objects(), (std::vector<std::string>{"dir2/keep", "ph"}));
    // A second removal of the now empty name succeeds and reports ERR_NOT_EXIST.
    setError(ERR_NONE);
    EXPECT_TRUE(agent_.removeDirRecursive("dir"));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_TRUE(agent_.removeDirRecursive("ph"));  // an empty placeholder folder stays
    EXPECT_FALSE(agent_.removeDirRecursive("dir2/keep"));
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    EXPECT_EQ(objects(), (std::vector<std::string>{"dir2/keep", "ph"}));
}

TEST_F(SwiftWrite, DISABLED_RegionsAndContainers)
{
    std::list<std::string> regions{"kept"};
    // listRegion appends to the list it is given, so the entry placed there before stays first.
    EXPECT_TRUE(agent_.listRegion(regions)) << getError();
    EXPECT_EQ(regions.front(), "kept");

    const std::string name = target_ + "-container";
    ASSERT_TRUE(agent_.createContainer(name)) << getError();
    // Creating the same container again fails with the code that SetUp tolerates.
    EXPECT_FALSE(agent_.createContainer(name));
    EXPECT_EQ(getError(), ERR_CONTAINER_ACCEPTED);
    std::list<std::string> containers;
    ASSERT_TRUE(agent_.listContainer(containers)) << getError();
    EXPECT_NE(std::find(containers.begin(), containers.end(), name), containers.end());
    EXPECT_NE(std::find(containers.begin(), containers.end(), "_BACKUP_CONTAINER"), containers.end());
}
