/*
 * Exercises the debug and daemon helpers. It parses "name,level" strings into the two global debug
 * levels and checks the text renderings of database info, paths, buffers and protobuf messages,
 * the fixed enumeration names, and the dump of file records to the log. It also covers reaping
 * child processes and reading the level from a debug file beside the program. The levels and the
 * debug file are process-wide, so the fixtures reset the levels to -1 or delete the file in
 * TearDown. Cases create a LogTail just before the calls whose log lines they check.
 */
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/debug_helper.h"

using Protocol::DaemonHelper;
using Protocol::DebugHelper;

namespace {

class DebugLevels : public ::testing::Test {
protected:
    // Both levels are global, so they go back to -1 here for the cases that follow.
    void TearDown() override
    {
        gDebugLvl = -1;
        ImgBkpDbgLevelSet(-1);
    }
    DebugHelper debug;
};

TEST_F(DebugLevels, NamedLevels)
{
    // A writable array, because SetDebugLevel cuts the string at the comma in place; afterwards it
    // reads "lib", as checked below.
    char lib[] = "lib,3";
    // "lib" sets only the library level, and "proto" sets only gDebugLvl. An unknown name given
    // through the two-argument form changes neither.
    debug.SetDebugLevel(lib);
    EXPECT_EQ(ImgBkpDbgLevelGet(), 3);
    EXPECT_EQ(gDebugLvl, -1);
    EXPECT_STREQ(lib, "lib");

    char proto[] = "proto,1";
    debug.SetDebugLevel(proto);
    EXPECT_EQ(gDebugLvl, 1);
    EXPECT_EQ(ImgBkpDbgLevelGet(), 3);

    debug.SetDebugLevel("other", 5);
    EXPECT_EQ(gDebugLvl, 1);
    EXPECT_EQ(ImgBkpDbgLevelGet(), 3);

    TestSupport::LogTail log;
    char noComma[] = "proto";
    // A string without a comma and a null pointer are both rejected with a BUG line that shows the
    // argument, or [NULL] for the null pointer. gDebugLvl stays at 1.
    debug.SetDebugLevel(noComma);
    debug.SetDebugLevel(static_cast<char*>(nullptr));
    EXPECT_EQ(gDebugLvl, 1);
    EXPECT_TRUE(log.contains("BUG: bad debug parameter: [proto]"));
    EXPECT_TRUE(log.contains("BUG: bad debug parameter: [NULL]"));
}

TEST(DebugHelperText, Renderings)
{
    DebugHelper debug;
    IMG_LOCAL_DB_INFO db;
    db.share = OVRE::Backup::ShareInfo("docs");
    const struct {
        int type;
        const char* text;
    } dbCases[] = {
        {0, "DB Type: Unknown, Name: docs"}, {1, "DB Type: share, Name: docs"},
        {2, "DB Type: app, Name: docs"},     {3, "DB Type: app_share, Name: docs"},
        {4, "DB Type: Unknown, Name: docs"}, {7, "DB Type: , Name: docs"},
    };
    // Each type must render exactly as listed. Types 0 and 4 read "Unknown", while type 7 gives an
    // empty type name.
    for (const auto& c : dbCases) {
        db.type = c.type;
        EXPECT_STREQ(debug.StrDBInfo(db), c.text);
    }

    Protocol::DetailPathInfo path;
    path.db.type = 1;
    path.db.share = OVRE::Backup::ShareInfo("s");
    path.relative_path = "a/b";
    path.abs_path = "/x/a/b";
    EXPECT_STREQ(debug.StrDetailPath(path), "db:{DB Type: share, Name: s}, relative_path:[a/b], abs_path:[/x/a/b]");
    path.relative_path = std::string(2000, 'r');
    // A 2000-character relative path does not grow the output; the rendering is cut to 1023
    // characters.
    EXPECT_EQ(strlen(debug.StrDetailPath(path)), 1023u);

    std::list<FILE_INFO> files(2);
    files.front().path = "one";
    files.back().path = "two";
    // The paths are appended to whatever text the helper holds.
    const std::string prefix = debug.StrDBInfo(db);
    // StrFilePath appends each path plus ", " to the text left by the previous call. After
    // StrDBInfo the result is that DB text followed by "one, two, ".
    EXPECT_EQ(debug.StrFilePath(files), prefix + "one, two, ");

    Protocol::ProtocolBuf buf;
    buf.length = 42;
    // A protocol buffer renders only its length.
    EXPECT_STREQ(debug.Print(buf), "len: [42]");

    google::protobuf::FileDescriptorProto message;
    message.set_name("a.proto");
    message.set_package("pkg");
    message.set_syntax("proto2");
    const std::string line = debug.Print(message);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Print flattens the protobuf text format onto one line, with each field followed by a comma
    // and no newline.
    EXPECT_EQ(line, "name: \"a.proto\",package: \"pkg\",syntax: \"proto2\",");
}

TEST(DebugHelperText, EnumerationNames)
{
    // Overwrite options and file types that have no name render as "Unknown".
    EXPECT_STREQ(DebugHelper::StrOverwriteOpt(IMG_OVERWRITE_ALL), "All overwrite");
    EXPECT_STREQ(DebugHelper::StrOverwriteOpt(IMG_OVERWRITE_META), "Overwrite meta only");
    EXPECT_STREQ(DebugHelper::StrOverwriteOpt(IMG_OVERWRITE_SKIP), "Skip all");
    EXPECT_STREQ(DebugHelper::StrOverwriteOpt(static_cast<IMG_OVERWRITE_OPT>(3)), "Unknown");
    EXPECT_STREQ(DebugHelper::StrFileType(FILE_TYPE_SYMLINK), "Symbolic Link");
    EXPECT_STREQ(DebugHelper::StrFileType(FILE_TYPE_UNKNOWN), "Unknown");
    EXPECT_STREQ(DebugHelper::StrFileType(static_cast<FileType>(9)), "Unknown");
    // Change states, connect results, file changes and backup statuses that have no name render as
    // an empty string instead; -1 is named "File_ERROR".
    EXPECT_STREQ(DebugHelper::StrFileChgSt(6), "Middle Done");
    EXPECT_STREQ(DebugHelper::StrFileChgSt(0), "");
    EXPECT_STREQ(DebugHelper::StrConnRet(14), "failed to verify SSL");
    EXPECT_STREQ(DebugHelper::StrConnRet(6), "");
    EXPECT_STREQ(DebugHelper::StrFileChg(-1), "File_ERROR");
    EXPECT_STREQ(DebugHelper::StrFileChg(8), "File_Middle_Done");
    EXPECT_STREQ(DebugHelper::StrFileChg(9), "");
    EXPECT_STREQ(DebugHelper::StrBkpStatus(1), "Backup Working");
    EXPECT_STREQ(DebugHelper::StrBkpStatus(8), "");
}

TEST(DebugHelperText, DumpFile)
{
    DebugHelper debug;
    std::list<FILE_INFO> files(1);
    files.front().path = "a/b";
    files.front().share = "docs";
    files.front().chg_status = 1;
    TestSupport::LogTail log;
    // DumpFile returns 0 and logs a banner, then one file_info block per record. path_len is the
    // path's length, 3 for "a/b", and chg_status 1 prints as "File_New".
    EXPECT_EQ(debug.DumpFile(files), 0);
    EXPECT_TRUE(log.contains("-------------- [Dump Backup File] --------------------"));
    EXPECT_TRUE(log.contains("file_info {"));
    EXPECT_TRUE(log.contains("  path: \"a/b\", path_len: \"3\", share: \"docs\""));
    EXPECT_TRUE(log.contains("chg_status: \"File_New\", bkp_status: \"Backup Working\""));
}

TEST(DaemonHelper, WaitChildren)
{
    DaemonHelper daemon;
    // A pipe used as a gate: the first child blocks on its read end until the parent closes the
    // write end.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        char c;
        // The child closes its copy of the write end, so the parent's later close gives it
        // end-of-file.
        close(gate[1]);
        (void)!read(gate[0], &c, 1);
        _exit(0);
    }
    close(gate[0]);
    const pid_t done = fork();
    ASSERT_GE(done, 0);
    if (done == 0) {
        _exit(0);
    }
    // Wait for `done` to end, without reaping it.
    siginfo_t info;
    // WNOWAIT waits for the child to exit but leaves it unreaped, so WaitChild still has it to
    // collect.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(done), &info, WEXITED | WNOWAIT), 0);

