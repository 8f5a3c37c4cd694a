// Listing and stat through the image file manager on writer-made targets:
// share paths, paging, order and filters, pseudo-shares, plain and encrypted
// names (exact-name filters, in-memory order and paging, the SQL page of very
// large folders), version loading failures and the refused operations.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "managers/fm_util.h"
#include "managers/image_fm_local.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/key_writer.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

using ListOptions = FileManager::ListOptions;

// The plain local form with a repository folder, to compare its error
// mapping with the browse-local form's.
class LocalAt : public FileManagerImageLocal {
public:
    // Passes an empty Repository to the base, and returns repoPath_ from the getRepoPath override,
    // so the plain local form reads the scratch repository.
    LocalAt(const std::string& repoPath, const std::string& target, const std::string& version)
        : FileManagerImageLocal(Repository(), target, version), repoPath_(repoPath)
    {
    }
    std::string getRepoPath() const override { return repoPath_; }

private:
    std::string repoPath_;
};

class FileManagerListTest : public ManagerTest::RepoTest {
protected:
    // Share "docs" of version 1:
    //   Alpha/ sub/ sub/inner.txt  C.log(100) a.txt(5) b.txt(3) bad.bin (inconsistent) lnk -> a.txt
    static TargetLayout docsTarget(bool encrypted)
    {
        // Fixed mtimes let the time-window filters pick out exactly a.txt (kTimeBase + 20) and
        // b.txt (kTimeBase + 10), leaving C.log (kTimeBase + 30) out.
        TargetLayout t;
        t.encrypted = encrypted;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        EntryLayout a = EntryLayout::file("a.txt", "alpha");
        a.mtimeSec = kTimeBase + 20;
        EntryLayout b = EntryLayout::file("b.txt", "bee");
        b.mtimeSec = kTimeBase + 10;
        EntryLayout c = EntryLayout::file("C.log", std::string(100, 'c'));
        c.mtimeSec = kTimeBase + 30;
        EntryLayout bad = EntryLayout::file("bad.bin", "xx");
        bad.inconsistent = true;
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("sub"), EntryLayout::folder("Alpha"), a, b, c, bad,
                                             EntryLayout::symlink("lnk", "a.txt"),
                                             EntryLayout::file("sub/inner.txt", "inner")}),
                    ShareLayout::make("@AppConfig", {EntryLayout::file("app.conf", "cfg")}),
                    ShareLayout::make("@AppShare_db", {EntryLayout::file("dump.sql", "sql")})};
        t.versions = {v};
        return t;
    }

    FileManagerImageBrowseLocal manager(const std::string& version = "1", const std::string& target = "target1")
    {
        // Returned by value and used in place; the version and target may be empty, as the
        // bad-path test needs.
        return FileManagerImageBrowseLocal(ManagerTest::browseLocalRepo(repo), target, version);
    }

    // An encrypted target's manager with its file-name key.
    std::unique_ptr<FileManagerImageBrowseLocal> encryptedManager(const TargetLayout& t,
                                                                  const std::string& version = "1")
    {
        auto fm = std::make_unique<FileManagerImageBrowseLocal>(ManagerTest::browseLocalRepo(repo), t.id, version);
        // Data encryption must be on before setBrowseKey will accept the file-name key.
        EXPECT_TRUE(fm->setDataEnc(true));
        EXPECT_TRUE(fm->setBrowseKey(t.uniKey, ImageWriter::targetKeys(t).fileNameKey));
        return fm;
    }

    static std::vector<std::string> names(const std::list<FileInfo>& entries)
    {
        std::vector<std::string> out;
        for (const FileInfo& e : entries) {
            // Only the relative names are kept, so a listing is compared as a plain sequence of
            // names.
            out.push_back(e.getRpath());
        }
        return out;
    }

    // A negative limit, as used by "offset only", asks for everything from the offset on.
    static ListOptions paged(long long offset, long long limit)
    {
        ListOptions o;
        o.setOffset(offset);
        o.setLimit(limit);
        return o;
    }
};

}  // namespace

