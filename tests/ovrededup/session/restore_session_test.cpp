// The restore session, its walks and the restoring of one entry, over a small
// in-memory image (the seven image operations are the whole interface between
// the session and an image) and a real destination folder: parent folders,
// skip and overwrite, patterns, extended-attribute folders, hostile names,
// tolerated failures, cancel, times, and the phase rules.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/session/restore_controller.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using Protocol::RestoreController;

namespace {

// Base mtime of fake entries; tests add small offsets to tell entries' times apart.
const int64_t kTime = 1500000000;

// One fake image entry: its size is the content's length, and a failWith other than success makes
// its data step fail with that status.
struct FakeEntry {
    char kind = 'f';  // 'f' file, 'd' folder, 'l' link
    std::string content;
    int64_t mtime = kTime;
    Header_Result failWith = Header::ST_SUCCESS;
};

// The walks' calls on the progress sink, one text per call, in order.
class ProgressLog : public Protocol::ProgressHelper {
public:
    // One string per recorded call, in call order; methods that push nothing leave no trace in the
    // expected lists.
    std::vector<std::string> calls;

    int Init(int, int) override { return 0; }
    bool Start(const std::string&) override { return true; }
    bool SetResult(PROGRESS_RESULT_TYPE, const std::string&) override { return true; }
    int SetResult(PROGRESS_RESULT_TYPE, const ProgressResultError&) override { return 0; }
    int SetVersion(int) override { return 0; }
    bool End(bool) override { return true; }
    bool SetProgress(PROGRESS_STAGE) override { return true; }
    bool SetTitleTypeAndStage(std::string, PROGRESS_STAGE) override { return true; }
    void AddTotal(const struct stat&) override { calls.push_back("total of a stat"); }
    // Recorded as, for example, "total 4096 force" or "total 3".
    void AddTotal(unsigned long long bytes, bool force) override { note("total", bytes, force); }
    void flush() override {}
    void setAutoFlush(bool) override {}
    void AddTransfer(unsigned long long bytes, bool force) override { note("transfer", bytes, force); }
    // The two-count transfer is recorded without its values.
    void AddTransfer(unsigned long long, unsigned long long, bool) override { calls.push_back("transfer of two"); }
    void AddScanCount(unsigned long long, bool) override {}
    void SetTransfer(unsigned long long) override {}
    bool SetCurShare(const std::string& share) override
    {
        calls.push_back("share " + share);
        return true;
    }
    bool SetCurData(const std::string& name, unsigned long long size) override
    {
        calls.push_back("entry " + name + " " + std::to_string(size));
        return true;
    }
    bool SetShareResult(PROGRESS_RESULT_TYPE type) override
    {
        // Types 0 to 5 map to words, anything else to "?", so an unexpected value still shows up
        // in the comparison.
        static const char* const names[] = {"unknown", "success", "partial", "failed", "cancel", "suspend"};
        calls.push_back(std::string("share result ") + (type >= 0 && type <= 5 ? names[type] : "?"));
        return true;
    }
    int SetOptional(const std::string&) override { return 0; }
    bool SetBucketDownloaded(bool) override
    {
        calls.push_back("downloaded");
        return true;
    }
    int GetResult(PROGRESS_RESULT_TYPE&) override { return 0; }
    time_t GetStartTime() override { return 0; }
    void setFileSizeDistribution(const std::string&) override {}
    bool SetAppProgress(const std::string&, int) override { return true; }
    bool SetAppActionPercentage(int) override { return true; }
    bool CleanTotalProgressSize() override { return true; }
    void MoveTotalInfo(bool) override {}

private:
    void note(const char* what, unsigned long long bytes, bool force)
    {
        calls.push_back(std::string(what) + " " + std::to_string(bytes) + (force ? " force" : ""));
    }
};

// An image as the session sees it: entries by share-relative path; a folder's
// children are the entries whose parent is it, in name order.
class FakeController : public RestoreController {
public:
    FakeController() : RestoreController(Protocol::BACKUP_TYPE_RESTORE) {}

