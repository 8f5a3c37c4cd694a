// The destination as a hostile local process or a careful user leaves it:
// restored files swapped for links while the restore runs, paths deeper than
// the system's path limit, a destination chosen as a link to a folder, and
// the permission bits and owners the backup stored.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/unique_fd.h"
#include "ovrededup/session/local_restore_fixture.h"
#include "support/as_nobody.h"

using namespace LocalRestoreTesting;
using OVRE::Backup::UniqueFd;

namespace {

const time_t kOutsideTime = 1234567890;

// Folders of small files: the writer pool finishes them on helper threads.
std::vector<EntryLayout> smallFiles(int folders, int files)
{
    // Folders "d0", "d1" and so on, each listed before its files "f0", "f1" and so on, so a folder
    // record always comes ahead of what it holds.
    std::vector<EntryLayout> entries;
    for (int f = 0; f < folders; ++f) {
        const std::string folder = "d" + std::to_string(f);
        entries.push_back(EntryLayout::folder(folder));
        for (int i = 0; i < files; ++i) {
            // Each file gets its own seed, f * files + i, and a size of 200 + 37 * i bytes: with
            // 60 files a folder the last file is 200 + 37 * 59 = 2383 bytes.
            EntryLayout e = EntryLayout::file(folder + "/f" + std::to_string(i),
                                          textLike(static_cast<uint32_t>(f * files + i), 200 + 37 * i));
            e.mtimeSec = kTimeBase + 100 + i;
            entries.push_back(e);
        }
    }
    return entries;
}

// Names of a folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that a racing restore or swap has just moved or removed gives an empty list, so
    // callers simply skip it.
    if (!dir) {
        return names;
    }
    // readdir gives no set order, so the names come back unsorted.
    while (struct dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

// Swaps every committed regular file below `dest` (names without a dot:
// temporaries carry one) for a link to `outside`, until `done`.
int swapFilesForLinks(const std::string& dest, const std::string& outside, const std::atomic<bool>& done)
{
    int swaps = 0;
    // Each pass lists the folders again, because the restore keeps adding files while the swaps
    // run.
    while (!done.load()) {
        for (const std::string& folder : namesIn(dest)) {
            for (const std::string& name : namesIn(dest + "/" + folder)) {
                const std::string path = dest + "/" + folder + "/" + name;
                struct stat st;
                // Skips names with a dot (restore temporaries and this function's own ".swap"
                // names), entries gone before lstat, and anything already a link or a folder; only
                // two levels below `dest` are scanned.
                if (name.find('.') != std::string::npos || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    continue;
                }
                const std::string swap = path + ".swap";
                // The link is made under a side name and renamed over the file, so the restore
                // sees the file or the link at that name, never neither; a swap counts only when
                // both steps succeed.
                if (symlink(outside.c_str(), swap.c_str()) == 0 && rename(swap.c_str(), path.c_str()) == 0) {
                    ++swaps;
                }
                // Clears the side link when the rename failed; after a successful rename the name
                // is gone and this call just fails.
                unlink(swap.c_str());
            }
        }
    }
    return swaps;
}

// Opens `names` one after another below `root`, as a path too long for one
// system call must be walked. -1 when a step fails.
int openBelow(const std::string& root, const std::vector<std::string>& names)
{
    // If the root cannot be opened, the first step sees an invalid handle and returns -1.
    UniqueFd dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : names) {
        if (!dir.valid()) {
            return -1;
        }
        // Each step opens one name relative to the last folder, so no call ever takes a path
        // longer than a single name, and O_NOFOLLOW fails the walk at any link on the way.
        dir.reset(openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    // The caller owns the returned descriptor and must close it.
    return dir.release();
}

std::string readAt(int dirFd, const std::string& name)
{
    // A missing name or a link at `name` fails the open and gives an empty string.
    UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string out;
    char buf[4096];
    ssize_t n;
    // A read of 0 at the end or -1 on error stops the loop and keeps what was read so far.
    while (fd.valid() && (n = read(fd.get(), buf, sizeof(buf))) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

class LocalRestoreDestTest : public LocalRestoreFixture {
protected:
    // Whole share "docs", sent to `destination` with folders walked recursively and the given
    // overwrite rule.
    Protocol::RestoreParameter shareInto(const std::string& destination, IMG_OVERWRITE_OPT overwrite) const
    {
        Protocol::RestoreParameter p = wholeShare("docs");
        p.paths[0].destination = destination;
        p.recursive = true;
        p.overwrite = overwrite;
        return p;
    }
};

}  // namespace

TEST_F(LocalRestoreDestTest, FilesSwappedForLinksDuringTheRestoreNeverTouchAnOutsideFile)
{
    // 4 folders of 60 files, 240 small files, give the swapper many commits to race against.
    const TargetLayout t = dataTarget(smallFiles(4, 60), 1, false);
    write(t);
    const std::string outside = dir.path() + "/outside";
    writeFileBytes(outside, "not part of any restore\n");
    // The mode and times set here are what the checks after every round compare against, so a
    // chmod or utimens through a link would show.
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    struct timespec times[2] = {{kOutsideTime, 0}, {kOutsideTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, outside.c_str(), times, 0), 0);

    int swaps = 0;
    // The race depends on timing, so it runs six times and the swaps are summed for the final
    // check.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        TempDir::removeTree(dest);
        makeDirs(dest);
        std::atomic<bool> done{false};
        int roundSwaps = 0;
        std::thread swapper([&]() { roundSwaps = swapFilesForLinks(dest, outside, done); });
        // The restore's result is not checked: a swapped file may or may not make it fail, and
        // only the outside file's state matters.
        restore(t, 1, shareInto(dest, IMG_OVERWRITE_ALL));
        // The swapper stops and is joined before the next round removes the destination under it.
        done = true;
        swapper.join();
        swaps += roundSwaps;
        struct stat st;
        ASSERT_EQ(stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, kOutsideTime);
        EXPECT_EQ(st.st_atim.tv_sec, kOutsideTime);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // 24 is the length of "not part of any restore\n": the content was never written through a
        // link.
        EXPECT_EQ(st.st_size, 24);
    }
    EXPECT_GT(swaps, 0) << "the race was never run";
}

TEST_F(LocalRestoreDestTest, AFolderSwappedForALinkDuringTheRestoreIsNamedAndWithPartialLeftOutAlone)
{
    const int folders = 4;
    const int files = 80;
    const TargetLayout t = dataTarget(smallFiles(folders, files), 1, false);
    write(t);
    const std::string outside = dir.path() + "/outside";
    int hits = 0;
    for (int round = 0; round < 8; ++round) {
        // Rounds alternate strict and partial, and round / 2 % 4 picks d0, d0, d1, d1 and so on,
        // so each folder is swapped once in each mode.
        const bool partial = round % 2 == 1;
        const std::string victim = "d" + std::to_string(round / 2 % folders);
        SCOPED_TRACE(victim + (partial ? " partial" : " strict"));
        TempDir::removeTree(dest);
        TempDir::removeTree(outside);
        makeDirs(dest);
        makeDirs(outside);
        std::atomic<bool> done{false};
        // Once the folder holds its first files, it moves away and a link
        // to a folder outside the destination takes its name.
        std::thread swapper([&]() {
            const std::string folder = dest + "/" + victim;
            struct stat st;
            while (!done.load()) {
                // "f10" existing means the writer is partway through the folder; one swap is made,
                // then the thread ends.
                if (lstat((folder + "/f10").c_str(), &st) == 0) {
                    rename(folder.c_str(), (dest + "/moved").c_str());
                    symlink(outside.c_str(), folder.c_str());
                    return;
                }
            }
        });
        Protocol::RestoreParameter p = shareInto(dest, IMG_OVERWRITE_ALL);
        p.enablePartial = partial;
        const Header_Result result = restore(t, 1, p);
        done = true;
        swapper.join();
        // Whatever the result, nothing may have been written through the link into the outside
        // folder.
        EXPECT_TRUE(listTree(outside).empty());
        if (result == Header::ST_SUCCESS) {
            // The swap came after the folder was done with.
            continue;
        }
        ++hits;
        if (!partial) {
            // rfind with position 0 is a starts-with test: the error must name the victim folder
            // or a path below it.
            EXPECT_EQ(errPath.rfind(dest + "/" + victim, 0), 0u)
                << "result " << result << " names [" << errPath << "]";
            continue;
        }
        EXPECT_EQ(result, Header::ST_PARTIAL);
        // Only the swapped folder lost entries.
        for (int f = 0; f < folders; ++f) {
            const std::string folder = "d" + std::to_string(f);
            if (folder != victim) {
                EXPECT_EQ(listFolder(dest + "/" + folder).size(), static_cast<size_t>(files)) << folder;
            }
        }
    }
    // At least one of the eight rounds must have swapped the folder while the restore was still in
    // it.
    EXPECT_GT(hits, 0) << "no swap came in time";
}

TEST_F(LocalRestoreDestTest, TheTimeStepNeverFollowsALinkAtTheItemOrOnTheWay)
{
    // The step after a commit, on an item that a link has replaced: the
    // link's own times change, the outside file's never do.
    const std::string outside = dir.path() + "/outside";
    writeFileBytes(outside, "x");
    struct timespec times[2] = {{kOutsideTime, 0}, {kOutsideTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, outside.c_str(), times, 0), 0);
    makeDirs(dest + "/sub");
    // "sub/file" is a link to the outside file, and "away" a link to the folder that holds it.
    ASSERT_EQ(symlink(outside.c_str(), (dest + "/sub/file").c_str()), 0);
    ASSERT_EQ(symlink(dir.path().c_str(), (dest + "/away").c_str()), 0);

    ClientRestore writer;
    ASSERT_EQ(writer.SetDestRoot(dest), 0);
    FILE_INFO record;
    // 0100755 is a regular file with permission bits 0755.
    record.mode = 0100755;
    record.mtime_sec = kTimeBase;
    record.atime_sec = kTimeBase;
    // The link at the item itself is accepted and gets the times, as the lstat below shows; the
    // file it points to keeps its time and mode.
    EXPECT_EQ(writer.SetMetaAt(dest + "/sub/file", record, 4), 0);
    // A link on the way to the item fails the call instead.
    EXPECT_EQ(writer.SetMetaAt(dest + "/away/outside", record, 4), -1);
    struct stat st;
    ASSERT_EQ(stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kOutsideTime);
    EXPECT_NE(st.st_mode & 0777, 0755u);
    ASSERT_EQ(lstat((dest + "/sub/file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kTimeBase);

    bool exists = true;
    bool isFolder = true;
    // Probing through the "away" link fails; probing the link itself reports it existing but not
    // as a folder.
    EXPECT_EQ(writer.ProbeAt(dest + "/away/outside", exists, isFolder), -1);
    ASSERT_EQ(writer.ProbeAt(dest + "/away", exists, isFolder), 0);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(isFolder);
}

TEST_F(LocalRestoreDestTest, APathLongerThanThePathLimitIsRestoredWhole)
{
    // 24 nested folders of 200-byte names: about 4800 bytes below the destination.
    std::vector<EntryLayout> entries;
    std::vector<std::string> names;
    std::string folder;
    for (int level = 0; level < 24; ++level) {
        // 190 letters, "_" and a nine-digit number make each name 200 bytes, so 24 levels and
        // their slashes come to 4823 bytes.
        names.push_back(std::string(190, static_cast<char>('a' + level)) + "_" + std::to_string(100000000 + level));
        folder += (folder.empty() ? "" : "/") + names.back();
        EntryLayout d = EntryLayout::folder(folder);
        d.mtimeSec = kTimeBase + level;
        entries.push_back(d);
    }
    EntryLayout deep = EntryLayout::file(folder + "/deep.txt", textLike(5, 70000));
    deep.mtimeSec = kTimeBase + 500;
    entries.push_back(deep);
    // Restored after the deep folders: the walk must go on past them.
    EntryLayout later = EntryLayout::file("zz_later.txt", "later\n");
    later.mtimeSec = kTimeBase + 600;
    entries.push_back(later);
    // The path of deep.txt must pass 4096 bytes, too long to give the system in one call.
    ASSERT_GT(dest.size() + folder.size() + 10, 4096u);

    for (IMG_OVERWRITE_OPT overwrite : {IMG_OVERWRITE_ALL, IMG_OVERWRITE_SKIP}) {
        SCOPED_TRACE(overwrite);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = dataTarget(entries, 1, false);
        write(t);
        EXPECT_EQ(restore(t, 1, shareInto(dest, overwrite)), Header::ST_SUCCESS);
        // Only a walk name by name can reach the bottom folder.
        UniqueFd bottom(openBelow(dest, names));
        ASSERT_TRUE(bottom.valid());
        EXPECT_TRUE(readAt(bottom.get(), "deep.txt") == deep.content);
        struct stat st;
        ASSERT_EQ(fstatat(bottom.get(), "deep.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, deep.mtimeSec);
        ASSERT_EQ(fstat(bottom.get(), &st), 0);
        // The deepest folder keeps its stored time, kTimeBase + 23, even though deep.txt was
        // written into it.
        EXPECT_EQ(st.st_mtim.tv_sec, kTimeBase + 23);
        EXPECT_EQ(readFileBytes(dest + "/zz_later.txt"), "later\n");
        // Once more over what is there: folders are kept, files replaced or skipped.
        EXPECT_EQ(restore(t, 1, shareInto(dest, overwrite)), Header::ST_SUCCESS);
        bottom.reset(openBelow(dest, names));
        ASSERT_TRUE(bottom.valid());
        EXPECT_TRUE(readAt(bottom.get(), "deep.txt") == deep.content);
        // Only the first deep folder and zz_later.txt stand in the destination: no temporaries
        // were left behind.
        EXPECT_EQ(namesIn(dest).size(), 2u);
    }
}

TEST_F(LocalRestoreDestTest, ADestinationChosenAsALinkToAFolderIsUsedOnce)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("a"), EntryLayout::file("a/one.txt", "one\n"),
                                            EntryLayout::file("two.txt", "two\n")};
    const TargetLayout t = dataTarget(entries, 1, false);
    write(t);
    const std::string real = dir.path() + "/real";
    const std::string chosen = dir.path() + "/chosen";
    // The link is made before its target exists; each round creates "real" again before restoring
    // through "chosen".
    ASSERT_EQ(symlink(real.c_str(), chosen.c_str()), 0);
    for (IMG_OVERWRITE_OPT overwrite : {IMG_OVERWRITE_ALL, IMG_OVERWRITE_SKIP}) {
        SCOPED_TRACE(overwrite);
        TempDir::removeTree(real);
        makeDirs(real);
        EXPECT_EQ(restore(t, 1, shareInto(chosen, overwrite)), Header::ST_SUCCESS);
        expectTree(real, entries);

        // One selected folder below the chosen link.
        TempDir::removeTree(real);
        makeDirs(real);
        Protocol::RestoreParameter one = shareInto(chosen, overwrite);
        // The restore names only folder "a", which must still land below the linked destination.
        one.paths[0].path.relative_path = "a";
        EXPECT_EQ(restore(t, 1, one), Header::ST_SUCCESS);
        EXPECT_EQ(readFileBytes(real + "/a/one.txt"), "one\n");
    }
}

TEST_F(LocalRestoreDestTest, StoredPermissionBitsAndOwnersComeBack)
{
    // Takes the entry by value and returns a copy with the mode set.
    auto with = [](EntryLayout e, uint32_t mode) {
        e.mode = mode;
        return e;
    };
    EntryLayout owned = with(EntryLayout::file("owned.txt", "owned\n"), 0640);
    owned.uid = 1234;
    owned.gid = 2345;
    const std::vector<EntryLayout> entries = {
        with(EntryLayout::file("run.sh", "#!/bin/sh\necho hi\n"), 0755),
        with(EntryLayout::file("private.txt", "mine\n"), 0600),
        with(EntryLayout::file("shared.txt", "ours\n"), 0664),
        with(EntryLayout::file("setuid", "s\n"), 04755),
        with(EntryLayout::file("big.bin", deterministicBytes(3, 400000)), 0444),
        owned,
        with(EntryLayout::folder("locked"), 0555),
        with(EntryLayout::file("locked/inside.txt", "inside\n"), 0444),
        with(EntryLayout::folder("group"), 02770),
        with(EntryLayout::folder("sticky"), 01777),
        EntryLayout::symlink("link", "run.sh"),
    };
    // setuid, setgid and sticky bits stored as 04755, 02770 and 01777 are expected back without
    // them, as 0755, 0770 and 0777.
    const std::vector<std::pair<std::string, mode_t>> expected = {
        {"run.sh", 0755}, {"private.txt", 0600}, {"shared.txt", 0664}, {"setuid", 0755},
        {"big.bin", 0444}, {"owned.txt", 0640}, {"locked", 0555},    {"locked/inside.txt", 0444},
        {"group", 0770},  {"sticky", 0777},
    };
    for (IMG_OVERWRITE_OPT overwrite : {IMG_OVERWRITE_ALL, IMG_OVERWRITE_SKIP}) {
        SCOPED_TRACE(overwrite);
        TempDir::removeTree(repo);
        // "locked" is 0555 from the last round; it needs write permission again before its
        // contents can be removed.
        if (pathExists(dest + "/locked")) {
            chmod((dest + "/locked").c_str(), 0755);
        }
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = dataTarget(entries, 1, false);
        write(t);
        ASSERT_EQ(restore(t, 1, shareInto(dest, overwrite)), Header::ST_SUCCESS);
        for (const auto& item : expected) {
            SCOPED_TRACE(item.first);
            struct stat st;
            ASSERT_EQ(lstat((dest + "/" + item.first).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, item.second);
        }
        expectTree(dest, entries);
        struct stat st;
        ASSERT_EQ(lstat((dest + "/owned.txt").c_str(), &st), 0);
        // Only root may give a file another owner; otherwise it belongs to the user running the
        // test.
        if (geteuid() == 0) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 2345u);
        } else {
            EXPECT_EQ(st.st_uid, geteuid());
        }
    }
    // Leaves "locked" removable for the fixture's cleanup.
    chmod((dest + "/locked").c_str(), 0755);
}

// A folder of another user that the plain user may write into keeps the
// mode and times only its owner may set: each is tried, and those not set
// are told, while the user's own folder takes them all.
TEST_F(LocalRestoreDestTest, AnotherUsersFolderKeepsWhatOnlyItsOwnerMaySetAndSaysWhich)
{
    // The test folder and the destination must be searchable by nobody, or no path below them can
    // be reached.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    makeDirs(dest + "/shared");
    makeDirs(dest + "/own");
    ASSERT_EQ(chmod(dest.c_str(), 0755), 0);
    // "shared" stays owned by the test user but anyone may write into it; "own" belongs to nobody.
    ASSERT_EQ(chmod((dest + "/shared").c_str(), 0777), 0);
    handToNobody(dest + "/own");
    FILE_INFO record;
    record.mode = 040750;
    record.mtime_sec = kTimeBase;
    record.atime_sec = kTimeBase;
    // The lambda runs as nobody and returns an empty string when every check passes, else what
    // went wrong.
    const std::string failure = runAsNobody([&]() -> std::string {
        ClientRestore writer;
        if (writer.SetDestRoot(dest) != 0) {
            return "no destination";
        }
        unsigned notSet = 0;
        // Nobody may not chmod or set times on a folder it does not own, so the call fails and
        // names both as not set.
        if (writer.SetMetaAt(dest + "/shared", record, 4, &notSet) != -1 ||
            notSet != (ClientRestore::META_MODE | ClientRestore::META_TIMES)) {
            return "shared folder: not set " + std::to_string(notSet);
        }
        if (writer.GetError() != ClientRestore::ERR_PERMISSION) {
            return "shared folder: error " + std::to_string(writer.GetError());
        }
        // The same record on nobody's own folder sets everything and names nothing.
        if (writer.SetMetaAt(dest + "/own", record, 4, &notSet) != 0 || notSet != 0) {
            return "own folder: not set " + std::to_string(notSet);
        }
        return "";
    });
    EXPECT_EQ(failure, "");
    struct stat st;
    ASSERT_EQ(lstat((dest + "/own").c_str(), &st), 0);
    // Checked again from outside: "own" took mode 0750 and the stored time, "shared" kept 0777.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, kTimeBase);
    ASSERT_EQ(lstat((dest + "/shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
}
