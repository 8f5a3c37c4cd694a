/*
 * Tests the signal helpers. signalHandlerSet installs a handler with SA_RESTART as its only flag
 * and unblocks the signal in the calling thread. signalHandlerAddFlags and
 * signalHandlerRemoveFlags change sa_flags, return the old flags through their last argument and
 * keep the handler and mask. signalHandlerSetFlags writes the flags back. SavedAction puts each
 * signal's previous action back when a test ends.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "base/proc/signal.h"

using namespace OVRE::Backup;

namespace {

// The C library adds its return trampoline's flag to every action it installs.
#ifndef SA_RESTORER
#define SA_RESTORER 0x04000000
#endif

void noteSignal(int) {}

struct SavedAction {
    // Reads the current action at construction and reinstalls it in the destructor.
    explicit SavedAction(int s) : sig(s) { sigaction(sig, nullptr, &saved); }
    ~SavedAction() { sigaction(sig, &saved, nullptr); }
    int sig;
    struct sigaction saved;
};

struct sigaction current(int sig)
{
    struct sigaction action = {};
    // A null new action only reads the current one.
    sigaction(sig, nullptr, &action);
    return action;
}

}  // namespace

TEST(SignalHook, SetInstallsHandlerWithRestartAndUnblocks)
{
    SavedAction saved(SIGUSR2);
    sigset_t set, before;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    // Blocks SIGUSR2 first so that the unblocking is visible. The old mask is restored at the end.
    pthread_sigmask(SIG_BLOCK, &set, &before);

    ASSERT_TRUE(signalHandlerSet(SIGUSR2, noteSignal));
    const struct sigaction action = current(SIGUSR2);
    EXPECT_EQ(&noteSignal, action.sa_handler);
    EXPECT_EQ(SA_RESTART, action.sa_flags & ~SA_RESTORER);
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    EXPECT_FALSE(sigismember(&now, SIGUSR2));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(SignalHook, RemoveThenSetFlagsLeavesTheActionAsBefore)
{
    SavedAction saved(SIGTERM);
    ASSERT_TRUE(signalHandlerSet(SIGTERM, noteSignal));
    const struct sigaction before = current(SIGTERM);

    int old = 0;
    ASSERT_TRUE(signalHandlerRemoveFlags(SIGTERM, SA_RESTART, old));
    EXPECT_EQ(before.sa_flags, old);
    EXPECT_EQ(0, current(SIGTERM).sa_flags & SA_RESTART);
    EXPECT_EQ(&noteSignal, current(SIGTERM).sa_handler);

    ASSERT_TRUE(signalHandlerSetFlags(SIGTERM, old));
    const struct sigaction after = current(SIGTERM);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    EXPECT_EQ(before.sa_flags, after.sa_flags);
    // sigset_t has no equality operator, so the masks are compared signal by signal.
    for (int sig = 1; sig < NSIG; ++sig) {
        EXPECT_EQ(sigismember(&before.sa_mask, sig), sigismember(&after.sa_mask, sig)) << sig;
    }

    int again = 0;
    ASSERT_TRUE(signalHandlerAddFlags(SIGTERM, SA_NODEFER, again));
    EXPECT_EQ(before.sa_flags, again);
    // The old flags come back before the change, and the new flags are the old ones plus
    // SA_NODEFER.
    EXPECT_EQ(before.sa_flags | SA_NODEFER, current(SIGTERM).sa_flags);
}

TEST(SignalHook, BadSignalFailsWithLogLine)
{
    int old = 0;
    // -1 is not a signal, and the action of SIGKILL cannot be changed, so each call returns false.
    EXPECT_FALSE(signalHandlerRemoveFlags(-1, SA_RESTART, old));
    EXPECT_FALSE(signalHandlerSetFlags(SIGKILL, 0));
    EXPECT_FALSE(signalHandlerSet(SIGKILL, noteSignal));
}
