#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/privilege/proc_privilege.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// The logger opens its destination once per process, so the test runs this
// program again with a log of its own: the child's first line comes after it
// took on a user who cannot enter the log's folder.
constexpr const char* kChildMark = "OVRE_TEST_FILELOG_CHILD";
constexpr const char* kTestName = "FileLog.LinesAfterAUserSwitchReachALogOnlyRootMayReach";

int childPart()
{
    if (!processSetEffectiveUidGid(TestSupport::kNobodyUid, TestSupport::kNobodyGid)) {
        return 2;
    }
    OVRE_LOG_ERR("logged as user %u", static_cast<unsigned>(geteuid()));
    return 0;
}

// Runs this test in a fresh copy of the program, logging to `log`; its exit code.
int runChild(const std::string& log)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("OVRE_LOGFILE=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("OVRE_LOGFILE=" + log);
    env.push_back(std::string(kChildMark) + "=1");
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=") + kTestName;
    char self[] = "/proc/self/exe";
    char* argv[] = {self, &filter[0], nullptr};

    const pid_t pid = fork();
    if (pid == 0) {
        execve(self, argv, envp.data());
        _exit(127);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FileLog, LinesAfterAUserSwitchReachALogOnlyRootMayReach)
{
    if (getenv(kChildMark)) {
        _exit(childPart());
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "switching users needs root";
    }
    TestSupport::TempDir dir;
    const std::string folder = dir.path() + "/private";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string log = folder + "/child.log";

    ASSERT_EQ(runChild(log), 0);
    EXPECT_NE(TestSupport::readFileBytes(log).find("logged as user 65534"), std::string::npos)
        << TestSupport::readFileBytes(log);
}
