// Restores from a cloud target end to end: writer-made targets go into the
// test Swift on loopback (the swift-labelled CTest fixture starts it; the
// cases are disabled in the plain run), the restore session starts the real
// vantry beside this program, which downloads into the restore cache while
// the session restores. The destination is compared with the description;
// a damaged target's restore with the local road's restore of it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/package.h"
#include "base/path/path_util.h"
#include "local_restore_fixture.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/session/local_restore_controller.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/proc_children.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"
#include "support/writer_sqlite.h"
#include "transfer/swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace fs = std::filesystem;
using namespace TestSupport;
using LocalRestoreTesting::LocalRestoreFixture;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;

namespace {

const int kCommitted = 5;

std::string storeEnv()
{
    std::string env;
    for (const auto& kv : swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    return "env " + env;
}

int runPython(const std::string& code)
{
    return std::system((storeEnv() + OVRE_TEST_PYTHON +
                        " -c \"from swiftclient import client as c; import os; "
                        "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                        "key=os.environ['ST_KEY']); " +
                        code + "\"")
                           .c_str());
}

// Buckets of the stored targets, and the worker's downloads in one batch.
const int kBucketBytes = 65536;
const size_t kBatchDownloads = 16;

// The selection every case restores: a folder whose files share buckets, an
// empty file, a file above 100 MiB that is mostly zeros (sparse chunks, so it
// stays small in the store), a file of data in more buckets than a batch of
// downloads holds, and a file stored whole in the file pool.
std::vector<EntryLayout> selectionEntries(const std::string& bigSource)
{
    const std::string common = deterministicBytes(21, 180000);
    EntryLayout big = EntryLayout::file("big.bin", "");
    big.contentPath = bigSource;
    EntryLayout whole = EntryLayout::file("whole.bin", deterministicBytes(23, 30000));
    whole.filePool = true;
    return {EntryLayout::folder("shared"),
            EntryLayout::file("shared/one", common + "one"),
            EntryLayout::file("shared/two", common + "two"),
            EntryLayout::file("shared/three", deterministicBytes(22, 90000) + common),
            EntryLayout::emptyFile("empty"),
            big,
            EntryLayout::file("stream.bin", deterministicBytes(24, 48 * kBucketBytes)),
            whole};
}

// A sparse file of 101 MiB with data at its start, middle and end.
std::string writeBigSource(const std::string& dir)
{
    const std::string path = dir + "/big-source";
    const off_t size = 101LL << 20;
    writeFileBytes(path, deterministicBytes(31, 70000));
    FILE* f = fopen(path.c_str(), "r+");
    if (!f) {
        return path;
    }
    fseeko(f, size / 2, SEEK_SET);
    const std::string middle = deterministicBytes(32, 50000);
    fwrite(middle.data(), 1, middle.size(), f);
    const std::string tail = deterministicBytes(33, 40000);
    fseeko(f, size - static_cast<off_t>(tail.size()), SEEK_SET);
    fwrite(tail.data(), 1, tail.size(), f);
    fclose(f);
    return path;
}

using EntriesIn = std::function<std::vector<EntryLayout>(const std::string& dir)>;

// Edits a written target (its folder, as described) before it is stored.
using Damage = std::function<void(const std::string& folder, const TargetLayout& layout)>;

// One writer-made target in the store; removed with the object. Its entries
// are made in a folder of its own; a bucket closes at `bucketSize` bytes;
// `damage`, when given, edits the written target before it is stored.
class StoredTarget {
public:
    StoredTarget(const std::string& kind, bool encrypted, const EntriesIn& entries, int64_t bucketSize,
                 const Damage& damage = nullptr)
        : id_("cr2-" + kind + "-" + std::to_string(getpid()))
    {
        layout_ = LocalRestoreTesting::dataTarget(entries(dir_.path()), 0, encrypted);
        layout_.id = id_;
        layout_.name = id_;
        layout_.data->bucketSize = bucketSize;
        resolveVersions(layout_);
        folder_ = ImageWriter(dir_.path() + "/local").writeTarget(layout_, written_);
        if (damage) {
            damage(folder_, layout_);
        }
        ok_ = std::system((storeEnv() + OVRE_TEST_PYTHON + " " + OVRE_SWIFT_UPLOAD + " --seq " +
                           std::to_string(kCommitted) + " --target-id " + id_ + " " + folder_ + " > /dev/null")
                              .c_str()) == 0;
    }
    ~StoredTarget()
    {
        // Through requests, which does not raise: an object that is listed
        // but whose data is gone answers 404, and the rest must still go.
        runPython(
            "import requests; from urllib.parse import quote; u, t = k.get_auth(); "
            "[requests.delete(u + '/_BACKUP_CONTAINER/' + quote(o['name']), headers={'X-Auth-Token': t}) "
            "for o in k.get_container('_BACKUP_CONTAINER', prefix='" +
            id_ + "/', full_listing=True)[1]]");
    }
    bool ok() const { return ok_; }
    const std::string& id() const { return id_; }
    const std::string& localRepo() const { return localRepo_; }
    const TargetLayout& layout() const { return layout_; }
    const WrittenData& written() const { return written_; }
    // The buckets the chunks of a file of the first version lie in.
    std::set<int> bucketsOf(const std::string& path) const
    {
        std::set<int> ids;
        for (const WrittenChunk& chunk : written_.entry(1, "docs", path).chunks) {
            ids.insert(chunk.bucketId);
        }
        return ids;
    }
    // Removes the remote object of one bucket's data.
    bool deleteBucket(int id) const { return deleteObject(written_.bucketDataPath(id)); }
    // Removes the remote object of a file of the target (a path below its folder).
    bool deleteObject(const std::string& path) const
    {
        return runPython("k.delete_object('_BACKUP_CONTAINER', '" + objectName(path) + "')") == 0;
    }
    // Removes the data of a file's remote object: the container still lists
    // it, and a download answers 404.
    bool loseObjectData(const std::string& path) const
    {
        return std::system(
                   (storeEnv() + OVRE_TEST_PYTHON + " " + OVRE_SWIFT_LOSE_DATA + " '" + objectName(path) + "'")
                       .c_str()) == 0;
    }
    // The target as written, which the local road restores from.
    std::string folder() const { return folder_; }

private:
    std::string objectName(const std::string& path) const
    {
        return id_ + "/" + path + "." + std::to_string(kCommitted);
    }

