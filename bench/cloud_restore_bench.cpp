// Cloud restore benchmark, driven by scripts/bench-cloud-restore.sh:
//
//   cloud_restore_bench --auth-env FILE --proxy-log FILE --upload SCRIPT --work DIR
//                       [--shapes abc] [--scale S] [--clients N] [--runs R] [--keep yes]
//
// Writes three targets with the test-image writer and puts them into the
// Swift whose settings FILE holds, then restores one selection of each,
// R times, in a process of its own (the stand-in of the desktop program):
//   a  one file of 1 GiB;
//   b  20,000 files of 1 to 64 KiB in 100 folders;
//   c  5,000 files of 1 to 64 KiB, three versions that each change a tenth
//      of the files; the last version is restored.
// S scales the sizes and counts (1 by default). Each run restores
//   local  from the writer's target on the local disk,
//   cloud  from the store through vantry into a fresh cache image, with N
//          storage helpers (the task's client number; 0: the pool's default),
//   swift  nothing: `swift download` (python3-swiftclient) with N object
//          threads fetches exactly the objects the cloud restore fetched.
// The bar of a cloud restore is swift + local; the aim is 1.2 times the
// larger of the two (downloads and restores overlap). The proxy's log tells
// what the cloud restore fetched: its bytes against the bytes needed (the
// bucket data and index files that hold the selection's chunks, and once each
// every other object it fetched). Sampled meanwhile: the peak of the restore
// cache, in batches of 16 bucket downloads, and the peak memory (VmHWM) of the
// restoring process, of vantry and of the storage helpers (largest one, and
// the largest sum at one time). Ratios are medians over the runs, with the
// spread (min-max) beside them. --keep yes leaves the targets in the store
// and on disk (to look at one restore closer). Not run by CI.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/proxy_traffic.h"
#include "ovrededup/session/local_restore_controller.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/shell_env.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace fs = std::filesystem;
using namespace TestSupport;
using BenchSupport::Traffic;

namespace {

const char kShare[] = "docs";
const char kContainer[] = "_BACKUP_CONTAINER";
const int kCommitted = 5;
// Downloads in one batch of the cloud schedule.
const int kBatchDownloads = 16;

// Scrambles the bits of x so that neighbouring inputs give unrelated outputs. Contents and sizes
// come out the same on every run.
uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---------------------------------------------------------------- the shapes

struct Shape {
    char key = 'a';
    std::string what;
    TargetLayout layout;
    int version = 1;
    std::vector<std::string> selection;  // share-relative paths
    std::string folder;                  // the target folder the writer made
    // Target-relative names of the bucket data and index files the selection needs.
    std::set<std::string> neededBuckets;
};

// Files of 1 to 64 KiB in folders of 200; version v rewrites every tenth file
// (shifted by v) of the version before.
std::vector<EntryLayout> smallFiles(int count, int version)
{
    // The writer's entries include the folders, "tree" and one "tree/dN" per 200 files.
    std::vector<EntryLayout> entries{EntryLayout::folder("tree")};
    const int perFolder = 200;
    // 20,000 files give the folders d0 to d99, and 201 files give d0 and d1.
    for (int f = 0; f * perFolder < count; ++f) {
        entries.push_back(EntryLayout::folder("tree/d" + std::to_string(f)));
    }
    for (int i = 0; i < count; ++i) {
        uint32_t seed = mix(static_cast<uint32_t>(i) + 1);
        for (int v = 2; v <= version; ++v) {
            // Version v changes the files with i % 10 == v - 1. File 11 changes in version 2 and
            // file 12 in version 3, and each change builds on the seed before it, so version 3
            // still holds version 2's changes.
            if (i % 10 == v - 1) {
                seed = mix(seed + static_cast<uint32_t>(v));
            }
        }
        // The size is 1024 plus a remainder of 0 to 64512, so it runs from 1 KiB to 64 KiB.
        const size_t size = 1024 + mix(static_cast<uint32_t>(i) * 7 + 3) % (63 * 1024 + 1);
        entries.push_back(EntryLayout::file("tree/d" + std::to_string(i / perFolder) + "/f" + std::to_string(i),
                                            deterministicBytes(seed, size)));
    }
    return entries;
}

TargetLayout targetOf(const std::string& id, int versions,
                      const std::function<std::vector<EntryLayout>(int)>& entries)
{
    TargetLayout t;
    t.id = id;
    t.name = id;
    for (int v = 1; v <= versions; ++v) {
        // Versions are one to `versions`, each a thousand time units after kTimeBase times its
        // number, with all entries in the single share.
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + 1000 * v);
        version.shares = {ShareLayout::make(kShare, entries(v))};
        t.versions.push_back(std::move(version));
    }
    DataLayout data;
    // Buckets of 4 MiB.
    data.bucketSize = 4 << 20;
    t.data = data;
    resolveVersions(t);
    return t;
}

