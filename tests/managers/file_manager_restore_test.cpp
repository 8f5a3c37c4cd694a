// The restore flow of the image file manager: parameter checks, the restore
// paths and the share folder (with the item it replaces kept safe), the
// context and parameter handed to the restore controller, the session steps
// and their results, and restores of writer-made versions into scratch folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "managers/image_fm_local.h"
#include "managers/restore_path.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/session/progress_download.h"
#include "ovrededup/session/restore_context.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

using RecvOptions = FileManager::RecvOptions;

// Has the signature of mkdir so it can be handed to prepareShareFolder; it creates nothing and
// fails with ENOSPC, which the share-folder test expects to come back as ERR_LOCAL_NO_SPACE.
int failingMkdir(const char*, mode_t)
{
    errno = ENOSPC;
    return -1;
}

// Each test writes a layout into the repository from RepoTest, restores it into dest or another
// folder under dir, and then inspects the result with listTree, stat and the error and header
// results.
class FileManagerRestoreTest : public ManagerTest::RepoTest {
protected:
    void SetUp() override
    {
        RepoTest::SetUp();
        // dest is made here and starts empty, so tests can check that a refused restore leaves
        // listTree(dest) empty.
        dest = dir.path() + "/dest";
        makeDirs(dest);
    }

    // Share "docs" of version 1 with folders only: a/b/c and a/d.
    static TargetLayout foldersTarget()
    {
        TargetLayout t;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        EntryLayout a = EntryLayout::folder("a");
        // The time is set an hour before kTimeBase so FoldersOfAVersion can tell a restored folder
        // time from the time the folder was made.
        a.mtimeSec = kTimeBase - 3600;
        v.shares = {ShareLayout::make("docs", {a, EntryLayout::folder("a/b"), EntryLayout::folder("a/b/c"),
                                             EntryLayout::folder("a/d")})};
        t.versions = {v};
        t.indexFiles = IndexFilesLayout();
        return t;
    }

    // The default "1" is the only version foldersTarget writes; tests pass other ids ("3", "7",
    // "", "0", "abc", "-2") to reach the version-id checks.
    FileManagerImageBrowseLocal manager(const std::string& version = "1")
    {
        return FileManagerImageBrowseLocal(ManagerTest::browseLocalRepo(repo), "target1", version);
    }

    // Every option is set except overwrite, which is passed in, so tests can run the same restore
    // with overwrite off and on: recursive, with metadata, partial results allowed and
    // inconsistent files not skipped.
    static void recursive(RecvOptions& options, bool overwrite)
    {
        options.setRecursive(true);
        options.setMetaData(true);
        options.setEnablePartial(true);
        options.setSkipInconFile(false);
        options.setOverWrite(overwrite);
    }

    std::string dest;
};

}  // namespace

// Every call here fails during its parameter checks, so no controller is ever made and the header
// result at the end is still ST_UNKNOWN.
TEST_F(FileManagerRestoreTest, ParameterChecksBeforeAnySession)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    RecvOptions options;
    LogTail tail;

    // The local folder does not exist, so the failure is ERR_LOCAL_NOT_EXIST and the stat failure
    // is logged with the full path.
    EXPECT_FALSE(fm.recvEx("docs/a", dest + "/absent", options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
    EXPECT_TRUE(tail.contains("failed to stat [" + dest + "/absent]"));
    writeFileBytes(dest + "/file", "x");
    EXPECT_FALSE(fm.recvEx("docs/a", dest + "/file", options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_DIR);
    EXPECT_TRUE(tail.contains("[" + dest + "/file] is not dir"));
    // Remote paths are rejected when empty, led by a slash, holding a ".." step or a doubled
    // slash; the logged message is checked for the leading-slash case only.
    for (const char* remote : {"", "/docs/a", "docs/../a", "docs//a"}) {
        setError(ERR_NONE);
        EXPECT_FALSE(fm.recvEx(remote, dest, options, RestoreKey())) << remote;
        EXPECT_EQ(getError(), ERR_INVALID_PARAM) << remote;
    }
    EXPECT_TRUE(tail.contains("failed to set param of recvEx remote_rpath[/docs/a] local_dir_path[" + dest + "]"));
    setError(ERR_NONE);
    // An empty local path fails as an invalid parameter rather than as a missing folder.
    EXPECT_FALSE(fm.recvEx("docs/a", "", options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    // recvFile wants a file path and refuses to replace anything but a file.
    EXPECT_FALSE(fm.recvFile("docs/a", dest));
    // Passing dest, a folder, as the local file gives ERR_LOCAL_NOT_REGULAR, and a trailing slash
    // on either path is an invalid parameter.
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_REGULAR);
    EXPECT_FALSE(fm.recvFile("docs/a/", dest + "/x"));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(fm.recvFile("docs/a", dest + "/x/"));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    // None of the refused calls wrote anything: the only entry is the file written before the
    // recvEx checks.
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"file"}));

    // Nothing started: no controller, no result.
    bool inServer = false;
    // With no controller, the header result is ST_UNKNOWN with inServer set to true, getProgress
    // gives nullptr, and the error left over is ERR_GENERAL, with the invalid-controller message
    // in the log.
    EXPECT_EQ(fm.getHeaderResult(inServer), Header::ST_UNKNOWN);
    EXPECT_TRUE(inServer);
    EXPECT_EQ(fm.getProgress(), nullptr);
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_TRUE(tail.contains("failed to rc is invalid"));
}

