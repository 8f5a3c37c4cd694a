// Uploads, removal, folders and account calls of the object-storage agent
// against the scripted fake helper: the failures, retries and cancels that a
// real Swift does not give on demand. The real road is real_swift tests'.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "fake_helper.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;

namespace {

// Drives the agent's upload, removal, folder and account calls against FakeHelper, which answers
// each request from a script and records the requests and the helper starts. WriteAgent swaps in
// clients that resend without pausing, fixes the target id to T, and routes sendFile and
// sendDirRecursive to the generic OpenStack versions. repoWith builds the repository with a chosen
// retry count. script() queues replies in request order and answers auth refreshes outside that
// queue, and requestsOf and fnsOf filter those refreshes back out, so each case compares exactly
// the requests its operation sent. kSegment is the largest size that goes up as a single object.
constexpr long long kSegment = 104857600;

// Resends without the pauses of the real retry schedule.
class QuickClient : public VevaDuvorClient {
public:
    using VevaDuvorClient::VevaDuvorClient;
    // Zero seconds for every attempt keeps the retry cases quick; the number of attempts is
    // unchanged.
    unsigned getRetrySleepSec(unsigned) override { return 0; }
};

class WriteAgent : public TransferAgentVevaDuvor {
public:
    explicit WriteAgent(const Repository& repo) : TransferAgentVevaDuvor(repo)
    {
        // Every client in the inherited pool is replaced by one built with the inherited
        // retryCount, so the count given to repoWith still bounds the attempts: with 1, a
        // retryable failure is sent twice.
        for (auto& client : clients) {
            client = std::make_shared<QuickClient>(retryCount);
        }
        // Every remote name then gains the prefix T/, so d/at goes out as T/d/at.
        setTargetId("T");
    }

    // The generic agent's uploads: the cloud agent has uploads of its own.
    using TransferAgentVevaDuvor::sendDirRecursive;
    using TransferAgentVevaDuvor::sendFile;
    // Skips TransferAgentVevaDuvor's own upload and reaches TransferAgentOpenStack's, the path
    // these tests cover. The using-declarations keep the base's other overloads of both names
    // visible.
    bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress, bool flag,
                  FileInfo& info) override
    {
        return TransferAgentOpenStack::sendFile(local, remote, std::move(progress), flag, info);
    }
    bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                          const std::map<std::string, std::string>& files, std::list<FileInfo>& results) override
    {
        return TransferAgentOpenStack::sendDirRecursive(local, remote, std::move(progress), files, results);
    }
};

Repository repoWith(int retries, bool debug = false)
{
    // retries becomes retry_connect_times, and debug becomes debug_ta, which turns on the trace
    // lines that the list-removal case looks for.
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = retries;
    o["debug_ta"] = debug;
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", "testing", true);
    return repo;
}

Json::Value parse(const std::string& text)
{
    Json::Value v;
    // The parse result is not checked; every text passed here is written in the tests themselves.
    Json::Reader().parse(text, v);
    return v;
}

// A script whose replies answer the requests in order; the refreshes of the
// auth info after each operation are answered outside it.
Json::Value script(const std::vector<std::string>& replies)
{
    Json::Value s(Json::objectValue);
    // Auth refreshes get a success reply under by_fn, so they never use up an entry of replies.
    // Each entry of replies is the list of messages answering one request.
    s["by_fn"]["getAuthInfo"]["otherwise"].append(parse(R"({"success":true})"));
    s["replies"] = Json::Value(Json::arrayValue);
    for (const std::string& r : replies) {
        s["replies"].append(parse(r));
    }
    return s;
}