    // Appends the name to its parent's child list and stores the entry under the joined path; root
    // children use the empty key, so a hostile name such as "" is stored under "in/".
    void add(const std::string& parent, const std::string& name, FakeEntry entry)
    {
        children_[parent].push_back(name);
        entries_[parent.empty() ? name : parent + "/" + name] = entry;
    }
    void addFile(const std::string& path, const std::string& content, int64_t mtime = kTime)
    {
        FakeEntry e;
        e.content = content;
        e.mtime = mtime;
        add(parentOf(path), nameOf(path), e);
    }
    void addFolder(const std::string& path, int64_t mtime = kTime)
    {
        FakeEntry e;
        e.kind = 'd';
        e.mtime = mtime;
        add(parentOf(path), nameOf(path), e);
    }
    // at throws for a path never added, so tests can only change entries they built.
    FakeEntry& entry(const std::string& path) { return entries_.at(path); }

    // Every path whose data step was entered, including ones that then failed or were cancelled.
    std::vector<std::string> read;  // entries whose data step ran, in order
    // With cancelAt, the data step for cancelPath raises SIGTERM instead of restoring.
    bool cancelAt = false;
    std::string cancelPath;

protected:
    // The host hooks succeed without doing anything, so the session runs with no real image behind
    // it.
    bool InitHost(const void*) override { return true; }
    bool BeforeBegin() override { return true; }
    bool BeforeEnd(Header_Result) override { return true; }
    void DoSafeTerminate(Protocol::_tag_terminate_flag) override {}

    // "." names the share root, mapped to the empty key; children_[key] yields an empty list for a
    // file or unknown path, so listing it succeeds with no rows. Children come back in the order
    // they were added.
    bool GetFileList(const IMG_LOCAL_DB_INFO&, const std::string& path, std::list<FileBrowseInfo>& out) override
    {
        const std::string key = path == "." ? "" : path;
        for (const std::string& name : children_[key]) {
            FileBrowseInfo row;
            const FakeEntry& e = entries_.at(key.empty() ? name : key + "/" + name);
            row.set_name(name);
            row.set_is_dir(e.kind == 'd');
            row.set_size(static_cast<int64_t>(e.content.size()));
            out.push_back(row);
        }
        return true;
    }
    // An unknown path sets ST_NOT_FOUND before failing, so the session sees a specific status.
    bool GetFileInfo(const IMG_LOCAL_DB_INFO&, const std::string& path, FileBrowseInfo& out) override
    {
        auto it = entries_.find(path);
        if (it == entries_.end()) {
            SetErr(Header::ST_NOT_FOUND);
            return false;
        }
        out.set_name(nameOf(path));
        out.set_is_dir(it->second.kind == 'd');
        out.set_size(static_cast<int64_t>(it->second.content.size()));
        return true;
    }
    // The mode is built from the kind (040755 folder, 0120777 link, 0100644 file), and the mtime
    // is also used as the creation time.
    bool GetDetailFileInfo(const IMG_LOCAL_DB_INFO&, const std::string& path, FILE_INFO& record) override
    {
        auto it = entries_.find(path);
        if (it == entries_.end()) {
            SetErr(Header::ST_NOT_FOUND);
            return false;
        }
        const FakeEntry& e = it->second;
        record.clear();
        record.path = path;
        record.mode = e.kind == 'd' ? 040755 : (e.kind == 'l' ? 0120777 : 0100644);
        record.size = static_cast<int64_t>(e.content.size());
        record.mtime_sec = e.mtime;
        record.crtime_sec = e.mtime;
        return true;
    }
    // Mirrors a real data step: note the path, optionally cancel, fill the record, fail with the
    // entry's status, open the destination through the callback, write the content in one piece
    // and finish through RestoreFileEnd.
    bool GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                IMG_OVERWRITE_OPT option, FILE_INFO& record, bool& skipped,
                                Protocol::tr1_restore_callback cb, bool& noTraverse) override
    {
        read.push_back(path);
        if (cancelAt && path == cancelPath) {
            // Raising SIGTERM and giving the event helper one turn lets the session see a cancel,
            // so ACancelIsNeverTolerated gets ST_CANCEL rather than a plain failure.
            raise(SIGTERM);
            GetEventHelper().LoopOnce();
            return false;
        }
        if (!GetDetailFileInfo(db, path, record)) {
            return false;
        }
        const FakeEntry& e = entries_.at(path);
        if (e.failWith != Header::ST_SUCCESS) {
            // The status is set before returning false so the session reports that status for the
            // entry.
            SetErr(e.failWith);
            return false;
        }
        // open decides skipped and noTraverse; as
        // SkipLeavesExistingItemsAndDoesNotDescendIntoAFile shows, a plain file where a folder
        // would go means the folder's children are never read.
        if (!cb.open(dest, option, record, skipped, noTraverse)) {
            return false;
        }
        // Only a non-skipped file or link with content is written; a failed write still goes
        // through RestoreFileEnd with a false first argument before the step fails.
        if (!skipped && e.kind != 'd' && !e.content.empty() &&
            !cb.write(false, e.content.data(), static_cast<unsigned>(e.content.size()))) {
            RestoreFileEnd(false, false, false, record, dest, cb, skipped);
            return false;
        }
        // The step's result is whatever RestoreFileEnd returns.
        return RestoreFileEnd(true, false, false, record, dest, cb, skipped);
    }

private:
    static std::string parentOf(const std::string& path)
    {
        // Splits at the last slash: "a/b/c" has parent "a/b", a name without a slash has the root
        // "" as parent.
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? "" : path.substr(0, slash);
    }
    static std::string nameOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Child names keyed by parent path ("" for the root) and entries keyed by full share-relative
    // path.
    std::map<std::string, std::vector<std::string>> children_;
    std::map<std::string, FakeEntry> entries_;
};

class RestoreSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary folder with an empty destination below it; the
        // repository path is only named in the context.
        dest = dir.path() + "/dest";
        makeDirs(dest);
    }

    // A context that passes PreRestore: a target id, version 1 (PhaseRules shows 0 is refused) and
    // an absolute-path repository.
    Protocol::RestoreContext context() const
    {
        Protocol::RestoreContext ctx;
        ctx.task.setTargetId("target1");
        ctx.versionId = 1;
        ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_ABS_PATH;
        ctx.repoInfo.path = dir.path() + "/repo";
        return ctx;
    }

    // remotePath is the share root "/docs" whatever the relative path; all selections go to the
    // one destination and "**" lets every entry through.
    Protocol::RestorePathInfo entry(const std::string& relative) const
    {
        Protocol::RestorePathInfo p;
        p.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        p.path.db.share = OVRE::Backup::ShareInfo("docs");
        p.path.relative_path = relative;
        p.path.remotePath = "/docs";
        p.destination = dest;
        p.patterns = {"**"};
        return p;
    }

    // One RestorePathInfo per relative path; all other parameters keep their defaults.
    Protocol::RestoreParameter param(const std::vector<std::string>& relatives) const
    {
        Protocol::RestoreParameter p;
        for (const std::string& r : relatives) {
            p.paths.push_back(entry(r));
        }
        return p;
    }

    // The three phases as the file manager runs them; the session's result.
    Header_Result run(FakeController& c, const Protocol::RestoreParameter& p,
                      std::shared_ptr<Protocol::ProgressHelper> progress = nullptr)
    {
        Protocol::RestoreContext ctx = context();
        ctx.progress = std::move(progress);
        // Start runs only after a successful PreRestore, but PostRestore always runs, and the
        // status read after it is the session's result.
        if (c.PreRestore(ctx, nullptr)) {
            c.Start(p);
        }
        c.PostRestore();
        return c.GetErr();
    }

    // lstat reads a link's own time rather than its target's; -1 when the path is missing.
    static int64_t mtimeOf(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : -1;
    }

    TempDir dir;
    std::string dest;
};

}  // namespace

