/*
 * Checks ClientRestore, which writes restored items below a root set with SetDestRoot. Open picks
 * a work path for each item, DataWrite adds bytes or sparse holes, MetaWrite and SetOwnMeta set
 * metadata, and Close commits, discards or leaves the item. A file or link is written aside under
 * a temporary name and reaches its final name only at commit, and opening a new item commits the
 * one still open. Further tests cover restoreFileTime, restoreSymLinkTime and isSafeRestoreName,
 * and check that names, links and swapped folders never lead writes outside the root.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/restore/file_timestamp.h"
#include "support/temp_dir.h"

namespace {

// Returns the whole content, or an empty string when the path cannot be opened.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Gives the entry names without "." and ".."; a folder that cannot be opened gives an empty set. A
// set makes comparisons independent of readdir order.
std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (struct dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    closedir(dir);
    return names;
}

// lstat does not follow links, so a dangling link counts as existing.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A link to a folder is not a folder here.
bool isDir(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ClientRestoreTest : public ::testing::Test {
protected:
    // A fresh destination is created and set as the root for each test. The engine error is
    // cleared because the refusal tests read it.
    void SetUp() override
    {
        dest = tmp.path() + "/dest";
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        ASSERT_EQ(writer.SetDestRoot(dest), 0);
        ImgErrorCode::clearError();
    }

    // Joins the name as given, with no normalisation, so the hostile names below reach Open
    // unchanged.
    std::string at(const std::string& name) const { return dest + "/" + name; }

    // The only names in the destination folder besides `expected` are none.
    void expectOnly(const std::set<std::string>& expected) { EXPECT_EQ(listing(dest), expected); }

    TestSupport::TempDir tmp;
    std::string dest;
    ClientRestore writer;
};

TEST_F(ClientRestoreTest, FileInSeveralWritesAppearsOnlyAtCommit)
{
    ASSERT_EQ(writer.Open(at("f.txt"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    EXPECT_EQ(writer.DataWrite("hello ", 6, false), 6);
    EXPECT_EQ(writer.DataWrite("restored ", 9, false), 9);
    EXPECT_EQ(writer.DataWrite("world", 5, false), 5);
    // The size counts every byte written so far: 6 + 9 + 5 = 20.
    EXPECT_EQ(writer.getFileSize(), 20);

    // Until the commit only the temporary exists, named after the final path.
    EXPECT_FALSE(exists(at("f.txt")));
    const std::set<std::string> names = listing(dest);
    ASSERT_EQ(names.size(), 1u);
    const std::string temp = *names.begin();
    // The temporary name is the final name, a dot and six more characters.
    EXPECT_EQ(temp.size(), std::string("f.txt.").size() + 6);
    EXPECT_EQ(temp.compare(0, 6, "f.txt."), 0);
    EXPECT_EQ(writer.GetWorkPath(), at(temp));

    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("f.txt")), "hello restored world");
    expectOnly({"f.txt"});
    // After a commit the writer holds no item.
    EXPECT_TRUE(writer.GetFinalPath().empty());
}

TEST_F(ClientRestoreTest, SparseBlocksKeepTheFullLength)
{
    const int block = 64 * 1024;
    ASSERT_EQ(writer.Open(at("sparse"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    // A null buffer with the sparse flag adds a hole of that length. The file ends up 65536 + 3 +
    // 65536 = 131075 bytes, with "mid" at offset 65536.
    EXPECT_EQ(writer.DataWrite(nullptr, block, true), block);
    EXPECT_EQ(writer.DataWrite("mid", 3, false), 3);
    EXPECT_EQ(writer.DataWrite(nullptr, block, true), block);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);

    const std::string content = readFile(at("sparse"));
    ASSERT_EQ(content.size(), static_cast<size_t>(2 * block + 3));
    EXPECT_EQ(content.substr(block, 3), "mid");
    EXPECT_EQ(content.find_first_not_of('\0', block + 3), std::string::npos);
    EXPECT_EQ(content.find_first_not_of('\0'), static_cast<size_t>(block));
}

TEST_F(ClientRestoreTest, EmptyFileIsCommittedEmpty)
{
    ASSERT_EQ(writer.Open(at("empty"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    struct stat st;
    ASSERT_EQ(lstat(at("empty").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A file with no DataWrite is still created at commit, as an empty regular file.
    EXPECT_EQ(st.st_size, 0);
    expectOnly({"empty"});
}

TEST_F(ClientRestoreTest, OverwriteOptionsOnAnExistingFile)
{
    writeFile(at("f"), "old content");

    // Skip: refused quietly with its own kind, nothing touched.
    EXPECT_EQ(writer.Open(at("f"), IMG_OVERWRITE_SKIP, FILE_TYPE_REG), -1);
    // SKIP on an existing name returns -1 with its own error kind and holds nothing.
    EXPECT_EQ(writer.GetError(), ClientRestore::ERR_SKIPPED);
    EXPECT_TRUE(writer.GetFinalPath().empty());

    // Metadata only: content may not be written.
    ASSERT_EQ(writer.Open(at("f"), IMG_OVERWRITE_META, FILE_TYPE_REG), 0);
    // META opens the existing file in place, with the work path equal to the final one, and
    // refuses data.
    EXPECT_EQ(writer.GetWorkPath(), at("f"));
    EXPECT_EQ(writer.DataWrite("new", 3, false), -1);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("f")), "old content");

    // Overwrite: replaced at commit, kept until then.
    ASSERT_EQ(writer.Open(at("f"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("new", 3, false), 3);
    // The old content stays readable until the commit replaces it.
    EXPECT_EQ(readFile(at("f")), "old content");
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("f")), "new");
    expectOnly({"f"});
}

TEST_F(ClientRestoreTest, DiscardAndLeave)
{
    writeFile(at("kept"), "original");
    ASSERT_EQ(writer.Open(at("kept"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("partial", 7, false), 7);
    // DISCARD removes the temporary and leaves the original file as it was.
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_DISCARD), 0);
    EXPECT_EQ(readFile(at("kept")), "original");
    expectOnly({"kept"});

    ASSERT_EQ(writer.Open(at("left"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("x", 1, false), 1);
    const std::string temp = writer.GetWorkPath();
    // LEAVE keeps the temporary under its own name and never creates the final one.
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_LEAVE), 0);
    EXPECT_FALSE(exists(at("left")));
    EXPECT_EQ(readFile(temp), "x");
}

TEST_F(ClientRestoreTest, OpeningTheNextItemCommitsTheOpenOne)
{
    ASSERT_EQ(writer.Open(at("first"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("1", 1, false), 1);
    // Opening "second" commits "first". "second" is then committed empty.
    ASSERT_EQ(writer.Open(at("second"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("first")), "1");
    expectOnly({"first", "second"});
}

TEST_F(ClientRestoreTest, FolderOntoAnExistingFolderIsOpenedInPlace)
{
    ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
    writeFile(at("d/child"), "child");

    // An existing folder is opened in place: its children stay and data writes are refused.
    ASSERT_EQ(writer.Open(at("d"), IMG_OVERWRITE_ALL, FILE_TYPE_DIR), 0);
    EXPECT_EQ(writer.GetWorkPath(), at("d"));
    EXPECT_EQ(writer.DataWrite("x", 1, false), -1);
    expectOnly({"d"});

    FILE_INFO info;
    info.atime_sec = 1000000000;
    info.mtime_sec = 1100000000;
    info.mtime_nsec = 5000;
    ASSERT_EQ(writer.MetaWrite(info), 0);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);

    struct stat st;
    ASSERT_EQ(stat(at("d").c_str(), &st), 0);
    // The times from MetaWrite hold after Close. 5000 ns survives whole because it is a whole
    // number of microseconds.
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5000);
    EXPECT_EQ(readFile(at("d/child")), "child");
}

TEST_F(ClientRestoreTest, FolderOntoAFileIsBuiltAsideAndMovedOver)
{
    writeFile(at("d"), "a plain file");
    ASSERT_EQ(writer.Open(at("d"), IMG_OVERWRITE_ALL, FILE_TYPE_DIR), 0);
    const std::string work = writer.GetWorkPath();
    // A folder cannot be built where a file stands, so it is made at d.restore_ plus six
    // characters and moved over d at commit.
    EXPECT_EQ(work.compare(0, at("d.restore_").size(), at("d.restore_")), 0);
    EXPECT_EQ(work.size(), at("d.restore_").size() + 6);
    EXPECT_TRUE(isDir(work));
    EXPECT_FALSE(isDir(at("d")));

    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_TRUE(isDir(at("d")));
    expectOnly({"d"});
}

TEST_F(ClientRestoreTest, FileOntoAFolderReplacesTheWholeFolder)
{
    ASSERT_EQ(mkdir(at("x").c_str(), 0755), 0);
    writeFile(at("x/inner"), "inner");
    // At commit the folder, with its contents, is replaced by the file.
    ASSERT_EQ(writer.Open(at("x"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("file", 4, false), 4);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("x")), "file");
    expectOnly({"x"});
}

TEST_F(ClientRestoreTest, NewFolderIsCreatedInPlaceAndSurvivesDiscard)
{
    // A folder that did not exist is made at once at its final path, even with SKIP, so children
    // can be opened under it. DISCARD does not remove it.
    ASSERT_EQ(writer.Open(at("nd"), IMG_OVERWRITE_SKIP, FILE_TYPE_DIR), 0);
    EXPECT_EQ(writer.GetWorkPath(), at("nd"));
    EXPECT_TRUE(isDir(at("nd")));
    // Its children are restored into it before its own fate is known.
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_DISCARD), 0);
    EXPECT_TRUE(isDir(at("nd")));
}

TEST_F(ClientRestoreTest, SymbolicLinkTargetArrivesOverSeveralWrites)
{
    // 3 + 150 + 1 + 146 = 300 bytes, more than one write, sent in three 100-byte pieces. The link
    // is created only at commit.
    const std::string target = "../" + std::string(150, 'a') + "/" + std::string(146, 'b');
    ASSERT_EQ(target.size(), 300u);
    ASSERT_EQ(writer.Open(at("link"), IMG_OVERWRITE_ALL, FILE_TYPE_SYMLINK), 0);
    for (size_t off = 0; off < target.size(); off += 100) {
        ASSERT_EQ(writer.DataWrite(target.data() + off, 100, false), 100);
    }
    EXPECT_EQ(writer.getFileSize(), 300);
    EXPECT_FALSE(exists(at("link")));
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);

    char buf[512];
    const ssize_t n = readlink(at("link").c_str(), buf, sizeof(buf));
    ASSERT_EQ(n, 300);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), target);
    expectOnly({"link"});
}

TEST_F(ClientRestoreTest, SymbolicLinkReplacesAnExistingLinkNotItsTarget)
{
    writeFile(at("target"), "target");
    // The existing link is replaced by a new one, and the file it pointed to keeps its content.
    ASSERT_EQ(symlink("target", at("link").c_str()), 0);
    ASSERT_EQ(writer.Open(at("link"), IMG_OVERWRITE_ALL, FILE_TYPE_SYMLINK), 0);
    ASSERT_EQ(writer.DataWrite("elsewhere", 9, false), 9);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    char buf[64];
    ASSERT_EQ(readlink(at("link").c_str(), buf, sizeof(buf)), 9);
    EXPECT_EQ(readFile(at("target")), "target");
    expectOnly({"link", "target"});
}

TEST_F(ClientRestoreTest, LinkMetadataSetsTheLinkNotItsTarget)
{
    writeFile(at("target"), "t");
    ASSERT_EQ(symlink("target", at("link").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(at("target").c_str(), &before), 0);

    FILE_INFO info;
    info.atime_sec = 900000000;
    info.mtime_sec = 950000000;
    info.mtime_nsec = 777777;
    ASSERT_EQ(writer.Open(at("link"), IMG_OVERWRITE_META, FILE_TYPE_SYMLINK), 0);
    ASSERT_EQ(writer.MetaWrite(info), 0);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);

    struct stat link;
    ASSERT_EQ(lstat(at("link").c_str(), &link), 0);
    EXPECT_EQ(link.st_mtim.tv_sec, 950000000);
    // 777777 ns comes back as 777000: times are kept to the microsecond. The link's target keeps
    // its own times.
    EXPECT_EQ(link.st_mtim.tv_nsec, 777000);
    struct stat after;
    ASSERT_EQ(stat(at("target").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ClientRestoreTest, WrongStateCallsAreRefused)
{
    // With nothing open, data writes and the size are refused, and so are an empty path and
    // FILE_TYPE_NONE. Close with nothing open still returns 0.
    EXPECT_EQ(writer.DataWrite("x", 1, false), -1);
    EXPECT_EQ(writer.getFileSize(), -1);
    EXPECT_EQ(writer.Open("", IMG_OVERWRITE_ALL, FILE_TYPE_REG), -1);
    EXPECT_EQ(writer.Open(at("a"), IMG_OVERWRITE_ALL, FILE_TYPE_NONE), -1);
    EXPECT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);

    ClientRestore noRoot;
    // Without a root, Open is refused and nothing is created. A root that does not exist is
    // refused as well.
    EXPECT_EQ(noRoot.Open(at("a"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), -1);
    EXPECT_FALSE(exists(at("a")));
    EXPECT_EQ(noRoot.SetDestRoot(at("missing")), -1);
}

TEST_F(ClientRestoreTest, DestroyingAnOpenWriterRemovesItsTemporary)
{
    {
        // Leaving the scope with a file open removes its temporary.
        ClientRestore scoped;
        ASSERT_EQ(scoped.SetDestRoot(dest), 0);
        ASSERT_EQ(scoped.Open(at("unfinished"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
        ASSERT_EQ(scoped.DataWrite("abc", 3, false), 3);
    }
    expectOnly({});
}

TEST_F(ClientRestoreTest, MissingParentFolderIsNotCreated)
{
    // Missing parent folders are not created for a file.
    EXPECT_EQ(writer.Open(at("no/such/file"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), -1);
    expectOnly({});
}

TEST_F(ClientRestoreTest, ItemsBelowRestoredFolders)
{
    // Folders opened with SKIP that do not exist yet are created, so each level can hold the next
    // one.
    ASSERT_EQ(writer.Open(at("a"), IMG_OVERWRITE_SKIP, FILE_TYPE_DIR), 0);
    ASSERT_EQ(writer.Open(at("a/b"), IMG_OVERWRITE_SKIP, FILE_TYPE_DIR), 0);
    ASSERT_EQ(writer.Open(at("a/b/c.txt"), IMG_OVERWRITE_SKIP, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("deep", 4, false), 4);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("a/b/c.txt")), "deep");
}

// ---- times ----

class FileTimeTest : public ::testing::Test {
protected:
    // The file gets times with full nanoseconds, so any change, or loss of a fraction, shows up.
    void SetUp() override
    {
        file = tmp.path() + "/file";
        writeFile(file, "x");
        struct timespec times[2] = {{1500000000, 999999999}, {1500000001, 999999999}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        info.atime_sec = 1200000000;
        info.atime_nsec = 111111111;
        info.mtime_sec = 1300000000;
        info.mtime_nsec = 123456789;
        info.crtime_sec = 1100000000;
    }

    struct stat statOf(const std::string& path, bool follow = true)
    {
        struct stat st = {};
        EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0);
        return st;
    }

    TestSupport::TempDir tmp;
    std::string file;
    FILE_INFO info;
};

TEST_F(FileTimeTest, MasksSelectTheTimesAndKeepMicroseconds)
{
    struct Case {
        unsigned mask;
        time_t atimeSec;
        long atimeNsec;
        time_t mtimeSec;
        long mtimeNsec;
    };
    // A time not in the mask keeps its seconds and loses its fraction.
    const Case cases[] = {
        {RESTORE_TIME_MTIME, 1500000000, 0, 1300000000, 123456000},
        {RESTORE_TIME_ATIME, 1200000000, 111111000, 1500000001, 0},
        {RESTORE_TIME_ATIME | RESTORE_TIME_MTIME, 1200000000, 111111000, 1300000000, 123456000},
        {RESTORE_TIME_CRTIME | RESTORE_TIME_MTIME, 1500000000, 0, 1300000000, 123456000},
    };
    for (const Case& c : cases) {
        // Called again for each case so every case starts from the same file times.
        SetUp();
        ASSERT_TRUE(restoreFileTime(file, info, c.mask)) << c.mask;
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_atim.tv_sec, c.atimeSec) << c.mask;
        EXPECT_EQ(st.st_atim.tv_nsec, c.atimeNsec) << c.mask;
        EXPECT_EQ(st.st_mtim.tv_sec, c.mtimeSec) << c.mask;
        EXPECT_EQ(st.st_mtim.tv_nsec, c.mtimeNsec) << c.mask;
    }
}

TEST_F(FileTimeTest, RefusedMasksAndMissingPaths)
{
    // For files, a mask of 0 or CRTIME alone is refused, and the link call refuses CRTIME|ATIME. A
    // missing path fails, and the file's mtime stays 1500000001.
    EXPECT_FALSE(restoreFileTime(file, info, 0));
    EXPECT_FALSE(restoreFileTime(file, info, RESTORE_TIME_CRTIME));
    EXPECT_FALSE(restoreSymLinkTime(file, info, RESTORE_TIME_CRTIME | RESTORE_TIME_ATIME));
    EXPECT_FALSE(restoreFileTime(tmp.path() + "/missing", info, RESTORE_TIME_MTIME));
    EXPECT_EQ(statOf(file).st_mtim.tv_sec, 1500000001);
}

TEST_F(FileTimeTest, LinkTimesNeverFollowTheLink)
{
    const std::string link = tmp.path() + "/link";
    ASSERT_EQ(symlink("file", link.c_str()), 0);
    // The link's own mtime is set, and its target keeps 999999999 ns.
    ASSERT_TRUE(restoreSymLinkTime(link, info, RESTORE_TIME_CRTIME | RESTORE_TIME_MTIME));
    const struct stat linkSt = statOf(link, false);
    EXPECT_EQ(linkSt.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(linkSt.st_mtim.tv_nsec, 123456000);
    const struct stat target = statOf(file);
    EXPECT_EQ(target.st_mtim.tv_sec, 1500000001);
    EXPECT_EQ(target.st_mtim.tv_nsec, 999999999);

    // Mask 0 is allowed here: both times drop to whole seconds.
    ASSERT_TRUE(restoreSymLinkTime(link, info, 0));
    EXPECT_EQ(statOf(link, false).st_mtim.tv_nsec, 0);

    // The following form sets the target instead.
    ASSERT_TRUE(restoreFileTime(link, info, RESTORE_TIME_MTIME));
    EXPECT_EQ(statOf(file).st_mtim.tv_sec, 1300000000);
}

// ---- hostile names ----

// Names and contents below a folder, links not followed.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const std::string& name : listing(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        lstat(path.c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out[name + "/"] = "";
            for (const auto& child : snapshot(path)) {
                out[name + "/" + child.first] = child.second;
            }
        } else {
            out[name] = readFile(path);
        }
    }
    return out;
}

// The folder of the previous file is kept open for the next one: a folder
// swapped since, for a link or for another folder, is never written through.
TEST_F(ClientRestoreTest, HeldFolderSwappedBetweenFilesIsWalkedToAgain)
{
    // Each case commits d/e/a, then puts a new folder or a link to outside at d/e, or a link in
    // place of d. Only a new folder may take b; outside must stay empty, and moved must hold only
    // what was written before the swap.
    const std::string outside = tmp.path() + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(at("d/e").c_str(), 0755), 0);
    struct Case {
        const char* swap;  // what stands where the folder of the first file stood
        bool opens;        // the second file is written (into the new folder)
    };
    const Case cases[] = {{"folder", true}, {"link", false}, {"parent link", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        ASSERT_EQ(writer.Open(at("d/e/a"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
        ASSERT_EQ(writer.DataWrite("a", 1, false), 1);
        ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
        const std::string moved = tmp.path() + "/moved";
        if (std::string(c.swap) == "parent link") {
            ASSERT_EQ(rename(at("d").c_str(), moved.c_str()), 0);
            ASSERT_EQ(symlink(moved.c_str(), at("d").c_str()), 0);
        } else {
            ASSERT_EQ(rename(at("d/e").c_str(), moved.c_str()), 0);
            ASSERT_EQ(std::string(c.swap) == "link" ? symlink(outside.c_str(), at("d/e").c_str())
                                                    : mkdir(at("d/e").c_str(), 0755),
                      0);
        }
        EXPECT_EQ(writer.Open(at("d/e/b"), IMG_OVERWRITE_ALL, FILE_TYPE_REG) == 0, c.opens);
        if (c.opens) {
            ASSERT_EQ(writer.DataWrite("b", 1, false), 1);
            ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
            EXPECT_EQ(readFile(at("d/e/b")), "b");
        }
        EXPECT_EQ(listing(outside), std::set<std::string>());
        EXPECT_EQ(listing(moved), std::set<std::string>({std::string(c.swap) == "parent link" ? "e" : "a"}));
        // Back to d/e as a plain folder for the next case.
        ASSERT_EQ(system(("rm -rf '" + moved + "' '" + at("d") + "'").c_str()), 0);
        ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(at("d/e").c_str(), 0755), 0);
    }
}

// Owner, mode and times through the open file, before it reaches its name; a
// sparse tail is written before the times, so they stay as set.
TEST_F(ClientRestoreTest, OwnMetaIsSetBeforeTheCommit)
{
    FILE_INFO info;
    // The mode is a regular file 0640 with the set-user-ID bit added. The check below expects 0640
    // alone.
    info.mode = 0100640 | 04000;
    info.uid = geteuid();
    info.gid = getegid();
    info.mtime_sec = 1500000000;
    info.mtime_nsec = 123456000;
    for (const bool sparseTail : {false, true}) {
        SCOPED_TRACE(sparseTail);
        const std::string name = sparseTail ? "sparse" : "plain";
        ASSERT_EQ(writer.Open(at(name), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
        ASSERT_EQ(writer.DataWrite("data", 4, false), 4);
        if (sparseTail) {
            ASSERT_EQ(writer.DataWrite(nullptr, 8192, true), 8192);
        }
        // The metadata goes to the temporary before its name exists. A sparse tail of 8192 bytes
        // gives a size of 4 + 8192 = 8196, and the times set here are still there after the
        // commit.
        ASSERT_EQ(writer.SetOwnMeta(info, RESTORE_TIME_CRTIME | RESTORE_TIME_MTIME), 0);
        EXPECT_FALSE(exists(at(name)));
        ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
        struct stat st;
        ASSERT_EQ(lstat(at(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_size, sparseTail ? 4 + 8192 : 4);
        EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456000);
    }
    // Only an open regular file.
    EXPECT_EQ(writer.SetOwnMeta(info, RESTORE_TIME_MTIME), -1);
}

TEST_F(ClientRestoreTest, HostileNamesNeverWriteOutsideTheDestination)
{
    const std::string outside = tmp.path() + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    writeFile(outside + "/secret", "keep me");
    ASSERT_EQ(mkdir((outside + "/sub").c_str(), 0755), 0);
    writeFile(outside + "/sub/deep", "deep");
    // An old mtime of 1000 on the outside file and folder shows whether anything touched them.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (outside + "/secret").c_str(), old, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (outside + "/sub").c_str(), old, 0), 0);

    // One absolute link to the folder outside and one relative link to a file there, both inside
    // the destination.
    ASSERT_EQ(symlink(outside.c_str(), at("escape").c_str()), 0);
    ASSERT_EQ(symlink("../outside/secret", at("escapefile").c_str()), 0);
    ASSERT_EQ(mkdir(at("inner").c_str(), 0755), 0);
    const std::map<std::string, std::string> before = snapshot(outside);

    struct Case {
        std::string path;
        FileType type;
        IMG_OVERWRITE_OPT opt;
        ClientRestore::Error kind;
    };
    // ERR_BAD_CONTENT covers names refused by their text: the root itself, a trailing slash, "."
    // or ".." parts, doubled slashes, NUL bytes and paths outside the root, dest2 included even
    // though its name starts with "dest". ERR_OTHER covers names that would pass through a link
    // out of the destination.
    const ClientRestore::Error bad = ClientRestore::ERR_BAD_CONTENT;
    const ClientRestore::Error other = ClientRestore::ERR_OTHER;
    const Case cases[] = {
        {dest, FILE_TYPE_DIR, IMG_OVERWRITE_ALL, bad},
        {dest + "/", FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at("."), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at(".."), FILE_TYPE_DIR, IMG_OVERWRITE_ALL, bad},
        {at("../outside/secret"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at("inner/../../outside/secret"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at("inner/./x"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at("inner//x"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at(std::string("nul\0name", 8)), FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {outside + "/new", FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {tmp.path() + "/dest2/x", FILE_TYPE_REG, IMG_OVERWRITE_ALL, bad},
        {at("escape/secret"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, other},
        {at("escape/new"), FILE_TYPE_REG, IMG_OVERWRITE_ALL, other},
        {at("escape/sub"), FILE_TYPE_DIR, IMG_OVERWRITE_META, other},
        {at("escape/sub/deep"), FILE_TYPE_SYMLINK, IMG_OVERWRITE_ALL, other},
        {at("escape"), FILE_TYPE_DIR, IMG_OVERWRITE_META, other},
        {at("escapefile"), FILE_TYPE_REG, IMG_OVERWRITE_META, other},
    };
    for (const Case& c : cases) {
        TestSupport::LogTail log;
        // Each case must be refused with its kind, hold nothing and log an error; a later
        // DataWrite fails and Close still returns 0.
        EXPECT_EQ(writer.Open(c.path, c.opt, c.type), -1) << c.path;
        EXPECT_EQ(writer.GetError(), c.kind) << c.path;
        EXPECT_TRUE(writer.GetFinalPath().empty()) << c.path;
        EXPECT_TRUE(log.contains("Error: ")) << c.path;
        // Whatever a caller does next must not reach outside either.
        EXPECT_EQ(writer.DataWrite("evil", 4, false), -1) << c.path;
        EXPECT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0) << c.path;
    }
    // A refused name counts as damaged data in the engine's record.
    EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_BAD_FILE);

    // Replacing the links themselves is fine: they live in the destination.
    ASSERT_EQ(writer.Open(at("escape"), IMG_OVERWRITE_ALL, FILE_TYPE_DIR), 0);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_TRUE(isDir(at("escape")));
    ASSERT_EQ(writer.Open(at("escapefile"), IMG_OVERWRITE_ALL, FILE_TYPE_REG), 0);
    ASSERT_EQ(writer.DataWrite("mine", 4, false), 4);
    ASSERT_EQ(writer.Close(ClientRestore::CLOSE_COMMIT), 0);
    EXPECT_EQ(readFile(at("escapefile")), "mine");

    // Nothing outside changed, its times included, and no temporary was left beside dest.
    EXPECT_EQ(snapshot(outside), before);
    struct stat st;
    ASSERT_EQ(stat((outside + "/secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
    ASSERT_EQ(stat((outside + "/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
    EXPECT_EQ(listing(tmp.path()), (std::set<std::string>{"dest", "outside"}));
}

// A safe name is a single path part: empty, ".", "..", any slash or a NUL byte is refused, while
// "..." and dot-files pass.
TEST(RestoreName, SafeNames)
{
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"file.txt", true}, {"...", true}, {".hidden", true}, {"a b", true},
        {"", false},        {".", false},  {"..", false},     {"a/b", false},
        {"/", false},       {"../x", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSafeRestoreName(c.name), c.safe) << c.name;
    }
}

}  // namespace

namespace {

TEST_F(ClientRestoreTest, PermissionDeniedIsItsOwnKind)
{
    // Run as a plain user: root would be let in.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    // The destination is made read-only. The child drops to non-root ids when run as root, since
    // root ignores these permission bits; exit codes 10 to 13 tell which step failed.
    ASSERT_EQ(chmod(dest.c_str(), 0555), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(10);
        }
        ClientRestore plain;
        if (plain.SetDestRoot(dest) != 0) {
            _exit(11);
        }
        if (plain.Open(at("f"), IMG_OVERWRITE_ALL, FILE_TYPE_REG) != -1) {
            _exit(12);
        }
        _exit(plain.GetError() == ClientRestore::ERR_PERMISSION ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Write access is given back so the temporary folder can be removed.
    chmod(dest.c_str(), 0755);
    expectOnly({});
}

}  // namespace

namespace {

TEST_F(ClientRestoreTest, FailedWriteIsReportedAndDiscardLeavesNothing)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A file size limit makes the write fail like a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {10, 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(10);
        }
        ClientRestore child;
        if (child.SetDestRoot(dest) != 0 || child.Open(at("big"), IMG_OVERWRITE_ALL, FILE_TYPE_REG) != 0) {
            _exit(11);
        }
        const std::string data(100, 'd');
        if (child.DataWrite(data.data(), 100, false) != -1) {
            _exit(12);
        }
        if (child.GetError() != ClientRestore::ERR_IO) {
            _exit(13);
        }
        _exit(child.Close(ClientRestore::CLOSE_DISCARD) == 0 ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectOnly({});
}

}  // namespace