std::vector<Json::Value> requestsOf(const FakeHelper& fake, const char* fn = nullptr)
{
    std::vector<Json::Value> out;
    for (const Json::Value& r : fake.requests()) {
        // getAuthInfo is left out but getAuth, the log-in again after a broken pipe, stays, so it
        // can show up in expected call lists.
        if (r["fn"].asString() != "getAuthInfo" && (!fn || r["fn"].asString() == fn)) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<std::string> fnsOf(const FakeHelper& fake)
{
    std::vector<std::string> out;
    for (const Json::Value& r : requestsOf(fake)) {
        out.push_back(r["fn"].asString());
    }
    return out;
}

// A sparse file: its size costs no disk.
std::string sparseFile(const std::string& dir, const std::string& name, long long size)
{
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return path;
}

}  // namespace

TEST(OpenStackUpload, RefusesBadInputBeforeAnyUploadRequest)
{
    TestSupport::TempDir dir;
    const std::string file = sparseFile(dir.path(), "f", 10);
    struct Case {
        const char* name;
        std::string local;
        std::string remote;
        bool cancel;
        ErrorCode expected;
    } cases[] = {
        {"empty local", "", "a/f", false, ERR_INVALID_PARAM},
        {"remote with leading slash", file, "/a/f", false, ERR_INVALID_PARAM},
        {"remote with trailing slash", file, "a/f/", false, ERR_INVALID_PARAM},
        {"remote with dot-dot", file, "a/../f", false, ERR_INVALID_PARAM},
        {"folder as local", dir.path(), "a/f", false, ERR_LOCAL_NOT_REGULAR},
        {"missing local", dir.path() + "/none", "a/f", false, ERR_LOCAL_NOT_EXIST},
        {"cancelled", file, "a/f", true, ERR_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake and agent per case, so the request checks see only this case.
        FakeHelper fake(script({}));
        WriteAgent agent(repoWith(0));
        // A hook that answers true makes sendFile stop with ERR_CANCEL before any upload request.
        ASSERT_TRUE(agent.setCancelHook([&c] { return c.cancel; }));
        FileInfo info("kept");
        EXPECT_FALSE(agent.sendFile(c.local, c.remote, nullptr, false, info));
        EXPECT_EQ(getError(), c.expected);
        // Both upload commands are checked, since the file size alone decides which one would be
        // sent.
        EXPECT_TRUE(requestsOf(fake, "putObject").empty());
        EXPECT_TRUE(requestsOf(fake, "putLargeObject").empty());
    }
}

TEST(OpenStackUpload, SegmentSizeDecidesTheCommandAndProgressAddsUpToTheSize)
{
    TestSupport::TempDir dir;
    const std::string at = sparseFile(dir.path(), "at", kSegment);
    const std::string above = sparseFile(dir.path(), "above", kSegment + 1);
    // Replies give the total uploaded so far, not an increment. So 1000 reports 1000, the smaller
    // 600 reports nothing, the text 5000 reports 4000, and completion reports the rest, kSegment -
    // 5000. The large upload reports each segment_size and ignores -5, then completion adds the
    // last byte. Its headObject reply supplies the size and ETag that end up in FileInfo.
    FakeHelper fake(script({
        R"([{"success":true,"complete":false,"uploaded":1000},{"success":true,"complete":false,"uploaded":600},
            {"success":true,"complete":false,"uploaded":"5000"},
            {"success":true,"complete":true,"Properties":{"ETag":"e1","LastModified":1700000000}}])",
        R"([{"success":true,"complete":false,"segment_size":104857600},
            {"success":true,"complete":false,"segment_size":-5},{"success":true,"complete":true}])",
        R"([{"success":true,"Properties":{"ContentLength":104857601,"ETag":"e2","ContentType":"a/b"}}])",
    }));
    WriteAgent agent(repoWith(0));
    struct Case {
        std::string local;
        const char* remote;
        long long size;
        std::vector<long long> increments;
        const char* etag;
    } cases[] = {
        {at, "d/at", kSegment, {1000, 4000, kSegment - 5000}, "e1"},
        {above, "d/above", kSegment + 1, {kSegment, 1}, "e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        std::vector<long long> got;
        FileInfo info(c.remote);
        ASSERT_TRUE(agent.sendFile(
            c.local, c.remote, [&got](long long n) { return got.push_back(n), true; }, false, info))
            << getError();
        EXPECT_EQ(got, c.increments);
        EXPECT_TRUE(info.isRegType());
        EXPECT_EQ(info.getSize(), c.size);
        EXPECT_EQ(info.getChecksum(), c.etag);
        EXPECT_EQ(info.getRpath(), c.remote);
    }
    const std::vector<Json::Value> puts = requestsOf(fake);
    ASSERT_EQ(puts.size(), 3u);
    EXPECT_EQ(puts[0]["fn"], "putObject");
    EXPECT_EQ(puts[0]["name"], "T/d/at");
    EXPECT_EQ(puts[0]["fileInput"], at);
    EXPECT_EQ(puts[0]["container"], "_BACKUP_CONTAINER");
    // Only the segmented command carries segmentSize.
    EXPECT_FALSE(puts[0].isMember("segmentSize"));
    EXPECT_EQ(puts[1]["fn"], "putLargeObject");
    EXPECT_EQ(puts[1]["name"], "T/d/above");
    // Checked as integral, so the size goes out as a number and not as text.
    ASSERT_TRUE(puts[1]["segmentSize"].isIntegral());
    EXPECT_EQ(puts[1]["segmentSize"].asInt64(), kSegment);
    // After a segmented upload the agent asks headObject about the stored object; the wrong-size
    // case below shows that it compares the length.
    EXPECT_EQ(puts[2]["fn"], "headObject");
    EXPECT_EQ(puts[2]["name"], "T/d/above");
}