TEST_F(RestoreSessionTest, WholeShareRestoresTreeWithTimesAfterChildren)
{
    FakeController c;
    c.addFolder("a", kTime + 10);
    c.addFile("a/one.txt", "one", kTime + 20);
    c.addFolder("a/b", kTime + 30);
    c.addFile("a/b/two.txt", "two two", kTime + 40);
    c.addFile("top.txt", "top", kTime + 50);
    // Restoring the root "." brings back all five entries, and the restored count includes the two
    // folders.
    EXPECT_EQ(run(c, param({"."})), Header::ST_SUCCESS);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a/", "a/b/", "a/b/two.txt", "a/one.txt", "top.txt"}));
    EXPECT_EQ(readFileBytes(dest + "/a/b/two.txt"), "two two");
    // A folder's times are set after everything below it was written.
    EXPECT_EQ(mtimeOf(dest + "/a"), kTime + 10);
    EXPECT_EQ(mtimeOf(dest + "/a/b"), kTime + 30);
    EXPECT_EQ(mtimeOf(dest + "/a/b/two.txt"), kTime + 40);
    EXPECT_EQ(c.GetRestoredCount(), 5u);
    EXPECT_FALSE(c.IsPartial());
}

TEST_F(RestoreSessionTest, ParentFoldersAreRecreatedOnlyWhenAsked)
{
    for (bool parentCreate : {true, false}) {
        SCOPED_TRACE(parentCreate);
        TempDir::removeTree(dest);
        makeDirs(dest);
        FakeController c;
        c.addFolder("A", kTime + 1);
        c.addFolder("A/B", kTime + 2);
        c.addFile("A/B/E", "leaf", kTime + 3);
        Protocol::RestoreParameter p = param({"A/B/E"});
        p.parentCreate = parentCreate;
        p.parentMeta = parentCreate;
        // With parentCreate the data step runs for "A" and "A/B" before "A/B/E" and their stored
        // times are applied; without it "E" lands directly in the destination.
        EXPECT_EQ(run(c, p), Header::ST_SUCCESS);
        if (parentCreate) {
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"A/", "A/B/", "A/B/E"}));
            EXPECT_EQ(c.read, (std::vector<std::string>{"A", "A/B", "A/B/E"}));
            EXPECT_EQ(mtimeOf(dest + "/A"), kTime + 1);
            EXPECT_EQ(mtimeOf(dest + "/A/B"), kTime + 2);
        } else {
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"E"}));
        }
        EXPECT_EQ(readFileBytes(dest + (parentCreate ? "/A/B/E" : "/E")), "leaf");
    }
}

TEST_F(RestoreSessionTest, ExistingParentKeepsItsOwnTimes)
{
    // The existing parent is given an older time than the one stored in the image, so the check
    // below can tell the two apart.
    makeDirs(dest + "/A");
    struct timespec times[2] = {{kTime - 5, 0}, {kTime - 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dest + "/A").c_str(), times, 0), 0);
    FakeController c;
    c.addFolder("A", kTime + 1);
    c.addFile("A/E", "leaf");
    EXPECT_EQ(run(c, param({"A/E"})), Header::ST_SUCCESS);
    // Its stored times are not applied (the new child alone changes it).
    EXPECT_NE(mtimeOf(dest + "/A"), kTime + 1);
    EXPECT_EQ(readFileBytes(dest + "/A/E"), "leaf");
}

TEST_F(RestoreSessionTest, SkipLeavesExistingItemsAndDoesNotDescendIntoAFile)
{
    writeFileBytes(dest + "/keep.txt", "mine");
    writeFileBytes(dest + "/folder", "a plain file where a folder would go");
    FakeController c;
    c.addFile("keep.txt", "theirs");
    c.addFolder("folder");
    c.addFile("folder/inner.txt", "inner");
    c.addFile("new.txt", "new");
    // Under the default skip, "keep.txt" keeps "mine" and the plain file named "folder" blocks the
    // folder, so "folder/inner.txt" is never read.
    EXPECT_EQ(run(c, param({"."})), Header::ST_SUCCESS);
    EXPECT_EQ(readFileBytes(dest + "/keep.txt"), "mine");
    EXPECT_EQ(readFileBytes(dest + "/folder"), "a plain file where a folder would go");
    EXPECT_EQ(readFileBytes(dest + "/new.txt"), "new");
    EXPECT_EQ(std::count(c.read.begin(), c.read.end(), "folder/inner.txt"), 0);

    // Overwrite replaces the file.
    FakeController again;
    again.addFile("keep.txt", "theirs");
    Protocol::RestoreParameter p = param({"."});
    p.overwrite = IMG_OVERWRITE_ALL;
    EXPECT_EQ(run(again, p), Header::ST_SUCCESS);
    EXPECT_EQ(readFileBytes(dest + "/keep.txt"), "theirs");
}