TEST_F(FileManagerListTest, ListsAShareAndItsFolders)
{
    write(docsTarget(false));
    FileManagerImageBrowseLocal fm = manager();
    ASSERT_TRUE(fm.isValid());
    // Three placeholder entries that listDir must drop; stale items would show up in the names
    // compared below.
    std::list<FileInfo> entries(3);  // cleared first
    ASSERT_TRUE(fm.listDir("docs", entries));
    // Folders, then files, then links, each by name.
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"Alpha", "sub", "C.log", "a.txt", "b.txt", "bad.bin", "lnk"}));
    // Copied to a vector for indexing: e[3] is a.txt, e[5] is bad.bin (the inconsistent file,
    // reported as bad) and e[6] is lnk.
    std::vector<FileInfo> e(entries.begin(), entries.end());
    EXPECT_TRUE(e[0].isDirType());
    EXPECT_TRUE(e[3].isRegType());
    EXPECT_EQ(e[3].getSize(), 5);
    EXPECT_EQ(e[3].getMtime(), kTimeBase + 20);
    EXPECT_FALSE(e[3].isBad());
    EXPECT_TRUE(e[5].isBad());
    EXPECT_TRUE(e[6].isSymlinkType());

    ASSERT_TRUE(fm.listDir("docs/sub", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"inner.txt"}));
    ASSERT_TRUE(fm.listDir("docs/sub/", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"inner.txt"}));
    // "@app" names the "@AppConfig" share, whose only file is app.conf.
    ASSERT_TRUE(fm.listDir("@app", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"app.conf"}));
    ASSERT_TRUE(fm.listDir("@AppShare_db", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"dump.sql"}));
}

TEST_F(FileManagerListTest, PagesOrdersAndFilters)
{
    write(docsTarget(false));
    FileManagerImageBrowseLocal fm = manager();
    struct Case {
        const char* name;
        ListOptions options;
        std::vector<std::string> page;
        long long total;
    };
    std::vector<Case> cases;
    // Worked page: the full order is Alpha, sub, C.log, a.txt, b.txt, bad.bin, lnk; offset 1 and
    // limit 2 give sub and C.log, and the total still counts all 7.
    cases.push_back({"a page", paged(1, 2), {"sub", "C.log"}, 7});
    cases.push_back({"offset only", paged(5, -1), {"bad.bin", "lnk"}, 7});
    // An offset past the end gives an empty page without an error, and the total is unchanged.
    cases.push_back({"past the end", paged(9, 2), {}, 7});
    ListOptions folders;
    folders.setFilterType(ListOptions::TYPE_DIR);
    cases.push_back({"folders only", folders, {"Alpha", "sub"}, 2});
    ListOptions pattern;
    pattern.setFilterNamePatternList({"*.txt"});
    cases.push_back({"include pattern", pattern, {"a.txt", "b.txt"}, 2});
    ListOptions exact;
    exact.setFilterNameExactlyList({"a.txt"});
    cases.push_back({"exact name", exact, {"a.txt"}, 1});
    ListOptions excluded;
    excluded.setFilterOutNameExactlyList({"a.txt", "Alpha"});
    excluded.setFilterOutNamePatternList({"*.log"});
    // a.txt and Alpha are dropped by name and C.log by pattern; the total counts only the 4
    // entries that are left.
    cases.push_back({"excluded names and patterns", excluded, {"sub", "b.txt", "bad.bin", "lnk"}, 4});
    ListOptions sizes;
    sizes.setFilterSizeLower(4);
    sizes.setFilterSizeUpper(99);
    // Bounds 4 to 99 keep a.txt (5 bytes) and also the link, while b.txt (3), bad.bin (2) and
    // C.log (100) fall outside.
    cases.push_back({"size window", sizes, {"a.txt", "lnk"}, 2});
    ListOptions times;
    times.setFilterType(ListOptions::TYPE_FILE);
    times.setFilterModifyTimeLower(kTimeBase + 10);
    times.setFilterModifyTimeUpper(kTimeBase + 20);
    // Both bounds are inclusive: b.txt at kTimeBase + 10 and a.txt at kTimeBase + 20 are kept, and
    // the type filter keeps folders and links out.
    cases.push_back({"time window of files", times, {"a.txt", "b.txt"}, 2});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<FileInfo> entries;
        long long total = -1;
        ASSERT_TRUE(fm.listDirEx("docs", c.options, entries, total));
        EXPECT_EQ(names(entries), c.page);
        EXPECT_EQ(total, c.total);
    }

    ListOptions unordered;
    unordered.setIsOrder(false);
    std::list<FileInfo> entries;
    long long total = 0;
    ASSERT_TRUE(fm.listDirEx("docs", unordered, entries, total));
    std::vector<std::string> got = names(entries);
    // Without ordering the sequence is unspecified, so names are sorted before comparison; the
    // check is that the same 7 entries come back.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "C.log", "a.txt", "b.txt", "bad.bin", "lnk", "sub"}));
}