TEST(OpenStackUpload, BrokenPipeLogsInAgainOnceThenRetriesPlainly)
{
    TestSupport::TempDir dir;
    const std::string file = sparseFile(dir.path(), "f", 100);
    // A 408 with the message Broken pipe is what leads to the log-in again.
    const char* broken = R"([{"success":false,"error_code":408,"error_message":"Broken pipe"}])";
    FakeHelper fake(script({broken, R"([{"success":true}])", broken, R"([{"success":true,"complete":true}])"}));
    WriteAgent agent(repoWith(3));
    const TestSupport::LogTail log;
    FileInfo info;
    ASSERT_TRUE(agent.sendFile(file, "f", nullptr, false, info)) << getError();
    // The first broken pipe brings a getAuth before the resend; the second only resends, so the
    // log-in happens once in this upload.
    EXPECT_EQ(fnsOf(fake), (std::vector<std::string>{"putObject", "getAuth", "putObject", "putObject"}));
    // Each resend logs its attempt number, and the resend after getAuth counts as the first.
    EXPECT_TRUE(log.contains("need retry #1: ")) << log.text();
    EXPECT_TRUE(log.contains("need retry #2: "));
    EXPECT_EQ(info.getSize(), 100);
}

TEST(OpenStackUpload, FailuresAreMappedFromTheLastReply)
{
    TestSupport::TempDir dir;
    const std::string file = sparseFile(dir.path(), "f", 100);
    const std::string large = sparseFile(dir.path(), "large", kSegment + 1);
    // 507 is not retried. 429 is retried up to the given count and maps to ERR_TOO_MANY_REQUESTS.
    // A failed log-in again stops at ERR_AUTH_EXPIRED. A large object whose headObject length
    // differs from the file is checked again, not uploaded again, before ERR_GENERAL. A helper
    // that exits mid-upload gives ERR_TRANSFER_UNKNOWN.
    struct Case {
        const char* name;
        std::string local;
        int retries;
        std::vector<std::string> replies;
        ErrorCode expected;
        std::vector<std::string> fns;
    } cases[] = {
        {"not retryable", file, 3, {R"([{"success":false,"error_code":507}])"}, ERR_QUOTA, {"putObject"}},
        {"retries used up",
         file,
         1,
         {R"([{"success":false,"error_code":429}])", R"([{"success":false,"error_code":429}])"},
         ERR_TOO_MANY_REQUESTS,
         {"putObject", "putObject"}},
        {"log-in again fails",
         file,
         3,
         {R"([{"success":false,"error_code":408,"error_message":"Broken pipe"}])",
          R"([{"success":false,"error_code":401}])"},
         ERR_AUTH_EXPIRED,
         {"putObject", "getAuth"}},
        {"large object keeps a wrong size",
         large,
         1,
         {R"([{"success":true,"complete":true}])", R"([{"success":true,"Properties":{"ContentLength":7}}])",
          R"([{"success":true,"Properties":{"ContentLength":7}}])"},
         ERR_GENERAL,
         {"putLargeObject", "headObject", "headObject"}},
        {"helper gone mid-upload",
         file,
         0,
         {R"([{"success":true,"complete":false,"uploaded":5},{"exit":3}])"},
         ERR_TRANSFER_UNKNOWN,
         {"putObject"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake(script(c.replies));
        WriteAgent agent(repoWith(c.retries));
        FileInfo info;
        EXPECT_FALSE(agent.sendFile(c.local, "d/f", nullptr, false, info));
        EXPECT_EQ(getError(), c.expected);
        // fns lists every request in order, so a case also fails when the agent resends or asks
        // once too often.
        EXPECT_EQ(fnsOf(fake), c.fns);
    }
}

TEST(OpenStackUpload, AHelperLeftMidReplyIsStartedAfresh)
{
    // Garbage where a reply should be, then the rest of the answer: the next
    // upload must get its own reply, not the rest of this one.
    const Json::Value garbledThenDone = parse(R"([{"raw":"{not json"},{"success":true,"complete":true}])");
    TestSupport::TempDir dir;
    const std::string small = sparseFile(dir.path(), "small", 10);
    const std::string large = sparseFile(dir.path(), "large", kSegment + 1);
    for (const std::string& first : {small, large}) {
        SCOPED_TRACE(first);
        Json::Value s(Json::objectValue);
        // Replies are keyed by command and remote name, so each upload gets its own answer
        // whichever helper process reads it.
        s["by_name"]["putObject T/first"]["replies"].append(garbledThenDone);
        s["by_name"]["putLargeObject T/first"]["replies"].append(garbledThenDone);
        // Only the second name's 507 can produce ERR_QUOTA, so that code shows the reply read was
        // not the first upload's leftover.
        s["by_name"]["putObject T/second"]["replies"].append(parse(R"([{"success":false,"error_code":507}])"));
        FakeHelper fake(s);
        WriteAgent agent(repoWith(0));
        FileInfo info;
        EXPECT_FALSE(agent.sendFile(first, "first", nullptr, false, info));
        EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
        EXPECT_FALSE(agent.sendFile(small, "second", nullptr, false, info));
        EXPECT_EQ(getError(), ERR_QUOTA);
        // Two helper starts: the process that gave the garbled reply is replaced before the second
        // upload.
        EXPECT_EQ(fake.starts().size(), 2u);
    }
}

TEST(OpenStackUpload, CancelMidUploadEndsWithinASecond)
{
    TestSupport::TempDir dir;
    const std::string file = sparseFile(dir.path(), "f", 1000);
    // After the first progress reply the helper pauses before finishing. The progress callback
    // sets cancel and returns true, so it is the cancel hook that must end the wait.
    FakeHelper fake(script({R"([{"success":true,"complete":false,"uploaded":10},{"sleep":20},
                               {"success":true,"complete":true}])"}));
    WriteAgent agent(repoWith(3));
    bool cancel = false;
    ASSERT_TRUE(agent.setCancelHook([&cancel] { return cancel; }));
    const auto start = std::chrono::steady_clock::now();
    FileInfo info;
    EXPECT_FALSE(agent.sendFile(
        file, "f", [&cancel](long long) { return cancel = true; }, false, info));
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // A cancel is not retried: one putObject despite three retries.
    EXPECT_EQ(fnsOf(fake), (std::vector<std::string>{"putObject"}));
}

TEST(OpenStackRemove, BadPathsFailWithoutStartingAHelper)
{
    // Every path below is refused by the agent's own checks, so the fake never starts a helper.
    FakeHelper fake(script({}));
    WriteAgent agent(repoWith(0));
    for (const char* path : {"", "/a", "a/", "a/../b"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(agent.removeFile(path));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    // One bad name fails the whole list, and an empty list is refused as well.
    EXPECT_FALSE(agent.removeFileList({"a/x", "/b", "a/y"}));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(agent.removeFileList({}));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    for (const char* path : {"", "/a"}) {
        EXPECT_FALSE(agent.removeDirRecursive(path));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    EXPECT_TRUE(fake.starts().empty());
}

TEST(OpenStackRemove, CancelStopsBeforeTheNextRequest)
{
    // The listing below a missing object is the last request: the cancel comes
    // with its page, so no removal of segments follows.
    FakeHelper fake(script({R"([{"success":false,"error_code":404,"complete":false,"object":"T/gone"},
                               {"success":true,"complete":true}])",
                            R"([{"success":true,"count":1,"file":[{"Name":"T/gone/1.5/104857601/104857600/0"}]}])"}));
    WriteAgent agent(repoWith(0));
    bool cancel = false;
    ASSERT_TRUE(agent.setCancelHook([&cancel] { return cancel; }));
    for (const char* fn : {"removeDirRecursive", "removeFileList"}) {
        SCOPED_TRACE(fn);
        // With the hook already true, neither call sends anything.
        cancel = true;
        EXPECT_FALSE(std::string(fn) == "removeDirRecursive" ? agent.removeDirRecursive("d")
                                                             : agent.removeFileList({"a"}));
        EXPECT_EQ(getError(), ERR_CANCEL);
        EXPECT_TRUE(requestsOf(fake).empty());
    }
    cancel = false;
    size_t asked = 0;
    // The short-circuit means asked only counts once the listing request is recorded. The first
    // check after that returns false and the second returns true, which happens while the
    // listing's page is being read.
    ASSERT_TRUE(agent.setCancelHook([&fake, &asked] {
        // Only once the listing went out; reading its page asks again.
        return requestsOf(fake, "listObjects").size() == 1 && ++asked > 1;
    }));
    EXPECT_FALSE(agent.removeFile("gone"));
    EXPECT_EQ(getError(), ERR_CANCEL);
    // The delete's 404 naming T/gone starts the leftover-segment listing, and the cancel then
    // stops the agent before a delete of the listed segment.
    EXPECT_EQ(fnsOf(fake), (std::vector<std::string>{"deleteLargeOrObjects", "listObjects"}));
}

TEST(OpenStackRemove, OneRequestForTheListAndTheTraceNamesIt)
{
    // One reply carries a progress message per name and then a final complete message.
    FakeHelper fake(script({R"([{"success":true,"complete":false,"object":"T/a/x"},
                               {"success":true,"complete":false,"object":"T/a/y"},{"success":true,"complete":true}])"}));
    WriteAgent agent(repoWith(0, true));
    const TestSupport::LogTail log;
    ASSERT_TRUE(agent.removeFileList({"a/x", "a/y"})) << getError();
    const std::vector<Json::Value> requests = requestsOf(fake);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["fn"], "deleteLargeOrObjects");
    // Both names go in a single fileList, each with the T/ prefix.
    EXPECT_EQ(requests[0]["fileList"], parse(R"(["T/a/x","T/a/y"])"));
    // With debug_ta on, the trace names the call together with its count and its paths.
    EXPECT_TRUE(log.contains("remove_file_list(2, [a/x, a/y]) [0]")) << log.text();
    EXPECT_TRUE(log.contains("removeFileList() [0]"));
}

TEST(OpenStackRemove, LeftoverSegmentsOfAMissingObjectGoAndNothingElse)
{
    // Of the five names below d/big only the first two are segments directly below it. notes.txt,
    // the name with other middle parts and the one under x/ must stay.
    const char* listing = R"([{"success":true,"count":5,"file":[
        {"Name":"T/d/big/1.5/104857601/104857600/00000000","Properties":{"ContentLength":104857600}},
        {"Name":"T/d/big/1.5/104857601/104857600/00000001","Properties":{"ContentLength":1}},
        {"Name":"T/d/big/notes.txt","Properties":{"ContentLength":3}},
        {"Name":"T/d/big/1.5/104857600/104857600/0","Properties":{"ContentLength":3}},
        {"Name":"T/d/big/x/1.5/104857601/104857600/0","Properties":{"ContentLength":3}}]}])";
    FakeHelper fake(script({
        R"([{"success":false,"error_code":404,"complete":false,"object":"T/d/big"},
            {"success":true,"complete":false,"object":"T/d/small"},{"success":true,"complete":true}])",
        listing,
        R"([{"success":false,"error_code":404,"complete":false,"object":"T/d/big/1.5/104857601/104857600/00000000"},
            {"success":true,"complete":true}])",
    }));
    WriteAgent agent(repoWith(0));
    // The first reply's 404 names T/d/big, so only d/big gets a listing; d/small's success needs
    // nothing more.
    ASSERT_TRUE(agent.removeFileList({"d/big", "d/small"})) << getError();
    const std::vector<Json::Value> requests = requestsOf(fake);
    ASSERT_EQ(requests.size(), 3u) << fnsOf(fake).size();
    EXPECT_EQ(requests[1]["fn"], "listObjects");
    EXPECT_EQ(requests[1]["Prefix"], "T/d/big/");
    // Without a Delimiter the prefix listing covers the whole subtree in one request.
    EXPECT_FALSE(requests[1].isMember("Delimiter"));
    // The segment delete reports a 404 for one segment, and the call still succeeds.
    EXPECT_EQ(requests[2]["fn"], "deleteLargeOrObjects");
    EXPECT_EQ(requests[2]["fileList"], parse(R"(["T/d/big/1.5/104857601/104857600/00000000",
                                                 "T/d/big/1.5/104857601/104857600/00000001"])"));
}

