// The robust download against the test Swift while the remote writer moves
// on. Between the fetcher's attempts the test plays the writer: each time the
// fetcher lists the writer's control folder, the test first rewrites the
// writer's control info in the store (and, where a case says so, moves the
// objects to other sequence ids) through an agent of its own, so every retry
// has to read the writer's state again. The fetcher's agent records the
// objects it was asked for. Disabled in the plain run like the other
// real-Swift cases.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/image/relink.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "swift_target.h"
#include "transfer/swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Dedup::Cloud;
using OVRE::Backup::FileInfo;
using RelinkTest::StoredTarget;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;
namespace fs = std::filesystem;

namespace {

// The sequence id the fetcher's mapping records for both files.
const char kRecorded[] = "37";

// A bucket of 3 MiB and its index: file 1 and file 2 of a pair.
StoredTarget& storedTarget()
{
    using namespace TestSupport;
    static StoredTarget target(
        "c2r-" + std::to_string(getpid()),
        [] {
            TargetLayout t;
            VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase + 100);
            v.shares = {ShareLayout::make("docs", {EntryLayout::file("big.bin", deterministicBytes(9, 3 << 20)),
                                                   EntryLayout::file("note.txt", "a short note\n")})};
            t.versions = {v};
            t.data = DataLayout();
            return t;
        }(),
        std::stoi(kRecorded), "");
    return target;
}

std::string bucketPath()
{
    return storedTarget().written().bucketDataPath(storedTarget().written().bucketIds.front());
}

std::string indexPath()
{
    const std::string bucket = bucketPath();
    return bucket.substr(0, bucket.size() - std::string(".bucket").size()) + ".index";
}

// The fetcher's agent. Before serving a listing of the writer's control
// folder it runs the test's step for that read; it records every image object
// asked for (the writer's legacy control files are its state, not the image's).
class WatchedAgent : public OVRE::Backup::TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::listDir;
    using TransferAgentVevaDuvor::recvFile;
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;

    bool listDir(const std::string& remote, std::list<FileInfo>& entries) override
    {
        if (remote.find("/Control/@writer") != std::string::npos) {
            ++writerReads;
            if (beforeWriterRead) {
                beforeWriterRead(writerReads);
            }
        }
        return TransferAgentVevaDuvor::listDir(remote, entries);
    }
    bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress,
                  FileInfo& info) override
    {
        if (!inList_ && remote.find("/Control/") == std::string::npos) {
            asked.push_back(remote);
            cancelIfAsked();
        }
        return TransferAgentVevaDuvor::recvFile(remote, local, progress, info);
    }
    bool recvFileList(const std::list<std::pair<std::string, std::string>>& pairs, ProgressCallback progress,
                      std::list<FileInfo>& infos) override
    {
        for (const auto& pair : pairs) {
            asked.push_back(pair.first);
        }
        cancelIfAsked();
        inList_ = true;
        const bool done = TransferAgentVevaDuvor::recvFileList(pairs, progress, infos);
        inList_ = false;
        return done;
    }

    std::function<void(int)> beforeWriterRead;
    int writerReads = 0;
    std::vector<std::string> asked;
    // The next download call gets SIGINT as it starts, inside the guarded transfer.
    bool cancelNext = false;

private:
    void cancelIfAsked()
    {
        if (cancelNext) {
            cancelNext = false;
            raise(SIGINT);
        }
    }
    bool inList_ = false;
};

// The writer's side of the store, through an agent of its own. It keeps
// track of what it left there, so that a step changes only what differs.
class RemoteWriter {
public:
    RemoteWriter() : agent_(swiftRepo(""))
    {
        info_ = "v1." + std::string(kRecorded) + ".-1.1.0.none.none.cinfo";  // the uploader's
    }

    // Replaces the control info by one of this name, or, for a name
    // "legacy/<status>/<seq>/<seq tmp>", by the legacy one-value files.
    void setInfo(const std::string& name)
    {
        if (name == info_) {
            return;
        }
        const std::string folder = storedTarget().id() + "/Control/@writer/";
        if (info_.rfind("legacy/", 0) != 0) {
            ASSERT_TRUE(agent_.removeFile(folder + info_)) << info_;
        }
        info_ = name;
        if (name.rfind("legacy/", 0) != 0) {
            put(folder + name, "");
            return;
        }
        std::vector<std::string> f;
        std::istringstream fields(name);
        for (std::string field; std::getline(fields, field, '/');) {
            f.push_back(field);
        }
        ASSERT_EQ(f.size(), 4u) << name;
        put(folder + "sequence_id", f[2]);
        put(folder + "status", f[1]);
        put(folder + "stage", "commit");
        put(folder + "actioning_version", "{\"version_id\":[\"1\"]}\n");
        agent_.removeFile(folder + "sequence_id.temp");  // absent before a commit too
        if (f[3] != "-1") {
            put(folder + "sequence_id.temp", f[3]);
        }
    }

