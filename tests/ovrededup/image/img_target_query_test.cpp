// What a loaded writer-made target answers: its own fields, single versions at
// every detail level with and without the optional columns, summaries, and the
// setters that refuse.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "target_fixture.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

using Err = ImgTarget::TARGET_ERR;

// The value is used both as version 5's timestamp and as the expected newest time in the summary,
// so it checks that a time above 32 bits survives a write and a load unchanged.
const int64_t kAfter2038 = 4102444800;  // 2100-01-01, beyond 32 bits

// Four versions: complete, incomplete, a rich complete one, and an incomplete newest.
TargetLayout sampleTarget()
{
    // Version ids 1, 2, 5 and 6 leave a gap, so ids 3 and 4 are absent and the tests use 3 to
    // probe a missing version.
    TargetLayout t;
    VersionLayout v1 = VersionLayout::make(1, "Complete", 1600000000);
    v1.name = "first";
    v1.source = "host-a";
    v1.tagDbMagic = "magic-1";
    // Version 1 gets its own tag values so the summary test can show that the reported tag info is
    // version 5's, not the first version's.
    v1.tagDbFileSizeThr = 11;
    VersionLayout v2 = VersionLayout::make(2, "Incomplete", 1600086400);
    // Version 5 carries the large values: a timestamp, diff size and tag threshold that each need
    // 64 bits, plus every optional column filled.
    VersionLayout v3 = VersionLayout::make(5, "Complete", kAfter2038);
    v3.name = "rich";
    v3.statisticsText = "{\"x\":1}";
    v3.diffSize = 5000000000;
    v3.source = "host-b";
    v3.locked = true;
    v3.hasSuspendDup = true;
    v3.missingSrc = "/photo/x,/photo/y";
    v3.suspendHistory = "3,4";
    // The explicit length keeps the embedded zero byte, so reading it back checks that the
    // checksum is handled as binary and not cut at the first zero.
    v3.encCksum = std::string("\x00\x01\xff", 3);
    v3.deposeTime = 77;
    // Built the same way as the checksum, so the magic read back by getLastTagDbInfo must keep its
    // inner zero byte.
    v3.tagDbMagic = std::string("m\0g", 3);
    v3.tagDbFileSizeThr = 6000000000;
    VersionLayout v4 = VersionLayout::make(6, "Incomplete", 1600300000);
    t.versions = {v1, v2, v3, v4};
    // The sequence is set apart from the version ids (highest is 6), so VersionSeqGet must return
    // 42 and not a count or a maximum id.
    t.lastSequence = 42;
    return t;
}

// Tests call the fixture's load() with a layout and then query its target, repo and root members.
class TargetQueryTest : public LoadedTargetFixture<> {};

}  // namespace