TEST_F(FileManagerListTest, StatOfEntries)
{
    write(docsTarget(false));
    FileManagerImageBrowseLocal fm = manager();
    FileInfo info("kept");
    ASSERT_TRUE(fm.stat("docs/a.txt", info));
    // stat replaces the name already in info with the last component of the path.
    EXPECT_EQ(info.getRpath(), "a.txt");
    EXPECT_TRUE(info.isRegType());
    EXPECT_EQ(info.getSize(), 5);
    EXPECT_EQ(info.getMtime(), kTimeBase + 20);
    // A trailing slash is accepted by stat.
    ASSERT_TRUE(fm.stat("docs/sub/", info));
    EXPECT_TRUE(info.isDirType());
    ASSERT_TRUE(fm.stat("docs/bad.bin", info));
    EXPECT_TRUE(info.isBad());

    EXPECT_TRUE(fm.isExist("docs/sub/inner.txt"));
    EXPECT_TRUE(fm.isFileExist("docs/sub/inner.txt"));
    EXPECT_FALSE(fm.isFileExist("docs/sub"));
    // isFileExist on a folder fails and sets ERR_NOT_REGULAR, which tells "not a file" apart from
    // "missing".
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    EXPECT_FALSE(fm.isExist("docs/missing"));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);

    FileInfo old("name stays");
    ASSERT_TRUE(fm.oldstat("docs/C.log", old));
    // Unlike stat, oldstat leaves the caller's name in place and fills only size and type.
    EXPECT_EQ(old.getRpath(), "name stays");
    EXPECT_EQ(old.getSize(), 100);
    EXPECT_TRUE(old.isRegType());
    ASSERT_TRUE(fm.oldstat("docs/lnk", old));
    EXPECT_TRUE(old.isSymlinkType());
    EXPECT_FALSE(fm.oldstat("docs/missing", old));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    LogTail tail;
    EXPECT_FALSE(fm.oldstat("docs", old));  // its parent "." is no listable path
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("failed to listDirEx"));
}

