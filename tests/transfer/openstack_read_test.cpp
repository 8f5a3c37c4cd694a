// The agent's reads over the scripted fake helper: the faults and boundaries
// that a real store cannot be made to show (short files, objects vanishing
// between stat and download, a full disk, cancels, odd listing pages).

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "backup/task.h"
#include "base/error_code.h"
#include "fake_helper.h"
#include "fake_script.h"
#include "read_agent.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;
using TransferTest::parseJson;
using namespace TransferTest::FakeSteps;
using TransferTest::ReadAgent;
using TransferTest::readRepo;
using TransferTest::Script;

namespace {

// Segment size of a large object: the object of kSegment + 1 bytes is fetched in ranges, while the
// one of exactly kSegment bytes is fetched whole.
constexpr long long kSegment = 104857600;

// Connection options for readRepo; retries becomes retry_connect_times, which the tests pass as 0
// or 1.
Json::Value fakeOptions(int retries = 1)
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_secret"] = "testing";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = retries;
    return o;
}

// Entries of a local folder other than "." and ".."; a folder that cannot be opened gives an empty
// set, so the "nothing left" checks compare exact sets.
std::set<std::string> namesIn(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.insert(n);
            }
        }
        closedir(d);
    }
    return names;
}

// The agent's pool cut to `count` helpers.
void useClients(ReadAgent& agent, unsigned count)
{
    Task task;
    // trans_client_num sets the pool size; a failed ASSERT_TRUE returns only from this helper, not
    // from the calling test.
    task.loadFromJsonString("{\"trans_client_num\": " + std::to_string(count) + "}");
    ASSERT_TRUE(agent.setTransferOption(task));
}

// Returns -1 when stat fails, so a missing destination never equals any expected size, 0 included.
long long sizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

// Sizes 0, kSegment and kSegment + 1 straddle the limit: only the last is split, into the ranges
// 0-104857599 and 104857600-104857600.
TEST(OpenStackRead, SizesAroundTheSegmentSizeAndALargeObjectsRangesFetchedAgainOnAWrongSize)
{
    Script script;
    script.on("headObject", "T/empty", {}, head(0))
        .on("headObject", "T/exact", {}, head(kSegment))
        .on("headObject", "T/large", {}, head(kSegment + 1))
        .on("getObject", "T/exact", {}, whole(kSegment))
        // The first range each helper serves comes one byte short: each range
        // of the large object, fetched side by side, is fetched again alone.
        .on("getObject", "T/large", {steps({output("range", -1), kComplete})}, steps({output("range"), kComplete}));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");

    long long progressed = 0;
    int calls = 0;
    std::list<FileInfo> infos;
    ASSERT_TRUE(agent.recvFileList(
        {{"empty", dir.path() + "/empty"}, {"exact", dir.path() + "/exact"}, {"large", dir.path() + "/large"}},
        [&](long long n) {
            progressed += n;
            ++calls;
            return true;
        },
        infos))
        << getError();
    // All three destinations exist, the empty one made without any download.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"empty", "exact", "large"}));
    EXPECT_EQ(sizeOf(dir.path() + "/empty"), 0);
    EXPECT_EQ(sizeOf(dir.path() + "/exact"), kSegment);
    EXPECT_EQ(sizeOf(dir.path() + "/large"), kSegment + 1);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.back().getRpath(), "large");
    EXPECT_EQ(infos.back().getSize(), kSegment + 1);
    EXPECT_EQ(infos.back().getChecksum(), "etag-" + std::to_string(kSegment + 1));

    // Ranges as "start-end" strings, sorted because helpers run side by side in no fixed order;
    // each range appears twice, once for the short first attempt and once for its lone repeat.
    std::vector<std::string> ranges;
    for (const Json::Value& r : requestsOf(fake, "getObject")) {
        const std::string name = r["name"].asString();
        EXPECT_NE(name, "T/empty") << "an empty object is never fetched";
        if (name == "T/exact") {
            EXPECT_FALSE(r.isMember("RangeStart")) << r;
        } else {
            ranges.push_back(r["RangeStart"].asString() + "-" + r["RangeEnd"].asString());
        }
    }
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges,
              (std::vector<std::string>{"0-104857599", "0-104857599", "104857600-104857600", "104857600-104857600"}));
    // The two complete fetches add up to kSegment + (kSegment + 1) = 2 * kSegment + 1 bytes; GE
    // rather than EQ leaves room for progress reported by the short first attempts.
    EXPECT_GE(progressed, 2 * kSegment + 1);
}

