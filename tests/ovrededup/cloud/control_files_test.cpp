// Control folders on real folders: the texts of control ids, the handle's
// paths and folders, the legacy and keep-alive readers, control-info and
// format names, the context a folder gives, and the local image probes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using TestSupport::LogTail;
using TestSupport::makeDirs;
using TestSupport::TempDir;
using TestSupport::writeFileBytes;

namespace {

// Exercises Control's handling of local control folders inside temporary repositories, using the
// target id kTarget throughout. The tests cover the text form of ControlID and its parsing, and
// the paths under <repo>/<target>/Control/@writer. They cover the single-value legacy files
// (stage, status, sequence_id, actioning_version, keepalive_error_report) and the names that
// encode a ControlInfo (.cinfo) or ControlFormat (.cformat). They also cover picking a context
// from a folder's names, cleaning a folder, comparing local and cloud sequence ids, and
// isCloudImageInLocal. The LocalControl fixture inits a writer Control over a fresh repository,
// and put writes one file into the writer folder, so each test shapes the folder before calling
// the reader it checks. LogTail checks the logged text, and many cases check that an output is
// left untouched when it is refused.
const char kTarget[] = "trg1";

// This builds a writer id with no version and an empty uuid. A Result's operator! is true on
// failure, so EXPECT_FALSE(!...) asserts success.
Control::ControlID writerId()
{
    Control::ControlID id;
    EXPECT_FALSE(!id.set(Control::CONTROL_TYPE_WRITER, -1, ""));
    return id;
}

// A writer handle for local reads of a target below a fresh repository.
class LocalControl : public ::testing::Test {
protected:
    // init binds the control to the repository, target and writer id without creating the target
    // folder; PathsEnumerationAndFolders relies on that folder being absent at first.
    void SetUp() override
    {
        LOCAL_CONTEXT ctx;
        ctx.repoPath = repo.path();
        ctx.targetId = kTarget;
        ctx.targetName = "test";
        ASSERT_FALSE(!control.init(writerId(), ctx));
    }
    // With no name this returns the writer's control folder itself; with a name it returns the
    // path of that file inside the folder.
    std::string writer(const std::string& name = "") const
    {
        return repo.path() + "/" + kTarget + "/Control/@writer" + (name.empty() ? "" : "/" + name);
    }
    // The folder is made on every call, so cases can write files in any order, and a second put of
    // the same name replaces the file's bytes.
    void put(const std::string& name, const std::string& bytes) const
    {
        makeDirs(writer());
        writeFileBytes(writer(name), bytes);
    }

    TempDir repo;
    Control control;
};

}  // namespace

TEST(ControlID, TextsOfReadersAndWriters)
{
    Control::ControlID reader;
    ASSERT_FALSE(!reader.set(Control::CONTROL_TYPE_READER, -1, ""));
    // With no uuid given, a reader gets the uuid "XXbatXXX", no versions and a single version id
    // of -1. In these cases a reader's text always carries its uuid, while a writer's text shows
    // the uuid only when the flag is true. Versions are joined with "_" after "_version_".
    EXPECT_EQ(reader.getUUID(), "XXbatXXX");
    EXPECT_TRUE(reader.getVersionID().empty());
    EXPECT_EQ(reader.getSingleVersionID(), -1);
    EXPECT_EQ(reader.strControlID(false), "@reader.XXbatXXX");
    ASSERT_FALSE(!reader.set(Control::CONTROL_TYPE_READER, 12, ""));
    EXPECT_EQ(reader.strControlID(true), "@reader_version_12.XXbatXXX");
    ASSERT_FALSE(!reader.set(Control::CONTROL_TYPE_READER, std::vector<int>{3, 7}, "u1"));
    EXPECT_EQ(reader.strControlID(false), "@reader_version_3_7.u1");

    Control::ControlID writer;
    ASSERT_FALSE(!writer.set(Control::CONTROL_TYPE_WRITER, std::vector<int>{}, "u"));
    EXPECT_EQ(writer.strControlID(false), "@writer");
    EXPECT_EQ(writer.strControlID(true), "@writer.u");
    EXPECT_NE(writer, reader);

    LogTail log;
    Control::ControlID none;
    // A default id has no type, so its text is empty and a bug line is logged.
    EXPECT_EQ(none.strControlID(true), "");
    EXPECT_TRUE(log.has("BUG: bad parameter"));
}

