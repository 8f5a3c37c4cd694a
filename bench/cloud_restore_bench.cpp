// Cloud restore benchmark: one selection (a folder of files that share
// buckets, an empty file, a large mostly-empty file and a folder of data files)
// restored from the test Swift through vantry and, in the same run, from the
// same target on the local disk. Prints the time ratio (cloud / local), the
// bytes that arrived in the restore cache against the bytes the selection
// needs, and the peak size of the restore cache.
//
//   cloud_restore_bench WORK_DIR DATA_MIB
//
// The store comes from ST_AUTH, ST_USER and ST_KEY (scripts/swift-server.sh);
// scripts/bench-cloud-restore.sh starts one and runs this. Not run by CI.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ovrededup/session/local_restore_controller.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

const int kDataFiles = 32;

std::string env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

OVRE::Backup::Repository storeRepo()
{
    const std::string user = env("ST_USER");
    Json::Value o(Json::objectValue);
    o["remote_tenant_id"] = user.substr(0, user.find(':'));
    o["remote_key"] = user.substr(user.find(':') + 1);
    o["remote_secret"] = env("ST_KEY");
    o["remote_url"] = env("ST_AUTH");
    o["retry_connect_times"] = 0;
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", env("ST_KEY"), true);
    return repo;
}

TargetLayout benchTarget(const std::string& work, size_t dataMib)
{
    const std::string sparse = work + "/sparse.bin";
    writeFileBytes(sparse, deterministicBytes(42, 100000));
    if (truncate(sparse.c_str(), 101LL << 20) != 0) {
        perror("truncate");
    }
    const std::string common = deterministicBytes(43, 400000);
    std::vector<EntryLayout> entries{EntryLayout::folder("shared"), EntryLayout::emptyFile("empty")};
    for (int i = 0; i < 20; ++i) {
        entries.push_back(
            EntryLayout::file("shared/f" + std::to_string(i), common + deterministicBytes(50 + i, 30000)));
    }
    EntryLayout big = EntryLayout::file("sparse.bin", "");
    big.contentPath = sparse;
    entries.push_back(big);
    // The data as kDataFiles files of their own buckets: released buckets
    // can leave the cache as the restore goes.
    entries.push_back(EntryLayout::folder("data"));
    for (int i = 0; i < kDataFiles; ++i) {
        const std::string path = work + "/data" + std::to_string(i);
        writeFileBytes(path, deterministicBytes(100 + static_cast<uint32_t>(i), (dataMib << 20) / kDataFiles));
        EntryLayout file = EntryLayout::file("data/d" + std::to_string(i), "");
        file.contentPath = path;
        entries.push_back(file);
    }

    TargetLayout t;
    t.id = "bench-" + std::to_string(getpid());
    t.name = t.id;
    VersionLayout v = VersionLayout::make(1, "Complete", 100);
    v.shares = {ShareLayout::make("docs", entries)};
    t.versions = {v};
    DataLayout layout;
    layout.bucketSize = 4 << 20;
    t.data = layout;
    resolveVersions(t);
    return t;
}

Protocol::RestoreParameter selection(const std::string& dest)
{
    Protocol::RestoreParameter p;
    for (const char* path : {"shared", "empty", "sparse.bin", "data"}) {
        Protocol::RestorePathInfo e;
        e.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        e.path.db.share = OVRE::Backup::ShareInfo("docs");
        e.path.relative_path = path;
        e.path.remotePath = "/docs";
        e.destination = dest;
        e.patterns = {"**"};
        p.paths.push_back(e);
    }
    return p;
}

struct Run {
    double seconds = 0;
    Header_Result result = Header::ST_UNKNOWN;
};

