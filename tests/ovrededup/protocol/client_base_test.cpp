/*
 * Tests the client controller's error state, signal handling and progress results, plus the
 * process-wide cancel flag in CancelSignal. A controller records at most one result with a path, a
 * resume level and whether the error came from the server; signals reach it through SignCB either
 * directly or through its event loop. Cancels raised outside a running loop stay pending until the
 * next loop takes them. Checks that end a program for good run in forked children through
 * EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "ovrededup/protocol/client_base.h"
#include "ovrededup/session/progress_download.h"
#include "support/proc_children.h"

using namespace Protocol;

namespace {

// Records what the controller does instead of doing it: child releases are counted and reaped, and
// terminations are logged with their thread before the loop is stopped.
class TestController : public ClientBase {
public:
    TestController() : ClientBase(BACKUP_TYPE_RESTORE) {}

    int ReleaseChild() override
    {
        ++released;
        // Reaps the exited child, so the test can later confirm that no child is left to wait for.
        return daemon.WaitChild(false);
    }
    void DoSafeTerminate(_tag_terminate_flag flag) override
    {
        terminations.push_back(flag);
        terminateThread = std::this_thread::get_id();
        // Stopping the loop is what makes StartLoop return in the cancel test.
        GetEventHelper().StopLoop(false);
    }

    // Turns the loop until `done` holds, for at most ten seconds.
    bool loopUntil(const std::function<bool()>& done)
    {
        // At most 10000 turns with a 1 ms sleep after each unfinished one, which is roughly the
        // ten seconds promised. The final check reports whether done ever held.
        for (int i = 0; i < 10000 && !done(); ++i) {
            GetEventHelper().LoopOnce();
            if (!done()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return done();
    }

    DaemonHelper daemon;
    int released = 0;
    std::vector<_tag_terminate_flag> terminations;
    std::thread::id terminateThread;
};

// A status of 0 leaves the resume status unset, which is how the "absent" cases are built.
ImgErrInfo detail(const char* path, int status = 0)
{
    ImgErrInfo info;
    info.set_path(path);
    if (status != 0) {
        info.set_resumable_status(static_cast<ResumeStatus>(status));
    }
    return info;
}

TEST(ClientBaseErrorState, Rules)
{
    // level is the resume level: 0 with no error, 1 for RESUMABLE, 2 for NODUP_RESUMABLE and 4
    // otherwise. fromServer reports the last SetErrDetail argument and stays true when no detail
    // is recorded.
    struct Expect {
        Header_Result result;
        bool hasErr;
        int32_t level;
        std::string path;
        bool fromServer;
    };
    struct Case {
        const char* name;
        std::function<void(TestController&)> steps;
        Expect expect;
    };
    const Case cases[] = {
        {"fresh", [](TestController&) {}, {Header::ST_SUCCESS, false, 0, "", true}},
        {"first result wins",
         [](TestController& c) {
             c.SetErr(Header::ST_NOT_FOUND);
             c.SetErr(Header::ST_UNKNOWN);
         },
         {Header::ST_NOT_FOUND, true, 4, "", true}},
        {"recorded success counts as none",
         [](TestController& c) {
             c.SetErr(Header::ST_SUCCESS);
             c.SetErr(Header::ST_DISK_IO_ERROR);
         },
         {Header::ST_DISK_IO_ERROR, true, 4, "", true}},
        {"detail recorded with its level",
         [](TestController& c) { c.SetErrDetail(Header::ST_DETECT_BAD, detail("p", RESUMABLE), false, false); },
         {Header::ST_DETECT_BAD, true, 1, "p", false}},
        {"later detail keeps the first but raises the level",
         [](TestController& c) {
             c.SetErrDetail(Header::ST_DETECT_BAD, detail("p", RESUMABLE), false, false);
             c.SetErrDetail(Header::ST_DISK_IO_ERROR, detail("q", NODUP_RESUMABLE), false, true);
         },
         {Header::ST_DETECT_BAD, true, 2, "p", false}},
        {"absent resume status means not resumable",
         [](TestController& c) {
             c.SetErrDetail(Header::ST_DETECT_BAD, detail("p", RESUMABLE), false, false);
             c.SetErrDetail(Header::ST_DISK_IO_ERROR, detail("q"), false, true);
         },
         {Header::ST_DETECT_BAD, true, 4, "p", false}},
        {"forced detail replaces, level only rises",
         [](TestController& c) {
             c.SetErr(Header::ST_NOT_FOUND);
             c.SetErrDetail(Header::ST_TARGET_BROKEN, detail("q", RESUMABLE), true, false);
         },
         {Header::ST_TARGET_BROKEN, true, 4, "q", false}},
        {"detail after success replaces it; SetErr raised the level anyway",
         [](TestController& c) {
             c.SetErr(Header::ST_SUCCESS);
             c.SetErrDetail(Header::ST_QUOTA_NOT_ENOUGH, detail("z", NODUP_RESUMABLE), false, true);
         },
         {Header::ST_QUOTA_NOT_ENOUGH, true, 4, "z", true}},
        {"unknown resume status counts as not resumable",
         [](TestController& c) { c.SetErrDetail(Header::ST_UNKNOWN, detail("u", 7), false, true); },
         {Header::ST_UNKNOWN, true, 4, "u", true}},
        {"a cancel overrides an earlier error",
         [](TestController& c) {
             c.SetErrDetail(Header::ST_DISK_IO_ERROR, detail("p", RESUMABLE), false, false);
             c.SignCB(SIGTERM, 0);
         },
         {Header::ST_CANCEL, true, 4, "p", false}},
        {"SIGINT cancels too",
         [](TestController& c) {
             c.SetErr(Header::ST_PARTIAL);
             c.SignCB(SIGINT, 0);
         },
         {Header::ST_CANCEL, true, 4, "", true}},
        {"a lost connection does not replace an earlier error",
         [](TestController& c) {
             c.SetErr(Header::ST_NOT_FOUND);
             c.SignCB(SIGPIPE, 0);
         },
         {Header::ST_NOT_FOUND, true, 4, "", true}},
        {"a lost connection alone",
         [](TestController& c) { c.SignCB(SIGPIPE, 0); },
         {Header::ST_CONNECT_FAILED, true, 4, "", true}},
        {"hang-up, child exit and worker stop record nothing",
         [](TestController& c) {
             c.SignCB(SIGHUP, 0);
             c.SignCB(SIGCHLD, 0);
             c.SignCB(SIGUSR1, 0);
             c.SignCB(SIGALRM, 0);
         },
         {Header::ST_SUCCESS, false, 0, "", true}},
        {"clear empties everything",
         [](TestController& c) {
             c.SetErrDetail(Header::ST_DETECT_BAD, detail("p", NOT_RESUMABLE), true, false);
             c.ClearErr();
         },
         {Header::ST_SUCCESS, false, 0, "", true}},
    };
    // A new controller per case, so no state carries from one case into the next.
    for (const Case& c : cases) {
        TestController ctl;
        c.steps(ctl);
        EXPECT_EQ(ctl.GetErr(), c.expect.result) << c.name;
        EXPECT_EQ(ctl.HasErr(), c.expect.hasErr) << c.name;
        EXPECT_EQ(ctl.GetResumeLevel(), c.expect.level) << c.name;
        EXPECT_EQ(ctl.GetErrPath(), c.expect.path) << c.name;
        EXPECT_EQ(ctl.IsErrFromServer(), c.expect.fromServer) << c.name;
    }
}

TEST(ClientBaseErrorState, DetailStringsAndAbsentFields)
{
    TestController c;
    ImgErrInfo info;
    info.set_user_name("user");
    info.set_unknown_message("message");
    c.SetErrDetail(Header::ST_NO_FILE_PERMISSION, info, false, true);
    EXPECT_EQ(c.GetErrUserName(), "user");
    // A detail without a path reads back as an empty string.
    EXPECT_EQ(c.GetErrPath(), "");
    EXPECT_EQ(c.GetErrMessage(), "message");

    // SetErr keeps the detail of a forced record as it stands.
    c.SetErrDetail(Header::ST_DETECT_BAD, detail("p"), true, false);
    c.SetErr(Header::ST_UNKNOWN);
    // After a forced detail, a later SetErr changes nothing; the user name from the earlier detail
    // is gone because the forced record replaced all of it.
    EXPECT_EQ(c.GetErr(), Header::ST_DETECT_BAD);
    EXPECT_EQ(c.GetErrUserName(), "");
    EXPECT_EQ(c.GetErrPath(), "p");
}

TEST(ClientBaseSignals, OnlyTheFirstTermAndIntAreActedOn)
{
    TestController c;
    TestSupport::LogTail log;
    c.SignCB(SIGTERM, 0);
    c.ClearErr();
    // After ClearErr a second SIGTERM is only logged as redundant; it records no error and
    // requests no termination.
    c.SignCB(SIGTERM, 0);
    EXPECT_FALSE(c.HasErr());
    EXPECT_TRUE(log.contains("[BkpCtrl] Abnormal redundant SIGTERM received."));
    c.SignCB(SIGINT, 0);
    c.SignCB(SIGINT, 0);
    EXPECT_TRUE(log.contains("[BkpCtrl] Abnormal redundant SIGINT received."));
    c.SignCB(SIGUSR1, 0);
    // One termination for each first SIGTERM and SIGINT, and a worker stop for SIGUSR1; the
    // redundant signals add none.
    EXPECT_EQ(c.terminations, (std::vector<_tag_terminate_flag>{TERMINATE_AFTER_ERROR, TERMINATE_AFTER_ERROR,
                                                                  TERMINATE_STOP_WORKER}));
    c.SignCB(SIGALRM, 0);
    EXPECT_TRUE(log.contains("BUG: not supported signal: 14"));
    // The static handler logs a null controller and returns.
    ClientBase::signal_cb(SIGTERM, 0, nullptr);
    EXPECT_TRUE(log.contains("BUG: param can not be NULL"));
}

class RecordingProgress : public ProgressDownload {
public:
    bool SetResult(PROGRESS_RESULT_TYPE type, const std::string& text) override
    {
        results.emplace_back(type, text);
        return true;
    }
    using ProgressDownload::SetResult;
    std::vector<std::pair<PROGRESS_RESULT_TYPE, std::string>> results;
};

TEST(ClientBaseProgress, ResultTypes)
{
    using namespace OVRE::Backup;
    const struct {
        bool isError;
        Header_Result result;
        PROGRESS_RESULT_TYPE type;
        const char* text;
    } cases[] = {
        {true, Header::ST_CANCEL, PROGRESS_RESULT_CANCEL, "19"},
        {true, Header::ST_SUSPEND, PROGRESS_RESULT_SUSPEND, "58"},
        {true, Header::ST_SUCCESS, PROGRESS_RESULT_FAILED, "0"},
        {true, Header::ST_PARTIAL, PROGRESS_RESULT_FAILED, "55"},
        {false, Header::ST_SUSPEND, PROGRESS_RESULT_SUSPEND, "58"},
        {false, Header::ST_PARTIAL, PROGRESS_RESULT_PARTIAL, "55"},
        {false, Header::ST_SUCCESS, PROGRESS_RESULT_SUCCESS, "0"},
        {false, Header::ST_CANCEL, PROGRESS_RESULT_FAILED, "19"},
    };
    for (const auto& c : cases) {
        auto sink = std::make_shared<RecordingProgress>();
        ClientBase::SetProgressResult(c.isError, c.result, sink);
        ASSERT_EQ(sink->results.size(), 1u);
        EXPECT_EQ(sink->results[0].first, c.type) << c.text;
        EXPECT_EQ(sink->results[0].second, c.text);
    }
    // A null sink is passed; the test only requires the call to return.
    ClientBase::SetProgressResult(true, Header::ST_CANCEL, nullptr);
}

// A cancel is a SIGTERM to the process, raised by whichever thread the user's
// cancel runs on; the controller sees it on the thread that runs its loop.
TEST(ClientBaseSignals, TermFromAnotherThreadCancelsOnTheLoopThread)
{
    // Clears any cancel left pending by earlier tests in this process.
    CancelSignal::clearPending();
    TestController c;
    ASSERT_EQ(c.AddBuiltInEvent(&c), 0);
    std::thread raiser([] {
        // The delay lets StartLoop start running before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        raise(SIGTERM);
    });
    // Blocks until the cancel arrives: DoSafeTerminate breaks the loop.
    ASSERT_EQ(c.GetEventHelper().StartLoop(), 0);
    raiser.join();
    EXPECT_EQ(c.GetErr(), Header::ST_CANCEL);
    EXPECT_EQ(c.GetResumeLevel(), 4);
    EXPECT_EQ(c.terminateThread, std::this_thread::get_id());
    EXPECT_EQ(c.terminations, std::vector<_tag_terminate_flag>{TERMINATE_AFTER_ERROR});
    // Taking the cancel through the loop also clears the pending flag.
    EXPECT_FALSE(CancelSignal::isPending());
    c.RemoveBuiltInEvent();
}

TEST(ClientBaseSignals, TermBetweenPhasesWaitsForTheNextPhase)
{
    CancelSignal::clearPending();
    TestController c;

    // First phase: nothing happens.
    ASSERT_EQ(c.AddBuiltInEvent(&c), 0);
    ASSERT_EQ(c.GetEventHelper().LoopOnce(), 0);
    c.RemoveBuiltInEvent();
    EXPECT_FALSE(c.HasErr());

    // Between phases the process survives and nobody takes the cancel.
    std::thread([] { raise(SIGTERM); }).join();
    EXPECT_TRUE(CancelSignal::isPending());
    EXPECT_FALSE(c.HasErr());

    // The next phase sees it on its first turn.
    ASSERT_EQ(c.AddBuiltInEvent(&c), 0);
    // One turn of the next phase is enough to take the pending cancel.
    ASSERT_EQ(c.GetEventHelper().LoopOnce(), 0);
    EXPECT_EQ(c.GetErr(), Header::ST_CANCEL);
    EXPECT_FALSE(CancelSignal::isPending());
    c.RemoveBuiltInEvent();
}

TEST(ClientBaseSignals, TermOutsideAnyRestoreNeverEndsTheProgram)
{
    ASSERT_TRUE(CancelSignal::install());
    CancelSignal::clearPending();
    raise(SIGTERM);
    raise(SIGTERM);
    // Two SIGTERMs collapse into one pending flag, and the process keeps running.
    EXPECT_TRUE(CancelSignal::isPending());
    CancelSignal::clearPending();
    EXPECT_FALSE(CancelSignal::isPending());

    // A cleared cancel does not reach the next restore.
    TestController c;
    ASSERT_EQ(c.AddBuiltInEvent(&c), 0);
    ASSERT_EQ(c.GetEventHelper().LoopOnce(), 0);
    EXPECT_FALSE(c.HasErr());
    c.RemoveBuiltInEvent();

    // A broken pipe is no signal at all.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    // The write fails with EPIPE and the process keeps running, so a closed reader does not end
    // it.
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

// The checks of a child process: the first that fails names itself and ends
// the child with 1.
#define CHILD_CHECK(condition)                           \
    do {                                                 \
        if (!(condition)) {                              \
            fprintf(stderr, "failed: %s\n", #condition); \
            _exit(1);                                    \
        }                                                \
    } while (0)

bool byteArrived(int fd)
{
    char byte = 0;
    // The pipe is non-blocking, so an empty pipe makes read return -1 at once and gives false
    // without waiting.
    return read(fd, &byte, 1) == 1;
}

// The desktop program's life: its own SIGTERM is a cancel and nothing more;
// once it ends on signals from outside, a SIGTERM of another process, a
// Ctrl-C or a hang-up cancels the running phase, is told through the pipe,
// and cancels every later phase.
void endOnASignalFromOutside(int signo)
{
    CHILD_CHECK(CancelSignal::install());
    CancelSignal::clearPending();
    int fds[2];
    CHILD_CHECK(pipe2(fds, O_NONBLOCK) == 0);
    CancelSignal::endOnOutsideSignals(fds[1]);

    // The program's own SIGTERM is only a cancel: it can be taken once, does not start the end and
    // writes nothing to the pipe.
    raise(SIGTERM);
    CHILD_CHECK(CancelSignal::takePending());
    CHILD_CHECK(!CancelSignal::isPending());
    CHILD_CHECK(!CancelSignal::ending());
    CHILD_CHECK(!byteArrived(fds[0]));

    TestController running;
    CHILD_CHECK(running.AddBuiltInEvent(&running) == 0);
    // The signal comes from a helper process, so it counts as outside; the running loop must turn
    // it into a cancel.
    CHILD_CHECK(TestSupport::sendFromAnotherProcess(signo));
    CHILD_CHECK(running.loopUntil([&] { return running.HasErr(); }));
    CHILD_CHECK(running.GetErr() == Header::ST_CANCEL);
    running.RemoveBuiltInEvent();
    // Once the program is ending, the flag is set and a byte has been written to the pipe.
    CHILD_CHECK(CancelSignal::ending());
    CHILD_CHECK(byteArrived(fds[0]));

    // The next copy clears what an earlier one left; the end stays.
    CancelSignal::clearPending();
    // While ending, clearPending has no lasting effect and takePending returns true on every call,
    // so each later phase is cancelled.
    CHILD_CHECK(CancelSignal::takePending());
    CHILD_CHECK(CancelSignal::takePending());
    TestController next;
    CHILD_CHECK(next.AddBuiltInEvent(&next) == 0);
    CHILD_CHECK(next.GetEventHelper().LoopOnce() == 0);
    CHILD_CHECK(next.GetErr() == Header::ST_CANCEL);
    next.RemoveBuiltInEvent();

    // Once the program stops listening, Ctrl-C and a hang-up end it at once.
    CancelSignal::endOnOutsideSignals(-1);
    for (int quit : {SIGINT, SIGHUP}) {
        struct sigaction now = {};
        CHILD_CHECK(sigaction(quit, nullptr, &now) == 0 && now.sa_handler == SIG_DFL);
    }
    // Exit code 0 is what EXPECT_EXIT checks for success.
    _exit(0);
}

// A SIGTERM from another process before the program listens still ends it
// once it does; until then it is a cancel, as in any other program.
void anEarlierTermCountsOnceTheProgramListens()
{
    CHILD_CHECK(CancelSignal::install());
    CancelSignal::clearPending();
    CHILD_CHECK(TestSupport::sendFromAnotherProcess(SIGTERM));
    // Polls for up to ten seconds for the outside signal to arrive.
    for (int i = 0; i < 10000 && !CancelSignal::isPending(); ++i) {
        usleep(1000);
    }
    CHILD_CHECK(CancelSignal::takePending());
    // Before the program listens, an outside SIGTERM is an ordinary cancel and does not start the
    // end.
    CHILD_CHECK(!CancelSignal::ending());
    int fds[2];
    CHILD_CHECK(pipe2(fds, O_NONBLOCK) == 0);
    CancelSignal::endOnOutsideSignals(fds[1]);
    // Starting to listen turns the earlier outside SIGTERM into the end at once and writes the
    // byte straight away.
    CHILD_CHECK(CancelSignal::ending());
    CHILD_CHECK(byteArrived(fds[0]));
    _exit(0);
}

// Each in a child of its own: the end of a program cannot be taken back.
TEST(ClientBaseSignals, ASignalFromOutsideEndsAProgramThatAsksForIt)
{
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        // sigabbrev_np gives the short name of the signal for the failure trace.
        SCOPED_TRACE(sigabbrev_np(signo));
        EXPECT_EXIT(endOnASignalFromOutside(signo), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(anEarlierTermCountsOnceTheProgramListens(), ::testing::ExitedWithCode(0), "");
}

TEST(ClientBaseSignals, IntAndChildExitThroughTheLoop)
{
    CancelSignal::clearPending();
    TestController c;
    ASSERT_EQ(c.AddBuiltInEvent(&c), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child exits at once, so its SIGCHLD reaches the controller through the loop.
        _exit(0);
    }
    ASSERT_TRUE(c.loopUntil([&] { return c.released > 0; }));
    // Reaped by ReleaseChild.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_FALSE(c.HasErr());

    raise(SIGINT);
    // SIGINT delivered through the loop cancels just as SIGTERM does.
    ASSERT_TRUE(c.loopUntil([&] { return c.HasErr(); }));
    EXPECT_EQ(c.GetErr(), Header::ST_CANCEL);
    c.RemoveBuiltInEvent();
}

}  // namespace
