// Browsing a big folder: a writer-made version whose folder holds 100,000
// entries, the first page of 1000 sorted by name, by size, and filtered by a
// keyword, and the whole folder by name (what each page of an encrypted
// target lists, to sort it by the plain names), each timed from opening the
// version's database to the listed page.
//
// Baseline, measured in the same run on the same file: the page's plain
// SELECT and the COUNT run by the sqlite3 command (its own ".timer" figure,
// its rows printed nowhere, and the whole process); what the browser does
// beyond them, such as marking a name listed twice, counts against it. Peak
// memory is the high-water resident size (VmHWM) of a freshly executed
// process that only browses pages, for the big folder and for a folder of
// 1,000 entries.
//
//   filelist_bench [entries]            run everything, print the report
//   filelist_bench --child REPO TARGET  (internal) browse and print timings

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ovrededup/image/version_browser.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace {

const int kVersion = 1;
const int kRepeats = 7;
const int64_t kPage = 1000;
const char kShare[] = "docs";
const char kFolder[] = "big";
const char kKeyword[] = "e0001";

struct Query {
    const char* name;
    ORDER_INFO order;
    FILTER_INFO filter;
    double goal;  // the most the first page may take, in sqlite3 statement times
    int64_t limit = kPage;
};

std::vector<Query> queries()
{
    std::vector<Query> out(4);
    out[0].name = "by name";
    out[0].order.setFieldName(ORDER_INFO::FIELD_NAME);
    out[0].order.setAscendingOrder(true);
    out[0].goal = 1.5;
    out[1].name = "by size";
    out[1].order.setFieldName(ORDER_INFO::FIELD_SIZE);
    out[1].order.setAscendingOrder(false);
    out[1].goal = 1.5;
    out[2].name = "keyword";
    out[2].order.setFieldName(ORDER_INFO::FIELD_NAME);
    out[2].order.setAscendingOrder(true);
    out[2].filter.setNameIncludePatternList({kKeyword});
    out[2].goal = 3.0;
    out[3].name = "whole";
    out[3].order.setFieldName(ORDER_INFO::FIELD_NAME);
    out[3].order.setAscendingOrder(true);
    out[3].limit = -1;
    out[3].goal = 1.5;
    return out;
}

using bench::median;
using bench::nowMs;

// The peak of this process's own memory so far: exec started it afresh,
// while the rusage of a child would still count the writer's pages at fork.
void printPeak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            printf("peak|%ld|\n", atol(line.c_str() + 6));
        }
    }
}

// The child: browse only, so that its peak memory is the browser's.
int runChild(const std::string& repo, const std::string& target)
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo(kShare);
    for (const Query& q : queries()) {
        // The memory goal is a page's: the whole folder's rows come after.
        if (q.limit < 0) {
            printPeak();
        }
        PAGING_INFO paging;
        paging.setLimit(q.limit);
        std::vector<double> times;
        int64_t total = 0;
        size_t rows = 0;
        for (int i = 0; i < kRepeats; ++i) {
            const double start = nowMs();
            VersionBrowser browser;
            std::list<BROWSE_INFO> page;
            if (browser.init(repo, target, kVersion) != 0 ||
                browser.FileInfoGet(db, kFolder, q.order, q.filter, paging, page, total) != 0) {
                fprintf(stderr, "browse failed: %s\n", q.name);
                return 1;
            }
            times.push_back(nowMs() - start);
            rows = page.size();
        }
        printf("%s|%.3f|%zu|%lld\n", q.name, median(times), rows, static_cast<long long>(total));
    }
    return 0;
}

struct ChildResult {
    std::vector<double> ms;
    std::vector<std::string> detail;
    long maxRssKiB = 0;
};

ChildResult spawnChild(const std::string& self, const std::string& repo, const std::string& target)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        perror("pipe");
        exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        close(pipeFd[1]);
        execl(self.c_str(), self.c_str(), "--child", repo.c_str(), target.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFd[1]);
    std::string out = TestSupport::readToEnd(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "child failed\n");
        exit(1);
    }
    ChildResult result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t a = line.find('|');
        const size_t b = line.find('|', a + 1);
        const std::string value = line.substr(a + 1, b - a - 1);
        if (line.compare(0, a, "peak") == 0) {
            result.maxRssKiB = atol(value.c_str());
            continue;
        }
        result.ms.push_back(atof(value.c_str()));
        result.detail.push_back(line.substr(b + 1));
    }
    return result;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The statements the browser runs for a query, as sqlite3 input.
std::string sqlFor(const Query& q)
{
    ParentIdCache cache;
    ImgNameId id;
    getNameId(kFolder, id, cache);
    const std::string folder = "pname_id_v2 = X'" + hex(id.getString(NAME_ID_V2)) + "'";
    const std::string condition = FILTER_INFO::getSqlite3Condition(q.filter);
    // The whole folder, as its listing asks for it, without a LIMIT.
    const std::string range = q.limit < 0 ? "" : " LIMIT " + std::to_string(q.limit) + " OFFSET 0";
    return "SELECT file_name, mtime_sec, mtime_nsec, size, mode, ctime_sec, ctime_nsec FROM version_list WHERE " +
           folder + " AND " + condition + "  " + ORDER_INFO::getSqlite3Condition(q.order) + range +
           ";\nSELECT COUNT(*) FROM version_list WHERE " + folder + " AND " + condition + ";\n";
}

