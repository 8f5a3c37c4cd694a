/*
 * Tests SectionConfig, a reader and writer for files of "[name]" headers and key=value lines.
 * parseFile hands each line to a hook together with its kind and fields. loadSection turns one
 * section's values into a Json object, and listSection lists headers in file order. updateSection
 * and removeSection write a new file that takes the old name in one rename. They keep the mode and
 * owner, and on failure leave the file as it was, with no temporary left behind. The helpers build
 * test text (lines), record hook calls from an in-memory file (collect, parseText), and pick out
 * the log lines of this test's processes (LogWindow).
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <sstream>
#include <vector>

#include "base/json_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "base/section_config.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using OVRE::Backup::SectionConfig;

namespace {

Json::Value parse(const char* text)
{
    // On bad JSON the test is marked failed, but the value is still returned so the remaining
    // cases run.
    Json::Value v;
    if (!Json::fromString(v, text)) {
        ADD_FAILURE() << "bad JSON in test: " << text;
    }
    return v;
}

// Replaces "|" by CR LF and "~" by LF, so a table row shows its line ends.
std::string lines(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|') {
            out += "\r\n";
        } else if (c == '~') {
            out += "\n";
        } else {
            out += c;
        }
    }
    return out;
}

// One hook call. The has* flags tell a null pointer from an empty string, since both are stored as
// "".
struct Seen {
    int type;
    std::string line, section, key, value;
    bool hasLine, hasSection, hasKey, hasValue;
};

bool collect(bool& /*stop*/, const SectionConfig::LineInfo& info, void* context)
{
    // Copies every field into a string during the call, so nothing relies on the LineInfo after
    // the hook returns. Returning true counts the line as handled, and stop is left alone.
    auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
    static_cast<std::vector<Seen>*>(context)->push_back(
        {info.type, text(info.line), text(info.section), text(info.key), text(info.value),
         info.line != nullptr, info.section != nullptr, info.key != nullptr, info.value != nullptr});
    return true;
}

std::vector<Seen> parseText(const std::string& text)
{
    std::vector<Seen> seen;
    // fmemopen serves the string's bytes as a read-only FILE without touching the disk. parseFile
    // does not close it; the caller closes it after the parse.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    EXPECT_TRUE(f != nullptr);
    EXPECT_TRUE(SectionConfig::parseFile(f, collect, &seen));
    fclose(f);
    return seen;
}

// The log lines of this test: every process of the test (the test itself and
// any child) writes a marker line first, and only lines from the processes
// that wrote a marker count, since tests of this program log into one file.
class LogWindow {
public:
    // Members are built in declaration order, so tail_ is already capturing when the constructor
    // body logs the first marker. The tag joins the pid and a random number, so two windows in one
    // process differ.
    LogWindow() : tag_("window-" + std::to_string(getpid()) + "-" + std::to_string(rand()))
    {
        dest_ = OVRE::Backup::Path::getLogPath();
        mark();
    }
    void mark() const { OVRE_LOG_DEBUG("%s", tag_.c_str()); }
    // The log can be filtered only when it goes to a file. With no path or "stderr", callers skip
    // their log check.
    bool checkable() const { return !dest_.empty() && dest_ != "stderr"; }
    // A marker line adds its pid to the set, and later lines of a marked pid are kept; the marker
    // lines themselves are not kept. If no marker was seen, the returned text cannot equal "", so
    // a check for an empty log fails.
    std::string text() const
    {
        std::istringstream all(tail_.all());
        std::set<std::string> pids;
        std::string line, mine;
        while (std::getline(all, line)) {
            std::string pid = pidOf(line);
            if (line.find(tag_) != std::string::npos) {
                pids.insert(pid);
            } else if (pids.count(pid)) {
                mine += line + "\n";
            }
        }
        return pids.empty() ? "<marker not found in " + dest_ + ">" : mine;
    }

private:
    // Takes the pid as the text between the first " (" and the next ")", for example "1234" from
    // "... (1234) ...". A line with neither gives "".
    static std::string pidOf(const std::string& line)
    {
        std::string::size_type open = line.find(" ("), close = line.find(')', open);
        return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 2, close - open - 2);
    }

    TestSupport::LogTail tail_;  // the window starts before the first marker
    std::string tag_;
    std::string dest_;
};

}  // namespace

