// The file transfer against the test Swift on loopback, through the cloud
// service's real agent and its helper (the swift-labelled CTest fixture starts
// the store; the cases are disabled in the plain run). A writer-made target is
// put into the store by the test uploader under a target id of its own, in the
// remote layout <id>/<path>.<seq>; the cases fetch from it into a local cache
// image, stat and list it, and send and remove an object of their own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/file_transfer_action.h"
#include "ovrededup/cloud/process_ctx.h"
#include "support/file_util.h"
#include "support/image_description.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "transfer/swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Dedup::Cloud;
using OVRE::Backup::FileInfo;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;

namespace {

// Every object is uploaded under this sequence id, so remote names end in ".5".
const char kSeq[] = "5";

// Reads the whole file as bytes; a path that cannot be opened reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The writer-made target in the store, put there once for every case of the
// run, and removed from the store at the end.
class UploadedTarget {
public:
    // Built on the first get(), which is the first case's SetUp, so the upload runs once for all
    // cases and the cleanup runs at program exit.
    static UploadedTarget& get()
    {
        static UploadedTarget target;
        return target;
    }
    bool ok() const { return ok_; }
    const std::string& id() const { return id_; }
    // The writer's local copy of a file, used as the byte-for-byte reference for what comes back
    // from the store.
    std::string source(const std::string& rel) const { return folder_ + "/" + rel; }

private:
    UploadedTarget() : id_("cloudft-" + std::to_string(getpid()))
    {
        using namespace TestSupport;
        TargetLayout t;
        t.id = id_;
        t.name = id_;
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase + 100);
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("a"),
                                             EntryLayout::file("a/note.txt", "a note that travels to the cloud\n"),
                                             EntryLayout::file("a/random.bin", deterministicBytes(3, 150000))})};
        t.versions = {v};
        DataLayout data;
        data.bucketSize = 65536;
        t.data = data;
        ImageWriter writer(dir_.path());
        folder_ = writer.writeTarget(t);
        // No extra uploader arguments here: each file is stored once, as "<id>/<path>.5".
        ok_ = run(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq " + kSeq + " --target-id " + id_ +
                  " " + folder_ + " > /dev/null") == 0;
    }
    ~UploadedTarget()
    {
        // Deletes every object under "<id>/" with a full listing; the exit status is ignored.
        run(std::string(OVRE_TEST_PYTHON) +
            " -c \"from swiftclient import client as c; import os; "
            "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], key=os.environ['ST_KEY']); "
            "[k.delete_object('_BACKUP_CONTAINER', o['name']) for o in "
            "k.get_container('_BACKUP_CONTAINER', prefix='" +
            id_ + "/', full_listing=True)[1]]\"");
    }
    // A command with the store's settings in its environment.
    static int run(const std::string& command)
    {
        // Prefixes KEY='value' pairs so the uploader and the cleanup script read ST_AUTH, ST_USER
        // and ST_KEY from their environment.
        std::string env;
        for (const auto& kv : swiftSettings()) {
            env += kv.first + "='" + kv.second + "' ";
        }
        return std::system(("env " + env + command).c_str());
    }

    TestSupport::TempDir dir_;
    std::string id_;
    std::string folder_;
    bool ok_ = false;
};

class CloudSwift : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        ASSERT_TRUE(UploadedTarget::get().ok()) << "the uploader failed";
        id_ = UploadedTarget::get().id();
        // The TempDir is new for each case, so "<repo>/<id>" does not exist yet, and mkdir
        // creating a single level must succeed.
        ASSERT_EQ(mkdir(cache(""), 0755), 0);
        ctx_.agent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(swiftRepo(""));
        ctx_.repoPath = cacheRepo_.path();
        ctx_.targetId = id_;
        ctx_.targetName = "restore_from_other";
        ASSERT_FALSE(!ft_.init(ctx_));
        // The mapping lives in the cache repo and is opened before any case adds to it or
        // downloads through it.
        ASSERT_TRUE(mapping_.init(cacheRepo_.path() + "/seq_mapping", SeqIDMapping::JOURNAL_FULL_SYNC, -1));
        ASSERT_TRUE(mapping_.open(true));
    }

    // Gives "<repo>/<id>" for an empty rel, else "<repo>/<id>/<rel>"; the pointer refers to path_
    // and is valid only until the next call.
    const char* cache(const std::string& rel)
    {
        path_ = cacheRepo_.path() + "/" + id_ + (rel.empty() ? "" : "/" + rel);
        return path_.c_str();
    }

    TestSupport::TempDir cacheRepo_;
    std::string id_;
    std::string path_;
    CLOUD_CONTEXT ctx_;
    FileTransfer ft_;
    SeqIDMapping mapping_;
};

}  // namespace

