// Restore benchmark. Subcommands, driven by scripts/bench-restore.sh:
//
//   restore_bench source DIR            DIR/big/big.bin (1 GiB, incompressible),
//                                       DIR/tree/ (20,000 files of 1 to 64 KiB,
//                                       half text-like, half random) and DIR/small/
//                                       (100,000 files of 1 KiB in one folder);
//                                       DIR/tree-v2/ and DIR/tree-v3/ (the tree with
//                                       a tenth of its files changed, and a further
//                                       tenth); for copies of one folder,
//                                       DIR/copy100k/ (f/: 100,000 files of 1 KiB;
//                                       g/: 10 files beside them) and DIR/copy5k/
//                                       (f/: 5,000 folders of one file each); only
//                                       the sets missing are made
//   restore_bench target SRC REPO KIND  a target of the folder SRC in REPO:
//                                       KIND "lz4" (plain, LZ4 buckets) or "enc"
//                                       (encrypted, LZ4 buckets); SRC may list
//                                       several folders joined by ":", one version
//                                       each, oldest first
//   restore_bench lost SHAPE ROWS REPO  a plain target whose list holds ROWS
//                                       rows no folder reaches in SHAPE
//                                       (lost_rows_target.h), for a copy of
//                                       the folder dir/sub
//   restore_bench restore REPO KIND DEST [VERSION [FOLDER]]  restores the whole
//                                       share of VERSION (default 1), or only its
//                                       FOLDER, into DEST in a child process; prints
//                                       "seconds peak_kib result cpu_seconds"
//
// Every chunk is verified on the way (length, decompressed length, MD5).

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lost_rows_target.h"
#include "ovrededup/session/local_restore_controller.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"

using namespace TestSupport;

namespace {

const char* const kShare = "share";

std::string textLike(uint32_t seed, size_t size)
{
    static const char* const words[] = {"restore ", "chunk ", "bucket ", "version ", "target ", "index ", "\n",
                                        "the ",     "of ",    "and ",    "2020 ",    "file ",   "data "};
    std::string out;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out += words[(x >> 16) % 13];
    }
    out.resize(size);
    return out;
}

// The tree's file i in version v: a tenth of the files change in version 2,
// another tenth in version 3, so that the last version's chunks lie in the
// buckets of all three.
std::string treeFileBytes(int i, int version)
{
    uint32_t seed = static_cast<uint32_t>(i);
    if ((version >= 2 && i % 10 == 3) || (version >= 3 && i % 10 == 7)) {
        seed += 1000003u * static_cast<uint32_t>(version);
    }
    const size_t size = 1024 + (static_cast<size_t>(i) * 7919u) % (63 * 1024);
    return (i % 2) ? deterministicBytes(seed, size) : textLike(seed, size);
}

// Writes `make(part)` into dir through dir.part, unless dir is there.
template <typename Make>
int makeOnce(const std::string& dir, Make make)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        return 0;
    }
    const std::string part = dir + ".part";
    makeDirs(part);
    make(part);
    return rename(part.c_str(), dir.c_str()) == 0 ? 0 : 1;
}

int makeTree(const std::string& dir, int version)
{
    return makeOnce(dir, [version](const std::string& part) {
        for (int i = 0; i < 20000; ++i) {
            const std::string folder = part + "/d" + std::to_string(i / 500);
            if (i % 500 == 0) {
                makeDirs(folder);
            }
            writeFileBytes(folder + "/f" + std::to_string(i), treeFileBytes(i, version));
        }
    });
}

std::string smallFileBytes(int i)
{
    return (i % 2) ? deterministicBytes(static_cast<uint32_t>(i), 1024) : textLike(static_cast<uint32_t>(i), 1024);
}

// The shapes of a copy of one folder: many files, many folders, and a few
// files in a list of many rows.
int makeFolderCopySources(const std::string& dir)
{
    const int files = makeOnce(dir + "/copy100k", [](const std::string& part) {
        makeDirs(part + "/f");
        for (int i = 0; i < 100000; ++i) {
            writeFileBytes(part + "/f/s" + std::to_string(i), smallFileBytes(i));
        }
        makeDirs(part + "/g");
        for (int i = 0; i < 10; ++i) {
            writeFileBytes(part + "/g/s" + std::to_string(i), smallFileBytes(i));
        }
    });
    const int folders = makeOnce(dir + "/copy5k", [](const std::string& part) {
        for (int i = 0; i < 5000; ++i) {
            const std::string folder = part + "/f/d" + std::to_string(i);
            makeDirs(folder);
            writeFileBytes(folder + "/s", smallFileBytes(i));
        }
    });
    return files != 0 || folders != 0 ? 1 : 0;
}