TEST(OpenStackRemove, RepliesTable)
{
    // deletes and listings count the requests of each command; all deletes in a case must carry
    // the same body.
    struct Case {
        const char* name;
        int retries;
        std::vector<std::string> replies;
        bool ok;
        ErrorCode expected;
        size_t deletes;
        size_t listings;
    } cases[] = {
        {"last reply 404 without complete", 0, {R"([{"success":false,"error_code":404}])"}, true, ERR_NONE, 1, 0},
        {"404 without an object name cleans nothing",
         0,
         {R"([{"success":false,"error_code":404,"complete":false},{"success":true,"complete":true}])"},
         true,
         ERR_NONE,
         1,
         0},
        {"404 for a name not asked for cleans nothing",
         0,
         {R"([{"success":false,"error_code":404,"complete":false,"object":"T"},{"success":true,"complete":true}])"},
         true,
         ERR_NONE,
         1,
         0},
        {"retryable, then done",
         2,
         {R"([{"success":false,"error_code":503}])", R"([{"success":true,"complete":true}])"},
         true,
         ERR_NONE,
         2,
         0},
        {"retries used up",
         1,
         {R"([{"success":false,"error_code":503}])", R"([{"success":false,"error_code":503}])"},
         false,
         ERR_SERVER_ERROR,
         2,
         0},
        {"not retryable", 3, {R"([{"success":false,"error_code":401}])"}, false, ERR_AUTH_EXPIRED, 1, 0},
        {"an object name that is not text fails the reply",
         0,
         {R"([{"success":false,"error_code":404,"complete":false,"object":{"name":"T/gone"}},
             {"success":true,"complete":true}])"},
         false,
         ERR_TRANSFER_UNKNOWN,
         1,
         0},
        {"listing below a missing object fails",
         0,
         {R"([{"success":false,"error_code":404,"complete":false,"object":"T/gone"},{"success":true}])",
          R"([{"success":false,"error_code":401}])"},
         false,
         ERR_AUTH_EXPIRED,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake(script(c.replies));
        WriteAgent agent(repoWith(c.retries));
        const TestSupport::LogTail log;
        // getError and setError are free functions, so the code outlives each agent; resetting
        // keeps a previous case's code from matching.
        setError(ERR_NONE);
        // A bare 404 counts as removed. A 404 without an object name, or naming something not
        // asked for, brings no listing; only a 404 naming the asked object leads to one.
        EXPECT_EQ(agent.removeFile("gone"), c.ok);
        if (!c.ok) {
            EXPECT_EQ(getError(), c.expected);
        }
        const std::vector<Json::Value> deletes = requestsOf(fake, "deleteLargeOrObjects");
        EXPECT_EQ(deletes.size(), c.deletes);
        // A retry resends exactly the first request.
        for (const Json::Value& d : deletes) {
            EXPECT_EQ(d, deletes.front());
        }
        EXPECT_EQ(requestsOf(fake, "listObjects").size(), c.listings);
        // Only the retry case makes two deletes, and it must also log the retry.
        if (c.deletes == 2) {
            EXPECT_TRUE(log.contains("need retry #1: ")) << log.text();
        }
    }
}