TEST(ControlID, RefusalsLeaveTheStepsBeforeThemDone)
{
    Control::ControlID id;
    LogTail log;
    // The uuid and type are stored before the type is checked, so a refused invalid type still
    // leaves uuid "u" and an invalid type.
    EXPECT_EQ(id.set(Control::CONTROL_TYPE_INVALID, -1, "u").get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("bad param"));
    EXPECT_EQ(id.getUUID(), "u");
    EXPECT_EQ(id.getControlType(), Control::CONTROL_TYPE_INVALID);

    ASSERT_FALSE(!id.set(Control::CONTROL_TYPE_READER, 9, "u"));
    // Here the type and uuid become writer and "v" before the version -2 is refused. The versions
    // keep the earlier {9}.
    EXPECT_EQ(id.set(Control::CONTROL_TYPE_WRITER, std::vector<int>{4, -2}, "v").get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("BUG: bad param [-2]"));
    EXPECT_EQ(id.getControlType(), Control::CONTROL_TYPE_WRITER);
    EXPECT_EQ(id.getVersionID(), std::vector<int>{9});
    EXPECT_EQ(id.getUUID(), "v");
}

TEST(ControlID, ParsingFolderTexts)
{
    struct Case {
        const char* text;
        Result::RESULT result;
        bool isId;
        Control::CONTROL_TYPE type;
        std::vector<int> versions;
        const char* uuid;
        const char* logged;
    };
    // "@writer." yields an empty uuid. "_version_" with no digits is an error. An unknown type
    // such as "@other" returns OK with isId false, which means the text is not an id rather than
    // an error. A negative version is an error. The uuid after the last dot is kept even when the
    // rest fails to parse.
    const Case cases[] = {
        {"@reader_version_3_7.abc", Result::RESULT_OK, true, Control::CONTROL_TYPE_READER, {3, 7}, "abc", ""},
        {"@writer", Result::RESULT_OK, true, Control::CONTROL_TYPE_WRITER, {}, "", ""},
        {"@writer.", Result::RESULT_OK, true, Control::CONTROL_TYPE_WRITER, {}, "", ""},
        {"@reader_version_.x",
         Result::RESULT_ERROR,
         false,
         Control::CONTROL_TYPE_INVALID,
         {},
         "x",
         "BUG: position of version should < position of last dot"},
        {"@other",
         Result::RESULT_OK,
         false,
         Control::CONTROL_TYPE_INVALID,
         {},
         "",
         "failed to parse control id: [@other]"},
        {"@other.u",
         Result::RESULT_OK,
         false,
         Control::CONTROL_TYPE_INVALID,
         {},
         "u",
         "failed to parse control id: [@other.u], control_type: [@other]"},
        {"@reader_version_-4.u",
         Result::RESULT_ERROR,
         false,
         Control::CONTROL_TYPE_INVALID,
         {},
         "u",
         "BUG: bad version id: [-4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogTail log;
        Control::ControlID id;
        bool isId = true;
        EXPECT_EQ(id.loadFromStr(c.text, isId).get(), c.result);
        EXPECT_EQ(isId, c.isId);
        EXPECT_EQ(id.getControlType(), c.type);
        EXPECT_EQ(id.getVersionID(), c.versions);
        EXPECT_EQ(id.getUUID(), c.uuid);
        EXPECT_TRUE(log.has(c.logged));
    }
}

TEST_F(LocalControl, PathsEnumerationAndFolders)
{
    // An empty name gives the writer folder itself.
    EXPECT_EQ(control.getLocalStatusPath(""), writer());
    EXPECT_EQ(control.getLocalStatusPath("stage"), writer("stage"));

    std::set<std::string> names;
    // A missing folder counts as success and leaves the set unchanged.
    EXPECT_FALSE(!Control::localEnum(writer(), names));  // missing: nothing added
    EXPECT_TRUE(names.empty());

    LogTail failure;
    // prepareLocalBaseDir creates Control but not the target folder above it. With no target
    // folder it returns NOT_FOUND and logs the mkdir errno text.
    EXPECT_EQ(control.prepareLocalBaseDir().get(), Result::RESULT_NOT_FOUND) << "no target folder";
    EXPECT_TRUE(failure.has("failed to mkdir [" + repo.path() + "/" + kTarget + "/Control], errno=No such file"));
    makeDirs(repo.path() + "/" + kTarget);
    // Once the target folder exists, the call creates Control together with its lock file. A
    // second call over the existing folders succeeds and logs nothing.
    ASSERT_FALSE(!control.prepareLocalBaseDir());
    struct stat st;
    EXPECT_EQ(stat((repo.path() + "/" + kTarget + "/Control/lock").c_str(), &st), 0);
    LogTail log;
    ASSERT_FALSE(!control.prepareLocalBaseDir());  // all there: quietly fine
    EXPECT_EQ(log.mine(), "");

    writeFileBytes(writer("a"), "");
    makeDirs(writer("b"));
    names.insert("kept");
    // Files and folders are both listed, and names already in the set are kept rather than
    // cleared.
    ASSERT_FALSE(!Control::localEnum(writer(), names));
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "kept"}));

    Control unbound;
    // A Control that was never inited has no base, so it returns an empty path and logs a bad
    // parameter.
    EXPECT_EQ(unbound.getLocalStatusPath(""), "");
    EXPECT_TRUE(log.has("bad parameter"));
}