TEST_F(RestoreSessionTest, PatternsAndExtendedAttributeFolders)
{
    FakeController c;
    c.addFolder("sub");
    c.addFile("sub/a.txt", "a");
    c.addFile("sub/b.bin", "b");
    c.addFolder("@eaDir");
    c.addFile("@eaDir/meta", "m");
    c.addFile("c.txt", "c");
    Protocol::RestoreParameter p = param({"."});
    p.paths[0].patterns = {"/docs/*.txt", "/docs/**/*.txt"};
    EXPECT_EQ(run(c, p), Header::ST_SUCCESS);
    // Folders always pass; nothing in or of "@eaDir" does.
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"c.txt", "sub/", "sub/a.txt"}));

    TempDir::removeTree(dest);
    makeDirs(dest);
    FakeController none;
    none.addFolder("sub");
    none.addFile("sub/a.txt", "a");
    // With a pattern that matches nothing, the folder "sub" is still created, but empty.
    p.paths[0].patterns = {"/elsewhere/*"};
    EXPECT_EQ(run(none, p), Header::ST_SUCCESS);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"sub/"}));
}

TEST_F(RestoreSessionTest, HostileNamesNeverLeaveTheDestination)
{
    // Each hostile child sits in folder "in" beside a good file.
    const std::vector<std::string> hostile = {"..", ".", "", "x/../../escape", "/abs", std::string("nul\0x", 5)};
    for (bool partialOption : {false, true}) {
        for (const std::string& name : hostile) {
            SCOPED_TRACE(name + (partialOption ? " partial" : ""));
            TempDir::removeTree(dest);
            makeDirs(dest);
            FakeController c;
            c.addFolder("in");
            FakeEntry bad;
            bad.content = "evil";
            c.add("in", name, bad);
            c.addFile("in/good.txt", "good");
            Protocol::RestoreParameter p = param({"."});
            p.enablePartial = partialOption;
            // Without the partial option the hostile child fails the restore with ST_DETECT_BAD
            // and the error names its parent "docs/in"; with it the result is ST_PARTIAL and
            // "good.txt" is restored.
            const Header_Result result = run(c, p);
            EXPECT_EQ(result, partialOption ? Header::ST_PARTIAL : Header::ST_DETECT_BAD);
            if (!partialOption) {
                EXPECT_EQ(c.GetErrPath(), "docs/in");
            }
            // Nothing beside the destination folder, nothing named like the hostile entry.
            for (const std::string& p1 : listTree(dir.path())) {
                EXPECT_EQ(p1.compare(0, 5, "dest/"), 0) << p1;
            }
            EXPECT_FALSE(pathExists("/abs"));
            for (const std::string& p2 : listTree(dest)) {
                EXPECT_TRUE(p2 == "in/" || p2 == "in/good.txt") << p2;
            }
            if (partialOption) {
                EXPECT_EQ(readFileBytes(dest + "/in/good.txt"), "good");
            }
        }
    }
}

TEST_F(RestoreSessionTest, ToleratedFailuresMakeThePartialResult)
{
    for (bool partialOption : {false, true}) {
        SCOPED_TRACE(partialOption);
        TempDir::removeTree(dest);
        makeDirs(dest);
        FakeController c;
        c.addFile("a.txt", "a");
        c.addFile("b.txt", "b");
        c.addFile("c.txt", "c");
        // "b.txt" fails: with the partial option "a.txt" and "c.txt" arrive with ST_PARTIAL;
        // without it the walk stops after "a.txt" with ST_DETECT_BAD.
        c.entry("b.txt").failWith = Header::ST_DETECT_BAD;
        Protocol::RestoreParameter p = param({"."});
        p.enablePartial = partialOption;
        const Header_Result result = run(c, p);
        if (partialOption) {
            EXPECT_EQ(result, Header::ST_PARTIAL);
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a.txt", "c.txt"}));
        } else {
            // The first specific result stays; the restore stops there.
            EXPECT_EQ(result, Header::ST_DETECT_BAD);
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a.txt"}));
        }
    }
}

