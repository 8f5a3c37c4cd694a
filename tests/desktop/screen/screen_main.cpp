// Entry of the screen tests: the program's own application object on the X
// display that xvfb-run provides at the size and dpi the test run asks for,
// in whatever locale environment the run sets, with a HOME of its own (Qt's
// file dialog keeps its history there).
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "desktop/shell/main_application.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "support_qt/asan.h"

#ifdef OVRE_TEST_ASAN
// The desktop bus and font libraries keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary HOME\n");
        return 2;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_FONT_DPI");
    qunsetenv("QT_SCALE_FACTOR");
    Protocol::CancelSignal::install();

    // As the program starts, but no command-line argument is a target.
    int appArgc = 1;
    int status = 0;
    {
        MainApplication app(appArgc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
