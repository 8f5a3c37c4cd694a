/*
 * Tests OptionMap, which holds options as a JSON object in memory and binds to one named section
 * of a bracketed-header config file. The value tests cover typed and lenient reads, scrambled
 * secrets, JSON import and export, and deep copies. The file tests cover creating a section by
 * name, by a scanned next id, by a given id or by a counter kept in [global], and then loading,
 * saving, exporting and listing sections. They also check that refusals (lock token, bad names,
 * unwritable folder) leave the file unchanged. LogTail captures the log so the tests can check the
 * error lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json_util.h"
#include "base/option_map.h"
#include "base/filelog.h"
#include "base/secret_value.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using OVRE::Backup::OptionMap;

namespace {

// True when path can be opened for reading; used to show that a refused create left no file
// behind.
bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Fixture that gives each test a fresh temporary folder. file() names a file in it,
// ovrebackup.conf unless another name is given.
class OptionMapFile : public ::testing::Test {
protected:
    std::string file(const std::string& name = "ovrebackup.conf") const { return dir_.path() + "/" + name; }
    TestSupport::TempDir dir_;
};

}  // namespace

TEST(OptionMapValues, NewMapIsEmptyAndUnbound)
{
    OptionMap map;
    // A new map holds null, not an empty object. Its section id is -1, its section name is empty,
    // and each typed read shown returns the default passed in.
    EXPECT_EQ(map.optToJsonString(), "null");
    EXPECT_EQ(map.optString("any", "def"), "def");
    EXPECT_EQ(map.optInt("any", 7), 7);
    EXPECT_TRUE(map.optBool("any", true));
    EXPECT_EQ(map.optSectionGetId(), -1);
    EXPECT_EQ(map.optSectionGetName(), "");
    EXPECT_FALSE(map.optIsLoaded());

    // LogTail is created just before the calls, so has() sees the err-level lines they log from
    // option_map.cpp.
    TestSupport::LogTail log;
    EXPECT_FALSE(map.optSectionSave());
    EXPECT_FALSE(map.optSectionRemove());
    EXPECT_TRUE(log.has("[err] base/option_map.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("not bind before save")) << log.mine();
    EXPECT_TRUE(log.has("not bind before remove")) << log.mine();
}

TEST(OptionMapValues, TypedSetAndGet)
{
    OptionMap map;
    EXPECT_TRUE(map.optSet("text", std::string("hello")));
    EXPECT_TRUE(map.optSet("cstr", "world"));
    EXPECT_TRUE(map.optSet("int", 42));
    EXPECT_TRUE(map.optSet("big", 5000000000LL));
    EXPECT_TRUE(map.optSet("flag", true));
    EXPECT_TRUE(map.optSet("list", std::list<std::string>{"a", "b"}));
    EXPECT_TRUE(map.optSet("none", std::list<std::string>{}));
    Json::Value obj;
    obj["k"] = 1;
    EXPECT_TRUE(map.optSet("obj", obj));
    // Keys are written in sorted order, and an empty list becomes [] rather than being dropped.
    EXPECT_EQ(map.optToJsonString(),
              R"({"big":5000000000,"cstr":"world","flag":true,"int":42,"list":["a","b"],"none":[],)"
              R"("obj":{"k":1},"text":"hello"})");

    std::string s;
    int i = 0;
    long long ll = 0;
    bool b = false;
    Json::Value v;
    EXPECT_TRUE(map.optGet("text", s));
    EXPECT_EQ(s, "hello");
    EXPECT_TRUE(map.optGet("int", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(map.optGet("big", ll));
    EXPECT_EQ(ll, 5000000000LL);
    EXPECT_TRUE(map.optGet("flag", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(map.optGet("obj", v));
    EXPECT_EQ(v, obj);
    // A missing key returns false and leaves the output variable as it was, so s still holds
    // hello.
    EXPECT_FALSE(map.optGet("absent", s));
    EXPECT_EQ(s, "hello");

    // Lenient reads: numbers as text and text as numbers.
    map.optSet("numText", "12");
    // The text "12" reads as 12 and is true as a bool, and the int 42 and true read back as "42"
    // and "true".
    EXPECT_EQ(map.optInt("numText", 0), 12);
    EXPECT_EQ(map.optString("int"), "42");
    EXPECT_EQ(map.optString("flag"), "true");
    EXPECT_TRUE(map.optBool("numText"));
    // A conversion that cannot be made throws, as the JSON helpers do.
    map.optSet("word", "abc");
    EXPECT_THROW(map.optInt("word", 0), std::runtime_error);
}

TEST(OptionMapValues, TextIntoAFixedBuffer)
{
    OptionMap map;
    map.optSet("name", "abcdefgh");
    map.optSet("num", 5);
    // The buffer is filled with x first. A five-byte buffer takes four characters and a
    // terminating zero, so "abcdefgh" is cut to "abcd". A number, a missing key and a null buffer
    // give false.
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_TRUE(map.optGet("name", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "abcd");
    EXPECT_FALSE(map.optGet("num", buf, sizeof(buf)));  // not a JSON string
    EXPECT_FALSE(map.optGet("absent", buf, sizeof(buf)));
    EXPECT_FALSE(map.optGet("name", static_cast<char*>(nullptr), 5));
}

TEST(OptionMapValues, Lists)
{
    OptionMap map;
    map.optSet("arr", std::list<std::string>{"x", "y"});
    Json::Value members;
    members["b"] = 2;
    members["a"] = "one";
    map.optSet("obj", members);
    map.optSet("scalar", 3);

    std::list<std::string> out{"old"};
    EXPECT_FALSE(map.optGet("absent", out));
    EXPECT_EQ(out, std::list<std::string>{"old"});
    EXPECT_TRUE(map.optGet("arr", out));
    EXPECT_EQ(out, (std::list<std::string>{"x", "y"}));
    // Object members are read in key order, a then b, and numbers become text, so the list is one,
    // 2. A scalar returns true with an empty list.
    EXPECT_TRUE(map.optGet("obj", out));
    EXPECT_EQ(out, (std::list<std::string>{"one", "2"}));
    EXPECT_TRUE(map.optGet("scalar", out));
    EXPECT_TRUE(out.empty());
}

TEST(OptionMapValues, SecretsAreStoredScrambled)
{
    OptionMap map;
    // The true flag stores the value through sdk_encode, so the plain text shows neither in
    // optString nor in the JSON export. optSecret and optGet with the flag decode it; the
    // eight-byte buffer takes seven characters.
    map.optSet("remote_secret", "s3cr3t-key", true);
    EXPECT_EQ(map.optString("remote_secret"), OVRE::Backup::sdk_encode("s3cr3t-key"));
    EXPECT_EQ(map.optSecret("remote_secret"), "s3cr3t-key");
    EXPECT_EQ(map.optSecret("absent", "def"), "def");
    std::string out;
    EXPECT_TRUE(map.optGet("remote_secret", out, true));
    EXPECT_EQ(out, "s3cr3t-key");
    char buf[8];
    EXPECT_TRUE(map.optGet("remote_secret", buf, sizeof(buf), true));
    EXPECT_STREQ(buf, "s3cr3t-");
    EXPECT_EQ(map.optToJsonString().find("s3cr3t"), std::string::npos);
}

TEST(OptionMapValues, RemoveAndClear)
{
    OptionMap map;
    map.optSet("a", 1);
    map.optSet("n", Json::Value());
    EXPECT_TRUE(map.optRemove("a"));
    EXPECT_FALSE(map.optRemove("a"));
    EXPECT_FALSE(map.optRemove("n"));  // a null value counts as nothing removed
    EXPECT_EQ(map.optToJsonString(), "{}");
    // A fresh map holds null, so removing from it fails. Clearing it succeeds but leaves it null,
    // while clearing a filled map leaves {}.
    EXPECT_FALSE(OptionMap().optRemove("x"));

    map.optSet("b", 2);
    EXPECT_TRUE(map.optClear());
    EXPECT_EQ(map.optToJsonString(), "{}");
    OptionMap fresh;
    EXPECT_TRUE(fresh.optClear());
    EXPECT_EQ(fresh.optToJsonString(), "null");
}

TEST(OptionMapValues, JsonExportAndImport)
{
    OptionMap source;
    source.optSet("name", "repo one");
    source.optSet("port", 8080);
    source.optSet("remote_secret", "pw", true);
    const std::string text = source.optToJsonString();
    std::ostringstream os;
    // Streaming the map gives the same text as optToJsonString.
    os << source;
    EXPECT_EQ(os.str(), text);

    OptionMap copy;
    ASSERT_TRUE(copy.optLoadJsonString(text));
    EXPECT_EQ(copy.optToJsonString(), text);
    EXPECT_EQ(copy.optSecret("remote_secret"), "pw");

    // A failed load keeps what the map held; only an object (or null) is a map.
    for (const char* bad : {"{\"a\":", "[1,2]", "5", "\"text\""}) {
        EXPECT_FALSE(copy.optLoadJsonString(bad)) << bad;
        EXPECT_EQ(copy.optToJsonString(), text);
    }
    EXPECT_TRUE(copy.optLoadJsonString("null"));
    EXPECT_EQ(copy.optToJsonString(), "null");

    // Appending merges members into the map and overwrites port. Text that does not parse and a
    // non-object are ignored yet still return true. Appending to the null map left by the previous
    // load makes it an object.
    EXPECT_TRUE(copy.optAppendJsonString(R"({"a":1,"port":1})"));
    EXPECT_TRUE(copy.optAppendJsonString(R"({"b":2})"));
    EXPECT_TRUE(copy.optAppendJsonString("not json"));
    EXPECT_TRUE(copy.optAppendJsonString("[3]"));
    EXPECT_EQ(copy.optToJsonString(), R"({"a":1,"b":2,"port":1})");
}

TEST(OptionMapValues, CopiesAreDeep)
{
    OptionMap a;
    a.optSet("k", "v");
    // Copy construction, assignment and optCloneTo each give an independent map, so changing a
    // afterwards leaves all three at v.
    OptionMap b(a);
    OptionMap c;
    c = a;
    OptionMap d;
    a.optCloneTo(d);
    a.optSet("k", "changed");
    for (const OptionMap* m : {&b, &c, &d}) {
        EXPECT_EQ(m->optString("k"), "v");
    }
}

TEST_F(OptionMapFile, SaveAndLoadRoundTrip)
{
    OptionMap map;
    // With true, the name is the prefix plus the next free id, here repo_1 in a new file.
    ASSERT_TRUE(map.optSectionCreate(file(), "repo_", true));
    EXPECT_EQ(map.optSectionGetId(), 1);
    EXPECT_EQ(map.optSectionGetName(), "repo_1");
    map.optSet("name", "first repo");
    map.optSet("port", 22);
    map.optSet("remote_secret", "pw", true);
    map.optSet("shares", std::list<std::string>{"docs", "photos"});
    ASSERT_TRUE(map.optSectionSave());
    // Each section is a [name] header followed by key=value lines. The values are compact JSON,
    // the keys are sorted, and the secret is already encoded.
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[repo_1]\nname=\"first repo\"\nport=22\nremote_secret=\"" +
                                    OVRE::Backup::sdk_encode("pw") + "\"\nshares=[\"docs\",\"photos\"]\n");

    OptionMap loaded;
    ASSERT_TRUE(loaded.optSectionLoad(file(), "repo_", 1));
    EXPECT_TRUE(loaded.optIsLoaded());
    EXPECT_EQ(loaded.optSectionGetId(), 1);
    EXPECT_EQ(loaded.optToJsonString(), map.optToJsonString());
    EXPECT_EQ(loaded.optSecret("remote_secret"), "pw");

    OptionMap byName;
    // Loading by full name binds the same section but leaves the id at -1; only loading by prefix
    // and number sets it.
    ASSERT_TRUE(byName.optSectionLoad(file(), "repo_1"));
    EXPECT_EQ(byName.optSectionGetId(), -1);
    EXPECT_EQ(byName.optInt("port"), 22);

    // A loaded map refuses to create; a copy saves to the same section.
    EXPECT_FALSE(loaded.optSectionCreate(file(), "repo_", true));
    OptionMap copy(loaded);
    copy.optSet("port", 2222);
    ASSERT_TRUE(copy.optSectionSave());
    ASSERT_TRUE(byName.optSectionLoad(file(), "repo_1"));
    EXPECT_EQ(byName.optInt("port"), 2222);
}

TEST_F(OptionMapFile, LoadFailures)
{
    TestSupport::writeFileBytes(file(), "[repo_1]\na=1\n");
    OptionMap map;
    map.optSet("stale", 1);
    errno = 0;
    // A section missing from the file fails with errno ENOENT. The map stays bound to repo_2, its
    // values become an empty object, and it is not marked loaded.
    EXPECT_FALSE(map.optSectionLoad(file(), "repo_", 2));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(map.optSectionGetName(), "repo_2");  // still bound
    EXPECT_FALSE(map.optIsLoaded());
    EXPECT_EQ(map.optToJsonString(), "{}");

    TestSupport::LogTail log;
    EXPECT_FALSE(map.optSectionSave());  // the section does not exist
    EXPECT_TRUE(log.has("update section failed")) << log.mine();
    // The failed save leaves the file byte for byte unchanged.
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[repo_1]\na=1\n");

    errno = 0;
    EXPECT_FALSE(map.optSectionLoad(file("missing"), "repo_1"));
    EXPECT_EQ(errno, ENOENT);

    // An empty path or an empty section name is refused and logged with both values in brackets,
    // path first.
    EXPECT_FALSE(map.optSectionLoad("", "repo_1"));
    EXPECT_FALSE(map.optSectionLoad(file(), ""));
    EXPECT_TRUE(log.has("invalid sec [][repo_1]")) << log.mine();
    EXPECT_TRUE(log.has("invalid sec [" + file() + "][]")) << log.mine();
}

TEST_F(OptionMapFile, CreateByUniqueId)
{
    OptionMap first;
    ASSERT_TRUE(first.optSectionCreate(file(), "repo_", true));
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[repo_1]\n");
    EXPECT_EQ(first.optSectionGetId(), 1);

    // The new id is one more than the highest number after the prefix. repo_2, repo_7 and repo_x
    // (read as 0) give 8; task_9 is ignored because its prefix differs.
    TestSupport::writeFileBytes(file("gaps"), "[repo_2]\n[task_9]\n[repo_7]\n[repo_x]\n");
    OptionMap next;
    ASSERT_TRUE(next.optSectionCreate(file("gaps"), "repo_", true));
    EXPECT_EQ(next.optSectionGetId(), 8);

    TestSupport::writeFileBytes(file("letters"), "[repo_x]\n[repo_]\n");  // "repo_x" counts as 0, "repo_" not at all
    OptionMap afterLetters;
    ASSERT_TRUE(afterLetters.optSectionCreate(file("letters"), "repo_", true));
    EXPECT_EQ(afterLetters.optSectionGetId(), 1);
}

TEST_F(OptionMapFile, CreateByName)
{
    OptionMap a, b;
    ASSERT_TRUE(a.optSectionCreate(file(), "general", false));
    EXPECT_EQ(a.optSectionGetName(), "general");
    EXPECT_EQ(a.optSectionGetId(), -1);
    // Creating a name that already exists fails and leaves b unbound, as do an empty path and an
    // empty name.
    EXPECT_FALSE(b.optSectionCreate(file(), "general", false));
    EXPECT_EQ(b.optSectionGetName(), "");
    EXPECT_FALSE(b.optSectionCreate("", "general", false));
    EXPECT_FALSE(b.optSectionCreate(file(), "", false));
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[general]\n");

    // A name that would add lines to the file is refused before the file is touched.
    EXPECT_FALSE(b.optSectionCreate(file(), "evil]\n[injected", false));
    EXPECT_FALSE(b.optSectionCreate(file("new"), "two\nlines", false));
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[general]\n");
    EXPECT_FALSE(exists(file("new")));
}

TEST_F(OptionMapFile, HeaderNeverRunsIntoAnUnterminatedLastLine)
{
    // The file ends without a newline. Creating a section must add one first, so the header gets
    // its own line and repo_id_max still reads as 3.
    TestSupport::writeFileBytes(file(), "[global]\nrepo_id_max=3");
    OptionMap map;
    ASSERT_TRUE(map.optSectionCreate(file(), "general", false));
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[global]\nrepo_id_max=3\n[general]\n");
    OptionMap global;
    ASSERT_TRUE(global.optSectionLoad(file(), "global"));
    EXPECT_EQ(global.optInt("repo_id_max"), 3);
}

TEST_F(OptionMapFile, CreateWithAGivenId)
{
    TestSupport::writeFileBytes(file(), "[task_5]\n");
    OptionMap map;
    // With an explicit id, an id already in the file, zero and a negative id are refused without
    // touching the file. 6 is free and is appended.
    EXPECT_FALSE(map.optSectionCreate(file(), "task_", 5));
    EXPECT_FALSE(map.optSectionCreate(file(), "task_", 0));
    EXPECT_FALSE(map.optSectionCreate(file(), "task_", -3));
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[task_5]\n");
    ASSERT_TRUE(map.optSectionCreate(file(), "task_", 6));
    EXPECT_EQ(map.optSectionGetName(), "task_6");
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[task_5]\n[task_6]\n");
}

TEST_F(OptionMapFile, CreateByCounterNeverReusesAnId)
{
    OptionMap first;
    // The counter form keeps task_id_max in a [global] section and creates both in a new file.
    ASSERT_TRUE(first.optSectionCreateIncreaseId(file(), "task_"));
    EXPECT_EQ(first.optSectionGetId(), 1);
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[global]\ntask_id_max=1\n[task_1]\n");

    // Removing task_1 leaves the counter at 1, so the next section gets 2 and no id is reused.
    ASSERT_TRUE(first.optSectionRemove());
    EXPECT_EQ(TestSupport::readFileBytes(file()), "[global]\ntask_id_max=1\n");
    OptionMap second;
    ASSERT_TRUE(second.optSectionCreateIncreaseId(file(), "task_"));
    EXPECT_EQ(second.optSectionGetId(), 2);

    // A counter behind the sections is overtaken by the scan; a damaged one too.
    TestSupport::writeFileBytes(file("behind"), "[global]\nrepo_id_max=1\n[repo_4]\n");
    OptionMap overtaken;
    // The counter says 1 but repo_4 exists, so the scan wins and gives 5. An unreadable counter
    // such as "abc" falls back to the scan, giving 3, and the counter is rewritten as 3.
    ASSERT_TRUE(overtaken.optSectionCreateIncreaseId(file("behind"), "repo_"));
    EXPECT_EQ(overtaken.optSectionGetId(), 5);
    TestSupport::writeFileBytes(file("damaged"), "[global]\nrepo_id_max=\"abc\"\n[repo_2]\n");
    OptionMap damaged;
    ASSERT_TRUE(damaged.optSectionCreateIncreaseId(file("damaged"), "repo_"));
    EXPECT_EQ(damaged.optSectionGetId(), 3);
    OptionMap global;
    ASSERT_TRUE(global.optSectionLoad(file("damaged"), "global"));
    EXPECT_EQ(global.optInt("repo_id_max"), 3);
}

TEST_F(OptionMapFile, ExportWritesAnyFile)
{
    OptionMap map;
    map.optSet("k", "v");
    TestSupport::LogTail log;
    // Export with false only updates an existing section, so it fails on a missing file; with true
    // it creates the file. Export writes the map's values without binding the map, so the section
    // name stays empty.
    EXPECT_FALSE(map.optSectionExport(file("out"), "task_config", false));
    EXPECT_TRUE(log.has("update section failed")) << log.mine();
    ASSERT_TRUE(map.optSectionExport(file("out"), "task_config", true));
    EXPECT_EQ(TestSupport::readFileBytes(file("out")), "[task_config]\nk=\"v\"\n");
    map.optSet("k", "w");
    ASSERT_TRUE(map.optSectionExport(file("out"), "task_config", false));
    EXPECT_EQ(TestSupport::readFileBytes(file("out")), "[task_config]\nk=\"w\"\n");
    EXPECT_EQ(map.optSectionGetName(), "");
}

TEST_F(OptionMapFile, SectionListing)
{
    // The output lists start non-empty to show that each call clears them. A missing file counts
    // as success with no sections.
    std::list<std::string> names{"old"};
    std::list<int> ids{99};
    EXPECT_TRUE(OptionMap::optSectionListName(file("missing"), names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(OptionMap::optSectionListId(file("missing"), "repo_", ids));
    EXPECT_TRUE(ids.empty());

    TestSupport::writeFileBytes(file(), "[global]\n[repo_3]\n[task_1]\n[repo_1]\n[repo_x]\n[repo_3]\n");
    // Names come in file order with duplicates kept. Ids are listed only for the repo_ prefix, and
    // repo_x gives 0.
    EXPECT_TRUE(OptionMap::optSectionListName(file(), names));
    EXPECT_EQ(names, (std::list<std::string>{"global", "repo_3", "task_1", "repo_1", "repo_x", "repo_3"}));
    EXPECT_TRUE(OptionMap::optSectionListId(file(), "repo_", ids));
    EXPECT_EQ(ids, (std::list<int>{3, 1, 0, 3}));

    // A folder opens but cannot be read.
    TestSupport::LogTail log;
    EXPECT_FALSE(OptionMap::optSectionListName(dir_.path(), names));
    EXPECT_FALSE(OptionMap::optSectionListId(dir_.path(), "repo_", ids));
    EXPECT_TRUE(log.has("open[" + dir_.path() + "] failed")) << log.mine();
}

// Repositories and tasks carry a lock token, and this system has no lock
// files: every creation, save and removal must fail and change no byte.
TEST_F(OptionMapFile, LockTokenRefusesEveryWrite)
{
    const std::string original = "[global]\nrepo_id_max=1\n[repo_1]\nname=\"kept\"\n";
    TestSupport::writeFileBytes(file(), original);

    OptionMap bound;
    ASSERT_TRUE(bound.optSectionLoad(file(), "repo_", 1));
    // The token is set after a successful load, so the later save and remove fail because of the
    // token and not because the map is unbound.
    ASSERT_TRUE(bound.setLockToken("ovrebackup.conf.lock"));
    bound.optSet("name", "changed");

    TestSupport::LogTail log;
    EXPECT_FALSE(bound.optSectionSave());
    EXPECT_FALSE(bound.optSectionRemove());
    bound.optClear();  // the token outlives a clear
    EXPECT_FALSE(bound.optSectionCreate(file(), "repo_", true));
    EXPECT_FALSE(bound.optSectionCreate(file(), "general", false));
    EXPECT_FALSE(bound.optSectionCreate(file(), "repo_", 9));
    EXPECT_FALSE(bound.optSectionCreateIncreaseId(file(), "repo_"));
    EXPECT_EQ(TestSupport::readFileBytes(file()), original);
    EXPECT_EQ(bound.optSectionGetName(), "");

    OptionMap fresh;
    ASSERT_TRUE(fresh.setLockToken("ovrebackup.conf.lock"));
    EXPECT_FALSE(fresh.optSectionCreateIncreaseId(file("new"), "repo_"));
    EXPECT_FALSE(exists(file("new")));

    const std::string lines = log.mine();
    size_t count = 0;
    for (size_t at = lines.find("lock: open lock token failed."); at != std::string::npos;
         at = lines.find("lock: open lock token failed.", at + 1)) {
        ++count;
    }
    // Seven refusals log the lock line: the save, the remove, the four creates on bound and the
    // one on fresh.
    EXPECT_EQ(count, 7u) << lines;

    // A copy carries the token too.
    OptionMap copy(fresh);
    EXPECT_FALSE(copy.optSectionCreate(file(), "general", false));
    EXPECT_EQ(TestSupport::readFileBytes(file()), original);
}

TEST_F(OptionMapFile, UnwritableFolderChangesNothing)
{
    // Root owns the folder: a plain user may look in but not add a file.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    // Writing a line here makes this process open the log before rights are dropped, so the lines
    // logged inside runAsNobody can still reach it.
    filelog(7, "open the log before the child drops its rights");
    TestSupport::LogTail log;
    // The lambda returns an empty string when both creates are refused, or a message naming the
    // one that succeeded.
    const std::string failure = TestSupport::runAsNobody([&]() -> std::string {
        OptionMap map;
        if (map.optSectionCreate(file("new.conf"), "general", false)) {
            return "created a section in a folder it cannot write";
        }
        if (map.optSectionCreateIncreaseId(file("new.conf"), "repo_")) {
            return "created a counted section in a folder it cannot write";
        }
        return std::string();
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(exists(file("new.conf")));
    EXPECT_NE(log.all().find("fopen: Permission denied"), std::string::npos) << log.all();
}

TEST(OptionMapLock, TokenMustNotBeEmpty)
{
    OptionMap map;
    TestSupport::LogTail log;
    // An empty token is refused, and the refusal is logged.
    EXPECT_FALSE(map.setLockToken(""));
    EXPECT_TRUE(log.has("setLockToken: invalid parameter.")) << log.mine();
}
