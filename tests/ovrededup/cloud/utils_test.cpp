// The cloud contexts, the mapping between the local cache image and remote
// names (and the mirror collector's mapping under it), the control names, and
// the small helpers of the cloud utilities, on real folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "backup/file_info.h"
#include "ovrededup/cloud/cloud_names.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/mirror_collector.h"
#include "ovrededup/cloud/process_ctx.h"
#include "ovrededup/cloud/utils.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using OVRE::Backup::FileInfo;

namespace {

// An agent whose validity the test chooses; it never transfers anything.
class ValidityAgent : public OVRE::Backup::TransferAgent {
public:
    // The agent's validity is fixed when it is built and reported by isValid, which the "agent not
    // valid" case turns false; every transfer, listing and removal call returns false, so a test
    // that reaches one sees a failure and nothing is touched.
    explicit ValidityAgent(bool valid) : valid_(valid) {}
    bool isValid() const override { return valid_; }
    bool setTransferOption(const OVRE::Backup::Task&) override { return true; }
    bool sendFile(const std::string&, const std::string&, ProgressCallback, bool, FileInfo&) override
    {
        return false;
    }
    bool recvFile(const std::string&, const std::string&, ProgressCallback, FileInfo&) override { return false; }
    bool isExist(const std::string&) override { return false; }
    bool isFileExist(const std::string&) override { return false; }
    bool stat(const std::string&, FileInfo&) override { return false; }
    bool removeFile(const std::string&) override { return false; }
    bool createDir(const std::string&) override { return false; }
    bool removeDirRecursive(const std::string&) override { return false; }
    bool listDir(const std::string&, std::list<FileInfo>&) override { return false; }
    bool listDirRecursive(const std::string&, std::function<bool(const FileInfo&, void*)>, void*) override
    {
        return false;
    }

private:
    bool valid_;
};

// Builds a context with all four fields set: a valid agent, the repository path, the target id and
// the target name. Each case of the check test then clears exactly one of them and sees which one
// stops the check.
CLOUD_CONTEXT fullContext()
{
    CLOUD_CONTEXT ctx;
    ctx.agent = std::make_shared<ValidityAgent>(true);
    ctx.repoPath = "/repo";
    ctx.targetId = "t1";
    ctx.targetName = "task";
    return ctx;
}

// Binds a mapping to a repository folder and a target id, with debug level -1. The defaults give
// the /repo and t1 layout that most path tests expect, where the relative name "x" maps locally to
// "/repo/t1/x" and remotely to "t1/x".
Utils::Path boundPath(const std::string& repo = "/repo", const std::string& target = "t1")
{
    Utils::Path p;
    p.init(Utils::PATH_CONTEXT{repo, target, -1});
    return p;
}

// Binary mode keeps the bytes as given, with no line-end translation. The stream is a temporary,
// so it is flushed and closed when the statement ends, and the file is complete before the next
// line reads it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// lstat looks at the entry itself, so a folder or a dangling symlink still counts as present.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Each case spoils one field of a full context. checkCloudCtx must succeed only when nothing was
// spoiled; otherwise it must log the case's line. The invalid agent has its own message, apart
// from the "bad parameter" of an empty field.
TEST(CloudContext, CheckStopsAtTheFirstMissingField)
{
    struct Case {
        const char* desc;
        void (*spoil)(CLOUD_CONTEXT&);
        const char* line;
    };
    const Case cases[] = {
        {"complete", [](CLOUD_CONTEXT&) {}, nullptr},
        {"no agent", [](CLOUD_CONTEXT& c) { c.agent.reset(); }, "bad parameter"},
        {"no repo path", [](CLOUD_CONTEXT& c) { c.repoPath.clear(); }, "bad parameter"},
        {"no target id", [](CLOUD_CONTEXT& c) { c.targetId.clear(); }, "bad parameter"},
        {"no target name", [](CLOUD_CONTEXT& c) { c.targetName.clear(); }, "bad parameter"},
        {"agent not valid", [](CLOUD_CONTEXT& c) { c.agent = std::make_shared<ValidityAgent>(false); },
         "BUG: TA is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        CLOUD_CONTEXT ctx = fullContext();
        c.spoil(ctx);
        // The tail is made inside the loop, so each case matches only the lines logged during its
        // own check.
        const TestSupport::LogTail log;
        // A null expected line marks the complete case, so the check must return true there and
        // false everywhere else.
        EXPECT_EQ(Utils::checkCloudCtx(ctx), c.line == nullptr);
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << log.mine();
        }
    }

    // The fields go in this order: repository path, target id, target name, debug level.
    LOCAL_CONTEXT local{"/repo", "t1", "task", -1};
    EXPECT_TRUE(Utils::checkLocalCtx(local));
    local.targetName.clear();
    EXPECT_FALSE(Utils::checkLocalCtx(local));
    // Every field is non-empty here, yet a target id of ".." is refused. The local check therefore
    // looks at what the id names, not only at whether it is set.
    local = LOCAL_CONTEXT{"/repo", "..", "task", -1};
    EXPECT_FALSE(Utils::checkLocalCtx(local)) << "a target id that leaves the repository";
}

TEST(CloudPath, MapsBetweenTheCacheImageAndRemoteNames)
{
    // A local path joins the repository, the target id and the relative name. A cloud name drops
    // the repository and starts at the target id. The control forms put the Control folder between
    // the target and the name, and an empty name gives the folder itself with no trailing slash.
    const Utils::Path p = boundPath();
    EXPECT_EQ(p.getLocalPath(""), "/repo/t1");
    EXPECT_EQ(p.getLocalPath("Pool/0/0/1.index"), "/repo/t1/Pool/0/0/1.index");
    EXPECT_EQ(p.getCloudPath(""), "t1");
    EXPECT_EQ(p.getCloudPath("Pool/0/0/1.index"), "t1/Pool/0/0/1.index");
    EXPECT_EQ(p.getLocalControlPath(""), "/repo/t1/Control");
    EXPECT_EQ(p.getLocalControlPath("@writer"), "/repo/t1/Control/@writer");
    EXPECT_EQ(p.getCloudControlPath(""), "t1/Control");
    EXPECT_EQ(p.getCloudControlPath("@writer/stage"), "t1/Control/@writer/stage");

    // There and back.
    std::string cloud, rel, back;
    // The three-argument form goes from an absolute local path to both the remote name and the
    // part below the target folder. getTrgRelativePath strips the target id off the remote name
    // again, so passing the result to getLocalPath gives back the starting path.
    ASSERT_TRUE(p.getCloudPath("/repo/t1/Pool/0/0/1.index", cloud, rel));
    EXPECT_EQ(cloud, "t1/Pool/0/0/1.index");
    EXPECT_EQ(rel, "Pool/0/0/1.index");
    ASSERT_TRUE(p.getTrgRelativePath(cloud, back));
    EXPECT_EQ(p.getLocalPath(back), "/repo/t1/Pool/0/0/1.index");
    // The target folder itself maps to the bare target id, with an empty relative part.
    ASSERT_TRUE(p.getCloudPath("/repo/t1", cloud, rel));
    EXPECT_EQ(cloud, "t1");
    EXPECT_EQ(rel, "");

    // Each path fails in its own way. t12 and t1x begin with the text t1 but not at a folder
    // boundary, /repo/t stops short, /repo is the repository itself, and /other lies outside it.
    // All of them log the same failure line with the path quoted.
    for (const char* local : {"/repo/t12/Pool/1.index", "/repo/t", "/repo", "/other/t1/x", "/repo/t1x"}) {
        SCOPED_TRACE(local);
        const TestSupport::LogTail log;
        EXPECT_FALSE(p.getCloudPath(local, cloud, rel));
        EXPECT_TRUE(log.has("Failed to getRemotePath from [" + std::string(local) + "]")) << log.mine();
    }
    // Names that would leave the target folder never become local paths.
    for (const char* rel2 : {"../t2/Pool", "Pool/../../x", "/etc/passwd", ".."}) {
        // Each name either climbs out with "..", is absolute, or is ".." alone. getLocalPath
        // answers each with an empty string instead of a path outside /repo/t1.
        SCOPED_TRACE(rel2);
        EXPECT_EQ(p.getLocalPath(rel2), "");
    }
}

// What the cache image holds is named as the cloud's target holds it: a
// bucket of a restore cache as the pool's; anything else as it is.
TEST(CloudPath, NamesInTheCloudTheFilesOfTheCacheImage)
{
    // Under .restore_dir, the folder one level down is dropped and Pool takes the place of
    // .restore_dir, keeping the level folders, so ".restore_dir/XXbatXXX/0/0/3.bucket" becomes
    // "t1/Pool/0/0/3.bucket". Paths outside /repo/t1, relative paths and the empty string come
    // back unchanged rather than failing.
    const Utils::Path p = boundPath();
    const struct {
        const char* local;
        const char* named;
    } cases[] = {
        {"/repo/t1/Config/@Share/docs/1.db", "t1/Config/@Share/docs/1.db"},
        {"/repo/t1", "t1"},
        {"/repo/t1/.restore_dir/XXbatXXX/0/0/3.bucket", "t1/Pool/0/0/3.bucket"},
        {"/repo/t1/.restore_dir/XXbatXXX/0/0/3.index", "t1/Pool/0/0/3.index"},
        // The caches' folders themselves hold no file of the target.
        {"/repo/t1/.restore_dir/XXbatXXX", "t1/.restore_dir/XXbatXXX"},
        {"/repo/t1/.restore_dir", "t1/.restore_dir"},
        {"/repo/t1x/Config", "/repo/t1x/Config"},
        {"/elsewhere/t1/Pool/0/0/3.bucket", "/elsewhere/t1/Pool/0/0/3.bucket"},
        {"docs/report.txt", "docs/report.txt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(p.nameInCloud(c.local), c.named);
    }
}

TEST(CloudPath, TargetRelativePathOfRemoteNames)
{
    const Utils::Path p = boundPath();
    // rel starts as "untouched", so the first call shows that the bare target id really writes an
    // empty string into it.
    std::string rel = "untouched";
    ASSERT_TRUE(p.getTrgRelativePath("t1", rel));
    EXPECT_EQ(rel, "");
    ASSERT_TRUE(p.getTrgRelativePath("t1/Config/x.db", rel));
    EXPECT_EQ(rel, "Config/x.db");

    const TestSupport::LogTail log;
    // A name whose first part only begins with the target id is refused. The log prints the byte
    // that follows the id as a number, here 120 for 'x'.
    EXPECT_FALSE(p.getTrgRelativePath("t1x/Config", rel));
    EXPECT_TRUE(log.has("bad parameter: [t1x/Config], final char: [120]")) << log.mine();
    EXPECT_FALSE(p.getTrgRelativePath("t2/Config", rel));
    EXPECT_TRUE(log.has("bad parameter: [t2/Config]")) << log.mine();

    // Unbound: the empty target id begins every name.
    const Utils::Path unbound;
    // The unbound mapping's target id is empty. "/a" therefore strips to "a", while "a" has no
    // separator right after the empty id and is refused.
    EXPECT_TRUE(unbound.getTrgRelativePath("/a", rel));
    EXPECT_EQ(rel, "a");
    EXPECT_FALSE(unbound.getTrgRelativePath("a", rel));
}

TEST(CloudPath, RefusesToWorkBeforeInit)
{
    // On a mapping never passed to init, every accessor returns an empty string or false and logs
    // "bad parameter".
    const Utils::Path p;
    std::string cloud, rel;
    const TestSupport::LogTail log;
    EXPECT_EQ(p.getLocalPath("x"), "");
    EXPECT_EQ(p.getCloudPath("x"), "");
    EXPECT_FALSE(p.getCloudPath("/repo/t1/x", cloud, rel));
    EXPECT_EQ(p.getLocalControlPath(""), "");
    EXPECT_EQ(p.getCloudControlPath(""), "");
    EXPECT_EQ(p.getTargetId(), "");
    EXPECT_TRUE(log.has("bad parameter")) << log.mine();

    // A bound mapping with a target id that is no folder name has no local paths.
    const Utils::Path bad = boundPath("/repo", "a/b");
    EXPECT_EQ(bad.getLocalPath("x"), "");
}

TEST(MirrorCollector, RemotePathOfALocalPath)
{
    // Each case holds the local path, the remote repository prefix, the expected return code, the
    // remote name and relative part, and a log line that must appear. A null relative part skips
    // that check.
    struct Case {
        const char* local;
        const char* remoteRepo;
        int ret;
        const char* remote;
        const char* rel;
        const char* line;
    };
    // The local repository "/r" and local target "t" are swapped for the remote target "u", so
    // "/r/t/Pool/1.bucket" becomes "u/Pool/1.bucket", or "rr/u/Pool/1.bucket" with the remote
    // repository "rr". A trailing slash after the target folder still gives the bare "u".
    const Case cases[] = {
        {"/r/t/Pool/1.bucket", "", 0, "u/Pool/1.bucket", "Pool/1.bucket", nullptr},
        {"/r/t/Pool/1.bucket", "rr", 0, "rr/u/Pool/1.bucket", "Pool/1.bucket", nullptr},
        {"/r/t", "", 0, "u", "", nullptr},
        {"/r/t/", "", 0, "u", "", nullptr},
        {"/r", "", -1, "", nullptr, "is too short"},
        {"/x/t/Pool", "", -1, "", nullptr, "are unmatched"},
        {"/r/tt/Pool", "", -1, "", nullptr, "Error: local target id (t) and local path (/r/tt/Pool) are unmatched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        // Both outputs start as "stale". This shows that remote is overwritten in every case, with
        // "" on failure, and that rel is overwritten wherever it is checked.
        std::string remote = "stale", rel = "stale";
        const TestSupport::LogTail log;
        EXPECT_EQ(ImgMirrorCollector::getRemotePath(c.local, "/r", c.remoteRepo, "t", "u", remote, rel), c.ret);
        EXPECT_EQ(remote, c.remote);
        if (c.rel) {
            EXPECT_EQ(rel, c.rel);
        }
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << log.mine();
        }
    }
    std::string remote;
    // The two-argument form only puts the given folder and a slash in front of the relative name.
    EXPECT_EQ(ImgMirrorCollector::getRemotePath("Pool/1.bucket", "t", remote), 0);
    EXPECT_EQ(remote, "t/Pool/1.bucket");
}

TEST(ControlNames, SuffixedNamesAndThePathsBuiltFromThem)
{
    // The suffix constants are appended directly, so each suffix carries its own leading dot.
    EXPECT_EQ(Control::seqIDFile_ + Control::strTempSuffix_, "sequence_id.temp");
    EXPECT_EQ(Control::seqMappingFileName_ + Control::strGenerateSuffix_, "seq_mapping.generate");
    // The writer's mapping lies where the probe of a locally kept image looks.
    const Utils::Path p = boundPath();
    // The writer's control id joined with the mapping's file name lands at
    // /repo/t1/Control/@writer/seq_mapping under the bound mapping.
    EXPECT_EQ(p.getLocalControlPath(
                  OVRE::Backup::Path::join(Control::ControlID::CONTROL_WRITER, Control::seqMappingFileName_)),
              "/repo/t1/Control/@writer/seq_mapping");
    // The writer and reader ids must differ, so the control folders built from them are distinct.
    EXPECT_NE(Control::ControlID::CONTROL_WRITER, Control::ControlID::CONTROL_READER);
    EXPECT_EQ(STR_CONTROL_FOLDER_NAME, "Control");
    EXPECT_EQ(KEEPALIVE_OPT_REPO_PATH, "repo_path");
}

TEST(CloudUtils, PrepareLocalParentDirCreatesEachMissingLevel)
{
    TestSupport::TempDir dir;
    const std::string base = dir.path();

    // Directly in base: nothing to create.
    EXPECT_FALSE(!Utils::prepareLocalParentDir(base, base + "/file"));

    // Result is tested through operator!, so EXPECT_FALSE(!r) asserts success. Here both missing
    // levels, a and b, are created below base in one call.
    ASSERT_FALSE(!Utils::prepareLocalParentDir(base, base + "/a/b/file"));
    struct stat st;
    ASSERT_EQ(stat((base + "/a/b").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 0027 covers group write and every bit for others. The folder is asked for with 0750, and the
    // process mask can only clear bits, so none of these may be set.
    EXPECT_EQ(st.st_mode & 0027, 0u) << "mode 0750 (under the mask)";
    EXPECT_FALSE(!Utils::prepareLocalParentDir(base, base + "/a/b/other")) << "existing folders";

    // A plain file where a folder is needed makes creation fail with ENOTDIR. The result reports
    // this as not found, not as a general error.
    writeFile(base + "/plain", "x");
    Result r = Utils::prepareLocalParentDir(base, base + "/plain/sub/file");
    EXPECT_EQ(r.get(), Result::RESULT_NOT_FOUND) << "a file in the way (ENOTDIR)";

    // Each bad target is refused before anything is made. The base itself, with or without a
    // slash, has no parent below base; base followed by "x" only shares the text; /elsewhere lies
    // outside; and both ".." forms would climb out. Each case logs both arguments.
    for (const std::string& bad : {base, base + "/", base + "x/file", std::string("/elsewhere/file"),
                                   base + "/../escape/f", base + "/a/../../escape/f"}) {
        SCOPED_TRACE(bad);
        const TestSupport::LogTail log;
        EXPECT_EQ(Utils::prepareLocalParentDir(base, bad).get(), Result::RESULT_ERROR);
        EXPECT_TRUE(log.has("BUG: bad parameter: [" + base + "]:[" + bad + "]")) << log.mine();
    }
    // After the ".." cases, nothing has appeared beside the temporary folder.
    EXPECT_FALSE(exists(dir.path() + "/../escape"));
}

TEST(CloudUtils, RemovesBucketPairsAndSingleFiles)
{
    TestSupport::TempDir dir;
    const std::string repo = dir.path();
    const std::string pool = repo + "/t/Pool/0/1";
    // The pool's level folders are made with the helper tested above, and its result is compared
    // with RESULT_OK directly.
    ASSERT_TRUE(Utils::prepareLocalParentDir(repo, pool + "/5.bucket").get() == Result::RESULT_OK);
    // Bucket 2053 = 2048 * 1 + 5.
    writeFile(pool + "/5.bucket", "d");
    writeFile(pool + "/5.index", "i");

    std::string path;
    // With an empty restore path, the file lies under repo/target/Pool. A restore path replaces
    // that whole prefix but keeps the level folders, so 2053 becomes /cache/iso/0/1/5.bucket.
    ASSERT_TRUE(Utils::toLocalBucketPath(repo, "t", 2053, ".index", "", path));
    EXPECT_EQ(path, pool + "/5.index");
    ASSERT_TRUE(Utils::toLocalBucketPath(repo, "t", 2053, ".bucket", "/cache/iso", path));
    EXPECT_EQ(path, "/cache/iso/0/1/5.bucket");
    // A negative bucket id and a ".." target id both fail to give a path.
    EXPECT_FALSE(Utils::toLocalBucketPath(repo, "t", -1, ".bucket", "", path));
    EXPECT_FALSE(Utils::toLocalBucketPath(repo, "..", 1, ".bucket", "", path));

    Utils::ParamRemoveBucket p;
    p.bucketId = 2053;
    p.debugLevel = 0;
    p.repoPath = repo;
    p.targetId = "t";
    const TestSupport::LogTail log;
    // One call deletes both the .bucket and the .index and logs both paths. Calling again on the
    // missing pair still succeeds.
    EXPECT_FALSE(!Utils::removeBucketPair(p));
    EXPECT_TRUE(log.has("Remove unused bucket [" + pool + "/5.bucket] [" + pool + "/5.index]")) << log.mine();
    EXPECT_FALSE(exists(pool + "/5.bucket"));
    EXPECT_FALSE(exists(pool + "/5.index"));
    EXPECT_FALSE(!Utils::removeBucketPair(p)) << "already gone";

    // A negative id fails at the path step, and the log shows the id and the still empty restore
    // path.
    p.bucketId = -3;
    EXPECT_TRUE(!Utils::removeBucketPair(p));
    EXPECT_TRUE(log.has("Failed to change to bucket path for [-3], restore_path: []")) << log.mine();

    // A restore cache keeps the same levels below its own folder.
    ASSERT_TRUE(Utils::prepareLocalParentDir(repo, repo + "/iso/0/0/7.index").get() == Result::RESULT_OK);
    writeFile(repo + "/iso/0/0/7.index", "i");
    // With restorePath set, bucket 7 maps to iso/0/0/7.index. Only the index exists and the call
    // still succeeds, so a missing half of the pair is not an error.
    p.bucketId = 7;
    p.restorePath = repo + "/iso";
    EXPECT_FALSE(!Utils::removeBucketPair(p));
    EXPECT_FALSE(exists(repo + "/iso/0/0/7.index"));

    writeFile(repo + "/single", "s");
    // An absent file counts as removed. Only a real unlink failure is reported, as on a folder.
    EXPECT_FALSE(!Utils::removeSingleFile(repo + "/single"));
    EXPECT_FALSE(exists(repo + "/single"));
    EXPECT_FALSE(!Utils::removeSingleFile(repo + "/single")) << "a missing file is success";
    ASSERT_EQ(mkdir((repo + "/folder").c_str(), 0700), 0);
    EXPECT_TRUE(!Utils::removeSingleFile(repo + "/folder")) << "unlink of a folder fails";
}

TEST(CloudUtils, ReadFileAndReadJson)
{
    TestSupport::TempDir dir;
    const std::string d = dir.path();
    std::string line = "stale";
    {
        const TestSupport::LogTail log;
        // A missing file gives RESULT_NOT_FOUND and logs nothing, so callers can treat absence as
        // a normal answer.
        EXPECT_EQ(Utils::readFile(d + "/missing", line).get(), Result::RESULT_NOT_FOUND);
        EXPECT_EQ(log.mine(), "") << "a missing file is an answer";
    }
    writeFile(d + "/empty", "");
    {
        const TestSupport::LogTail log;
        // An empty file is a success that yields an empty line and logs a note.
        EXPECT_FALSE(!Utils::readFile(d + "/empty", line));
        EXPECT_EQ(line, "");
        EXPECT_TRUE(log.has("empty file[" + d + "/empty] found")) << log.mine();
    }
    // Only the first line is returned, with its newline kept. A file with no final newline returns
    // its whole content.
    writeFile(d + "/two", "commit\nsecond\n");
    EXPECT_FALSE(!Utils::readFile(d + "/two", line));
    EXPECT_EQ(line, "commit\n") << "the line end stays";
    writeFile(d + "/noeol", "17");
    EXPECT_FALSE(!Utils::readFile(d + "/noeol", line));
    EXPECT_EQ(line, "17");
    // Reading the folder itself fails with RESULT_ERROR, not with not found.
    EXPECT_EQ(Utils::readFile(d, line).get(), Result::RESULT_ERROR) << "a folder reads with EISDIR";

    Json::Value v;
    {
        const TestSupport::LogTail log;
        EXPECT_EQ(Utils::readJson(d + "/missing", v).get(), Result::RESULT_NOT_FOUND);
        EXPECT_EQ(log.mine(), "");
    }
    // The reader accepts a leading // comment before the object.
    writeFile(d + "/ok.json", "// comment\n{\"major\": 1, \"minor\": 2}");
    ASSERT_FALSE(!Utils::readJson(d + "/ok.json", v));
    EXPECT_EQ(v["minor"], 2);
    // The parse error is logged after the path on a single line. The reader's newlines become
    // commas, so a message with several errors still fits one log line.
    writeFile(d + "/bad.json", "{\"a\": 1,, \"b\" ]");
    const TestSupport::LogTail log;
    EXPECT_EQ(Utils::readJson(d + "/bad.json", v).get(), Result::RESULT_ERROR);
    const std::string text = log.mine();
    const size_t at = text.find("failed to parse json [" + d + "/bad.json], err:[");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string rest = text.substr(at);
    // find and rfind of '\n' agree only when at most one newline follows the start of the message.
    EXPECT_EQ(rest.find('\n'), rest.rfind('\n')) << "one line: the reader's newlines became commas";
    EXPECT_NE(rest.find(","), std::string::npos);
}

TEST(CloudUtils, Predicates)
{
    struct NumberCase {
        const char* text;
        bool number;
    };
    // Only a non-empty run of ASCII digits passes, leading zeros included. A sign, a space, a
    // letter or non-ASCII bytes fail.
    for (const NumberCase& c : {NumberCase{"", false}, NumberCase{"0", true}, NumberCase{"007", true},
                                NumberCase{"-1", false}, NumberCase{"+1", false}, NumberCase{" 1", false},
                                NumberCase{"1 ", false}, NumberCase{"12a", false}, NumberCase{"\xd9\xa3", false}}) {
        EXPECT_EQ(Utils::isNumber(c.text), c.number) << c.text;
    }
    // An empty suffix always matches. A string shorter than the suffix fails.
    EXPECT_TRUE(Utils::IsTailMatch("a.bucket", ".bucket"));
    EXPECT_TRUE(Utils::IsTailMatch("a", ""));
    EXPECT_FALSE(Utils::IsTailMatch("et", ".bucket"));
    EXPECT_FALSE(Utils::IsTailMatch("a.index", ".bucket"));
    // The two flags map to bits: the first is worth 2 and the second 1, so both together give 3.
    EXPECT_EQ(Utils::getSyncStatus(false, false), 0);
    EXPECT_EQ(Utils::getSyncStatus(false, true), 1);
    EXPECT_EQ(Utils::getSyncStatus(true, false), 2);
    EXPECT_EQ(Utils::getSyncStatus(true, true), 3);

    // expired starts true, so a call that clears it is visible. With 100 first and a limit of 10:
    // 50, which is earlier, never expires; 109 is not yet expired; 110 is, so the bound is
    // inclusive.
    bool expired = true;
    EXPECT_FALSE(!Utils::checkTimeout(100, 50, 10, expired));
    EXPECT_FALSE(expired) << "a clock that went back never expires";
    Utils::checkTimeout(100, 109, 10, expired);
    EXPECT_FALSE(expired);
    Utils::checkTimeout(100, 110, 10, expired);
    EXPECT_TRUE(expired);
    // No cancel signal has been taken in this process, so the flag reads false.
    EXPECT_FALSE(Utils::SigAction::isCanceled());
}

TEST(CloudUtils, LocalContextFromKeepAliveOptions)
{
    LOCAL_CONTEXT ctx;
    // The repository path, target id and target name come from the JSON text, and the debug level
    // from the second argument. The uuid key is present but not checked.
    ASSERT_TRUE(Utils::setLocalCtx(R"({"repo_path":"/r","target_id":"t","target_name":"n","uuid":"u"})", 3, ctx));
    EXPECT_EQ(ctx.repoPath, "/r");
    EXPECT_EQ(ctx.targetId, "t");
    EXPECT_EQ(ctx.targetName, "n");
    EXPECT_EQ(ctx.debugLevel, 3);

    const TestSupport::LogTail log;
    // Text that does not parse is logged in full.
    EXPECT_FALSE(Utils::setLocalCtx("{not json", 0, ctx));
    EXPECT_TRUE(log.has("failed to load json string [{not json]")) << log.mine();
    // Without target_id the call fails, but repoPath was already assigned. A failed call can
    // therefore leave ctx partly overwritten.
    EXPECT_FALSE(Utils::setLocalCtx(R"({"repo_path":"/r2","target_name":"n"})", 0, ctx));
    EXPECT_TRUE(log.has("BUG: bad parameter: repo_path: [/r2], trg_id: []")) << log.mine();
    EXPECT_EQ(ctx.repoPath, "/r2") << "the fields stay set";
}

TEST(CloudUtils, ProcessContextTakesTheTargetOwnerOnce)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "switching users needs root";
    }
    TestSupport::TempDir dir;
    const std::string target = dir.path() + "/t";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    // The target folder gets uid and gid 65534, so a switch to its owner shows through geteuid and
    // getegid.
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    // The old mask is saved. Each later umask(077) both reads the current mask and sets 077 again,
    // so any change in between is caught.
    const mode_t mask = umask(077);
    // A target that is not there.
    Utils::ProcessCtx missing;
    // A missing target folder makes change fail before the mask is touched.
    EXPECT_TRUE(!missing.change(dir.path(), "absent"));
    EXPECT_EQ(umask(077), 077u) << "a failed change leaves the mask alone";
    {
        // Made as root: the log's folder may be closed to the target's owner.
        const TestSupport::LogTail log;
        Utils::ProcessCtx ctx;
        // back on a context that has not changed anything succeeds.
        EXPECT_FALSE(!ctx.back()) << "nothing to undo";
        ASSERT_FALSE(!ctx.change(dir.path(), "t"));
        EXPECT_EQ(geteuid(), 65534u);
        EXPECT_EQ(getegid(), 65534u);
        // A second change on the same context fails, logs "change twice" and keeps the identity
        // from the first change.
        EXPECT_TRUE(!ctx.change(dir.path(), "t"));
        EXPECT_TRUE(log.has("change twice")) << log.mine();
        EXPECT_EQ(geteuid(), 65534u) << "the first change stays";
        // back restores root and the mask that was in force before change.
        ASSERT_FALSE(!ctx.back());
        EXPECT_EQ(geteuid(), 0u);
        EXPECT_EQ(umask(077), 077u) << "the mask is put back";

        // This change is left active so that the context's destructor undoes it when the block
        // ends, as the check after the block shows.
        ASSERT_FALSE(!ctx.change(dir.path(), "t"));
    }
    EXPECT_EQ(geteuid(), 0u) << "undone at the end of the scope";
    // Puts back the mask the process had before the test.
    umask(mask);
}