TEST(OpenStackRemove, RecursiveRemovalTable)
{
    // removed, when set, is the expected fileList of the single delete.
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        bool ok;
        ErrorCode expected;
        std::vector<std::string> fns;
        const char* removed;
    } cases[] = {
        {"nothing there",
         {R"([{"success":true,"count":0}])", R"([{"success":false,"error_code":404}])"},
         true,
         ERR_NOT_EXIST,
         {"listObjects", "headObject"},
         nullptr},
        {"a file of that name",
         {R"([{"success":true,"count":0}])", R"([{"success":true,"Properties":{"ContentLength":3}}])"},
         false,
         ERR_NOT_DIR,
         {"listObjects", "headObject"},
         nullptr},
        {"an empty placeholder folder",
         {R"([{"success":true,"count":0}])",
          R"([{"success":true,"Properties":{"ContentType":"application/directory"}}])"},
         true,
         ERR_NONE,
         {"listObjects", "headObject"},
         nullptr},
        {"files and a placeholder below, no segment check",
         {R"([{"success":true,"count":3,"NextMarker":"T/d/a","file":[{"Name":"T/d/a","Properties":{}}]}])",
          R"([{"success":true,"count":2,"file":[{"Name":"T/d/s/b","Properties":{}},
              {"Name":"T/d/s","Properties":{"ContentType":"application/directory"}}]}])",
          R"([{"success":false,"error_code":404,"complete":false,"object":"T/d/s"},{"success":true}])"},
         true,
         ERR_NONE,
         {"listObjects", "listObjects", "deleteLargeOrObjects"},
         R"(["T/d/a","T/d/s/b","T/d/s"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake(script(c.replies));
        WriteAgent agent(repoWith(0));
        setError(ERR_NONE);
        // An empty listing leads to a headObject of d itself: a missing d succeeds with
        // ERR_NOT_EXIST, a regular object fails with ERR_NOT_DIR, and a placeholder succeeds and
        // is kept. When there are names, NextMarker fetches a second page, and all names go in one
        // delete in listing order. A 404 in that delete's reply brings no segment listing.
        EXPECT_EQ(agent.removeDirRecursive("d"), c.ok);
        EXPECT_EQ(getError(), c.expected);
        EXPECT_EQ(fnsOf(fake), c.fns);
        const std::vector<Json::Value> listings = requestsOf(fake, "listObjects");
        ASSERT_FALSE(listings.empty());
        EXPECT_EQ(listings[0]["Prefix"], "T/d/");
        // No Delimiter, so files in subfolders such as T/d/s/b come in the same listing.
        EXPECT_FALSE(listings[0].isMember("Delimiter"));
        if (c.removed) {
            EXPECT_EQ(requestsOf(fake, "deleteLargeOrObjects").at(0)["fileList"], parse(c.removed));
        }
    }
}

