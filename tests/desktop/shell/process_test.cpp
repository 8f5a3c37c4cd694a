// The real Varnel program as a process, started in a terminal of its own: a
// target on its command line is opened once the window is up; Ctrl-C, the
// terminal's hang-up, and a SIGTERM, SIGINT or SIGHUP from another process
// (kill, the end of the desktop session) quit it cleanly (exit 0, its scratch
// folder gone), in the middle of a copy too, which then leaves nothing
// behind; without any display it ends with Qt's own message, not a crash.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "base/unique_fd.h"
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

// A program run from a terminal, as a user starts it: a session of its own
// whose controlling terminal (and input) is a pseudo terminal that the test
// holds. Typing Ctrl-C there and closing it make the kernel send SIGINT and
// SIGHUP, as a real terminal does.
class TerminalProcess : public QProcess {
public:
    // False when this machine has no pseudo terminal to give.
    bool openTerminal()
    {
        // Close-on-exec: the program must not hold the terminal's other end,
        // or closing ours would not hang it up.
        master_.reset(::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC));
        char name[128];
        if (!master_.valid() || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0 ||
            ptsname_r(master_.get(), name, sizeof name) != 0) {
            return false;
        }
        terminalName_ = name;
        return true;
    }
    bool typeCtrlC() { return ::write(master_.get(), "\x03", 1) == 1; }
    void closeTerminal() { master_.reset(); }

protected:
    // In the child, between fork and exec: async-signal-safe calls only.
    void setupChildProcess() override
    {
        if (setsid() < 0) {
            _exit(126);
        }
        const int fd = ::open(terminalName_.c_str(), O_RDWR);
        if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0 || dup2(fd, STDIN_FILENO) < 0) {
            _exit(126);
        }
        if (fd != STDIN_FILENO) {
            ::close(fd);
        }
    }

private:
    OVRE::Backup::UniqueFd master_;
    std::string terminalName_;
};

// How a signal that quits reaches the program: sent by another process
// (kill, the end of the desktop session), or by the kernel from the program's
// terminal (Ctrl-C typed there, the terminal closed).
struct QuitBy {
    int signal;
    bool fromTerminal;

    std::string name() const
    {
        if (fromTerminal) {
            return signal == SIGINT ? "Ctrl-C in the terminal" : "the terminal closed";
        }
        return std::string("kill -") + sigabbrev_np(signal);
    }
};

const QuitBy kKillTerm{SIGTERM, false};
const QuitBy kCtrlC{SIGINT, true};
const QuitBy kHangUp{SIGHUP, true};

// A writer-made target that several runs may read.
class WrittenTarget {
public:
    explicit WrittenTarget(const std::string& large = std::string())
        : folder_(ImageWriter(dir_.path() + "/repo").writeTarget(oneShareTarget(large)))
    {
    }
    const std::string& folder() const { return folder_; }

private:
    TempDir dir_;
    std::string folder_;
};

// One run of a Varnel program on a target given on its command line, under
// the offscreen platform, with its own runtime folder (where its scratch
// folder goes) and log.
class VarnelRun {
public:
    explicit VarnelRun(const WrittenTarget& target) : folder_(target.folder())
    {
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
        ASSERT_TRUE(process.openTerminal());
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

    void send(const QuitBy& quit)
    {
        if (!quit.fromTerminal) {
            ASSERT_EQ(kill(pid(), quit.signal), 0);
        } else if (quit.signal == SIGINT) {
            ASSERT_TRUE(process.typeCtrlC());
        } else {
            ASSERT_EQ(quit.signal, SIGHUP);
            process.closeTerminal();
        }
    }

    void endBy(const QuitBy& quit)
    {
        send(quit);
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

    TerminalProcess process;

private:
    TempDir dir_;
    std::string folder_;
    QString runtime_;
    QString log_;
    QProcessEnvironment env_;
};

}  // namespace

TEST(VarnelProcess, OpensTheTargetOnItsCommandLineAndQuitsCleanlyOnCtrlCHangUpOrKill)
{
    const WrittenTarget target;
    for (const QuitBy& quit : {kKillTerm, QuitBy{SIGINT, false}, QuitBy{SIGHUP, false}, kCtrlC, kHangUp}) {
        SCOPED_TRACE(quit.name());
        VarnelRun run(target);
        run.start(kProgram);
        run.endBy(quit);
    }
}

// A signal that quits, while a copy runs: the copy is cancelled, nothing of
// it stays in the destination, and the program ends as closing its window
// ends it.
TEST(VarnelProcess, ASignalThatQuitsInTheMiddleOfACopyCancelsItAndEnds)
{
    const WrittenTarget target(largeFile());
    for (const QuitBy& quit : {kKillTerm, kCtrlC, kHangUp}) {
        SCOPED_TRACE(quit.name());
        VarnelRun run(target);
        const std::string to = run.path() + "/destination";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(to)));
        run.setEnv("VARNEL_DRIVEN_COPY", QString("docs|large.bin|%1").arg(QString::fromStdString(to)));
        run.start(kDrivenProgram);

        // The driver stops the process at the copy's first percentage; the
        // signal waits until it goes on, and lands in the middle of the copy.
        ASSERT_TRUE(waitFor([&]() { return procState(run.pid()) == "T"; }, 60000)) << run.log().toStdString();
        run.send(quit);
        // The kernel follows a hang-up with SIGCONT itself; by then the
        // program may have ended.
        if (!quit.fromTerminal || quit.signal != SIGHUP) {
            ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
        }
        run.expectCleanEnd();
        EXPECT_TRUE(run.log().contains("recv failed")) << "cancelled, not done: " << run.log().toStdString();
        EXPECT_FALSE(run.log().contains("recv done")) << run.log().toStdString();
        EXPECT_TRUE(listTree(to).empty()) << "no file and no temporary";
    }
}

// The progress sheet's Cancel raises SIGTERM in the process itself: that
// only cancels the copy, and the program goes on to the next one.
TEST(VarnelProcess, ItsOwnCancelOnlyCancelsTheCopy)
{
    const WrittenTarget target(largeFile());
    VarnelRun run(target);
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
    run.endBy(kKillTerm);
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