Shape makeShape(char key, double scale, const std::string& work)
{
    Shape s;
    s.key = key;
    // The process id in the target id keeps the targets of two runs apart in one store.
    const std::string id = std::string("crb-") + key + "-" + std::to_string(getpid());
    if (key == 'a') {
        const long long size = static_cast<long long>(scale * (1LL << 30));
        const std::string source = work + "/big-source";
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            // The big source is written in 1 MiB pieces, each seeded by its index, with the last
            // piece cut to what is left. Scale 0.5 gives 512 pieces.
            for (long long done = 0, piece = 0; done < size; done += 1 << 20, ++piece) {
                const std::string bytes = deterministicBytes(1000 + static_cast<uint32_t>(piece),
                                                             static_cast<size_t>(std::min(size - done, 1LL << 20)));
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        }
        s.what = "one file of " + std::to_string(size >> 20) + " MiB";
        // targetOf calls this lambda before makeShape returns, while `source` still exists to be
        // captured by reference.
        s.layout = targetOf(id, 1, [&](int) {
            EntryLayout big = EntryLayout::file("big.bin", "");
            big.contentPath = source;
            return std::vector<EntryLayout>{big};
        });
        s.selection = {"big.bin"};
    } else if (key == 'b') {
        const int count = std::max(1, static_cast<int>(scale * 20000));
        s.what = std::to_string(count) + " files of 1-64 KiB";
        s.layout = targetOf(id, 1, [&](int v) { return smallFiles(count, v); });
        s.selection = {"tree"};
    } else {
        const int count = std::max(1, static_cast<int>(scale * 5000));
        s.what = std::to_string(count) + " files, 3 versions, a tenth changed each";
        s.layout = targetOf(id, 3, [&](int v) { return smallFiles(count, v); });
        s.version = 3;
        s.selection = {"tree"};
    }
    return s;
}

// Writes the target, puts it into the store and notes the buckets the
// selection needs.
bool storeShape(Shape& s, const std::string& work, const std::string& upload, const std::string& env)
{
    WrittenData written;
    // The writer builds the target under work/local-<key>, which the local restores then read as
    // their repository. It fills `written` with where each chunk went.
    s.folder = ImageWriter(work + "/local-" + s.key).writeTarget(s.layout, written);
    const std::string command = env + " " + OVRE_BENCH_PYTHON + " " + shellQuoted(upload) + " --seq " +
                                std::to_string(kCommitted) + " --target-id " + s.layout.id + " " +
                                shellQuoted(s.folder) + " > /dev/null";
    if (runShell(command) != 0) {
        return false;
    }
    // Versions are numbered from 1, so version v is at index v - 1.
    const VersionLayout& version = s.layout.versions[static_cast<size_t>(s.version - 1)];
    for (const EntryLayout& e : version.shares[0].entries) {
        if (e.kind != EntryKind::File) {
            continue;
        }
        for (const auto& chunk : written.entry(s.version, kShare, e.path()).chunks) {
            const std::string rel = written.bucketDataPath(chunk.bucketId);
            s.neededBuckets.insert(rel);
            // Each data file's index file is needed too. Its name is the data path without its
            // last seven characters, plus ".index".
            s.neededBuckets.insert(rel.substr(0, rel.size() - 7) + ".index");
        }
    }
    return true;
}