TEST_F(CloudSwift, DISABLED_ResolvedDownloadOfIndexObjectsIntoTheCacheImage)
{
    for (const std::string rel : {"Pool/0/0/1.index", "Config/virtual_file.index/0.idx"}) {
        SCOPED_TRACE(rel);
        // Mapping rel to "5" makes the download fetch "<id>/<rel>.5".
        ASSERT_TRUE(mapping_.add(rel, kSeq));
        ASSERT_FALSE(!Utils::prepareLocalParentDir(cache(""), cache(rel)));
        const Result r = ft_.download(rel, Utils::ProcessCtx::perm, mapping_, nullptr);
        ASSERT_FALSE(!r) << r.get() << " " << r.getErrorMsg();
        EXPECT_EQ(readAll(cache(rel)), readAll(UploadedTarget::get().source(rel))) << "byte-identical";
        struct stat st;
        ASSERT_EQ(stat(cache(rel), &st), 0);
        // The cached file is expected to carry mode 0755, from Utils::ProcessCtx::perm.
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
    EXPECT_FALSE(guardedActionInProgress());

    // Under a sequence id the writer never committed the object is not there.
    ASSERT_TRUE(mapping_.add("Pool/0/0/2.index", "4"));
    // "4" was never committed, so the remote name "<id>/Pool/0/0/2.index.4" is absent and the
    // result is RESULT_NOT_FOUND.
    const Result missing = ft_.download("Pool/0/0/2.index", 0644, mapping_, nullptr);
    EXPECT_EQ(missing.get(), Result::RESULT_NOT_FOUND);
    struct stat st;
    EXPECT_NE(stat(cache("Pool/0/0/2.index"), &st), 0) << "nothing left under the final name";

    // A list: every member lands; a member the store lacks is found missing
    // before anything is fetched.
    const std::string b2 = std::string(cache("Pool/0/0/2.bucket"));
    // Copied into strings because the next cache() call overwrites path_.
    const std::string b3 = std::string(cache("Pool/0/0/3.bucket"));
    // A list download takes full remote names with their ".5" suffix and local paths, without the
    // mapping.
    std::list<FileTransfer::DownloadPair> pairs = {{id_ + "/Pool/0/0/2.bucket." + kSeq, b2},
                                                   {id_ + "/Pool/0/0/3.bucket." + kSeq, b3}};
    ASSERT_FALSE(!ft_.download(pairs, 0644, nullptr));
    EXPECT_EQ(readAll(b2), readAll(UploadedTarget::get().source("Pool/0/0/2.bucket")));
    // 9.bucket is absent from the store, so the whole list fails with RESULT_NOT_FOUND and no
    // 9.bucket is written.
    pairs.push_back({id_ + "/Pool/0/0/9.bucket." + kSeq, std::string(cache("Pool/0/0/9.bucket"))});
    const Result r = ft_.download(pairs, 0644, nullptr);
    EXPECT_EQ(r.get(), Result::RESULT_NOT_FOUND) << r.get();
    EXPECT_NE(stat(cache("Pool/0/0/9.bucket"), &st), 0);
}

TEST_F(CloudSwift, DISABLED_StatAndListing)
{
    FileInfo info("");
    ASSERT_FALSE(!ft_.stat(id_ + "/Pool/0/0/1.bucket." + kSeq, info));
    struct stat st;
    ASSERT_EQ(stat(UploadedTarget::get().source("Pool/0/0/1.bucket").c_str(), &st), 0);
    // The stored object's size equals the size of the writer's local file.
    EXPECT_EQ(info.getSize(), st.st_size);
    bool exists = true;
    // Checking an absent name succeeds and only sets exists to false.
    ASSERT_FALSE(!ft_.fileExist(id_ + "/Pool/0/0/1.bucket.4", exists));
    EXPECT_FALSE(exists);

    std::list<FileInfo> entries;
    // Entries come back named relative to the folder, with the sequence suffix; they are sorted
    // because the test does not rely on the store's order.
    ASSERT_FALSE(!ft_.listDir(id_ + "/Pool/0/0", entries));
    std::vector<std::string> names;
    for (const FileInfo& e : entries) {
        names.push_back(e.getRelativePath());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.bucket.5", "1.index.5", "2.bucket.5", "2.index.5", "3.bucket.5",
                                               "3.index.5"}));

    // The traversal splits every name into its base and sequence id.
    struct Seen {
        std::vector<std::string> files;
    } seen;
    // Records each file as its folder with the leading "<id>/" cut off, plus "/name@seq"; the
    // handler returns RESULT_OK every time.
    const FileTransfer::FileHandler onFile = [](const CLOUD_CONTEXT&, FileTransfer&, const Utils::Path&,
                                                const std::string& dir, const FileInfo&, const std::string& name,
                                                int seq, void* user) {
        static_cast<Seen*>(user)->files.push_back(dir.substr(dir.find('/') + 1) + "/" + name + "@" +
                                                  std::to_string(seq));
        Result r;
        r.set(Result::RESULT_OK);
        return r;
    };
    // The walk goes down into subfolders: the virtual_file.index/0.idx file is reported with the
    // sequence id split off.
    ASSERT_FALSE(!ft_.traverse(id_ + "/Config", onFile, nullptr, &seen));
    EXPECT_NE(std::find(seen.files.begin(), seen.files.end(), "Config/virtual_file.index/0.idx@5"), seen.files.end());
    EXPECT_NE(std::find(seen.files.begin(), seen.files.end(), "Config/target_info.db@5"), seen.files.end());
}