TEST_F(TargetQueryTest, VersionRowsAtEveryDetailLevel)
{
    load(sampleTarget());
    // Each case names a version id, a detail level and a check that runs against the row read back
    // at that level.
    struct Case {
        int id;
        VersionDetailType detail;
        std::function<void(const VERSION_INFO&)> check;
    };
    // Incomplete versions 2 and 6 read back as status Failure, at the basic level and at the full
    // level.
    const Case cases[] = {
        {1, VERSION_DETAIL_BASIC,
         [](const VERSION_INFO& v) {
             EXPECT_EQ(v.id, 1);
             EXPECT_EQ(v.name, "first");
             EXPECT_EQ(v.status, "Complete");
             // Version 1 stored no statistics text, so the expected value is the writer's text for
             // default statistics.
             EXPECT_EQ(v.statistics, ImageWriter::statisticsText(VersionStatistics()));
             EXPECT_EQ(v.timestamp, 1600000000);
             EXPECT_EQ(v.source, "");  // basic rows carry no source
             // A depose time of -1 means the column was not read at this level; at the source
             // level the same version reports 0, the stored value.
             EXPECT_EQ(v.depose_time, -1);
         }},
        {2, VERSION_DETAIL_BASIC, [](const VERSION_INFO& v) { EXPECT_EQ(v.status, "Failure"); }},
        {6, VERSION_DETAIL_FULL, [](const VERSION_INFO& v) { EXPECT_EQ(v.status, "Failure"); }},  // even the newest
        {5, VERSION_DETAIL_BASIC,
         [](const VERSION_INFO& v) {
             // At the basic level the 64-bit fields and the two flags come back, while the text
             // columns for missing sources, source, suspend history and checksum stay empty.
             EXPECT_EQ(v.timestamp, kAfter2038);
             EXPECT_EQ(v.diff_size, 5000000000);
             EXPECT_EQ(v.statistics, "{\"x\":1}");
             EXPECT_TRUE(v.locked);
             EXPECT_TRUE(v.has_suspend_dup);
             EXPECT_EQ(v.missing_src, "");
             EXPECT_EQ(v.source, "");
             EXPECT_EQ(v.suspend_history, "");
             EXPECT_EQ(v.enc_cksum, "");
             EXPECT_EQ(v.depose_time, -1);
         }},
        {5, VERSION_DETAIL_SOURCE,
         [](const VERSION_INFO& v) {
             EXPECT_TRUE(v.locked);
             EXPECT_TRUE(v.has_suspend_dup);
             // At the source level missing_src holds the single letter T instead of the stored
             // list; only the full level returns the list itself, as the next case checks.
             EXPECT_EQ(v.missing_src, "T");
             EXPECT_EQ(v.source, "host-b");
             EXPECT_EQ(v.suspend_history, "3,4");
             EXPECT_EQ(v.enc_cksum, std::string("\x00\x01\xff", 3));
             EXPECT_EQ(v.depose_time, 77);
         }},
        {5, VERSION_DETAIL_FULL,
         [](const VERSION_INFO& v) {
             EXPECT_EQ(v.missing_src, "/photo/x,/photo/y");
             EXPECT_EQ(v.source, "host-b");
             EXPECT_EQ(v.depose_time, 77);
         }},
        {1, VERSION_DETAIL_SOURCE,
         [](const VERSION_INFO& v) {
             // Version 1 has no missing sources, so missing_src is empty rather than T even at the
             // source level.
             EXPECT_EQ(v.missing_src, "");
             EXPECT_EQ(v.source, "host-a");
             EXPECT_FALSE(v.locked);
             EXPECT_EQ(v.depose_time, 0);  // the column is there and holds 0
         }},
    };
    for (const Case& c : cases) {
        // Several cases share a version id, so the trace names both the id and the detail level of
        // a failing case.
        SCOPED_TRACE("version " + std::to_string(c.id) + " detail " + std::to_string(c.detail));
        VERSION_INFO info;
        // err starts as GENERAL so the next check proves the call wrote NONE into it on success.
        Err err = ImgTarget::TARGET_ERR_GENERAL;
        ASSERT_EQ(target.VersionInfoGet(c.id, c.detail, info, err), 0);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
        c.check(info);
    }
}

TEST_F(TargetQueryTest, OldestSchemaSelectsOnlyTheBasicColumns)
{
    TargetLayout t = sampleTarget();
    // The oldest column set has no columns for the flags, missing sources, suspend history,
    // checksum or depose time, so the loop clears those values to match what it can store.
    t.versionColumns = VersionColumns::oldest();
    for (VersionLayout& v : t.versions) {
        v.locked = v.hasSuspendDup = false;
        v.missingSrc.clear();
        v.suspendHistory.clear();
        v.encCksum.clear();
        v.deposeTime = 0;
    }
    load(t);
    for (VersionDetailType detail : {VERSION_DETAIL_BASIC, VERSION_DETAIL_SOURCE, VERSION_DETAIL_FULL}) {
        SCOPED_TRACE(detail);
        VERSION_INFO info;
        Err err;
        ASSERT_EQ(target.VersionInfoGet(5, detail, info, err), 0);
        EXPECT_EQ(info.name, "rich");
        EXPECT_FALSE(info.locked);
        EXPECT_FALSE(info.has_suspend_dup);
        EXPECT_EQ(info.missing_src, "");
        // With the column absent, depose_time is -1 at every level, unlike the 0 read back when
        // the column exists.
        EXPECT_EQ(info.depose_time, -1);
        // Source is still read at the source and full levels, so it is among the oldest columns
        // and only the basic level leaves it out.
        EXPECT_EQ(info.source, detail == VERSION_DETAIL_BASIC ? "" : "host-b");
    }
}