// ---------------------------------------------------------------- sampling

struct Peaks {
    // Peaks are in bytes for the cache and in KiB for all the memory figures.
    unsigned long long cache = 0;
    long restoreKib = 0;
    long vantryKib = 0;
    long helperKib = 0;      // the largest helper
    long helpersSumKib = 0;  // the largest sum of the helpers' RSS at one time
};

struct ProcInfo {
    int ppid = 0;
    std::string comm;
};

std::map<int, ProcInfo> processTable()
{
    std::map<int, ProcInfo> table;
    for (const auto& entry : fs::directory_iterator("/proc", fs::directory_options::skip_permission_denied)) {
        const std::string name = entry.path().filename().string();
        // Non-numeric entries such as "self" give 0 from atoi and are skipped.
        const int pid = atoi(name.c_str());
        if (pid <= 0) {
            continue;
        }
        std::ifstream in("/proc/" + name + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) {
            continue;
        }
        // The command name sits between the first '(' and the last ')', because a name may itself
        // hold parentheses or spaces. State and parent id follow the last ')'.
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = '?';
        ProcInfo info;
        rest >> state >> info.ppid;
        info.comm = stat.substr(open + 1, close - open - 1);
        table[pid] = info;
    }
    return table;
}

// VmHWM and VmRSS of a process in KiB.
void memoryOf(int pid, long& hwm, long& rss)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    hwm = rss = 0;
    while (std::getline(in, line)) {
        // rfind(prefix, 0) is a prefix test. atol skips the blanks after the colon and stops at "
        // kB".
        if (line.rfind("VmHWM:", 0) == 0) {
            hwm = atol(line.c_str() + 6);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            rss = atol(line.c_str() + 6);
        }
    }
}

unsigned long long treeBytes(const std::string& root)
{
    unsigned long long bytes = 0;
    std::error_code ec;
    // Any error from the walk, such as a folder vanishing mid-walk, ends the count with what was
    // summed so far. Links are not followed.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes += static_cast<unsigned long long>(st.st_size);
        }
    }
    return bytes;
}