TEST_F(CloudSwift, DISABLED_UploadAndRemovalRoundTrip)
{
    // The process id makes the name unique per run, and Pool/9/9 is not part of the uploaded
    // target.
    const std::string rel = "Pool/9/9/" + std::to_string(getpid()) + ".bucket";
    ASSERT_FALSE(!Utils::prepareLocalParentDir(cache(""), cache(rel)));
    // Writes 70000 'r' bytes plus "end", 70003 bytes in all, kept in sent for the size and content
    // checks.
    std::ofstream(cache(rel), std::ios::binary) << std::string(70000, 'r') << "end";
    const std::string sent = readAll(cache(rel));
    Utils::FileDB conflicts;
    ASSERT_TRUE(conflicts.init(cacheRepo_.path() + "/conflict_remove", Utils::GROUP_SIZE_2, false, false, -1));
    ASSERT_FALSE(!conflicts.open("w"));

    const ImgGuard::FileKey noKey;
    // Uploads under sequence id "6" with a default-constructed key; afterwards the local file is
    // gone and "<id>/<rel>.6" holds all 70003 bytes.
    ASSERT_FALSE(
        !ft_.upload(cache(rel), rel, "6", true, FileTransfer::STORAGE_CLASS_NONE, mapping_, conflicts, noKey));
    struct stat st;
    EXPECT_NE(stat(cache(rel), &st), 0) << "the local file goes after its upload";
    FileInfo info("");
    ASSERT_FALSE(!ft_.stat(id_ + "/" + rel + ".6", info));
    EXPECT_EQ(info.getSize(), static_cast<long long>(sent.size()));

    // Back through the mapping, byte for byte.
    ASSERT_FALSE(!ft_.download(rel, 0644, mapping_, nullptr));
    EXPECT_EQ(readAll(cache(rel)), sent);

    ASSERT_FALSE(!ft_.remove(rel, "6"));
    EXPECT_EQ(ft_.stat(id_ + "/" + rel + ".6", info).get(), Result::RESULT_NOT_FOUND);
    // A second removal of the now-absent object still succeeds, and the name stays not found.
    EXPECT_FALSE(!ft_.remove(rel, "6")) << "the store removes an absent name without complaint";
    EXPECT_EQ(ft_.stat(id_ + "/" + rel + ".6", info).get(), Result::RESULT_NOT_FOUND);
    EXPECT_FALSE(guardedActionInProgress());
}
