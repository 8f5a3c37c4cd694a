// What the fetcher of a cloud cache image takes from the store, driven by
// scripts/bench-relink.sh:
//
//   relink_bench --auth-env FILE --proxy-log FILE --upload SCRIPT --work DIR
//                [--files N] [--folders F]
//
// Writes a target with the test-image writer (one share of F folders holding
// N files of 128 B to 24 KiB in its last version, three versions that change
// and delete some files), puts it into the Swift whose settings FILE holds
// with the test uploader, then runs against an empty cache image each time:
//   list     what listing one folder needs: the version's indexes and the
//            share's version list (downloadVersionIndex, downloadForVersionBrowsing),
//            then the listing itself, checked against the layout;
//   restore  what preparing a restore of 10% of the files needs: the version's
//            indexes, the restore indexes of every chosen file, the
//            sequence-id pass over them and their buckets into a restore cache,
//            once for one folder of ten and once for every tenth file.
// Requests and bytes are counted in Swift's proxy log (every client request,
// its body bytes sent), which also sees what the agent's helpers do on their own.
// The bytes needed are the sizes, in the writer's own target, of exactly the
// files the operation must fetch:
//   list     the files the listing reads: every file of the cache image gets
//            an access time of 1 s after the fetch, a fresh listing runs, and
//            the files whose access time moved are the ones it read;
//   restore  the files the engine names for loading the version and restoring
//            the chosen files (the restore's own indexes), and the bucket data
//            and index files that hold the chosen files' chunks (from the writer's record).
// Goal: fetched bytes at most 1.05 times the bytes needed, one listing per folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup/task.h"
#include "bench/proxy_traffic.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/image/version_browser.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/shell_env.h"
#include "transfer/transfer_agent_vevaduvor.h"

using BenchSupport::fileSize;
using BenchSupport::measureTraffic;
using BenchSupport::Traffic;
using TestSupport::readExportLines;
using TestSupport::runShell;
using TestSupport::shellQuoted;

using namespace OVRE::Dedup::Cloud;
namespace fs = std::filesystem;

namespace {

const char kShare[] = "docs";
const int kVersions = 3;

struct Options {
    std::string authEnv;
    std::string proxyLog;
    std::string upload;
    std::string work;
    int files = 3000;
    int folders = 10;
};

uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// ---------------------------------------------------------------- the target

struct FileSpec {
    std::string path;  // share-relative
    uint32_t seed;
    size_t size;
};

// The files of one version: every version rewrites a tenth of them and the
// last one drops some and adds a few.
std::vector<FileSpec> filesOf(const Options& o, int version)
{
    std::vector<FileSpec> out;
    const int perFolder = o.files / o.folders;
    for (int i = 0; i < perFolder * o.folders; ++i) {
        if (version == kVersions && i % 97 == 5) {
            continue;
        }
        char path[64];
        snprintf(path, sizeof(path), "d%02d/file%05d.bin", i / perFolder, i);
        uint32_t seed = mix(static_cast<uint32_t>(i) + 1);
        for (int v = 2; v <= version; ++v) {
            if (i % 10 == v - 1) {
                seed = mix(seed + static_cast<uint32_t>(v));
            }
        }
        out.push_back({path, seed, 128 + mix(static_cast<uint32_t>(i) * 7 + 3) % (24 * 1024)});
    }
    if (version == kVersions) {
        for (int i = 0; i < o.files / 97; ++i) {
            char path[64];
            snprintf(path, sizeof(path), "d%02d/new%05d.bin", i % o.folders, i);
            out.push_back({path, mix(static_cast<uint32_t>(i) + 99991), 128 + mix(static_cast<uint32_t>(i)) % 24576});
        }
    }
    return out;
}

TestSupport::TargetLayout layoutOf(const Options& o, const std::string& id)
{
    using namespace TestSupport;
    TargetLayout t;
    t.id = id;
    t.name = id;
    for (int v = 1; v <= kVersions; ++v) {
        std::vector<EntryLayout> entries;
        for (int f = 0; f < o.folders; ++f) {
            char folder[16];
            snprintf(folder, sizeof(folder), "d%02d", f);
            entries.push_back(EntryLayout::folder(folder));
        }
        for (const FileSpec& file : filesOf(o, v)) {
            entries.push_back(EntryLayout::file(file.path, deterministicBytes(file.seed, file.size)));
        }
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + 1000 * v);
        version.shares = {ShareLayout::make(kShare, std::move(entries))};
        t.versions.push_back(std::move(version));
    }
    DataLayout data;
    data.bucketSize = 1 << 20;
    t.data = data;
    return t;
}