    TempDir dir_;
    std::string id_;
    std::string folder_;
    std::string localRepo_ = dir_.path() + "/local";
    TargetLayout layout_;
    WrittenData written_;
    bool ok_ = false;
};

std::vector<EntryLayout> selectionIn(const std::string& dir)
{
    return selectionEntries(writeBigSource(dir));
}

// At the batch boundaries of the schedule: 17 files of a bucket each (a batch
// closes after 16 downloads), and a folder with 511 empty files and one of
// data (its restore is the 513th action; a batch closes after 512).
std::vector<EntryLayout> batchEntries(const std::string&)
{
    std::vector<EntryLayout> entries{EntryLayout::folder("seventeen"), EntryLayout::folder("actions")};
    for (int i = 0; i < 17; ++i) {
        entries.push_back(EntryLayout::file("seventeen/f" + std::to_string(100 + i),
                                            deterministicBytes(static_cast<uint32_t>(40 + i), 3000)));
    }
    for (int i = 0; i < 511; ++i) {
        entries.push_back(EntryLayout::emptyFile("actions/e" + std::to_string(1000 + i)));
    }
    entries.push_back(EntryLayout::file("actions/z.bin", deterministicBytes(90, 5000)));
    return entries;
}

// Modes of every kind a share holds, on small files the writer pool finishes
// and on files of 8 MiB and more that the restore's own thread reads; a
// set-user-id file and a folder that others may not enter among them.
std::vector<EntryLayout> modeEntries(const std::string&)
{
    auto with = [](EntryLayout e, uint32_t mode, int32_t nsec) {
        e.mode = mode;
        e.mtimeNsec = nsec;
        return e;
    };
    return {with(EntryLayout::folder("kept"), 0750, 0),
            with(EntryLayout::file("kept/small.txt", "small\n"), 0, 123456000),
            with(EntryLayout::file("kept/run.sh", "#!/bin/sh\n"), 0755, 0),
            with(EntryLayout::file("kept/large.bin", deterministicBytes(51, 9 << 20)), 0, 654321000),
            with(EntryLayout::file("private.bin", deterministicBytes(52, 8 << 20)), 0640, 0),
            with(EntryLayout::file("setuid.bin", deterministicBytes(53, (8 << 20) + 1)), 04755, 0)};
}

// A folder whose list lost the folder id of a file two levels down, and of
// a file outside it.
std::vector<EntryLayout> lostEntries(const std::string&)
{
    return {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", deterministicBytes(61, 3000)),
            EntryLayout::folder("in/sub"), EntryLayout::file("in/sub/deep.txt", "deep\n"),
            EntryLayout::file("top.txt", "top\n")};
}

void loseFolderIds(const std::string& folder, const TargetLayout&)
{
    WriterSqlite::Db(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing)
        .exec("UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name IN ('deep.txt', 'top.txt');");
}

// A folder whose list holds a damaged row for each file but one: a mode of
// no entry type (no type bits, every type bit), a name listed twice and an
// own id cut short.
std::vector<EntryLayout> rowDamageEntries(const std::string&)
{
    EntryLayout typeless = EntryLayout::file("in/typeless.txt", "typeless\n");
    typeless.storedMode = 0;
    EntryLayout everyType = EntryLayout::file("in/everytype.txt", "every type\n");
    everyType.storedMode = 0170644;
    return {EntryLayout::folder("in"),
            EntryLayout::file("in/a.txt", deterministicBytes(62, 3000)),
            typeless,
            everyType,
            EntryLayout::file("in/twice.txt", "twice\n"),
            EntryLayout::file("in/cut.txt", "cut\n")};
}

void damageRows(const std::string& folder, const TargetLayout& layout)
{
    WriterSqlite::Db list(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing);
    for (const EntryLayout& e : layout.versions[0].shares[0].entries) {
        const std::string row = " WHERE file_name = '" + ImageWriter::fileListStoredName(layout, e) + "';";
        if (e.path() == "in/twice.txt") {
            list.exec("INSERT INTO version_list SELECT * FROM version_list" + row);
        } else if (e.path() == "in/cut.txt") {
            list.exec("UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1)" + row);
        }
    }
}

// A folder beside folders whose own rows are damaged (a mode of no entry
// type, an id cut short) and one whose row is gone.
std::vector<EntryLayout> besideEntries(const std::string&)
{
    return {EntryLayout::folder("in"),     EntryLayout::file("in/a.txt", deterministicBytes(63, 3000)),
            EntryLayout::folder("in/sub"), EntryLayout::file("in/sub/deep.txt", "deep\n"),
            EntryLayout::folder("out"),    EntryLayout::file("out/x.txt", "x\n"),
            EntryLayout::folder("cut"),    EntryLayout::file("cut/y.txt", "y\n"),
            EntryLayout::folder("gone"),   EntryLayout::file("gone/z.txt", "z\n"),
            EntryLayout::folder("lost"),   EntryLayout::file("lost/w.txt", "w\n")};
}

void damageBeside(const std::string& folder, const TargetLayout& layout)
{
    WriterSqlite::Db list(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing);
    for (const EntryLayout& e : layout.versions[0].shares[0].entries) {
        const std::string row = " WHERE file_name = '" + ImageWriter::fileListStoredName(layout, e) + "';";
        if (e.path() == "out") {
            list.exec("UPDATE version_list SET mode = 0" + row);
        } else if (e.path() == "cut") {
            list.exec("UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1)" + row);
        } else if (e.path() == "gone" || e.path() == "lost") {
            list.exec("DELETE FROM version_list" + row);
        } else if (e.path() == "lost/w.txt") {
            // Its folder id lost as well: no id places it.
            list.exec("UPDATE version_list SET pname_id_v2 = x'00'" + row);
        }
    }
}

StoredTarget& storedTarget(const std::string& kind)
{
    if (kind == "beside" || kind == "beside-enc") {
        static StoredTarget beside("beside", false, besideEntries, kBucketBytes, damageBeside);
        static StoredTarget besideEnc("beside-enc", true, besideEntries, kBucketBytes, damageBeside);
        return kind == "beside" ? beside : besideEnc;
    }
    if (kind == "rows" || kind == "rows-enc") {
        static StoredTarget rows("rows", false, rowDamageEntries, kBucketBytes, damageRows);
        static StoredTarget rowsEnc("rows-enc", true, rowDamageEntries, kBucketBytes, damageRows);
        return kind == "rows" ? rows : rowsEnc;
    }
    if (kind == "nolist-404" || kind == "nolist-gone") {
        static StoredTarget listed("nolist-404", false, lostEntries, kBucketBytes);
        static StoredTarget gone("nolist-gone", false, lostEntries, kBucketBytes);
        return kind == "nolist-404" ? listed : gone;
    }
    if (kind == "modes") {
        static StoredTarget modes("modes", false, modeEntries, 4 << 20);
        return modes;
    }
    if (kind == "lost") {
        static StoredTarget lost("lost", false, lostEntries, kBucketBytes, loseFolderIds);
        return lost;
    }

    static StoredTarget plain("plain", false, selectionIn, kBucketBytes);
    static StoredTarget enc("enc", true, selectionIn, kBucketBytes);
    static StoredTarget damaged("damaged", false, selectionIn, kBucketBytes);
    if (kind == "batches") {
        // A bucket closes with every chunk: one bucket per file of data.
        static StoredTarget batches("batches", false, batchEntries, 1);
        return batches;
    }
    return kind == "plain" ? plain : kind == "enc" ? enc : damaged;
}

// The size of a folder tree in bytes; 0 when it is gone.
unsigned long long treeBytes(const std::string& root)
{
    unsigned long long bytes = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes += static_cast<unsigned long long>(st.st_blocks) * 512;
        }
    }
    return bytes;
}