TEST_F(FileManagerListTest, BadPathsAndUnboundManagers)
{
    write(docsTarget(false));
    FileManagerImageBrowseLocal fm = manager();
    std::list<FileInfo> entries;
    long long total = 0;
    LogTail tail;
    struct Case {
        const char* path;
        const char* log;
    };
    // Empty, absolute, ".."-bearing and double-slash paths are all refused before any lookup, each
    // with ERR_INVALID_PARAM and its own log line.
    for (const Case& c : {Case{"", "remote_rpath is empty"},
                          Case{"/docs", "failed to set param of listDirEx remote_rpath[/docs]"},
                          Case{"docs/../x", "failed to set param of listDirEx remote_rpath[docs/../x]"},
                          Case{"docs//sub", "failed to set param of listDirEx remote_rpath[docs//sub]"}}) {
        SCOPED_TRACE(c.path);
        setError(ERR_NONE);
        EXPECT_FALSE(fm.listDirEx(c.path, ListOptions(), entries, total));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        EXPECT_TRUE(tail.contains(c.log));
    }
    FileInfo info;
    // stat refuses a "." component as well as the listing's bad forms.
    for (const char* path : {"", "/docs/a.txt", "docs/./a.txt", "../docs"}) {
        SCOPED_TRACE(path);
        setError(ERR_NONE);
        EXPECT_FALSE(fm.stat(path, info));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    // The trailing space belongs to the log text as written.
    EXPECT_TRUE(tail.contains("failed to set param of stat remote_rpath[/docs/a.txt] "));

    // A folder that is not there, a file where a folder is wanted, a share without a list.
    EXPECT_FALSE(fm.listDir("docs/missing", entries));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_TRUE(tail.contains("Error: list folder failed, version error = 8"));
    EXPECT_FALSE(fm.listDir("docs/a.txt", entries));
    // Listing a regular file fails with ERR_NOT_DIR, not with ERR_NOT_EXIST.
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    EXPECT_FALSE(fm.listDir("nosuchshare", entries));
    EXPECT_NE(getError(), ERR_NONE);

    // An empty version or target id is refused as a parameter error before anything is read.
    FileManagerImageBrowseLocal noVersion = manager("");
    EXPECT_FALSE(noVersion.listDir("docs", entries));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    FileManagerImageBrowseLocal noTarget = manager("1", "");
    EXPECT_FALSE(noTarget.stat("docs/a.txt", info));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
}

TEST_F(FileManagerListTest, EntryOfAnUnknownKind)
{
    TargetLayout t = docsTarget(false);
    EntryLayout fifo = EntryLayout::file("pipe", "");
    // The stored mode replaces the file's own, giving an entry kind that the reader rejects as
    // "bad file type".
    fifo.storedMode = 0010644;
    t.versions[0].shares[0].entries.push_back(fifo);
    write(t);
    FileManagerImageBrowseLocal fm = manager();
    LogTail tail;
    FileInfo info;
    EXPECT_FALSE(fm.stat("docs/pipe", info));
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_TRUE(tail.contains("bad file type"));
    EXPECT_TRUE(tail.contains("convert browser to file info failed"));
    std::list<FileInfo> entries;
    // Unlike a mode that no entry has, as in the next test, this entry fails the whole listing of
    // its folder with ERR_GENERAL.
    EXPECT_FALSE(fm.listDir("docs", entries));
    EXPECT_EQ(getError(), ERR_GENERAL);
}

// A row whose mode no entry has is damage of the list: its folder still lists,
// with that row as one damaged entry, whole or by pages, plain or encrypted,
// and its own stat says the same.
TEST_F(FileManagerListTest, AModeNoEntryHasIsOneDamagedEntryOfAFolderThatStillLists)
{
    // The two modes are tried on both plain and encrypted targets.
    for (const uint32_t mode : {0u, 0170644u}) {
        for (const bool encrypted : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (encrypted ? " encrypted" : " plain"));
            TargetLayout t = docsTarget(encrypted);
            // A distinct target id on each pass lets all four targets live side by side in one
            // repository.
            t.id = "modes" + std::to_string(mode) + (encrypted ? "e" : "p");
            EntryLayout odd = EntryLayout::file("odd.bin", "odd");
            odd.storedMode = mode;
            t.versions[0].shares[0].entries.push_back(odd);
            write(t);
            std::unique_ptr<FileManagerImageBrowseLocal> fm =
                encrypted
                    ? encryptedManager(t)
                    : std::make_unique<FileManagerImageBrowseLocal>(ManagerTest::browseLocalRepo(repo), t.id, "1");
            // A whole listing and two pages that together cover all 8 entries: the odd row must
            // not break any of them or change the total.
            for (const ListOptions& options : {ListOptions(), paged(0, 4), paged(4, 100)}) {
                std::list<FileInfo> entries;
                long long total = 0;
                ASSERT_TRUE(fm->listDirEx("docs", options, entries, total));
                EXPECT_EQ(total, 8);
                for (const FileInfo& e : entries) {
                    // Exactly two entries are damaged: the odd row and the inconsistent bad.bin.
                    EXPECT_EQ(e.isBad(), e.getRpath() == "odd.bin" || e.getRpath() == "bad.bin") << e.getRpath();
                }
            }
            FileInfo info;
            ASSERT_TRUE(fm->stat("docs/odd.bin", info));
            EXPECT_TRUE(info.isBad());
        }
    }
}

// A file list that is there but cannot be read is named, with the reason the
// engine found, by the listing and the stat alike: one that is no database
// is damaged, one the user may not read is denied. A record left by an
// earlier failure names neither; a list that is gone stays a missing entry.
TEST_F(FileManagerListTest, AFileListThatCannotBeReadIsNamed)
{
    struct Case {
        const char* what;
        DbFile file;
        bool asNobody;
        ErrorCode code;
        bool named;
    };
    const Case cases[] = {
        {"no database", DbFile::Garbage, false, ERR_TARGET_BROKEN, true},
        {"not readable", DbFile::Normal, true, ERR_PERMISSION, true},
        {"gone", DbFile::Missing, false, ERR_NOT_EXIST, false},
    };
    // runAsNobody needs the scratch folders to be reachable by another user; the repository is
    // opened to 0755 after each write.
    openScratchToAll();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t = docsTarget(false);
        t.id = "t" + std::to_string(n++);
        t.versions[0].shares[0].fileList.file = c.file;
        const std::string root = write(t);
        ASSERT_EQ(chmod(repo.c_str(), 0755), 0);
        const std::string list = root + "/Config/@Share/docs/1.db";
        if (c.asNobody) {
            // Mode 0600 on the list file leaves the other user able to reach it but not read it,
            // which gives the "not readable" case.
            ASSERT_EQ(chmod(list.c_str(), 0600), 0);
        }
        // An empty path is expected for the "gone" case: a missing list names no path.
        const std::string named = c.named ? list : std::string();
        const auto listAndStat = [&]() -> std::string {
            FileManagerImageBrowseLocal fm = manager("1", t.id);
            std::list<FileInfo> entries;
            FileInfo info;
            for (const char* way : {"list", "stat"}) {
                // A stale image error naming "/stale" is planted before each attempt, so a path
                // that is reported must come from this failure and not from an old record.
                ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "/stale", "");
                setError(ERR_NONE);
                const bool done = std::string(way) == "list" ? fm.listDir("docs/sub", entries)
                                                             : fm.stat("docs/a.txt", info);
                // The lambda returns a description instead of asserting, so the failure detail
                // survives the run as the other user and shows in the EXPECT below.
                if (done || getError() != c.code || getErrorPath() != named) {
                    return std::string(way) + ": error " + std::to_string(getError()) + " [" + getErrorPath() + "]";
                }
            }
            return std::string();
        };
        EXPECT_EQ(c.asNobody ? runAsNobody(listAndStat) : listAndStat(), "");
    }
}

