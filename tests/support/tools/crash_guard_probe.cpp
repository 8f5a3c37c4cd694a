// A guarded test run in miniature for the crash guard's own test: it starts
// a child that would hold the output pipe open for ten minutes, then ends as
// its arguments say ("exit N" or "signal N").
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support_qt/crash_guard.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s exit|signal N\n", argv[0]);
        return 2;
    }
    ovre_test::guardTestRun();
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::printf("child %d\n", static_cast<int>(child));
    std::fflush(stdout);
    const int n = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "signal") == 0) {
        raise(n);
    }
    return n;
}