    // The target file lies in the store under exactly these sequence ids.
    void place(const std::string& rel, const std::vector<std::string>& seqs)
    {
        std::set<std::string>& now = placed_.emplace(rel, std::set<std::string>{kRecorded}).first->second;
        const std::set<std::string> wanted(seqs.begin(), seqs.end());
        for (const std::string& seq : std::set<std::string>(now)) {
            if (wanted.count(seq) == 0) {
                ASSERT_TRUE(agent_.removeFile(storedTarget().id() + "/" + rel + "." + seq)) << rel << "." << seq;
                now.erase(seq);
            }
        }
        for (const std::string& seq : wanted) {
            if (now.count(seq) == 0) {
                FileInfo info;
                ASSERT_TRUE(agent_.sendFile(storedTarget().folder() + "/" + rel,
                                            storedTarget().id() + "/" + rel + "." + seq, nullptr, false, info))
                    << rel << "." << seq;
                now.insert(seq);
            }
        }
    }

private:
    void put(const std::string& name, const std::string& body)
    {
        const std::string local = dir_.path() + "/body";
        TestSupport::writeFileBytes(local, body);
        FileInfo info;
        ASSERT_TRUE(agent_.sendFile(local, name, nullptr, false, info)) << name;
    }

    TestSupport::TempDir dir_;
    OVRE::Backup::TransferAgentVevaDuvor agent_;
    std::string info_;
    std::map<std::string, std::set<std::string>> placed_;
};

// One writer for the store's one target, whatever test runs.
RemoteWriter& remoteWriter()
{
    static RemoteWriter writer;
    return writer;
}

std::string info(const std::string& status, int seq, int seqTmp)
{
    return "v1." + std::to_string(seq) + "." + std::to_string(seqTmp) + ".1.0." + status + ".none.cinfo";
}

// The same state in the legacy files of an older writer.
std::string legacy(const std::string& status, int seq, int seqTmp)
{
    return "legacy/" + status + "/" + std::to_string(seq) + "/" + std::to_string(seqTmp);
}

// What the writer does just before the fetcher's k-th read of its state.
struct Step {
    std::string info;                                 // the control info it leaves
    std::vector<std::vector<std::string>> placement;  // when not empty: the files' sequence ids after the step
};

void noSignal(int) {}

class RelinkSwiftRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        ASSERT_TRUE(storedTarget().ok());
        // A safety net: the cancel cases raise SIGINT inside a guarded transfer.
        previous_ = signal(SIGINT, noSignal);
        remoteWriter().setInfo(info("none", 37, -1));
    }
    void TearDown() override { signal(SIGINT, previous_); }

    // A fresh cache image, fetcher and mapping recording 37 for both files; the
    // agent (and its helper) serves the test's every case.
    struct Fetch {
        explicit Fetch(const std::shared_ptr<WatchedAgent>& watched) : agent(watched)
        {
            agent->beforeWriterRead = nullptr;
            agent->cancelNext = false;
            agent->writerReads = 0;
            agent->asked.clear();
        }
        TestSupport::TempDir cache;
        std::shared_ptr<WatchedAgent> agent;
        Relink::Relink relink;
        SeqIDMapping mapping;

        std::string root() const { return cache.path() + "/" + storedTarget().id(); }
        std::string remote(const std::string& rel, const std::string& seq) const
        {
            return storedTarget().id() + "/" + rel + "." + seq;
        }
        std::string keepAliveReport() const
        {
            Control::ControlID id;
            id.set(Control::CONTROL_TYPE_READER, 1, "");
            return root() + "/Control/" + id.strControlID(false) + "/keepalive_error_report";
        }
    };

    void bind(Fetch& f)
    {
        CLOUD_CONTEXT ctx;
        ctx.agent = f.agent;
        ctx.repoPath = f.cache.path();
        ctx.targetId = storedTarget().id();
        ctx.targetName = "restore_from_other";
        Relink::Param param;
        param.versionId = 1;
        ASSERT_FALSE(!f.relink.init(ctx, param));
        ASSERT_TRUE(f.mapping.init(f.cache.path() + "/mapping.db", SeqIDMapping::JOURNAL_NO_SYNC, -1));
        ASSERT_TRUE(f.mapping.open(true));
        ASSERT_TRUE(f.mapping.add(bucketPath(), kRecorded));
        ASSERT_TRUE(f.mapping.add(indexPath(), kRecorded));
    }

    // Runs the writer's steps before its reads; reads beyond them change nothing.
    void play(Fetch& f, const std::vector<Step>& steps)
    {
        f.agent->beforeWriterRead = [steps](int read) {
            if (read > static_cast<int>(steps.size())) {
                return;
            }
            const Step& step = steps[static_cast<size_t>(read - 1)];
            remoteWriter().setInfo(step.info);
            if (!step.placement.empty()) {
                remoteWriter().place(bucketPath(), step.placement[0]);
                remoteWriter().place(indexPath(), step.placement[1]);
            }
        };
    }

    std::shared_ptr<WatchedAgent> agent_ = std::make_shared<WatchedAgent>(swiftRepo(""));
    void (*previous_)(int) = nullptr;
};

