// The cloud agent's single-object and batch uploads against the scripted fake
// helper: which request goes out, how replies become progress calls and file
// records, and when a failed reply is resent or logged in again for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The size these tests use as the boundary between the two upload roads. A file of exactly this
// many bytes goes out as one putObject. A file one byte larger goes as a putLargeOrObjects batch
// whose segmentSize equals this value.
constexpr long long kSegment = 104857600;

// A text that fails to parse is a non-fatal test failure that shows the text, and whatever was
// read is still returned. Both the fake's scripts and the expected request fields are built
// through here.
Json::Value parse(const std::string& text)
{
    Json::Value v;
    EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
    return v;
}

// The retries argument becomes retry_connect_times, which the RetriesAndOneNewLogIn cases show
// limits how many times a failed put is resent. The secret is set through setOption, not the JSON.
Repository fakeRepo(int retries)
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

// Reduces the fake's recorded requests to their "fn" names in order, so that a test can compare a
// whole request sequence such as {"putObject", "getAuthInfo"} at once.
std::vector<std::string> fns(const std::vector<Json::Value>& requests)
{
    std::vector<std::string> out;
    for (const Json::Value& r : requests) {
        out.push_back(r["fn"].asString());
    }
    return out;
}

using Fns = std::vector<std::string>;

// Records every progress call.
struct Calls {
    // Every value handed to the progress callback, in call order.
    std::vector<long long> bytes;
    TransferAgent::ProgressCallback callback()
    {
        // The callback returns true on every call, so no test in this file stops an upload from
        // the progress side.
        return [this](long long n) {
            bytes.push_back(n);
            return true;
        };
    }
};

}  // namespace

TEST(CloudUpload, SingleObjectProgressAndRecord)
{
    struct Case {
        const char* name;
        long long size;
        const char* replies;  // the steps answering "putObject"
        // These are the progress values expected in order. In the first case there are running
        // totals 10 and 20 after the first two replies, and no call for the 7 or for the last
        // reply. The empty file gets one call with 0. When the only reply lacks "complete", there
        // is one call with the local size 5, not the 3 reported.
        std::vector<long long> calls;
    } cases[] = {
        {"10, 10, 7, then the last",
         30,
         R"([{"success":true,"complete":false,"uploaded":10},{"success":true,"complete":false,"uploaded":10},
             {"success":true,"complete":false,"uploaded":7},
             {"success":true,"complete":true,"Properties":{"ContentLength":999,"ETag":"e1","LastModified":1700000000}}])",
         {10, 20}},
        {"empty file, last reply at once", 0, R"([{"success":true,"Properties":{"ContentLength":0}}])", {0}},
        {"no \"complete\" is the last reply", 5, R"([{"success":true,"uploaded":3}])", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string local = dir.path() + "/a.bin";
        // Fills the file with c.size 'x' bytes so that its local size is exactly the case's size,
        // 0 included.
        makeFile(local, c.size, std::string(static_cast<size_t>(c.size), 'x'));
        // The case's steps become the first and only entry of "replies", so they answer the first
        // request, putObject, in sequence.
        FakeHelper fake(parse(std::string(R"({"replies":[)") + c.replies + "]}"));
        UploadAgent agent(fakeRepo(0));
        agent.setTargetId("T1");
        Calls calls;
        FileInfo info("a/b.bin");
        ASSERT_TRUE(agent.sendFile(local, "a/b.bin", calls.callback(), true, info, {{"X-Object-Meta-K", "v 1"}}))
            << getError();
        EXPECT_EQ(calls.bytes, c.calls);
        // The local size wins over what the store says.
        EXPECT_TRUE(info.isRegType());
        // In the first case the reply's ContentLength is 999, yet the record holds the local 30.
        EXPECT_EQ(info.getSize(), c.size);
        EXPECT_EQ(info.getRpath(), "a/b.bin");

        const std::vector<Json::Value> requests = fake.requests();
        // The single-object road sends exactly one putObject and then a getAuthInfo; unlike the
        // large road, it sends no headObject to stat the stored object.
        ASSERT_EQ(fns(requests), (Fns{"putObject", "getAuthInfo"}));
        EXPECT_EQ(requests[0]["container"].asString(), "_BACKUP_CONTAINER");
        EXPECT_EQ(requests[0]["fileInput"].asString(), local);
        // The object name is the target id "T1" joined by "/" to the remote path.
        EXPECT_EQ(requests[0]["name"].asString(), "T1/a/b.bin");
        EXPECT_EQ(requests[0]["headers"], parse(R"({"X-Object-Meta-K":"v 1"})"));
    }
}