// All cases go into one text, one line each, so the section column shows what the parser carries
// over from earlier lines. A header takes everything between the outer brackets ("[x]y]" gives
// "x]y"), and text after the closing bracket makes the line invalid. Only '#' starts a comment. A
// key/value line splits at the first '=', trims both sides and keeps quotes. Space, tab and CR are
// trimmed, but vertical tab and a byte order mark are not. Before any header, the section is null.
TEST(SectionConfigParse, LineKindsAndFields)
{
    using SC = SectionConfig;
    struct Case {
        const char* text;
        int type;
        const char* line;  // nullptr: no line text (key/value lines)
        const char* key;
        const char* value;
        const char* section;  // after this line; nullptr: none yet
    };
    const Case cases[] = {
        {"k=before any header", SC::LINE_KEY_VALUE, nullptr, "k", "before any header", nullptr},
        {"", SC::LINE_EMPTY, "", nullptr, nullptr, nullptr},
        {" \t\r", SC::LINE_EMPTY, "", nullptr, nullptr, nullptr},
        {"[a]", SC::LINE_SECTION, "[a]", nullptr, nullptr, "a"},
        {"  [ a b ]\t\r", SC::LINE_SECTION, "[ a b ]", nullptr, nullptr, " a b "},
        {"[x]y]", SC::LINE_SECTION, "[x]y]", nullptr, nullptr, "x]y"},
        {"[[n]]", SC::LINE_SECTION, "[[n]]", nullptr, nullptr, "[n]"},
        {"[]", SC::LINE_SECTION, "[]", nullptr, nullptr, ""},
        {"[b] tail", SC::LINE_INVALID, "[b] tail", nullptr, nullptr, ""},
        {"[c=1", SC::LINE_INVALID, "[c=1", nullptr, nullptr, ""},
        {"[", SC::LINE_INVALID, "[", nullptr, nullptr, ""},
        {"# note = 1", SC::LINE_COMMENT, "# note = 1", nullptr, nullptr, ""},
        {"   #indented", SC::LINE_COMMENT, "#indented", nullptr, nullptr, ""},
        {"; k = v", SC::LINE_KEY_VALUE, nullptr, "; k", "v", ""},
        {" key \t=  \"a=b\" ", SC::LINE_KEY_VALUE, nullptr, "key", "\"a=b\"", ""},
        {"=1", SC::LINE_KEY_VALUE, nullptr, "", "1", ""},
        {"k=", SC::LINE_KEY_VALUE, nullptr, "k", "", ""},
        {"no equals sign", SC::LINE_INVALID, "no equals sign", nullptr, nullptr, ""},
        {"\v[v]", SC::LINE_INVALID, "\v[v]", nullptr, nullptr, ""},
        {"\xef\xbb\xbf[bom]", SC::LINE_INVALID, "\xef\xbb\xbf[bom]", nullptr, nullptr, ""},
        {"\xef\xbb\xbfk=1", SC::LINE_KEY_VALUE, nullptr, "\xef\xbb\xbfk", "1", ""},
        {"[last]", SC::LINE_SECTION, "[last]", nullptr, nullptr, "last"},
        {"k = without line end", SC::LINE_KEY_VALUE, nullptr, "k", "without line end", "last"},
    };
    std::string text;
    for (const Case& c : cases) {
        text += c.text;
        text += "\n";
    }
    text.pop_back();  // the last line has no LF and is still a line

    std::vector<Seen> seen = parseText(text);
    // One hook call per line, including empty lines and the last line without an LF.
    ASSERT_EQ(seen.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(std::string("line [") + c.text + "]");
        EXPECT_EQ(s.type, c.type);
        EXPECT_EQ(s.hasLine, c.line != nullptr);
        EXPECT_EQ(s.line, c.line ? c.line : "");
        EXPECT_EQ(s.hasKey, c.key != nullptr);
        EXPECT_EQ(s.key, c.key ? c.key : "");
        EXPECT_EQ(s.hasValue, c.value != nullptr);
        EXPECT_EQ(s.value, c.value ? c.value : "");
        EXPECT_EQ(s.hasSection, c.section != nullptr);
        EXPECT_EQ(s.section, c.section ? c.section : "");
    }
}

TEST(SectionConfigParse, HookFailureAndStop)
{
    struct Ctx { int calls = 0; };
    // Call 1 returns true, call 2 returns false, and call 3 sets stop. The line "d=4" is therefore
    // never handed over, and the parse still reports the earlier failure.
    auto failSecond = [](bool& stop, const SectionConfig::LineInfo&, void* c) {
        int n = ++static_cast<Ctx*>(c)->calls;
        stop = n == 3;
        return n != 2;
    };
    std::string text = "a=1\nb=2\nc=3\nd=4\n";
    FILE* f = fmemopen(&text[0], text.size(), "rb");
    Ctx ctx;
    EXPECT_FALSE(SectionConfig::parseFile(f, failSecond, &ctx)) << "a failed hook fails the parse";
    EXPECT_EQ(ctx.calls, 3) << "the parse goes on after a failure and ends on stop";
    fclose(f);
}

