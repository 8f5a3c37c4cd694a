/*
 * Checks the scoped temporary file and folder guards. Names must come from the rule the cases
 * spell out. What is made must be removed on every way out of a scope: return, exception, a second
 * create or a failed create. It can instead be handed over by a rename into place, preserve or
 * unlink. The random six-character suffix is matched with regular expressions. Overlong base names
 * must be cut on UTF-8 character boundaries so that the path stays within PATH_MAX. A last case
 * runs as nobody to see what a plain user's removal can delete.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <regex>

#include "base/temp_manager/scoped_temp_file.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using OVRE::Backup::ScopedTempFile;
using OVRE::Backup::ScopedTempFolder;

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    // lstat is used so that a symbolic link is examined itself and never followed.
    return lstat(path.c_str(), &st) == 0;
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    // Keeps only the permission bits, and gives 0 for a missing path.
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool isOpen(int fd)
{
    // F_GETFD fails on a descriptor that is closed.
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// Changes the working folder for one scope.
class InFolder {
public:
    explicit InFolder(const std::string& dir)
    {
        char buf[PATH_MAX];
        // Falls back to "/" when the working folder cannot be read.
        old_ = getcwd(buf, sizeof(buf)) ? buf : "/";
        if (chdir(dir.c_str()) != 0) {
            // ADD_FAILURE is used because a constructor cannot stop the test the way ASSERT does.
            ADD_FAILURE() << "chdir " << dir;
        }
    }
    ~InFolder()
    {
        if (chdir(old_.c_str()) != 0) {
            ADD_FAILURE() << "chdir back";
        }
    }

private:
    std::string old_;
};

}  // namespace

TEST(ScopedTempFile, NamesFromTheTemplateRule)
{
    TestSupport::TempDir dir;
    const std::string d = dir.path();
    struct Case { std::string path; std::string pattern; };
    // An empty path gives the /tmp default name. Otherwise ".XXXXXX" is appended, a trailing
    // XXXXXX is used as the template itself, and a relative name is stored under the working
    // folder.
    const Case cases[] = {
        {"", "/tmp/scoped_temp_file\\.[A-Za-z0-9]{6}"},
        {d + "/data", d + "/data\\.[A-Za-z0-9]{6}"},
        {d + "/mineXXXXXX", d + "/mine[A-Za-z0-9]{6}"},
        {"rel", d + "/rel\\.[A-Za-z0-9]{6}"},  // stored absolute
    };
    // Makes "rel" resolve inside d.
    InFolder here(d);
    for (const Case& c : cases) {
        SCOPED_TRACE("path [" + c.path + "]");
        for (bool closeAfterCreate : {false, true}) {
            std::string created;
            {
                ScopedTempFile temp(c.path, closeAfterCreate);
                ASSERT_TRUE(temp.isValid());
                created = temp.getPath();
                EXPECT_TRUE(std::regex_match(created, std::regex(c.pattern))) << created;
                EXPECT_EQ(modeOf(created), 0600u);
                // The descriptor is open exactly when closeAfterCreate is false.
                EXPECT_EQ(isOpen(temp.getFileDescripter()), !closeAfterCreate);
                // The write is tried only when the descriptor is open.
                EXPECT_TRUE(closeAfterCreate || write(temp.getFileDescripter(), "x", 1) == 1);
            }
            EXPECT_FALSE(exists(created)) << "the guard's end removes the file";
        }
    }
}

TEST(ScopedTempFile, RemovedOnEveryWayOutOfTheScope)
{
    TestSupport::TempDir dir;
    std::string seen;
    // A step that gives up half way, as callers do after a failed write.
    auto step = [&](bool giveUpEarly) -> bool {
        ScopedTempFile temp(dir.path() + "/out", false);
        seen = temp.getPath();
        if (giveUpEarly) {
            return false;
        }
        // The guard's own name carries the suffix, so renaming to the base name moves the file to
        // a different path.
        return temp.rename(dir.path() + "/out");
    };
    EXPECT_FALSE(step(true));
    EXPECT_FALSE(exists(seen));
    EXPECT_TRUE(step(false));
    // After a rename the old path is gone because the file moved.
    EXPECT_FALSE(exists(seen));
    EXPECT_TRUE(exists(dir.path() + "/out")) << "a moved file stays";

    try {
        ScopedTempFile temp(dir.path() + "/thrown", true);
        seen = temp.getPath();
        // Unwinding through the throw runs the destructor, which removes the file.
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(exists(seen));

    ScopedTempFile twice(dir.path() + "/twice", true);
    std::string first = twice.getPath();
    ASSERT_TRUE(twice.create(dir.path() + "/twice"));
    EXPECT_FALSE(exists(first)) << "a second create removes the first file";
    EXPECT_NE(twice.getPath(), first);
    EXPECT_TRUE(exists(twice.getPath()));

    ScopedTempFile failing(dir.path() + "/again", false);
    first = failing.getPath();
    // A failed create also drops the earlier file and leaves an empty guard.
    EXPECT_FALSE(failing.create(dir.path() + "/no/such/folder/x"));
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(failing.isValid());
    EXPECT_EQ(failing.getFileDescripter(), -1);
    EXPECT_EQ(failing.getPath(), "");
}

TEST(ScopedTempFile, MovingIntoPlaceAndKeeping)
{
    TestSupport::TempDir dir;
    const std::string target = dir.path() + "/final";

    std::string own;
    {
        ScopedTempFile temp(target, false);
        own = temp.getPath();
        EXPECT_FALSE(temp.rename(own)) << "its own path is refused";
        EXPECT_TRUE(temp.isValid());
        EXPECT_TRUE(exists(own));
        // A move into a missing folder fails.
        EXPECT_FALSE(temp.rename(dir.path() + "/no/such/folder/final"));
        EXPECT_TRUE(temp.isValid()) << "a failed move keeps the file owned";
    }
    EXPECT_FALSE(exists(own)) << "and so removes it at the end";
    {
        ScopedTempFile temp(target, false);
        ASSERT_EQ(write(temp.getFileDescripter(), "new", 3), 3);
        // The rename replaces target with the bytes written to the temporary file.
        ASSERT_TRUE(temp.rename(target));
        EXPECT_FALSE(temp.isValid());
        EXPECT_EQ(temp.getFileDescripter(), -1);
        EXPECT_EQ(temp.getPath(), "");
        EXPECT_FALSE(temp.rename(target)) << "nothing is owned any more";
        // With nothing owned, preserve returns an empty path.
        EXPECT_EQ(temp.preserve(), "");
    }
    EXPECT_EQ(TestSupport::readFileBytes(target), "new");

    // renameWithMode carries the replaced file's mode (and owner) over.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(target.c_str(), TestSupport::kNobodyUid, TestSupport::kNobodyGid), 0);
    }
    {
        ScopedTempFile temp(target, true);
        // The new file was made 0600 and empty. After the move, target has the replaced file's
        // 0644 mode and size 0.
        ASSERT_TRUE(temp.renameWithMode(target));
        EXPECT_FALSE(temp.isValid());
    }
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
    if (asRoot) {
        EXPECT_EQ(st.st_uid, TestSupport::kNobodyUid);
    }

    std::string kept;
    {
        ScopedTempFile temp(target, false);
        int fd = temp.getFileDescripter();
        // preserve returns the path and closes the descriptor, and the file survives the scope.
        kept = temp.preserve();
        EXPECT_FALSE(isOpen(fd)) << "preserve closes the descriptor";
        EXPECT_FALSE(temp.isValid());
        EXPECT_EQ(temp.getFileDescripter(), -1);
    }
    EXPECT_TRUE(exists(kept));

    ScopedTempFile unlinked(target, false);
    std::string gone = unlinked.getPath();
    int fd = unlinked.getFileDescripter();
    // unlink removes the name but, as the check below shows, leaves the descriptor open.
    unlinked.unlink();
    EXPECT_FALSE(exists(gone));
    EXPECT_FALSE(unlinked.isValid());
    EXPECT_TRUE(isOpen(fd)) << "unlink leaves the descriptor to close()";
    unlinked.close();
    EXPECT_FALSE(isOpen(fd));

    // Constructed from 0, the guard holds no path and a descriptor of -1.
    ScopedTempFile empty(0);
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getFileDescripter(), -1);
}

TEST(ScopedTempFile, OverlongNamesAreShortenedOnCharacterBounds)
{
    TestSupport::TempDir dir;
    std::string e = "\xc3\xa9";  // two-byte character
    struct Case {
        const char* label;
        std::string base;         // the caller's base name
        bool deep;                // in the deep folder
        size_t expectedBase;      // bytes of the base name that the file keeps
    };
    std::string accents;
    for (int i = 0; i < 150; ++i) {
        accents += e;
    }
    // 150 two-byte characters make 300 bytes. With "a" in front, the characters start at odd
    // offsets, so byte 248 falls inside one and the cut moves back to 247.
    std::string shifted = "a" + accents;  // the cut at 248 would split a character
    const std::string root = dir.path();

    // A folder path so deep that only a cut of the whole path fits PATH_MAX.
    std::string deep = root;
    // Adds 201-byte components while the total stays within 4060, so deep ends at most 201 bytes
    // short of 4060.
    for (char c = 'a'; deep.size() + 201 <= 4060; ++c) {
        deep += "/" + std::string(200, c);
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    // With "/", this base and ".XXXXXX", the path would be deep + 4104 - deep = 4104 bytes, over
    // 4095.
    size_t deepBase = 4096 - deep.size();  // folder + "/" + base + ".XXXXXX" > 4095
    ASSERT_LE(deepBase, 248u);

    const Case cases[] = {
        {"300 bytes of two-byte characters", accents, false, 248},
        {"a cut that would split a character", shifted, false, 247},
        {"a path beyond PATH_MAX", std::string(deepBase, 'z'), true, 4088 - deep.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string folder = c.deep ? deep : root;
        ScopedTempFile temp(folder + "/" + c.base, false);
        ASSERT_TRUE(temp.isValid());
        std::string path = temp.getPath();
        ASSERT_EQ(path.compare(0, folder.size() + 1, folder + "/"), 0);
        std::string name = path.substr(folder.size() + 1);
        // The name is the kept base, a '.', and six random characters.
        ASSERT_EQ(name.size(), c.expectedBase + 7) << name;
        EXPECT_EQ(name.substr(0, c.expectedBase), c.base.substr(0, c.expectedBase));
        EXPECT_EQ(name[c.expectedBase], '.');
        EXPECT_LE(path.size(), 4095u);
    }

    // A caller's own template is not shortened; a shortened name can still fail.
    ScopedTempFile own(root + "/" + accents + "XXXXXX", false);
    EXPECT_FALSE(own.isValid());
    EXPECT_EQ(errno, ENAMETOOLONG);
    // This name is shortened, but it still fails because the folder is missing.
    ScopedTempFile nowhere(root + "/missing/" + accents, false);
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(nowhere.getFileDescripter(), -1);
}

TEST(ScopedTempFolder, CreateMoveKeepAndRemove)
{
    TestSupport::TempDir dir;
    std::string made;
    {
        // An empty path gives the /tmp default name, with mode 0700.
        ScopedTempFolder temp("");
        ASSERT_TRUE(temp.isValid());
        made = temp.getPath();
        EXPECT_TRUE(std::regex_match(made, std::regex("/tmp/scoped_temp_folder\\.[A-Za-z0-9]{6}")));
        EXPECT_EQ(modeOf(made), 0700u);
        ASSERT_EQ(mkdir((made + "/sub").c_str(), 0755), 0);
        std::ofstream(made + "/sub/f") << "x";
        // A link to dir inside the folder: removal must delete the link, not what it points to.
        ASSERT_EQ(symlink(dir.path().c_str(), (made + "/link").c_str()), 0);
    }
    EXPECT_FALSE(exists(made)) << "the whole tree goes";
    EXPECT_TRUE(exists(dir.path())) << "a link inside is not followed";

    auto step = [&](bool giveUpEarly) -> bool {
        ScopedTempFolder temp(dir.path() + "/work");
        made = temp.getPath();
        std::ofstream(made + "/part") << "x";
        if (giveUpEarly) {
            return false;
        }
        return temp.rename(dir.path() + "/work");
    };
    EXPECT_FALSE(step(true));
    EXPECT_FALSE(exists(made));
    EXPECT_TRUE(step(false));
    EXPECT_TRUE(exists(dir.path() + "/work/part")) << "a moved folder stays whole";

    {
        ScopedTempFolder temp(dir.path() + "/tXXXXXX");
        ASSERT_TRUE(temp.isValid());
        EXPECT_TRUE(std::regex_match(temp.getPath(), std::regex(dir.path() + "/t[A-Za-z0-9]{6}")));
        // A rename to its own path is refused, and ownership stays.
        EXPECT_FALSE(temp.rename(temp.getPath()));
        EXPECT_TRUE(temp.isValid());
        made = temp.preserve();
        EXPECT_FALSE(temp.isValid());
        EXPECT_EQ(temp.preserve(), "");
    }
    EXPECT_TRUE(exists(made));

    ScopedTempFolder twice(dir.path() + "/twice");
    std::string first = twice.getPath();
    // A second create removes the first folder.
    ASSERT_TRUE(twice.create(""));
    EXPECT_FALSE(exists(first));
    twice.unlink();
    EXPECT_FALSE(twice.isValid());

    ScopedTempFolder missing(dir.path() + "/no/such/x");
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.getPath(), "");
    ScopedTempFolder empty(0);
    EXPECT_FALSE(empty.isValid());
}

TEST(ScopedTempFolder, PlainUserRemovesReadOnlyFilesButNotLockedFolders)
{
    TestSupport::TempDir dir;
    // The folder is handed to nobody so that the child can create inside it.
    TestSupport::handToNobody(dir.path());
    std::string failures = TestSupport::runAsNobody([&]() -> std::string {
        std::string out, leftover;
        {
            ScopedTempFolder temp(dir.path() + "/ro");
            if (!temp.isValid()) {
                return "create failed";
            }
            std::string p = temp.getPath();
            std::ofstream(p + "/readonly") << "x";
            // Unlinking needs write permission on the folder, not on the file, so this 0400 file
            // must still be removed.
            chmod((p + "/readonly").c_str(), 0400);
            mkdir((p + "/sub").c_str(), 0700);
            std::ofstream(p + "/sub/f") << "x";
            chmod((p + "/sub/f").c_str(), 0);
            // sub has no write permission, so f cannot be unlinked by a plain user and must stay.
            chmod((p + "/sub").c_str(), 0500);  // readable, but nothing can be unlinked
            leftover = p;
        }
        if (access((leftover + "/readonly").c_str(), F_OK) == 0) {
            out += "the read-only file stayed; ";
        }
        if (access((leftover + "/sub/f").c_str(), F_OK) != 0) {
            out += "a file in a locked folder went; ";
        }
        // Gives write permission back so that TempDir's own cleanup can remove what was left.
        chmod((leftover + "/sub").c_str(), 0700);
        return out;
    });
    EXPECT_EQ(failures, "");
}