TEST(CloudUpload, SizeDecidesBetweenObjectAndLargeObject)
{
    TestSupport::TempDir dir;
    const std::string exact = dir.path() + "/exact";
    const std::string above = dir.path() + "/above";
    makeFile(exact, kSegment);
    makeFile(above, kSegment + 1);
    {
        FakeHelper fake;
        UploadAgent agent(fakeRepo(0));
        agent.setTargetId("T1");
        FileInfo info("exact");
        ASSERT_TRUE(agent.sendFile(exact, "exact", nullptr, false, info)) << getError();
        // Exactly kSegment bytes still takes the single-object road, with the same two requests as
        // a small file.
        EXPECT_EQ(fns(fake.requests()), (Fns{"putObject", "getAuthInfo"}));
        EXPECT_EQ(info.getSize(), kSegment);
    }
    // One byte more: a batch request of one file, segments reported as they
    // are stored, then the stored object's size is checked.
    FakeHelper fake(parse(R"({"replies":[
        [{"success":true,"object_complete":false,"complete":false,"segment_size":104857600},
         {"success":true,"object_complete":false,"complete":false,"segment_size":1},
         {"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":true},
         {"success":true,"complete":true}],
        [{"success":true,"Properties":{"ContentLength":104857601,"ETag":"big","LastModified":1700000001}}]]})"));
    UploadAgent agent(fakeRepo(0));
    agent.setTargetId("T1");
    Calls calls;
    FileInfo info("kept/name");
    // The record was built with "kept/name" while the remote path is "dir/above". The object name
    // uses the remote path, and the record's rpath stays as constructed.
    ASSERT_TRUE(agent.sendFile(above, "dir/above", calls.callback(), false, info)) << getError();
    // Progress gets each stored segment's size, kSegment and then 1, not a running total.
    EXPECT_EQ(calls.bytes, (std::vector<long long>{kSegment, 1}));
    EXPECT_EQ(info.getRpath(), "kept/name");
    EXPECT_EQ(info.getSize(), kSegment + 1);
    // The checksum is the ETag "big" from the headObject reply, the second scripted entry.
    EXPECT_EQ(info.getChecksum(), "big");
    EXPECT_TRUE(info.isRegType());

    const std::vector<Json::Value> requests = fake.requests();
    // The stat, the batch upload and the single upload each end with a refresh.
    ASSERT_EQ(fns(requests), (Fns{"putLargeOrObjects", "headObject", "getAuthInfo", "getAuthInfo", "getAuthInfo"}));
    // The batch carries one file, one upload thread and kSegment as its segment size.
    EXPECT_EQ(requests[0]["segmentSize"].asInt64(), kSegment);
    EXPECT_EQ(requests[0]["uploadThreadNum"].asInt(), 1);
    EXPECT_EQ(requests[0]["fileList"], parse(R"([{"name":"T1/dir/above","fileInput":")" + above + R"("}])"));
    // The headObject stat names the same full object that the batch stored.
    EXPECT_EQ(requests[1]["name"].asString(), "T1/dir/above");
}

