// The real Varnel program as a process: a target on its command line is
// opened once the window is up, Ctrl-C quits it cleanly (exit 0, its scratch
// folder gone); without any display it ends with Qt's own message, not a crash.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "support_qt/print_qstring.h"

using namespace TestSupport;

namespace {

const QString kProgram = QStringLiteral(OVRE_VARNEL_PROGRAM);

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

TargetLayout oneShareTarget()
{
    TargetLayout t;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::file("readme.txt", "hello")})};
    t.versions = {v};
    return t;
}

}  // namespace

TEST(VarnelProcess, OpensTheTargetOnItsCommandLineAndQuitsCleanly)
{
    TempDir dir;
    const std::string folder = ImageWriter(dir.path() + "/repo").writeTarget(oneShareTarget());
    const QString runtime = QString::fromStdString(dir.path() + "/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(chmod(runtime.toUtf8().constData(), 0700), 0);
    const QString log = QString::fromStdString(dir.path() + "/varnel.log");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("OVRE_LOGFILE", log);
    // Under the sanitizers: Qt's offscreen platform never frees its screen,
    // a leak that is not ours and must not turn a clean exit into a failure.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    QProcess varnel;
    varnel.setProcessEnvironment(env);
    varnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    varnel.start(kProgram, QStringList{QString::fromStdString(folder + "/target1.bkpi")});
    ASSERT_TRUE(varnel.waitForStarted(10000));

    // The .bkpi file stands for its folder; the controller got to work on it
    // and made its scratch folder.
    const QString request = QString("openDB targetPath=[%1]").arg(QString::fromStdString(folder));
    EXPECT_TRUE(waitFor([&]() { return readAll(log).contains(request); }, 20000)) << readAll(log).toStdString();
    EXPECT_FALSE(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(varnel.state(), QProcess::Running);

    ASSERT_EQ(kill(static_cast<pid_t>(varnel.processId()), SIGINT), 0);
    ASSERT_TRUE(varnel.waitForFinished(20000));
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnel.exitCode(), 0);
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST(VarnelProcess, WithoutADisplayQtSaysSoAndTheProgramEndsWithoutACrash)
{
    TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"}) {
        env.remove(name);
    }
    env.insert("OVRE_LOGFILE", QString::fromStdString(dir.path() + "/varnel.log"));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
    QProcess varnel;
    varnel.setProcessEnvironment(env);
    varnel.start(kProgram, QStringList());
    ASSERT_TRUE(varnel.waitForStarted(10000));
    ASSERT_TRUE(varnel.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(varnel.readAllStandardError());
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(varnel.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("could not connect to display")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("no Qt platform plugin could be initialized")) << errors.toStdString();
}