int makeSource(const std::string& dir)
{
    if (makeFolderCopySources(dir) != 0) {
        return 1;
    }
    const int small = makeOnce(dir + "/small", [](const std::string& part) {
        for (int i = 0; i < 100000; ++i) {
            writeFileBytes(part + "/s" + std::to_string(i), smallFileBytes(i));
        }
    });
    if (small != 0) {
        return 1;
    }
    struct stat st;
    for (int version = 2; version <= 3; ++version) {
        if (makeTree(dir + "/tree-v" + std::to_string(version), version) != 0) {
            return 1;
        }
    }
    if (::stat((dir + "/tree").c_str(), &st) == 0) {
        return 0;
    }
    makeDirs(dir + "/big");
    {
        FILE* f = fopen((dir + "/big/big.bin").c_str(), "wb");
        if (!f) {
            return 1;
        }
        for (uint32_t i = 0; i < 1024; ++i) {
            const std::string block = deterministicBytes(1000 + i, 1 << 20);
            fwrite(block.data(), 1, block.size(), f);
        }
        fclose(f);
    }
    return makeTree(dir + "/tree", 1);
}

TargetLayout targetOf(const std::string& kind)
{
    TargetLayout t;
    t.encrypted = kind == "enc";
    DataLayout data;
    data.compression = 1;
    data.recordLayout = false;
    t.data = data;
    return t;
}

int makeTarget(const std::string& sources, const std::string& repo, const std::string& kind)
{
    TargetLayout target = targetOf(kind);
    int id = 0;
    size_t start = 0;
    while (start <= sources.size()) {
        const size_t colon = sources.find(':', start);
        const size_t end = colon == std::string::npos ? sources.size() : colon;
        VersionLayout version;
        version.id = ++id;
        version.shares = {ImageWriter::shareFromTree(kShare, sources.substr(start, end - start))};
        target.versions.push_back(std::move(version));
        start = end + 1;
    }
    ImageWriter(repo).writeTarget(target);
    return 0;
}

int restoreOnce(const std::string& repo, const std::string& kind, const std::string& dest, int versionId,
                const std::string& folder)
{
    const TargetLayout t = targetOf(kind);
    Protocol::RestoreContext ctx;
    ctx.task.setTargetId(t.id);
    ctx.task.setDataEnc(t.encrypted);
    ctx.versionId = versionId;
    ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_ABS_PATH;
    ctx.repoInfo.path = repo;
    if (t.encrypted) {
        const TargetKeys keys = KeyWriter::keysFor(t);
        if (!ctx.restoreKey.init(t.uniKey, OVRE::Backup::KEY_WRAP_RSA, keys.privateKey)) {
            return 2;
        }
    }
    Protocol::RestoreParameter param;
    Protocol::RestorePathInfo entry;
    entry.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    entry.path.db.share = OVRE::Backup::ShareInfo(kShare);
    entry.path.relative_path = folder;
    entry.path.remotePath = std::string("/") + kShare;
    entry.destination = dest;
    entry.patterns = {"**"};
    param.paths = {entry};
    Protocol::LocalRestoreController controller;
    if (controller.PreRestore(ctx, nullptr)) {
        controller.Start(param);
    }
    controller.PostRestore();
    return static_cast<int>(controller.GetErr());
}

int timedRestore(const std::string& repo, const std::string& kind, const std::string& dest, int versionId,
                 const std::string& folder)
{
    makeDirs(dest);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(restoreOnce(repo, kind, dest, versionId, folder));
    }
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof(usage));
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    printf("%.3f %ld %d %.3f\n", seconds, usage.ru_maxrss, result, cpu);
    return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("OVRE_LOGFILE", "", 0);
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "source" && argc == 3) {
        return makeSource(argv[2]);
    }
    if (cmd == "target" && argc == 5) {
        return makeTarget(argv[2], argv[3], argv[4]);
    }
    if (cmd == "lost" && argc == 5) {
        return bench::makeLostRowsTarget(argv[2], atoi(argv[3]), argv[4]);
    }
    if (cmd == "restore" && argc >= 5 && argc <= 7) {
        return timedRestore(argv[2], argv[3], argv[4], argc >= 6 ? atoi(argv[5]) : 1, argc == 7 ? argv[6] : ".");
    }
    fprintf(
        stderr,
        "usage: %s source DIR | target SRC[:SRC...] REPO lz4|enc | lost SHAPE ROWS REPO | restore REPO lz4|enc DEST "
        "[VERSION [FOLDER]]\n",
        argv[0]);
    return 2;
}