TEST_F(FileManagerListTest, VersionLoadFailuresMapByForm)
{
    TargetLayout t = docsTarget(false);
    // An index version that this reader cannot load, so every read fails while the version is
    // being loaded.
    t.indexVersion = VersionFileLayout::of(1, 0, 0);
    write(t);
    std::list<FileInfo> entries;
    LogTail tail;
    FileManagerImageBrowseLocal browse = manager();
    EXPECT_FALSE(browse.listDir("docs", entries));
    EXPECT_EQ(getError(), ERR_VERSION_INCOMPATIBLE);
    // Logs name the repository, target and version, along with the version-level error.
    EXPECT_TRUE(tail.contains("Error: load version [" + repo + ":target1:1] failed, version error 3"));
    EXPECT_TRUE(tail.contains("Error: load image version failed"));

    // The same failure maps to ERR_VERSION_OLD in the plain local form, through both listDir and
    // stat.
    LocalAt local(repo, "target1", "1");
    EXPECT_FALSE(local.listDir("docs", entries));
    EXPECT_EQ(getError(), ERR_VERSION_OLD);
    FileInfo info;
    EXPECT_FALSE(local.stat("docs/a.txt", info));
    EXPECT_EQ(getError(), ERR_VERSION_OLD);

    // The plain local form has no repository folder of its own.
    FileManagerImageLocal bare(ManagerTest::browseLocalRepo(repo), "target1", "1");
    EXPECT_EQ(bare.getRepoPath(), "");
    EXPECT_FALSE(bare.listDir("docs", entries));
}

TEST_F(FileManagerListTest, WritingOperationsRefuse)
{
    write(docsTarget(false));
    FileManagerImageBrowseLocal fm = manager();
    // Snapshot of the share's list file, to prove that none of the refused calls wrote to it.
    const std::string before = readFileBytes(repo + "/target1/Config/@Share/docs/1.db");
    for (int i = 0; i < 5; ++i) {
        setError(ERR_NONE);
        bool result = true;
        // Each index drives one of the five writing calls, and every one must fail with
        // ERR_NOT_SUPPORT.
        switch (i) {
        case 0: result = fm.sendFile("/etc/hostname", "docs/x"); break;
        case 1: result = fm.sendFile("/etc/hostname", "docs/x", [](long long) { return true; }); break;
        case 2: result = fm.removeFile("docs/a.txt"); break;
        case 3: result = fm.createDir("docs/new"); break;
        default: result = fm.removeDirRecursive("docs/sub"); break;
        }
        EXPECT_FALSE(result) << i;
        EXPECT_EQ(getError(), ERR_NOT_SUPPORT) << i;
    }
    EXPECT_EQ(readFileBytes(repo + "/target1/Config/@Share/docs/1.db"), before);
    bool resultInServer = false;
    // No transfer has run, so the header result is ST_UNKNOWN, and the flag reports it as held in
    // the server.
    EXPECT_EQ(fm.getHeaderResult(resultInServer), Header::ST_UNKNOWN);
    EXPECT_TRUE(resultInServer);
    // Setting a cancel hook is still accepted on this read-only manager.
    EXPECT_TRUE(fm.setCancelHook([] { return false; }));
}

