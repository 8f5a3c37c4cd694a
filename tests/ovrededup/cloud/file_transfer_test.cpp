// The file transfer over a scripted in-memory agent: binding, the guarded
// action around every agent call (cancel, suspend, nested actions, signal
// dispositions put back, clean-up on every failure road), downloads, stat,
// listing and traversal, and the upload and removal bookkeeping.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/file_transfer_action.h"
#include "ovrededup/cloud/process_ctx.h"
#include "scripted_agent.h"
#include "support/log_tail.h"
#include "support/proc_children.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using CloudTest::ScriptedAgent;
using OVRE::Backup::FileInfo;

namespace {

// Drives FileTransfer against a ScriptedAgent. The agent's fields (objects, failWithoutCode,
// honourCancel, refuseHook, duringCall and others) script each answer, and its counters (calls,
// hookChanges) show what was asked of it. Each fixture gets a fresh temp repository with a t1
// target folder, a bound ft_ and an open sequence-id mapping. TestDispositions puts marked SIGTERM
// and SIGINT handlers in place for the whole test, so what a guarded action restores can be
// checked with ours(). Signal tests raise or send signals from duringCall, while the action is
// running, and then check the Result code, gTestSignals and the dispositions. gTestSignals counts
// every delivery to the test's own handlers.
std::atomic<int> gTestSignals{0};
// Does only an atomic increment, which is safe inside a handler. A count still at zero shows that
// a signal was absorbed by an action and never reached the process's handler.
void countingHandler(int)
{
    gTestSignals.fetch_add(1);
}
// The same for an action with SA_SIGINFO; it also keeps who sent the signal.
std::atomic<int> gTestSender{0};
// The sender pid is stored before the count is raised. A thread that polls the count and sees it
// non-zero will therefore also see the pid.
void countingInfoHandler(int, siginfo_t* info, void*)
{
    gTestSender.store(info->si_pid);
    gTestSignals.fetch_add(1);
}

// While alive: SIGTERM and SIGINT go to a counting handler with flags and a
// mask of our choosing, so that what an action puts back can be compared.
class TestDispositions {
public:
    // The SIGUSR2 mask bit and SA_RESTART serve as markers. ours() checks for them, so a handler
    // put back without its mask or flags is told apart from the one installed here. The
    // dispositions found before are saved for the destructor, and the count is reset after
    // installing.
    TestDispositions()
    {
        struct sigaction action = {};
        action.sa_handler = countingHandler;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGUSR2);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &oldTerm_);
        sigaction(SIGINT, &action, &oldInt_);
        gTestSignals = 0;
    }
    // Puts back the dispositions found at construction. Being the last fixture member, this object
    // is constructed after the others and destroyed before them.
    ~TestDispositions()
    {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
    }
    // Whether the signal has our handler, flags and mask right now.
    static bool ours(int signo)
    {
        // A null new action only reads the current disposition. All three marks must match for the
        // signal to count as ours.
        struct sigaction now = {};
        sigaction(signo, nullptr, &now);
        return now.sa_handler == countingHandler && (now.sa_flags & SA_RESTART) &&
               sigismember(&now.sa_mask, SIGUSR2) == 1;
    }

private:
    struct sigaction oldTerm_ = {};
    struct sigaction oldInt_ = {};
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the target folder that local() paths live in. This fails if the folder already
        // exists, so each test needs a fresh temp dir.
        ASSERT_EQ(mkdir((repo() + "/t1").c_str(), 0755), 0);
        agent_ = std::make_shared<ScriptedAgent>();
        ctx_.agent = agent_;
        ctx_.repoPath = repo();
        ctx_.targetId = "t1";
        ctx_.targetName = "task";
        // A Result's operator! is true on failure, so ASSERT_FALSE(!r) asserts that r succeeded.
        ASSERT_FALSE(!ft_.init(ctx_));
        ASSERT_TRUE(mapping_.init(repo() + "/seq_mapping", SeqIDMapping::JOURNAL_NO_SYNC, -1));
        ASSERT_TRUE(mapping_.open(true));
    }

    // repo() is the temp dir root. local() places a relative path inside the t1 target folder,
    // e.g. "Pool/0" becomes "<root>/t1/Pool/0".
    std::string repo() const { return dir_.path(); }
    std::string local(const std::string& rel) const { return repo() + "/t1/" + rel; }

    TestSupport::TempDir dir_;
    std::shared_ptr<ScriptedAgent> agent_;
    CLOUD_CONTEXT ctx_;
    FileTransfer ft_;
    SeqIDMapping mapping_;
    // Declared last, so the marked handlers are in place for the whole test body.
    TestDispositions dispositions_;
};

}  // namespace

