/*
 * Checks PathFilter's glob matcher, its rebasing of patterns onto a folder, and its two leave-out
 * rules. match returns 1 for a full match and 0 for a plain mismatch. It returns -1 when the path
 * ends while pattern remains, so a deeper path could still match. It returns -2 when a single "*"
 * or "?" would have to cross a "/". filterOut and filterOutIncludeException combine the include,
 * prior-include and exclude lists differently, and the last tests show how clear, the list-taking
 * adders and getIncludePattern with a base folder change those lists.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "base/path/path_filter.h"

using namespace OVRE::Backup;

namespace {

// With an empty base, getIncludePattern copies the whole include list into out.
std::list<std::string> includePatterns(const PathFilter& filter)
{
    std::list<std::string> out;
    filter.getIncludePattern(out, "");
    return out;
}

}  // namespace

TEST(PathFilterMatch, PatternTable)
{
    struct Case { const char* pattern; const char* path; int result; };
    const Case cases[] = {
        {"*.txt", "a.txt", 1},
        {"*.txt", "d/a.txt", -2},          // a single star stops at "/"
        {"**.txt", "d/a.txt", 1},
        {"***.txt", "d/e/a.txt", 1},       // three stars are a double star
        {"/share/*", "/share/a", 1},
        {"/share/*", "/share/a/b", 0},
        {"/share/**", "/share/a/b", 1},
        {"/share/**", "/share/", 1},
        {"a?c", "abc", 1},
        {"a?c", "a/c", 0},
        {"?", "", -1},
        {"a\\*c", "a*c", 1},
        {"a\\*c", "abc", 0},
        {"a\\?", "a?", 1},
        {"a\\?", "ab", 0},
        {"a\\", "a\\", 0},                 // a lone escape at the end matches nothing
        {"/s/**/x", "/s/d/e/x", 1},
        {"/s/**/x", "/s/x", -1},
        {"/s/*/x", "/s/d/x", 1},
        {"/s/*/x", "/s/d/e/x", -2},
        {"", "", 1},
        {"", "a", 0},
        {"*", "", 1},
        {"*a", "", -1},
        {"abc", "ab", -1},
        {"ab", "abc", 0},
        {"a*", "a/b", 0},
        {"*/a*/x", "z/ab/c/ad/x", -2},     // a single star may not try past a "/"
        {"**/a*/x", "z/ab/c/ad/x", 1},     // a double star passes over the inner -2
        {"**/a*/x", "z/ab/c/x", -1},
        {"/share/*/x/**", "/share/a/x/b/c", 1},
        {"/share/f*r", "/share/folder", 1},
        {"/share/f*r", "/share/f/r", -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFilter::match(c.pattern, c.path), c.result) << c.pattern << " vs " << c.path;
    }
}

