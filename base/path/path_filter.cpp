/*
 * Glob matching and pattern bookkeeping for PathFilter. matchAt walks pattern and path together,
 * recursing only at star runs, and returns a code that tells callers whether a later start can
 * still help. rebaseAt walks a pattern against a folder to find what remains of it below that
 * folder. The three lists in PathFilterPrivate are only appended to, merged into, copied out or
 * cleared, and the two filter queries consult them with different precedence.
 */
#include "base/path/path_filter.h"

#include <cstring>

namespace OVRE {
namespace Backup {

class PathFilterPrivate {
public:
    std::list<std::string> include;
    std::list<std::string> exclude;
    std::list<std::string> priorInclude;
};

namespace {

// The same codes that match and rebase return; only MATCH counts as a hit.
enum { MATCH = 1, NO_MATCH = 0, ABORT_ALL = -1, ABORT_TO_STARSTAR = -2 };

bool holdsSlash(const char* begin, const char* end)
{
    return memchr(begin, '/', static_cast<size_t>(end - begin)) != nullptr;
}

// Matches the pattern byte at `p` that is not a star against the text byte
// `c`: "?" any byte but "/", "\\" the next byte as it is (`p` moves onto it; a
// lone escape at the end matches no byte), any other byte itself.
bool matchByte(const char*& p, const char* pe, char c)
{
    switch (*p) {
    case '?':
        return c != '/';
    case '\\':
        if (p + 1 == pe) {
            return false;
        }
        ++p;
        return c == *p;
    default:
        return c == *p;
    }
}

// Recursion happens only at stars, so the depth is bounded by the pattern.
int matchAt(const char* p, const char* pe, const char* t, const char* te)
{
    for (; p < pe; ++p, ++t) {
        // A path used up while pattern bytes remain cannot match, and a later start of an
        // enclosing star only shortens it further, so every level gives up.
        if (t == te && *p != '*') {
            return ABORT_ALL;
        }
        if (*p != '*') {
            if (!matchByte(p, pe, *t)) {
                return NO_MATCH;
            }
            continue;
        }
        const char* q = p;
        while (q < pe && *q == '*') {
            ++q;
        }
        // A run of stars is one token: a single star stays inside a component, while two or more
        // may cross "/".
        const bool doubleStar = q - p >= 2;
        if (q == pe) {
            return doubleStar || !holdsSlash(t, te) ? MATCH : NO_MATCH;
        }
        // The rest of the pattern begins with a non-star byte, so a start at the end of the path
        // could not succeed and is not tried.
        for (; t < te; ++t) {
            int result = matchAt(q, pe, t, te);
            if (result != NO_MATCH) {
                // A double star absorbs ABORT_TO_STARSTAR from a single star inside it and keeps
                // trying; MATCH and ABORT_ALL pass straight up.
                if (!doubleStar || result != ABORT_TO_STARSTAR) {
                    return result;
                }
            } else if (!doubleStar && *t == '/') {
                return ABORT_TO_STARSTAR;
            }
        }
        return ABORT_ALL;
    }
    // The pattern is used up, and it matches only if the path is used up too.
    return t == te ? MATCH : NO_MATCH;
}

int rebaseAt(const char* p, const char* pe, const char* f, const char* fe, std::string& rest)
{
    for (; p < pe; ++p, ++f) {
        if (f == fe && *p != '*') {
            if (*p == '/') {
                rest.assign(p, pe);
                return MATCH;
            }
            return NO_MATCH;
        }
        if (*p != '*') {
            if (!matchByte(p, pe, *f)) {
                return NO_MATCH;
            }
            continue;
        }
        const char* q = p;
        while (q < pe && *q == '*') {
            ++q;
        }
        if (q - p >= 2) {
            // A double star reaches any depth below the folder.
            rest = "/" + std::string(p, pe);
            return MATCH;
        }
        if (q == pe) {
            // A trailing single star cannot reach past the folder's current component, so a
            // further "/" in the folder puts the folder out of reach.
            if (holdsSlash(f, fe)) {
                return NO_MATCH;
            }
            rest = "*";
            return MATCH;
        }
        for (; f < fe; ++f) {
            int result = rebaseAt(q, pe, f, fe, rest);
            if (result != NO_MATCH) {
                return result;
            }
            // As in matchAt, a single star stops at "/", and -2 tells the caller this pattern
            // cannot reach the folder.
            if (*f == '/') {
                return ABORT_TO_STARSTAR;
            }
        }
        rest.assign(q, pe);
        return MATCH;
    }
    // Pattern and folder ended together: the pattern names the folder itself and nothing is left
    // below it.
    if (f == fe) {
        rest.clear();
        return MATCH;
    }
    return NO_MATCH;
}

bool anyMatch(const std::list<std::string>& patterns, const std::string& path)
{
    for (const std::string& pattern : patterns) {
        if (PathFilter::match(pattern, path) == MATCH) {
            return true;
        }
    }
    return false;
}

void rebaseList(const std::list<std::string>& patterns, std::list<std::string>& out, const std::string& base)
{
    if (base.empty()) {
        out = patterns;
        return;
    }
    std::string::size_type slash = base.rfind('/');
    // substr(slash) keeps the leading "/", so base "/share/folder" gives "/folder".
    const std::string lastComponent = slash == std::string::npos ? base : base.substr(slash);
    for (const std::string& pattern : patterns) {
        std::string rest;
        // Patterns that cannot reach base are dropped; out is appended to, not cleared.
        if (PathFilter::rebase(pattern, base, rest) == MATCH) {
            out.push_back(lastComponent + rest);
        }
    }
}

}  // namespace

PathFilter::PathFilter() : d_(new PathFilterPrivate) {}

PathFilter::~PathFilter() = default;

int PathFilter::match(const std::string& pattern, const std::string& path)
{
    const char* p = pattern.data();
    const char* t = path.data();
    return matchAt(p, p + pattern.size(), t, t + path.size());
}

int PathFilter::rebase(const std::string& pattern, const std::string& folder, std::string& rest)
{
    const char* p = pattern.data();
    const char* f = folder.data();
    std::string found;
    // Working into a local leaves rest untouched unless the result is MATCH.
    int result = rebaseAt(p, p + pattern.size(), f, f + folder.size(), found);
    if (result == MATCH) {
        rest = found;
    }
    return result;
}

bool PathFilter::addIncludePattern(const std::string& pattern)
{
    d_->include.push_back(pattern);
    return true;
}

bool PathFilter::addPriorIncludePattern(const std::string& pattern)
{
    d_->priorInclude.push_back(pattern);
    return true;
}

bool PathFilter::addExcludePattern(const std::string& pattern)
{
    d_->exclude.push_back(pattern);
    return true;
}

bool PathFilter::addIncludePattern(std::list<std::string>& patterns)
{
    // std::list::merge assumes both lists are already sorted by operator<.
    d_->include.merge(patterns);
    return true;
}

bool PathFilter::addPriorIncludePattern(std::list<std::string>& patterns)
{
    d_->priorInclude.merge(patterns);
    return true;
}

bool PathFilter::addExcludePattern(std::list<std::string>& patterns)
{
    d_->exclude.merge(patterns);
    return true;
}

bool PathFilter::filterOut(const std::string& path) const
{
    // Any include or prior-include match keeps the path before exclude is consulted.
    if (anyMatch(d_->priorInclude, path) || anyMatch(d_->include, path)) {
        return false;
    }
    if (d_->exclude.empty()) {
        return false;
    }
    return anyMatch(d_->exclude, path);
}

bool PathFilter::filterOutIncludeException(const std::string& path) const
{
    if (anyMatch(d_->priorInclude, path)) {
        return false;
    }
    // Here exclude is checked before include, so a path named by both is left out; only
    // prior-include outranks exclude.
    if (anyMatch(d_->exclude, path)) {
        return true;
    }
    // A path that no include pattern names is left out, so an empty include list drops everything
    // not prior-included.
    return !anyMatch(d_->include, path);
}

bool PathFilter::getIncludePattern(std::list<std::string>& out, const std::string& base) const
{
    rebaseList(d_->include, out, base);
    return true;
}

bool PathFilter::getPriorIncludePattern(std::list<std::string>& out, const std::string& base) const
{
    rebaseList(d_->priorInclude, out, base);
    return true;
}

bool PathFilter::getExcludePattern(std::list<std::string>& out, const std::string& base) const
{
    rebaseList(d_->exclude, out, base);
    return true;
}

void PathFilter::clear()
{
    d_->include.clear();
    d_->exclude.clear();
}

}  // namespace Backup
}  // namespace OVRE
