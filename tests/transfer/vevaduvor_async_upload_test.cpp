// The cloud agent's asynchronous uploads against the scripted fake helper:
// the pool grows by the extra helpers and shrinks back, one upload runs per
// free helper, and the caller's own wait loop drives each to its record.

#include <poll.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backup/task.h"
#include "base/error_code.h"
#include "fake_helper.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "upload_agent.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;
using TransferTest::makeFile;
using TransferTest::UploadAgent;

namespace {

Json::Value parse(const std::string& text)
{
    Json::Value v;
    // A parse failure fails the test but still returns whatever the reader produced, so later
    // checks report their own mismatch.
    EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
    return v;
}

Repository asyncRepo(int retries)
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = retries;
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", "testing", true);
    return repo;
}

Task taskWith(int clients, int limit)
{
    Json::Value o(Json::objectValue);
    o["trans_client_num"] = clients;
    o["trans_bwlimit"] = limit;
    Task task;
    task.loadFromJsonString(Json::FastWriter().write(o));
    return task;
}

// The caller's loop: waits on the descriptors and hands each readable one to
// the agent until every started upload is done; false at the first failure.
bool driveUntilDone(UploadAgent& agent, std::vector<int> fds, std::map<int, FileInfo>& records)
{
    // Rebuilds the poll set each round because finished descriptors are removed from fds.
    while (!fds.empty()) {
        std::vector<pollfd> set;
        for (const int fd : fds) {
            set.push_back({fd, POLLIN, 0});
        }
        // A 10-second poll that times out or fails ends the drive as a test failure rather than
        // hanging.
        if (poll(set.data(), set.size(), 10000) <= 0) {
            ADD_FAILURE() << "no helper answered";
            return false;
        }
        for (const pollfd& p : set) {
            if (p.revents == 0) {
                continue;
            }
            bool done = false;
            // operator[] gives a default FileInfo per descriptor, which sendFileAsyncCB fills in
            // when the upload completes.
            FileInfo& info = records[p.fd];
            if (!agent.sendFileAsyncCB(p.fd, done, info)) {
                return false;
            }
            if (done) {
                // The descriptor is known to be in fds because the poll set was built from it.
                fds.erase(std::find(fds.begin(), fds.end(), p.fd));
            }
        }
    }
    return true;
}

// One scripted conversation of three replies: progress with a segment size, a finished object
// whose Properties give the size 9 and ETag "tag", then overall completion.
const char* kOneObject = R"({"replies":[[
    {"success":true,"object_complete":false,"complete":false,"segment_size":4},
    {"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":false,
     "Properties":{"ContentLength":9,"ETag":"tag","LastModified":1700000003}},
    {"success":true,"complete":true}]]})";

}  // namespace

TEST(CloudAsyncUpload, PoolGrowsRunsOneUploadPerHelperAndShrinks)
{
    TestSupport::TempDir dir;
    FakeHelper fake(parse(kOneObject));
    UploadAgent agent(asyncRepo(0));
    agent.setTargetId("T1");
    ASSERT_TRUE(agent.setTransferOption(taskWith(2, 3)));
    std::list<int> fdList;
    // Two base clients plus three extra helpers, so the pool holds five and fdList gets one
    // descriptor per extra helper.
    ASSERT_TRUE(agent.sendFileAsyncStart(3, fdList)) << getError();
    EXPECT_EQ(fdList.size(), 3u);
    EXPECT_EQ(agent.getPoolSize(), 5u);
    // Three helpers share a limit of 3: one each.
    const std::vector<Json::Value> starts = fake.starts();
    ASSERT_EQ(starts.size(), 3u);
    for (const Json::Value& s : starts) {
        // A limit of 3 split over three helpers gives each helper a send speed of 1.
        EXPECT_EQ(s["env"]["MAX_SEND_SPEED"].asString(), "1");
    }

    std::vector<int> running;
    std::map<int, long long> progress;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "file" + std::to_string(i);
        makeFile(dir.path() + "/" + name, 9);
        int fd = -1;
        ASSERT_TRUE(agent.sendFileAsync(
            dir.path() + "/" + name, "up/" + name,
            [&progress, i](long long n) {
                progress[i] += n;
                return true;
            },
            false, fd))
            << getError();
        // Each upload runs on one of the descriptors handed out at start.
        EXPECT_NE(std::find(fdList.begin(), fdList.end(), fd), fdList.end());
        running.push_back(fd);
    }
    bool hasFree = true;
    bool hasUsed = false;
    // After three uploads every extra helper is busy, so there is no free helper and at least one
    // used one.
    EXPECT_TRUE(agent.getFileAsyncStatus(hasFree, hasUsed));
    EXPECT_FALSE(hasFree);
    EXPECT_TRUE(hasUsed);
    {
        const TestSupport::LogTail log;
        int fd = -1;
        // A fourth upload finds no free helper and is refused with an "add sendJob failed" log
        // line.
        EXPECT_FALSE(agent.sendFileAsync(dir.path() + "/file0", "up/again", nullptr, false, fd));
        EXPECT_TRUE(log.has("add sendJob failed")) << log.mine();
    }

    std::map<int, FileInfo> records;
    ASSERT_TRUE(driveUntilDone(agent, running, records)) << getError();
    std::vector<std::string> names;
    for (const auto& r : records) {
        names.push_back(r.second.getRpath());
        // Each record takes its size from ContentLength and its checksum from the ETag.
        EXPECT_EQ(r.second.getSize(), 9);
        EXPECT_TRUE(r.second.isRegType());
        EXPECT_EQ(r.second.getChecksum(), "tag");
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"up/file0", "up/file1", "up/file2"}));
    for (int i = 0; i < 3; ++i) {
        // The progress callback's increments add up to the file's full 9 bytes.
        EXPECT_EQ(progress[i], 9) << i;
    }
    EXPECT_TRUE(agent.getFileAsyncStatus(hasFree, hasUsed));
    EXPECT_TRUE(hasFree);
    EXPECT_FALSE(hasUsed);

    ASSERT_TRUE(agent.sendFileAsyncFinish());
    // Finishing drops the three extra helpers and leaves the two base clients.
    EXPECT_EQ(agent.getPoolSize(), 2u);
    // Every request sent was a single-file putLargeOrObjects with one upload thread.
    for (const Json::Value& r : fake.requests()) {
        EXPECT_EQ(r["fn"].asString(), "putLargeOrObjects");
        EXPECT_EQ(r["uploadThreadNum"].asInt(), 1);
        EXPECT_EQ(r["fileList"].size(), 1u);
    }
}