TEST_F(TargetQueryTest, MissingVersionsAndBadDetailTypes)
{
    load(sampleTarget());
    LogTail log;
    VERSION_INFO info;
    Err err = ImgTarget::TARGET_ERR_NONE;
    // Version 3 does not exist: the call returns -1 with NOT_FOUND and writes no log line.
    EXPECT_EQ(target.VersionInfoGet(3, info, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NOT_FOUND);
    EXPECT_EQ(log.mine(), "");

    // A detail value outside the three levels used above fails with GENERAL rather than NOT_FOUND.
    EXPECT_EQ(target.VersionInfoGet(1, static_cast<VersionDetailType>(3), info, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);

    std::string source = "kept";
    // On failure SourceGet logs the version and a code and leaves the output string as it was.
    EXPECT_EQ(target.SourceGet(3, source, err), -1);
    EXPECT_EQ(source, "kept");
    EXPECT_TRUE(log.has("Error: source query for version 3 failed 101"));
    ASSERT_EQ(target.SourceGet(2, source, err), 0);  // empty source: left as it was
    EXPECT_EQ(source, "kept");
    ASSERT_EQ(target.SourceGet(1, source, err), 0);
    EXPECT_EQ(source, "host-a");
    // The error code set by the failed call above is overwritten with NONE by the successful
    // reads.
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
}

TEST_F(TargetQueryTest, SummarySequenceTagsAndPreviousComplete)
{
    load(sampleTarget());
    VERSION_SUMMARY summary;
    Err err;
    ASSERT_EQ(target.VersionSummaryGet(summary, err), 0);
    // The four versions give a count of 4; oldest and newest are the lowest and highest
    // timestamps, so newest is version 5's 2100 time even though version 6 has the higher id and
    // an earlier time.
    EXPECT_EQ(summary.count, 4);
    EXPECT_EQ(summary.oldest, 1600000000);
    EXPECT_EQ(summary.newest, kAfter2038);
    EXPECT_EQ(target.VersionSeqGet(err), 42);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);

    std::string magic;
    long long threshold = 0;
    // The tag info comes from version 5, although version 6 has a higher id, and the threshold
    // needs 64 bits.
    ASSERT_EQ(target.getLastTagDbInfo(magic, threshold), 0);
    EXPECT_EQ(magic, std::string("m\0g", 3));
    EXPECT_EQ(threshold, 6000000000);

    // The Complete versions are 1 and 5; the Incomplete versions 2 and 6 are passed over.
    int id = 0;
    ASSERT_EQ(target.PrevCompleteVersionIDGetFromVersionInfo(id), 0);
    EXPECT_EQ(id, 1);  // by time: version 5 is the newest complete one

    bool flag = true;
    EXPECT_EQ(target.IsBackingUp(flag), 0);
    EXPECT_TRUE(flag);
    // Unlike IsBackingUp, IsVersionDeleting fails on this restore-only target.
    EXPECT_EQ(target.IsVersionDeleting(flag), -1);
}

TEST_F(TargetQueryTest, EmptyCatalogueAndOneCompleteVersion)
{
    TargetLayout t;
    load(t);
    Err err;
    // With no versions the sequence reads as 0 and the summary count as 0, without an error.
    EXPECT_EQ(target.VersionSeqGet(err), 0);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
    VERSION_SUMMARY summary;
    ASSERT_EQ(target.VersionSummaryGet(summary, err), 0);
    EXPECT_EQ(summary.count, 0);
    // The out values start non-empty so the checks show that getLastTagDbInfo resets them to empty
    // and 0 when no version has tag data.
    std::string magic = "x";
    long long threshold = 9;
    ASSERT_EQ(target.getLastTagDbInfo(magic, threshold), 0);
    EXPECT_EQ(magic, "");
    EXPECT_EQ(threshold, 0);

    TargetLayout one;
    one.id = "one";
    one.versions = {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Suspend", 200)};
    // A second ImgTarget is loaded from the same repo under a new id, since the fixture's target
    // is already bound to target1.
    ImgTarget other;
    ImageWriter(repo).writeTarget(one);
    ASSERT_EQ(other.Load(repo, "one", true), 0);
    int id = 0;
    ASSERT_EQ(other.PrevCompleteVersionIDGetFromVersionInfo(id), 0);
    // The only Complete version is the newest one, and the Suspend version does not count, so
    // there is no earlier Complete version and the id is -1.
    EXPECT_EQ(id, -1);

    TargetLayout noTags;
    noTags.id = "notags";
    noTags.versionColumns.tagDb = false;
    ImageWriter(repo).writeTarget(noTags);
    ASSERT_EQ(other.Load(repo, "notags", true), 0);
    // Without the tag columns the call fails with -1 instead of returning empty values.
    EXPECT_EQ(other.getLastTagDbInfo(magic, threshold), -1);
}

TEST_F(TargetQueryTest, TargetFields)
{
    TargetLayout t;
    t.info.apps = "app1,app2";
    t.info.option = "{\"o\":1}";
    t.info.status = "backing-up";
    t.info.pcmd = "/bin/backup --run";
    t.info.savePcmd = "/bin/save";
    t.info.fileChunkIndexSize = "4096";
    t.info.ovreeabkp = true;
    t.info.authUser = 5000000000;
    t.info.pid = 321;
    t.info.savePid = 654;
    t.info.privilege = std::string("p\0q", 3);
    load(t);

    std::string text;
    ASSERT_EQ(target.NameGet(text), 0);
    // The name comes from the layout's defaults, since this test does not set it.
    EXPECT_EQ(text, "task1");
    ASSERT_EQ(target.AppGet(text), 0);
    EXPECT_EQ(text, "app1,app2");
    Err err = ImgTarget::TARGET_ERR_GENERAL;
    ASSERT_EQ(target.OptionGet(text, err), 0);
    EXPECT_EQ(text, "{\"o\":1}");
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
    ASSERT_EQ(target.PcmdGet(text), 0);
    EXPECT_EQ(text, "/bin/backup --run");
    ASSERT_EQ(target.FileChunkIndexSizeGet(text), 0);
    EXPECT_EQ(text, "4096");
    bool eabkp = false;
    ASSERT_EQ(target.EabkpGet(eabkp), 0);
    EXPECT_TRUE(eabkp);
    int pid = 0;
    ASSERT_EQ(target.PidGet(pid), 0);
    EXPECT_EQ(pid, 321);
    std::string savePcmd;
    ASSERT_EQ(target.SavePointProcessInfoGet(pid, savePcmd), 0);
    EXPECT_EQ(pid, 654);
    EXPECT_EQ(savePcmd, "/bin/save");
    long long authUser = 0;
    // TargetInfoGet writes through a pointer whose type must suit the field: auth_user is above 32
    // bits and needs a long long.
    ASSERT_EQ(target.TargetInfoGet("auth_user", &authUser, err), 0);
    EXPECT_EQ(authUser, 5000000000);
    // The privilege value keeps its inner zero byte when read as a string.
    ASSERT_EQ(target.TargetInfoGet("privilege", &text, err), 0);
    EXPECT_EQ(text, std::string("p\0q", 3));
    ImgTargetStatus status = TARGET_STATUS_UNKNOWN;
    ASSERT_EQ(target.StatusGet(status, err), 0);
    EXPECT_EQ(status, TARGET_STATUS_BACKING_UP);
    EXPECT_EQ(target.TargetIDGet(), "target1");
}

TEST_F(TargetQueryTest, BadFieldsNullsAndARemovedRow)
{
    TargetLayout t;
    // These columns are stored as NULL; the reads below turn them into empty strings, replacing
    // the preset "x".
    t.info.nullColumns = {"apps", "status", "privilege"};
    load(t);
    Err err;
    std::string text = "x";
    ASSERT_EQ(target.AppGet(text), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(target.TargetInfoGet("privilege", &text, err), 0);
    EXPECT_EQ(text, "");
    ImgTargetStatus status = TARGET_STATUS_UNKNOWN;
    ASSERT_EQ(target.StatusGet(status, err), 0);
    EXPECT_EQ(status, TARGET_STATUS_READY);  // an empty status reads as ready

    struct Case {
        const char* field;
        const char* logLine;
    };
    // An unknown column reaches sqlite and fails at prepare; rowid, names carrying SQL text, a
    // comma list and an empty name are refused with the invalid-field line instead.
    const Case cases[] = {
        {"no_such_column", "Error: sqlite3_prepare_v2 error (no such column: no_such_column)"},
        {"rowid", "Error: invalid query field rowid"},
        {"name FROM target_info; --", "Error: invalid query field name FROM target_info; --"},
        {"name,status", "Error: invalid query field name,status"},
        {"", "Error: invalid query field "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        LogTail log;
        std::string out = "untouched";
        err = ImgTarget::TARGET_ERR_NONE;
        EXPECT_EQ(target.TargetInfoGet(c.field, &out, err), -1);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
        // A refused field leaves the output value unchanged.
        EXPECT_EQ(out, "untouched");
        EXPECT_TRUE(log.has(c.logLine)) << log.mine();
    }
    LogTail log;
    EXPECT_EQ(target.TargetInfoGet("name", nullptr, err), -1);
    EXPECT_TRUE(log.has("Error: the value of TargetInfoGet is NULL"));

    TargetLayout noRow;
    noRow.id = "norow";
    // The target_info table has no row: Load still succeeds, but name and status reads fail and
    // the status read reports NOT_FOUND and the removed-row line.
    noRow.info.hasRow = false;
    ImgTarget other;
    ImageWriter(repo).writeTarget(noRow);
    ASSERT_EQ(other.Load(repo, "norow", true), 0);
    EXPECT_EQ(other.NameGet(text), -1);
    ASSERT_EQ(other.StatusGet(status, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NOT_FOUND);
    EXPECT_TRUE(log.has("Error: target norow has been removed from target_info db"));
}

TEST_F(TargetQueryTest, GarbageDatabasesLoadButDoNotAnswer)
{
    TargetLayout t;
    t.targetDb = DbFile::Garbage;
    t.versionDb = DbFile::Garbage;
    // Both database files hold garbage, yet load succeeds; the failures only show up when the
    // name, a version or the sequence is queried.
    load(t);
    std::string name;
    EXPECT_EQ(target.NameGet(name), -1);
    VERSION_INFO info;
    Err err;
    EXPECT_EQ(target.VersionInfoGet(1, info, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_EQ(target.VersionSeqGet(err), -1);
}

TEST_F(TargetQueryTest, OwnerAndGroupOfTheTargetFolder)
{
    load(TargetLayout());
    // Changing the owner needs root; the ids are chosen only to differ from the test user's.
    ASSERT_EQ(lchown(root.c_str(), 65534, 65534), 0) << "tests run as root";
    unsigned int uid = 0;
    Err err = ImgTarget::TARGET_ERR_GENERAL;
    ASSERT_EQ(target.OwnerGet(uid, err), 0);
    EXPECT_EQ(uid, 65534u);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
    uid = 0;
    // owner_id is read from the target folder's owner, which is why it fails below once the folder
    // is renamed away.
    ASSERT_EQ(target.TargetInfoGet("owner_id", &uid, err), 0);
    EXPECT_EQ(uid, 65534u);
    unsigned int gid = 0;
    ASSERT_EQ(ImgTarget::OwnerGroupGet(repo, "target1", gid), 0);
    EXPECT_EQ(gid, 65534u);

    // The catalogue stays open while the folder goes away.
    ASSERT_EQ(rename(root.c_str(), (root + ".moved").c_str()), 0);
    LogTail log;
    EXPECT_EQ(target.TargetInfoGet("owner_id", &uid, err), -1);
    // On failure the uid is set to the all-ones unsigned value rather than left at its old value.
    EXPECT_EQ(uid, static_cast<unsigned int>(-1));
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NOT_FOUND);
    EXPECT_TRUE(log.has("Error: get target " + root + " owner id failed"));
    EXPECT_EQ(ImgTarget::OwnerGroupGet(repo, "target1", gid), -1);
    // A target id of ".." is refused by the static owner lookup.
    EXPECT_EQ(ImgTarget::OwnerGet(repo, "..", uid, err), -1);
}

TEST_F(TargetQueryTest, FilesALoadStillLacks)
{
    const std::string config = repo + "/cache/Config";
    makeDirs(config);
    // Only target_info.db exists; its content does not matter, only its presence.
    writeFileBytes(config + "/target_info.db", "x");
    // The preset entry "stale" is gone afterwards, so the call replaces the set instead of adding
    // to it.
    std::set<std::string> missing = {"stale"};
    ASSERT_EQ(ImgTarget::enumTargetLoadLackFile(repo, "cache", missing), 0);
    EXPECT_EQ(missing, (std::set<std::string>{config + "/version_info.db", config + "/target_ver.json"}));
    // An empty repo path or an empty folder name fails with -1.
    EXPECT_EQ(ImgTarget::enumTargetLoadLackFile("", "cache", missing), -1);
    EXPECT_EQ(ImgTarget::enumTargetLoadLackFile(repo, "", missing), -1);
}

TEST_F(TargetQueryTest, CloudRollBackTypeByStatus)
{
    struct Case {
        const char* status;
        int version;
        int result;
        bool complete;
        const char* logLine;
    };
    // Ready or empty status gives 3; backing-up gives 1, with complete true only for the Complete
    // version 1; occupy with a missing version and recover-vf-count with -1 give 1 and false;
    // compacting and unlink-save-point give 2; any other status gives 0 and logs its number.
    const Case cases[] = {
        {"ready", 1, 3, false, ""},
        {"", 1, 3, false, ""},
        {"backing-up", 1, 1, true, ""},
        {"backing-up", 2, 1, false, ""},   // reads as "Failure"
        {"occupy", 3, 1, false, ""},       // no such version
        {"recover-vf-count", -1, 1, false, ""},
        {"compacting", 1, 2, false, ""},
        {"unlink-save-point", 1, 2, false, ""},
        {"restoring", 1, 0, false, "Bug: current status(7) is invalid"},
        {"detect-bad", 1, 0, false, "Bug: current status(29) is invalid"},
        {"no-such-status", 1, 0, false, "Bug: current status(0) is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TargetLayout t;
        // Each case writes its own target, named t0, t1 and so on from its index, so loads never
        // reuse an earlier case's files.
        t.id = std::string("t") + std::to_string(&c - cases);
        t.info.status = c.status;
        t.versions = {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Incomplete", 200)};
        ImageWriter(repo).writeTarget(t);
        ImgTarget one;
        ASSERT_EQ(one.Load(repo, t.id, true), 0);
        LogTail log;
        // complete starts as the opposite of the expected value, so the check proves the call
        // wrote it.
        bool complete = !c.complete;
        EXPECT_EQ(one.getCloudBackupRollBackType(c.version, complete), c.result);
        EXPECT_EQ(complete, c.complete);
        if (*c.logLine) {
            EXPECT_TRUE(log.has(c.logLine)) << log.mine();
        }
    }
}

TEST_F(TargetQueryTest, SettersRefuse)
{
    load(sampleTarget());
    const std::string restoreOnly = "Error: target is loaded for RESTORE_ONLY";
    struct Case {
        const char* what;
        std::function<int(ImgTarget&)> call;
        bool logsRestoreOnly;
    };
    // err starts as BUSY; VersionLock refuses before it touches the error code, as the check after
    // the loop shows.
    Err err = ImgTarget::TARGET_ERR_BUSY;
    // The first six setters log the restore-only line; the others fail with -1 and write no log
    // line at all.
    const Case cases[] = {
        {"NameSet", [](ImgTarget& t) { return t.NameSet("n"); }, true},
        {"AppSet", [](ImgTarget& t) { return t.AppSet("a"); }, true},
        {"OptionSet", [](ImgTarget& t) { return t.OptionSet("o"); }, true},
        {"EabkpSet", [](ImgTarget& t) { return t.EabkpSet(true); }, true},
        {"VersionLock", [&err](ImgTarget& t) { return t.VersionLock(1, true, err); }, true},
        {"resetDeposeTimeOnLastVersion", [](ImgTarget& t) { return t.resetDeposeTimeOnLastVersion(); }, true},
        {"TargetInfoSet", [](ImgTarget& t) { return t.TargetInfoSet("name", "x"); }, false},
        {"StatusSet", [](ImgTarget& t) { return t.StatusSet(TARGET_STATUS_RESTORING); }, false},
        {"PidSet", [](ImgTarget& t) { return t.PidSet(1); }, false},
        {"PcmdSet", [](ImgTarget& t) { return t.PcmdSet("c"); }, false},
        {"FileChunkIndexSizeSet", [](ImgTarget& t) { return t.FileChunkIndexSizeSet("1"); }, false},
        {"SavePointProcessInfoSet", [](ImgTarget& t) { return t.SavePointProcessInfoSet(); }, false},
        {"SavePointProcessInfoClear", [](ImgTarget& t) { return t.SavePointProcessInfoClear(); }, false},
        {"IsSavePointProcessRunning", [](ImgTarget& t) { return t.IsSavePointProcessRunning(); }, false},
        {"getTargetDetectTime",
         [](ImgTarget&) {
             long long time = 0;
             // The static call uses a repo and target that do not exist here.
             return ImgTarget::getTargetDetectTime("r", "t", time);
         },
         false},
        {"waitSavePointProcess", [](ImgTarget& t) { return t.waitSavePointProcess(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        EXPECT_EQ(c.call(target), -1);
        if (c.logsRestoreOnly) {
            EXPECT_TRUE(log.has(restoreOnly)) << log.mine();
        } else {
            EXPECT_EQ(log.mine(), "");
        }
    }
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_BUSY);  // VersionLock leaves it

    // No mode check of its own: the read-only database refuses it.
    LogTail log;
    EXPECT_EQ(target.setSuspendDupOnLastVersion(), -1);
    EXPECT_TRUE(log.has("Error: failed to set suspend-dup-flag(attempt to write a readonly database)"));

    // A target not loaded restore-only refuses the same, without the mode's line.
    ImgTarget writing;
    // Passing false loads the same target without the restore-only mode, so its setters fail
    // without the mode's line.
    ASSERT_EQ(writing.Load(repo, "target1", false), 0);
    LogTail quiet;
    EXPECT_EQ(writing.NameSet("n"), -1);
    EXPECT_EQ(writing.EabkpSet(false), -1);
    EXPECT_EQ(quiet.mine(), "");
    EXPECT_EQ(writing.VersionLock(1, true, err), -1);
    // VersionLock gets as far as running its UPDATE, and the failed statement is logged.
    EXPECT_TRUE(quiet.has("Error: Execute [UPDATE version_info SET locked='1' WHERE id=1;]"));
    VERSION_INFO info;
    ASSERT_EQ(writing.VersionInfoGet(1, info, err), 0);
    // The failed lock left the stored row unlocked.
    EXPECT_FALSE(info.locked);
}

TEST_F(TargetQueryTest, UnloadedTargetsAnswerNothing)
{
    ImgTarget empty;
    LogTail log;
    EXPECT_EQ(empty.TargetIDGet(), "");
    // An unloaded target returns an empty id and logs that it is not loaded.
    EXPECT_TRUE(log.has("Error: the target is un-loaded"));
    std::string text;
    EXPECT_EQ(empty.PathGet(text), -1);
    Err err;
    EXPECT_EQ(empty.VersionSeqGet(err), -1);
    EXPECT_EQ(empty.NameSet("x"), -1);  // not loaded restore-only: no mode line
    int id = 0;
    // Like every other call here, this lookup fails with -1 on a target that was never loaded.
    EXPECT_EQ(empty.PrevCompleteVersionIDGetFromVersionInfo(id), -1);
}