TEST_F(FileManagerRestoreTest, CancelBeforeTheSession)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    // The hook answers true at once, so both recvEx and recvFileList stop with ERR_CANCEL before a
    // controller exists, and dest stays empty.
    fm.setCancelHook([] { return true; });
    RecvOptions options;
    EXPECT_FALSE(fm.recvEx("docs/a", dest, options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_FALSE(fm.recvFileList({{"docs/a", dest}}, options, RestoreKey(), FileManagerImage::PROGRESS_TYPE_HOOK));
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_EQ(fm.getProgress(), nullptr) << "no controller was made";
    EXPECT_TRUE(listTree(dest).empty());
}

TEST_F(FileManagerRestoreTest, ContextAndParameterOfARestore)
{
    // No layout is written in this test: initDownloadContext succeeds from the manager's
    // repository, task and version id alone.
    FileManagerImageBrowseLocal fm = manager("3");
    Task task;
    task.setName("t");
    task.setTargetId("target1");
    // The task given here is what shows up later as context.task, which is checked by its name
    // "t".
    fm.setTransferOption(task);

    for (bool overwrite : {false, true}) {
        RecvOptions options;
        options.setOverWrite(overwrite);
        options.setParentCreate(true);
        options.setMetaData(false);
        options.setRecursive(true);
        options.setSkipInconFile(false);
        options.setEnablePartial(true);
        Protocol::RestoreContext context;
        Protocol::RestoreParameter parameter;
        auto progress = std::make_shared<Protocol::ProgressDownload>();
        ASSERT_TRUE(fm.initDownloadContext(options, progress, context, parameter, RestoreKey()));
        // Overwrite maps to IMG_OVERWRITE_ALL when set and IMG_OVERWRITE_SKIP when not; parentMeta
        // comes out true even though metaData is false.
        EXPECT_EQ(parameter.overwrite, overwrite ? IMG_OVERWRITE_ALL : IMG_OVERWRITE_SKIP);
        EXPECT_TRUE(parameter.parentCreate);
        EXPECT_TRUE(parameter.parentMeta);
        EXPECT_FALSE(parameter.metaData);
        EXPECT_TRUE(parameter.recursive);
        EXPECT_FALSE(parameter.skipInconFile);
        EXPECT_TRUE(parameter.enablePartial);
        // The version string "3" becomes the number 3, and the same progress pointer passed in is
        // stored in the context.
        EXPECT_EQ(context.versionId, 3);
        EXPECT_EQ(context.progress, progress);
        EXPECT_EQ(context.task.getName(), "t");
        EXPECT_FALSE(context.task.isDataEnc());
        EXPECT_EQ(context.repoInfo.kind, Protocol::ImgRepoInfo::KIND_ABS_PATH);
        EXPECT_EQ(context.repoInfo.path, repo);
        EXPECT_EQ(context.repoType, Protocol::RestoreContext::REPO_LOCAL);
        // repoJson is text that carries the repository path under the key remote_abs_path; a local
        // repository gives an absolute-path repoInfo and REPO_LOCAL.
        EXPECT_NE(context.repoJson.find("\"remote_abs_path\":\"" + repo + "\""), std::string::npos);
        EXPECT_FALSE(context.restoreKey.getUnwrapper().hasPrivateKey());
    }

    // Version ids that name no version.
    for (const char* version : {"0", "abc", "-2"}) {
        FileManagerImageBrowseLocal bad = manager(version);
        RecvOptions options;
        Protocol::RestoreContext context;
        Protocol::RestoreParameter parameter;
        setError(ERR_NONE);
        EXPECT_FALSE(bad.initDownloadContext(options, nullptr, context, parameter, RestoreKey())) << version;
        EXPECT_EQ(getError(), ERR_INVALID_PARAM) << version;
    }

    // An encrypted task needs the private key; the key travels with the context.
    fm.setDataEnc(true);
    LogTail tail;
    RecvOptions options;
    Protocol::RestoreContext context;
    Protocol::RestoreParameter parameter;
    EXPECT_FALSE(fm.initDownloadContext(options, nullptr, context, parameter, RestoreKey()));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Incomplete restore keys"));
    TargetLayout t;
    t.encrypted = true;
    // The keys come from the writer for an encrypted layout; a key built from the unique key, the
    // RSA wrap and the private key is accepted and travels into the context with its private key.
    const TargetKeys keys = ImageWriter::targetKeys(t);
    RestoreKey key;
    ASSERT_TRUE(key.init(t.uniKey, KEY_WRAP_RSA, keys.privateKey));
    ASSERT_TRUE(fm.initDownloadContext(options, nullptr, context, parameter, key));
    EXPECT_TRUE(context.task.isDataEnc());
    EXPECT_TRUE(context.restoreKey.getUnwrapper().hasPrivateKey());

    // A cloud repository marks the context.
    Repository cloud = ManagerTest::browseLocalRepo(repo);
    // The same repository with a cloud image target type is marked REPO_CLOUD in the context.
    cloud.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    FileManagerImageBrowseLocal cloudFm(cloud, "target1", "3");
    ASSERT_TRUE(cloudFm.initDownloadContext(options, nullptr, context, parameter, RestoreKey()));
    EXPECT_EQ(context.repoType, Protocol::RestoreContext::REPO_CLOUD);
}

TEST_F(FileManagerRestoreTest, RestorePathsOfRemotePaths)
{
    struct Case {
        const char* remote;
        bool createShareFolder;
        int type;
        const char* share;
        const char* relative;
        const char* destination;  // below dest
        const char* appDestination;
    };
    // Plain share names give type 1; "@app" gives type 2 under the share @AppConfig; "@AppShare_"
    // names give type 3 and keep the full name as the share. A share root has the relative path
    // "." and gets dest/<remote> as its destination only when createShareFolder is true.
    const std::vector<Case> cases = {
        {"docs/sub/a.txt", true, 1, "docs", "sub/a.txt", "", ""},
        {"docs/sub/", true, 1, "docs", "sub", "", ""},
        {"docs", true, 1, "docs", ".", "/docs", ""},
        {"docs", false, 1, "docs", ".", "", ""},
        {"@app", true, 2, "@AppConfig", ".", "/@app", "/@app"},
        {"@app/conf/x", true, 2, "@AppConfig", "conf/x", "", ""},
        {"@AppShare_db/dump", true, 3, "@AppShare_db", "dump", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        std::vector<Protocol::RestorePathInfo> paths;
        // The doubled trailing slash on dest is collapsed: each destination is compared with dest
        // plus the case's suffix.
        ASSERT_TRUE(restore_path_parse(c.remote, dest + "//", {"a*", "b"}, c.createShareFolder, false, paths));
        ASSERT_EQ(paths.size(), 1u);
        const Protocol::RestorePathInfo& p = paths[0];
        EXPECT_EQ(p.path.db.type, c.type);
        EXPECT_EQ(p.path.db.share.getName(), c.share);
        EXPECT_EQ(p.path.relative_path, c.relative);
        EXPECT_EQ(p.path.abs_path, "");
        std::string remote = c.remote;
        // The expected remote path is the input with trailing slashes dropped and one leading
        // slash added, so "docs/sub/" becomes "/docs/sub".
        while (remote.back() == '/') {
            remote.pop_back();
        }
        EXPECT_EQ(p.path.remotePath, "/" + remote);
        EXPECT_EQ(p.destination, dest + c.destination);
        // appDestination is filled only for type 2; for "@app" it is dest/@app, and for the other
        // cases it is empty.
        EXPECT_EQ(p.path.appDestination, c.type == 2 ? dest + c.appDestination : std::string());
        EXPECT_EQ(p.patterns, (std::list<std::string>{"a*", "b"}));
    }
    // The "docs" case with createShareFolder made dest/docs on disk as a real folder with mode
    // 0755.
    struct stat st;
    ASSERT_EQ(stat((dest + "/docs").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(FileManagerRestoreTest, ShareFolderInThePlaceOfOtherItems)
{
    // A folder of the share's name is used as it is.
    makeDirs(dest + "/docs/keep");
    bool skip = true;
    // An existing folder is used as it stands: skip is cleared and what it holds is kept.
    ASSERT_TRUE(prepareShareFolder("docs", dest + "/docs", false, skip));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(pathExists(dest + "/docs/keep"));

    // A link to a folder is not followed: it stays, or is replaced.
    makeDirs(dest + "/elsewhere");
    ASSERT_EQ(symlink("elsewhere", (dest + "/linked").c_str()), 0);
    ASSERT_TRUE(prepareShareFolder("linked", dest + "/linked", false, skip));
    // Without overwrite, a link in the share folder's place is left alone and skip is set;
    // restore_path_parse then yields no path at all for that share.
    EXPECT_TRUE(skip);
    std::vector<Protocol::RestorePathInfo> paths;
    ASSERT_TRUE(restore_path_parse("linked", dest, {"**"}, true, false, paths));
    EXPECT_TRUE(paths.empty()) << "nothing of the share is restored";
    // With overwrite, the link itself is replaced by a real folder (lstat shows a directory),
    // while the folder it pointed to is untouched.
    ASSERT_TRUE(prepareShareFolder("linked", dest + "/linked", true, skip));
    EXPECT_FALSE(skip);
    struct stat st;
    ASSERT_EQ(lstat((dest + "/linked").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(pathExists(dest + "/elsewhere"));

    // A file is replaced by the folder only with overwrite.
    writeFileBytes(dest + "/photos", "my own file");
    // Without overwrite, a file in the share folder's place is kept and skip is set; with
    // overwrite it becomes a folder.
    ASSERT_TRUE(prepareShareFolder("photos", dest + "/photos", false, skip));
    EXPECT_TRUE(skip);
    EXPECT_EQ(readFileBytes(dest + "/photos"), "my own file");
    ASSERT_TRUE(prepareShareFolder("photos", dest + "/photos", true, skip));
    ASSERT_EQ(lstat((dest + "/photos").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // When the folder cannot be made, the user's file comes back unchanged.
    writeFileBytes(dest + "/music", "precious bytes");
    const std::vector<std::string> before = listTree(dest);
    LogTail tail;
    setError(ERR_NONE);
    // When making the folder fails, the call returns false with ERR_LOCAL_NO_SPACE, the user's
    // file is back with its bytes, and the listing matches the one taken before, so any step that
    // set the file aside is undone.
    EXPECT_FALSE(prepareShareFolder("music", dest + "/music", true, skip, failingMkdir));
    EXPECT_EQ(getError(), ERR_LOCAL_NO_SPACE);
    EXPECT_EQ(readFileBytes(dest + "/music"), "precious bytes");
    EXPECT_EQ(listTree(dest), before) << "no temporary left behind";
    EXPECT_TRUE(tail.contains("failed to create folder for share [music] in [" + dest + "/music]"));

    // A missing folder that cannot be made.
    EXPECT_FALSE(prepareShareFolder("new", dest + "/new", true, skip, failingMkdir));
    EXPECT_FALSE(pathExists(dest + "/new"));
}

TEST_F(FileManagerRestoreTest, FailedSessionsAreReportedAsFailures)
{
    write(foldersTarget());
    RecvOptions options;
    recursive(options, true);
    LogTail tail;

    // A path the version does not hold.
    FileManagerImageBrowseLocal fm = manager();
    // A path the version does not hold fails with an error set, a header result that is neither
    // success nor partial, and nothing written.
    EXPECT_FALSE(fm.recvEx("docs/nothing", dest, options, RestoreKey()));
    EXPECT_NE(getError(), ERR_NONE);
    bool inServer = false;
    const Header_Result missing = fm.getHeaderResult(inServer);
    EXPECT_NE(missing, Header::ST_SUCCESS);
    EXPECT_NE(missing, Header::ST_PARTIAL);
    EXPECT_TRUE(listTree(dest).empty());

    // A version that does not exist.
    FileManagerImageBrowseLocal noVersion = manager("7");
    EXPECT_FALSE(noVersion.recvEx("docs/a", dest, options, RestoreKey()));
    EXPECT_NE(getError(), ERR_NONE);
    EXPECT_TRUE(tail.contains("downloadSessionStart Failed"));
    EXPECT_TRUE(listTree(dest).empty());

    // A repository this system never reaches.
    Repository network;
    network.setTargetType(Repository::SZV_TARGET_IMAGE);
    network.setTransferType(Repository::SZV_TRANS_IMAGE_REMOTE);
    network.setOption(Repository::SZK_REMOTE_ABS_PATH, repo);
    FileManagerImageBrowseLocal remote(network, "target1", "1");
    EXPECT_FALSE(remote.recvEx("docs/a", dest, options, RestoreKey()));
    EXPECT_TRUE(tail.contains("BUG: invalid for recovery tool"));
    EXPECT_TRUE(tail.contains("failed to rc is invalid"));
    EXPECT_TRUE(listTree(dest).empty());
}
TEST_F(FileManagerRestoreTest, ShareFolderOverAFileThroughRecvEx)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    writeFileBytes(dest + "/docs", "mine");
    RecvOptions options;
    recursive(options, false);
    // With overwrite off, a file named like the share makes recvEx skip the share yet return true;
    // no session runs, so the header result is ST_UNKNOWN and the file keeps its bytes.
    ASSERT_TRUE(fm.recvEx("docs", dest, options, RestoreKey()));
    EXPECT_EQ(readFileBytes(dest + "/docs"), "mine") << "overwrite off: nothing restored";
    bool inServer = false;
    EXPECT_EQ(fm.getHeaderResult(inServer), Header::ST_UNKNOWN) << "no session ran";

    recursive(options, true);
    // With overwrite on, the file is replaced by the share folder and the whole tree is restored
    // into it.
    ASSERT_TRUE(fm.recvEx("docs", dest, options, RestoreKey()));
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"docs/", "docs/a/", "docs/a/b/", "docs/a/b/c/", "docs/a/d/"}));
    EXPECT_EQ(fm.getHeaderResult(inServer), Header::ST_SUCCESS);
}

TEST_F(FileManagerRestoreTest, FoldersOfAVersion)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    RecvOptions options;
    recursive(options, false);
    ASSERT_TRUE(fm.recvEx("docs/a", dest, options, RestoreKey()));
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a/", "a/b/", "a/b/c/", "a/d/"}));
    struct stat st;
    ASSERT_EQ(stat((dest + "/a").c_str(), &st), 0);
    // With metadata on, the restored folder gets the time stored for "a" in the layout, not the
    // time it was made.
    EXPECT_EQ(st.st_mtime, kTimeBase - 3600) << "metadata: the folder's time";
    bool inServer = false;
    EXPECT_EQ(fm.getHeaderResult(inServer), Header::ST_SUCCESS);
    EXPECT_NE(fm.getProgress(), nullptr);

    // Not recursive: the folder alone.
    const std::string flat = dir.path() + "/flat";
    makeDirs(flat);
    // Not recursive, only the named folder b is restored, without its child c.
    options.setRecursive(false);
    ASSERT_TRUE(fm.recvEx("docs/a/b", flat, options, RestoreKey()));
    EXPECT_EQ(listTree(flat), (std::vector<std::string>{"b/"}));

    // The whole share goes into a folder of its name.
    const std::string whole = dir.path() + "/whole";
    makeDirs(whole);
    recursive(options, false);
    // Restoring the share root puts its tree inside a new folder named "docs".
    ASSERT_TRUE(fm.recvEx("docs", whole, options, RestoreKey()));
    EXPECT_EQ(listTree(whole), (std::vector<std::string>{"docs/", "docs/a/", "docs/a/b/", "docs/a/b/c/", "docs/a/d/"}));
}

TEST_F(FileManagerRestoreTest, ADestinationChosenAsALinkToAFolder)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    const std::string chosen = dir.path() + "/chosen";
    // chosen is a link to dest; the destination link is followed in both overwrite modes, unlike a
    // link in a share folder's place.
    ASSERT_EQ(symlink(dest.c_str(), chosen.c_str()), 0);
    RecvOptions options;
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        // dest is emptied at the start of each round, so the second round also starts from
        // nothing.
        TempDir::removeTree(dest);
        makeDirs(dest);
        recursive(options, overwrite);
        ASSERT_TRUE(fm.recvEx("docs", chosen, options, RestoreKey()));
        EXPECT_EQ(listTree(dest),
                  (std::vector<std::string>{"docs/", "docs/a/", "docs/a/b/", "docs/a/b/c/", "docs/a/d/"}));
        ASSERT_TRUE(fm.recvEx("docs/a/b", chosen, options, RestoreKey()));
        EXPECT_TRUE(pathExists(dest + "/b/c"));
    }
    // A link to something else is still no folder.
    const std::string toFile = dir.path() + "/to_file";
    writeFileBytes(dir.path() + "/file", "x");
    ASSERT_EQ(symlink((dir.path() + "/file").c_str(), toFile.c_str()), 0);
    // A link to a file is not a folder, so the restore fails with ERR_LOCAL_NOT_DIR.
    EXPECT_FALSE(fm.recvEx("docs", toFile, options, RestoreKey()));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_DIR);
}

TEST_F(FileManagerRestoreTest, AVersionNotFitToRestoreLeavesNothingBehind)
{
    TargetLayout t = foldersTarget();
    // An "Incomplete" status makes the version unfit: each restore fails with
    // ST_VERSION_NOT_COMPLETE and, in both overwrite modes, no share folder is made.
    t.versions[0].status = "Incomplete";
    write(t);
    FileManagerImageBrowseLocal fm = manager();
    RecvOptions options;
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        recursive(options, overwrite);
        setError(ERR_NONE);
        EXPECT_FALSE(fm.recvEx("docs", dest, options, RestoreKey()));
        EXPECT_NE(getError(), ERR_NONE);
        EXPECT_TRUE(listTree(dest).empty()) << "no share folder for a refused restore";
        bool inServer = false;
        EXPECT_EQ(fm.getHeaderResult(inServer), Header::ST_VERSION_NOT_COMPLETE);
    }
    // A file in the share folder's place stays as it was.
    writeFileBytes(dest + "/docs", "mine");
    // With overwrite left on from the loop, the refused restore still leaves the user's file in
    // the share folder's place untouched.
    EXPECT_FALSE(fm.recvEx("docs", dest, options, RestoreKey()));
    EXPECT_EQ(readFileBytes(dest + "/docs"), "mine");
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"docs"}));
}