TEST(OpenStackFolders, CreateDirTable)
{
    struct Case {
        const char* name;
        const char* path;
        std::vector<std::string> replies;
        bool ok;
        ErrorCode expected;
        size_t requests;
    } cases[] = {
        {"empty path", "", {}, false, ERR_INVALID_PARAM, 0},
        {"absolute path", "/d", {}, false, ERR_INVALID_PARAM, 0},
        {"nothing there yet", "d/new", {R"([{"success":false,"error_code":404}])"}, true, ERR_NOT_EXIST, 1},
        {"placeholder folder",
         "d/p",
         {R"([{"success":true,"Properties":{"ContentType":"application/directory"}}])"},
         true,
         ERR_NONE,
         1},
        {"a file holds the name", "d/f", {R"([{"success":true,"Properties":{}}])"}, false, ERR_NOT_DIR, 1},
        {"the store fails", "d/x", {R"([{"success":false,"error_code":401}])"}, false, ERR_AUTH_EXPIRED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake(script(c.replies));
        WriteAgent agent(repoWith(0));
        setError(ERR_NONE);
        // createDir only asks headObject and writes nothing. An unused name and a placeholder both
        // succeed, the first with ERR_NOT_EXIST. A regular object gives ERR_NOT_DIR, and a store
        // error is mapped as in the other calls.
        EXPECT_EQ(agent.createDir(c.path), c.ok);
        EXPECT_EQ(getError(), c.expected);
        const std::vector<Json::Value> requests = requestsOf(fake);
        ASSERT_EQ(requests.size(), c.requests);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0]["fn"], "headObject");
        }
    }
    FakeHelper fake(script({}));
    WriteAgent agent(repoWith(0));
    // A hook that is always true stops createDir before its headObject.
    ASSERT_TRUE(agent.setCancelHook([] { return true; }));
    EXPECT_FALSE(agent.createDir("d"));
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_TRUE(requestsOf(fake).empty());
}

