// The sanitizer build's test programs keep every library loaded until they
// end: an allocation a library holds only in its static data is no finding
// when the library is unloaded before the leak check, and a leak of the
// program's own is still reported, naming the program.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_util.h"
#include "support/temp_dir.h"
#include "support_qt/asan.h"

namespace {

using TestSupport::TempDir;

#ifdef OVRE_TEST_ASAN
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif

struct Ended {
    int status = -1;
    std::string reports;  // every report file the probe wrote
};

// Runs a probe with leak checking on and its reports in a folder of the test's
// own, never in the folder of the whole run.
Ended runProbe(const char* probe, const char* how)
{
    TempDir reports;
    Ended ended;
    const pid_t child = fork();
    if (child == 0) {
        // Each sanitizer's options may name the report file; all of them name ours.
        const std::string logPath = "log_path=" + reports.path() + "/report";
        setenv("ASAN_OPTIONS", ("detect_leaks=1:" + logPath).c_str(), 1);
        setenv("UBSAN_OPTIONS", logPath.c_str(), 1);
        setenv("LSAN_OPTIONS", logPath.c_str(), 1);
        execl(probe, probe, how, OVRE_HELD_ALLOCATION_LIBRARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(child, &ended.status, 0);
    for (const std::string& name : TestSupport::listFolder(reports.path())) {
        ended.reports += TestSupport::readFileBytes(reports.path() + "/" + name);
    }
    return ended;
}

bool exitedWith(const Ended& ended, int code)
{
    return WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == code;
}

TEST(LeakCheck, ALibraryUnloadedBeforeTheEndLeavesNoFindingAndOurLeaksAreStillFound)
{
    if (!kLeaksChecked) {
        GTEST_SKIP() << "leaks are checked in the sanitizer build";
    }
    const Ended unloaded = runProbe(OVRE_LEAK_PROBE, "unload");
    EXPECT_TRUE(exitedWith(unloaded, 0)) << unloaded.status;
    EXPECT_EQ(unloaded.reports, "");

    const Ended leaked = runProbe(OVRE_LEAK_PROBE, "leak");
    EXPECT_FALSE(exitedWith(leaked, 0));
    EXPECT_NE(leaked.reports.find("Direct leak of 64 byte(s)"), std::string::npos) << leaked.reports;
    EXPECT_NE(leaked.reports.find("leak_probe"), std::string::npos) << leaked.reports;
    EXPECT_EQ(leaked.reports.find("128 byte(s)"), std::string::npos) << leaked.reports;

    // Without the rule the library's allocation is the finding the rule is for.
    const Ended unkept = runProbe(OVRE_LEAK_PROBE_UNKEPT, "unload");
    EXPECT_FALSE(exitedWith(unkept, 0));
    EXPECT_NE(unkept.reports.find("Direct leak of 128 byte(s)"), std::string::npos) << unkept.reports;
    EXPECT_NE(unkept.reports.find("<unknown module>"), std::string::npos) << unkept.reports;
}

}  // namespace