// The bucket data files below a folder.
size_t bucketFiles(const std::string& root)
{
    size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        n += it->path().extension() == ".bucket" ? 1 : 0;
    }
    return n;
}

class CloudRestoreSwift : public LocalRestoreFixture {
protected:
    void SetUp() override
    {
        LocalRestoreFixture::SetUp();
        ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        cache = dir.path() + "/cache";
        makeDirs(cache);
    }

    Protocol::RestoreContext cloudContext(const StoredTarget& target)
    {
        // Browsing the target made its cache image; a restore starts there.
        makeDirs(cache + "/" + target.id());
        Protocol::RestoreContext ctx = context(target.layout(), 1);
        // The target belongs to no local task: the worker fetches its indexes.
        ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_CLOUD_CACHE;
        ctx.repoInfo.path = cache;
        ctx.repoType = Protocol::RestoreContext::REPO_CLOUD;
        const OVRE::Backup::Repository store = swiftRepo("");
        ctx.repoJson = store.getOptions().optToJsonString();
        ctx.transferAgent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(store);
        return ctx;
    }

    Protocol::RestoreParameter selection(const std::vector<std::string>& paths = {"shared", "empty", "big.bin",
                                                                                  "stream.bin"}) const
    {
        Protocol::RestoreParameter p;
        for (const std::string& path : paths) {
            p.paths.push_back(entry("docs", path));
        }
        return p;
    }

    std::string restoreCacheRoot(const StoredTarget& target) const
    {
        return cache + "/" + target.id() + "/.restore_dir";
    }