TEST_F(LocalControl, StageAndStatusFiles)
{
    struct Case {
        const char* file;
        const char* text;  // null: no file
        Result::RESULT result;
        int value;
        const char* logged;
    };
    // Stage text must match exactly: a trailing newline makes "commit" unknown, and "none" is
    // unknown as a stage. A missing file returns OK with 0, which overwrites the preset
    // STAGE_START or STATUS_RESTORE. The status "remove" is refused with a log line.
    const Case cases[] = {
        {"stage", "commit", Result::RESULT_OK, 14, ""},
        {"stage", "commit\n", Result::RESULT_UNKNOWN_STATE, 0, "Error: unknown stage: [commit\n]"},
        {"stage", "none", Result::RESULT_UNKNOWN_STATE, 0, ""},
        {"stage", "remove_compact_conflict", Result::RESULT_OK, 9, ""},
        {"stage", nullptr, Result::RESULT_OK, 0, ""},
        {"status", "backup", Result::RESULT_OK, 2, ""},
        {"status", "remove", Result::RESULT_UNKNOWN_STATE, 0, "failed to StrStatusToNum"},
        {"status", nullptr, Result::RESULT_OK, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.text ? c.text : "(none)"));
        // Removing the previous case's file first means a null text really tests an absent file.
        unlink(writer(c.file).c_str());
        if (c.text) {
            put(c.file, c.text);
        }
        LogTail log;
        int value = 99;
        Result r;
        if (std::string(c.file) == "stage") {
            Control::STAGE stage = Control::STAGE_START;
            r = control.getLocalStage(stage);
            value = stage;
        } else {
            Control::CLOUD_STATUS status = Control::STATUS_RESTORE;
            r = control.getLocalStatus(status);
            value = status;
        }
        EXPECT_EQ(r.get(), c.result);
        EXPECT_EQ(value, c.value);
        if (*c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << log.mine();
        }
    }
}