Run restore(const Protocol::RestoreContext& ctx, const Protocol::RestoreParameter& param)
{
    const auto start = std::chrono::steady_clock::now();
    Protocol::LocalRestoreController controller;
    if (controller.PreRestore(ctx, nullptr)) {
        controller.Start(param);
    }
    controller.PostRestore();
    Run run;
    run.result = controller.GetErr();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || env("ST_AUTH").empty()) {
        fprintf(stderr, "usage: ST_AUTH=.. ST_USER=.. ST_KEY=.. cloud_restore_bench WORK_DIR DATA_MIB\n");
        return 2;
    }
    const std::string work = argv[1];
    fs::create_directories(work);
    const TargetLayout target = benchTarget(work, static_cast<size_t>(atoi(argv[2])));
    WrittenData written;
    const std::string folder = ImageWriter(work + "/local").writeTarget(target, written);
    const std::string upload = std::string(OVRE_BENCH_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq 5 --target-id " +
                               target.id + " " + folder + " > /dev/null";
    if (std::system(upload.c_str()) != 0) {
        fprintf(stderr, "upload failed\n");
        return 1;
    }

    // Bytes the selection needs: every bucket its files name, with its index.
    std::set<int> buckets;
    std::vector<std::string> files{"empty", "sparse.bin"};
    for (int i = 0; i < kDataFiles; ++i) {
        files.push_back("data/d" + std::to_string(i));
    }
    for (const std::string& path : files) {
        for (const auto& chunk : written.entry(1, "docs", path).chunks) {
            buckets.insert(chunk.bucketId);
        }
    }
    for (int i = 0; i < 20; ++i) {
        for (const auto& chunk : written.entry(1, "docs", "shared/f" + std::to_string(i)).chunks) {
            buckets.insert(chunk.bucketId);
        }
    }
    unsigned long long needed = 0;
    for (int id : buckets) {
        const std::string rel = written.bucketDataPath(id);
        needed += fs::file_size(folder + "/" + rel);
        needed += fs::file_size(folder + "/" + rel.substr(0, rel.size() - 7) + ".index");
    }

    Protocol::RestoreContext ctx;
    ctx.task.setTargetId(target.id);
    ctx.task.setName(target.name);
    ctx.versionId = 1;
    ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_ABS_PATH;
    ctx.repoInfo.path = work + "/local";
    const std::string localDest = work + "/local-dest";
    fs::remove_all(localDest);
    fs::create_directories(localDest);
    const Run local = restore(ctx, selection(localDest));

    const std::string cache = work + "/cache";
    fs::remove_all(cache);
    fs::create_directories(cache + "/" + target.id);
    const OVRE::Backup::Repository store = storeRepo();
    ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_CLOUD_CACHE;
    ctx.repoInfo.path = cache;
    ctx.repoType = Protocol::RestoreContext::REPO_CLOUD;
    ctx.repoJson = store.getOptions().optToJsonString();
    ctx.transferAgent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(store);
    const std::string cloudDest = work + "/cloud-dest";
    fs::remove_all(cloudDest);
    fs::create_directories(cloudDest);

    // The restore cache, sampled: its peak and every bucket file seen in it.
    std::atomic<bool> done{false};
    unsigned long long peak = 0;
    std::map<std::string, unsigned long long> seen;
    const std::string root = cache + "/" + target.id + "/.restore_dir";
    std::thread sampler([&]() {
        while (!done.load()) {
            unsigned long long now = 0;
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
                struct stat st;
                if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    now += static_cast<unsigned long long>(st.st_size);
                    const std::string ext = it->path().extension().string();
                    if (ext == ".bucket" || ext == ".index") {
                        unsigned long long& size = seen[it->path().string()];
                        size = std::max(size, static_cast<unsigned long long>(st.st_size));
                    }
                }
            }
            peak = std::max(peak, now);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const Run cloud = restore(ctx, selection(cloudDest));
    done = true;
    sampler.join();
    unsigned long long arrived = 0;
    for (const auto& kv : seen) {
        arrived += kv.second;
    }

    std::system(
        (std::string(OVRE_BENCH_PYTHON) +
         " -c \"from swiftclient import client as c; import os; k = c.Connection(authurl=os.environ['ST_AUTH'],"
         " user=os.environ['ST_USER'], key=os.environ['ST_KEY']); [k.delete_object('_BACKUP_CONTAINER',"
         " o['name']) for o in k.get_container('_BACKUP_CONTAINER', prefix='" +
         target.id + "/', full_listing=True)[1]]\"")
            .c_str());
    printf("selection: 20 files sharing buckets, an empty file, 101 MiB mostly empty, %s MiB of data in %d files\n",
           argv[2], kDataFiles);
    printf("local restore:  %.2f s (result %d)\n", local.seconds, static_cast<int>(local.result));
    printf("cloud restore:  %.2f s (result %d)\n", cloud.seconds, static_cast<int>(cloud.result));
    printf("time ratio cloud/local: %.2f\n", local.seconds > 0 ? cloud.seconds / local.seconds : 0.0);
    printf("bytes into the restore cache: %llu, needed by the selection: %llu (ratio %.3f)\n", arrived, needed,
           needed ? static_cast<double>(arrived) / static_cast<double>(needed) : 0.0);
    printf("peak restore cache: %llu bytes (%.1f%% of the needed bytes)\n", peak,
           needed ? 100.0 * static_cast<double>(peak) / static_cast<double>(needed) : 0.0);
    return local.result == Header::ST_SUCCESS && cloud.result == Header::ST_SUCCESS ? 0 : 1;
}