    // The three phases with the restore cache's size sampled meanwhile; once
    // `when` holds, `act` runs (by default a cancel: SIGTERM to this process).
    Header_Result restoreFromCloud(
        const StoredTarget& target, const Protocol::RestoreParameter& param,
        const std::function<bool()>& when = nullptr,
        const std::function<void()>& act = []() { kill(getpid(), SIGTERM); })
    {
        std::atomic<bool> done{false};
        std::atomic<unsigned long long> peak{0};
        std::atomic<size_t> buckets{0};
        std::atomic<bool> signalled{false};
        const std::string root = restoreCacheRoot(target);
        std::thread sampler([&]() {
            while (!done.load()) {
                const unsigned long long now = treeBytes(root);
                if (now > peak.load()) {
                    peak = now;
                }
                const size_t held = bucketFiles(root);
                if (held > buckets.load()) {
                    buckets = held;
                }
                if (when && !signalled.load() && when()) {
                    act();
                    signalled = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        Header_Result result;
        {
            Protocol::LocalRestoreController controller;
            if (controller.PreRestore(cloudContext(target), nullptr)) {
                controller.Start(param);
            }
            controller.PostRestore();
            result = controller.GetErr();
            errPath = controller.GetErrPath();
            errFromServer = controller.IsErrFromServer();
            workerPid = controller.WorkerPid();
        }
        done = true;
        sampler.join();
        peakCache = peak.load();
        peakBuckets = buckets.load();
        cancelled = signalled.load();
        return result;
    }

    void resetDest()
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
        ImgErrorCode::clearError();
    }

    void expectNoWorkerAndNoCache(const StoredTarget& target)
    {
        ASSERT_GT(workerPid, 0) << "a worker was started";
        EXPECT_NE(kill(workerPid, 0), 0) << "the worker is still there";
        const std::string root = restoreCacheRoot(target);
        if (fs::exists(root)) {
            EXPECT_TRUE(fs::is_empty(root))
                << "the restore cache is left: " << ::testing::PrintToString(listTree(root));
        }
        // The schedules and the folder metadata name every restored path.
        const std::string control = cache + "/" + target.id() + "/Control/@reader_version_1.XXbatXXX";
        EXPECT_FALSE(fs::exists(control))
            << "left in the control folder: " << ::testing::PrintToString(listTree(control));
    }

    // True once a bucket file has arrived in the restore cache.
    std::function<bool()> bucketArrived(const StoredTarget& target) const
    {
        const std::string root = restoreCacheRoot(target);
        return [root]() {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().extension() == ".bucket") {
                    return true;
                }
            }
            return false;
        };
    }

    // The outcome of the restore through one road, all that a copy's message
    // is made of: the result and the item it names (the target's place as
    // "<target>": its folder on the disk, its id in the cloud), what was left
    // out and the folders that lack attributes.
    std::string restoreBy(bool cloud, const StoredTarget& target, const Protocol::RestoreParameter& param)
    {
        std::ostringstream out;
        {
            Protocol::LocalRestoreController controller;
            const Protocol::RestoreContext ctx = cloud ? cloudContext(target) : context(target.layout(), 1);
            if (controller.PreRestore(ctx, nullptr)) {
                controller.Start(param);
            }
            controller.PostRestore();
            const std::string root = cloud ? target.id() : target.folder();
            const auto inTarget = [&](const std::string& named) {
                return named.rfind(root + "/", 0) == 0 ? "<target>" + named.substr(root.size()) : named;
            };
            out << "result " << controller.GetErr() << " [" << inTarget(controller.GetErrPath()) << "]\n";
            for (const std::string& name : controller.GetLeftOut().names) {
                out << "left out " << inTarget(name) << "\n";
            }
            for (const auto& folder : controller.GetFoldersWithoutAttributes().folders) {
                out << "not set " << folder.notSet << " " << folder.where << "\n";
            }
            workerPid = controller.WorkerPid();
        }
        return out.str();
    }

    // A copy of one entry as the desktop program makes it: the entry alone,
    // into the destination, with or without the partial option.
    Protocol::RestoreParameter desktopCopy(const StoredTarget& target, const std::string& copied, bool partial)
    {
        Protocol::RestoreParameter param = selection({copied});
        param.parentCreate = false;
        param.parentMeta = false;
        param.enablePartial = partial;
        repo = target.localRepo();
        return param;
    }

    // An empty destination, and for the cloud an empty cache image.
    void freshRoad(const StoredTarget& target)
    {
        resetDest();
        TempDir::removeTree(cache + "/" + target.id());
        makeDirs(cache + "/" + target.id());
    }

    // The desktop's copy of one entry through the local road and then
    // through the cloud, each on a fresh road. Both outcomes are expected to
    // be the same; the local one is given back.
    std::string copyByBothRoads(const StoredTarget& target, const std::string& copied, bool partial)
    {
        const Protocol::RestoreParameter param = desktopCopy(target, copied, partial);
        std::string roads[2];
        for (bool cloud : {false, true}) {
            freshRoad(target);
            // The restore first, then what it left in dest.
            roads[cloud] = restoreBy(cloud, target, param);
            roads[cloud] += "in dest " + ::testing::PrintToString(listTree(dest));
        }
        EXPECT_EQ(roads[1], roads[0]) << "the cloud road, then the local road";
        expectNoWorkerAndNoCache(target);
        return roads[0];
    }

    std::string cache;
    std::string errPath;
    bool errFromServer = true;
    int workerPid = -1;
    unsigned long long peakCache = 0;
    // The most bucket data files the restore cache held at once.
    size_t peakBuckets = 0;
    bool cancelled = false;
};

TEST_F(CloudRestoreSwift, DISABLED_ASelectionRestoresByteIdenticalWithTimesAndLeavesNoCache)
{
    for (const char* kind : {"plain", "enc"}) {
        SCOPED_TRACE(kind);
        StoredTarget& target = storedTarget(kind);
        ASSERT_TRUE(target.ok());
        resetDest();
        EXPECT_EQ(restoreFromCloud(target, selection()), Header::ST_SUCCESS);
        std::vector<EntryLayout> expected;
        for (const EntryLayout& e : target.layout().versions[0].shares[0].entries) {
            if (!e.filePool) {
                expected.push_back(e);
            }
        }
        expectTree(dest, expected);
        expectNoWorkerAndNoCache(target);
        std::printf("[ cloud restore ] %s: peak restore cache %llu bytes, stored data %llu bytes\n", kind, peakCache,
                    treeBytes(target.localRepo() + "/" + target.id() + "/Pool"));

        // A file stored whole in the file pool: the read road refuses those,
        // and the cloud road gives the result the local road gives.
        resetDest();
        repo = target.localRepo();
        const Header_Result local = restore(target.layout(), 1, selection({"whole.bin"}));
        EXPECT_NE(local, Header::ST_SUCCESS);
        resetDest();
        EXPECT_EQ(restoreFromCloud(target, selection({"whole.bin"})), local);
        EXPECT_EQ(listTree(dest), std::vector<std::string>());
        expectNoWorkerAndNoCache(target);
    }
}

TEST_F(CloudRestoreSwift, DISABLED_AFileLargerThanABatchRestoresWhileItsBucketsComeTwoBatchesAtMost)
{
    StoredTarget& target = storedTarget("plain");
    ASSERT_TRUE(target.ok());
    const size_t needed = target.bucketsOf("stream.bin").size();
    ASSERT_GT(needed, 2 * kBatchDownloads + 4) << "the file must span more than two batches";
    resetDest();
    EXPECT_EQ(restoreFromCloud(target, selection({"stream.bin"})), Header::ST_SUCCESS);
    EXPECT_TRUE(readFileBytes(dest + "/stream.bin") == deterministicBytes(24, 48 * kBucketBytes));
    // Its restore began before its last buckets came, and the ones it had
    // read made room for the next batch.
    EXPECT_LE(peakBuckets, 2 * kBatchDownloads);
    EXPECT_GT(peakBuckets, 0u);
    expectNoWorkerAndNoCache(target);
}

TEST_F(CloudRestoreSwift, DISABLED_SigtermMidDownloadCancelsWithoutLeftovers)
{
    StoredTarget& target = storedTarget("plain");
    ASSERT_TRUE(target.ok());
    // The whole selection, and the file that restores while its buckets come.
    for (const Protocol::RestoreParameter& param : {selection(), selection({"stream.bin"})}) {
        SCOPED_TRACE(param.paths.size());
        resetDest();
        const Header_Result result = restoreFromCloud(target, param, bucketArrived(target));
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(result, Header::ST_CANCEL);
        expectNoWorkerAndNoCache(target);
        // What is in the destination is complete: no temporaries, no partial files.
        for (const std::string& path : listTree(dest)) {
            EXPECT_EQ(path.find(".restore_"), std::string::npos) << path;
            for (const EntryLayout& e : target.layout().versions[0].shares[0].entries) {
                if (e.path() == path && e.kind == EntryKind::File && e.contentPath.empty()) {
                    EXPECT_TRUE(readFileBytes(dest + "/" + path) == e.content) << path;
                }
            }
        }
    }
}

TEST_F(CloudRestoreSwift, DISABLED_AWorkerKilledMidDownloadFailsWithoutLeftovers)
{
    StoredTarget& target = storedTarget("plain");
    ASSERT_TRUE(target.ok());
    const Header_Result result = restoreFromCloud(target, selection(), bucketArrived(target), []() {
        for (const ChildProc& child : childProcesses()) {
            std::ifstream comm("/proc/" + std::to_string(child.pid) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "vantry") {
                kill(child.pid, SIGKILL);
            }
        }
    });
    ASSERT_TRUE(cancelled);
    EXPECT_NE(result, Header::ST_SUCCESS);
    EXPECT_NE(result, Header::ST_CANCEL);
    expectNoWorkerAndNoCache(target);
}

// The worker dies while a download is outstanding and the restore is busy
// elsewhere: its end of file comes in a cancel poll, not in the wait for that
// download. The wait then has nothing to wait for and ends at once.
TEST_F(CloudRestoreSwift, DISABLED_AWorkerLostOutsideTheWaitForItsDownloadEndsThatWait)
{
    using Flags = Protocol::cloud_restore_util;
    StoredTarget& target = storedTarget("plain");
    ASSERT_TRUE(target.ok());
    Protocol::LocalRestoreController controller;
    ASSERT_TRUE(controller.PreRestore(cloudContext(target), nullptr));
    const int worker = controller.WorkerPid();
    ASSERT_GT(worker, 0);
    // As while a restore runs: the signal events keep the loop alive.
    ASSERT_GE(controller.AddBuiltInEvent(&controller), 0);
    const std::set<int> buckets = target.bucketsOf("stream.bin");
    std::list<Protocol::CloudDownloadFileInfo> batch;
    for (int id : buckets) {
        batch.push_back({true, std::to_string(id)});
    }
    ASSERT_TRUE(controller.CloudDownloadFile(batch));

    ASSERT_EQ(kill(worker, SIGKILL), 0);
    // The cancel polls of the restore run the loop once each; one of them
    // meets the end of the worker's channel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((controller.WorkerFlags() & Flags::WORKER_CONNECTED) && std::chrono::steady_clock::now() < deadline) {
        controller.IsCanceled();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(controller.WorkerFlags() & Flags::WORKER_CONNECTED) << "the lost worker was never noticed";
    ASSERT_TRUE(controller.WorkerFlags() & Flags::WORKER_DOWNLOADING);

    // A wait that never ends is broken by a cancel after a minute, so that
    // the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    bool broken = false;
    std::thread watchdog([&]() {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::minutes(1), [&]() { return returned; })) {
            broken = true;
            kill(getpid(), SIGTERM);
        }
    });
    const bool answered = controller.CloudAwaitDownload();
    {
        std::lock_guard<std::mutex> lock(m);
        returned = true;
    }
    cv.notify_one();
    watchdog.join();
    EXPECT_FALSE(broken) << "the wait for the download outlived its worker";
    EXPECT_FALSE(answered);
    EXPECT_EQ(controller.GetErr(), Header::ST_UNKNOWN);
    controller.RemoveBuiltInEvent();
    controller.PostRestore();
    workerPid = worker;
    expectNoWorkerAndNoCache(target);
}