TEST_F(RelinkSwiftRetry, DISABLED_EveryRetryCaseFollowsTheWritersStateReadAfterTheFailure)
{
    struct Case {
        const char* name;
        bool pair;
        std::vector<std::string> bucketSeqs, indexSeqs;  // in the store at the start
        std::vector<Step> steps;
        Result::RESULT result;
        int reads;
        std::vector<std::string> asked;  // "b41" the bucket under 41, "i37" the index under 37
        const char* logged;
    };
    const std::string notChanged =
        "INFO: seq-id is not changed, which means download error is not caused by delete-version";
    const std::vector<Case> cases = {
        {"idle writer: no second download",
         false,
         {"41"},
         {},
         {{info("none", 41, -1), {}}},
         Result::RESULT_NOT_FOUND,
         1,
         {"b37"},
         "download failed, cloud relative path["},
        {"writer relinking a browse: no second download",
         false,
         {"41"},
         {},
         {{info("relink_browsing", 41, -1), {}}},
         Result::RESULT_NOT_FOUND,
         1,
         {"b37"},
         "download failed, cloud relative path["},
        {"backup commit in progress: its temporary id",
         false,
         {"41"},
         {},
         {{info("backup", 40, 41), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         "download failed, cloud relative path["},
        {"version deleted: the committed id",
         false,
         {"41"},
         {},
         {{info("delete_version", 41, -1), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        {"backup rolled back",
         false,
         {"41"},
         {},
         {{info("rollback_backup", 40, 41), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        {"version deletion rolled back",
         false,
         {"41"},
         {},
         {{info("rollback_delete_version", 41, -1), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        {"backup but the id did not move",
         false,
         {"41"},
         {},
         {{info("backup", 37, -1), {}}},
         Result::RESULT_NOT_FOUND,
         1,
         {"b37"},
         notChanged.c_str()},
        {"backup behind the recorded id",
         false,
         {"41"},
         {},
         {{info("backup", 36, -1), {}}},
         Result::RESULT_NOT_FOUND,
         1,
         {"b37"},
         notChanged.c_str()},
        {"unreadable control info",
         false,
         {"41"},
         {},
         {{"v1.0.-1.1.0.backup.none.cinfo", {}}},
         Result::RESULT_ERROR,
         1,
         {"b37"},
         "Failed to get cloud status: ret:["},
        // The writer keeps moving: the first newer id is gone too by the time it is tried.
        {"two retries as the writer commits again",
         false,
         {"43"},
         {},
         {{info("backup", 40, 41), {}}, {info("delete_version", 43, -1), {}}},
         Result::RESULT_OK,
         2,
         {"b37", "b41", "b43"},
         ""},
        {"writer stands still after one retry",
         false,
         {"43"},
         {},
         {{info("backup", 40, 41), {}}, {info("backup", 40, 41), {}}},
         Result::RESULT_NOT_FOUND,
         2,
         {"b37", "b41"},
         notChanged.c_str()},
        // The objects appear under the new id only as the writer's state says so.
        {"objects move with the state",
         false,
         {},
         {},
         {{info("backup", 40, 41), {{"41"}, {"41"}}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        // An older writer keeps its state in one-value files.
        {"legacy files: backup commit in progress",
         false,
         {"41"},
         {},
         {{legacy("backup", 40, 41), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        {"legacy files: the committed id moved",
         false,
         {"41"},
         {},
         {{legacy("delete_version", 41, -1), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41"},
         ""},
        {"legacy files: the id did not move",
         false,
         {"41"},
         {},
         {{legacy("backup", 37, -1), {}}},
         Result::RESULT_NOT_FOUND,
         1,
         {"b37"},
         notChanged.c_str()},
        {"legacy files, then names: the writer upgraded between reads",
         false,
         {"43"},
         {},
         {{legacy("backup", 40, 41), {}}, {info("backup", 43, -1), {}}},
         Result::RESULT_OK,
         2,
         {"b37", "b41", "b43"},
         ""},
        {"legacy files, restore running: a bug",
         false,
         {"41"},
         {},
         {{legacy("restore", 40, 41), {}}},
         Result::RESULT_ERROR,
         1,
         {"b37"},
         "BUG: impossible case: since restore should not work with these actions "
         "at the same time: status:[3]"},
        {"pair: the index vanished, both again under the new id",
         true,
         {"37", "41"},
         {"41"},
         {{info("backup", 40, 41), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "i37", "b41", "i41"},
         "download failed, cloud relative path["},
        {"pair: the bucket vanished, the index is not asked first",
         true,
         {"41"},
         {"37", "41"},
         {{info("delete_version", 41, -1), {}}},
         Result::RESULT_OK,
         1,
         {"b37", "b41", "i41"},
         ""},
        {"pair: the index lags one commit behind",
         true,
         {"37", "41", "43"},
         {"43"},
         {{info("backup", 40, 41), {}}, {info("backup", 42, 43), {}}},
         Result::RESULT_OK,
         2,
         {"b37", "i37", "b41", "i41", "b43", "i43"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remoteWriter().place(bucketPath(), c.bucketSeqs);
        remoteWriter().place(indexPath(), c.indexSeqs);
        Fetch f(agent_);
        bind(f);
        play(f, c.steps);
        TestSupport::LogTail log;
        const Result r = f.relink.robustDownload(bucketPath(), "", c.pair ? indexPath() : "", "", &f.mapping,
                                                 nullptr);
        EXPECT_EQ(r.get(), c.result);
        EXPECT_EQ(f.agent->writerReads, c.reads);
        std::vector<std::string> asked;
        for (const std::string& code : c.asked) {
            asked.push_back(f.remote(code[0] == 'b' ? bucketPath() : indexPath(), code.substr(1)));
        }
        EXPECT_EQ(f.agent->asked, asked);
        if (*c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << log.mine();
        }
        const std::string localBucket = f.root() + "/" + bucketPath();
        if (c.result == Result::RESULT_OK) {
            EXPECT_EQ(TestSupport::readFileBytes(localBucket),
                      TestSupport::readFileBytes(storedTarget().folder() + "/" + bucketPath()));
            if (c.pair) {
                EXPECT_EQ(TestSupport::readFileBytes(f.root() + "/" + indexPath()),
                          TestSupport::readFileBytes(storedTarget().folder() + "/" + indexPath()));
            }
        } else {
            EXPECT_FALSE(fs::exists(localBucket));
        }
        // The id that worked is never written back.
        std::string seq;
        bool found = false;
        ASSERT_TRUE(f.mapping.search(bucketPath(), seq, found));
        EXPECT_EQ(seq, kRecorded);
    }
}

TEST_F(RelinkSwiftRetry, DISABLED_EveryStatusTheRestoreCannotMeetIsABug)
{
    remoteWriter().place(bucketPath(), {"41"});
    const std::vector<std::pair<std::string, int>> statuses = {
        {"create_target", 1}, {"restore", 3},           {"delete_target", 5},         {"rollback_full_link", 6},
        {"error_detect", 7},  {"rollback_restore", 13}, {"rollback_control_only", 15}};
    for (const auto& status : statuses) {
        SCOPED_TRACE(status.first);
        Fetch f(agent_);
        bind(f);
        play(f, {{info(status.first, 40, 41), {}}});
        TestSupport::LogTail log;
        EXPECT_EQ(f.relink.robustDownload(bucketPath(), "", "", "", &f.mapping, nullptr).get(), Result::RESULT_ERROR);
        EXPECT_EQ(f.agent->writerReads, 1);
        EXPECT_EQ(f.agent->asked, std::vector<std::string>{f.remote(bucketPath(), kRecorded)});
        EXPECT_TRUE(
            log.has("BUG: impossible case: since restore should not work with these actions at the same "
                    "time: status:[" +
                    std::to_string(status.second) + "]"))
            << log.mine();
        EXPECT_TRUE(log.has("failed to check whether retry, cloud relative path[" + bucketPath() + "]"));
    }
}

TEST_F(RelinkSwiftRetry, DISABLED_LocalFailuresAreReturnedWithoutAskingTheWriter)
{
    // First attempt: the destination's folder is a plain file.
    {
        remoteWriter().place(bucketPath(), {"37"});
        Fetch f(agent_);
        bind(f);
        const std::string blocked = f.cache.path() + "/plain-file";
        TestSupport::writeFileBytes(blocked, "x");
        const Result r = f.relink.robustDownload(bucketPath(), blocked + "/sub/1.bucket", "", "", &f.mapping,
                                                 nullptr);
        EXPECT_TRUE(!r);
        bool fromServer = true;
        r.get(fromServer);
        EXPECT_FALSE(fromServer);
        EXPECT_EQ(f.agent->writerReads, 0);
        EXPECT_TRUE(f.agent->asked.empty());
    }
    // The retry: the writer moved on, then the cache image's folder turned into a file.
    {
        remoteWriter().place(bucketPath(), {"41"});
        Fetch f(agent_);
        bind(f);
        const std::string folder = fs::path(f.root() + "/" + bucketPath()).parent_path().string();
        f.agent->beforeWriterRead = [&](int) {
            remoteWriter().setInfo(info("backup", 40, 41));
            fs::remove_all(folder);
            TestSupport::writeFileBytes(folder, "x");
        };
        // The helper cannot make its temporary there: a local failure, no further retry.
        const Result r = f.relink.robustDownload(bucketPath(), "", "", "", &f.mapping, nullptr);
        EXPECT_TRUE(!r);
        EXPECT_NE(r.get(), Result::RESULT_NOT_FOUND);
        EXPECT_EQ(f.agent->writerReads, 1);
        EXPECT_EQ(f.agent->asked,
                  (std::vector<std::string>{f.remote(bucketPath(), "37"), f.remote(bucketPath(), "41")}));
    }
}

// A restore stopped by its signal while the bucket is on its way: SIGINT as
// the agent's download call starts (the agent stops the transfer), or from the
// progress callback, which the helper's last reply calls when the bytes are all
// there (a late cancel: the file stays, the download still counts as cancelled).
TEST_F(RelinkSwiftRetry, DISABLED_ACancelledDownloadReportsTheKeepAliveError)
{
    struct Case {
        const char* name;
        const char* report;  // nullptr: none
        bool duringRetry;
        bool late;
        Result::RESULT result;
        const char* logged;
    };
    const Case cases[] = {
        {"no report", nullptr, false, false, Result::RESULT_CANCEL, ""},
        {"remote lock timed out", "{\"error\":14}\n", false, false, Result::RESULT_TIMEOUT, ""},
        {"target busy, as text", "{\"error\":\"13\"}", false, false, Result::RESULT_TARGET_BUSY, ""},
        {"a report of no error", "{}", false, false, Result::RESULT_CANCEL, ""},
        {"unparsable report", "not json", false, false, Result::RESULT_CANCEL,
         "failed to getKeepAliveError, ret:[1]"},
        {"cancelled in the retry", "{\"error\":14}", true, false, Result::RESULT_TIMEOUT, ""},
        {"late cancel", "{\"error\":14}", false, true, Result::RESULT_TIMEOUT, ""},
        {"late cancel in the retry", "{\"error\":13}", true, true, Result::RESULT_TARGET_BUSY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remoteWriter().place(bucketPath(), {c.duringRetry ? "41" : "37"});
        Fetch f(agent_);
        bind(f);
        if (c.report != nullptr) {
            fs::create_directories(fs::path(f.keepAliveReport()).parent_path());
            TestSupport::writeFileBytes(f.keepAliveReport(), c.report);
        }
        std::vector<Step> steps = {{info("backup", 40, 41), {}}};
        play(f, steps);
        if (!c.late) {
            // The retry's download is the second call.
            f.agent->beforeWriterRead = [&](int read) {
                remoteWriter().setInfo(steps[0].info);
                f.agent->cancelNext = read == 1;
            };
            f.agent->cancelNext = !c.duringRetry;
        }
        int signals = 0;
        TestSupport::LogTail log;
        const Result r = f.relink.robustDownload(bucketPath(), "", "", "", &f.mapping, [&](long long) {
            if (c.late && signals++ == 0) {
                raise(SIGINT);
            }
            return true;
        });
        EXPECT_EQ(r.get(), c.result);
        EXPECT_EQ(f.agent->writerReads, c.duringRetry ? 1 : 0);
        EXPECT_EQ(fs::exists(f.root() + "/" + bucketPath()), c.late);
        if (c.late) {
            EXPECT_GT(signals, 0);
        }
        if (*c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << log.mine();
        }
    }
}

}  // namespace