    TestSupport::LogTail log;
    // Raises gDebugLvl from -1 to 0 around the call, because the case checks the "child dead" line
    // it logs.
    gDebugLvl = 0;
    // 1 is no child of ours: it counts as gone.
    EXPECT_EQ(daemon.WaitChild({1, done, running}, false), 0);
    gDebugLvl = -1;
    EXPECT_TRUE(log.contains("child dead [1]"));
    // waitpid failing with -1 shows that done was already reaped.
    EXPECT_EQ(waitpid(done, nullptr, WNOHANG), -1);
    EXPECT_EQ(kill(running, 0), 0) << "a running child is left alone";

    close(gate[1]);
    // Closing the gate lets the child exit. With true, WaitChild waits for it, and kill with
    // signal 0 then fails because the pid has been reaped.
    EXPECT_EQ(daemon.WaitChild({running}, true), 0);
    EXPECT_EQ(kill(running, 0), -1);
    // The overload without a list returns 0 when no children remain.
    EXPECT_EQ(daemon.WaitChild(false), 0);
}

}  // namespace

namespace {

// The debug file lives beside the test program; each case writes its own.
class DebugFile : public ::testing::Test {
protected:
    // Deletes the debug file so that no case sees a file left by another.
    void TearDown() override { unlink(DebugHelper::DebugFilePath().c_str()); }
    void write(const std::string& text)
    {
        // Replaces the whole debug file with the given text.
        FILE* f = fopen(DebugHelper::DebugFilePath().c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    DebugHelper debug;
};

TEST_F(DebugFile, Levels)
{
    // With no debug file, both overloads return false, the level stays -1, and the option string
    // is still set to "-Dproto,-1".
    unlink(DebugHelper::DebugFilePath().c_str());
    int level = -1;
    std::string option;
    EXPECT_FALSE(debug.DebugEnable(level));
    EXPECT_FALSE(debug.DebugEnable(option));
    EXPECT_EQ(option, "-Dproto,-1");

    // Only a debug_level key under [general] counts. Quoted digits are accepted, "x1" counts as
    // found but reads as 0, and an empty quoted value counts as missing.
    const struct {
        const char* file;
        bool found;
        int level;
    } cases[] = {
        {"[general]\ndebug_level=2\n", true, 2},
        {"[general]\ndebug_level=\"3\"\n", true, 3},
        {"[general]\ndebug_level=\"x1\"\n", true, 0},
        {"[general]\ndebug_level=\"\"\n", false, -1},
        {"[general]\nother=1\n", false, -1},
        {"[other]\ndebug_level=2\n", false, -1},
    };
    for (const auto& c : cases) {
        write(c.file);
        level = -1;
        // Both overloads must agree: the int form gives the level, and the string form gives
        // "-Dproto," plus that level, e.g. "-Dproto,3".
        EXPECT_EQ(debug.DebugEnable(level), c.found) << c.file;
        EXPECT_EQ(level, c.level) << c.file;
        EXPECT_EQ(debug.DebugEnable(option), c.found) << c.file;
        EXPECT_EQ(option, "-Dproto," + std::to_string(c.level)) << c.file;
    }
}

}  // namespace
