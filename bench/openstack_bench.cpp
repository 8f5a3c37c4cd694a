// Object-storage download benchmark, driven by scripts/bench-openstack.sh:
//
//   openstack_bench --auth-env FILE --upload SCRIPT --work DIR
//                   [--small N] [--small-kib K] [--large-mib M]
//
// Puts N objects of K KiB and one large object of M MiB (stored segmented,
// as the test uploader stores files above 100 MiB) into the Swift whose
// settings FILE holds (ST_AUTH, ST_USER, ST_KEY export lines), then downloads
// the whole list with the agent's recvFileList using 1, 2, 4 and 8 helper
// clients, and with `swift download` using as many object threads, one after
// the other in the same run. Prints throughput with the helpers already up and
// counting their start, ratios ours / swift (above 1 is faster), and the
// agent's requests per object by kind (the download itself), counted by the
// package's helper (counting_swift_agent.py). Every download is checked for
// its size; the objects are removed at the end.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "backup/task.h"
#include "base/error_code.h"
#include "base/path/path_util.h"
#include "support/shell_env.h"
#include "transfer/transfer_agent_vevaduvor.h"

using TestSupport::readExportLines;
using TestSupport::runShell;
using TestSupport::shellQuoted;

using namespace OVRE::Backup;

namespace {

const char* const kContainer = "_BACKUP_CONTAINER";

// The cloud agent with the write operations left out: the benchmark only reads.
class BenchAgent : public TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    // Refusing every write keeps the benchmark from changing the store: any upload the agent
    // attempts fails at once with false.
    bool sendFile(const std::string&, const std::string&, ProgressCallback, bool, FileInfo&) override
    {
        return false;
    }
    bool removeFile(const std::string&) override { return false; }
    bool createDir(const std::string&) override { return false; }
    bool removeDirRecursive(const std::string&) override { return false; }
};

// Defaults give 300 objects of 64 KiB and one of 150 MiB. parse() rejects a large size of 100 MiB
// or less, so the large object always lands above the uploader's segmenting threshold.
struct Options {
    std::string authEnv;
    std::string upload;
    std::string work;
    int small = 300;
    int smallKib = 64;
    int largeMib = 150;
};

// Fills `path` with `size` bytes from a xorshift generator, so each seed gives its own
// reproducible content.
void writeRandom(const std::string& path, long long size, uint64_t seed)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(8192);
    // Spreads the seed over the word before the first shift round, so neighbouring seeds such as 1
    // and 2 start far apart.
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (long long done = 0; done < size;) {
        for (uint64_t& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        // A full block is 8192 × 8 = 65536 bytes. For 66560 bytes (65 KiB) the loop writes 65536,
        // then 1024 taken from a freshly drawn block.
        const long long piece = std::min<long long>(size - done, static_cast<long long>(block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), piece);
        done += piece;
    }
}

// Sums the sizes of dir/name for every name, or returns -1 as soon as one is missing. Comparing
// with the expected total therefore catches absent files as well as short ones.
long long treeBytes(const std::string& dir, const std::vector<std::string>& names)
{
    long long total = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (::stat((dir + "/" + name).c_str(), &st) != 0) {
            return -1;
        }
        total += st.st_size;
    }
    return total;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads arguments as key/value pairs, and an unknown key fails. A lone trailing argument is
