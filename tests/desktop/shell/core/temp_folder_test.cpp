// The controller's scratch folder: private to the user and to each
// controller, and removed at quit without following a link planted in it.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <fstream>
#include <memory>

#include "controller_fixture.h"
#include "desktop/shell/core/program_temp_folder.h"

using namespace ControllerTest;

namespace {

// Uses lstat, so a symbolic link reports itself rather than its target; when the call fails the
// expectation records it and the zero-filled struct is still returned, so the later mode and owner
// checks fail too instead of reading garbage.
struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.toStdString().c_str(), &st), 0) << path.toStdString();
    return st;
}

// Also uses lstat, so a dangling link still counts as existing; this is what lets the checks after
// quit tell a removed link from one left behind.
bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Sets XDG_RUNTIME_DIR for one scope.
class RuntimeDir {
public:
    // Records both the old value and whether the variable was set at all, so an unset variable is
    // restored as unset and not as an empty string.
    explicit RuntimeDir(const std::string& value)
        : old_(qgetenv("XDG_RUNTIME_DIR")), had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(value));
    }
    ~RuntimeDir()
    {
        if (had_) {
            qputenv("XDG_RUNTIME_DIR", old_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    QByteArray old_;
    bool had_;
};

}  // namespace

TEST(TempFolderTest, EachControllerHasAPrivateFolderOfItsOwn)
{
    TestSupport::TempDir dir;
    const std::string runtime = dir.path() + "/run";
    // Created with mode 0700 so the folder qualifies as a private runtime folder; the next test
    // opens it up to show the opposite case.
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    RuntimeDir scope(runtime);
    auto first = std::make_unique<ControllerThreadManager>();
    auto second = std::make_unique<ControllerThreadManager>();
    const QString a = first->getController()->tempFolderPath();
    const QString b = second->getController()->tempFolderPath();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    for (const QString& path : {a, b}) {
        SCOPED_TRACE(path.toStdString());
        // Each controller's folder lies under the runtime folder and its name starts with
        // "Varnel", yet the two paths differ.
        EXPECT_TRUE(path.startsWith(QString::fromStdString(runtime) + "/Varnel"));
        const struct stat st = statOf(path);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the owner may enter: the permission bits are exactly 0700 and the owner is the
        // effective user.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    // Destroying one manager removes only its own folder; the second controller's folder must
    // stay.
    first.reset();
    EXPECT_FALSE(exists(a.toStdString()));
    EXPECT_TRUE(exists(b.toStdString()));
}

TEST(TempFolderTest, AnOpenRuntimeFolderIsNotUsed)
{
    TestSupport::TempDir dir;
    const std::string runtime = dir.path() + "/shared";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // Set with chmod after mkdir because the process umask may strip bits from mkdir's mode; 0777
    // leaves the folder world-writable.
    ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
    RuntimeDir scope(runtime);
    ProgramTempFolder folder;
    ASSERT_FALSE(folder.path().isEmpty());
    EXPECT_FALSE(folder.path().startsWith(QString::fromStdString(runtime)));
    // With the runtime folder refused, the folder is made under Qt's temporary path instead.
    EXPECT_TRUE(folder.path().startsWith(QDir::tempPath()));
}

TEST(TempFolderTest, APlantedLinkSurvivesQuitWithItsTargetUntouched)
{
    TestSupport::TempDir dir;
    const std::string outside = dir.path() + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    {
        // Braces close the stream so the text is flushed before anything reads the file.
        std::ofstream(outside + "/keep.txt") << "precious";
    }

    auto manager = std::make_unique<ControllerThreadManager>();
    manager->startThread();
    const std::string temp = manager->getController()->tempFolderPath().toStdString();
    ASSERT_FALSE(temp.empty());
    // A link at the top and one a level down, plus a hidden file, so removal must descend, skip
    // following links and include dot-files.
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((temp + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/sub/deeper").c_str()), 0);
    {
        std::ofstream(temp + "/sub/.hidden") << "scratch";
    }

    // Quit as the program does: the main window cleans the folder after the
    // controller thread has stopped; then the manager goes.
    manager->slotQuit();
    // Same order as the program: the controller thread stops first, then the tree is removed, and
    // only then is the manager destroyed.
    EXPECT_TRUE(ProgramTempFolder::removeTree(QString::fromStdString(temp)));
    manager.reset();

    EXPECT_FALSE(exists(temp));
    // The link's target and its content survive, proving removal unlinked the link rather than
    // walking into it.
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    std::ifstream kept(outside + "/keep.txt");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "precious");
    // A folder already gone counts as removed.
    EXPECT_TRUE(ProgramTempFolder::removeTree(QString::fromStdString(temp)));
}
