/*
 * Tests the TransferAgent base class through a small subclass that fills in only the abstract
 * operations and records what reaches them. One test holds every virtual member to a fixed vtable
 * slot through slotOf. Others check that the optional operations refuse with ERR_NOT_SUPPORT and
 * an empty message and path, and that the shorter send, receive and name-listing forms end up in
 * the recording overrides with the expected arguments. The remaining tests cover the target,
 * version and cancel-hook bindings, debug lines controlled by a repository option, and the default
 * agent count. Error state is read back after each call through the free getError, getErrorMsg and
 * getErrorPath functions.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backup/transfer_agent.h"
#include "base/error_code.h"
#include "support/log_tail.h"
#include "vtable_slot.h"

using namespace OVRE::Backup;
using TestSlots::slotOf;

namespace {

using Progress = TransferAgent::ProgressCallback;
using Extra = std::map<std::string, std::string>;

// An agent that implements only what the interface leaves abstract and
// records what reaches the send and receive slots the others forward to.
class RecordingAgent : public TransferAgent {
public:
    using TransferAgent::TransferAgent;
    using TransferAgent::listDir;
    using TransferAgent::recvFile;
    using TransferAgent::sendFile;

    // One recorded call. a and b are the two paths in argument order, local then remote for sends
    // and remote then local for receives. hasProgress says whether a callback was passed, flag is
    // the send's bool (false for receives), and infoPath is the record's remote path on entry.
    struct Call {
        std::string a, b;
        bool hasProgress = false;
        bool flag = false;
        std::string infoPath;
    };

    bool isValid() const override { return true; }
    bool setTransferOption(const Task&) override { return true; }
    bool sendFile(const std::string& local, const std::string& remote, Progress progress, bool flag,
                  FileInfo& info) override
    {
        // The call is recorded before info is touched, so infoPath shows the path the record
        // arrived with. setSize(7) then lets the sync test tell whether the caller's own record
        // was passed on.
        sends.push_back({local, remote, static_cast<bool>(progress), flag, info.getRpath()});
        info.setSize(7);
        return true;
    }
    bool recvFile(const std::string& remote, const std::string& local, Progress progress, FileInfo& info) override
    {
        recvs.push_back({remote, local, static_cast<bool>(progress), false, info.getRpath()});
        // Calls progress once with 1, so the list test can count how many receives got the
        // caller's callback.
        if (progress) {
            progress(1);
        }
        // The failure comes after recording, so a failing remote still appears in recvs. setError
        // leaves ERR_NOT_EXIST for the caller to read.
        if (remote == failingRemote) {
            setError(ERR_NOT_EXIST, "missing", remote);
            return false;
        }
        // The size is the remote name's length: "r1" gives 2, which the list test checks on the
        // record it keeps.
        info.setSize(static_cast<int64_t>(remote.size()));
        return true;
    }
    // These remaining abstract operations just answer false.
    bool isExist(const std::string&) override { return false; }
    bool isFileExist(const std::string&) override { return false; }
    bool stat(const std::string&, FileInfo&) override { return false; }
    bool removeFile(const std::string&) override { return false; }
    bool createDir(const std::string&) override { return false; }
    bool removeDirRecursive(const std::string&) override { return false; }
    // Fails when no listing is set. Otherwise it replaces entries with a copy of the whole
    // listing.
    bool listDir(const std::string&, std::list<FileInfo>& entries) override
    {
        if (!listing) {
            return false;
        }
        entries = *listing;
        return true;
    }
    bool listDirRecursive(const std::string&, std::function<bool(const FileInfo&, void*)>, void*) override
    {
        return false;
    }

    // True only when a hook has been set through the base and that hook returns true when called.
    bool cancelled() const { return cancelHook && cancelHook(); }

    std::vector<Call> sends;
    std::vector<Call> recvs;
    // The receive of this remote name fails.
    std::string failingRemote;
    // Not owned: the test keeps the list alive while it is set. A null listing makes listDir fail.
    const std::list<FileInfo>* listing = nullptr;
};

// Every operation with a refusing default, called through the interface.
struct Refusal {
    const char* name;
    // Calls one operation through a TransferAgent reference, so the base default runs wherever
    // RecordingAgent has no override.
    std::function<bool(TransferAgent&)> call;
};

// Each entry calls an operation the subclass does not override, using dummy arguments. This
// includes the six-argument sendFile, which must refuse rather than forward to the five-argument
// slot.
std::vector<Refusal> refusals()
{
    return {
        {"sendFile(extra)", [](TransferAgent& a) { FileInfo i("r"); return a.sendFile("l", "r", Progress(), true, i, Extra()); }},
        {"removeFileList", [](TransferAgent& a) { return a.removeFileList({"a", "b"}); }},
        {"sendDirRecursive(4)", [](TransferAgent& a) { return a.sendDirRecursive("l", "r", Progress(), Extra()); }},
        {"sendDirRecursive(5)", [](TransferAgent& a) { std::list<FileInfo> s; return a.sendDirRecursive("l", "r", Progress(), Extra(), s); }},
        {"sendDirRecursive(6)", [](TransferAgent& a) { std::list<FileInfo> s; return a.sendDirRecursive("l", "r", Progress(), Extra(), s, SendExtraSetting()); }},
        {"sendFileAsyncStart", [](TransferAgent& a) { std::list<int> fds; return a.sendFileAsyncStart(2, fds); }},
        {"sendFileAsync", [](TransferAgent& a) { int fd = 0; return a.sendFileAsync("l", "r", Progress(), true, fd); }},
        {"sendFileAsyncCB", [](TransferAgent& a) { bool d = false; FileInfo i("r"); return a.sendFileAsyncCB(3, d, i); }},
        {"sendFileAsyncFinish", [](TransferAgent& a) { return a.sendFileAsyncFinish(); }},
        {"getFileAsyncStatus", [](TransferAgent& a) { bool x = false, y = false; return a.getFileAsyncStatus(x, y); }},
        {"copyFile", [](TransferAgent& a) { return a.copyFile("a", "b"); }},
        {"getAccountInfo", [](TransferAgent& a) { AccountInfo i; return a.getAccountInfo(Extra(), i); }},
        {"getServiceInfo", [](TransferAgent& a) { Json::Value v; return a.getServiceInfo(v); }},
        {"checkQuota", [](TransferAgent& a) { return a.checkQuota("id", 10ULL); }},
        {"setMeta", [](TransferAgent& a) { return a.setMeta("n", Json::Value(1)); }},
        {"getMeta", [](TransferAgent& a) { Json::Value v; return a.getMeta("n", v); }},
        {"removeAccount", [](TransferAgent& a) { return a.removeAccount("id"); }},
    };
}

}  // namespace

// Indexes start at 2, leaving slots 0 and 1 before isValid. A virtual that is reordered, added or
// removed in the header shifts every slot after it, and the shift shows up here as a mismatch
// under the operation's name.
TEST(TransferAgentInterface, SlotOrderIsFixed)
{
    using T = TransferAgent;
    using S = const std::string&;
    using Files = std::list<FileInfo>&;
    struct Case { const char* name; long slot; long expected; };
    // Overloads need a static_cast to the exact member-pointer type so that slotOf gets a single
    // function. For example, the five sendFile forms sit at 9, 10, 11, 13 and 14, with
    // sendFileSync at 12 between them.
    const Case cases[] = {
        {"isValid", slotOf(&T::isValid), 2},
        {"setTransferOption", slotOf(&T::setTransferOption), 3},
        {"setTargetId", slotOf(&T::setTargetId), 4},
        {"getTargetId", slotOf(&T::getTargetId), 5},
        {"setVersionId", slotOf(&T::setVersionId), 6},
        {"getVersionId", slotOf(&T::getVersionId), 7},
        {"setCancelHook", slotOf(&T::setCancelHook), 8},
        {"sendFile(2)", slotOf(static_cast<bool (T::*)(S, S)>(&T::sendFile)), 9},
        {"sendFile(3)", slotOf(static_cast<bool (T::*)(S, S, Progress)>(&T::sendFile)), 10},
        {"sendFile(4)", slotOf(static_cast<bool (T::*)(S, S, Progress, bool)>(&T::sendFile)), 11},
        {"sendFileSync", slotOf(&T::sendFileSync), 12},
        {"sendFile(5)", slotOf(static_cast<bool (T::*)(S, S, Progress, bool, FileInfo&)>(&T::sendFile)), 13},
        {"sendFile(6)", slotOf(static_cast<bool (T::*)(S, S, Progress, bool, FileInfo&, const Extra&)>(&T::sendFile)), 14},
        {"recvFile(2)", slotOf(static_cast<bool (T::*)(S, S)>(&T::recvFile)), 15},
        {"recvFile(3)", slotOf(static_cast<bool (T::*)(S, S, Progress)>(&T::recvFile)), 16},
        {"recvFile(4)", slotOf(static_cast<bool (T::*)(S, S, Progress, FileInfo&)>(&T::recvFile)), 17},
        {"recvFileList", slotOf(&T::recvFileList), 18},
        {"isExist", slotOf(&T::isExist), 19},
        {"isFileExist", slotOf(&T::isFileExist), 20},
        {"stat", slotOf(&T::stat), 21},
        {"removeFile", slotOf(&T::removeFile), 22},
        {"removeFileList", slotOf(&T::removeFileList), 23},
        {"createDir", slotOf(&T::createDir), 24},
        {"removeDirRecursive", slotOf(&T::removeDirRecursive), 25},
        {"listDir(infos)", slotOf(static_cast<bool (T::*)(S, Files)>(&T::listDir)), 26},
        {"listDir(names)", slotOf(static_cast<bool (T::*)(S, std::list<std::string>&)>(&T::listDir)), 27},
        {"listDirRecursive", slotOf(&T::listDirRecursive), 28},
        {"sendDirRecursive(4)", slotOf(static_cast<bool (T::*)(S, S, Progress, const Extra&)>(&T::sendDirRecursive)), 29},
        {"sendDirRecursive(5)", slotOf(static_cast<bool (T::*)(S, S, Progress, const Extra&, Files)>(&T::sendDirRecursive)), 30},
        {"sendDirRecursive(6)",
         slotOf(static_cast<bool (T::*)(S, S, Progress, const Extra&, Files, const SendExtraSetting&)>(&T::sendDirRecursive)), 31},
        {"sendFileAsyncStart", slotOf(&T::sendFileAsyncStart), 32},
        {"sendFileAsync", slotOf(&T::sendFileAsync), 33},
        {"sendFileAsyncCB", slotOf(&T::sendFileAsyncCB), 34},
        {"sendFileAsyncFinish", slotOf(&T::sendFileAsyncFinish), 35},
        {"getFileAsyncStatus", slotOf(&T::getFileAsyncStatus), 36},
        {"copyFile", slotOf(&T::copyFile), 37},
        {"getAccountInfo", slotOf(&T::getAccountInfo), 38},
        {"getServiceInfo", slotOf(&T::getServiceInfo), 39},
        {"checkQuota", slotOf(&T::checkQuota), 40},
        {"setMeta", slotOf(&T::setMeta), 41},
        {"getMeta", slotOf(&T::getMeta), 42},
        {"removeAccount", slotOf(&T::removeAccount), 43},
        {"checkCache", slotOf(&T::checkCache), 44},
        {"flushCache", slotOf(&T::flushCache), 45},
        {"debug (not virtual)", slotOf(&T::debug), -1},
    };
    // EXPECT rather than ASSERT, so one run reports every shifted slot.
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot, c.expected) << c.name;
    }
}

TEST(TransferAgentInterface, DefaultsRefuseWithNotSupported)
{
    RecordingAgent agent;
    for (const Refusal& r : refusals()) {
        // A different error is seeded before each call, so the checks prove the default overwrote
        // the code, message and path instead of leaving earlier state.
        setError(ERR_GENERAL, "earlier", "/earlier");
        EXPECT_FALSE(r.call(agent)) << r.name;
        EXPECT_EQ(getError(), ERR_NOT_SUPPORT) << r.name;
        EXPECT_EQ(getErrorMsg(), "") << r.name;
        EXPECT_EQ(getErrorPath(), "") << r.name;
    }
    // Shows that the six-argument sendFile refusal did not fall through to the recording
    // five-argument override.
    EXPECT_TRUE(agent.sends.empty()) << "no refusal reaches the send slot";
    // Unlike the other defaults, checkCache and flushCache answer true.
    EXPECT_TRUE(agent.checkCache());
    EXPECT_TRUE(agent.flushCache());
}

TEST(TransferAgentInterface, BindingsAndCancelHook)
{
    Repository repo;
    repo.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    // Built from a Repository that has a transfer type. Elsewhere the default constructor, with no
    // repository, is used.
    RecordingAgent agent(repo);
    TransferAgent& base = agent;
    // Unset, the target is empty and the version is a default-constructed VersionId.
    EXPECT_EQ(base.getTargetId(), "");
    EXPECT_EQ(base.getVersionId(), VersionId());
    EXPECT_TRUE(base.setTargetId("target1"));
    EXPECT_TRUE(base.setVersionId(VersionId("12")));
    EXPECT_EQ(base.getTargetId(), "target1");
    EXPECT_EQ(base.getVersionId(), VersionId("12"));
    // Before any hook is set, cancelled is false.
    EXPECT_FALSE(agent.cancelled());
    bool cancel = false;
    // The hook captures cancel by reference. Flipping it after setCancelHook shows that the stored
    // hook is called again on each check rather than evaluated once.
    EXPECT_TRUE(base.setCancelHook([&cancel]() { return cancel; }));
    cancel = true;
    EXPECT_TRUE(agent.cancelled());
    // False because this repository never set SZK_DEBUG_TA.
    EXPECT_FALSE(base.isDebug());
}

TEST(TransferAgentInterface, SendAndReceiveFormsForward)
{
    RecordingAgent agent;
    TransferAgent& base = agent;
    Progress progress = [](long long) { return true; };
    FileInfo info("given");

    // Per the table below, the shorter forms default flag to true, pass an empty progress when
    // none is given, and build their own record from the remote path.
    EXPECT_TRUE(base.sendFile("l1", "r1"));
    EXPECT_TRUE(base.sendFile("l2", "r2", progress));
    EXPECT_TRUE(base.sendFile("l3", "r3", progress, false));
    // sendFileSync passes the caller's info on. That is why infoPath is "given" and the size 7 set
    // by the slot lands in info.
    EXPECT_TRUE(base.sendFileSync("l4", "r4", Progress(), false, info));
    ASSERT_EQ(agent.sends.size(), 4u);
    struct Expect { const char* local; const char* remote; bool progress; bool flag; const char* infoPath; };
    const Expect sends[] = {
        {"l1", "r1", false, true, "r1"},
        {"l2", "r2", true, true, "r2"},
        {"l3", "r3", true, false, "r3"},
        {"l4", "r4", false, false, "given"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(agent.sends[i].a, sends[i].local) << i;
        EXPECT_EQ(agent.sends[i].b, sends[i].remote) << i;
        EXPECT_EQ(agent.sends[i].hasProgress, sends[i].progress) << i;
        EXPECT_EQ(agent.sends[i].flag, sends[i].flag) << i;
        EXPECT_EQ(agent.sends[i].infoPath, sends[i].infoPath) << i;
    }
    EXPECT_EQ(info.getSize(), 7) << "the synchronous form hands the caller's record on";

    // The two- and three-argument receive forms both reach the four-argument override.
    EXPECT_TRUE(base.recvFile("a", "/l/a"));
    EXPECT_TRUE(base.recvFile("b", "/l/b", progress));
    ASSERT_EQ(agent.recvs.size(), 2u);
    EXPECT_EQ(agent.recvs[0].a, "a");
    EXPECT_EQ(agent.recvs[0].b, "/l/a");
    EXPECT_FALSE(agent.recvs[0].hasProgress);
    EXPECT_EQ(agent.recvs[0].infoPath, "") << "a record for the empty path, then dropped";
    EXPECT_TRUE(agent.recvs[1].hasProgress);
}

TEST(TransferAgentInterface, ReceiveListStopsAtTheFirstFailure)
{
    RecordingAgent agent;
    TransferAgent& base = agent;
    long long reported = 0;
    Progress progress = [&reported](long long n) { reported += n; return true; };

    std::list<FileInfo> infos{FileInfo("earlier")};
    // An empty pair list succeeds and leaves infos as it was. Records are appended, not replacing
    // the list.
    EXPECT_TRUE(base.recvFileList({}, progress, infos));
    EXPECT_EQ(infos.size(), 1u);

    // Trace: r1 is received and its record, size 2, is appended. r2 is recorded, then fails. r3 is
    // never attempted. The progress calls add 1 + 1 = 2.
    agent.failingRemote = "r2";
    const std::list<std::pair<std::string, std::string>> pairs = {{"r1", "/l/1"}, {"r2", "/l/2"}, {"r3", "/l/3"}};
    EXPECT_FALSE(base.recvFileList(pairs, progress, infos));
    EXPECT_EQ(getError(), ERR_NOT_EXIST) << "the failing receive's error stays";
    ASSERT_EQ(infos.size(), 2u) << "the earlier record and the one before the failure";
    EXPECT_EQ(infos.back().getRpath(), "r1");
    EXPECT_EQ(infos.back().getSize(), 2);
    EXPECT_EQ(agent.recvs.size(), 2u) << "nothing after the failure is received";
    // Each receive got a record built for its own remote name.
    EXPECT_EQ(agent.recvs[1].infoPath, "r2");
    EXPECT_EQ(reported, 2) << "each receive got the caller's progress";

    agent.failingRemote.clear();
    infos.clear();
    // With an empty progress, all three are received in order and appended to the cleared list.
    EXPECT_TRUE(base.recvFileList(pairs, Progress(), infos));
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.front().getRpath(), "r1");
    EXPECT_EQ(infos.back().getRpath(), "r3");
}

TEST(TransferAgentInterface, ListDirNamesInListingOrder)
{
    RecordingAgent agent;
    TransferAgent& base = agent;
    const std::list<FileInfo> listing{FileInfo("zeta"), FileInfo("alpha"), FileInfo("sub/mid")};
    agent.listing = &listing;
    std::list<std::string> names{"stale"};
    // The name form takes each entry's remote path in listing order, with no sorting, and replaces
    // the stale contents.
    EXPECT_TRUE(base.listDir("folder", names));
    EXPECT_EQ(names, (std::list<std::string>{"zeta", "alpha", "sub/mid"}));

    agent.listing = nullptr;
    names = {"stale"};
    // On failure the names are cleared, not left stale.
    EXPECT_FALSE(base.listDir("folder", names));
    EXPECT_TRUE(names.empty());
}

TEST(TransferAgentInterface, DebugLinesFollowTheRepositoryOption)
{
    Repository quiet;
    quiet.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    // chatty copies quiet and adds only SZK_DEBUG_TA, so the option is the sole difference.
    Repository chatty(quiet);
    chatty.setOption(Repository::SZK_DEBUG_TA, true);
    // The process id in the marker tells this run's lines apart from others in a shared log.
    const std::string marker = "marker-" + std::to_string(getpid());

    RecordingAgent silent(quiet);
    RecordingAgent talking(chatty);
    RecordingAgent unbound;
    EXPECT_FALSE(silent.isDebug());
    EXPECT_TRUE(talking.isDebug());
    EXPECT_FALSE(unbound.isDebug());

    TestSupport::LogTail log;
    silent.debug("%s silent", marker.c_str());
    unbound.debug("%s unbound", marker.c_str());
    talking.debug("%s talking %d", marker.c_str(), 5);
    talking.debug("%s long %s", marker.c_str(), std::string(2000, 'x').c_str());
    const std::string all = log.all();
    EXPECT_EQ(all.find(marker + " silent"), std::string::npos);
    EXPECT_EQ(all.find(marker + " unbound"), std::string::npos);
    char prefix[64];
    // Expected prefix: the process id and the agent's address in "(%d_%p) " form. After it come
    // the transfer type's name, " - " and the formatted text.
    snprintf(prefix, sizeof(prefix), "(%d_%p) ", static_cast<int>(getpid()), static_cast<const void*>(&talking));
    EXPECT_NE(all.find(std::string(prefix) + "vevaduvor_swift - " + marker + " talking 5\n"), std::string::npos) << all;
    // marker plus " long " is marker.size()+6 bytes, and the x's fill the rest up to 1023. For
    // example, "marker-4321" (11 bytes) gives 17 + 1006 x's, followed by the newline.
    const std::string cut = marker + " long " + std::string(1023 - marker.size() - 6, 'x') + "\n";
    EXPECT_NE(all.find(cut), std::string::npos) << "a long text is cut to 1023 bytes";
}

TEST(TransferAgentInterface, DefaultAgentNumber)
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Online processors, but at least 2. One CPU gives 2; eight give 8.
    EXPECT_EQ(TransferAgent::getDefaultAgentNum(), online > 2 ? online : 2);
}