// skipped because the loop needs i + 1 < argc. atoi turns a non-number into 0, which the checks
// reject except for --small, where 0 objects is allowed.
bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--auth-env") {
            o.authEnv = value;
        } else if (key == "--upload") {
            o.upload = value;
        } else if (key == "--work") {
            o.work = value;
        } else if (key == "--small") {
            o.small = std::atoi(value.c_str());
        } else if (key == "--small-kib") {
            o.smallKib = std::atoi(value.c_str());
        } else if (key == "--large-mib") {
            o.largeMib = std::atoi(value.c_str());
        } else {
            return false;
        }
    }
    return !o.authEnv.empty() && !o.upload.empty() && !o.work.empty() && o.small >= 0 && o.smallKib > 0 &&
           o.largeMib > 100;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        fprintf(stderr,
                "usage: openstack_bench --auth-env FILE --upload SCRIPT --work DIR [--small N] "
                "[--small-kib K] [--large-mib M above 100]\n");
        return 2;
    }
    std::map<std::string, std::string> st = readExportLines(o.authEnv);
    // operator[] inserts an empty ST_AUTH when the file lacks it, so a missing line and an empty
    // value both stop here.
    if (st["ST_AUTH"].empty()) {
        fprintf(stderr, "no ST_AUTH in %s\n", o.authEnv.c_str());
        return 2;
    }
    // Each shell command gets these settings through an "env K='v' ..." prefix, without changing
    // this process's environment.
    std::string env = "env";
    for (const auto& kv : st) {
        env += " " + kv.first + "=" + shellQuoted(kv.second);
    }

    // The objects: <id>/small-NNNN.1 and <id>/large.1.
    const std::string id = "bench-" + std::to_string(getpid());
    // The process id in the name keeps concurrent runs apart. mkdir results are ignored, so an
    // existing directory is simply reused.
    const std::string data = o.work + "/" + id;
    mkdir(o.work.c_str(), 0700);
    mkdir(data.c_str(), 0700);
    std::vector<std::string> names;
    for (int i = 0; i < o.small; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "small-%04d", i);
        names.push_back(name);
        writeRandom(data + "/" + name, static_cast<long long>(o.smallKib) * 1024, static_cast<uint64_t>(i + 1));
    }
    names.push_back("large");
    // Shifting by 20 converts MiB to bytes: 150 becomes 157286400.
    writeRandom(data + "/large", static_cast<long long>(o.largeMib) << 20, 7);
    const long long total = treeBytes(data, names);
    printf("objects: %d x %d KiB + 1 x %d MiB (a segmented large object), %.1f MiB in all\n", o.small, o.smallKib,
           o.largeMib, static_cast<double>(total) / 1048576.0);
    if (runShell(env + " " + OVRE_BENCH_PYTHON + " " + shellQuoted(o.upload) + " " + shellQuoted(data) + " > /dev/null") != 0) {
        fprintf(stderr, "upload failed\n");
        return 1;
    }

    // Pairs a remote name (with the ".1" suffix) with a local path; it is refilled in every round.
    std::list<std::pair<std::string, std::string>> pairs;
    std::string swiftNames;
    for (const std::string& name : names) {
        swiftNames += " " + shellQuoted(id + "/" + name + ".1");
    }

    Json::Value options(Json::objectValue);
    const std::string user = st["ST_USER"];
    // ST_USER "tenant:name" is split at the colon. Without a colon, find gives npos: substr(0,
    // npos) is the whole string and npos + 1 wraps to 0, so both fields get the whole value.
    options["remote_tenant_id"] = user.substr(0, user.find(':'));
    options["remote_key"] = user.substr(user.find(':') + 1);
    options["remote_url"] = st["ST_AUTH"];
    // With no connection retries, a failure shows up in the round it happens.
    options["retry_connect_times"] = 0;
    const std::string requestLog = o.work + "/requests.log";
    // Set in this process's environment so the helpers started later inherit it. Each line it gets
    // is a request kind, then a space, then an object name (possibly empty).
    setenv("BENCH_REQUEST_LOG", requestLog.c_str(), 1);

    int failures = 0;
    std::map<std::string, double> perObject;
    printf(
        "MiB/s of ours with helpers up (warm) and counting their start (cold), of swift download;\n"
        "ratios ours / swift (above 1: ours is faster); seconds to start the helpers\n");
    printf("%-8s %10s %10s %10s %10s %10s %9s\n", "clients", "warm", "cold", "swift", "warm/swift", "cold/swift",
           "start s");
    for (const unsigned clients : {1u, 2u, 4u, 8u}) {
        const std::string swiftOut = o.work + "/out-swift";
        // Clears output from an earlier round, so the size check below sees only this download.
        runShell("rm -rf " + shellQuoted(swiftOut));
        auto start = std::chrono::steady_clock::now();
        // One object alone goes to a named file (swift download refuses -D for it).
        const std::string where = names.size() == 1
                                      ? " -o " + shellQuoted(swiftOut + "/" + id + "/" + names.front() + ".1")
                                      : " -D " + shellQuoted(swiftOut);
        runShell("mkdir -p " + shellQuoted(swiftOut + "/" + id));
        const int swiftRc = runShell(env + " swift download -q " + kContainer + " --object-threads " +
                                     std::to_string(clients) + where + swiftNames);
        const double swiftSeconds = seconds(start);
        std::vector<std::string> swiftFiles;
        for (const std::string& name : names) {
            swiftFiles.push_back(id + "/" + name + ".1");
        }
        // The files are checked under id/name.1, the path swift download writes for each object
        // name.
        if (swiftRc != 0 || treeBytes(swiftOut, swiftFiles) != total) {
            fprintf(stderr, "swift download with %u threads failed\n", clients);
            ++failures;
        }
        runShell("rm -rf " + shellQuoted(swiftOut));

        const std::string ours = o.work + "/out-ours";
        runShell("rm -rf " + shellQuoted(ours));
        mkdir(ours.c_str(), 0700);
        pairs.clear();
        for (const std::string& name : names) {
            pairs.emplace_back(name + ".1", ours + "/" + name);
        }
        // A fresh repository and agent in every round make the helpers start anew, so their start
        // time can be measured for each client count.
        Repository repo;
        repo.loadFromJsonString(Json::FastWriter().write(options));
        repo.setOption("remote_secret", st["ST_KEY"], true);
        BenchAgent agent(repo);
        agent.setTargetId(id);
        Task task;
        // The client count reaches the agent only through this task option.
        task.loadFromJsonString("{\"trans_client_num\": " + std::to_string(clients) + "}");
        agent.setTransferOption(task);
        // Helpers start once per agent and stay for its later operations:
        // their start (about a second each, one after the other) is timed apart.
        start = std::chrono::steady_clock::now();
        // A failed start ends the whole run with 1, skipping the remaining rounds and the object
        // removal.
        if (!agent.checkAndCreateClient(clients)) {
            fprintf(stderr, "helpers did not start: error %d\n", static_cast<int>(getError()));
            return 1;
        }
        const double startSeconds = seconds(start);
        // Removing the log leaves only this round's download in it; the round after the helper
        // start is the one counted.
        unlink(requestLog.c_str());
        std::list<FileInfo> infos;
        start = std::chrono::steady_clock::now();
        const bool ok = agent.recvFileList(pairs, nullptr, infos);
        const double ourSeconds = seconds(start);
        // Our files are checked by bare name, because each pair maps name.1 to ours/name.
        if (!ok || treeBytes(ours, names) != total) {
            fprintf(stderr, "our download with %u clients failed: error %d\n", clients, static_cast<int>(getError()));
            ++failures;
        }
        runShell("rm -rf " + shellQuoted(ours));

        const double mib = static_cast<double>(total) / 1048576.0;
        // Warm is MiB over download seconds, and cold adds the helper start time. The ratio
        // swiftSeconds / ourSeconds equals warm / swift: 100 MiB in 2 s against 4 s gives 50 and
        // 25 MiB/s, ratio 2.00.
        printf("%-8u %10.1f %10.1f %10.1f %10.2f %10.2f %9.1f\n", clients, mib / ourSeconds,
               mib / (ourSeconds + startSeconds), mib / swiftSeconds, swiftSeconds / ourSeconds,
               swiftSeconds / (ourSeconds + startSeconds), startSeconds);

        // Only the 8-client round's log is tallied.
        if (clients == 8u) {
            std::ifstream in(requestLog);
            std::string fn;
            std::string name;
            std::map<std::string, int> small;
            std::map<std::string, int> large;
            std::map<std::string, int> other;
            const std::string largeName = id + "/large.1";
            // `>>` reads the kind, getline takes the rest, and substr(1) drops the separating
            // space. The large object's name goes to `large`, an empty name to `other`, and
            // everything else to `small`.
            while (in >> fn) {
                std::getline(in, name);
                name = name.empty() ? name : name.substr(1);
                (name == largeName ? large : name.empty() ? other : small)[fn]++;
            }
            printf("requests of the agent (8 clients):\n");
            for (const auto& kv : small) {
                // Guards the division when there are no small objects.
                printf("  %-12s %.2f per small object\n", kv.first.c_str(),
                       o.small ? static_cast<double>(kv.second) / o.small : 0.0);
            }
            for (const auto& kv : large) {
                printf("  %-12s %d for the large object\n", kv.first.c_str(), kv.second);
            }
            for (const auto& kv : other) {
                printf("  %-12s %d in the whole run (not about one object)\n", kv.first.c_str(), kv.second);
            }
        }
    }

    // Lists every object under "<id>/" in the container, with the full listing, and deletes each
    // one.
    const std::string drop =
        "from swiftclient import client as c; import os; "
        "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
        "key=os.environ['ST_KEY']); "
        "[k.delete_object('" +
        std::string(kContainer) + "', o['name']) for o in k.get_container('" + kContainer + "', prefix='" + id +
        "/', full_listing=True)[1]]";
    runShell(env + " " + OVRE_BENCH_PYTHON + " -c " + shellQuoted(drop));
    // Removes the local copies only after the remote objects have been dropped.
    runShell("rm -rf " + shellQuoted(data));
    // Exits 1 if any size or download check failed in any round, even though every round still
    // ran.
    return failures == 0 ? 0 : 1;
}