namespace {

// One configuration file read in every load and list case below, once with LF
// and once with CRLF line ends.
const char kConfig[] =
    "top=1~"
    "[a]~"
    "  k1 = 1  ~"
    "k2=\"x=y\"~"
    "k3=~"
    "k4=bare~"
    "k5=[1, 2] // note~"
    "k1=2~"
    "# comment~"
    "[ sp ]~"
    "k=\"blank name\"~"
    "[b]~"
    "k=true~"
    "[empty]~"
    "[a]~"
    "k=\"second a\"~"
    "[x]y]~"
    "k=0";

}  // namespace

// Reads kConfig with LF and with CRLF ends and expects the same results. Keys before the first
// header belong to no section. Within the first [a], the later k1=2 wins. k3 and k4 are dropped
// because their values do not parse as JSON, while k5 keeps its array despite the trailing note.
// Names match exactly, spaces included, and a section with no values loads as found but null.
TEST(SectionConfigRead, LoadAndListOnLfAndCrlfFiles)
{
    TestSupport::TempDir dir;
    struct Load { const char* name; bool found; const char* compact; };
    const Load loads[] = {
        {"a", true, "{\"k1\":2,\"k2\":\"x=y\",\"k5\":[1,2]}"},  // first [a] only; bad values skipped
        {" sp ", true, "{\"k\":\"blank name\"}"},
        {"sp", false, "null"},
        {"b", true, "{\"k\":true}"},
        {"empty", true, "null"},
        {"x]y", true, "{\"k\":0}"},
        {"missing", false, "null"},
        {"", false, "null"},
    };
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        std::string text = kConfig;
        // In the CRLF run each '~' becomes '|', which lines() then turns into CR LF.
        for (char& c : text) {
            c = c == '~' ? (crlf ? '|' : '~') : c;
        }
        std::string path = dir.path() + (crlf ? "/crlf.conf" : "/lf.conf");
        TestSupport::writeFileBytes(path, lines(text));
        for (const Load& l : loads) {
            SCOPED_TRACE(std::string("section [") + l.name + "]");
            // A non-object target is replaced by the result, here by null when the section is
            // missing or has no values.
            Json::Value out("a string is replaced, not thrown at");
            // Cleared so the ENOENT check sees only this call's errno.
            errno = 0;
            EXPECT_EQ(SectionConfig::loadSection(path, l.name, out), l.found);
            if (!l.found) {
                EXPECT_EQ(errno, ENOENT);
            }
            EXPECT_EQ(Json::toString(out), l.compact);
        }
        // The list starts with a stale entry to show that listSection clears it. Duplicate headers
        // are listed once per occurrence, in file order.
        std::list<std::string> names{"stale"};
        ASSERT_TRUE(SectionConfig::listSection(path, names));
        EXPECT_EQ(names, (std::list<std::string>{"a", " sp ", "b", "empty", "a", "x]y"}));
    }

    Json::Value out;
    out["stale"] = 1;
    std::list<std::string> names{"stale"};
    errno = 0;
    // With a missing file, an object target is emptied to {}, unlike the null a string target
    // receives above.
    EXPECT_FALSE(SectionConfig::loadSection(dir.path() + "/nope", "a", out));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Json::toString(out), "{}") << "an object is emptied, not replaced";
    errno = 0;
    EXPECT_FALSE(SectionConfig::listSection(dir.path() + "/nope", names));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(names.empty());
}

namespace {

// The file with which every rewrite case starts: CRLF ends, indentation, keys
// before the first header, a comment and a blank line inside the target, a
// same-named section right after it and another one further down.
const char kRewriteBase[] =
    "  top = 1 |"
    "[t]|"
    "old=1|"
    "# keep me|"
    "|"
    "[t]|"
    "adj=1|"
    "[o]|"
    "  x =  2|"
    "junk line|"
    "[t]|"
    "again=3";

// One rewrite case. initial and result use the '|' and '~' line-end markers of lines().
struct RewriteCase {
    const char* label;
    const char* initial;  // nullptr: no file
    const char* op;       // "update", "create" (update with create) or "remove"
    const char* name;
    const char* values;   // JSON text
    bool ok;
    int error;            // errno after a failure
    const char* result;   // the file afterwards; nullptr: no file
};

}  // namespace