TEST(CloudUpload, RetriesAndOneNewLogIn)
{
    const char* brokenPipe = R"({"success":false,"error_code":408,"error_message":"Broken pipe"})";
    const char* timeout = R"({"success":false,"error_code":408,"error_message":"Read timed out"})";
    const char* serverError = R"({"success":false,"error_code":500,"error_message":"boom"})";
    const char* done = R"({"success":true,"Properties":{"ContentLength":4}})";
    struct Case {
        const char* name;
        int retries;
        // The loop at 207 uses these in order, one per putObject. A trailing "done" that the agent
        // never reaches, as in the last three cases, is simply left unused.
        std::vector<const char*> putReplies;  // one per "putObject" sent
        bool ok;
        ErrorCode error;
        // This is the whole expected request sequence. It also drives the script below, so every
        // request, log-ins included, gets exactly one reply in turn.
        Fns requests;
    } cases[] = {
        {"broken pipe: one new log-in, later ones only resent",
         10,
         {brokenPipe, brokenPipe, done},
         true,
         ERR_NONE,
         {"putObject", "getAuth", "getAuthInfo", "putObject", "putObject", "getAuthInfo"}},
        {"another 408 is resent without a log-in",
         10,
         {timeout, done},
         true,
         ERR_NONE,
         {"putObject", "putObject", "getAuthInfo"}},
        {"resends end with the retry count",
         2,
         {serverError, serverError, serverError, done},
         false,
         ERR_SERVER_ERROR,
         {"putObject", "putObject", "putObject", "getAuthInfo"}},
        {"retry count 0: no resend", 0, {serverError, done}, false, ERR_SERVER_ERROR, {"putObject", "getAuthInfo"}},
        {"retry count 0: not for a broken pipe either",
         0,
         {brokenPipe, done},
         false,
         ERR_TIMEOUT,
         {"putObject", "getAuthInfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper answers in request order: "getAuth" and "getAuthInfo"
        // take their turn between the resends.
        Json::Value replies(Json::arrayValue);
        // Counts the put replies used so far. at() throws if a case lists more putObject requests
        // than it has replies.
        size_t put = 0;
        for (const std::string& fn : c.requests) {
            Json::Value steps(Json::arrayValue);
            // Requests other than putObject get a bare success.
            steps.append(fn == "putObject" ? parse(c.putReplies.at(put++)) : parse(R"({"success":true})"));
            replies.append(steps);
        }
        Json::Value script(Json::objectValue);
        script["replies"] = replies;
        FakeHelper fake(script);
        TestSupport::TempDir dir;
        makeFile(dir.path() + "/f", 4, "abcd");
        UploadAgent agent(fakeRepo(c.retries));
        agent.useQuickClients(2);
        agent.setTargetId("T1");
        FileInfo info("f");
        // Clears any error left by the previous case, so that the successful cases really show
        // sendFile leaving ERR_NONE.
        setError(ERR_NONE);
        EXPECT_EQ(agent.sendFile(dir.path() + "/f", "f", nullptr, false, info), c.ok);
        EXPECT_EQ(getError(), c.error);
        EXPECT_EQ(fns(fake.requests()), c.requests);
    }
}

TEST(CloudUpload, AHelperLeftMidReplyIsStartedAfresh)
{
    // Garbage where a reply should be, then the rest of the answer: the next
    // upload must get its own reply, not the rest of this one.
    const char* garbledThenDone = R"([{"raw":"{not json"},{"success":true,"complete":true}])";
    TestSupport::TempDir dir;
    const std::string small = dir.path() + "/small";
    const std::string large = dir.path() + "/large";
    makeFile(small, 10);
    makeFile(large, kSegment + 1);
    for (const std::string& first : {small, large}) {
        SCOPED_TRACE(first);
        Json::Value script(Json::objectValue);
        // Replies are keyed by function and object name rather than by order. The small file's
        // putObject for "first", or the large file's batch, gets the garbled steps, and the second
        // upload's putObject gets a 507.
        script["by_name"]["putObject T1/first"]["replies"].append(parse(garbledThenDone));
        script["by_fn"]["putLargeOrObjects"]["replies"].append(parse(garbledThenDone));
        script["by_name"]["putObject T1/second"]["replies"].append(parse(R"([{"success":false,"error_code":507}])"));
        FakeHelper fake(script);
        UploadAgent agent(fakeRepo(0));
        agent.setTargetId("T1");
        FileInfo info("first");
        EXPECT_FALSE(agent.sendFile(first, "first", nullptr, false, info));
        EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
        FileInfo second("second");
        EXPECT_FALSE(agent.sendFile(small, "second", nullptr, false, second));
        EXPECT_EQ(getError(), ERR_QUOTA);
        // Two helper starts per round: the first one, and a new one after the garbled reply.
        EXPECT_EQ(fake.starts().size(), 2u);
    }
}

TEST(CloudUpload, RefusedBeforeAnyRequest)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 3, "abc");
    struct Case {
        const char* name;
        std::string local;
        const char* remote;
        ErrorCode error;
    } cases[] = {
        {"empty remote", dir.path() + "/f", "", ERR_INVALID_PARAM},
        {"empty local", "", "f", ERR_INVALID_PARAM},
        {"missing local file", dir.path() + "/none", "f", ERR_LOCAL_NOT_EXIST},
        {"a folder", dir.path(), "f", ERR_LOCAL_NOT_REGULAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake;
        UploadAgent agent(fakeRepo(0));
        FileInfo info("f");
        EXPECT_FALSE(agent.sendFile(c.local, c.remote, nullptr, false, info));
        EXPECT_EQ(getError(), c.error);
        // Only uploads are ruled out here; other requests to the fake may still occur.
        for (const Json::Value& r : fake.requests()) {
            EXPECT_NE(r["fn"].asString(), "putObject");
        }
    }
}

TEST(CloudBatchUpload, LargestFirstWithRecordsAndProgress)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/five", 5);
    makeFile(dir.path() + "/three-hundred", 300);
    makeFile(dir.path() + "/fifty", 50);
    // The "each_file" step stands for the object-complete replies to the listed files, each with
    // ContentLength 1 and ETag "x". The three progress calls and three records below come from it.
    FakeHelper fake(parse(R"({"replies":[[
        {"each_file":{"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":false,
                      "Properties":{"ContentLength":1,"ETag":"x","LastModified":1700000002}}},
        {"success":true,"complete":true}]]})"));
    UploadAgent agent(fakeRepo(0));
    agent.setTargetId("T1");
    Calls calls;
    std::list<FileInfo> sent;
    SendExtraSetting setting;
    setting.uploadThreadNum = 3;
    setting.batchUploadLimit = 5;
    ASSERT_TRUE(agent.send_large_or_files(dir.path(), "up", calls.callback(),
                                          {{"five", "a/5"}, {"three-hundred", "a/300"}, {"fifty", "a/50"}}, sent,
                                          setting))
        << getError();
    const std::vector<Json::Value> requests = fake.requests();
    ASSERT_EQ(fns(requests), (Fns{"putLargeOrObjects", "getAuthInfo"}));
    EXPECT_EQ(requests[0]["uploadThreadNum"].asInt(), 3);
    const Json::Value& list = requests[0]["fileList"];
    ASSERT_EQ(list.size(), 3u);
    // Files are sent largest first (300, then 50, then 5 bytes), each named "T1/", then the remote
    // base "up", then its remote path.
    EXPECT_EQ(list[0]["name"].asString(), "T1/up/a/300");
    EXPECT_EQ(list[1]["name"].asString(), "T1/up/a/50");
    EXPECT_EQ(list[2]["name"].asString(), "T1/up/a/5");
    EXPECT_EQ(list[0]["fileInput"].asString(), dir.path() + "/three-hundred");
    // Each finished object brings the count up to the finished objects' sizes.
    EXPECT_EQ(calls.bytes, (std::vector<long long>{300, 50, 5}));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.front().getRpath(), "a/300");
    // The record's size is the local 300 rather than the reply's 1, and its checksum is the
    // reply's ETag.
    EXPECT_EQ(sent.front().getSize(), 300);
    EXPECT_TRUE(sent.front().isRegType());
    EXPECT_EQ(sent.front().getChecksum(), "x");
}