TEST(OpenStackRead, FailuresBeforeAndDuringDownloadsLeaveNothing)
{
    // One object per fault: "gone" fails its stat with 404, "full" gets a reply with a local errno
    // and a no-space message, and "dies" writes 2 bytes and then exits with 3 mid-download.
    Script script;
    script.on("headObject", "T/a", {}, head(5))
        .on("headObject", "T/gone", {}, steps({failure(404, "Not Found")}))
        .on("headObject", "T/full", {}, head(5))
        .on("headObject", "T/dies", {}, head(5))
        .on("getObject", "T/a", {}, whole(5))
        .on("getObject", "T/full", {}, steps({parseJson(R"({"success": false, "error_code": 1, "local_errno": 28,
                                 "error_message": "cannot write: No space left on device"})")}))
        .on("getObject", "T/dies", {}, steps({output(2), parseJson(R"({"exit": 3})")}))
        .onFn("headObject", {}, steps({failure(404, "Not Found")}));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    // Connect retries off, so each fault fails on its first attempt.
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    // The only entry every case may leave behind; it is also the target of the "destination is a
    // folder" case.
    ASSERT_EQ(mkdir((dir.path() + "/folder").c_str(), 0700), 0);

    // In "destination is a folder" the first pair is valid, yet the case must fail with no request
    // sent, so the whole list's local paths are checked before any object is asked for.
    struct Case {
        const char* what;
        std::list<std::pair<std::string, std::string>> pairs;
        ErrorCode code;
    } cases[] = {
        {"empty list", {}, ERR_GENERAL},
        {"bad remote path", {{"/a", dir.path() + "/x"}}, ERR_INVALID_PARAM},
        {"local path with a trailing slash", {{"a", dir.path() + "/x/"}}, ERR_INVALID_PARAM},
        {"destination is a folder", {{"a", dir.path() + "/y"}, {"a", dir.path() + "/folder"}}, ERR_LOCAL_NOT_REGULAR},
        {"missing object", {{"gone", dir.path() + "/gone"}}, ERR_NOT_EXIST},
        {"missing destination folder", {{"a", dir.path() + "/no/such/folder/a"}}, ERR_LOCAL_NOT_EXIST},
        {"full disk", {{"full", dir.path() + "/full"}}, ERR_LOCAL_NO_SPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests so far, to show that the rejected cases add none.
        const size_t before = requestsOf(fake, "headObject").size() + requestsOf(fake, "getObject").size();
        std::list<FileInfo> infos;
        // Cleared so that a code left by an earlier case cannot pass the check.
        setError(ERR_NONE);
        EXPECT_FALSE(agent.recvFileList(c.pairs, nullptr, infos));
        EXPECT_EQ(getError(), c.code) << getErrorMsg();
        // No partial file or temporary survives a failure, only the folder made above.
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"folder"}));
        // Only the cases rejected on arguments or on local path type must send nothing; the other
        // three are not held to this.
        if (c.code == ERR_LOCAL_NOT_REGULAR || c.code == ERR_INVALID_PARAM || c.code == ERR_GENERAL) {
            EXPECT_EQ(requestsOf(fake, "headObject").size() + requestsOf(fake, "getObject").size(), before)
                << "no object is asked for";
        }
    }
    // A helper that dies mid-download: a failure with a code, nothing kept.
    FileInfo info;
    setError(ERR_NONE);
    // The helper's exit surfaces as some code other than ERR_NONE; which code is not pinned.
    EXPECT_FALSE(agent.recvFile("dies", dir.path() + "/dies", nullptr, info));
    EXPECT_NE(getError(), ERR_NONE);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"folder"}));
    // The next download starts a fresh helper and works.
    EXPECT_TRUE(agent.recvFile("a", dir.path() + "/a", nullptr, info)) << getError();
    EXPECT_EQ(sizeOf(dir.path() + "/a"), 5);
}

