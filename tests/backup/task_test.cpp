/*
 * Exercises Task as a JSON-backed option map: typed getters and setters, list and filter helpers,
 * loading from and exporting to sectioned configuration files, and operations the recovery tool
 * refuses. copyTask builds a fixed in-memory task that is never bound to a config section, so
 * isValid reports it as invalid and exports refuse it. The JSON text form sorts keys, which lets
 * tests compare whole option sets as strings. Log messages are checked through LogTail, which sees
 * what is written during the test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <map>
#include <sstream>
#include <string>

#include "backup/backup_config.h"
#include "backup/task.h"
#include "base/json_util.h"
#include "base/option_map.h"
#include "base/section_config.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

using Texts = std::list<std::string>;

// The stream form is "<task_ID=JSON>", where JSON is the options text, or null when the task has
// no options.
std::string printed(const Task& task)
{
    std::ostringstream out;
    out << task;
    return out.str();
}

// Uses EXPECT so that malformed test JSON is reported while a task is still returned to the
// caller.
Task taskFromJson(const std::string& json)
{
    Task task;
    EXPECT_TRUE(task.loadFromJsonString(json)) << json;
    return task;
}

// The task a copy of a file builds for its target.
Task copyTask()
{
    Task task;
    task.setTargetId("target1");
    task.setName("VWK_target1");
    task.setUniKey("uni-0123");
    task.setDataEnc(true);
    task.setCompressType(COMPRESS_LZ4);
    return task;
}

}  // namespace

TEST(TaskForm, InMemoryTaskIsNotValid)
{
    // An in-memory task has id -1. Its printed options show sorted keys, with LZ4 stored as the
    // number 1.
    Task task = copyTask();
    EXPECT_FALSE(task.isValid());
    EXPECT_EQ(task.getId(), -1);
    EXPECT_EQ(printed(task), "<task_-1={\"data_compress_type\":1,\"enable_data_encrypt\":true,"
                             "\"name\":\"VWK_target1\",\"target_dir\":\"target1\",\"unikey\":\"uni-0123\"}>");
    EXPECT_EQ(printed(Task()), "<task_-1=null>");
}

TEST(TaskForm, JsonRoundTrip)
{
    Task source = copyTask();
    source.setLinkKey("link");
    source.setType("image");
    source.setRepositoryId(4);
    source.setEnableXattr(true);
    source.setUploadInitTarget(false);
    source.setBackupFolder({"/photo", "/music"});
    source.setBackupApp({"app1"});
    source.setBackupVolume({"/volume1"});
    source.setBackupFilter({"*.jpg"}, {"*.tmp"});
    source.setBackupAppConfig({{"app1", Json::Value(7)}});
    source.setOption(Task::SZK_TRANS_BW_LIMIT, 100);
    // Passing true stores the password as a secret, which is read back through optSecret.
    source.setOption("password", "pw", true);

    // The round trip must reproduce the same JSON text, so every setter above writes a value that
    // survives reloading unchanged.
    const std::string text = source.getOptions().optToJsonString();
    Task rebuilt;
    ASSERT_TRUE(rebuilt.loadFromJsonString(text));
    EXPECT_EQ(rebuilt.getOptions().optToJsonString(), text);
    EXPECT_EQ(rebuilt.getTargetId(), "target1");
    EXPECT_EQ(rebuilt.getUniKey(), "uni-0123");
    EXPECT_EQ(rebuilt.getLinkKey(), "link");
    EXPECT_EQ(rebuilt.getType(), "image");
    EXPECT_EQ(rebuilt.getRepositoryId(), 4);
    EXPECT_TRUE(rebuilt.isDataEnc());
    EXPECT_TRUE(rebuilt.isEnableXattr());
    EXPECT_FALSE(rebuilt.isUploadInitTarget());
    EXPECT_EQ(rebuilt.getCompressType(), COMPRESS_LZ4);
    EXPECT_EQ(rebuilt.getOptions().optInt(Task::SZK_TRANS_BW_LIMIT), 100);
    EXPECT_EQ(rebuilt.getOptions().optSecret("password"), "pw");
    Texts folders, white, exclude;
    EXPECT_TRUE(rebuilt.getBackupFolder(folders));
    EXPECT_EQ(folders, (Texts{"/photo", "/music"}));
    EXPECT_TRUE(rebuilt.getBackupFilter(white, exclude));
    EXPECT_EQ(white, Texts{"*.jpg"});
    EXPECT_EQ(exclude, Texts{"*.tmp"});
    EXPECT_FALSE(rebuilt.isValid()) << "a task from JSON is bound to no section";

    Task bad;
    // Truncated JSON must be rejected by loadFromJsonString.
    EXPECT_FALSE(bad.loadFromJsonString("{\"name\":"));
}

TEST(TaskForm, CopiesAreIndependent)
{
    Task source = copyTask();
    // Both copy construction and assignment must give separate option maps. A change to either
    // copy must not reach source, which still has no backup_folders key afterwards.
    Task copy(source);
    copy.setTargetId("other");
    Task assigned;
    assigned = source;
    assigned.addBackupFolder("/x");
    EXPECT_EQ(source.getTargetId(), "target1");
    EXPECT_EQ(copy.getTargetId(), "other");
    Texts folders;
    EXPECT_FALSE(source.getBackupFolder(folders));
    EXPECT_TRUE(assigned.getBackupFolder(folders));
}

TEST(TaskForm, SectionConfigListLoadAndExport)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/ovrebackup.conf";
    OptionMap one;
    one.optSet("name", "first");
    one.optSet("target_dir", "t1");
    one.optSet("repo_id", 3);
    OptionMap four;
    four.optSet("name", "second");
    four.optSet("data_compress_type", "3");
    OptionMap repo;
    repo.optSet("name", "repo");
    // Writes four sections. Only sections named task_ followed by digits become tasks; repo_2 and
    // task_x are skipped.
    ASSERT_TRUE(one.optSectionExport(file, "task_1", true));
    ASSERT_TRUE(repo.optSectionExport(file, "repo_2", true));
    ASSERT_TRUE(four.optSectionExport(file, "task_4", true));
    ASSERT_TRUE(repo.optSectionExport(file, "task_x", true));  // suffix without digits: id 0, skipped
    const std::string before = TestSupport::readFileBytes(file);

    std::list<Task> tasks;
    // Pre-seeded entry: the listing is expected to replace the list's contents, not append to
    // them.
    tasks.push_back(Task());
    ASSERT_TRUE(Task::getListFromPath(file, tasks));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks.front().getId(), 1);
    EXPECT_EQ(tasks.front().getName(), "first");
    EXPECT_EQ(tasks.front().getTargetId(), "t1");
    EXPECT_EQ(tasks.front().getRepositoryId(), 3);
    EXPECT_TRUE(tasks.front().isValid());
    EXPECT_EQ(tasks.back().getId(), 4);
    // The string "3" in data_compress_type is parsed as a number and maps to COMPRESS_ZLIB_1.
    EXPECT_EQ(tasks.back().getCompressType(), COMPRESS_ZLIB_1);
    EXPECT_EQ(printed(tasks.back()), "<task_4=" + four.optToJsonString() + ">");

    // A missing configuration file is not an error; it yields an empty list.
    EXPECT_TRUE(Task::getListFromPath(dir.path() + "/absent.conf", tasks));
    EXPECT_TRUE(tasks.empty());

    // Export of a bound task into another file, under any section name.
    Task loaded;
    ASSERT_TRUE(loaded.loadFromPath(file, 1));
    const std::string exported = dir.path() + "/export.conf";
    // A task bound to a section exports its options unchanged under a section name the caller
    // chooses.
    EXPECT_TRUE(loaded.saveTo(exported, "task_config"));
    Json::Value section;
    ASSERT_TRUE(SectionConfig::loadSection(exported, "task_config", section));
    EXPECT_EQ(Json::toString(section), one.optToJsonString());

    TestSupport::LogTail log;
    // An unbound task is refused before any write, so no file is created.
    EXPECT_FALSE(copyTask().saveTo(dir.path() + "/other.conf", "task_config"));
    EXPECT_TRUE(log.has("task.expot: invalid task")) << log.mine();
    EXPECT_FALSE(TestSupport::pathExists(dir.path() + "/other.conf"));

    // Id 0 is rejected with its own message. Id 9, which has no section in the file, fails with a
    // debug log that names the id and the file.
    EXPECT_FALSE(loaded.loadFromPath(file, 0));
    EXPECT_TRUE(log.has("task.load: invalid id")) << log.mine();
    EXPECT_FALSE(loaded.loadFromPath(file, 9));
    EXPECT_TRUE(log.has("[debug] backup/task.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("task.load [9] from[" + file + "] failed")) << log.mine();
    // Loading, listing and exporting must never rewrite the source file.
    EXPECT_EQ(TestSupport::readFileBytes(file), before);
}

TEST(TaskForm, UnreadableConfigurationFailsTheListing)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/ovrebackup.conf";
    OptionMap one;
    one.optSet("name", "first");
    ASSERT_TRUE(one.optSectionExport(file, "task_1", true));
    // Mode 0 plus running as nobody makes the file unreadable even for a process that would
    // otherwise bypass permissions.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    TestSupport::handToNobody(dir.path());

    // The lambda returns an empty string on success and otherwise a text naming what went wrong,
    // which the parent process compares.
    const std::string failure = TestSupport::runAsNobody([&file]() -> std::string {
        std::list<Task> tasks;
        tasks.push_back(copyTask());
        if (Task::getListFromPath(file, tasks)) {
            return "an unreadable file was listed";
        }
        // On a read failure, the caller's list must keep its original single entry.
        if (tasks.size() != 1 || tasks.front().getTargetId() != "target1") {
            return "the caller's list was changed";
        }
        return std::string();
    });
    EXPECT_EQ(failure, "");
}

TEST(TaskForm, ConfigurationFileWritesRefused)
{
    struct Case { const char* operation; std::function<bool(Task&)> call; };
    // Each call is a write or state operation the recovery tool refuses. It must return false, log
    // an error naming the operation, and leave the options unchanged.
    const Case cases[] = {
        {"task create", [](Task& t) { return t.create("n"); }},
        {"task save", [](Task& t) { return t.save(); }},
        {"task remove", [](Task& t) { return t.remove(); }},
        {"getBackupFolderTryDec", [](Task& t) { Texts l; return t.getBackupFolderTryDec(l); }},
        {"setBackupFolderDec", [](Task& t) { return t.setBackupFolderDec({"/a"}); }},
        {"getEncryptVolume", [](Task& t) { Texts l; return t.getEncryptVolume(l); }},
        {"getFullAndFileOnlyFolder", [](Task& t) { std::list<data_path> l; return t.getFullAndFileOnlyFolder(l); }},
        {"getAllBackupFolder", [](Task& t) { std::list<path_with_filter> l; return t.getAllBackupFolder(true, l); }},
        {"setTaskAction", [](Task& t) { return t.setTaskAction(TASK_ACTION_NONE); }},
        {"getTaskState", [](Task& t) { TaskState s; return t.getTaskState(s); }},
        {"getTaskStateFromPath", [](Task& t) { TaskState s; return t.getTaskStateFromPath("/x", s); }},
        {"restoreTaskStateFromPath", [](Task& t) { return t.restoreTaskStateFromPath(1, "/x"); }},
    };
    for (const Case& c : cases) {
        Task task = copyTask();
        const std::string before = task.getOptions().optToJsonString();
        TestSupport::LogTail log;
        EXPECT_FALSE(c.call(task)) << c.operation;
        EXPECT_TRUE(log.has(std::string("[err] backup/task.cpp:"))) << c.operation << ": " << log.mine();
        EXPECT_TRUE(log.has(std::string("not support ") + c.operation + " in recovery tool"))
            << c.operation << ": " << log.mine();
        EXPECT_EQ(task.getOptions().optToJsonString(), before) << c.operation;
    }
    // The system backup configuration path is expected to be absent after all the refused calls.
    EXPECT_NE(access(SZF_BACKUP_CONFIG, F_OK), 0);
}

TEST(TaskValues, DefaultsOfAnEmptyTask)
{
    Task task;
    EXPECT_EQ(task.getName(), "");
    EXPECT_EQ(task.getType(), "");
    EXPECT_EQ(task.getLinkKey(), "");
    EXPECT_EQ(task.getUniKey(), "");
    EXPECT_EQ(task.getTargetId(), "");
    EXPECT_EQ(task.getRepositoryId(), -1);
    EXPECT_EQ(task.getCreateTime(), 0);
    EXPECT_FALSE(task.isDataEnc());
    EXPECT_FALSE(task.isEnableXattr());
    // Upload of the initial target defaults to true, unlike the other flags.
    EXPECT_TRUE(task.isUploadInitTarget());
    EXPECT_EQ(task.getCompressType(), COMPRESS_NONE);
    // 1600000000123 does not fit in 32 bits, so create_time must be read as a 64-bit value.
    EXPECT_EQ(taskFromJson(R"({"create_time":1600000000123})").getCreateTime(), 1600000000123LL);
}

TEST(TaskValues, CompressTypeTable)
{
    struct Case { const char* json; CompressType type; };
    const Case cases[] = {
        {R"({})", COMPRESS_NONE},
        {R"({"data_compress_type":0})", COMPRESS_NONE},
        {R"({"data_compress_type":1})", COMPRESS_LZ4},
        {R"({"data_compress_type":4})", COMPRESS_ZLIB_6},
        {R"({"data_compress_type":5})", COMPRESS_NONE},
        {R"({"data_compress_type":-1})", COMPRESS_NONE},
        {R"({"data_compress_type":"3"})", COMPRESS_ZLIB_1},
        {R"({"data_compress_type":"abc"})", COMPRESS_NONE},
        {R"({"data_compress_type":{"a":1}})", COMPRESS_NONE},
        {R"({"data_compress_type":4294967297})", COMPRESS_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(taskFromJson(c.json).getCompressType(), c.type) << c.json;
    }
    Task task;
    // The setter stores any value without checking it, while the getter maps unknown values to
    // COMPRESS_NONE.
    EXPECT_TRUE(task.setCompressType(static_cast<CompressType>(9)));
    EXPECT_EQ(task.getOptions().optInt(Task::SZK_DATA_COMPRESS), 9) << "stored unchecked";
    EXPECT_EQ(task.getCompressType(), COMPRESS_NONE);
}

TEST(TaskValues, RepositoryIdTable)
{
    struct Case { int id; bool stored; };
    // Positive ids and -1 are stored. 0 and other negative ids are refused with a log, and the
    // previous value 7 is kept.
    const Case cases[] = {{5, true}, {1, true}, {-1, true}, {0, false}, {-2, false}};
    for (const Case& c : cases) {
        Task task;
        task.setRepositoryId(7);
        TestSupport::LogTail log;
        EXPECT_EQ(task.setRepositoryId(c.id), c.stored) << c.id;
        EXPECT_EQ(task.getRepositoryId(), c.stored ? c.id : 7) << c.id;
        EXPECT_EQ(log.has("task.setRepo: bad repo_id"), !c.stored) << c.id;
    }
}

TEST(TaskValues, DamagedValuesReadAsDefaults)
{
    // Values of the wrong type read as defaults. The exceptions are enable_data_encrypt, where a
    // non-empty string counts as true, and upload_init_target, where the number 0 counts as false.
    Task task = taskFromJson(R"({"name":{"a":1},"target_dir":["t"],"repo_id":"x","enable_data_encrypt":"T",)"
                             R"("upload_init_target":0,"backup_folders":[{"a":1}],"backup_apps":"app"})");
    EXPECT_EQ(task.getName(), "");
    EXPECT_EQ(task.getTargetId(), "");
    EXPECT_EQ(task.getRepositoryId(), -1);
    EXPECT_TRUE(task.isDataEnc()) << "a non-empty text is true";
    EXPECT_FALSE(task.isUploadInitTarget());
    Texts folders{"kept"};
    // A folder list whose members are objects fails, and the caller's list is left untouched.
    EXPECT_FALSE(task.getBackupFolder(folders));
    EXPECT_EQ(folders, Texts{"kept"});
    Texts apps{"stale"};
    EXPECT_TRUE(task.getBackupApp(apps)) << "a plain text holds no list members";
    EXPECT_TRUE(apps.empty());
}

TEST(TaskLists, FoldersVolumesAndApps)
{
    Task task;
    Texts out{"caller"};
    // A missing folder or app key returns false and leaves the output alone. A missing volume key
    // instead returns true with an empty list.
    EXPECT_FALSE(task.getBackupFolder(out));
    EXPECT_EQ(out, Texts{"caller"});
    EXPECT_FALSE(task.getBackupApp(out));
    EXPECT_EQ(out, Texts{"caller"});
    EXPECT_TRUE(task.getBackupVolume(out));
    EXPECT_TRUE(out.empty());

    // Deleting from a task with no folder key still succeeds and writes an empty array.
    EXPECT_TRUE(task.delBackupFolder("/x"));
    EXPECT_EQ(task.getOptions().optToJsonString(), R"({"backup_folders":[]})");

    task.addBackupFolder("/photo");
    task.addBackupFolder("/music");
    // Adding does not remove duplicates, and deleting removes every matching entry: after deleting
    // "/photo", only "/music" is left.
    task.addBackupFolder("/photo");
    EXPECT_TRUE(task.getBackupFolder(out));
    EXPECT_EQ(out, (Texts{"/photo", "/music", "/photo"}));
    task.delBackupFolder("/photo");
    EXPECT_TRUE(task.getBackupFolder(out));
    EXPECT_EQ(out, Texts{"/music"});

    task.addBackupApp("a");
    task.addBackupApp("b");
    task.delBackupApp("a");
    EXPECT_TRUE(task.getBackupApp(out));
    EXPECT_EQ(out, Texts{"b"});
    task.delBackupApp("b");
    EXPECT_TRUE(task.getBackupApp(out));
    EXPECT_TRUE(out.empty());

    task.setBackupVolume({"/volume1", "/volume2"});
    EXPECT_TRUE(task.getBackupVolume(out));
    EXPECT_EQ(out, (Texts{"/volume1", "/volume2"}));
}

TEST(TaskLists, BackupFilter)
{
    struct Case { const char* json; Texts white; Texts exclude; };
    const Case cases[] = {
        {R"({})", {}, {}},
        {R"({"backup_filter":{"whitelist":["*.jpg",3]}})", {"*.jpg", "3"}, {}},
        {R"({"backup_filter":{"exclude_list":["*.tmp"]}})", {}, {"*.tmp"}},
        {R"({"backup_filter":{"whitelist":"*.jpg","exclude_list":{"a":"b"}}})", {}, {}},
        {R"({"backup_filter":"none"})", {}, {}},
        {R"({"backup_filter":{"whitelist":[["x"]],"exclude_list":["y"]}})", {}, {"y"}},
    };
    for (const Case& c : cases) {
        Texts white{"stale"}, exclude{"stale"};
        EXPECT_TRUE(taskFromJson(c.json).getBackupFilter(white, exclude)) << c.json;
        EXPECT_EQ(white, c.white) << c.json;
        EXPECT_EQ(exclude, c.exclude) << c.json;
    }
    Task task;
    task.setBackupFilter({}, {"a"});
    // Both filter lists are always written, even when one is empty.
    EXPECT_EQ(task.getOptions().optToJsonString(), R"({"backup_filter":{"exclude_list":["a"],"whitelist":[]}})");
}

TEST(TaskLists, BackupAppConfig)
{
    Task task;
    std::map<std::string, Json::Value> out{{"app1", Json::Value("mine")}};
    // With no config key, the getter succeeds and leaves the caller's map alone.
    EXPECT_TRUE(task.getBackupAppConfig(out));
    EXPECT_EQ(out.size(), 1u);

    task.setBackupAppConfig({{"app1", Json::Value(1)}, {"app2", Json::Value("two")}});
    EXPECT_TRUE(task.getBackupAppConfig(out));
    EXPECT_EQ(out.size(), 2u);
    // Merging keeps entries the caller already has and adds only new keys, so app1 stays "mine".
    EXPECT_EQ(out["app1"], Json::Value("mine")) << "the caller's value stays";
    EXPECT_EQ(out["app2"], Json::Value("two"));

    std::map<std::string, Json::Value> none;
    // A config value that is an array instead of an object fails and adds nothing.
    EXPECT_FALSE(taskFromJson(R"({"backup_apps_config":["app1"]})").getBackupAppConfig(none));
    EXPECT_TRUE(none.empty());
}

TEST(TaskKeys, TaskConfigPathAndPatterns)
{
    EXPECT_EQ(Task::getTaskConfigPath("/v/t"), "/v/t/_Ovre_TaskConfig");
    // The task config file name is joined with exactly one slash, whether or not the folder ends
    // in one.
    EXPECT_EQ(Task::getTaskConfigPath("/v/t/"), "/v/t/_Ovre_TaskConfig");
    TestSupport::LogTail log;
    EXPECT_EQ(Task::getTaskConfigPath(""), "");
    EXPECT_TRUE(log.has("Invalid input :")) << log.mine();

    const Texts patterns{"/", "a.txt", "", "dir/", "x/y"};
    // Patterns equal to "/" or ending in "/" are folder patterns. All others, including the empty
    // string and "x/y", are file patterns.
    EXPECT_EQ(ExtractFolderPattern(patterns), (Texts{"/", "dir/"}));
    EXPECT_EQ(ExtractFilePattern(patterns), (Texts{"a.txt", "", "x/y"}));
}

TEST(TaskKeys, UserConfigurableKeys)
{
    const char* configurable[] = {
        "backup_folders", "backup_apps", "backup_apps_config", "backup_volumes", "backup_filter", "whitelist",
        "exclude_list", "max_dss_version", "max_auto_resume_retry", "enable_meta", "enable_thumb", "enable_notify",
        "enable_delete", "enable_dest_auto_unmount", "enable_version_rotation", "enable_version_file_log",
        "enable_xattr", "enable_target_max_size", "enable_target_growth", "enable_modify_count",
        "enable_new_count", "enable_delete_count", "target_max_size_value", "target_growth_value",
        "modify_count_percent", "new_count_percent", "delete_count_percent", "trans_encrypt", "trans_compress",
        "trans_bwlimit", "trans_part_size", "trans_delta", "trans_is_rrs", "storage_class", "rotate_action",
        "rotate_condition", "rotate_customized_rules", "rotate_option",
    };
    for (const char* key : configurable) {
        EXPECT_TRUE(Task::isUserConfigable(key)) << key;
    }
    // The check is case-sensitive, and identity keys such as name, unikey and target_dir are not
    // user-configurable.
    for (const char* key : {"name", "unikey", "target_dir", "trans_client_num", "max_file_version", "", "Backup_folders"}) {
        EXPECT_FALSE(Task::isUserConfigable(key)) << key;
    }
}
