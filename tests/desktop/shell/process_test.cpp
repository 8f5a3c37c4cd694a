// The real Varnel program as a process: a target on its command line is
// opened once the window is up; Ctrl-C, and a SIGTERM from another process
// (kill, the end of the desktop session), quit it cleanly (exit 0, its scratch
// folder gone), in the middle of a copy too, which then leaves nothing
// behind; without any display it ends with Qt's own message, not a crash.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/proc_children.h"
#include "support/temp_dir.h"
#include "support_qt/print_qstring.h"

using namespace TestSupport;

namespace {

const QString kProgram = QStringLiteral(OVRE_VARNEL_PROGRAM);
const QString kDrivenProgram = QStringLiteral(OVRE_VARNEL_DRIVEN_PROGRAM);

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

TargetLayout oneShareTarget(const std::string& large = std::string())
{
    TargetLayout t;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::file("readme.txt", "hello")})};
    if (!large.empty()) {
        // Stored, so that there is something to copy.
        t.data = DataLayout();
        v.shares.front().entries.push_back(EntryLayout::file("large.bin", large));
    }
    t.versions = {v};
    return t;
}

// Repeated blocks keep the target small; progress comes every 10 MiB, the
// first far from the end.
std::string largeFile()
{
    const std::string block = deterministicBytes(21, 1024 * 1024 + 17);
    std::string large;
    while (large.size() < 96u * 1024 * 1024) {
        large += block;
    }
    return large;
}

// One run of a Varnel program on a writer-made target given on its command
// line, under the offscreen platform, with its own runtime folder (where
// its scratch folder goes) and log.
class VarnelRun {
public:
    explicit VarnelRun(const std::string& large = std::string())
    {
        folder_ = ImageWriter(dir_.path() + "/repo").writeTarget(oneShareTarget(large));
        runtime_ = QString::fromStdString(dir_.path() + "/runtime");
        log_ = QString::fromStdString(dir_.path() + "/varnel.log");
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("XDG_RUNTIME_DIR", runtime_);
        env_.insert("OVRE_LOGFILE", log_);
        // Under the sanitizers: Qt's offscreen platform never frees its screen,
        // a leak that is not ours and must not turn a clean exit into a failure.
        const QString asan = env_.value("ASAN_OPTIONS");
        env_.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    }

    // Starts `program` and waits until the controller works on the target
    // and has made its scratch folder.
    void start(const QString& program)
    {
        ASSERT_TRUE(QDir().mkpath(runtime_));
        ASSERT_EQ(chmod(runtime_.toUtf8().constData(), 0700), 0);
        process.setProcessEnvironment(env_);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, QStringList{QString::fromStdString(folder_ + "/target1.bkpi")});
        ASSERT_TRUE(process.waitForStarted(10000));
        // The .bkpi file stands for its folder.
        const QString request = QString("openDB targetPath=[%1]").arg(QString::fromStdString(folder_));
        ASSERT_TRUE(waitFor([&]() { return log().contains(request); }, 20000)) << log().toStdString();
        EXPECT_FALSE(scratch().isEmpty());
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    // Sends `signal` as another process would and expects a clean end.
    void endBy(int signal)
    {
        ASSERT_EQ(kill(pid(), signal), 0);
        expectCleanEnd();
    }

    void expectCleanEnd()
    {
        ASSERT_TRUE(process.waitForFinished(20000)) << log().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(scratch(), QStringList()) << "the scratch folder is removed";
        EXPECT_TRUE(log().contains("quit on a signal")) << log().toStdString();
    }

    pid_t pid() const { return static_cast<pid_t>(process.processId()); }
    QString log() const { return readAll(log_); }
    QStringList scratch() const
    {
        return QDir(runtime_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    std::string path() const { return dir_.path(); }

    QProcess process;

private:
    TempDir dir_;
    std::string folder_;
    QString runtime_;
    QString log_;
    QProcessEnvironment env_;
};

}  // namespace

TEST(VarnelProcess, OpensTheTargetOnItsCommandLineAndQuitsCleanlyOnCtrlCOrKill)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        VarnelRun run;
        run.start(kProgram);
        run.endBy(signal);
    }
}

// A kill while a copy runs: the copy is cancelled, nothing of it stays in
// the destination, and the program ends as closing its window ends it.
TEST(VarnelProcess, AKillInTheMiddleOfACopyCancelsItAndEnds)
{
    VarnelRun run(largeFile());
    const std::string to = run.path() + "/destination";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(to)));
    run.setEnv("VARNEL_DRIVEN_COPY", QString("docs|large.bin|%1").arg(QString::fromStdString(to)));
    run.start(kDrivenProgram);

    // The driver stops the process at the copy's first percentage; the
    // signal waits until it goes on, and lands in the middle of the copy.
    ASSERT_TRUE(waitFor([&]() { return procState(run.pid()) == "T"; }, 60000)) << run.log().toStdString();
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
    run.expectCleanEnd();
    EXPECT_TRUE(run.log().contains("recv failed")) << "cancelled, not done: " << run.log().toStdString();
    EXPECT_FALSE(run.log().contains("recv done")) << run.log().toStdString();
    EXPECT_TRUE(listTree(to).empty()) << "no file and no temporary";
}

// The progress sheet's Cancel raises SIGTERM in the process itself: that
// only cancels the copy, and the program goes on to the next one.
TEST(VarnelProcess, ItsOwnCancelOnlyCancelsTheCopy)
{
    VarnelRun run(largeFile());
    const std::string to = run.path() + "/destination";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(to)));
    run.setEnv("VARNEL_DRIVEN_COPY", QString("docs|large.bin|%1|readme.txt").arg(QString::fromStdString(to)));
    run.start(kDrivenProgram);

    ASSERT_TRUE(waitFor([&]() { return pathExists(to + "/readme.txt"); }, 60000)) << run.log().toStdString();
    EXPECT_EQ(readFileBytes(to + "/readme.txt"), "hello");
    EXPECT_EQ(listTree(to), std::vector<std::string>{"readme.txt"}) << "nothing of the cancelled copy";
    EXPECT_TRUE(run.log().contains("Got TERM signal")) << run.log().toStdString();
    EXPECT_FALSE(run.log().contains("quit on a signal")) << run.log().toStdString();
    EXPECT_EQ(run.process.state(), QProcess::Running);
    run.endBy(SIGTERM);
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