TEST(SectionConfigWrite, RewriteTable)
{
    const std::string base = lines(kRewriteBase);
    // What the table fixes: key/value lines come back as trimmed key=value with LF ends. New
    // members are written in name order as compact JSON and replace the target's old keys, while
    // comments, blank lines and invalid lines stay. A same-named header directly after a target
    // section is left alone. Non-object values, and names or keys that would break the line
    // format, fail with EINVAL.
    const RewriteCase cases[] = {
        {"update replaces both non-adjacent sections", kRewriteBase, "update", "t",
         "{\"z\":1,\"new\":true}", true, 0,
         "top=1~[t]~new=true~z=1~# keep me~~[t]~adj=1~[o]~x=2~junk line~[t]~new=true~z=1~"},
        {"update with no members", kRewriteBase, "update", "o", "{}", true, 0,
         "top=1~[t]~old=1~# keep me~~[t]~adj=1~[o]~junk line~[t]~again=3~"},
        {"update of a missing section", kRewriteBase, "update", "nope", "{\"a\":1}", false, ENOENT,
         nullptr},
        {"create appends a missing section", kRewriteBase, "create", "n", "{\"s\":\"v w\"}", true, 0,
         "top=1~[t]~old=1~# keep me~~[t]~adj=1~[o]~x=2~junk line~[t]~again=3~[n]~s=\"v w\"~"},
        {"create on an existing section updates it", "[n]~a=1", "create", "n", "{\"b\":[1,{\"c\":null}]}",
         true, 0, "[n]~b=[1,{\"c\":null}]~"},
        {"create on a missing file", nullptr, "create", "repo_1", "{\"b\":1,\"a\":\"x\"}", true, 0,
         "[repo_1]~a=\"x\"~b=1~"},
        {"create with null values", nullptr, "create", "s", "null", true, 0, "[s]~"},
        {"create with an empty object", nullptr, "create", "s", "{}", true, 0, "[s]~"},
        {"update on a missing file", nullptr, "update", "s", "{}", false, ENOENT, nullptr},
        {"values that are not an object", "[s]~", "create", "s", "[1]", false, EINVAL, nullptr},
        {"a name with a line break", "[s]~", "create", "x]\n[global", "{}", false, EINVAL, nullptr},
        {"a key that would start a header", "[s]~", "update", "s", "{\"[g]\":1}", false, EINVAL, nullptr},
        {"a key with an equals sign", "[s]~", "update", "s", "{\"a=b\":1}", false, EINVAL, nullptr},
        {"a key with a line break", "[s]~", "update", "s", "{\"a\\nb\":1}", false, EINVAL, nullptr},
        {"remove drops every non-adjacent one", kRewriteBase, "remove", "t", "null", true, 0,
         "top=1~[t]~adj=1~[o]~x=2~junk line~"},
        {"remove keeps other lines", "# c~[a]~x=1~[b]~y=2~", "remove", "b", "null", true, 0,
         "# c~[a]~x=1~"},
        {"remove of a missing section", kRewriteBase, "remove", "nope", "null", false, ENOENT, nullptr},
        {"remove on a missing file", nullptr, "remove", "t", "null", false, ENOENT, nullptr},
    };
    TestSupport::TempDir dir;
    // With umask 022 a newly made file gets 0666 & ~022 = 0644. Files that already exist are set
    // to 0640 to show that their mode is kept. The old umask is restored at the end.
    mode_t mask = umask(022);
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = dir.path() + "/case.conf";
        // Each case starts without the file, so the missing-file cases really have none.
        unlink(path.c_str());
        std::string before = c.initial ? lines(c.initial) : std::string();
        if (c.initial) {
            TestSupport::writeFileBytes(path, before);
            chmod(path.c_str(), 0640);
        }
        Json::Value values = parse(c.values);
        errno = 0;
        // "create" is updateSection with create set to true.
        bool ok = std::string(c.op) == "remove"
                      ? SectionConfig::removeSection(path, c.name)
                      : SectionConfig::updateSection(path, c.name, values, std::string(c.op) == "create");
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(errno, c.error);
        }
        struct stat st;
        bool exists = stat(path.c_str(), &st) == 0;
        if (c.result) {
            ASSERT_TRUE(exists);
            EXPECT_EQ(TestSupport::readFileBytes(path), lines(c.result));
            EXPECT_EQ(st.st_mode & 07777, c.initial ? 0640u : 0644u) << "kept mode, or 0666 minus umask";
        } else if (c.initial) {
            EXPECT_EQ(TestSupport::readFileBytes(path), before) << "a failure leaves the file as it was";
        } else {
            EXPECT_FALSE(exists);
        }
        // Exactly one entry (the file) or none shows that no temporary file is left in the folder.
        std::vector<std::string> left = TestSupport::listFolder(dir.path());
        EXPECT_EQ(left.size(), exists ? 1u : 0u) << "no temporary file stays behind";
    }
    umask(mask);
}