TEST(OpenStackRead, ShortFileRetriedUpToTheClientLimit)
{
    Script script;
    // Every download of "short" writes 9 of the 10 bytes its stat promised.
    script.on("headObject", "T/short", {}, head(10)).on("getObject", "T/short", {}, whole(9));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(1)));
    agent.setTargetId("T");
    FileInfo info;
    EXPECT_FALSE(agent.recvFile("short", dir.path() + "/short", nullptr, info));
    EXPECT_EQ(getError(), ERR_GENERAL);
    // Two attempts, both short; then the download fails with ERR_GENERAL and the short file is
    // deleted.
    EXPECT_EQ(requestsOf(fake, "getObject").size(), 2u);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(OpenStackRead, ProgressAddsUpToTheSizeAndTheRecordKeepsTheCallersPath)
{
    Script script;
    // The first attempt reports 6 bytes yet writes 5, so it is short and is repeated; the second
    // reports 3 then 8 and writes all 10.
    script.on("headObject", "T/p", {}, head(10))
        .on("getObject", "T/p",
            {steps({downloaded(6), output(5), kComplete}),
             steps({downloaded(3), downloaded(8), output(10), kComplete})});
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(1)));
    agent.setTargetId("T");
    long long sum = 0;
    // Built with the caller's own path, which recvFile must keep instead of "p".
    FileInfo info("caller/own/path");
    ASSERT_TRUE(agent.recvFile(
        "p", dir.path() + "/p",
        [&](long long n) {
            EXPECT_GT(n, 0);
            sum += n;
            return true;
        },
        info))
        << getError();
    // Across both attempts the callback only got positive amounts, and they total the object's
    // size, 10, whatever the attempts reported.
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(info.getRpath(), "caller/own/path");
    EXPECT_TRUE(info.isRegType());
    EXPECT_EQ(info.getSize(), 10);
    EXPECT_EQ(info.getMtime(), 1700000010);
    EXPECT_EQ(info.getChecksum(), "etag-10");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"p"}));
}

TEST(OpenStackRead, ObjectGoneBetweenStatAndDownloadNamesItInTheError)
{
    Script script;
    // Every stat succeeds at 5 bytes; only the download of b fails, with 404.
    script.onFn("headObject", {}, head(5))
        .on("getObject", "T/b", {}, steps({failure(404, "Not Found")}))
        .onFn("getObject", {}, whole(5));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    std::list<FileInfo> infos;
    EXPECT_FALSE(agent.recvFileList({{"a", dir.path() + "/a"}, {"b", dir.path() + "/b"}, {"c", dir.path() + "/c"}},
                                    nullptr, infos));
    // A 404 on download, after the stat found the object, gives ERR_LIST_FILE_NOT_EXIST rather
    // than the ERR_NOT_EXIST of a failed stat; the error path carries the target prefix.
    EXPECT_EQ(getError(), ERR_LIST_FILE_NOT_EXIST);
    EXPECT_EQ(getErrorPath(), "T/b");
    // Whatever finished stays; the missing one and every temporary are gone.
    for (const std::string& name : namesIn(dir.path())) {
        EXPECT_TRUE(name == "a" || name == "c") << name;
    }
}

TEST(OpenStackRead, APartFileGoneBeforeItsLastReplyIsALocalErrorWithItsPath)
{
    // The helper wrote the object; then its part file, or the folder of the
    // download, was removed on this side before the reply that completes it.
    const struct {
        const char* removed;
        const char* name;
    } cases[] = {{"output", "part"}, {"folder", "folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        Script script;
        script.onFn("headObject", {}, head(5))
            .onFn("getObject", {},
                  steps({output(5), parseJson(std::string(R"({"remove": ")") + c.removed + "\"}"), kComplete}));
        FakeHelper fake(script.json());
        TestSupport::TempDir dir;
        // The download goes into its own subfolder, so the "folder" case can remove it while the
        // temporary folder stays.
        const std::string folder = dir.path() + "/cache";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ReadAgent agent(readRepo(fakeOptions(0)));
        agent.setTargetId("T");
        FileInfo info;
        setError(ERR_NONE);
        EXPECT_FALSE(agent.recvFile(c.name, folder + "/" + c.name, nullptr, info));
        // Both removals report ERR_LOCAL_NOT_EXIST with the destination path, and the single
        // getObject shows that a local failure is not retried.
        EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
        EXPECT_EQ(getErrorPath(), folder + "/" + c.name);
        EXPECT_EQ(requestsOf(fake, "getObject").size(), 1u) << "a local failure is not asked for again";
    }
}

TEST(OpenStackRead, CancelMidDownloadEndsWithinASecondAndLeavesNothing)
{
    // 200 progress replies 0.05 s apart put about 10 s before the output, so ending within a
    // second shows the cancel cut the download short.
    Json::Value slow(Json::arrayValue);
    for (int i = 1; i <= 200; ++i) {
        slow.append(downloaded(i));
        slow.append(parseJson(R"({"sleep": 0.05})"));
    }
    slow.append(output(1000));
    slow.append(kComplete);
    Script script;
    script.onFn("headObject", {}, head(1000)).onFn("getObject", {}, slow);
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    // Written by the progress callback and read by the cancel hook.
    std::atomic<bool> cancelled{false};
    ASSERT_TRUE(agent.setCancelHook([&] { return cancelled.load(); }));
    // Set at the first progress call; if none comes, it keeps the clock's epoch and the timing
    // check below fails.
    std::chrono::steady_clock::time_point cancelAt;
    std::list<FileInfo> infos;
    const bool ok = agent.recvFileList(
        {{"a", dir.path() + "/a"}, {"b", dir.path() + "/b"}},
        [&](long long) {
            if (!cancelled) {
                cancelAt = std::chrono::steady_clock::now();
                cancelled = true;
            }
            return true;
        },
        infos);
    const auto took = std::chrono::steady_clock::now() - cancelAt;
    EXPECT_FALSE(ok);
    EXPECT_EQ(getError(), ERR_CANCEL);
    // Under 1000 ms from raising the flag to recvFileList returning, for downloads that would
    // otherwise take about 10 s.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
    // Neither a nor b, nor any temporary, remains.
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(OpenStackRead, EachObjectIsFetchedRightAfterItsOwnStat)
{
    Script script;
    script.onFn("headObject", {}, head(5)).onFn("getObject", {}, whole(5));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    // One helper, so all requests come out as a single sequence.
    useClients(agent, 1);
    std::list<FileInfo> infos;
    ASSERT_TRUE(agent.recvFileList({{"a", dir.path() + "/a"}, {"b", dir.path() + "/b"}, {"c", dir.path() + "/c"}},
                                   nullptr, infos))
        << getError();
    // One helper: each download goes out as soon as its stat is in, not
    // once the whole list's stats are.
    std::vector<std::string> order;
    // getAuthInfo requests are left out, so only the order of stats and downloads is compared.
    for (const Json::Value& request : fake.requests()) {
        if (request["fn"].asString() != "getAuthInfo") {
            order.push_back(request["fn"].asString() + " " + request["name"].asString());
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"headObject T/a", "getObject T/a", "headObject T/b", "getObject T/b",
                                               "headObject T/c", "getObject T/c"}));
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.front().getRelativePath(), "a");
    EXPECT_EQ(infos.back().getSize(), 5);
}