TEST_F(RestoreSessionTest, AFailedFolderIsCreatedAndItsChildrenVisited)
{
    FakeController c;
    c.addFolder("f", kTime + 7);
    c.addFile("f/x.txt", "x");
    c.entry("f").failWith = Header::ST_DISK_IO_ERROR;
    Protocol::RestoreParameter p = param({"."});
    p.enablePartial = true;
    // The folder's own data step fails, yet the folder exists and "x.txt" is restored inside it.
    EXPECT_EQ(run(c, p), Header::ST_PARTIAL);
    EXPECT_EQ(readFileBytes(dest + "/f/x.txt"), "x");
    EXPECT_NE(mtimeOf(dest + "/f"), kTime + 7);  // its own times are not applied
}

TEST_F(RestoreSessionTest, ACancelIsNeverTolerated)
{
    FakeController c;
    c.addFile("a.txt", "a");
    c.addFile("b.txt", "b");
    c.addFile("c.txt", "c");
    c.cancelAt = true;
    c.cancelPath = "b.txt";
    Protocol::RestoreParameter p = param({"."});
    p.enablePartial = true;
    // The cancel at "b.txt" gives ST_CANCEL even with the partial option, and "c.txt" is never
    // restored.
    EXPECT_EQ(run(c, p), Header::ST_CANCEL);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a.txt"}));
}

TEST_F(RestoreSessionTest, PhaseRules)
{
    {
        FakeController c;  // Start without a prepared session
        // Start without PreRestore fails with ST_UNKNOWN, and PostRestore still succeeds.
        EXPECT_FALSE(c.Start(param({"."})));
        EXPECT_EQ(c.GetErr(), Header::ST_UNKNOWN);
        EXPECT_TRUE(c.PostRestore());
    }
    {
        FakeController c;
        ASSERT_TRUE(c.PreRestore(context(), nullptr));
        // A parameter with no paths is refused as ST_BAD_PARAM.
        EXPECT_FALSE(c.Start(Protocol::RestoreParameter()));
        EXPECT_EQ(c.GetErr(), Header::ST_BAD_PARAM);
    }
    {
        FakeController c;  // a fresh context
        // A default context (version -1, unknown repository) is refused and leaves the session
        // unprepared.
        EXPECT_FALSE(c.PreRestore(Protocol::RestoreContext(), nullptr));
        EXPECT_EQ(c.GetErr(), Header::ST_BAD_PARAM);
        EXPECT_FALSE(c.IsPrepared());
    }
    {
        FakeController c;
        Protocol::RestoreContext ctx = context();
        ctx.versionId = 0;
        // Version 0 is refused like the default -1.
        EXPECT_FALSE(c.PreRestore(ctx, nullptr));
        EXPECT_EQ(c.GetErr(), Header::ST_BAD_PARAM);
    }
    {
        FakeController c;  // the cloud road is refused before anything starts
        Protocol::RestoreContext ctx = context();
        ctx.repoType = Protocol::RestoreContext::REPO_CLOUD;
        EXPECT_FALSE(c.PreRestore(ctx, nullptr));
        EXPECT_EQ(c.GetErr(), Header::ST_UNKNOWN);
    }
}

TEST_F(RestoreSessionTest, UnprobeableDestinationMakesThePartialResult)
{
    FakeController c;
    // An existing destination can be probed and leaves the result whole; a 5000-character name
    // cannot, which returns false and marks the session partial.
    EXPECT_TRUE(c.CheckTraverseByDest(dest, IMG_OVERWRITE_SKIP));
    EXPECT_FALSE(c.IsPartial());
    // A path longer than the system takes cannot be probed.
    const std::string tooLong = dest + "/" + std::string(5000, 'x');
    EXPECT_FALSE(c.CheckTraverseByDest(tooLong, IMG_OVERWRITE_SKIP));
    EXPECT_TRUE(c.IsPartial());
}