TEST_F(FileTransferTest, BindingAndAssignment)
{
    FileTransfer fresh;
    CLOUD_CONTEXT noAgent = ctx_;
    noAgent.agent.reset();
    const TestSupport::LogTail log;
    // A context without an agent is refused and logged before anything is bound.
    EXPECT_EQ(fresh.init(noAgent).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("BUG: TA is NULL")) << log.mine();

    CLOUD_CONTEXT unnamed = ctx_;
    unnamed.targetName.clear();
    // An empty targetName is refused as a parameter error.
    EXPECT_EQ(fresh.init(unnamed).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("BUG: Parameter error")) << log.mine();
    FileInfo info("");
    // Both failed inits left fresh unbound, so stat fails and the agent sees no call.
    EXPECT_EQ(fresh.stat("t1/x", info).get(), Result::RESULT_ERROR) << "still unbound";
    EXPECT_EQ(agent_->calls, 0);

    // A bound object keeps its binding through a failed init.
    FileTransfer bound;
    ASSERT_FALSE(!bound.init(ctx_));
    // A failed re-init reports failure but keeps the earlier binding, as the stat that follows
    // shows.
    EXPECT_TRUE(!bound.init(unnamed));
    agent_->objects["t1/x"] = "x";
    EXPECT_FALSE(!bound.stat("t1/x", info));

    // Assignment shares the agent, not the known folders.
    ASSERT_FALSE(!ft_.createDir("t1/Pool"));
    bool exists = false;
    ft_.isDirExist("t1/Pool", exists);
    EXPECT_TRUE(exists);
    FileTransfer copy;
    // The copy can reach the agent, so stat works, yet it does not know t1/Pool.
    copy = ft_;
    EXPECT_FALSE(!copy.stat("t1/x", info));
    copy.isDirExist("t1/Pool", exists);
    EXPECT_FALSE(exists);
    FileTransfer unboundCheck;
    // isDirExist returns success even on an object that was never bound.
    EXPECT_FALSE(!unboundCheck.isDirExist("t1/Pool", exists)) << "needs no binding";
}