// Runs `op` and returns the proxy's account of it, once the log stops growing.
Traffic measure(const Options& o, const std::function<bool()>& op, bool& ok)
{
    return measureTraffic(o.proxyLog, "_BACKUP_CONTAINER", [&]() { ok = op(); });
}

// ---------------------------------------------------------------- the runs

IMG_LOCAL_DB_INFO shareInfo()
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo(kShare);
    return db;
}

struct Store {
    std::map<std::string, std::string> settings;
    std::string targetId;
    std::string targetFolder;  // the writer's own
};

CLOUD_CONTEXT contextFor(const Store& s, const std::string& cache)
{
    Json::Value options(Json::objectValue);
    const std::string user = s.settings.at("ST_USER");
    options["remote_tenant_id"] = user.substr(0, user.find(':'));
    options["remote_key"] = user.substr(user.find(':') + 1);
    options["remote_secret"] = s.settings.at("ST_KEY");
    options["remote_url"] = s.settings.at("ST_AUTH");
    options["retry_connect_times"] = 0;
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(options));
    repo.setOption("remote_secret", s.settings.at("ST_KEY"), true);
    CLOUD_CONTEXT ctx;
    ctx.agent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(repo);
    ctx.repoPath = cache;
    ctx.targetId = s.targetId;
    ctx.targetName = "restore_from_other";
    return ctx;
}

// Target-relative paths of the cache image's files, its control folder aside.
std::vector<std::string> cacheFiles(const std::string& root)
{
    std::vector<std::string> out;
    if (!fs::is_directory(root)) {
        return out;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_regular_file() && rel.rfind("Control/", 0) != 0) {
            out.push_back(rel);
        }
    }
    return out;
}

long long sizeInTarget(const Store& s, const std::string& rel)
{
    return fileSize(s.targetFolder + "/" + rel);
}

struct Row {
    std::string name;
    Traffic traffic;
    long long needed = 0;
    int neededFiles = 0;
    int folders = 0;  // distinct folders listed
    bool ok = false;
    std::string note;
};

Row listOneFolder(const Options& o, const Store& s, const std::string& folder, int expectedRows)
{
    Row row;
    row.name = "list " + folder;
    const std::string cache = o.work + "/cache-list";
    runShell("rm -rf " + shellQuoted(cache));
    mkdir(cache.c_str(), 0700);
    bool fetched = false;
    // The desktop program's road: the file manager fetches what the listing lacks, then lists.
    row.traffic = measure(
        o,
        [&] {
            const CLOUD_CONTEXT ctx = contextFor(s, cache);
            return Utils::downloadBrowseDirFiles(shareInfo(), ctx.agent, cache, s.targetId,
                                                 OVRE::Backup::VersionId(std::to_string(kVersions)), ctx.task,
                                                 ctx.repository);
        },
        fetched);
    const std::string root = cache + "/" + s.targetId;
    // What a listing reads: access times moved by a fresh listing.
    const std::vector<std::string> files = cacheFiles(root);
    for (const std::string& rel : files) {
        const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
        utimensat(AT_FDCWD, (root + "/" + rel).c_str(), times, 0);
    }
    VersionBrowser browser;
    std::list<BROWSE_INFO> rows;
    const bool listed = fetched && browser.init(cache, s.targetId, kVersions) == 0 &&
                        browser.FileInfoGet(shareInfo(), folder, rows) == 0;
    row.ok = listed && static_cast<int>(rows.size()) == expectedRows;
    if (!row.ok) {
        row.note = "listing failed or gave " + std::to_string(rows.size()) + " rows of " +
                   std::to_string(expectedRows);
    }
    std::string read, unread;
    for (const std::string& rel : files) {
        struct stat st {};
        ::stat((root + "/" + rel).c_str(), &st);
        if (st.st_atim.tv_sec != 1) {
            row.needed += sizeInTarget(s, rel);
            ++row.neededFiles;
            read += " " + rel;
        } else {
            unread += " " + rel;
        }
    }
    row.note += "read by the listing:" + read + (unread.empty() ? "" : "; fetched, not read:" + unread);
    return row;
}