// sqlite3's own statement times (".timer") and the wall time of the process.
void sqliteFloor(const std::string& db, const std::string& sqlFile, double& statementMs, double& processMs)
{
    std::vector<double> statements;
    std::vector<double> processes;
    for (int i = 0; i < kRepeats; ++i) {
        const std::string command = "sqlite3 -readonly '" + db + "' < '" + sqlFile + "'";
        const double start = nowMs();
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) {
            perror("popen");
            exit(1);
        }
        double sum = 0;
        char line[4096];
        while (fgets(line, sizeof(line), p) != nullptr) {
            double real = 0;
            if (sscanf(line, "Run Time: real %lf", &real) == 1) {
                sum += real * 1000.0;
            }
        }
        if (pclose(p) != 0) {
            fprintf(stderr, "sqlite3 failed: is the sqlite3 command installed?\n");
            exit(1);
        }
        processes.push_back(nowMs() - start);
        statements.push_back(sum);
    }
    statementMs = median(statements);
    processMs = median(processes);
}

TestSupport::TargetLayout targetWith(const std::string& id, int entries)
{
    TestSupport::TargetLayout t;
    t.id = id;
    TestSupport::VersionLayout v;
    v.id = kVersion;
    std::vector<TestSupport::EntryLayout> list = {TestSupport::EntryLayout::folder(kFolder)};
    for (TestSupport::EntryLayout& e : TestSupport::manyEntries(kFolder, entries)) {
        list.push_back(std::move(e));
    }
    v.shares = {TestSupport::ShareLayout::make(kShare, std::move(list))};
    t.versions = {v};
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--child") {
        return runChild(argv[2], argv[3]);
    }
    setenv("OVRE_LOGFILE", "", 0);  // errors only, and none expected
    const int entries = argc > 1 ? atoi(argv[1]) : 100000;
    const std::string self = "/proc/self/exe";
    char selfPath[4096];
    const ssize_t len = readlink(self.c_str(), selfPath, sizeof(selfPath) - 1);
    if (len <= 0) {
        perror("readlink");
        return 1;
    }
    selfPath[len] = '\0';

    TestSupport::TempDir dir;
    TestSupport::ImageWriter writer(dir.path() + "/repo");
    const TestSupport::TargetLayout big = targetWith("big", entries);
    const TestSupport::TargetLayout small = targetWith("small", 1000);
    double start = nowMs();
    writer.writeTarget(big);
    writer.writeTarget(small);
    printf("wrote the images in %.0f ms\n", nowMs() - start);
    const std::string bigDb = writer.fileListPath(big, kShare, kVersion);

    // Warm the file into the page cache for both sides alike.
    TestSupport::readFileBytes(bigDb);
    const ChildResult ours = spawnChild(selfPath, writer.repoPath(), big.id);
    const ChildResult baseline = spawnChild(selfPath, writer.repoPath(), small.id);

    printf("\nfolder of %d entries, first page of %lld (median of %d runs, ms)\n", entries,
           static_cast<long long>(kPage), kRepeats);
    printf("%-9s %10s %14s %14s %10s %14s  %s\n", "query", "browser", "sqlite3 stmt", "sqlite3 proc", "x stmt",
           "x proc", "rows|total");
    bool timeOk = true;
    std::string timeGoal;
    const std::vector<Query> qs = queries();
    for (size_t i = 0; i < qs.size(); ++i) {
        const std::string sqlFile = dir.path() + "/query" + std::to_string(i) + ".sql";
        // The rows go nowhere: printing them is no part of the statement.
        TestSupport::writeFileBytes(sqlFile, ".timer on\n.output /dev/null\n" + sqlFor(qs[i]));
        double statementMs = 0;
        double processMs = 0;
        sqliteFloor(bigDb, sqlFile, statementMs, processMs);
        const double ratio = ours.ms[i] / statementMs;
        timeOk = timeOk && ratio <= qs[i].goal;
        char goal[64];
        snprintf(goal, sizeof(goal), "%s%s within %.1fx", timeGoal.empty() ? "" : ", ", qs[i].name, qs[i].goal);
        timeGoal += goal;
        printf("%-9s %10.2f %14.2f %14.2f %10.2f %14.2f  %s\n", qs[i].name, ours.ms[i], statementMs, processMs,
               ratio, ours.ms[i] / processMs, ours.detail[i].c_str());
    }
    const long diffKiB = ours.maxRssKiB - baseline.maxRssKiB;
    printf("\npeak resident memory of the browsing process: %ld KiB (%d entries), %ld KiB (1000 entries), "
           "difference %ld KiB\n",
           ours.maxRssKiB, entries, baseline.maxRssKiB, diffKiB);
    printf("goal, first page %s the sqlite3 statement time: %s\n", timeGoal.c_str(), timeOk ? "met" : "MISSED");
    printf("goal, peak memory within 10 MiB of the 1000-entry folder: %s\n", diffKiB <= 10240 ? "met" : "MISSED");
    return 0;
}