TEST(OpenStackFolders, SendDirRecursiveChecksTheWholeMapFirst)
{
    TestSupport::TempDir dir;
    sparseFile(dir.path(), "a", 3);
    sparseFile(dir.path(), "b", 4);
    FakeHelper fake(script({R"([{"success":true,"complete":true}])", R"([{"success":false,"error_code":507}])"}));
    WriteAgent agent(repoWith(0));
    // results starts with a stale entry, so the calls below show when the list is reset.
    std::list<FileInfo> results{FileInfo("stale")};

    // One bad target in the map fails the call before any upload, even though a comes first and is
    // valid.
    EXPECT_FALSE(agent.sendDirRecursive(dir.path(), "up", nullptr, {{"a", "x/a"}, {"b", "../b"}}, results));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(agent.sendDirRecursive(dir.path(), "/up", nullptr, {{"a", "x/a"}}, results));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    // No helper start at all: both refusals come from the agent's own checks.
    EXPECT_TRUE(fake.starts().empty());

    // An empty map sends nothing, succeeds and clears the stale entry.
    EXPECT_TRUE(agent.sendDirRecursive(dir.path(), "up", nullptr, {}, results));
    EXPECT_TRUE(results.empty());

    // The second upload fails: the first one's record stays, nothing after it goes.
    long long total = 0;
    // a goes up, then b's 507 ends the call with ERR_QUOTA. results keeps only a's record, with
    // size 3, and progress adds up to a's 3 bytes.
    EXPECT_FALSE(agent.sendDirRecursive(
        dir.path(), "up", [&total](long long n) { return total += n, true; }, {{"a", "x/a"}, {"b", "y/b"}}, results));
    EXPECT_EQ(getError(), ERR_QUOTA);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().getRpath(), "x/a");
    EXPECT_EQ(results.front().getSize(), 3);
    EXPECT_EQ(total, 3);
    const std::vector<Json::Value> puts = requestsOf(fake, "putObject");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0]["name"], "T/up/x/a");
    // fileInput joins the local folder and the map key; name joins the target id, the remote
    // folder and the map value.
    EXPECT_EQ(puts[0]["fileInput"], dir.path() + "/a");
    EXPECT_EQ(puts[1]["name"], "T/up/y/b");
}