// `selected`: what the user picked (a folder goes whole); `chosen`: the files that makes.
Row prepareRestore(const Options& o, const Store& s, const TestSupport::WrittenData& written, const std::string& name,
                   const std::vector<std::string>& selected, const std::vector<std::string>& chosen)
{
    Row row;
    row.name = name;
    const std::string cache = o.work + "/cache-restore";
    const std::string restoreCache = o.work + "/restore-cache";
    runShell("rm -rf " + shellQuoted(cache) + " " + shellQuoted(restoreCache));
    mkdir(cache.c_str(), 0700);
    mkdir(restoreCache.c_str(), 0700);
    std::set<int> buckets;
    for (const std::string& path : chosen) {
        for (const auto& chunk : written.entry(kVersions, kShare, path).chunks) {
            buckets.insert(chunk.bucketId);
        }
    }
    row.traffic = measure(
        o,
        [&] {
            Relink::Relink relink;
            Relink::Param param;
            param.versionId = kVersions;
            int committed = -1;
            if (!relink.init(contextFor(s, cache), param) || !relink.downloadVersionIndex(false, committed)) {
                return false;
            }
            for (const std::string& path : selected) {
                if (!relink.downloadFileIndex(shareInfo(), path, true, false, committed)) {
                    return false;
                }
            }
            if (!relink.startPrepareBucket(false, BrowseKey())) {
                return false;
            }
            for (const std::string& path : chosen) {
                if (!relink.prepareBucket(shareInfo(), path)) {
                    return false;
                }
            }
            return !!relink.endPrepareBucket() &&
                   !!relink.downloadBucketList(std::list<int>(buckets.begin(), buckets.end()), restoreCache, nullptr,
                                               nullptr);
        },
        row.ok);
    if (!row.ok) {
        row.note = "the fetch failed";
    }
    for (const std::string& rel : cacheFiles(cache + "/" + s.targetId)) {
        row.needed += sizeInTarget(s, rel);
        ++row.neededFiles;
    }
    for (int id : buckets) {
        const std::string data = written.bucketDataPath(id);
        const std::string index = data.substr(0, data.size() - 7) + ".index";
        for (const std::string& rel : {data, index}) {
            row.needed += sizeInTarget(s, rel);
            ++row.neededFiles;
            if (fileSize(restoreCache + "/" + rel.substr(5)) != sizeInTarget(s, rel)) {
                row.ok = false;
                row.note = "missing or short in the restore cache: " + rel;
            }
        }
    }
    return row;
}

void printTable(const std::vector<Row>& rows, const Store& s)
{
    printf(
        "\n| operation | needed files | needed bytes | fetched bytes | ratio | object GETs | HEADs | image "
        "folders listed | most listings of one | control reads | auth | all requests | goal |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        int maxPerFolder = 0;
        for (const auto& kv : r.traffic.listingsByPrefix) {
            maxPerFolder = std::max(maxPerFolder, kv.second);
        }
        const double ratio = r.needed > 0 ? static_cast<double>(r.traffic.bytes) / static_cast<double>(r.needed) : 0;
        printf("| %s | %d | %lld | %lld | %.3f | %d | %d | %zu | %d | %d | %d | %d | %s |\n", r.name.c_str(),
               r.neededFiles, r.needed, r.traffic.bytes, ratio, r.traffic.objectGets, r.traffic.heads,
               r.traffic.listingsByPrefix.size(), maxPerFolder, r.traffic.controlReads, r.traffic.auth,
               r.traffic.requests,
               r.ok ? (ratio <= 1.05 && maxPerFolder <= 1 ? "goal met" : "goal missed") : "FAILED");
    }
    printf(
        "\nfetched bytes: every body byte the proxy sent (objects, listings, control reads); goal: ratio <= 1.05 "
        "and one listing per image folder\n");
    for (const Row& r : rows) {
        printf("\n%s: object bytes %lld, listing bytes %lld\n", r.name.c_str(), r.traffic.objectBytes,
               r.traffic.listingBytes);
        for (const auto& kv : r.traffic.listingsByPrefix) {
            printf("  listed %dx %s\n", kv.second, kv.first.substr(s.targetId.size()).c_str());
        }
        for (const auto& kv : r.traffic.getsByObject) {
            if (kv.second > 1) {
                printf("  fetched %dx %s\n", kv.second, kv.first.c_str());
            }
        }
        if (!r.note.empty()) {
            printf("  note: %s\n", r.note.c_str());
        }
    }
}