TEST_F(RestoreSessionTest, TheWalksReportEveryEntryToTheProgressSinkInOrder)
{
    struct Case {
        const char* what;
        std::function<void(FakeController&)> build;
        std::vector<std::string> selected;
        bool partialOption;
        Header_Result result;
        std::vector<std::string> calls;
    };
    // In the whole-share case, the counting walk adds a forced 4096 for each folder and each
    // file's size unforced, ends each folder and the walk with "total 0 force", and only then
    // comes "downloaded". The restore walk reports each entry's name and size before its transfer
    // (4096 for folders) and a forced zero transfer after each folder's children and at the end.
    const std::vector<Case> cases = {
        {"a whole share: counted first, then restored folder by folder",
         [](FakeController& c) {
             c.addFolder("a");
             c.addFile("a/one.txt", "one");
             c.addFolder("a/b");
             c.addFile("a/b/two.txt", "two two");
             c.addFile("top.txt", "top");
         },
         {"."},
         false,
         Header::ST_SUCCESS,
         {"total 4096 force", "total 3", "total 4096 force", "total 7", "total 0 force", "total 0 force", "total 3",
          "total 0 force", "downloaded", "share /docs", "entry docs/a 0", "transfer 4096", "entry docs/a/one.txt 3",
          "transfer 3", "entry docs/a/b 0", "transfer 4096", "entry docs/a/b/two.txt 7", "transfer 7",
          "transfer 0 force", "transfer 0 force", "entry docs/top.txt 3", "transfer 3", "transfer 0 force",
          "share result success"}},
        {"selected entries, one below parents that are recreated",
         [](FakeController& c) {
             c.addFolder("A");
             c.addFolder("A/B");
             c.addFile("A/B/E", "leaf");
             c.addFile("A/B/F", "other");
             c.addFile("top", "t");
         },
         {"A/B/E", "A/B", "top"},
         false,
         Header::ST_SUCCESS,
         {"total 4 force", "total 4096 force", "total 4", "total 5", "total 0 force", "total 1 force", "downloaded",
          "share /docs", "entry docs/A/B/E 4", "transfer 4", "transfer 0 force", "share result success",
          "share /docs", "entry docs/A/B 0", "transfer 4096", "transfer 0 force", "entry docs/A/B/E 4",
          "entry docs/A/B/F 5", "transfer 5", "transfer 0 force", "share result success", "share /docs",
          "entry docs/top 1", "transfer 1", "transfer 0 force", "share result success"}},
        {"a failed folder whose children are still restored",
         [](FakeController& c) {
             c.addFolder("f");
             c.addFile("f/x.txt", "x");
             c.addFile("g.txt", "gg");
             c.entry("f").failWith = Header::ST_DISK_IO_ERROR;
         },
         {"."},
         true,
         Header::ST_PARTIAL,
         {"total 4096 force", "total 1", "total 0 force", "total 2", "total 0 force", "downloaded", "share /docs",
          "entry docs/f 0", "transfer 4096", "entry docs/f/x.txt 1", "transfer 1", "transfer 0 force",
          "entry docs/g.txt 2", "transfer 2", "transfer 0 force", "share result partial"}},
        {"a failure ends the walk and fails the share",
         [](FakeController& c) {
             c.addFile("a.txt", "a");
             c.addFolder("d");
             c.addFile("d/b.txt", "b");
             c.addFile("d/c.txt", "c");
             c.addFile("e.txt", "e");
             c.entry("d/b.txt").failWith = Header::ST_DETECT_BAD;
         },
         {"."},
         false,
         Header::ST_DETECT_BAD,
         {"total 1", "total 4096 force", "total 1", "total 1", "total 0 force", "total 1", "total 0 force",
          "downloaded", "share /docs", "entry docs/a.txt 1", "transfer 1", "entry docs/d 0", "transfer 4096",
          "entry docs/d/b.txt 1", "share result failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(dest);
        makeDirs(dest);
        FakeController controller;
        c.build(controller);
        Protocol::RestoreParameter p = param(c.selected);
        p.enablePartial = c.partialOption;
        auto progress = std::make_shared<ProgressLog>();
        EXPECT_EQ(run(controller, p, progress), c.result);
        EXPECT_EQ(progress->calls, c.calls);
    }
}