TEST(OpenStackAccount, ANameThatIsNotTextFailsTheListing)
{
    // The first reply names an object as a container and the second an array as a region, and both
    // are refused. The third has the number 7, which is accepted as the text 7.
    FakeHelper fake(script({
        R"([{"success":true,"container":[{"Name":"c1"},{"Name":{"name":"c2"}}]}])",
        R"([{"success":true,"region":[{"Name":["r1"]}]}])",
        R"([{"success":true,"container":[{"Name":"c1"},{"Name":7}]}])",
    }));
    WriteAgent agent(repoWith(0));
    std::list<std::string> containers{"kept"};
    setError(ERR_NONE);
    EXPECT_FALSE(agent.listContainer(containers));
    EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
    std::list<std::string> regions;
    EXPECT_FALSE(agent.listRegion(regions));
    EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
    // A failed listing leaves the caller's list as it was: c1, read before the bad name, is not
    // added.
    EXPECT_EQ(containers, (std::list<std::string>{"kept"}));
    EXPECT_TRUE(regions.empty());
    // The helper answered in full: the next call reads its own reply.
    EXPECT_TRUE(agent.listContainer(containers));
    EXPECT_EQ(containers, (std::list<std::string>{"kept", "c1", "7"}));
}

TEST(OpenStackAccount, RegionsContainersAndContainerCreation)
{
    // Replies in request order: two region listings, two container listings, then three container
    // creations. The empty name sends nothing, which makes seven requests.
    FakeHelper fake(script({
        R"([{"success":true}])",
        R"([{"success":true,"region":[{"Name":"r1"},{"Name":"r2"}]}])",
        R"([{"success":true,"container":[{"Name":"c1"}]}])",
        R"([{"success":false,"error_code":401}])",
        R"([{"success":false,"error_code":202,"error_message":"container exists"}])",
        R"([{"success":false,"error_code":404}])",
        R"([{"success":true}])",
    }));
    WriteAgent agent(repoWith(0));
    std::list<std::string> regions{"kept"};
    // A reply without a region array succeeds and adds nothing.
    EXPECT_TRUE(agent.listRegion(regions));
    EXPECT_EQ(regions, (std::list<std::string>{"kept"}));
    EXPECT_TRUE(agent.listRegion(regions));
    EXPECT_EQ(regions, (std::list<std::string>{"kept", "r1", "r2"}));

    std::list<std::string> containers;
    EXPECT_TRUE(agent.listContainer(containers));
    EXPECT_EQ(containers, (std::list<std::string>{"c1"}));
    EXPECT_FALSE(agent.listContainer(containers));
    EXPECT_EQ(getError(), ERR_AUTH_EXPIRED);

    EXPECT_FALSE(agent.createContainer(""));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    {
        const TestSupport::LogTail log;
        // A 202 for an existing container gives ERR_CONTAINER_ACCEPTED and, unlike the 404 below,
        // writes no failure log line.
        EXPECT_FALSE(agent.createContainer("c1"));
        EXPECT_EQ(getError(), ERR_CONTAINER_ACCEPTED);
        EXPECT_FALSE(log.contains("createContainer(")) << log.text();
    }
    {
        const TestSupport::LogTail log;
        EXPECT_FALSE(agent.createContainer("c2"));
        EXPECT_EQ(getError(), ERR_REPO_NOT_EXIST);
        EXPECT_TRUE(log.contains("createContainer(c2) failed: ")) << log.text();
    }
    EXPECT_TRUE(agent.createContainer("c3"));
    const std::vector<Json::Value> requests = requestsOf(fake);
    ASSERT_EQ(requests.size(), 7u);
    // Compared whole, so these requests carry no fields beyond fn and the container.
    EXPECT_EQ(requests[0], parse(R"({"fn":"listRegions"})"));
    EXPECT_EQ(requests[2], parse(R"({"fn":"listContainers"})"));
    EXPECT_EQ(requests[6], parse(R"({"fn":"putContainer","container":"c3"})"));
}