TEST_F(CloudRestoreSwift, DISABLED_ADeletedBucketIsDamageOrAPartialRestore)
{
    StoredTarget& target = storedTarget("damaged");
    ASSERT_TRUE(target.ok());
    const WrittenChunk& chunk = target.written().entry(1, "docs", "shared/three").chunks.front();
    ASSERT_TRUE(target.deleteBucket(chunk.bucketId));
    // And one in the middle of the file that restores while its buckets come.
    const std::set<int> streamed = target.bucketsOf("stream.bin");
    ASSERT_TRUE(target.deleteBucket(*std::next(streamed.begin(), static_cast<long>(streamed.size() / 2))));

    // As on a disk, the first file that reads a missing bucket fails the
    // copy, naming the bucket in the cloud's pool.
    EXPECT_EQ(restoreFromCloud(target, selection()), Header::ST_FILE_NOT_EXIST);
    EXPECT_EQ(errPath, target.id() + "/" + target.written().bucketDataPath(chunk.bucketId));
    expectNoWorkerAndNoCache(target);

    resetDest();
    Protocol::RestoreParameter partial = selection();
    partial.enablePartial = true;
    EXPECT_EQ(restoreFromCloud(target, partial), Header::ST_PARTIAL);
    expectNoWorkerAndNoCache(target);
    // The empty file and the large one do not need those buckets; nothing
    // of the two files that do is left.
    EXPECT_TRUE(fs::exists(dest + "/empty"));
    EXPECT_EQ(fs::file_size(dest + "/big.bin"), 101ull << 20);
    EXPECT_FALSE(fs::exists(dest + "/stream.bin"));
    EXPECT_FALSE(fs::exists(dest + "/shared/three"));
}

