/*
 * Checks sourceDataToJson and jsonToSourceData, which turn a backup selection into one compact
 * JSON object and read it back. Each path_with_filter entry carries a path, a kind and three
 * filter sets; kinds 0, 1 and 2 go to share_path, file_only_share_path and app_backup_folder, and
 * every entry's non-empty sets go under path_filter keyed by path. The app shares, eaCtx, user
 * lists and app list are written as given. Reading appends to the caller's lists rather than
 * replacing them and sorts the share entries.
 */
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json_util.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/source_data_json.h"

using OVRE::Backup::path_with_filter;

namespace {

// Builds one selection entry. The sets are moved in, so a call with no filters leaves all three
// sets empty and the entry adds nothing under path_filter.
path_with_filter entry(const std::string& path, int kind, std::set<std::string> prior = {},
                       std::set<std::string> white = {}, std::set<std::string> except = {})
{
    path_with_filter e;
    e.path = path;
    e.kind = kind;
    e.priorWhitelist = std::move(prior);
    e.whitelist = std::move(white);
    e.exceptionList = std::move(except);
    return e;
}

}  // namespace

TEST(SourceDataJson, EmptySelection)
{
    std::string json;
    // With nothing selected all ten keys are still written, in sorted key order: empty lists
    // become [], path_filter becomes {} and a default Json::Value becomes null.
    ASSERT_TRUE(sourceDataToJson({}, {}, Json::Value(), {}, {}, {}, {}, json));
    EXPECT_EQ(json,
              "{\"app_backup_folder\":[],\"app_list\":[],\"app_share\":[],\"eaCtx\":null,"
              "\"file_only_share_path\":[],\"path_filter\":{},\"share_path\":[],\"user_backup_folder\":[],"
              "\"user_exceptionlist\":[],\"user_whitelist\":[]}");
}

TEST(SourceDataJson, WritesEveryListAndOnlyNonEmptyFilters)
{
    Json::Value ea;
    ea["k"] = 1;
    std::string json;
    // Kind 5 matches none of the three path lists, so "odd" shows up only under path_filter.
    // "pics" has no filters and so has no path_filter key.
    ASSERT_TRUE(sourceDataToJson(
        {entry("docs", 0, {}, {"*.txt", "*.doc"}), entry("pics", 1), entry("@app/x", 2, {"p"}, {}, {"tmp"}),
         entry("odd", 5, {}, {"w"})},
        {"@AppShare_a"}, ea, {"uw"}, {"ue"}, {"uf"}, {"app1", "app2"}, json));
    Json::Value root;
    ASSERT_TRUE(Json::fromString(root, json));
    EXPECT_EQ(Json::toString(root["share_path"]), "[\"docs\"]");
    EXPECT_EQ(Json::toString(root["file_only_share_path"]), "[\"pics\"]");
    EXPECT_EQ(Json::toString(root["app_backup_folder"]), "[\"@app/x\"]");
    // Filters of every entry, a kind the lists do not know included; sets in sorted order.
    EXPECT_EQ(Json::toString(root["path_filter"]),
              "{\"@app/x\":{\"exceptionList\":[\"tmp\"],\"priorWhitelist\":[\"p\"]},"
              "\"docs\":{\"whitelist\":[\"*.doc\",\"*.txt\"]},\"odd\":{\"whitelist\":[\"w\"]}}");
    EXPECT_EQ(Json::toString(root["app_share"]), "[\"@AppShare_a\"]");
    EXPECT_EQ(root["eaCtx"], ea);
    EXPECT_EQ(Json::toString(root["user_whitelist"]), "[\"uw\"]");
    EXPECT_EQ(Json::toString(root["user_exceptionlist"]), "[\"ue\"]");
    EXPECT_EQ(Json::toString(root["user_backup_folder"]), "[\"uf\"]");
    EXPECT_EQ(Json::toString(root["app_list"]), "[\"app1\",\"app2\"]");
    // The output is compact, with no newline anywhere.
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(SourceDataJson, ReadsBackSortedSharesThenFolders)
{
    const std::string json =
        "{\"share_path\":[\"b\",\"a\"],\"file_only_share_path\":[\"ab\"],\"app_backup_folder\":[\"z\",\"c\"],"
        "\"path_filter\":{\"a\":{\"whitelist\":[\"x\",\"x\",\"y\"],\"exceptionList\":[\"e\"]},"
        "\"z\":{\"whitelist\":[\"zz\"]}},\"app_share\":[\"s1\",\"s2\"],\"eaCtx\":{\"v\":2},"
        "\"user_whitelist\":[\"ignored\"]}";
    std::list<path_with_filter> paths = {entry("m", 0)};  // kept and sorted with the rest
    std::list<std::string> appShares = {"existing"};
    Json::Value ea;
    // Entries of kind 0 and 1, "m" from the list included, are sorted together by path. Folders of
    // kind 2 follow in file order, so "z" stays ahead of "c".
    ASSERT_TRUE(jsonToSourceData(json, paths, appShares, ea));

    std::vector<std::pair<std::string, int>> got;
    for (const path_with_filter& p : paths) {
        got.emplace_back(p.path, p.kind);
    }
    const std::vector<std::pair<std::string, int>> expected = {{"a", 0}, {"ab", 1}, {"b", 0}, {"m", 0},
                                                               {"z", 2}, {"c", 2}};
    EXPECT_EQ(got, expected);
    // A repeated "x" in the whitelist collapses into one, because the filters are read into sets.
    EXPECT_EQ(paths.front().whitelist, (std::set<std::string>{"x", "y"}));
    EXPECT_EQ(paths.front().exceptionList, (std::set<std::string>{"e"}));
    EXPECT_TRUE(paths.front().priorWhitelist.empty());
    // The new shares are appended after the one the caller already had.
    EXPECT_EQ(appShares, (std::list<std::string>{"existing", "s1", "s2"}));
    EXPECT_EQ(Json::toString(ea), "{\"v\":2}");
}

TEST(SourceDataJson, SortComparesBytesUnsigned)
{
    std::list<path_with_filter> paths;
    std::list<std::string> shares;
    Json::Value ea = "untouched";
    // Duplicates are kept, since "a" appears twice. 'Z' (0x5A) sorts before 'a' (0x61), and the
    // name starting with byte 0xC3 sorts last because bytes are compared unsigned.
    ASSERT_TRUE(jsonToSourceData("{\"share_path\":[\"\xC3\xA9t\xC3\xA9\",\"Z\",\"a\",\"ab\",\"a\"]}", paths, shares, ea));
    std::vector<std::string> order;
    for (const auto& p : paths) {
        order.push_back(p.path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Z", "a", "a", "ab", "\xC3\xA9t\xC3\xA9"}));
    // With no eaCtx key in the input, the caller's value is left as it was.
    EXPECT_EQ(ea, Json::Value("untouched"));
}

TEST(SourceDataJson, Refusals)
{
    std::list<path_with_filter> paths;
    std::list<std::string> shares;
    Json::Value ea;
    TestSupport::LogTail tail;
    // An empty string is refused before parsing is tried. Truncated JSON fails at the parse, the
    // log quotes the input, and the output lists stay empty.
    EXPECT_FALSE(jsonToSourceData("", paths, shares, ea));
    EXPECT_TRUE(tail.contains("invalid parameters"));
    EXPECT_FALSE(jsonToSourceData("{\"share_path\":[", paths, shares, ea));
    EXPECT_TRUE(tail.contains("failed to parse json string[{\"share_path\":[]"));
    EXPECT_TRUE(paths.empty());
}