TEST_F(FileManagerListTest, EncryptedNames)
{
    TargetLayout t = docsTarget(true);
    write(t);
    auto encrypted = encryptedManager(t);
    FileManagerImageBrowseLocal& fm = *encrypted;
    std::list<FileInfo> entries;
    long long total = 0;
    ASSERT_TRUE(fm.listDirEx("docs", ListOptions(), entries, total));
    // Decrypted, and in memory: folders first, then every other name in byte order.
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"Alpha", "sub", "C.log", "a.txt", "b.txt", "bad.bin", "lnk"}));
    EXPECT_EQ(total, 7);
    // Paging runs on the decrypted order: offset 2 skips the two folders and gives C.log, a.txt
    // and b.txt, while the total stays 7.
    ASSERT_TRUE(fm.listDirEx("docs", paged(2, 3), entries, total));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"C.log", "a.txt", "b.txt"}));
    EXPECT_EQ(total, 7);
    ASSERT_TRUE(fm.listDirEx("docs/sub", ListOptions(), entries, total));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"inner.txt"}));

    ListOptions exact;
    exact.setFilterNameExactlyList({"b.txt"});
    // Exact names still work on encrypted targets, and only the matching entry is counted in the
    // total.
    ASSERT_TRUE(fm.listDirEx("docs", exact, entries, total));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(total, 1);
    // No matching entry: an empty page and a total of 0, whatever the paging.
    ListOptions none = paged(3, 2);
    none.setFilterNameExactlyList({"absent"});
    ASSERT_TRUE(fm.listDirEx("docs", none, entries, total));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(total, 0);
    ListOptions excluded;
    excluded.setFilterOutNameExactlyList({"b.txt", "Alpha", "lnk"});
    ASSERT_TRUE(fm.listDirEx("docs", excluded, entries, total));
    // Exact-name exclusions also work, dropping b.txt, Alpha and lnk from the 7 entries.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"sub", "C.log", "a.txt", "bad.bin"}));

    LogTail tail;
    ListOptions pattern;
    pattern.setFilterNamePatternList({"*.txt"});
    // Pattern filters are refused while the list options are being encrypted, both to include and
    // to exclude names.
    EXPECT_FALSE(fm.listDirEx("docs", pattern, entries, total));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("pattern matching is not supported by encryption task."));
    EXPECT_TRUE(tail.contains("failed to encrypt list options"));
    ListOptions outPattern;
    outPattern.setFilterOutNamePatternList({"*.txt"});
    EXPECT_FALSE(fm.listDirEx("docs", outPattern, entries, total));

    // stat finds the plain path and answers the plain name, never the stored one.
    FileInfo info;
    ASSERT_TRUE(fm.stat("docs/sub/inner.txt", info));
    EXPECT_EQ(info.getRpath(), "inner.txt");
    // The name returned is the plain one, not what KeyWriter stores for it.
    EXPECT_NE(info.getRpath(), KeyWriter::encryptName(ImageWriter::targetKeys(t), "inner.txt"));
    EXPECT_EQ(info.getSize(), 5);
    FileInfo old;
    ASSERT_TRUE(fm.oldstat("docs/sub/inner.txt", old));
    EXPECT_EQ(old.getSize(), 5);

    // Without the key the plain path names nothing.
    FileManagerImageBrowseLocal plain = manager();
    // A manager without the key cannot match the plain path against the stored names.
    EXPECT_FALSE(plain.stat("docs/sub/inner.txt", info));
}

TEST_F(FileManagerListTest, ATrailingSlashNamesTheSameFolderOnBothKindsOfTargets)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        // The repository is removed before each pass so that the plain and encrypted targets,
        // which share an id, do not mix.
        TempDir::removeTree(repo);
        const TargetLayout t = docsTarget(encrypted);
        write(t);
        auto owned = encryptedManager(t);
        FileManagerImageBrowseLocal plain = manager();
        // Both managers are built on each pass; the reference picks the one that fits the target
        // that was just written.
        FileManagerImageBrowseLocal& fm = encrypted ? *owned : plain;
        for (const char* path : {"docs/sub", "docs/sub/"}) {
            SCOPED_TRACE(path);
            FileInfo info;
            ASSERT_TRUE(fm.stat(path, info));
            EXPECT_EQ(info.getRpath(), "sub");
            EXPECT_TRUE(info.isDirType());
            std::list<FileInfo> entries;
            long long total = 0;
            ASSERT_TRUE(fm.listDirEx(path, ListOptions(), entries, total));
            EXPECT_EQ(names(entries), (std::vector<std::string>{"inner.txt"}));
        }
    }
}