TEST(CloudBatchUpload, FiveFilesGoInBatchesOfTwoTwoAndOne)
{
    TestSupport::TempDir dir;
    std::map<std::string, std::string> files;
    for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) {
        makeFile(dir.path() + "/" + name, 7);
        files[name] = std::string("r/") + name;
    }
    // "otherwise" answers every request with the same steps, however many batches are sent.
    FakeHelper fake(parse(R"({"otherwise":[
        {"each_file":{"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":false}},
        {"success":true,"complete":true}]})"));
    UploadAgent agent(fakeRepo(0));
    agent.setTargetId("T1");
    // A stale record is placed in the list first. Because exactly five records remain afterward,
    // the call replaces the list's contents rather than appending.
    std::list<FileInfo> sent(1, FileInfo("stale"));
    ASSERT_TRUE(agent.sendDirRecursive(dir.path(), "base", nullptr, files, sent)) << getError();
    std::vector<unsigned> batches;
    for (const Json::Value& r : fake.requests()) {
        if (r["fn"].asString() == "putLargeOrObjects") {
            batches.push_back(r["fileList"].size());
        }
    }
    // Without a setting argument, the five files go out in requests of 2, 2 and 1 files.
    EXPECT_EQ(batches, (std::vector<unsigned>{2, 2, 1}));
    ASSERT_EQ(sent.size(), 5u);
    // All sizes are equal, and the records come out in the map's key order, from r/f1 to r/f5.
    EXPECT_EQ(sent.front().getRpath(), "r/f1");
    EXPECT_EQ(sent.back().getRpath(), "r/f5");

    // An empty map: the list is cleared, no helper asked.
    FakeHelper quiet;
    UploadAgent idle(fakeRepo(0));
    // The agent has no target id and no helper is started, yet the call succeeds and the five
    // records from above are cleared.
    EXPECT_TRUE(idle.sendDirRecursive(dir.path(), "base", nullptr, {}, sent));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(quiet.starts().empty());

    // A batch limit of 0 can hold nothing.
    SendExtraSetting zero;
    // Passing a default-constructed SendExtraSetting, unlike leaving the argument out above, fails
    // with ERR_GENERAL before any helper starts.
    EXPECT_FALSE(idle.sendDirRecursive(dir.path(), "base", nullptr, files, sent, zero));
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_TRUE(quiet.starts().empty());
}