TEST(OpenStackRead, ADownloadDoesNotWaitForHelpersStillStarting)
{
    TestSupport::TempDir dir;
    const std::string flag = dir.path() + "/flag";
    Script script;
    script.onFn("headObject", {}, head(5)).onFn("getObject", {}, whole(5));
    Json::Value json = script.json();
    // Every helper but the first holds its start until the flag exists: a
    // download that waited for them would find them failed to start.
    json["hold_after_starts"] = 1;
    json["hold_until"] = flag;
    FakeHelper fake(json);
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    useClients(agent, 3);
    // Starts one helper ahead, then waits up to 3000 × 10 ms for the fake to record its start.
    startHelpersAhead(agent, 1);
    for (int i = 0; i < 3000 && fake.starts().empty(); ++i) {
        usleep(10000);
    }
    // Exactly one helper is up; the rest are held until the flag exists.
    ASSERT_EQ(fake.starts().size(), 1u);
    // Asks for three while two are held, so the list must run on the one that is up.
    startHelpersAhead(agent, 3);
    std::list<FileInfo> infos;
    EXPECT_TRUE(agent.recvFileList({{"a", dir.path() + "/a"}, {"b", dir.path() + "/b"}, {"c", dir.path() + "/c"}},
                                   nullptr, infos))
        << getError();
    EXPECT_EQ(sizeOf(dir.path() + "/c"), 5);
    // All three downloads went out, each through a helper that was up.
    EXPECT_EQ(requestsOf(fake, "getObject").size(), 3u);
    // Once up, they are taken in.
    std::ofstream(flag).put('\n');
    // With the flag written, the held helpers finish starting and the pool reaches 3.
    EXPECT_TRUE(agent.checkAndCreateClient(3u)) << getError();
}

TEST(OpenStackRead, ALargeObjectsRangesAreFetchedSideBySide)
{
    Script script;
    // Each range waits until both are asked for: one after the other, the
    // first would wait in vain and fail.
    script.on("headObject", "T/large", {}, head(kSegment + 1))
        .on("getObject", "T/large", {}, steps({parseJson(R"({"together": 2})"), output("range"), kComplete}))
        .on("headObject", "T/small", {}, head(5))
        .on("getObject", "T/small", {}, whole(5));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions(0)));
    agent.setTargetId("T");
    // Two helpers, so both ranges of "large" can be in flight at once, as "together" demands.
    useClients(agent, 2);
    // A list of two has two helpers: the small object's is free again soon.
    std::list<FileInfo> infos;
    ASSERT_TRUE(
        agent.recvFileList({{"large", dir.path() + "/large"}, {"small", dir.path() + "/small"}}, nullptr, infos))
        << getError();
    // kSegment + 1 bytes: both ranges came back and were joined.
    EXPECT_EQ(sizeOf(dir.path() + "/large"), kSegment + 1);
    // The parts are joined: nothing but the destinations is left.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"large", "small"}));
}
