// The target manager utilities: the action table, the busy errors and states
// checked against the restore road's busy words and the broken states, a
// target's state on writer-made targets, the scan of a repository folder for
// target folders, index version acceptance and the key checks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/enc_info.h"
#include "manager_fixture.h"
#include "managers/tm_util.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/session/trg_busy.h"
#include "support/as_nobody.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using ManagerTest::RepoTest;

// Each row gives a manager action, the repository action code and target action code it translates
// to, and whether it writes. A 0 in either code column marks an action that translator rejects,
// and the rejection is logged as "unknown action". This covers actions 5, 6 and 8 as well as the
// out-of-range values -1, 9 and -7.
TEST(TmUtilTables, ActionTables)
{
    // repoAct and targetAct are the expected results of the two translators; write is the expected
    // isWriteAction result.
    struct Row {
        int action, repoAct, targetAct;
        bool write;
    };
    // Some rows translate on one side only, such as 6 (repo 0, target 4) and 8 (repo 2, target 0).
    // They must still log the unknown-action error once the other side fails.
    const std::vector<Row> rows = {
        {0, 1, 1, true},   {1, 3, 2, false}, {2, 5, 3, true},   {3, 7, 5, false}, {4, 9, 7, false},
        {5, 0, 0, false},  {6, 0, 4, true},  {7, 10, 8, true},  {8, 2, 0, true},  {-1, 0, 0, false},
        {9, 0, 0, false},  {-7, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("action " + std::to_string(r.action));
        // The negative and past-the-end values are cast to TM_ACT, so the translators meet values
        // outside the enumerators.
        const TM_ACT action = static_cast<TM_ACT>(r.action);
        // The tail is made before the three calls so that the log check below reads what they
        // wrote.
        LogTail tail;
        EXPECT_EQ(RepoActTransfer(action), r.repoAct);
        EXPECT_EQ(TargetActTransfer(action), r.targetAct);
        EXPECT_EQ(isWriteAction(action), r.write);
        // A log is expected when either translator falls back to 0. For example, action 6 gives
        // repo 0 and target 4, so unknown is true.
        const bool unknown = r.repoAct == 0 || r.targetAct == 0;
        EXPECT_EQ(tail.contains("Error: unknown action " + std::to_string(r.action)), unknown);
    }
}

namespace {

// The busy word the restore road gives a peer for a target state ("" for none).
std::string busyWordOf(ImgTargetStatus state)
{
    // A fresh info is used so that a state the mapping gives no word leaves the message empty.
    ImgErrInfo info;
    Protocol::mapToErrTrgBusyInfo(state, info);
    // The busy word travels in the unknown_message field of the error info.
    return info.unknown_message();
}

}  // namespace

// A state's busy error names the operation the restore road names with its
// busy word, except in the four states listed; the states a manager calls
// busy are the ones with a busy error.
TEST(TmUtilTables, BusyErrorsFollowTheBusyWords)
{
    // One error per operation. The words are the protocol's; the codes the user's.
    const std::map<std::string, ErrorCode> errorOfWord = {
        {"backup", ERR_TARGET_BUSY_BACKUP},   {"delete_version", ERR_TARGET_BUSY_UNLINK},
        {"restore", ERR_TARGET_BUSY_RESTORE}, {"delete_target", ERR_TARGET_BUSY_DELETE},
        {"delete_repo", ERR_REPO_BUSY},       {"rollback", ERR_TARGET_BUSY_ROLLBACK},
        {"upgrade", ERR_TARGET_BUSY_BACKUP},
    };
    // The loop starts one value before the enum and ends one past TARGET_STATUS_END, so
    // out-of-range states also pass through the rules below.
    for (int value = -1; value <= TARGET_STATUS_END + 1; ++value) {
        SCOPED_TRACE("state " + std::to_string(value));
        const ImgTargetStatus state = static_cast<ImgTargetStatus>(value);
        // The peer's view of the state and the user's view are taken side by side and compared.
        const std::string word = busyWordOf(state);
        const ErrorCode busy = getTargetBusyError(state);
        // This is the one state whose word and error name different operations.
        if (state == TARGET_STATUS_UNLINK_ROLLING_BACK) {
            // Rolling an unlink back: a peer sees the unlink, the user the rollback.
            EXPECT_EQ(word, "delete_version");
            EXPECT_EQ(busy, ERR_TARGET_BUSY_ROLLBACK);
        } else if (state == TARGET_STATUS_RESTORE_DONE || state == TARGET_STATUS_NEED_UPGRADE ||
                   state == TARGET_STATUS_RECOVER_VF_COUNT) {
            // Busy for a peer, but nothing the user waits for.
            EXPECT_FALSE(word.empty());
            // These three states keep ERR_GENERAL even though their busy word is not empty.
            EXPECT_EQ(busy, ERR_GENERAL);
        } else if (word.empty()) {
            // A state with no busy word must have no busy error.
            EXPECT_EQ(busy, ERR_GENERAL);
        } else {
            // The ASSERT ends the test on a word outside the table before at() could throw.
            ASSERT_EQ(errorOfWord.count(word), 1u) << word;
            // Two words share one error. "upgrade" maps to ERR_TARGET_BUSY_BACKUP, the same error
            // as "backup".
            EXPECT_EQ(busy, errorOfWord.at(word)) << word;
        }
    }
}

// The manager's state of an engine state: the coarse form tells ready, busy,
// broken and detecting apart (broken as isBadTarget says); the detailed form
// splits busy into backup, unlink and other; the resumable flag turns the
// coarse ready and busy states, and the detailed ready state, into RESUMABLE.
TEST(TmUtilTables, ManagerStatesOfEngineStates)
{
    // This loop walks the same range as the busy-word test, including the two out-of-range
    // neighbours.
    for (int value = -1; value <= TARGET_STATUS_END + 1; ++value) {
        SCOPED_TRACE("state " + std::to_string(value));
        const ImgTargetStatus state = static_cast<ImgTargetStatus>(value);
        // The second argument asks for the detailed form and the third applies the resumable flag.
        // Here both are off.
        const TargetStatus coarse = transTMTargetStatus(state, false, false);
        const TargetStatus detailed = transTMTargetStatus(state, true, false);
        // Only states from READY to RECOVER in enum order have a manager state. Everything else,
        // including states after RECOVER, reads as NULL.
        const bool inRange = value >= TARGET_STATUS_READY && value <= TARGET_STATUS_RECOVER;

        // Any in-range state the checks below do not pick out is BUSY. DETECT_BAD is tested before
        // isBadTarget, so it reads as DETECTING however isBadTarget judges it.
        TargetStatus expected = TARGET_STATUS_BUSY;
        if (!inRange) {
            expected = TARGET_STATUS_NULL;
        } else if (state == TARGET_STATUS_READY) {
            expected = TARGET_STATUS_NORMAL;
        } else if (state == TARGET_STATUS_DETECT_BAD) {
            expected = TARGET_STATUS_DETECTING;
        } else if (isBadTarget(state)) {
            expected = TARGET_STATUS_BROKEN;
        }
        EXPECT_EQ(coarse, expected);
        // The resumable flag replaces only NORMAL and BUSY. BROKEN, DETECTING and NULL pass
        // through unchanged.
        const bool resumable = coarse == TARGET_STATUS_NORMAL || coarse == TARGET_STATUS_BUSY;
        EXPECT_EQ(transTMTargetStatus(state, false, true), resumable ? TARGET_STATUS_RESUMABLE : coarse);

        // Among busy states, the detailed form must agree with the error the user is given.
        if (coarse == TARGET_STATUS_BUSY) {
            // Unlink exactly where the user is told of an unlink; backup only
            // where the user is told of a backup.
            EXPECT_EQ(detailed == TARGET_STATUS_UNLINK, getTargetBusyError(state) == ERR_TARGET_BUSY_UNLINK);
            // This is one-way only. A BACKUP detail implies the backup error, but the upgrade
            // states checked at the end share that error and still read BUSY_OTHER.
            if (detailed == TARGET_STATUS_BACKUP) {
                EXPECT_EQ(getTargetBusyError(state), ERR_TARGET_BUSY_BACKUP);
            } else if (detailed != TARGET_STATUS_UNLINK) {
                EXPECT_EQ(detailed, TARGET_STATUS_BUSY_OTHER);
            }
        } else if (state == TARGET_STATUS_MARK_BAD || state == TARGET_STATUS_RECOVER) {
            // Broken, but in the hands of an operation.
            EXPECT_EQ(detailed, TARGET_STATUS_BUSY_OTHER);
        } else {
            // Every remaining state keeps its coarse value in detail: NORMAL, DETECTING, BROKEN or
            // NULL.
            EXPECT_EQ(detailed, coarse);
        }
        // With both flags on, only READY becomes RESUMABLE. A busy state keeps its detailed value
        // here, unlike in the coarse form.
        EXPECT_EQ(transTMTargetStatus(state, true, true),
                  state == TARGET_STATUS_READY ? TARGET_STATUS_RESUMABLE : detailed);
        // This is the converse of the busy-word test: a state the manager does not call busy has
        // no busy error.
        if (coarse != TARGET_STATUS_BUSY) {
            EXPECT_EQ(getTargetBusyError(state), ERR_GENERAL);
        }
    }
    // A backup and its save points are a backup in detail; an upgrade is not.
    for (ImgTargetStatus backup : {TARGET_STATUS_BACKING_UP, TARGET_STATUS_BACKUP_SAVE_POINT,
                                   TARGET_STATUS_RESUME_SAVE_POINT}) {
        // All three states must read as BACKUP in detail, not BUSY_OTHER.
        EXPECT_EQ(transTMTargetStatus(backup, true, false), TARGET_STATUS_BACKUP) << backup;
    }
    // An upgrade state whose error is the backup error is still a busy state of another kind in
    // detail.
    for (int value = TARGET_STATUS_UNKNOWN; value <= TARGET_STATUS_END; ++value) {
        const ImgTargetStatus state = static_cast<ImgTargetStatus>(value);
        if (busyWordOf(state) == "upgrade" && getTargetBusyError(state) != ERR_GENERAL) {
            EXPECT_EQ(transTMTargetStatus(state, true, false), TARGET_STATUS_BUSY_OTHER) << value;
        }
    }
}

TEST(TmUtilTables, StatusByErrorAndOnlineWaiting)
{
    // Only these two errors map to a status. Every other error gives -1.
    EXPECT_EQ(getStatusByError(ERR_TARGET_BUSY_CHECKING), 2);
    EXPECT_EQ(getStatusByError(ERR_TARGET_BROKEN), 6);
    for (ErrorCode other : {ERR_NONE, ERR_GENERAL, ERR_TARGET_NOT_EXIST, ERR_DEST_OFFLINE}) {
        EXPECT_EQ(getStatusByError(other), -1) << other;
    }
    // Across -1 to 9, exactly the four listed statuses count as online waiting.
    for (int status = -1; status <= 9; ++status) {
        const bool waiting = status == 1 || status == 4 || status == 5 || status == 7;
        EXPECT_EQ(isOnlineWaiting(status), waiting) << status;
    }
}

// Each case writes a target whose stored status is the given text. The index version is 0.9.3, and
// the three parts are read back on success.
TEST_F(RepoTest, TargetStateOfWriterMadeTargets)
{
    struct Case {
        const char* name;
        std::string status;
        std::vector<VersionLayout> versions;
        bool ok;
        int expected;
    };
    // A ready target whose newest version is suspended reads RESUMABLE. An unrecognised status
    // text makes the call fail with NULL.
    const std::vector<Case> cases = {
        {"ready", "ready", {VersionLayout::make(1, "Complete", 100)}, true, TARGET_STATUS_NORMAL},
        {"ready, newest version suspended", "ready",
         {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Suspend", 200)}, true,
         TARGET_STATUS_RESUMABLE},
        {"backing up", "backing-up", {VersionLayout::make(1, "Complete", 100)}, true, TARGET_STATUS_BUSY},
        {"damaged", "bad-vf-count", {VersionLayout::make(1, "Complete", 100)}, true, TARGET_STATUS_BROKEN},
        {"detecting", "detect-bad", {VersionLayout::make(1, "Complete", 100)}, true, TARGET_STATUS_DETECTING},
        {"unknown text", "no-such-status", {VersionLayout::make(1, "Complete", 100)}, false, TARGET_STATUS_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetLayout t;
        // Each case gets its own id from its position in the vector, so the third case is "t_2"
        // and no case overwrites another.
        t.id = std::string("t_") + std::to_string(&c - &cases[0]);
        t.info.status = c.status;
        t.versions = c.versions;
        t.indexVersion = VersionFileLayout::of(0, 9, 3);
        write(t);
        // The preset of BUSY_OTHER shows that the call writes the status, including NULL on
        // failure.
        TargetStatus status = TARGET_STATUS_BUSY_OTHER;
        TargetIndexVer ver;
        // The error is cleared so that the ERR_GENERAL expected on failure can only come from this
        // call.
        setError(ERR_NONE);
        LogTail tail;
        EXPECT_EQ(getTMTargetStatus(repo, t.id, status, ver), c.ok);
        EXPECT_EQ(status, c.expected);
        if (c.ok) {
            EXPECT_EQ(ver.major, 0);
            EXPECT_EQ(ver.minor, 9);
            EXPECT_EQ(ver.subMinor, 3);
        } else {
            EXPECT_EQ(getError(), ERR_GENERAL);
            // An unknown status text is logged as a BUG naming TARGET_STATUS_NULL.
            EXPECT_TRUE(tail.contains("BUG: TARGET_STATUS_NULL"));
        }
    }
}

TEST_F(RepoTest, TargetStateFailures)
{
    // A default layout is written under the id target1, which the calls below use.
    TargetLayout t;
    t.indexVersion = VersionFileLayout::missing();
    write(t);
    TargetStatus status = TARGET_STATUS_NULL;
    TargetIndexVer ver;
    // Major is preset to 7 so that the reset to 0 can be seen.
    ver.major = 7;
    ASSERT_TRUE(getTMTargetStatus(repo, "target1", status, ver));
    EXPECT_EQ(ver.major, 0);  // a missing index version file reads 0.0.0

    LogTail tail;
    // The log prints both parameters in brackets. The empty repository shows as "[]".
    EXPECT_FALSE(getTMTargetStatus("", "target1", status, ver));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Invalid parameters[][target1]"));
    // An empty target id is refused the same way as an empty repository.
    EXPECT_FALSE(getTMTargetStatus(repo, "", status, ver));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    // A target folder that is not there is reported as not existing, and the log says the load
    // failed.
    EXPECT_FALSE(getTMTargetStatus(repo, "absent", status, ver));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);
    EXPECT_TRUE(tail.contains("Error: load target failed"));
}

// A load that finds no target reports ERR_TARGET_NOT_EXIST. A target whose format version 1.0.0 is
// refused reports ERR_GENERAL instead.
TEST_F(RepoTest, LoadTargetTurnsEngineFailuresIntoErrors)
{
    TargetLayout good;
    write(good);
    TargetLayout future;
    future.id = "future";
    future.dbVersion = VersionFileLayout::of(1, 0, 0);
    write(future);

    ImgTarget target;
    EXPECT_TRUE(loadImgTarget(repo, "target1", target, true));

    LogTail tail;
    ImgTarget missing;
    EXPECT_FALSE(loadImgTarget(repo, "absent", missing, true));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);
    // The failure log names the target as repository:id.
    EXPECT_TRUE(tail.contains("Error: load target [" + repo + ":absent] failed"));

    ImgTarget refused;
    EXPECT_FALSE(loadImgTarget(repo, "future", refused, true));
    EXPECT_EQ(getError(), ERR_GENERAL);
}

// With filtering on, the scan lists only real target folders. It skips names starting with "." or
// "@", a folder with no information store, a plain file and a symbolic link, and it appends to the
// caller's list without clearing it.
TEST_F(RepoTest, ListDirectoryFindsOnlyUsableTargetFolders)
{
    for (const char* id : {"b_target", "A_target", "a_target"}) {
        TargetLayout t;
        t.id = id;
        write(t);
    }
    TargetLayout hidden;
    hidden.id = ".hidden";
    write(hidden);
    TargetLayout at;
    at.id = "@internal";
    write(at);
    TargetLayout noInfo;
    noInfo.id = "no_info";
    noInfo.bkpInfo.present = false;
    write(noInfo);
    writeFileBytes(repo + "/plain_file", "x");
    // The relative link resolves to a_target, a usable folder, yet the filtered scan still leaves
    // it out.
    ASSERT_EQ(symlink("a_target", (repo + "/link_target").c_str()), 0);

    // "kept" is already in the list before the call, to show the scan appends rather than
    // replaces.
    std::list<std::string> names{"kept"};
    ASSERT_TRUE(listDirectory(repo, true, 0, false, names));
    // Directory order is not defined, so the list is sorted first. The byte order puts "A_target"
    // before "a_target".
    names.sort();
    EXPECT_EQ(names, (std::list<std::string>{"A_target", "a_target", "b_target", "kept"}));

    std::list<std::string> all;
    // Without filtering, every entry is returned, including the hidden, "@", info-less, file and
    // link names.
    ASSERT_TRUE(listDirectory(repo, false, 0, false, all));
    all.sort();
    EXPECT_EQ(all, (std::list<std::string>{".hidden", "@internal", "A_target", "a_target", "b_target",
                                           "link_target", "no_info", "plain_file"}));

    LogTail tail;
    std::list<std::string> none;
    // A missing folder is a missing repository, and the log names the path given to opendir.
    EXPECT_FALSE(listDirectory(repo + "/absent", true, 0, false, none));
    EXPECT_EQ(getError(), ERR_REPO_NOT_EXIST);
    EXPECT_TRUE(tail.contains("Error: opendir[" + repo + "/absent]"));
    // A path that is a plain file fails with ERR_GENERAL. After both failures the list is still
    // empty.
    EXPECT_FALSE(listDirectory(repo + "/plain_file", true, 0, false, none));
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_TRUE(none.empty());
}

TEST_F(RepoTest, ListDirectoryAsAPlainUser)
{
    TargetLayout t;
    write(t);
    TargetLayout unreadable;
    unreadable.id = "unreadable";
    // write returns the target's folder, which the permission change below uses.
    const std::string folder = write(unreadable);
    openScratchToAll();
    // Mode 0600 leaves the unreadable target's information store to its owner alone, so the nobody
    // user cannot read it.
    ASSERT_EQ(chmod((folder + "/ovrebkpinfo.db").c_str(), 0600), 0);

    // The repository is readable, but only target1's information store is.
    const std::string result = runAsNobody([&]() -> std::string {
        std::list<std::string> names;
        // kNobodyUid is the user passed to the scan. The target the user cannot read is dropped
        // silently, and the listing still succeeds.
        if (!listDirectory(repo, true, kNobodyUid, false, names)) {
            return "listing failed";
        }
        if (names != std::list<std::string>{"target1"}) {
            return "listed " + std::to_string(names.size()) + " names";
        }
        return std::string();
    });
    EXPECT_EQ(result, "");

    // Mode 0700 on the repository folder itself shuts the nobody user out of the whole scan.
    ASSERT_EQ(chmod(repo.c_str(), 0700), 0);
    const std::string denied = runAsNobody([&]() -> std::string {
        std::list<std::string> names;
        if (listDirectory(repo, true, kNobodyUid, false, names)) {
            return "listing succeeded";
        }
        // A repository the user may not open is reported as ERR_REPO_PERMISSION, not as missing.
        return getError() == ERR_REPO_PERMISSION ? std::string() : "error " + std::to_string(getError());
    });
    EXPECT_EQ(denied, "");
}

// compareStrTargetId acts as a strict less-than on targetId by bytes. Upper case comes before
// lower case, a prefix before a longer id, and the empty id first. A byte above 0x7F sorts after
// 'Z', so bytes compare unsigned.
TEST(TmUtilTables, CompareTargetIdsByBytes)
{
    TargetProperty a, b;
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"A", "a"}, {"a", "ab"}, {"", "a"}, {"t1", "t2"}, {"Z", "\xC3\xA9"}};
    for (const auto& p : ordered) {
        a.targetId = p.first;
        b.targetId = p.second;
        // Both directions are checked, so a comparison that returns true for both orders fails the
        // test.
        EXPECT_TRUE(compareStrTargetId(a, b)) << p.first << " < " << p.second;
        EXPECT_FALSE(compareStrTargetId(b, a)) << p.second << " < " << p.first;
    }
    // Equal ids compare false, as the strict ordering std::list::sort and std::sort rely on
    // requires.
    a.targetId = b.targetId = "same";
    EXPECT_FALSE(compareStrTargetId(a, b));
}