TEST(PathFilterRebase, FolderTable)
{
    struct Case { const char* pattern; const char* folder; int result; const char* rest; };
    const Case cases[] = {
        {"/share/folder/sub/*.txt", "/share/folder", 1, "/sub/*.txt"},
        {"/share/folder", "/share/folder", 1, ""},
        {"/share/fold", "/share/folder", 0, nullptr},
        {"/share/folderX", "/share/folder", 0, nullptr},
        {"/share/*/x", "/share/folder", 1, "/x"},
        {"/share/**", "/share/folder", 1, "/**"},
        {"/share/*", "/share/folder", 1, "*"},
        {"/share/*", "/share/a/b", 0, nullptr},
        {"/share/**/x", "/share", 1, "/**/x"},
        {"/share/f?lder/x", "/share/folder", 1, "/x"},
        {"/share/f?lder/x", "/share/f/lder", 0, nullptr},
        {"/share/\\*/x", "/share/*", 1, "/x"},
        {"/share/\\*/x", "/share/a", 0, nullptr},
        {"/share/*/x", "/share/a/b", -2, nullptr},
        {"/other/**", "/share/folder", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Seeded with "untouched" to show that failing rebases leave rest alone.
        std::string rest = "untouched";
        EXPECT_EQ(PathFilter::rebase(c.pattern, c.folder, rest), c.result) << c.pattern << " at " << c.folder;
        EXPECT_EQ(rest, c.rest ? c.rest : "untouched") << c.pattern << " at " << c.folder;
    }
}

// Include, prior-include and exclude lists against both leave-out rules.
TEST(PathFilterLeaveOut, ListTable)
{
    struct Setup {
        std::list<std::string> include, prior, exclude;
    };
    struct Case { int setup; const char* path; bool filterOut; bool filterOutIncludeException; };
    // The cases show that filterOut only removes paths matched by an exclude pattern, with include
    // and prior patterns as exceptions. filterOutIncludeException removes anything no include or
    // prior pattern matches, and an exclude match beats a plain include but not a prior one, as in
    // setups 3 and 4.
    const Setup setups[] = {
        /*0*/ {{"/share/a"}, {}, {}},
        /*1*/ {{"/share/**"}, {}, {"/share/tmp/**"}},
        /*2*/ {{}, {}, {"*.tmp"}},
        /*3*/ {{}, {"/share/keep/**"}, {"/share/**"}},
        /*4*/ {{"/share/x?"}, {}, {"/share/*"}},
        /*5*/ {{}, {}, {}},
    };
    const Case cases[] = {
        {0, "/share/a", false, false},
        {0, "/share/b", false, true},
        {0, "/share/a/b", false, true},
        {1, "/share/tmp/x", false, true},
        {1, "/share/x", false, false},
        {1, "/other", false, true},
        {2, "a.tmp", true, true},
        {2, "d/a.tmp", false, true},       // "*" stays in one component
        {2, "a.txt", false, true},
        {3, "/share/keep/x", false, false},
        {3, "/share/other", true, true},
        {3, "/elsewhere", false, true},
        {4, "/share/x1", false, true},     // include is an exception to exclude only in filterOut
        {4, "/share/y", true, true},
        {5, "/anything", false, true},
    };
    // A fresh filter per case keeps one setup's patterns from leaking into the next.
    for (const Case& c : cases) {
        PathFilter filter;
        for (const std::string& p : setups[c.setup].include) {
            filter.addIncludePattern(p);
        }
        for (const std::string& p : setups[c.setup].prior) {
            filter.addPriorIncludePattern(p);
        }
        for (const std::string& p : setups[c.setup].exclude) {
            filter.addExcludePattern(p);
        }
        EXPECT_EQ(filter.filterOut(c.path), c.filterOut) << "setup " << c.setup << ", " << c.path;
        EXPECT_EQ(filter.filterOutIncludeException(c.path), c.filterOutIncludeException)
            << "setup " << c.setup << ", " << c.path;
    }
}

TEST(PathFilterLeaveOut, ClearKeepsPriorIncludes)
{
    PathFilter filter;
    filter.addIncludePattern("/share/a");
    filter.addExcludePattern("/share/b");
    filter.addPriorIncludePattern("/share/c");
    // clear drops the include and exclude lists, but prior includes survive, so "/share/c" is
    // still kept afterwards.
    filter.clear();
    filter.addIncludePattern("/share/d");

    EXPECT_TRUE(filter.filterOutIncludeException("/share/a"));
    EXPECT_FALSE(filter.filterOutIncludeException("/share/c"));
    EXPECT_FALSE(filter.filterOutIncludeException("/share/d"));
    EXPECT_FALSE(filter.filterOut("/share/b")) << "the exclude pattern is gone";

    std::list<std::string> prior;
    filter.getPriorIncludePattern(prior, "");
    EXPECT_EQ(prior, (std::list<std::string>{"/share/c"}));
    // Seeded with "stale" to show that an empty base replaces the caller's list rather than
    // appending to it.
    std::list<std::string> exclude{"stale"};
    filter.getExcludePattern(exclude, "");
    EXPECT_TRUE(exclude.empty());
}

TEST(PathFilterLists, ListAdditionsMergeSortedAndEmptyTheSource)
{
    PathFilter filter;
    filter.addIncludePattern("/a");
    filter.addIncludePattern("/c");
    std::list<std::string> more{"/b", "/d"};
    // The list overloads merge into sorted order and leave the source list empty. "/b" and "/d"
    // land between "/a" and "/c".
    EXPECT_TRUE(filter.addIncludePattern(more));
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(includePatterns(filter), (std::list<std::string>{"/a", "/b", "/c", "/d"}));

    std::list<std::string> excludes{"/x/**"};
    filter.addExcludePattern(excludes);
    EXPECT_TRUE(excludes.empty());
    EXPECT_TRUE(filter.filterOutIncludeException("/x/y"));

    std::list<std::string> priors{"/x/y"};
    filter.addPriorIncludePattern(priors);
    EXPECT_TRUE(priors.empty());
    EXPECT_FALSE(filter.filterOutIncludeException("/x/y"));
}

TEST(PathFilterLists, PatternsSeenFromTheParentOfABase)
{
    PathFilter filter;
    filter.addIncludePattern("/share/folder/sub/*.txt");
    filter.addIncludePattern("/share/other/x");
    filter.addIncludePattern("/share/**");
    filter.addIncludePattern("/share/folder");

    std::list<std::string> out{"kept"};
    EXPECT_TRUE(filter.getIncludePattern(out, "/share/folder"));
    EXPECT_EQ(out, (std::list<std::string>{"kept", "/folder/sub/*.txt", "/folder/**", "/folder"}));

    // An empty base replaces what the caller held with a copy of the list.
    EXPECT_TRUE(filter.getIncludePattern(out, ""));
    EXPECT_EQ(out, (std::list<std::string>{"/share/folder/sub/*.txt", "/share/other/x", "/share/**",
                                           "/share/folder"}));

    // The rebased pattern matches what the original matched below the folder.
    PathFilter rebased;
    std::list<std::string> seen;
    filter.getIncludePattern(seen, "/share/folder");
    rebased.addIncludePattern(seen.front());
    EXPECT_FALSE(rebased.filterOutIncludeException("/folder/sub/a.txt"));
    EXPECT_TRUE(rebased.filterOutIncludeException("/folder/sub/d/a.txt"));
}