TEST(SectionConfigWrite, RewriteReplacesTheFileInOneRename)
{
    TestSupport::TempDir dir;
    std::string path = dir.path() + "/r.conf";
    TestSupport::writeFileBytes(path, "[s]\nk=1\n");
    // As root the file is handed to nobody, so keeping the owner is tested against a uid that
    // differs from the writer's.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), TestSupport::kNobodyUid, TestSupport::kNobodyGid), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Opened before the rewrite: once a new inode takes the name, this descriptor still reads the
    // old bytes.
    int reader = open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    Json::Value values;
    values["k"] = 2;
    ASSERT_TRUE(SectionConfig::updateSection(path, "s", values, false));

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    char old[32] = {};
    EXPECT_GT(read(reader, old, sizeof(old) - 1), 0);
    EXPECT_STREQ(old, "[s]\nk=1\n") << "an open reader keeps the old content whole";
    close(reader);
    EXPECT_EQ(TestSupport::readFileBytes(path), "[s]\nk=2\n");
    Json::Value loaded;
    ASSERT_TRUE(SectionConfig::loadSection(path, "s", loaded));
    EXPECT_EQ(Json::asInt(loaded["k"]), 2);
}

TEST(SectionConfigWrite, FailedWriteLeavesFileAndNoTemporary)
{
    // A file size limit makes the write of the temporary file fail half way.
    TestSupport::TempDir dir;
    TestSupport::handToNobody(dir.path());
    std::string path = dir.path() + "/big.conf";
    // The original is about 215 bytes. Both the update and the removal of [s] must write well over
    // the 64-byte limit, because [other] alone exceeds it.
    std::string original = "[s]\nk=1\n[other]\npad=\"" + std::string(200, 'p') + "\"\n";
    TestSupport::writeFileBytes(path, original);
    TestSupport::handToNobody(path);
    std::string failures = TestSupport::runAsNobody([&]() -> std::string {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it
        // makes the write fail with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return "setrlimit failed";
        }
        Json::Value values;
        values["k"] = 2;
        std::string out;
        // Any success is collected into the returned text, so an empty result means both rewrites
        // failed.
        if (SectionConfig::updateSection(path, "s", values, false)) {
            out += "update succeeded; ";
        }
        if (SectionConfig::removeSection(path, "s")) {
            out += "remove succeeded; ";
        }
        return out;
    });
    EXPECT_EQ(failures, "");
    EXPECT_EQ(TestSupport::readFileBytes(path), original);
    EXPECT_EQ(TestSupport::listFolder(dir.path()), std::vector<std::string>{"big.conf"});
}

TEST(SectionConfigWrite, ReadOnlyFileFailsQuietly)
{
    TestSupport::TempDir dir;
    TestSupport::handToNobody(dir.path());
    std::string path = dir.path() + "/ro.conf";
    TestSupport::writeFileBytes(path, "[s]\nk=1\n");
    TestSupport::handToNobody(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    LogWindow log;
    std::string failures = TestSupport::runAsNobody([&]() -> std::string {
        // Marks the log again from inside the nobody process, so that process's lines count in the
        // window.
        log.mark();
        std::string out;
        Json::Value values;
        values["k"] = 2;
        errno = 0;
        // Both rewrites must fail with EACCES, and the file must still load its old value
        // afterwards.
        if (SectionConfig::updateSection(path, "s", values, true) || errno != EACCES) {
            out += "update did not fail with EACCES; ";
        }
        errno = 0;
        if (SectionConfig::removeSection(path, "s") || errno != EACCES) {
            out += "remove did not fail with EACCES; ";
        }
        Json::Value loaded;
        if (!SectionConfig::loadSection(path, "s", loaded) || Json::asInt(loaded["k"]) != 1) {
            out += "the file no longer reads; ";
        }
        return out;
    });
    EXPECT_EQ(failures, "");
    EXPECT_EQ(TestSupport::readFileBytes(path), "[s]\nk=1\n");
    if (log.checkable()) {
        EXPECT_EQ(log.text(), "") << "no log line for a read-only file";
    }
}