TEST_F(FileManagerRestoreTest, ListsOfEntries)
{
    write(foldersTarget());
    FileManagerImageBrowseLocal fm = manager();
    RecvOptions options;
    recursive(options, false);
    const std::string one = dir.path() + "/one";
    const std::string two = dir.path() + "/two";
    makeDirs(one);
    makeDirs(two);

    LogTail tail;
    setError(ERR_NONE);
    // The refused progress type fails with ERR_NOT_SUPPORT before the list is read.
    EXPECT_FALSE(fm.recvFileList({{"docs/a/b", one}}, options, RestoreKey(), FileManagerImage::PROGRESS_TYPE_REFUSED));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    EXPECT_TRUE(tail.contains("Bug: invalid param for recovery tool"));
    // A relative destination fails with ERR_INVALID_PARAM, and both the entry and the list failure
    // are logged.
    EXPECT_FALSE(fm.recvFileList({{"docs/a/b", "relative/dir"}}, options, RestoreKey(),
                                 FileManagerImage::PROGRESS_TYPE_HOOK));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("invalid remote_rpath[docs/a/b], dest_path[relative/dir]"));
    EXPECT_TRUE(tail.contains("failed to parsre restore file list [1]"));
    // A manager with an empty version string fails when setting the list's parameters.
    FileManagerImageBrowseLocal unbound = manager("");
    EXPECT_FALSE(unbound.recvFileList({{"docs/a/b", one}}, options, RestoreKey(), FileManagerImage::PROGRESS_TYPE_HOOK));
    EXPECT_TRUE(tail.contains("failed to set param of recv file list failed"));

    // Each entry is restored into its own folder in one call; recursive is on, so b comes with its
    // child c.
    ASSERT_TRUE(fm.recvFileList({{"docs/a/b", one}, {"docs/a/d", two}}, options, RestoreKey(),
                                FileManagerImage::PROGRESS_TYPE_NONE));
    EXPECT_EQ(listTree(one), (std::vector<std::string>{"b/", "b/c/"}));
    EXPECT_EQ(listTree(two), (std::vector<std::string>{"d/"}));
}