// Samples the descendants of `root` and the restore cache until stopped.
class Sampler {
public:
    // thread_ is declared last, so root_, cache_, peaks_ and done_ are built before the thread
    // starts reading them.
    Sampler(int root, std::string cache) : root_(root), cache_(std::move(cache)), thread_([this]() { run(); }) {}
    ~Sampler() { stop(); }
    Peaks stop()
    {
        // The sampler thread reads this flag once per loop of 25 ms. After the first join the
        // thread is no longer joinable, so the destructor's second stop() only returns the peaks.
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        // peaks_ is read only after the join, once the thread has stopped writing it.
        return peaks_;
    }

private:
    void run()
    {
        while (!done_.load()) {
            sampleOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    void sampleOnce()
    {
        if (!cache_.empty()) {
            peaks_.cache = std::max(peaks_.cache, treeBytes(cache_));
        }
        const std::map<int, ProcInfo> table = processTable();
        long helpersRss = 0;
        for (const auto& kv : table) {
            if (!descends(table, kv.first)) {
                continue;
            }
            long hwm = 0;
            long rss = 0;
            memoryOf(kv.first, hwm, rss);
            // The spawned process counts as the restoring process, "vantry" as vantry, and names
            // starting with "python" as storage helpers. Other descendants are not counted.
            if (kv.first == root_) {
                peaks_.restoreKib = std::max(peaks_.restoreKib, hwm);
            } else if (kv.second.comm == "vantry") {
                peaks_.vantryKib = std::max(peaks_.vantryKib, hwm);
            } else if (kv.second.comm.rfind("python", 0) == 0) {
                peaks_.helperKib = std::max(peaks_.helperKib, hwm);
                helpersRss += rss;
            }
        }
        // The helpers' RSS is summed within one sample, and the peak is taken over samples.
        peaks_.helpersSumKib = std::max(peaks_.helpersSumKib, helpersRss);
    }
    bool descends(const std::map<int, ProcInfo>& table, int pid) const
    {
        // The parent chain is walked up to 64 steps. Reaching pid 1, or a parent no longer in the
        // table, means the process is not under root_.
        for (int hops = 0; pid > 1 && hops < 64; ++hops) {
            if (pid == root_) {
                return true;
            }
            const auto it = table.find(pid);
            if (it == table.end()) {
                return false;
            }
            pid = it->second.ppid;
        }
        return false;
    }

    int root_;
    std::string cache_;
    Peaks peaks_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// ---------------------------------------------------------------- one restore in a process of its own

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    int result = -1;
    Peaks peaks;
};

// Spawns one restore with its standard output on a pipe, samples it until it exits, and parses its
// RESULT line. ok is false when the spawn fails, the line is missing or the child exits nonzero.
ChildRun runChild(const std::vector<std::string>& args, const std::string& cache)
{
    ChildRun run;
    int out[2];
    if (pipe(out) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] must be a full path, because posix_spawn does not search PATH; main passes
    // /proc/self/exe resolved.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed so that reading ends once every process holding the pipe
    // has closed it.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return run;
    }
    Sampler sampler(pid, cache);
    // Reading to the end before waitpid keeps the child from blocking on a full pipe.
    std::string text = TestSupport::readToEnd(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.peaks = sampler.stop();
    // The last "RESULT " is used, so earlier output cannot be mistaken for it.
    const size_t at = text.rfind("RESULT ");
    if (at != std::string::npos) {
        long hwm = 0;
        std::istringstream(text.substr(at + 7)) >> run.seconds >> run.result >> hwm;
        // The child's own final VmHWM is taken when it is larger, since sampling every 25 ms can
        // miss the peak.
        run.peaks.restoreKib = std::max(run.peaks.restoreKib, hwm);
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

// The child: one restore, then "RESULT seconds result VmHWM-KiB" on its output.
int restoreChild(int argc, char** argv)
{
    std::map<std::string, std::string> a;
    // argv[1] is "--child", so key and value pairs start at index 2.
    for (int i = 2; i + 1 < argc; i += 2) {
        a[argv[i]] = argv[i + 1];
    }
    Protocol::RestoreContext ctx;
    const int clients = atoi(a["--clients"].c_str());
    // With 0 the task keeps its own client number, the pool's default.
    if (clients > 0) {
        ctx.task.loadFromJsonString("{\"trans_client_num\": " + std::to_string(clients) + "}");
    }
    ctx.task.setTargetId(a["--target"]);
    ctx.task.setName(a["--target"]);
    ctx.versionId = atoi(a["--version"].c_str());
    ctx.repoInfo.path = a["--repo"];
    if (a["--mode"] == "cloud") {
        const std::string user = getenv("ST_USER") ? getenv("ST_USER") : "";
        Json::Value o(Json::objectValue);
        // ST_USER "acct:name" gives tenant "acct" and key "name".
        o["remote_tenant_id"] = user.substr(0, user.find(':'));
        o["remote_key"] = user.substr(user.find(':') + 1);
        o["remote_url"] = getenv("ST_AUTH") ? getenv("ST_AUTH") : "";
        o["retry_connect_times"] = 0;
        OVRE::Backup::Repository repo;
        repo.loadFromJsonString(Json::FastWriter().write(o));
        repo.setOption("remote_secret", getenv("ST_KEY") ? getenv("ST_KEY") : "", true);
        ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_CLOUD_CACHE;
        ctx.repoType = Protocol::RestoreContext::REPO_CLOUD;
        ctx.repoJson = repo.getOptions().optToJsonString();
        ctx.transferAgent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(repo);
    } else {
        ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_ABS_PATH;
    }
    Protocol::RestoreParameter param;
    std::istringstream paths(a["--select"]);
    std::string path;
    // Each comma-separated path becomes one restore of that path in share "docs" into --dest, with
    // pattern "**".
    while (std::getline(paths, path, ',')) {
        Protocol::RestorePathInfo e;
        e.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        e.path.db.share = OVRE::Backup::ShareInfo(kShare);
        e.path.relative_path = path;
        e.path.remotePath = std::string("/") + kShare;
        e.destination = a["--dest"];
        e.patterns = {"**"};
        param.paths.push_back(e);
    }
    const auto start = std::chrono::steady_clock::now();
    Header_Result result = Header::ST_UNKNOWN;
    {
        Protocol::LocalRestoreController controller;
        // PostRestore runs even when PreRestore fails, and the error is read after it. The
        // controller's block closes before timing stops, so its teardown is part of `took`.
        if (controller.PreRestore(ctx, nullptr)) {
            controller.Start(param);
        }
        controller.PostRestore();
        result = controller.GetErr();
    }
    const double took = seconds(start);
    long hwm = 0;
    long rss = 0;
    memoryOf(static_cast<int>(getpid()), hwm, rss);
    // This is the line runChild parses: seconds, result code and VmHWM in KiB. The exit code is 0
    // only on ST_SUCCESS.
    printf("RESULT %.3f %d %ld\n", took, static_cast<int>(result), hwm);
    return result == Header::ST_SUCCESS ? 0 : 1;
}

// ---------------------------------------------------------------- the parent

struct Options {
    std::string authEnv;
    std::string proxyLog;
    std::string upload;
    std::string work;
    std::string shapes = "abc";
    double scale = 1.0;
    int clients = 0;
    int runs = 3;
    bool keep = false;
};

bool parse(int argc, char** argv, Options& o)
{
    // Options come as key and value pairs. A trailing key without a value is ignored, and any
    // unknown key makes the parse fail.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--auth-env") {
            o.authEnv = value;
        } else if (key == "--proxy-log") {
            o.proxyLog = value;
        } else if (key == "--upload") {
            o.upload = value;
        } else if (key == "--work") {
            o.work = value;
        } else if (key == "--shapes") {
            o.shapes = value;
        } else if (key == "--scale") {
            o.scale = atof(value.c_str());
        } else if (key == "--clients") {
            o.clients = atoi(value.c_str());
        } else if (key == "--runs") {
            o.runs = atoi(value.c_str());
        } else if (key == "--keep") {
            o.keep = value == "yes";
        } else {
            return false;
        }
    }
    // The four file options are required, and scale and runs must be positive.
    return !o.authEnv.empty() && !o.proxyLog.empty() && !o.upload.empty() && !o.work.empty() && o.scale > 0 &&
           o.runs > 0;
}

struct Row {
    double local = 0, cloud = 0, swift = 0;
    double fetched = 0, needed = 0;
    Peaks peaks;
    bool ok = true;
};

double mib(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count the upper middle is taken: {1, 2, 3, 4} gives 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child") {
        return restoreChild(argc, argv);
    }
    Options o;
    if (!parse(argc, argv, o)) {
        fprintf(stderr,
                "usage: cloud_restore_bench --auth-env FILE --proxy-log FILE --upload SCRIPT --work DIR "
                "[--shapes abc] [--scale S] [--clients N] [--runs R] [--keep yes]\n");
        return 2;
    }
    // The settings go into this process's environment, which the spawned children inherit. They
    // also go into an "env K=V" prefix for the shell commands.
    std::map<std::string, std::string> st = readExportLines(o.authEnv);
    std::string env = "env";
    for (const auto& kv : st) {
        env += " " + kv.first + "=" + shellQuoted(kv.second);
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
    }
    fs::create_directories(o.work);
    // The benchmark spawns its own binary with "--child" for each restore.
    const std::string self = fs::canonical("/proc/self/exe").string();
    // swift download gets as many object threads as the cloud restore has storage helpers.
    const int threads = o.clients > 0 ? o.clients : OVRE::Backup::TransferAgent::getDefaultAgentNum();

    std::vector<Shape> shapes;
    for (const char key : o.shapes) {
        Shape s = makeShape(key, o.scale, o.work);
        if (!storeShape(s, o.work, o.upload, env)) {
            fprintf(stderr, "upload of shape %c failed\n", key);
            return 1;
        }
        shapes.push_back(std::move(s));
    }

    int failures = 0;
    std::vector<std::pair<const Shape*, std::vector<Row>>> table;
    for (const Shape& s : shapes) {
        std::string select;
        for (const std::string& p : s.selection) {
            select += (select.empty() ? "" : ",") + p;
        }
        // Both restores of a run get the same target, version, selection and client number.
        const std::vector<std::string> common{"--target", s.layout.id, "--version", std::to_string(s.version),
                                              "--select", select,      "--clients", std::to_string(o.clients)};
        std::vector<Row> rows;
        for (int r = 0; r < o.runs; ++r) {
            Row row;
            const std::string dest = o.work + "/dest";
            // Each restore writes into an emptied destination, so no files are left from the run
            // before.
            fs::remove_all(dest);
            fs::create_directories(dest);
            std::vector<std::string> args{self,     "--child", "--mode",
                                          "local",  "--repo",  o.work + "/local-" + s.key,
                                          "--dest", dest};
            args.insert(args.end(), common.begin(), common.end());
            const ChildRun local = runChild(args, "");
            row.local = local.seconds;

            fs::remove_all(dest);
            fs::create_directories(dest);
            const std::string cache = o.work + "/cache";
            // The cache starts empty with the target's folder made. The sampler measures the
            // .restore_dir below it.
            fs::remove_all(cache);
            fs::create_directories(cache + "/" + s.layout.id);
            args = {self, "--child", "--mode", "cloud", "--repo", cache, "--dest", dest};
            args.insert(args.end(), common.begin(), common.end());
            ChildRun cloud;
            // Only the cloud child's traffic is counted.
            const Traffic traffic = BenchSupport::measureTraffic(o.proxyLog, kContainer, [&]() {
                cloud = runChild(args, cache + "/" + s.layout.id + "/.restore_dir");
            });
            row.cloud = cloud.seconds;
            row.peaks = cloud.peaks;
            row.ok = local.ok && cloud.ok;

            // Fetched: every object byte sent; needed: the bucket files of the
            // selection, and every other object fetched, once.
            const std::set<std::string>& buckets = s.neededBuckets;
            const std::string prefix = s.layout.id + "/";
            std::string names;
            for (const auto& kv : traffic.bytesByObject) {
                row.fetched += static_cast<double>(kv.second);
                names += " " + shellQuoted(kv.first);
                // With prefix "ID/", the object "ID/p/q.r.7" gives "p/q.r". A name without any '.'
                // is kept whole.
                std::string rel = kv.first.substr(kv.first.rfind(prefix, 0) == 0 ? prefix.size() : 0);
                rel = rel.substr(0, rel.rfind('.'));  // the sequence id
                if (buckets.count(rel) == 0) {
                    // Objects that are not needed bucket files count once: one fetched twice for
                    // 2000 bytes adds 1000.
                    row.needed += static_cast<double>(kv.second) / traffic.getsByObject.at(kv.first);
                }
            }
            for (const std::string& rel : buckets) {
                // Needed bucket files count at their size in the written target, whether or not
                // they were fetched.
                row.needed += static_cast<double>(fs::file_size(s.folder + "/" + rel));
            }
            const std::string out = o.work + "/swift-out";
            fs::remove_all(out);
            const auto start = std::chrono::steady_clock::now();
            // swift downloads exactly the objects the cloud restore fetched, and only this command
            // is timed.
            const int rc = runShell(env + " swift download -q " + kContainer + " --object-threads " +
                                    std::to_string(threads) + " -D " + shellQuoted(out) + names);
            row.swift = seconds(start);
            fs::remove_all(out);
            // A failed run is counted, but its row still enters the medians.
            if (rc != 0 || !row.ok) {
                fprintf(stderr, "shape %c run %d failed: local %d, cloud %d, swift %d\n", s.key, r, local.result,
                        cloud.result, rc);
                ++failures;
            }
            rows.push_back(row);
        }
        table.emplace_back(&s, rows);
    }

    printf(
        "cloud restore against swift download (%d object threads) + local restore, %d runs; medians, "
        "spread min-max\n",
        threads, o.runs);
    printf("%-2s %-44s %7s %7s %7s %14s %14s %8s %8s\n", "", "shape", "local s", "swift s", "cloud s", "cloud/bar",
           "cloud/max", "fetched", "cache");
    double worst = 0;
    for (const auto& entry : table) {
        const Shape& s = *entry.first;
        std::vector<double> local, swift, cloud, bar, aim;
        for (const Row& r : entry.second) {
            local.push_back(r.local);
            swift.push_back(r.swift);
            cloud.push_back(r.cloud);
            // cloud/bar: 6 s cloud against 3 s swift and 2 s local gives 1.2.
            bar.push_back(r.cloud / (r.swift + r.local));
            // cloud/max: the same run against the larger time, 3 s, gives 2.0.
            aim.push_back(r.cloud / std::max(r.swift, r.local));
        }
        // The fetched and cache columns come from the first run only.
        const Row& first = entry.second.front();
        // A batch: 16 downloads of a bucket and its index, of their mean size.
        double pairs = 0;
        for (const std::string& rel : s.neededBuckets) {
            pairs += static_cast<double>(fs::file_size(s.folder + "/" + rel));
        }
        // Two files of 8 MiB in all form one pair, so a batch is 16 * 8 MiB = 128 MiB. A peak
        // cache of 64 MiB then shows as 0.50.
        const double batch = kBatchDownloads * pairs /
                             std::max(1.0, static_cast<double>(s.neededBuckets.size()) / 2.0);
        char barText[32];
        char aimText[32];
        snprintf(barText, sizeof(barText), "%.2f (%.2f-%.2f)", median(bar), *std::min_element(bar.begin(), bar.end()),
                 *std::max_element(bar.begin(), bar.end()));
        snprintf(aimText, sizeof(aimText), "%.2f (%.2f-%.2f)", median(aim), *std::min_element(aim.begin(), aim.end()),
                 *std::max_element(aim.begin(), aim.end()));
        printf("%-2c %-44s %7.2f %7.2f %7.2f %14s %14s %8.3f %8.2f\n", s.key, s.what.c_str(), median(local),
               median(swift), median(cloud), barText, aimText, first.needed > 0 ? first.fetched / first.needed : 0.0,
               static_cast<double>(first.peaks.cache) / batch);
        // The worst shape is the one with the largest median cloud/bar.
        worst = std::max(worst, median(bar));
    }
    printf("fetched: bytes fetched / bytes needed; cache: peak restore cache in batches of %d bucket downloads\n",
           kBatchDownloads);
    printf("worst cloud/bar over the shapes: %.2f (goal: at most 1.00; aim: cloud/max near 1.2)\n", worst);
    printf("peak memory, MiB (first run): %-2s %10s %8s %12s %12s\n", "", "restoring", "vantry", "one helper",
           "all helpers");
    for (const auto& entry : table) {
        // Memory peaks come from the first run's cloud restore.
        const Peaks& p = entry.second.front().peaks;
        printf("                              %-2c %10.1f %8.1f %12.1f %12.1f\n", entry.first->key, mib(p.restoreKib),
               mib(p.vantryKib), mib(p.helperKib), mib(p.helpersSumKib));
    }

    for (const Shape& s : shapes) {
        if (o.keep) {
            printf("kept in the store: %s, written at %s\n", s.layout.id.c_str(), s.folder.c_str());
            continue;
        }
        // Deletes every object under the target's id prefix. The command's result is not checked.
        runShell(
            env + " " + OVRE_BENCH_PYTHON +
            " -c \"from swiftclient import client as c; import os; k = c.Connection(authurl=os.environ['ST_AUTH'],"
            " user=os.environ['ST_USER'], key=os.environ['ST_KEY']); [k.delete_object('_BACKUP_CONTAINER',"
            " o['name']) for o in k.get_container('_BACKUP_CONTAINER', prefix='" +
            s.layout.id + "/', full_listing=True)[1]]\"");
    }
    if (!o.keep) {
        // A full run writes a few GiB: the targets, their copies and the destinations.
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing at the end of the run.
        fs::remove_all(o.work, ec);
    }
    // Any failed run, whether local, cloud or swift, makes the exit code 1.
    return failures == 0 ? 0 : 1;
}