TEST_F(CloudRestoreSwift, DISABLED_AFolderCopyThatLostAnEntryIsNeverASuccess)
{
    StoredTarget& target = storedTarget("lost");
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(restoreFromCloud(target, selection({"in"})), Header::ST_DETECT_BAD);
    const std::string named = "Config/@Share/docs/1.db (docs/in/sub/deep.txt)";
    EXPECT_EQ(errPath.substr(errPath.size() - std::min(errPath.size(), named.size())), named) << errPath;
    expectNoWorkerAndNoCache(target);

    // With the partial option the rest arrives, as on the local road; the
    // file outside the folder is no loss of this copy.
    resetDest();
    Protocol::RestoreParameter partial = selection({"in"});
    partial.enablePartial = true;
    EXPECT_EQ(restoreFromCloud(target, partial), Header::ST_PARTIAL);
    expectNoWorkerAndNoCache(target);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"in/", "in/a.txt", "in/sub/"}));
}

// A copy of one entry whose row is damage, as the desktop program makes it:
// without the partial option the result names the list and the entry, with
// it the entry is left out where it was to go, and nothing arrives.
TEST_F(CloudRestoreSwift, DISABLED_ARowOfAnEntryCopiedAloneIsDamageNamedAsTheLocalRoadNamesIt)
{
    const struct {
        const char* kind;
        const char* copied;
    } cases[] = {
        {"rows", "in/typeless.txt"}, {"rows", "in/everytype.txt"},    {"rows", "in/twice.txt"},
        {"rows", "in/cut.txt"},      {"rows-enc", "in/typeless.txt"}, {"rows-enc", "in/twice.txt"},
        {"rows-enc", "in/cut.txt"},
    };
    for (const auto& c : cases) {
        StoredTarget& target = storedTarget(c.kind);
        ASSERT_TRUE(target.ok());
        const std::string name = OVRE::Backup::Path::basename(c.copied);
        for (bool partial : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + " " + c.copied + (partial ? ", partial" : ""));
            const std::string outcome = partial ? "result 55 []\nleft out " + dest + "/" + name + "\n"
                                                : "result 56 [<target>/Config/@Share/docs/1.db (docs/" +
                                                      std::string(c.copied) + ")]\n";
            EXPECT_EQ(copyByBothRoads(target, c.copied, partial), outcome + "in dest {}");
        }
    }
}

// Damage to the rows of folders beside the copied one counts only where it
// lies, on both roads: what they held is no loss of this copy, even with a
// folder's row gone, and the one row no id places counts, named with the
// list, never inside the copy.
TEST_F(CloudRestoreSwift, DISABLED_DamageBesideTheCopiedFolderCountsOnlyWhereItLies)
{
    for (const char* kind : {"beside", "beside-enc"}) {
        StoredTarget& target = storedTarget(kind);
        ASSERT_TRUE(target.ok());
        for (const char* copied : {"in", "in/sub"}) {
            SCOPED_TRACE(std::string(kind) + " " + copied);
            const std::string named = "<target>/Config/@Share/docs/1.db (docs/\u2026/w.txt)";
            const std::string tree = std::string(copied) == "in"
                                         ? "{ \"in/\", \"in/a.txt\", \"in/sub/\", \"in/sub/deep.txt\" }"
                                         : "{ \"sub/\", \"sub/deep.txt\" }";
            EXPECT_EQ(copyByBothRoads(target, copied, true), "result 55 []\nleft out " + named + "\nin dest " + tree);

            // Without the partial option both end on it.
            const Protocol::RestoreParameter param = desktopCopy(target, copied, false);
            for (bool cloud : {false, true}) {
                freshRoad(target);
                const std::string outcome = restoreBy(cloud, target, param);
                EXPECT_EQ(outcome.substr(0, outcome.find('\n')), "result 56 [" + named + "]") << cloud;
            }
            expectNoWorkerAndNoCache(target);
        }
    }
}

// The share's file list is missing: a file or a folder copied from it ends
// as the local road ends it, naming the list; with the partial option the
// entry is left out.
TEST_F(CloudRestoreSwift, DISABLED_AShareWhoseListIsMissingNamesItAsTheLocalRoadDoes)
{
    const std::string list = "Config/@Share/docs/1.db";
    const struct {
        const char* kind;
        const char* how;
        bool (StoredTarget::*lose)(const std::string&) const;
    } ways[] = {
        {"nolist-404", "listed but answering 404", &StoredTarget::loseObjectData},
        {"nolist-gone", "gone from the store", &StoredTarget::deleteObject},
    };
    for (const auto& way : ways) {
        StoredTarget& target = storedTarget(way.kind);
        ASSERT_TRUE(target.ok());
        ASSERT_TRUE((target.*way.lose)(list)) << way.how;
        ASSERT_EQ(unlink((target.folder() + "/" + list).c_str()), 0);
        for (const char* copied : {"in/a.txt", "in"}) {
            for (bool partial : {false, true}) {
                SCOPED_TRACE(std::string(way.how) + ", " + copied + (partial ? ", partial" : ""));
                const std::string outcome = partial ? "result 55 []\nleft out " + dest + "/" +
                                                          OVRE::Backup::Path::basename(copied) + "\n"
                                                    : "result 50 [<target>/" + list + "]\n";
                EXPECT_EQ(copyByBothRoads(target, copied, partial), outcome + "in dest {}");
            }
        }
    }
}

