// Entry of the GUI-less Qt test programs: queued signals and worker threads
// need a QCoreApplication in the main thread.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support_qt/asan.h"
#include "support_qt/connect_guard.h"
#include "support_qt/crash_guard.h"

#ifdef OVRE_TEST_ASAN
// Qt's network threads leave OpenSSL's per-thread state behind when they end
// before the process does; not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}

// The list of suppressions used is no finding; printed, it would land in the
// report files that fail the sanitizer run.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

int main(int argc, char **argv)
{
    ovre_test::guardTestRun();
    ConnectGuard::install();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