bool parse(int argc, char** argv, Options& o)
{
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
        } else if (key == "--files") {
            o.files = std::atoi(value.c_str());
        } else if (key == "--folders") {
            o.folders = std::atoi(value.c_str());
        } else {
            return false;
        }
    }
    return !o.authEnv.empty() && !o.proxyLog.empty() && !o.upload.empty() && !o.work.empty() && o.folders > 0 &&
           o.files >= o.folders * 10;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        fprintf(stderr,
                "usage: relink_bench --auth-env FILE --proxy-log FILE --upload SCRIPT --work DIR [--files N] "
                "[--folders F]\n");
        return 2;
    }
    setenv("OVRE_LOGFILE", (o.work + "/relink_bench.log").c_str(), 0);
    Store s;
    s.settings = readExportLines(o.authEnv);
    s.targetId = "relinkbench-" + std::to_string(getpid());
    const std::string source = o.work + "/source";
    runShell("rm -rf " + shellQuoted(source));
    TestSupport::WrittenData written;
    s.targetFolder = TestSupport::ImageWriter(source).writeTarget(layoutOf(o, s.targetId), written);
    std::string env;
    for (const auto& kv : s.settings) {
        env += kv.first + "=" + shellQuoted(kv.second) + " ";
    }
    printf("target %s: %d files in %d folders in its last version, %d versions, %zu buckets\n", s.targetId.c_str(),
           static_cast<int>(filesOf(o, kVersions).size()), o.folders, kVersions, written.bucketIds.size());
    if (runShell("env " + env + "/usr/bin/python3 " + shellQuoted(o.upload) + " --seq " + std::to_string(kVersions) +
            " --target-id " + s.targetId + " " + shellQuoted(s.targetFolder) + " > /dev/null") != 0) {
        fprintf(stderr, "upload failed\n");
        return 1;
    }

    const std::vector<FileSpec> last = filesOf(o, kVersions);
    int inFolder = 0;
    std::vector<std::string> oneFolder, everyTenth;
    for (size_t i = 0; i < last.size(); ++i) {
        if (last[i].path.rfind("d03/", 0) == 0) {
            ++inFolder;
            oneFolder.push_back(last[i].path);
        }
        if (i % 10 == 3) {
            everyTenth.push_back(last[i].path);
        }
    }
    std::vector<Row> rows;
    rows.push_back(listOneFolder(o, s, "d03", inFolder));
    rows.push_back(prepareRestore(o, s, written, "restore d03 (" + std::to_string(oneFolder.size()) + " files)",
                                  {"d03"}, oneFolder));
    rows.push_back(prepareRestore(o, s, written,
                                  "restore every 10th file (" + std::to_string(everyTenth.size()) + " files)",
                                  everyTenth, everyTenth));
    printTable(rows, s);

    runShell("env " + env +
        "/usr/bin/python3 -c \"from swiftclient import client as c; import os; "
        "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
        "key=os.environ['ST_KEY']); [k.delete_object('_BACKUP_CONTAINER', o['name']) for o in "
        "k.get_container('_BACKUP_CONTAINER', prefix='" +
        s.targetId + "/', full_listing=True)[1]]\"");
    for (const Row& r : rows) {
        if (!r.ok) {
            return 1;
        }
    }
    return 0;
}