// The number of items of each download request the session sent, in order,
// as its debug lines name them.
std::vector<size_t> downloadRequests(const std::string& log)
{
    std::vector<size_t> items;
    std::istringstream in(log);
    std::string line;
    bool next = false;
    while (std::getline(in, line)) {
        if (line.find("Send Request: [CMD_DOWNLOAD_FILE]") != std::string::npos) {
            next = true;
        } else if (next && line.find("Parameter: [") != std::string::npos) {
            size_t count = 0;
            for (size_t at = line.find("file_list {"); at != std::string::npos;
                 at = line.find("file_list {", at + 1)) {
                ++count;
            }
            items.push_back(count);
            next = false;
        }
    }
    return items;
}

TEST_F(CloudRestoreSwift, DISABLED_BatchesCloseAfter16DownloadsOr512Actions)
{
    StoredTarget& target = storedTarget("batches");
    ASSERT_TRUE(target.ok());
    const std::vector<EntryLayout>& all = target.layout().versions[0].shares[0].entries;
    std::set<int32_t> buckets;
    for (const EntryLayout& e : all) {
        if (e.path().rfind("seventeen/", 0) == 0) {
            for (const WrittenChunk& chunk : target.written().entry(1, "docs", e.path()).chunks) {
                buckets.insert(chunk.bucketId);
            }
        }
    }
    ASSERT_EQ(buckets.size(), 17u) << "a bucket of its own for each file";
    const struct {
        const char* folder;
        std::vector<size_t> requests;
    } cases[] = {
        {"seventeen", {16, 1}},
        {"actions", {1}},
    };
    const int savedLevel = gDebugLvl;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        resetDest();
        gDebugLvl = 0;
        const LogTail log;
        EXPECT_EQ(restoreFromCloud(target, selection({c.folder})), Header::ST_SUCCESS);
        gDebugLvl = savedLevel;
        EXPECT_EQ(downloadRequests(log.mine()), c.requests);
        std::vector<EntryLayout> expected;
        for (const EntryLayout& e : all) {
            if (e.path() == c.folder || e.path().rfind(std::string(c.folder) + "/", 0) == 0) {
                expected.push_back(e);
            }
        }
        expectTree(dest, expected);
        expectNoWorkerAndNoCache(target);
    }
}

// Every restored entry's mode, size, bytes and modification time.
std::map<std::string, std::string> restoredState(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (const auto& [path, state] : snapshot(root)) {
        struct stat st {};
        EXPECT_EQ(lstat((root + "/" + path).c_str(), &st), 0) << path;
        char line[128];
        std::snprintf(line, sizeof(line), "mode %04o size %lld mtime %lld.%09lld", st.st_mode & 07777,
                      static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                      static_cast<long long>(st.st_mtim.tv_nsec));
        std::string digest;
        for (unsigned char c : state.sha256) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02x", c);
            digest += hex;
        }
        out[path] = line + (digest.empty() ? std::string() : " sha256 " + digest);
    }
    return out;
}