TEST_F(FileManagerListTest, NamesThatCanNeverBeRestoredAreListedAsDamaged)
{
    // The NUL name is built with an explicit length of 5, so the bytes after the NUL stay in the
    // string.
    const std::vector<std::string> hostile = {"", ".", "..", "x/y", std::string("nul\0x", 5)};
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TempDir::removeTree(repo);
        TargetLayout t;
        t.encrypted = encrypted;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::file("in/good.txt", "good")};
        for (const std::string& name : hostile) {
            entries.push_back(EntryLayout::named(EntryKind::File, "in", name, "evil"));
        }
        v.shares = {ShareLayout::make("docs", entries)};
        t.versions = {v};
        write(t);
        auto owned = encryptedManager(t);
        FileManagerImageBrowseLocal plain = manager();
        FileManagerImageBrowseLocal& fm = encrypted ? *owned : plain;
        std::list<FileInfo> listed;
        long long total = 0;
        ASSERT_TRUE(fm.listDirEx("docs/in", ListOptions(), listed, total));
        // A plain target's name ids cannot place "" and "x/y" in the folder; the
        // others are found by the listing on both kinds of targets.
        const int reachable = encrypted ? static_cast<int>(hostile.size()) : 3;
        EXPECT_EQ(total, reachable + 1);
        int damaged = 0;
        for (const FileInfo& entry : listed) {
            SCOPED_TRACE(entry.getRpath());
            const bool good = entry.getRpath() == "good.txt";
            EXPECT_EQ(entry.isBad(), !good);
            damaged += good ? 0 : 1;
        }
        EXPECT_EQ(damaged, reachable);
    }
}

TEST_F(FileManagerListTest, AnUndecryptableNameIsOneDamagedEntry)
{
    TargetLayout t = docsTarget(true);
    // Stored encrypted, far longer than a name the reader decrypts.
    t.versions[0].shares[0].entries.push_back(EntryLayout::file("sub/" + std::string(5000, 'n'), "long"));
    write(t);
    auto fm = encryptedManager(t);
    std::list<FileInfo> listed;
    long long total = 0;
    ASSERT_TRUE(fm->listDirEx("docs/sub", ListOptions(), listed, total));
    // inner.txt plus the one entry whose name cannot be decrypted; neither fails the listing.
    ASSERT_EQ(listed.size(), 2u);
    int damaged = 0;
    for (const FileInfo& entry : listed) {
        if (entry.getRpath() == "inner.txt") {
            EXPECT_FALSE(entry.isBad());
        } else {
            EXPECT_TRUE(entry.isBad());
            ++damaged;
        }
    }
    EXPECT_EQ(damaged, 1);
}

TEST_F(FileManagerListTest, BrowseKeysFollowDataEncryption)
{
    TargetLayout t = docsTarget(true);
    write(t);
    const TargetKeys keys = ImageWriter::targetKeys(t);
    FileManagerImageBrowseLocal fm = manager();
    // Before data encryption is on, setBrowseKey refuses both the file-name key and the restore
    // key.
    EXPECT_FALSE(fm.setBrowseKey(t.uniKey, keys.fileNameKey));
    RestoreKey restoreKey;
    ASSERT_TRUE(restoreKey.init(t.uniKey, KEY_WRAP_RSA, keys.privateKey));
    EXPECT_FALSE(fm.setBrowseKey("", restoreKey));
    fm.setDataEnc(true);
    std::list<FileInfo> entries;
    // setDataEnc alone does not bring back the keys refused earlier, so the listing still fails.
    EXPECT_FALSE(fm.listDir("docs/sub", entries)) << "the key was left empty";

    Task task;
    task.setDataEnc(true);
    // Turning encryption on through a task makes setBrowseKey accept the restore key; its first
    // argument is not used, as the string "ignored" shows.
    ASSERT_TRUE(fm.setTransferOption(task));
    EXPECT_TRUE(fm.isDataEnc());
    ASSERT_TRUE(fm.setBrowseKey("ignored", restoreKey));
    ASSERT_TRUE(fm.listDir("docs/sub", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"inner.txt"}));
    task.setDataEnc(false);
    // A task with encryption off turns it off again.
    fm.setTransferOption(task);
    EXPECT_FALSE(fm.isDataEnc());
}