TEST(CloudAsyncUpload, BrokenPipeRestartsTheUploadOnItsHelper)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 9);
    // The extra helper fails once; helper 0 takes the new log-in.
    FakeHelper fake(parse(
        R"({"by_fn":{"getAuth":{"otherwise":[{"success":true}]},"getAuthInfo":{"otherwise":[{"success":true}]}},"replies":[
        [{"success":false,"error_code":408,"error_message":"Broken pipe"}],
        [{"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":false},
         {"success":true,"complete":true}]]})"));
    UploadAgent agent(asyncRepo(10));
    // One base client and no send limit, with up to 10 connect retries.
    ASSERT_TRUE(agent.setTransferOption(taskWith(1, 0)));
    // Swaps the pool for two quick clients, so the resend after the broken pipe happens without a
    // wait.
    agent.useQuickClients(2);
    std::list<int> fdList;
    ASSERT_TRUE(agent.sendFileAsyncStart(1, fdList)) << getError();
    int fd = -1;
    ASSERT_TRUE(agent.sendFileAsync(dir.path() + "/f", "f", nullptr, false, fd)) << getError();
    // Preset to true so the check below shows the callback wrote false: the 408 reply leads to a
    // restart, not a failure.
    bool done = true;
    FileInfo info;
    ASSERT_TRUE(agent.sendFileAsyncCB(fd, done, info)) << getError();
    EXPECT_FALSE(done);
    std::map<int, FileInfo> records;
    ASSERT_TRUE(driveUntilDone(agent, {fd}, records)) << getError();
    EXPECT_EQ(records[fd].getRpath(), "f");
    std::vector<std::string> sent;
    for (const Json::Value& r : fake.requests()) {
        sent.push_back(r["fn"].asString());
    }
    // Helper 1's first request and its resend; helper 0's log-in.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "putLargeOrObjects"), 2);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "getAuth"), 1);
    EXPECT_TRUE(agent.sendFileAsyncFinish());
}

TEST(CloudAsyncUpload, RefusalsAndFailures)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 2);
    FakeHelper fake(parse(R"({"replies":[[{"success":false,"error_code":507,"error_message":"full"}]]})"));
    UploadAgent agent(asyncRepo(0));
    ASSERT_TRUE(agent.setTransferOption(taskWith(1, 0)));
    // The preset 42 shows how the list is filled. After a refused start and a good start of one
    // helper, the list holds one entry, not two.
    std::list<int> fdList{42};
    // Starting zero extra helpers is refused with ERR_INVALID_PARAM.
    EXPECT_FALSE(agent.sendFileAsyncStart(0, fdList));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    ASSERT_TRUE(agent.sendFileAsyncStart(1, fdList));
    ASSERT_EQ(fdList.size(), 1u);
    int fd = -1;
    // A directory is not a regular file. An empty remote path is rejected as a bad parameter
    // before any helper is used.
    EXPECT_FALSE(agent.sendFileAsync(dir.path(), "d", nullptr, false, fd));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_REGULAR);
    EXPECT_FALSE(agent.sendFileAsync(dir.path() + "/f", "", nullptr, false, fd));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    bool done = false;
    FileInfo info;
    EXPECT_FALSE(agent.sendFileAsyncCB(fdList.front(), done, info));  // nothing runs on it yet
    ASSERT_TRUE(agent.sendFileAsync(dir.path() + "/f", "f", nullptr, false, fd));
    const TestSupport::LogTail log;
    // The 507 reply maps to ERR_QUOTA, and the failure is logged with the descriptor it came from.
    EXPECT_FALSE(agent.sendFileAsyncCB(fd, done, info));
    EXPECT_EQ(getError(), ERR_QUOTA);
    EXPECT_TRUE(log.has("check progress by fd [" + std::to_string(fd) + "] failed, error = [2002]")) << log.mine();
    // The failed upload freed its helper.
    bool hasFree = false;
    bool hasUsed = true;
    agent.getFileAsyncStatus(hasFree, hasUsed);
    EXPECT_TRUE(hasFree);
    EXPECT_FALSE(hasUsed);
    EXPECT_TRUE(agent.sendFileAsyncFinish());
    // After finishing, only the single base client from taskWith(1, 0) remains.
    EXPECT_EQ(agent.getPoolSize(), 1u);
}