TEST_F(CloudRestoreSwift, DISABLED_TheCloudRestoresModesSizesBytesAndTimesAsTheLocalRoadDoes)
{
    StoredTarget& target = storedTarget("modes");
    ASSERT_TRUE(target.ok());
    const Protocol::RestoreParameter param = selection({"kept", "private.bin", "setuid.bin"});
    resetDest();
    repo = target.localRepo();
    ASSERT_EQ(restore(target.layout(), 1, param), Header::ST_SUCCESS);
    const std::map<std::string, std::string> local = restoredState(dest);
    resetDest();
    ASSERT_EQ(restoreFromCloud(target, param), Header::ST_SUCCESS);
    EXPECT_EQ(restoredState(dest), local);
    expectNoWorkerAndNoCache(target);

    // Both as stored: the permission bits without set-id bits.
    expectTree(dest, target.layout().versions[0].shares[0].entries);
    const std::map<std::string, mode_t> stored = {
        {"kept/", 0750},          {"kept/small.txt", 0644}, {"kept/run.sh", 0755},
        {"kept/large.bin", 0644}, {"private.bin", 0640},    {"setuid.bin", 0755},
    };
    for (const auto& [path, mode] : stored) {
        struct stat st {};
        ASSERT_EQ(lstat((dest + "/" + path).c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
}

TEST_F(CloudRestoreSwift, DISABLED_ACacheFolderGoneIsALocalErrorWithItsPath)
{
    StoredTarget& target = storedTarget("plain");
    ASSERT_TRUE(target.ok());
    const WrittenChunk& chunk = target.written().entry(1, "docs", "shared/three").chunks.front();
    Pool::BucketPathInfo bucket;
    ASSERT_EQ(Pool::BucketRelativePathGet(chunk.bucketId, "", bucket), 0);
    const std::string levels = OVRE::Backup::Path::dirname(bucket.relativePath);  // Pool/<a>/<b>
    // The session's restore cache: its reader's uuid names it.
    const std::string restoreCache = restoreCacheRoot(target) + "/" +
                                     OVRE::Dedup::Cloud::Control::ControlID::UUID_PLACEHOLDER;
    const struct {
        const char* name;
        std::string folder;  // leads to a folder that was removed
    } cases[] = {
        // The worker cannot write the bucket it fetched.
        {"bucket folder of the restore cache", restoreCache + "/" + levels.substr(levels.find('/') + 1)},
        // The session cannot make the bucket's folder in the cache image.
        {"pool folder of the cache image", cache + "/" + target.id() + "/" + OVRE::Backup::Path::dirname(levels)},
    };
    const std::string gone = dir.path() + "/gone";
    for (const auto& c : cases) {
        for (bool partial : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (partial ? ", partial" : ""));
            resetDest();
            TempDir::removeTree(cache + "/" + target.id());
            makeDirs(OVRE::Backup::Path::dirname(c.folder));
            makeDirs(restoreCache);
            ASSERT_EQ(chmod(restoreCache.c_str(), 0700), 0);
            makeDirs(gone);
            ASSERT_EQ(symlink(gone.c_str(), c.folder.c_str()), 0);
            TempDir::removeTree(gone);
            Protocol::RestoreParameter param = selection();
            param.enablePartial = partial;
            EXPECT_EQ(restoreFromCloud(target, param), Header::ST_NOT_FOUND);
            EXPECT_FALSE(errFromServer);
            EXPECT_EQ(errPath.rfind(c.folder + "/", 0), 0u) << errPath;
            expectNoWorkerAndNoCache(target);
        }
    }
}

}  // namespace

namespace {

// A tree as a user leaves it after a `chmod -R 644`: folders that no one may
// enter, with links (to a file, to a folder, to nothing) at every level, all
// of another user.
std::vector<EntryLayout> attributeEntries(const std::string&)
{
    int64_t tick = kTimeBase;
    auto owned = [&tick](EntryLayout e, uint32_t mode) {
        e.mode = mode;
        e.uid = 1026;
        e.gid = 100;
        e.mtimeSec = ++tick;
        e.atimeSec = tick + 1000;
        e.mtimeNsec = 250000;
        return e;
    };
    return {owned(EntryLayout::folder("tree"), 0644),
            owned(EntryLayout::folder("tree/a"), 0644),
            owned(EntryLayout::folder("tree/a/b"), 0644),
            owned(EntryLayout::file("tree/a/f.txt", "f\n"), 0640),
            owned(EntryLayout::symlink("tree/to-f", "a/f.txt"), 0777),
            owned(EntryLayout::symlink("tree/to-b", "a/b"), 0777),
            owned(EntryLayout::symlink("tree/a/b/up", "../f.txt"), 0777),
            owned(EntryLayout::symlink("tree/a/nowhere", "missing"), 0777),
            owned(EntryLayout::folder("tree/open"), 0755),
            owned(EntryLayout::symlink("tree/open/far", "/nonexistent/far"), 0777)};
}

// The restore of one tree through the local road and through the cloud, as
// root and as a plain user: the same items, modes, owners and times, and the
// same outcome, which is all the copy's message is made of.
class CloudRestoreAttributes : public CloudRestoreSwift {
protected:
    std::string describeDest() const
    {
        std::ostringstream out;
        for (const std::string& path : listTree(dest)) {
            struct stat st {};
            EXPECT_EQ(lstat((dest + "/" + path).c_str(), &st), 0) << path;
            out << path << " " << std::oct << (st.st_mode & 0170777) << std::dec << " " << st.st_uid << ":"
                << st.st_gid << " m" << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
            // Listing a folder moves its access time on.
            if (!S_ISDIR(st.st_mode)) {
                out << " a" << st.st_atim.tv_sec;
            }
            out << "\n";
        }
        return out.str();
    }

    // An empty destination and restore cache that a plain user may write to.
    void freshFolders()
    {
        resetDest();
        TempDir::removeTree(cache);
        makeDirs(cache);
        handToNobody(dest);
        handToNobody(cache);
    }
};

}  // namespace

TEST_F(CloudRestoreAttributes, DISABLED_FoldersLinksOwnersTimesAndMessagesAreTheLocalRoads)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to restore as root and as a plain user";
    }
    static StoredTarget target("attrs", false, attributeEntries, kBucketBytes);
    ASSERT_TRUE(target.ok());
    repo = target.localRepo();
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(OVRE::Backup::Path::dirname(repo).c_str(), 0755), 0);
    // As a copy of the desktop program restores.
    Protocol::RestoreParameter param = selection({"tree"});
    param.enablePartial = true;
    param.overwrite = IMG_OVERWRITE_ALL;
    for (const bool plainUser : {false, true}) {
        SCOPED_TRACE(plainUser ? "plain user" : "root");
        std::string local;
        std::string cloud;
        // The worker runs from the build folder, which only its owner may
        // enter where the whole suite runs: the plain user's cloud road is
        // then out of reach, and only its local road is checked.
        bool cloudReached = true;
        if (plainUser) {
            ActingAsNobody probe;
            cloudReached = faccessat(AT_FDCWD, OVRE::Backup::getImgBkpWorkerPath().c_str(), X_OK, AT_EACCESS) == 0;
        }
        if (!cloudReached) {
            std::cout << "[ note ] the worker is out of the plain user's reach: cloud road as root only\n";
        }
        for (std::string* road : {&local, &cloud}) {
            if (road == &cloud && !cloudReached) {
                continue;
            }
            freshFolders();
            std::unique_ptr<ActingAsNobody> nobody;
            if (plainUser) {
                nobody = std::make_unique<ActingAsNobody>();
                ASSERT_TRUE(nobody->ok());
            }
            *road = restoreBy(road == &cloud, target, param);
            nobody.reset();
            *road += describeDest();
        }
        if (cloudReached) {
            EXPECT_EQ(cloud, local);
        }
        // And both as stored: every item, no folder left without its
        // attributes, the stored owner as root.
        const std::string owner = plainUser ? "65534:65534" : "1026:100";
        EXPECT_EQ(local.rfind("result 0 []\n", 0), 0u) << local;
        EXPECT_EQ(local.find("not set"), std::string::npos) << local;
        EXPECT_EQ(local.find("left out"), std::string::npos) << local;
        for (const EntryLayout& e : target.layout().versions[0].shares[0].entries) {
            const std::string name = e.path() + (e.kind == EntryKind::Folder ? "/" : "");
            EXPECT_NE(local.find("\n" + name + " "), std::string::npos) << name;
        }
        std::istringstream lines(local.substr(local.find('\n') + 1));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find(" " + owner + " "), std::string::npos) << line;
        }
        expectTree(dest, target.layout().versions[0].shares[0].entries);
    }
}