TEST(FmUtil, ShareDatabasesAndSortOrder)
{
    IMG_LOCAL_DB_INFO db;
    // "@app" maps to the app-config database, with an empty share name.
    ASSERT_TRUE(getLocalDBByShareName("@app", db));
    EXPECT_EQ(db.type, IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG);
    EXPECT_EQ(db.share.getName(), "");
    ASSERT_TRUE(getLocalDBByShareName("@AppShare_x", db));
    EXPECT_EQ(db.type, IMG_LOCAL_DB_INFO::TYPE_APP_SHARE);
    EXPECT_EQ(db.share.getName(), "@AppShare_x");
    // "@AppShare" without a suffix is an ordinary share, not an app share.
    ASSERT_TRUE(getLocalDBByShareName("@AppShare", db));
    EXPECT_EQ(db.type, IMG_LOCAL_DB_INFO::TYPE_SHARE);
    ASSERT_TRUE(getLocalDBByShareName("docs", db));
    EXPECT_EQ(db.type, IMG_LOCAL_DB_INFO::TYPE_SHARE);
    setError(ERR_NONE);
    EXPECT_FALSE(getLocalDBByShareName("", db));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    auto entry = [](const std::string& name, bool folder) {
        FileInfo f(name);
        folder ? f.setDirType() : f.setRegType();
        return f;
    };
    // A folder sorts before any file whatever the names, and the reverse comparison is false.
    EXPECT_TRUE(sort_path(entry("z", true), entry("a", false)));
    EXPECT_FALSE(sort_path(entry("a", false), entry("z", true)));
    // Names compare by byte value, so "B" (0x42) comes before "a" (0x61), and a prefix comes
    // before a longer name.
    EXPECT_TRUE(sort_path(entry("B", false), entry("a", false)));
    EXPECT_TRUE(sort_path(entry("a", false), entry("ab", false)));
    EXPECT_TRUE(sort_path(entry("z", false), entry("\xC3\xA9", false)));  // bytes compare unsigned
    // Equal entries do not come before each other, as a strict ordering for std::sort needs.
    EXPECT_FALSE(sort_path(entry("a", true), entry("a", true)));
}

TEST_F(FileManagerListTest, LargeEncryptedFolders)
{
    // 99999 matching entries are paged in memory by their plain names;
    // 100000 come as the page of the stored (encrypted) names.
    TargetLayout t;
    t.encrypted = true;
    VersionLayout small = VersionLayout::make(1, "Complete", 100);
    small.shares = {ShareLayout::make("s", manyEntries("", 99999))};
    VersionLayout large = VersionLayout::make(2, "Complete", 200);
    large.shares = {ShareLayout::make("s", manyEntries("", 100000))};
    t.versions = {small, large};
    write(t);

    std::list<FileInfo> entries;
    long long total = 0;
    auto memoryManager = encryptedManager(t, "1");
    FileManagerImageBrowseLocal& inMemory = *memoryManager;
    ASSERT_TRUE(inMemory.listDirEx("s", paged(9998, 4), entries, total));
    EXPECT_EQ(total, 99999);
    // 10000 folders (every tenth name) come first.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"e099980", "e099990", "e000001", "e000002"}));
    ASSERT_TRUE(inMemory.listDirEx("s", paged(99997, 10), entries, total));
    // There are 99999 entries, indices 0 to 99998, so offset 99997 leaves only the last two files.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"e099997", "e099998"}));
    ASSERT_TRUE(inMemory.listDirEx("s", paged(99999, 10), entries, total));
    EXPECT_TRUE(entries.empty()) << "an offset at the end gives an empty page";

    // The SQL page: folders, files and links apart, each in the order of the stored names.
    const TargetKeys keys = ImageWriter::targetKeys(t);
    std::vector<std::pair<std::string, std::string>> folders;  // stored name, plain name
    for (int n = 0; n < 100000; n += 10) {
        char name[16];
        // "e%06d" gives 7 characters plus the NUL, which fits in 16 bytes.
        snprintf(name, sizeof(name), "e%06d", n);
        folders.emplace_back(KeyWriter::encryptName(keys, name), name);
    }
    // Sorting by stored name gives the order of the SQL page; the plain names in places 3 to 6 of
    // that order are what the page must return.
    std::sort(folders.begin(), folders.end());
    auto sqlManager = encryptedManager(t, "2");
    FileManagerImageBrowseLocal& sqlPaged = *sqlManager;
    ASSERT_TRUE(sqlPaged.listDirEx("s", paged(3, 4), entries, total));
    EXPECT_EQ(total, 100000);
    std::vector<std::string> expected;
    for (int i = 3; i < 7; ++i) {
        expected.push_back(folders[static_cast<size_t>(i)].second);
    }
    EXPECT_EQ(names(entries), expected);
}