// A missing file and any 0.9 or lower version pass. 0.9.5 passes too, so sub_minor does not gate.
// Minor 10 is refused as incompatible, reported as old when newerAsOld is set, and accepted when
// allowNewer is set. Major 1 is refused even with allowNewer.
TEST_F(RepoTest, IndexVersionAcceptance)
{
    // The folder must exist before the file can be written into it.
    makeDirs(repo);
    const std::string file = repo + "/index_ver.json";
    struct Case {
        const char* text;  // null: no file
        bool allowNewer, newerAsOld, ok;
        int error;
    };
    const std::vector<Case> cases = {
        {nullptr, false, false, true, 0},
        {"{\"major\":0,\"minor\":5,\"sub_minor\":2}", false, false, true, 0},
        {"{\"major\":0,\"minor\":9,\"sub_minor\":0}", false, false, true, 0},
        {"{\"major\":0,\"minor\":9,\"sub_minor\":5}", false, false, true, 0},
        {"{\"major\":0,\"minor\":10,\"sub_minor\":0}", false, false, false, ERR_VERSION_INCOMPATIBLE},
        {"{\"major\":0,\"minor\":10,\"sub_minor\":0}", false, true, false, ERR_VERSION_OLD},
        {"{\"major\":0,\"minor\":10,\"sub_minor\":0}", true, false, true, 0},
        {"{\"major\":1,\"minor\":0,\"sub_minor\":0}", true, false, false, ERR_VERSION_INCOMPATIBLE},
        {"not json", false, false, false, ERR_VERSION_OLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        // The file is removed before every case so that the missing-file case starts with no file.
        // For an absent file the unlink simply fails.
        unlink(file.c_str());
        if (c.text) {
            writeFileBytes(file, c.text);
        }
        // The error is cleared so that the cases expecting 0 prove the check left it alone.
        setError(ERR_NONE);
        // Text that does not parse is reported as ERR_VERSION_OLD rather than as incompatible.
        EXPECT_EQ(isValidVer(file, c.allowNewer, c.newerAsOld), c.ok);
        EXPECT_EQ(getError(), c.error);
    }
}

TEST_F(RepoTest, PasswordAndPrivateKeyChecks)
{
    // Both key wraps must accept the target's own password and private key and reject a wrong
    // password.
    for (KeyWrap wrap : {KeyWrap::Rsa, KeyWrap::Ecc}) {
        SCOPED_TRACE(wrap == KeyWrap::Rsa ? "rsa" : "ecc");
        TargetLayout t;
        t.id = wrap == KeyWrap::Rsa ? "rsa" : "ecc";
        t.encrypted = true;
        t.encryption.wrap = wrap;
        t.versions = {VersionLayout::make(1, "Complete", 100)};
        const std::string folder = write(t);
        const std::string config = folder + "/Config";
        // The writer's keys for this layout supply the private key checked below.
        const TargetKeys keys = ImageWriter::targetKeys(t);

        EncInfo right;
        // The result is three-valued: 1 for a match, 0 for a wrong password with
        // ERR_PASSWORD_INVALID, and -1 when the check cannot run.
        EXPECT_EQ(verifyPasswordByTarget(t.uniKey, config, t.password, right), 1);
        // The error is cleared so that ERR_PASSWORD_INVALID is seen to come from the wrong
        // password.
        setError(ERR_NONE);
        EncInfo wrong;
        EXPECT_EQ(verifyPasswordByTarget(t.uniKey, config, "not-the-password", wrong), 0);
        EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);

        EncInfo byKey;
        EXPECT_EQ(verifyPrivateKeyByTarget(config, keys.privateKey, byKey), 1);
    }

    // ERR_CANCEL is preset so the test can show that refusing empty input leaves the error
    // untouched.
    setError(ERR_CANCEL);
    LogTail tail;
    EncInfo info;
    // An empty password or an empty uniKey both give -1 and the same log line.
    EXPECT_EQ(verifyPasswordByTarget("uni", repo, "", info), -1);
    EXPECT_EQ(verifyPasswordByTarget("", repo, "pw", info), -1);
    EXPECT_TRUE(tail.contains("Empty password or unikey to verify"));
    EXPECT_EQ(verifyPrivateKeyByTarget(repo, "", info), -1);
    EXPECT_TRUE(tail.contains("Empty private key to verify"));
    EXPECT_EQ(getError(), ERR_CANCEL);  // untouched

    // A folder with no key store gives -1, and the log carries the access error.
    EXPECT_EQ(verifyPasswordByTarget("uni", repo + "/absent", "pw", info), -1);
    EXPECT_TRUE(tail.contains("Error: failed to access target encryption keys, error["));
}

// The key store is owned by root with mode 0600, so the nobody user cannot read it. The check must
// then give -1 with ERR_TARGET_PERMISSION.
TEST_F(RepoTest, UnreadableKeyFileIsTheTargetsPermission)
{
    TargetLayout t;
    t.encrypted = true;
    t.versions = {VersionLayout::make(1, "Complete", 100)};
    const std::string folder = write(t);
    openScratchToAll();
    // chown to uid 0 requires the test process to run as root.
    ASSERT_EQ(chown((folder + "/Config/encKeys").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((folder + "/Config/encKeys").c_str(), 0600), 0);
    const std::string result = runAsNobody([&]() -> std::string {
        EncInfo info;
        if (verifyPasswordByTarget(t.uniKey, folder + "/Config", t.password, info) != -1) {
            return "verified";
        }
        return getError() == ERR_TARGET_PERMISSION ? std::string() : "error " + std::to_string(getError());
    });
    EXPECT_EQ(result, "");
}