TEST_F(FileTransferTest, ResolvedDownloadsLandInTheCacheImage)
{
    // A remote object name is "t1/" plus the relative path, a dot and the sequence id. The mapping
    // entry Pool/0/0/1.index -> 9 resolves to t1/Pool/0/0/1.index.9.
    agent_->objects["t1/Pool/0/0/1.index.9"] = "index bytes";
    ASSERT_TRUE(mapping_.add("Pool/0/0/1.index", "9"));
    // The local cache folders are made beforehand, so the download only has to write the file
    // itself.
    ASSERT_TRUE(mkdir(local("Pool").c_str(), 0755) == 0 && mkdir(local("Pool/0").c_str(), 0755) == 0 &&
                mkdir(local("Pool/0/0").c_str(), 0755) == 0);

    // Resolves the sequence id through the mapping and writes into local("Pool/0/0/1.index"). The
    // test expects mode 0755 from ProcessCtx::perm.
    ASSERT_FALSE(!ft_.download("Pool/0/0/1.index", Utils::ProcessCtx::perm, mapping_, nullptr));
    EXPECT_EQ(readAll(local("Pool/0/0/1.index")), "index bytes");
    struct stat st;
    ASSERT_EQ(stat(local("Pool/0/0/1.index").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // After a successful action, the agent's cancel hook, the in-progress record and the captured
    // handlers are all gone again.
    EXPECT_FALSE(agent_->hasCancelHook()) << "the predicate is taken away again";
    EXPECT_FALSE(guardedActionInProgress());
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_TRUE(TestDispositions::ours(SIGINT));

    // Through a temporary name, and straight in when none is given.
    ASSERT_FALSE(
        !ft_.download("Pool/0/0/1.index", local("Pool/0/0/tmp"), repo() + "/final", 0640, mapping_, nullptr));
    EXPECT_EQ(readAll(repo() + "/final"), "index bytes");
    EXPECT_NE(stat(local("Pool/0/0/tmp").c_str(), &st), 0) << "renamed";
    // An empty temporary name writes straight to the final path.
    ASSERT_FALSE(!ft_.download("Pool/0/0/1.index", "", repo() + "/straight", 0640, mapping_, nullptr));
    EXPECT_EQ(readAll(repo() + "/straight"), "index bytes");
    // This overload has a temp name but no final path, so the file lands at its cache location; it
    // is unlinked first to show it is written anew.
    unlink(local("Pool/0/0/1.index").c_str());
    ASSERT_FALSE(!ft_.download("Pool/0/0/1.index", local("Pool/0/0/tmp2"), 0644, mapping_, nullptr));
    EXPECT_EQ(readAll(local("Pool/0/0/1.index")), "index bytes");

    // No mapping entry: nothing is asked of the agent.
    const int before = agent_->calls;
    const TestSupport::LogTail log;
    // Without a mapping entry, the download fails and logs before any agent call; getSeqIDByPath
    // reports such a path as an empty string.
    EXPECT_EQ(ft_.download("Pool/0/0/2.index", 0644, mapping_, nullptr).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("Not found of sequence id for the file [Pool/0/0/2.index]")) << log.mine();
    EXPECT_EQ(FileTransfer::getSeqIDByPath("Pool/0/0/2.index", mapping_), "");
    EXPECT_EQ(FileTransfer::getSeqIDByPath("Pool/0/0/1.index", mapping_), "9");
    EXPECT_EQ(agent_->calls, before);

    // A mapped name that would leave the target folder never becomes a local path.
    ASSERT_TRUE(mapping_.add("../escape", "1"));
    // "../escape" has a sequence id, yet the download is refused and the agent call count is
    // unchanged.
    EXPECT_EQ(ft_.download("../escape", 0644, mapping_, nullptr).get(), Result::RESULT_ERROR);
    EXPECT_EQ(agent_->calls, before);
}

TEST_F(FileTransferTest, DownloadFailuresCarryTheAgentsDetail)
{
    const TestSupport::LogTail log;
    // This overload takes a full remote name and a local path, with no mapping. The agent's own
    // message is kept in the Result, and a missing object is not logged as a receive failure.
    Result r = ft_.download("t1/missing.3", 0644, repo() + "/m", nullptr);
    EXPECT_EQ(r.get(), Result::RESULT_NOT_FOUND);
    EXPECT_EQ(r.getErrorMsg(), "no such object t1/missing.3");
    EXPECT_EQ(r.getErrorPath(), "") << "only a list download names its file";
    EXPECT_FALSE(log.has("failed to recvfile")) << "a missing object is an answer";

    // An agent that fails without setting a code still failed.
    agent_->objects["t1/x.1"] = "x";
    // When the agent reports failure with no code, download, listDir and stat each give the
    // generic RESULT_ERROR.
    agent_->failWithoutCode = true;
    r = ft_.download("t1/x.1", 0644, repo() + "/x", nullptr);
    EXPECT_EQ(r.get(), Result::RESULT_ERROR);
    std::list<FileInfo> entries;
    EXPECT_EQ(ft_.listDir("t1", entries).get(), Result::RESULT_ERROR);
    FileInfo info("");
    EXPECT_EQ(ft_.stat("t1/x.1", info).get(), Result::RESULT_ERROR);
    agent_->failWithoutCode = false;

    // A list: empty is done at once; a missing member names itself.
    const int before = agent_->calls;
    const int hooks = agent_->hookChanges;
    // An empty list succeeds without calling the agent or touching its cancel hook.
    EXPECT_FALSE(!ft_.download(std::list<FileTransfer::DownloadPair>(), 0644, nullptr));
    EXPECT_EQ(agent_->calls, before);
    EXPECT_EQ(agent_->hookChanges, hooks) << "no guarded action for an empty list";

    std::list<FileTransfer::DownloadPair> pairs = {{"t1/x.1", repo() + "/l1"}, {"t1/gone.4", repo() + "/l2"}};
    // The second member is missing, so the list fails as NOT_DOWNLOADABLE, names that member in
    // getErrorPath and carries a fixed message.
    r = ft_.download(pairs, 0644, nullptr);
    EXPECT_EQ(r.get(), Result::RESULT_NOT_DOWNLOADABLE);
    EXPECT_EQ(r.getErrorPath(), "t1/gone.4");
    EXPECT_EQ(r.getErrorMsg(), "cannot download");
    pairs.pop_back();
    // Once the missing member is dropped, the list succeeds and the file gets the requested mode
    // 0600.
    ASSERT_FALSE(!ft_.download(pairs, 0600, nullptr));
    struct stat st;
    ASSERT_EQ(stat((repo() + "/l1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FileTransferTest, StatExistenceAndTraversal)
{
    // t1/Pool/bucket.idx has no numeric suffix. The Control subtree exists only to be skipped.
    agent_->objects = {{"t1/Pool/0/1.index.17", "a"},
                       {"t1/Pool/0/1.bucket.17", "bb"},
                       {"t1/Pool/bucket.idx", "c"},
                       {"t1/Config/target_info.db.3", "d"},
                       {"t1/Control/@writer/stage.5", "e"}};
    FileInfo info("");
    ASSERT_FALSE(!ft_.stat("t1/Pool/0/1.bucket.17", info));
    // The size comes from the stored content: "bb" gives 2.
    EXPECT_EQ(info.getSize(), 2);
    bool exists = false;
    ASSERT_FALSE(!ft_.fileExist("t1/Pool/0/1.bucket.17", exists));
    EXPECT_TRUE(exists);
    // A missing object is still a successful query, with exists set to false.
    ASSERT_FALSE(!ft_.fileExist("t1/Pool/0/9.bucket.17", exists));
    EXPECT_FALSE(exists);

    // Handlers record "dir|name|seq" for files and "dir|name" for folders. skipDir names the
    // folder whose handler asks to skip it.
    struct Seen {
        std::vector<std::string> files;
        std::vector<std::string> dirs;
        std::string skipDir;
    } seen;
    // Returning SKIP for each file does not stop the walk: every file still appears in the
    // expected list.
    const FileTransfer::FileHandler onFile = [](const CLOUD_CONTEXT& ctx, FileTransfer&, const Utils::Path& path,
                                                const std::string& dir, const FileInfo&, const std::string& name,
                                                int seq, void* user) {
        EXPECT_EQ(ctx.targetId, "t1");
        EXPECT_EQ(path.getTargetId(), "t1");
        static_cast<Seen*>(user)->files.push_back(dir + "|" + name + "|" + std::to_string(seq));
        Result r;
        r.set(Result::RESULT_SKIP);
        return r;
    };
    // SKIP from the folder handler keeps that folder's contents out of the walk, so
    // t1/Control/@writer/stage.5 never reaches onFile.
    const FileTransfer::DirHandler onDir = [](const CLOUD_CONTEXT&, const Utils::Path&, const std::string& dir,
                                              const std::string& name, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->dirs.push_back(dir + "|" + name);
        Result r;
        r.set(name == s->skipDir ? Result::RESULT_SKIP : Result::RESULT_OK);
        return r;
    };
    seen.skipDir = "Control";
    ASSERT_FALSE(!ft_.traverse("t1", onFile, onDir, &seen));
    // Folders are met in name order, and Pool's subfolder 0 is walked before Pool's own file. The
    // suffix becomes the seq field, e.g. target_info.db.3 gives name target_info.db and seq 3.
    // bucket.idx, which has no numeric suffix, arrives with an empty name and -1.
    EXPECT_EQ(seen.dirs, (std::vector<std::string>{"t1|Config", "t1|Control", "t1|Pool", "t1/Pool|0"}));
    EXPECT_EQ(seen.files, (std::vector<std::string>{"t1/Config|target_info.db|3", "t1/Pool/0|1.bucket|17",
                                                    "t1/Pool/0|1.index|17", "t1/Pool||-1"}));

    seen = Seen();
    // Only t1/Pool's own entries are visited, so no file from subfolder 0 appears. A null folder
    // handler is accepted here.
    ASSERT_FALSE(!ft_.traverseOneLevel("t1/Pool", onFile, nullptr, &seen));
    EXPECT_EQ(seen.files, (std::vector<std::string>{"t1/Pool||-1"}));
    // traverse refuses a null file handler as INVALID.
    EXPECT_EQ(ft_.traverse("t1", nullptr, onDir, &seen).get(), Result::RESULT_INVALID);
}

TEST_F(FileTransferTest, SigtermDuringACallTheAgentAbortsCancels)
{
    agent_->objects["t1/x.1"] = "x";
    // Runs inside the agent call, while the action holds the signal. Raising SIGTERM marks the
    // action, and the agent honours the cancel, so the download ends as RESULT_CANCEL.
    agent_->duringCall = [] {
        EXPECT_TRUE(guardedActionInProgress());
        EXPECT_FALSE(TestDispositions::ours(SIGTERM)) << "caught during the action";
        raise(SIGTERM);
    };
    const Result r = ft_.download("t1/x.1", 0644, repo() + "/x", nullptr);
    EXPECT_EQ(r.get(), Result::RESULT_CANCEL);
    // A signal this process raises itself is absorbed: it is not passed on to the handler that was
    // there before.
    EXPECT_EQ(gTestSignals.load(), 0) << "the signal never reached the process's own handler";
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_TRUE(TestDispositions::ours(SIGINT));
    EXPECT_FALSE(guardedActionInProgress());
    EXPECT_FALSE(agent_->hasCancelHook());

    // Outside an action the signal has its normal effect.
    agent_->duringCall = nullptr;
    // With no action running, the marked handler gets the signal and the count becomes 1.
    raise(SIGTERM);
    EXPECT_EQ(gTestSignals.load(), 1);
}

// A signal another process sends during an action (kill, the end of the
// session, Ctrl-C) marks the action and also reaches the handler that was
// there before, with what it knows of the sender, so that it keeps its usual
// effect: the program ends instead of taking it for a cancel alone.
TEST_F(FileTransferTest, ASignalFromAnotherProcessAlsoReachesTheHandlerBefore)
{
    agent_->objects["t1/x.1"] = "x";
    // With honourCancel off, the agent completes the call anyway, so the result comes from the
    // action's own check: SIGTERM gives SUSPEND and SIGINT gives CANCEL.
    agent_->honourCancel = false;
    struct Case {
        int signo;
        bool withInfo;  // the handler before takes SA_SIGINFO
        Result::RESULT result;
    };
    // A hang-up is not the action's to catch: it goes straight to the handler
    // before, and the action completes.
    for (const Case& c : {Case{SIGTERM, false, Result::RESULT_SUSPEND}, Case{SIGINT, false, Result::RESULT_CANCEL},
                          Case{SIGTERM, true, Result::RESULT_SUSPEND}, Case{SIGINT, true, Result::RESULT_CANCEL},
                          Case{SIGHUP, true, Result::RESULT_OK}}) {
        SCOPED_TRACE(std::to_string(c.signo) + (c.withInfo ? " with info" : ""));
        struct sigaction before = {};
        struct sigaction withInfo = {};
        withInfo.sa_sigaction = countingInfoHandler;
        sigemptyset(&withInfo.sa_mask);
        withInfo.sa_flags = SA_SIGINFO | SA_RESTART;
        if (c.withInfo) {
            // Only in the withInfo cases is an SA_SIGINFO handler installed as the handler before.
            // Otherwise the marked handler from TestDispositions plays that part.
            sigaction(c.signo, &withInfo, &before);
        }
        gTestSignals = 0;
        gTestSender = 0;
        pid_t sender = 0;
        const int signo = c.signo;
        // Sends the signal from another process and polls for up to about ten seconds. Another
        // thread might take delivery, so the call only returns once the handler before has run.
        agent_->duringCall = [signo, &sender] {
            ASSERT_TRUE(TestSupport::sendFromAnotherProcess(signo));
            // Any thread may take it: wait until the handler before has it.
            for (int i = 0; i < 10000 && gTestSignals.load() == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sender = gTestSender.load();
        };
        EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/x", nullptr).get(), c.result);
        // The handler before gets the signal exactly once, whichever case applies.
        EXPECT_EQ(gTestSignals.load(), 1) << "passed on once";
        if (c.withInfo) {
            EXPECT_GT(sender, 0);
            EXPECT_NE(sender, getpid()) << "the sender is the other process";
            // Restores the disposition that was in place before this case.
            sigaction(c.signo, &before, nullptr);
        }
        EXPECT_FALSE(guardedActionInProgress());
        // Removes the output so the next case downloads afresh.
        unlink((repo() + "/x").c_str());
    }
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_TRUE(TestDispositions::ours(SIGINT));
}

TEST_F(FileTransferTest, ACompletedCallAfterASignalSuspendsOrCancels)
{
    agent_->objects["t1/x.1"] = "x";
    agent_->honourCancel = false;
    struct Case {
        int signo;
        Result::RESULT result;
        const char* line;
    };
    for (const Case& c :
         {Case{SIGTERM, Result::RESULT_SUSPEND, "is suspend"}, Case{SIGINT, Result::RESULT_CANCEL, "is canceled"}}) {
        SCOPED_TRACE(c.signo);
        const int signo = c.signo;
        // A raise from this process reaches neither handler. The action's check after the
        // completed call alone decides the result.
        agent_->duringCall = [signo] { raise(signo); };
        unlink((repo() + "/x").c_str());
        const TestSupport::LogTail log;
        EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/x", nullptr).get(), c.result);
        EXPECT_TRUE(log.contains(c.line)) << log.text();  // the signal steps' lines name no process
        // Even when suspended or cancelled, the completed download's file is left in place.
        EXPECT_EQ(readAll(repo() + "/x"), "x") << "the work stays in place";
        EXPECT_FALSE(guardedActionInProgress());
        EXPECT_TRUE(TestDispositions::ours(SIGTERM));
        EXPECT_TRUE(TestDispositions::ours(SIGINT));
    }
    // The next action installs its capture again.
    agent_->duringCall = [] { EXPECT_FALSE(TestDispositions::ours(SIGINT)); };
    EXPECT_FALSE(!ft_.download("t1/x.1", 0644, repo() + "/x", nullptr));
    EXPECT_EQ(gTestSignals.load(), 0);

    // Through a temporary name a late cancel leaves the file unrenamed.
    ASSERT_TRUE(mapping_.add("x", "1"));
    agent_->duringCall = [] { raise(SIGTERM); };
    // The late SIGTERM suspends the action after the data is in tmp. The rename is skipped, so tmp
    // exists and final does not.
    EXPECT_EQ(ft_.download("x", repo() + "/tmp", repo() + "/final", 0644, mapping_, nullptr).get(),
              Result::RESULT_SUSPEND);
    struct stat st;
    EXPECT_EQ(stat((repo() + "/tmp").c_str(), &st), 0);
    EXPECT_NE(stat((repo() + "/final").c_str(), &st), 0);
}

TEST_F(FileTransferTest, AnAgentBlockedInACallIsCancelledByASignalFromElsewhere)
{
    agent_->objects["t1/x.1"] = "x";
    // The agent call waits until it is cancelled, so only the signal can end it.
    agent_->blockUntilCancelled = true;
    std::atomic<bool> started{false};
    agent_->duringCall = [&] { started = true; };
    // This thread blocks SIGTERM, so the process-directed signal is taken by the thread inside the
    // agent call. It waits for started and then 20 ms more, to let the agent reach its wait.
    std::thread killer([&] {
        // The signal goes to the process; this thread leaves it to the one in the agent call.
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &mask, nullptr);
        while (!started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Sent with this process's own pid, so, as with raise, the handler before never runs.
        kill(getpid(), SIGTERM);
    });
    const Result r = ft_.download("t1/x.1", 0644, repo() + "/x", nullptr);
    killer.join();
    EXPECT_EQ(r.get(), Result::RESULT_CANCEL);
    EXPECT_EQ(gTestSignals.load(), 0);
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_FALSE(guardedActionInProgress());
}

TEST_F(FileTransferTest, ANestedActionRunsUnderTheOuterCapture)
{
    agent_->objects["t1/x.1"] = "x";
    // A second FileTransfer bound to the same agent provides an action nested inside the outer
    // download.
    FileTransfer inner;
    ASSERT_FALSE(!inner.init(ctx_));
    const TestSupport::LogTail log;
    agent_->duringCall = [&] {
        // Cleared first, so the inner stat's agent call does not re-enter this lambda.
        agent_->duringCall = nullptr;  // once
        const int hooks = agent_->hookChanges;
        FileInfo info("");
        // The inner action neither changes the hook nor removes the outer record or capture.
        EXPECT_FALSE(!inner.stat("t1/x.1", info));
        EXPECT_EQ(agent_->hookChanges, hooks) << "the nested action leaves the predicate alone";
        EXPECT_TRUE(agent_->hasCancelHook());
        EXPECT_TRUE(guardedActionInProgress()) << "the outer record stays";
        EXPECT_FALSE(TestDispositions::ours(SIGTERM)) << "the outer capture stays";
        // Raised after the inner action ends, this still cancels the outer one.
        raise(SIGTERM);
    };
    EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/x", nullptr).get(), Result::RESULT_CANCEL);
    // This log line comes from the inner action's post-step, which does not undo what the outer
    // one installed.
    EXPECT_TRUE(log.contains("Not my parameter, skip rollback.")) << log.text();
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_FALSE(guardedActionInProgress());
}

TEST_F(FileTransferTest, EveryFailureRoadCleansUp)
{
    agent_->objects["t1/x.1"] = "x";
    // The predicate refused: the agent is not called.
    agent_->refuseHook = true;
    const int before = agent_->calls;
    TestSupport::LogTail log;
    EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/x", nullptr).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("failed to kidnap sigterm")) << log.mine();
    EXPECT_EQ(agent_->calls, before);
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_FALSE(guardedActionInProgress());
    agent_->refuseHook = false;

    // The predicate cannot be dropped: the post-step fails, yet nothing of
    // the action stays installed.
    agent_->refuseClear = true;
    EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/x", nullptr).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.contains("failed to set cancel hook")) << log.text();
    EXPECT_TRUE(TestDispositions::ours(SIGTERM));
    EXPECT_TRUE(TestDispositions::ours(SIGINT));
    EXPECT_FALSE(guardedActionInProgress());
    agent_->refuseClear = false;
    EXPECT_FALSE(!ft_.download("t1/x.1", 0644, repo() + "/x", nullptr)) << "the next action works";

    // The operations' own refusals open no action.
    FileTransfer unbound;
    // An unbound object refuses stat and download before any action starts, so hookChanges stays
    // the same.
    const int hooks = agent_->hookChanges;
    FileInfo info("");
    EXPECT_TRUE(!unbound.stat("t1/x.1", info));
    EXPECT_TRUE(!unbound.download("t1/x.1", 0644, repo() + "/x", nullptr));
    EXPECT_EQ(agent_->hookChanges, hooks);

    // A local failure after a successful agent call: the errno result.
    EXPECT_EQ(ft_.download("t1/x.1", 0644, repo() + "/no/such/folder/x", nullptr).get(), Result::RESULT_NOT_FOUND);
    EXPECT_FALSE(guardedActionInProgress());
}

TEST_F(FileTransferTest, UploadAndRemovalBookkeeping)
{
    ASSERT_TRUE(mkdir(local("Pool").c_str(), 0755) == 0 && mkdir(local("Pool/0").c_str(), 0755) == 0);
    std::ofstream(local("Pool/0/1.bucket")) << "bucket v7";
    Utils::FileDB conflicts;
    // The conflict list has two fields per record, a relative path and an earlier sequence id; it
    // collects remote objects to be removed.
    ASSERT_TRUE(conflicts.init(repo() + "/conflict_remove", Utils::GROUP_SIZE_2, false, false, -1));
    ASSERT_FALSE(!conflicts.open("w"));

    // The first send finds no folder: the folders are made once, then it is sent again.
    agent_->requireFolders = true;
    const ImgGuard::FileKey noKey;
    // Arguments are local file, relative path, sequence id "7", remove-after-upload flag, storage
    // class, mapping, conflict list and key. The object lands at t1/Pool/0/1.bucket.7, and the
    // mapping now holds 7.
    ASSERT_FALSE(!ft_.upload(local("Pool/0/1.bucket"), "Pool/0/1.bucket", "7", false, FileTransfer::STORAGE_CLASS_HOT,
                             mapping_, conflicts, noKey));
    EXPECT_EQ(agent_->objects["t1/Pool/0/1.bucket.7"], "bucket v7");
    EXPECT_EQ(agent_->folders, (std::set<std::string>{"t1/Pool", "t1/Pool/0"}));
    EXPECT_EQ(FileTransfer::getSeqIDByPath("Pool/0/1.bucket", mapping_), "7");

    // A new sequence id: the previous one is listed for removal; the local file goes.
    std::ofstream(local("Pool/0/1.bucket")) << "bucket v8";
    // The id changes from 7 to 8, so Pool/0/1.bucket|7 is added to the conflict list.
    ASSERT_FALSE(!ft_.upload(local("Pool/0/1.bucket"), "Pool/0/1.bucket", "8", false,
                             FileTransfer::STORAGE_CLASS_NONE, mapping_, conflicts, noKey));
    // Re-sending with the same id 8 adds no entry. Its true flag removes the local file after the
    // upload.
    ASSERT_FALSE(!ft_.upload(local("Pool/0/1.bucket"), "Pool/0/1.bucket", "8", true, FileTransfer::STORAGE_CLASS_NONE,
                             mapping_, conflicts, noKey));
    EXPECT_EQ(agent_->objects["t1/Pool/0/1.bucket.8"], "bucket v8");
    struct stat st;
    EXPECT_NE(stat(local("Pool/0/1.bucket").c_str(), &st), 0) << "removed after its upload";
    // Reopens the conflict list for reading and checks that it holds exactly one record.
    ASSERT_FALSE(!conflicts.open("r"));
    std::string rel, previous;
    ASSERT_EQ(conflicts.read(rel, previous), 1);
    EXPECT_EQ(rel + "|" + previous, "Pool/0/1.bucket|7");
    EXPECT_EQ(conflicts.read(rel, previous), 0) << "the same sequence id lists nothing";

    // A known folder costs no agent call; a single name has no folder to make.
    const int before = agent_->calls;
    // t1/Pool/0 is already known, so createDir makes no agent call.
    EXPECT_FALSE(!ft_.createDir("t1/Pool/0", true));
    EXPECT_EQ(agent_->calls, before);
    // "file.7" has no folder part, so there is no folder to prepare and the call fails.
    EXPECT_EQ(ft_.prepareRemoteDir("file.7").get(), Result::RESULT_ERROR);

    // Removal by relative path and sequence id, then by name.
    std::string name = "untouched";
    FileTransfer unbound;
    // An unbound object fails and leaves the output string unchanged.
    EXPECT_TRUE(!unbound.remotePathAppendSeqID("Pool/0/1.bucket", "17", name));
    EXPECT_EQ(name, "untouched");
    // A bound object builds "t1/" + relative path + "." + id, giving t1/Pool/0/1.bucket.17.
    ASSERT_FALSE(!ft_.remotePathAppendSeqID("Pool/0/1.bucket", "17", name));
    EXPECT_EQ(name, "t1/Pool/0/1.bucket.17");
    const TestSupport::LogTail log;
    const int calls = agent_->calls;
    // An empty sequence id fails while the name is being built, so the agent is never called.
    EXPECT_EQ(ft_.remove("Pool/0/1.bucket", "").get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("failed to append seq id to file: [t1/Pool/0/1.bucket], seq: []")) << log.mine();
    EXPECT_EQ(agent_->calls, calls);
    // Removal by relative path and id deletes t1/Pool/0/1.bucket.7. Removing the same full name
    // again gives NOT_FOUND, which is logged.
    ASSERT_FALSE(!ft_.remove("Pool/0/1.bucket", "7"));
    EXPECT_EQ(agent_->objects.count("t1/Pool/0/1.bucket.7"), 0u);
    EXPECT_EQ(ft_.remove("t1/Pool/0/1.bucket.7").get(), Result::RESULT_NOT_FOUND);
    EXPECT_TRUE(log.has("failed to removeFile [t1/Pool/0/1.bucket.7]")) << log.mine();
}

TEST_F(FileTransferTest, AsyncStepsAccountAndCacheCalls)
{
    Utils::FileDB conflicts;
    int handle = 0;
    const TestSupport::LogTail log;
    // asyncUpload is refused until beginAsync has succeeded, and endAsync is refused outside async
    // mode.
    EXPECT_TRUE(!ft_.asyncUpload("", "Pool/x", "1", FileTransfer::STORAGE_CLASS_NONE, mapping_, conflicts, handle));
    EXPECT_TRUE(log.has("can not do async upload without beginAync()")) << log.mine();
    EXPECT_TRUE(!ft_.endAsync());
    EXPECT_TRUE(log.has("not in async mode")) << log.mine();
    std::list<int> fds;
    // The base agent does not support async mode, so beginAsync fails and the object stays out of
    // async mode.
    EXPECT_EQ(ft_.beginAsync(2, fds).get(), Result::RESULT_ERROR) << "the base agent does not support it";
    EXPECT_TRUE(!ft_.endAsync()) << "still not in async mode";

    // Operations the base agent does not support: ERR_NOT_SUPPORT maps to the generic failure.
    EXPECT_EQ(ft_.checkQuota("t1", 10).get(), Result::RESULT_ERROR);
    Json::Value meta(Json::objectValue);
    meta["k"] = 1;
    EXPECT_EQ(ft_.setMeta("t1", meta).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("setMeta [t1] [{\"k\":1}\n]")) << log.mine();
    Json::Value service;
    EXPECT_EQ(ft_.getServiceInfo(service).get(), Result::RESULT_ERROR);
    EXPECT_EQ(ft_.removeFileList({"t1/a"}).get(), Result::RESULT_ERROR);
    EXPECT_EQ(ft_.setEstimateSize("t1", 5).get(), Result::RESULT_ERROR) << "no loaded guard hook";
    // None of these calls leaves a guarded action behind.
    EXPECT_FALSE(guardedActionInProgress());

    agent_->setTargetId("agent-own");
    Utils::Path other;
    other.init(Utils::PATH_CONTEXT{repo(), "t2", -1});
    // A path for the other target t2 leaves the agent's own target id unchanged.
    ft_.checkCache(other);
    EXPECT_EQ(agent_->getTargetId(), "agent-own");
    ft_.flushCache();

    std::vector<FileTransfer::FilePath> files(2);
    files[0].localPath = repo() + "/keep";
    files[1].localPath = repo() + "/drop";
    files[1].removeAfterUpload = true;
    std::ofstream(files[0].localPath) << "k";
    std::ofstream(files[1].localPath) << "d";
    // Deletes only the files marked removeAfterUpload. With nothing marked, it succeeds even
    // though the drop file is already gone.
    EXPECT_FALSE(!after_batch_upload(-1, files));
    struct stat st;
    EXPECT_EQ(stat(files[0].localPath.c_str(), &st), 0);
    EXPECT_NE(stat(files[1].localPath.c_str(), &st), 0);
    files[1].removeAfterUpload = false;
    EXPECT_FALSE(!after_batch_upload(-1, files)) << "nothing marked";
}