TEST(CloudBatchUpload, DuplicateObjectNamesFailBeforeAnyRequest)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/one", 1);
    makeFile(dir.path() + "/two", 2);
    FakeHelper fake;
    UploadAgent agent(fakeRepo(0));
    const TestSupport::LogTail log;
    std::list<FileInfo> sent;
    // Two local files map to the remote name "same". The logged line shows the request list
    // shrinking to one entry against two files.
    EXPECT_FALSE(agent.send_large_or_files(dir.path(), "", nullptr, {{"one", "same"}, {"two", "same"}}, sent,
                                           SendExtraSetting()));
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_TRUE(log.has("BUG: request file list size [1] != file list size [2]")) << log.mine();
    EXPECT_TRUE(fake.starts().empty());
}

TEST(CloudBatchUpload, ResendsReportOnlyBeyondWhatWasReported)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 60);
    const char* segment = R"({"success":true,"object_complete":false,"complete":false,"segment_size":20})";
    // The first request reports two segments of 20 bytes and then fails with 503. The resend
    // reports three segments of 20 and then the finished object.
    FakeHelper fake(
        parse(std::string(R"({"replies":[[)") + segment + "," + segment +
              R"(,{"success":false,"error_code":503,"error_message":"busy"}],
        [)" + segment +
              "," + segment + "," + segment +
              R"(,{"success":true,"object_complete":true,"complete":false,"object":"@name","large_object":false},
         {"success":true,"complete":true}]]})"));
    UploadAgent agent(fakeRepo(3));
    agent.useQuickClients(2);
    Calls calls;
    std::list<FileInfo> sent;
    ASSERT_TRUE(
        agent.send_large_or_files("", "", calls.callback(), {{dir.path() + "/f", "f"}}, sent, SendExtraSetting()))
        << getError();
    // Trace: the first try reports 20 and 20, a total of 40. The resend's first two segments bring
    // it back to only 20 and 40, so they are not reported again. Only its third segment, reaching
    // 60, goes beyond and gives the last 20.
    EXPECT_EQ(calls.bytes, (std::vector<long long>{20, 20, 20}));
    // The resent request's object is recorded once.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().getRpath(), "f");
}

TEST(CloudBatchUpload, BrokenPipeLogsInOnceThenTheFailureIsMapped)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 3);
    const char* brokenPipe = R"([{"success":false,"error_code":408,"error_message":"Broken pipe"}])";
    FakeHelper fake(parse(std::string(R"({"replies":[)") + brokenPipe + R"(,[{"success":true}],[{"success":true}],)" +
                          brokenPipe + "]}"));
    UploadAgent agent(fakeRepo(10));
    agent.useQuickClients(2);
    std::list<FileInfo> sent;
    EXPECT_FALSE(agent.send_large_or_files("", "", nullptr, {{dir.path() + "/f", "f"}}, sent, SendExtraSetting()));
    EXPECT_EQ(getError(), ERR_TIMEOUT);
    // Despite ten retries, the batch logs in once after the first broken pipe. The second broken
    // pipe is not resent and ends as ERR_TIMEOUT, whereas the single-object road resent it.
    EXPECT_EQ(fns(fake.requests()),
              (Fns{"putLargeOrObjects", "getAuth", "getAuthInfo", "putLargeOrObjects", "getAuthInfo"}));
}

TEST(CloudBatchUpload, EndWithoutObjectAddsNoRecord)
{
    TestSupport::TempDir dir;
    makeFile(dir.path() + "/f", 3);
    FakeHelper fake(parse(R"({"replies":[[{"success":true,"object_complete":false,"complete":true}]]})"));
    UploadAgent agent(fakeRepo(0));
    std::list<FileInfo> sent;
    // A batch that ends without any object-complete reply still succeeds, but it adds no record.
    EXPECT_TRUE(agent.send_large_or_files("", "", nullptr, {{dir.path() + "/f", "f"}}, sent, SendExtraSetting()));
    EXPECT_TRUE(sent.empty());
    // The single-object road needs the object's record: no record, no success.
    makeFile(dir.path() + "/big", kSegment + 1);
    FakeHelper again(parse(R"({"replies":[[{"success":true,"complete":true}]]})"));
    UploadAgent single(fakeRepo(0));
    FileInfo info("big");
    // The large file takes the batch road, which has no object to record, and no headObject reply
    // is scripted, so the call fails with ERR_GENERAL.
    EXPECT_FALSE(single.sendFile(dir.path() + "/big", "big", nullptr, false, info));
    EXPECT_EQ(getError(), ERR_GENERAL);
}
