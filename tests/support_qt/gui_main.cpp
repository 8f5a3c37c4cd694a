// Entry of the widget test programs: a QApplication on the offscreen platform
// at 96 dpi (scale 1) unless the environment asks for another, with the
// program's interface font size at that scale.
#include <QApplication>

#include <memory>

#include <gtest/gtest.h>

#include "support_qt/asan.h"
#include "support_qt/connect_guard.h"
#include "support_qt/crash_guard.h"
#include "support_qt/interface_font.h"

#ifdef OVRE_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

// Qt 5.15's offscreen platform never frees the screen it makes; that one leak
// is not ours, and the leak checker must not fail every GUI test for it.
static QApplication* makeApplication(int& argc, char** argv)
{
#ifdef OVRE_TEST_ASAN
    __lsan::ScopedDisabler platformLeaksNotOurs;
#endif
    return new QApplication(argc, argv);
}

int main(int argc, char **argv)
{
    ovre_test::guardTestRun();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) {
        qputenv("QT_FONT_DPI", "96");
    }
    ConnectGuard::install();
    std::unique_ptr<QApplication> app(makeApplication(argc, argv));
    ovre_test::useInterfaceFontSize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
