// Filter, order and paging: the SQL text they become, and what that text
// selects from a real table of awkward names.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/filelist/filter_info.h"
#include "ovrededup/filelist/order_info.h"
#include "ovrededup/filelist/paging_info.h"
#include "ovrededup/filelist/sql_text.h"

namespace {

// These extremes produce no clause when used as bounds, as the "bounds at their extremes" case
// shows.
const int64_t kMin = std::numeric_limits<int64_t>::min();
const int64_t kMax = std::numeric_limits<int64_t>::max();

// An in-memory version_list with the rows a test needs.
class NameTable {
public:
    // One inserted row; size also fills mtime_sec and ctime_sec, because the insert binds ?3 three
    // times.
    struct Row {
        std::string name;
        int mode;
        long long size;
    };

    // The table lives in memory, so each one belongs to its test and is gone on destruction;
    // statement results are not checked.
    explicit NameTable(const std::vector<Row>& rows)
    {
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_, "CREATE TABLE version_list (file_name TEXT, mode INTEGER, size INTEGER, "
                          "mtime_sec INTEGER, ctime_sec INTEGER);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO version_list VALUES (?1, ?2, ?3, ?3, ?3);", -1, &stmt, nullptr);
        for (const Row& r : rows) {
            sqlite3_bind_text(stmt, 1, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, 2, r.mode);
            sqlite3_bind_int64(stmt, 3, r.size);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    ~NameTable() { sqlite3_close(db_); }

    // The names the condition selects, in the clause's order; "ERROR" when
    // the statement does not compile.
    std::vector<std::string> select(const std::string& condition, const std::string& order = "ORDER BY file_name")
    {
        // The condition and order are pasted in unchanged, so select runs exactly the text the
        // filter and order builders produced.
        const std::string sql = "SELECT file_name FROM version_list WHERE " + condition + " " + order + ";";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return {"ERROR"};
        }
        std::vector<std::string> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A filter with a single include pattern, the case most rows below vary.
FILTER_INFO includePattern(const std::string& pattern)
{
    FILTER_INFO f;
    f.setNameIncludePatternList({pattern});
    return f;
}

}  // namespace

TEST(ListOptions, LiteralsAndLikePatterns)
{
    // getSqLite3Text quotes a literal and doubles any single quote inside it.
    EXPECT_EQ(getSqLite3Text("it's"), "'it''s'");
    EXPECT_EQ(getSqLite3Text(""), "''");
    EXPECT_EQ(getLikeText(""), "");
    // Without a star, the pattern is wrapped in % on both sides; with one, the star becomes % and
    // no wrapping is added, so "*.txt" gives "%.txt". %, _ and backslash get a backslash escape
    // and ? stays literal, so 50%_x\? becomes %50\%\_x\\?%.
    EXPECT_EQ(getLikeText("abc"), "%abc%");
    EXPECT_EQ(getLikeText("*.txt"), "%.txt");
    EXPECT_EQ(getLikeText("a*"), "a%");
    EXPECT_EQ(getLikeText("50%_x\\?"), "%50\\%\\_x\\\\?%");
}

TEST(ListOptions, FilterConditionTexts)
{
    struct Case {
        const char* name;
        FILTER_INFO filter;
        std::string want;
    };
    std::vector<Case> cases;
    // With nothing set, the condition is "1", which selects every row.
    cases.push_back({"default", FILTER_INFO(), "1"});
    {
        FILTER_INFO f;
        // Empty strings are dropped, so lists holding only empty strings add no clause.
        f.setNameIncludePatternList({"", ""});
        f.setNameExcludeExactlyList({""});
        cases.push_back({"only empty strings", f, "1"});
    }
    {
        FILTER_INFO f;
        // The type check is a bit test on mode, with 32768 for files, and the clauses are joined
        // with AND.
        f.setNameIncludePatternList({"*.ext"});
        f.setSizeMin(1024);
        f.setType(FILTER_INFO::TYPE_FILE);
        cases.push_back({"pattern, size and type", f,
                         "(size >= 1024) AND ((mode & 32768) <> 0) AND (file_name LIKE '%.ext' ESCAPE '\\')"});
    }
    {
        FILTER_INFO f;
        f.setNameIncludeExactlyList({"a", "b"});
        f.setNameExcludeExactlyList({"it's"});
        // Each exact include is its own equality, ANDed with the others; exact excludes use IS
        // NOT.
        cases.push_back({"exact names", f, "(file_name = 'a') AND (file_name = 'b') AND (file_name IS NOT 'it''s')"});
    }
    {
        FILTER_INFO f;
        // The builder fixes the clause order, whatever order the setters are called in: mtime,
        // size, type, ctime, then names. An inverted range, 10 to 9, is written as given.
        f.setModifyTimeRange(-5, 7);
        f.setChangeTimeRange(10, 9);
        f.setSizeMax(0);
        f.setType(FILTER_INFO::TYPE_DIR);
        f.setNameExcludePatternList({"tmp"});
        cases.push_back({"bounds in their fixed order", f,
                         "(mtime_sec >= -5) AND (mtime_sec <= 7) AND (size <= 0) AND ((mode & 16384) <> 0) AND "
                         "(ctime_sec >= 10) AND (ctime_sec <= 9) AND (file_name NOT LIKE '%tmp%' ESCAPE '\\')"});
    }
    {
        FILTER_INFO f;
        // A type value outside the enum gives a zero mask, which matches no row.
        f.setType(static_cast<FILTER_INFO::TYPE>(3));
        cases.push_back({"unknown type", f, "((mode & 0) <> 0)"});
    }
    {
        FILTER_INFO f;
        // Bounds at the int64 limits produce no clause.
        f.setSizeRange(kMin, kMax);
        f.setModifyTimeRange(kMin, kMax);
        cases.push_back({"bounds at their extremes", f, "1"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(FILTER_INFO::getSqlite3Condition(c.filter), c.want) << c.name;
    }
}

TEST(ListOptions, AwkwardNamesListExactlyWhatTheyShould)
{
    // The names clash with LIKE and quoting: wildcard characters, a quote, a backslash, mixed case
    // and an SQL fragment.
    NameTable table({{"it's", 0100644, 1},
                     {"50%", 0100644, 2},
                     {"500", 0100644, 3},
                     {"a_b", 0100644, 4},
                     {"axb", 0100644, 5},
                     {"star*", 0100644, 6},
                     {"starry", 0100644, 7},
                     {"back\\slash", 0100644, 8},
                     {"q?", 0100644, 9},
                     {"qq", 0100644, 10},
                     {"README.TXT", 0100644, 11},
                     {"x'; DROP TABLE version_list; --", 0100644, 12}});
    struct Case {
        const char* name;
        FILTER_INFO filter;
        std::vector<std::string> want;
    };
    // "50%" matches the "%" pattern but "500" does not, so % is escaped and does not act as a
    // wildcard.
    std::vector<Case> cases = {
        {"quote", includePattern("'"), {"it's", "x'; DROP TABLE version_list; --"}},
        {"percent is literal", includePattern("%"), {"50%"}},
        {"underscore is literal", includePattern("a_b"), {"a_b"}},
        {"star is the wildcard", includePattern("star*"), {"star*", "starry"}},
        {"question mark is literal", includePattern("q?"), {"q?"}},
        {"backslash is literal", includePattern("\\"), {"back\\slash"}},
        {"leading star ends with", includePattern("*.txt"), {"README.TXT"}},
        {"injection stays a name", includePattern("'; DROP TABLE version_list; --"),
         {"x'; DROP TABLE version_list; --"}},
    };
    {
        FILTER_INFO f;
        f.setNameIncludeExactlyList({"it's"});
        cases.push_back({"exact name with a quote", f, {"it's"}});
    }
    {
        FILTER_INFO f;
        // "%" drops 50%, "_" drops a_b and the SQL-fragment name, and "*t*" drops every name with
        // a t in either case, README.TXT included, because SQLite's LIKE ignores ASCII case.
        f.setNameExcludePatternList({"%", "_", "*t*"});
        cases.push_back({"excluded patterns", f, {"500", "axb", "back\\slash", "q?", "qq"}});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(table.select(FILTER_INFO::getSqlite3Condition(c.filter)), c.want) << c.name;
    }
    // All twelve rows are still there, so no pattern text ran as SQL.
    EXPECT_EQ(table.select("1").size(), 12u);
}

TEST(ListOptions, OrderClauses)
{
    struct Case {
        ORDER_INFO::FIELD field;
        bool ascending;
        bool isOrder;
        std::string want;
    };
    // With isOrder false, no clause is made; FIELD_NULL sorts by name ascending whatever direction
    // is set; every other field is preceded by the file-type bits of mode, ascending.
    const Case cases[] = {
        {ORDER_INFO::FIELD_NAME, true, false, ""},
        {ORDER_INFO::FIELD_NULL, false, true, "ORDER BY file_name ASC"},
        {ORDER_INFO::FIELD_NAME, true, true, "ORDER BY (mode & 61440) ASC, file_name ASC"},
        {ORDER_INFO::FIELD_MTIME, false, true, "ORDER BY (mode & 61440) ASC, mtime_sec DESC"},
        {ORDER_INFO::FIELD_SIZE, false, true, "ORDER BY (mode & 61440) ASC, size DESC"},
        {ORDER_INFO::FIELD_CHTIME, true, true, "ORDER BY (mode & 61440) ASC, ctime_sec ASC"},
        {static_cast<ORDER_INFO::FIELD>(9), true, true, "ORDER BY (mode & 61440) ASC, "},
    };
    // A field value outside the enum keeps the type prefix and leaves a trailing ", " with no
    // column after it.
    for (const Case& c : cases) {
        ORDER_INFO o;
        o.setFieldName(c.field);
        o.setAscendingOrder(c.ascending);
        o.setIsOrder(c.isOrder);
        EXPECT_EQ(ORDER_INFO::getSqlite3Condition(o), c.want) << o.toString();
    }
    // Folders first in both directions; links after files.
    NameTable table({{"f1", 0100644, 5}, {"d1", 040755, 1}, {"l1", 0120777, 9}, {"f2", 0100644, 7}});
    // A default ORDER_INFO is ordered and descending, as its toString below shows, so only the
    // field is set; the type bits put folders (16384) before files (32768) before links (40960),
    // and the files then sort by size, 7 before 5.
    ORDER_INFO bySizeDesc;
    bySizeDesc.setFieldName(ORDER_INFO::FIELD_SIZE);
    EXPECT_EQ(table.select("1", ORDER_INFO::getSqlite3Condition(bySizeDesc)),
              (std::vector<std::string>{"d1", "f2", "f1", "l1"}));
    // A type filter on files is a bit test: links pass, folders do not.
    FILTER_INFO files;
    files.setType(FILTER_INFO::TYPE_FILE);
    // 0120777 has the 32768 bit set, so links pass the file test; folders lack that bit.
    EXPECT_EQ(table.select(FILTER_INFO::getSqlite3Condition(files)), (std::vector<std::string>{"f1", "f2", "l1"}));
}

TEST(ListOptions, ValuesCopyDeepAndPrint)
{
    FILTER_INFO a;
    a.setNameIncludePatternList({"x"});
    // The copy has its own lists: changing b's patterns leaves a's as "x".
    FILTER_INFO b(a);
    b.setNameIncludePatternList({"y"});
    std::list<std::string> got;
    a.getNameIncludePatternList(got);
    EXPECT_EQ(got, std::list<std::string>{"x"});
    EXPECT_FALSE(a.isSame(b));
    EXPECT_FALSE(a.isSameNameIncludePatternList(b));
    // Only the name lists differ, so the size comparison still matches.
    EXPECT_TRUE(a.isSameSize(b));
    b = a;
    EXPECT_TRUE(a.isSame(b));
    const FILTER_INFO& same = b;
    // Self-assignment through a reference must leave b equal to a.
    b = same;
    EXPECT_TRUE(a.isSame(b));
    a.setSizeRange(1, 2);
    // Unset bounds print as the int64 limits, and an unset type prints as null.
    EXPECT_EQ(a.toString(),
              "{name_include_pattern_list: [(x)], name_include_exactly_list: [], name_exclude_pattern_list: [], "
              "name_exclude_exactly_list: [], mtime_min: -9223372036854775808, mtime_max: 9223372036854775807, "
              "size_min: 1, size_max: 2, type: null, chtime_min: -9223372036854775808, "
              "chtime_max: 9223372036854775807}");

    PAGING_INFO p;
    // A new PAGING_INFO has a limit of -1 and an offset of 0.
    EXPECT_EQ(p.getLimit(), -1);
    EXPECT_EQ(p.getOffset(), 0);
    p.setLimit(10);
    p.setOffset(20);
    PAGING_INFO q;
    q = p;
    EXPECT_EQ(q.toString(), "{limit: 10, offset: 20}");

    ORDER_INFO o;
    EXPECT_EQ(o.toString(), "{field: null, by order: DESC}");
    // Turning ordering off replaces the whole description with "No order".
    o.setIsOrder(false);
    EXPECT_EQ(o.toString(), "{No order}");
}
