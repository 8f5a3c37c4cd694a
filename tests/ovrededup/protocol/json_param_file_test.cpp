/*
 * Checks the pair of functions that store a Json::Value in a parameter file and load it back. The
 * writer puts the value on one line with a trailing newline and leaves the file at mode 0600, even
 * when the file already existed with wider permissions or longer content. It refuses a symbolic
 * link standing in the file's place. The reader takes only the first line and logs it. On a
 * missing file, an empty file or text that is not JSON, it returns false and writes its own log
 * line.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/json_util.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/json_param_file.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace {

// A fixed worker-style parameter value that mixes strings, a negative and positive integers and a
// boolean, so the round trip covers each of those JSON kinds.
Json::Value workerParam()
{
    Json::Value v;
    v["task_json"] = "{\"name\":\"t\"}";
    v["repo_json"] = "{\"cloud_cache\":\"/c\"}";
    v["repo_path"] = "/c";
    v["restore_cache"] = ".restore_dir/x";
    v["uuid"] = "u";
    v["task_id"] = -1;
    v["version_id"] = 3;
    v["sock_control"] = 5;
    v["is_write_prog"] = false;
    return v;
}

// Keeps only the permission bits (07777) so the comparison ignores the file-type bits; a failed
// stat gives 0, which no expected mode matches.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(JsonParamFile, RoundTripOneLineMode0600)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/param";
    // With umask 0 nothing is masked away, so a mode of 0600 afterwards comes from the writer
    // itself and not from the process's umask.
    const mode_t old = umask(0);
    ASSERT_TRUE(toFileJsonParam(workerParam(), path));
    umask(old);

    const std::string text = TestSupport::readFileBytes(path);
    EXPECT_EQ(text, Json::toString(workerParam()) + "\n");
    EXPECT_EQ(modeOf(path), 0600u);

    Json::Value back;
    ASSERT_TRUE(fromFileJsonParam(path, back));
    EXPECT_EQ(back, workerParam());

    // An existing file is truncated and tightened.
    TestSupport::writeFileBytes(path, std::string(500, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // Two bytes written over 500 must leave only "7" and a newline, which shows the writer
    // truncates; the 0644 set just above must also come back as 0600.
    ASSERT_TRUE(toFileJsonParam(Json::Value(7), path));
    EXPECT_EQ(TestSupport::readFileBytes(path), "7\n");
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(JsonParamFile, OnlyTheFirstLineCounts)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/two";
    TestSupport::writeFileBytes(path, "{\"a\":1}\n{\"b\":2}\n");
    Json::Value v;
    ASSERT_TRUE(fromFileJsonParam(path, v));
    EXPECT_EQ(Json::toString(v), "{\"a\":1}");

    // The level is saved and put back so later tests see it unchanged; at level 0 the read is
    // expected to log the first line after "Parameters: [".
    const int savedLevel = gDebugLvl;
    gDebugLvl = 0;
    TestSupport::LogTail tail;
    ASSERT_TRUE(fromFileJsonParam(path, v));
    gDebugLvl = savedLevel;
    EXPECT_TRUE(tail.contains("Parameters: [{\"a\":1}"));
}

TEST(JsonParamFile, Failures)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        std::string content;  // empty with create false: no file
        bool create;
        const char* line;
    };
    const Case cases[] = {
        {"missing file", "", false, "failed to fopen ["},
        {"empty file", "", true, "failed to getline param ["},
        {"not json", "{oops\n", true, "failed to parse json string[{oops"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        if (c.create) {
            TestSupport::writeFileBytes(path, c.content);
        }
        TestSupport::LogTail tail;
        Json::Value v;
        EXPECT_FALSE(fromFileJsonParam(path, v)) << c.name;
        EXPECT_TRUE(tail.contains(c.line)) << c.name << "\n" << tail.text();
    }

    TestSupport::LogTail tail;
    // A parent folder that does not exist makes the open fail, and the log line carries the full
    // path and the system's error text.
    EXPECT_FALSE(toFileJsonParam(Json::Value(1), dir.path() + "/no/such/folder/param"));
    EXPECT_TRUE(tail.contains("failed to fopen file [" + dir.path() + "/no/such/folder/param], err=[No such file"));

    // A link in place of the file is not followed.
    const std::string victim = dir.path() + "/victim";
    TestSupport::writeFileBytes(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), (dir.path() + "/link").c_str()), 0);
    EXPECT_FALSE(toFileJsonParam(Json::Value(1), dir.path() + "/link"));
    EXPECT_EQ(TestSupport::readFileBytes(victim), "keep");
}
