#pragma once
// Which paths of a folder walk take part in an operation, from three lists of
// glob patterns: include, prior-include and exclude. The restore walk keeps only
// the entries the user picked: it clears the filter, adds one include pattern per
// picked path and asks filterOutIncludeException for every entry it meets.
//
// Patterns match the whole path, byte by byte:
//   "?"      any one byte but "/"
//   "\\x"    the byte x itself
//   "*"      any run of bytes without "/", the empty run included
//   "**"     (two or more stars) any run of bytes, "/" included
// There are no character classes.

#include <list>
#include <memory>
#include <string>

namespace OVRE {
namespace Backup {

class PathFilterPrivate;

class PathFilter {
public:
    PathFilter();
    ~PathFilter();
    PathFilter(const PathFilter&) = delete;
    PathFilter& operator=(const PathFilter&) = delete;

    bool addIncludePattern(const std::string& pattern);
    bool addPriorIncludePattern(const std::string& pattern);
    bool addExcludePattern(const std::string& pattern);
    // Sorted merge (std::list::merge) of every pattern of `patterns` into the
    // filter's list; `patterns` is left empty.
    bool addIncludePattern(std::list<std::string>& patterns);
    bool addPriorIncludePattern(std::list<std::string>& patterns);
    bool addExcludePattern(std::list<std::string>& patterns);

    // Include patterns are exceptions to the exclude patterns; with no exclude
    // pattern nothing is left out.
    bool filterOut(const std::string& path) const;
    // Only what an include pattern names survives, and an exclude pattern beats
    // an include pattern.
    bool filterOutIncludeException(const std::string& path) const;

    // The patterns of one list as seen from the parent of folder `base`: every
    // pattern that can match at or below `base` is appended to `out`, rewritten
    // to begin with the last component of `base` ("/share/folder" turns
    // "/share/folder/sub/*.txt" into "/folder/sub/*.txt"). An empty `base`
    // makes `out` a copy of the list; a `base` without "/" is taken whole as
    // that component.
    bool getIncludePattern(std::list<std::string>& out, const std::string& base) const;
    bool getPriorIncludePattern(std::list<std::string>& out, const std::string& base) const;
    bool getExcludePattern(std::list<std::string>& out, const std::string& base) const;

    // Empties the include and exclude lists; prior-include patterns stay.
    void clear();

    // The matcher: 1 match, 0 no match, -1 the path ran out first, -2 a single
    // star met a "/". Only 1 is a match.
    static int match(const std::string& pattern, const std::string& path);
    // 1 when `pattern` can match something at or below `folder`, with `rest`
    // the part of the pattern left below it; otherwise 0 or -2.
    static int rebase(const std::string& pattern, const std::string& folder, std::string& rest);

private:
    std::unique_ptr<PathFilterPrivate> d_;
};

}  // namespace Backup
}  // namespace OVRE