TEST_F(LocalControl, SequenceIdsAndActioningVersions)
{
    std::string seq;
    LogTail quiet;
    // With neither file present the call returns NOT_FOUND and logs nothing. The flag true reads
    // sequence_id.temp and false reads sequence_id.
    EXPECT_EQ(control.getLocalSeqID(true, seq).get(), Result::RESULT_NOT_FOUND);
    EXPECT_EQ(quiet.mine(), "");
    put("sequence_id.temp", "16\n");
    put("sequence_id", "15");
    ASSERT_FALSE(!control.getLocalSeqID(true, seq));
    EXPECT_EQ(seq, "16\n");  // the line as read: the callers convert it
    ASSERT_FALSE(!control.getLocalSeqID(false, seq));
    EXPECT_EQ(seq, "15");

    struct Case {
        const char* json;
        Result::RESULT result;
        std::vector<std::string> appended;
        const char* logged;
    };
    // version_id must be an array of strings. "0" is refused after "3" has already been appended,
    // so the output keeps the items before the bad one. A plain string or a numeric element fails
    // with nothing appended.
    const Case cases[] = {
        {R"({"version_id":["3","0"]})", Result::RESULT_ERROR, {"3"}, "BUG: bad version id [0]"},
        {R"({"version_id":[]})", Result::RESULT_OK, {}, ""},
        {R"({"version_id":"3"})", Result::RESULT_ERROR, {}, "BUG: value is not array"},
        {R"({"version_id":[3]})", Result::RESULT_ERROR, {}, "BUG: version is not string"},
        {R"({"version_id":["2","5"]})", Result::RESULT_OK, {"2", "5"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        put("actioning_version", c.json);
        LogTail log;
        std::vector<OVRE::Backup::VersionId> versions;
        EXPECT_EQ(control.getLocalActionVersionID(versions).get(), c.result);
        std::vector<std::string> texts;
        for (const auto& v : versions) {
            texts.push_back(v.id);
        }
        EXPECT_EQ(texts, c.appended);
        EXPECT_TRUE(log.has(c.logged));
    }
}

TEST_F(LocalControl, KeepAliveReport)
{
    Result error;
    // With no report file present, the call succeeds and reports an OK error.
    ASSERT_FALSE(!control.getKeepAliveError(error));
    EXPECT_EQ(error.get(), Result::RESULT_OK);

    struct Case {
        const char* text;
        Result::RESULT result;
        Result::RESULT error;
    };
    // The error may be an integer or a numeric string, and a missing key means OK. Every failing
    // case leaves out at the preset RESULT_INVALID and logs the file's path.
    const Case cases[] = {
        {"{\"error\":14}\n", Result::RESULT_OK, Result::RESULT_TIMEOUT},
        {"{\"error\":\"13\"}", Result::RESULT_OK, Result::RESULT_TARGET_BUSY},
        {"{}", Result::RESULT_OK, Result::RESULT_OK},
        {"not json", Result::RESULT_ERROR, Result::RESULT_INVALID},
        // Not an integer: an unparsable report, never an exception.
        {"{\"error\":\"busy\"}", Result::RESULT_ERROR, Result::RESULT_INVALID},
        {"{\"error\":[1]}", Result::RESULT_ERROR, Result::RESULT_INVALID},
        {"{\"error\":99999999999}", Result::RESULT_ERROR, Result::RESULT_INVALID},
        {"{\"error\":1.5}", Result::RESULT_ERROR, Result::RESULT_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put("keepalive_error_report", c.text);
        LogTail log;
        Result out;
        out.set(Result::RESULT_INVALID);
        EXPECT_EQ(control.getKeepAliveError(out).get(), c.result);
        EXPECT_EQ(out.get(), c.error);
        if (c.result != Result::RESULT_OK) {
            EXPECT_TRUE(log.has("failed to parse json file [" + writer("keepalive_error_report") + "]"));
        }
    }
}

TEST(ControlInfoNames, ParseAndPrint)
{
    struct Case {
        const char* name;
        Result::RESULT result;
        const char* logged;
    };
    // The name fields follow the log texts: version, seqID, seqIDTmp, serial, versionId, status,
    // stage, then the .cinfo suffix. seqID accepts -999 but refuses 0, and seqIDTmp accepts -1 but
    // refuses 0 and -2. Serial and versionId refuse negatives, and status and stage refuse unknown
    // words. A missing or wrong suffix, or an unrelated name, gives ERROR with info untouched. An
    // OK name prints back identically.
    const Case cases[] = {
        {"v1.15.-1.3.0.none.none.cinfo", Result::RESULT_OK, ""},
        {"v1.-999.-1.0.0.backup.commit.cinfo", Result::RESULT_OK, ""},
        {"v1.0.-1.3.0.none.none.cinfo", Result::RESULT_INVALID, "parse seqID failed: 0"},
        {"v.15.-1.3.0.none.none.cinfo", Result::RESULT_INVALID, "invalid version: v"},
        {"x1.15.-1.3.0.none.none.cinfo", Result::RESULT_INVALID, "invalid version: x1"},
        {"v1.15.0.3.0.none.none.cinfo", Result::RESULT_INVALID, "parse seqIDTmp failed: 0"},
        {"v1.15.-2.3.0.none.none.cinfo", Result::RESULT_INVALID, "parse seqIDTmp failed: -2"},
        {"v1.15.-1.-3.0.none.none.cinfo", Result::RESULT_INVALID, "parse serial failed: -3"},
        {"v1.15.-1.3.-1.none.none.cinfo", Result::RESULT_INVALID, "parse versionId failed: -1"},
        {"v1.15.-1.3.0.remove.none.cinfo", Result::RESULT_INVALID, "parse status failed: remove"},
        {"v1.15.-1.3.0.none.wait.cinfo", Result::RESULT_INVALID, "parse stage failed: wait"},
        {"v1.15.-1.3.0.none.none", Result::RESULT_ERROR, ""},
        {"v1.15.-1.3.0.none.none.cinf", Result::RESULT_ERROR, ""},
        {"sequence_id", Result::RESULT_ERROR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogTail log;
        Control::ControlInfo info;
        info.seqID = 77;
        EXPECT_EQ(info.parse(c.name).get(), c.result);
        EXPECT_TRUE(log.has(c.logged));
        if (c.result == Result::RESULT_OK) {
            EXPECT_EQ(info.toString(), c.name);  // reads back as written
        } else if (c.result == Result::RESULT_ERROR) {
            EXPECT_EQ(info.seqID, 77) << "untouched";
        }
    }
    Control::ControlCtx reset;
    reset.info.seqID = 4;
    // reset yields format v0, seqID -1, seqIDTmp -1, serial 0, version 0, and none for both status
    // and stage. isCtxFile matches only its own format's name.
    reset.reset();
    EXPECT_EQ(reset.toString(), "\ninfo: v0.-1.-1.0.0.none.none.cinfo\nformat: v0.cformat");
    EXPECT_TRUE(reset.isCtxFile("v0.cformat"));
    EXPECT_FALSE(reset.isCtxFile("v1.cformat"));
}

TEST(ControlFormatNames, Parse)
{
    struct Case {
        const char* name;
        Result::RESULT result;
        int version;
    };
    // An extra suffix or a first letter other than v gives ERROR and leaves the preset 7. "v"
    // without digits, or a negative number, gives INVALID with the version set to 0.
    const Case cases[] = {
        {"v1.cformat", Result::RESULT_OK, 1},      {"version.cformat", Result::RESULT_OK, 0},
        {"v.cformat", Result::RESULT_INVALID, 0},  {"v-2.cformat", Result::RESULT_INVALID, 0},
        {"v1.cformat.x", Result::RESULT_ERROR, 7}, {"w1.cformat", Result::RESULT_ERROR, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control::ControlFormat format;
        format.version = 7;
        EXPECT_EQ(format.parse(c.name).get(), c.result);
        EXPECT_EQ(format.version, c.version);
    }
    EXPECT_TRUE(Control::isControlCtxFile("v3.cformat"));
    EXPECT_FALSE(Control::isControlCtxFile("v.cformat"));
    EXPECT_FALSE(Control::isControlCtxFile("seq_mapping"));
}

TEST(ControlCtxNames, NewestInfoAndHighestFormat)
{
    struct Case {
        std::set<std::string> names;
        Result::RESULT result;
        bool legacy;
        const char* info;  // the chosen info's name
        int format;
    };
    // The info with the highest seqID wins, then the higher serial. The format is the highest
    // .cformat, or 0 when there is none. With no .cinfo at all, legacy becomes true and the info
    // is the reset default. Any unparsable info or format name makes the whole call INVALID.
    const Case cases[] = {
        {{"v1.15.-1.3.0.none.none.cinfo", "v1.16.-1.1.0.backup.commit.cinfo", "v1.cformat", "sequence_id"},
         Result::RESULT_OK,
         false,
         "v1.16.-1.1.0.backup.commit.cinfo",
         1},
        {{"v1.16.-1.1.0.none.none.cinfo", "v1.16.-1.2.0.none.none.cinfo"},
         Result::RESULT_OK,
         false,
         "v1.16.-1.2.0.none.none.cinfo",
         0},
        // A full tie: the name that sorts first stays.
        {{"v1.16.-1.2.0.none.none.cinfo", "v2.16.-1.2.0.none.none.cinfo"},
         Result::RESULT_OK,
         false,
         "v1.16.-1.2.0.none.none.cinfo",
         0},
        {{"v2.cformat", "status", "seq_mapping"}, Result::RESULT_OK, true, "v0.-1.-1.0.0.none.none.cinfo", 2},
        {{"v1.0.-1.1.0.none.none.cinfo"}, Result::RESULT_INVALID, false, "", 0},
        {{"v.cformat"}, Result::RESULT_INVALID, true, "", 0},
    };
    for (const Case& c : cases) {
        Control::ControlCtx ctx;
        // legacy starts at the opposite of the expected value, so the check proves the call writes
        // it.
        bool legacy = !c.legacy;
        EXPECT_EQ(parseControlCtx(c.names, ctx, legacy).get(), c.result);
        if (c.result == Result::RESULT_OK) {
            EXPECT_EQ(legacy, c.legacy);
            EXPECT_EQ(ctx.info.toString(), c.info);
            EXPECT_EQ(ctx.format.version, c.format);
        }
    }
}

TEST_F(LocalControl, ContextFromNamesOrFromTheLegacyFiles)
{
    // Nothing at all: idle, no committed id.
    Control::ControlInfo info;
    // An empty folder succeeds with seqID -1 and status NONE.
    ASSERT_FALSE(!control.getLocalControlInfo(info));
    EXPECT_EQ(info.seqID, -1);
    EXPECT_EQ(info.status, Control::STATUS_NONE);

    // Legacy files with a format name of a newer writer.
    put("sequence_id", "15");
    put("sequence_id.temp", "16");
    put("status", "backup");
    put("stage", "commit");
    put("actioning_version", R"({"version_id":["4"]})");
    put("v2.cformat", "");
    Control::ControlCtx ctx;
    ASSERT_FALSE(!control.getLocalControlCtx(ctx));
    // The legacy files fill the info: seqID 15 from sequence_id, seqIDTmp 16 from the .temp file,
    // versionId 4 from actioning_version, status and stage from their texts, and format and serial
    // 0. The format 2 comes from v2.cformat. Checked against a default context, which is format 0,
    // the result is VERSION_NOT_SUPPORT.
    EXPECT_EQ(ctx.info.toString(), "v0.15.16.0.4.backup.commit.cinfo");
    EXPECT_EQ(ctx.format.version, 2);
    EXPECT_EQ(Control::checkControlFormat(ctx, Control::ControlCtx()).get(), Result::RESULT_VERSION_NOT_SUPPORT);

    // Info names win; the legacy files are not read (their damage does not matter).
    put("status", "garbage");
    put("v1.20.-1.2.0.none.none.cinfo", "");
    ASSERT_FALSE(!control.getLocalControlInfo(info));
    EXPECT_EQ(info.seqID, 20);
    // getLocalCommitedSeqId reads the same chosen info and returns its seqID of 20.
    EXPECT_EQ(getLocalCommitedSeqId(repo.path(), kTarget), 20);

    ASSERT_EQ(unlink(writer("v1.20.-1.2.0.none.none.cinfo").c_str()), 0);
    LogTail log;
    info.seqID = 3;
    // Once the .cinfo is gone, the legacy files are read again, and the "garbage" status fails the
    // call. info is not modified and the committed id becomes -1.
    EXPECT_EQ(control.getLocalControlInfo(info).get(), Result::RESULT_UNKNOWN_STATE);
    EXPECT_EQ(info.seqID, 3) << "untouched on failure";
    EXPECT_TRUE(log.has("failed to get local status, 8"));
    EXPECT_EQ(getLocalCommitedSeqId(repo.path(), kTarget), -1);

    put("status", "backup");
    put("actioning_version", R"({"version_id":["4","5"]})");
    // The legacy actioning_version may name at most one version, so two ids give ERROR.
    EXPECT_EQ(control.getLocalControlInfo(info).get(), Result::RESULT_ERROR);
    EXPECT_TRUE(log.has("BUG: too much version id"));
}

TEST_F(LocalControl, CleaningKeepsTheChosenContextAndOtherFiles)
{
    // Of these names, v.cformat and status do not parse as context names.
    for (const char* name : {"v1.15.-1.3.0.none.none.cinfo", "v1.16.-1.1.0.none.none.cinfo", "v1.cformat",
                             "v2.cformat", "v.cformat", "status"}) {
        put(name, "");
    }
    Control::ControlCtx keep;
    ASSERT_FALSE(!keep.info.parse("v1.16.-1.1.0.none.none.cinfo"));
    keep.format.version = 2;
    // Cleaning removes the other .cinfo and .cformat names and keeps the chosen info, v2.cformat,
    // and the names that do not parse.
    ASSERT_FALSE(!control.cleanLocalControlCtx(keep));
    std::set<std::string> names;
    ASSERT_FALSE(!Control::localEnum(writer(), names));
    EXPECT_EQ(names, (std::set<std::string>{"v1.16.-1.1.0.none.none.cinfo", "v2.cformat", "v.cformat", "status"}));
}

TEST(ControlSeqIds, LocalAgainstCloud)
{
    auto info = [](int64_t seq, int64_t tmp, int64_t serial) {
        Control::ControlInfo i;
        i.seqID = seq;
        i.seqIDTmp = tmp;
        i.serial = serial;
        return i;
    };
    struct Case {
        Control::ControlInfo local;
        Control::ControlInfo cloud;
        Result::RESULT result;
    };
    // When the local seqIDTmp equals the cloud seqID, the ids agree. Otherwise a higher cloud
    // seqID is REMOTE_NEWER and a lower one is LOCAL_NEWER. With equal seqIDs, a cloud serial of 0
    // passes but a higher serial is an error. A local seqID of -1 is an error.
    const Case cases[] = {
        {info(15, 16, 1), info(16, -1, 1), Result::RESULT_OK},
        {info(15, -1, 1), info(16, -1, 1), Result::RESULT_REMOTE_NEWER},
        {info(15, -1, 1), info(14, -1, 1), Result::RESULT_LOCAL_NEWER},
        {info(15, -1, 1), info(18, -1, 1), Result::RESULT_REMOTE_NEWER},
        {info(15, -1, 1), info(15, -1, 0), Result::RESULT_OK},
        {info(15, -1, 1), info(15, -1, 2), Result::RESULT_ERROR},
        {info(-1, -1, 1), info(15, -1, 1), Result::RESULT_ERROR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Control::checkControlInfoSeqID(c.local, c.cloud).get(), c.result);
    }
}

TEST(LocalImageProbes, CommittedWriterWithoutMappingIsACloudImageOnDisk)
{
    TempDir repo;
    const std::string writer = repo.path() + "/" + kTarget + "/Control/@writer";
    bool inLocal = true;
    // With no control folder there is no committed id, so the call succeeds with inLocal false.
    ASSERT_FALSE(!isCloudImageInLocal(repo.path(), kTarget, inLocal));
    EXPECT_FALSE(inLocal) << "no committed id: an ordinary image";

    makeDirs(writer);
    // A committed .cinfo with seqID 7 and no seq_mapping file marks the target as a cloud image
    // stored on disk.
    writeFileBytes(writer + "/v1.7.-1.1.0.none.none.cinfo", "");
    ASSERT_FALSE(!isCloudImageInLocal(repo.path(), kTarget, inLocal));
    EXPECT_TRUE(inLocal);
    EXPECT_EQ(getLocalCommitedSeqId(repo.path(), kTarget), 7);

    // A reader that opens the writer's mapping without create leaves no empty
    // file behind that would turn this image into an ordinary one.
    SeqIDMapping mapping;
    ASSERT_TRUE(
        mapping.init(SeqIDMapping::seqIDMappingDbPath(repo.path(), kTarget), SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    // Opening without create fails, and so does the search. exist stays false, so no mapping file
    // has appeared.
    EXPECT_FALSE(mapping.open(false));
    std::string seq;
    bool found = false;
    EXPECT_FALSE(mapping.search("Pool/0/0/1.index", seq, found));
    EXPECT_FALSE(mapping.exist());
    ASSERT_FALSE(!isCloudImageInLocal(repo.path(), kTarget, inLocal));
    EXPECT_TRUE(inLocal);

    // Once seq_mapping exists in the writer folder, the image counts as an ordinary one again.
    writeFileBytes(writer + "/seq_mapping", "");
    ASSERT_FALSE(!isCloudImageInLocal(repo.path(), kTarget, inLocal));
    EXPECT_FALSE(inLocal);

    // Control files that cannot be read.
    writeFileBytes(writer + "/v1.0.-1.1.0.none.none.cinfo", "");
    EXPECT_EQ(isCloudImageInLocal(repo.path(), kTarget, inLocal).get(), Result::RESULT_INVALID);
}
