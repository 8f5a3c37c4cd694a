// Entry of the web engine tests: a QApplication on the X display that
// xvfb-run provides (offscreen without one), at 96 dpi (scale 1) in the
// program's interface font size, with a HOME of its
// own whose NSS database the tests put their throw-away CA into.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

// g++ announces AddressSanitizer with a macro, clang through __has_feature.
#include "support_qt/asan.h"
#include "support_qt/connect_guard.h"
#include "support_qt/crash_guard.h"
#include "support_qt/interface_font.h"

#ifdef OVRE_TEST_ASAN
// The web engine keeps its browser context, profiles and threads until the
// process ends and never frees them; the desktop bus and font libraries keep
// their caches the same way. Those are not ours to fix.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5WebEngineCore.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
#endif

namespace {

void setDefault(const char* name, const char* value)
{
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ovre_test::guardTestRun();
    // The web engine reads its certificate store from $HOME/.pki/nssdb; the
    // test CA must never reach the user's own store.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary HOME\n");
        return 2;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    const QString nssdb = home.path() + QStringLiteral("/.pki/nssdb");
    QDir().mkpath(nssdb);
    if (QProcess::execute(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"),
                                                       QStringLiteral("sql:") + nssdb,
                                                       QStringLiteral("--empty-password")}) != 0) {
        std::fprintf(stderr, "certutil could not make %s\n", qPrintable(nssdb));
        return 2;
    }

    setDefault("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    setDefault("QT_FONT_DPI", "96");
    setDefault("QT_QUICK_BACKEND", "software");
    setDefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0) {
        // Chromium's sandbox refuses to run as root (CI runs as root).
        setDefault("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ConnectGuard::install();
    int status = 0;
    {
        QApplication app(argc, argv);
        ovre_test::useInterfaceFontSize();
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
