/*
 * Pure string rules for slash-separated paths sit beside the few calls that touch the file system.
 * The two-argument join is the core: the variadic, vector and range forms all fold their parts
 * through it pairwise. common and token (for n of 1 or more) work on the components that split
 * produces. isValidPath holds the checks shared by the other isValid* functions, most of which add
 * a rule on the first or last character. removeAll drives nftw through remove_fn, which reports
 * only the first failure back through thread-local state that removeAll clears before each walk.
 */
#include "base/path/path_util.h"

#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/platform/posix_names.h"

namespace OVRE {
namespace Backup {

namespace Path {

std::string join(const std::string& a, const std::string& b)
{
    // Trailing slashes go from the left part and leading ones from the right, so exactly one slash
    // joins them: join("/usr/", "/lib") gives "/usr/lib".
    std::string A = a;
    while (!A.empty() && A.back() == '/') {
        A.pop_back();
    }
    std::string::size_type start = b.find_first_not_of('/');
    std::string B = start == std::string::npos ? std::string() : b.substr(start);
    // Only one leading "./" is dropped, and a right part that is just "." counts as empty:
    // join("a", "./b") gives "a/b" and join("a", ".") gives "a".
    if (B.compare(0, 2, "./") == 0) {
        B.erase(0, 2);
    }
    if (B == ".") {
        B.clear();
    }
    // A left part of "." adds nothing, so join(".", "b") gives "b".
    if (A == ".") {
        return B;
    }
    if (!A.empty()) {
        return B.empty() ? A : A + "/" + B;
    }
    // A left part made only of slashes was emptied above but still marks the root, so join("/",
    // "x") gives "/x" and join("/", "") gives "/".
    if (!a.empty() && a[0] == '/') {
        return "/" + B;
    }
    return B;
}

std::string join(const std::string& p1, const std::string& p2, const std::string& p3,
                 const std::string& p4, const std::string& p5, const std::string& p6,
                 const std::string& p7, const std::string& p8)
{
    std::string out = join(join(p1, p2), p3);
    // Parts from the fourth on are skipped when empty, so the defaulted arguments add nothing; the
    // first three are always joined.
    for (const std::string* p : {&p4, &p5, &p6, &p7, &p8}) {
        if (!p->empty()) {
            out = join(out, *p);
        }
    }
    return out;
}

std::string join(const std::vector<std::string>& parts)
{
    return join(parts.begin(), parts.end());
}

std::string dirname(const std::string& path)
{
    return Platform::posixDirname(path);
}

std::string basename(const std::string& path)
{
    return Platform::posixBasename(path);
}

bool split(const std::string& path, std::vector<std::string>& out)
{
    // Always returns true; an empty path leaves out empty.
    out.clear();
    if (path.empty()) {
        return true;
    }
    // Every slash ends a component, so a doubled slash yields an empty component: "a//b" gives
    // "a", "", "b".
    std::string::size_type begin = 0;
    while (true) {
        std::string::size_type slash = path.find('/', begin);
        if (slash == std::string::npos) {
            out.push_back(path.substr(begin));
            break;
        }
        out.push_back(path.substr(begin, slash - begin));
        begin = slash + 1;
    }
    // A leading slash shows up as an empty first piece and becomes "/"; a trailing slash shows up
    // as an empty last piece and is folded into the name before it. Example: "/a/b/" gives "/",
    // "a", "b/", and "/" gives just "/".
    if (out.front().empty()) {
        out.front() = "/";
    }
    if (out.size() == 2 && out[0] == "/" && out[1].empty()) {
        out.pop_back();
    } else if (out.size() >= 2 && out.back().empty()) {
        out.pop_back();
        out.back() += "/";
    }
    return true;
}

std::string token(const std::string& path, unsigned n)
{
    if (path.empty()) {
        return std::string();
    }
    // For n of 1 or more the answer is split's component n, or empty past the end; n of 0 is
    // worked out directly below.
    if (n >= 1) {
        std::vector<std::string> parts;
        split(path, parts);
        return n < parts.size() ? parts[n] : std::string();
    }
    // Component 0 of an absolute path is the root itself.
    if (path[0] == '/') {
        return "/";
    }
    // The first name, keeping one trailing slash when only slashes follow it: "a/b" gives "a",
    // "a/" and "a//" give "a/", and "a" gives "a".
    std::string::size_type k = path.find('/', 1);
    if (k == std::string::npos || k == path.size() - 1) {
        return path;
    }
    if (path.find_first_not_of('/', k) == std::string::npos) {
        return path.substr(0, k + 1);
    }
    return path.substr(0, k);
}

std::string relative(const std::string& path, const std::string& base)
{
    if (base.empty()) {
        return std::string();
    }
    // The base is brought to end in exactly one slash and must prefix path:
    // relative("/vol/share/x", "/vol/") gives "share/x", while a path equal to the base, or one
    // that only starts with the same letters such as "/volume", gives empty.
    std::string B = base;
    while (!B.empty() && B.back() == '/') {
        B.pop_back();
    }
    B += "/";
    if (path.compare(0, B.size(), B) != 0 || path.size() < B.size()) {
        return std::string();
    }
    return path.substr(B.size());
}

std::string common(const std::string& a, const std::string& b)
{
    std::vector<std::string> pa, pb;
    split(a, pa);
    split(b, pb);
    // Counts leading components that match exactly and joins them back. Because split folds a
    // trailing slash into the last name, common("/a/b/", "/a/b/c") is "/a" while common("/a/b",
    // "/a/b/c") is "/a/b"; no shared component gives empty.
    size_t n = 0;
    while (n < pa.size() && n < pb.size() && pa[n] == pb[n]) {
        ++n;
    }
    return join(pa.begin(), pa.begin() + static_cast<long>(n));
}

std::string absPath(const std::string& path)
{
    // Absolute paths come back untouched; relative ones are put under the working directory
    // without resolving ".." inside them, and a failed getcwd, for instance when the directory
    // path is longer than the buffer, gives empty.
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char cwd[4095];
    if (!getcwd(cwd, sizeof(cwd))) {
        return std::string();
    }
    return join(cwd, path);
}

std::string getIpcTempPath()
{
    return "/tmp/ovrebackup";
}

int createIpcLockFile(const std::string& /*token*/)
{
    return -1;
}

bool renameWithMode(const std::string& from, const std::string& to)
{
    // errno is kept so that a target that simply does not exist leaves the caller's errno as it
    // was.
    int savedErrno = errno;
    struct stat before;
    bool existed = true;
    // A target that cannot be examined for any reason other than not existing stops the call
    // before anything is renamed.
    if (lstat(to.c_str(), &before) != 0) {
        if (errno != ENOENT) {
            return false;
        }
        errno = savedErrno;
        existed = false;
    }

    int renamed = rename(from.c_str(), to.c_str());
    struct stat after;
    // Replacing an existing target: the moved-in file takes the old target's permission bits (mode
    // & 0777, so set-id and sticky bits are not carried) and, where they differ, its owner and
    // group.
    if (existed) {
        if (renamed != 0) {
            OVRE_LOG_ERR("rename failed, %m [%s]", to.c_str());
            return false;
        }
        if (lstat(to.c_str(), &after) != 0) {
            OVRE_LOG_ERR("lstat failed, %m [%s]", to.c_str());
            return false;
        }
        if (after.st_mode != before.st_mode && chmod(to.c_str(), before.st_mode & 0777) != 0) {
            OVRE_LOG_ERR("chmod failed %m, [%s]", to.c_str());
            return false;
        }
        if ((after.st_uid != before.st_uid || after.st_gid != before.st_gid) &&
            chown(to.c_str(), before.st_uid, before.st_gid) != 0) {
            OVRE_LOG_ERR("chown failed %m, [%s]", to.c_str());
            return false;
        }
        return true;
    }

    if (renamed != 0) {
        OVRE_LOG_ERR("rename failed %m, [%s]", to.c_str());
        return false;
    }
    if (lstat(to.c_str(), &after) != 0) {
        OVRE_LOG_ERR("lstat failed %m, [%s]", to.c_str());
        return false;
    }
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // Symbolic links are left alone, as chmod would act on what the link points to.
    if (S_ISLNK(after.st_mode)) {
        return true;
    }
    // A new name gets the permissions a fresh creation would get under the umask: with umask 022 a
    // file becomes 0644 and a directory 0755.
    mode_t mode = (S_ISDIR(after.st_mode) ? 0777 : 0666) & ~mask;
    if (chmod(to.c_str(), mode) != 0) {
        OVRE_LOG_ERR("chmod failed %m, [%s]", to.c_str());
        return false;
    }
    return true;
}

bool isInOvreEaDir(const std::string& path)
{
    static const std::string name = "@eaDir";
    for (std::string::size_type at = path.find(name); at != std::string::npos;
         at = path.find(name, at + 1)) {
        // Matches only a whole component: "x/@eaDir/y" and "@eaDir" match, "x/@eaDirs" and
        // "my@eaDir" do not; each later occurrence is tried in turn.
        bool startsComponent = at == 0 || path[at - 1] == '/';
        std::string::size_type end = at + name.size();
        bool endsComponent = end == path.size() || path[end] == '/';
        if (startsComponent && endsComponent) {
            return true;
        }
    }
    return false;
}

}  // namespace Path

namespace ConfigPath {

std::string shareName(const std::string& path)
{
    // The share is the first component of an absolute path: "/vol1/a/b" and "/vol1" give "vol1",
    // while "/" or a relative path gives empty.
    if (path.empty() || path[0] != '/') {
        return std::string();
    }
    std::string::size_type next = path.find('/', 1);
    return path.substr(1, next == std::string::npos ? std::string::npos : next - 1);
}

std::string shareRelativePath(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return std::string();
    }
    // Everything after the first component: "/vol1/a/b" gives "a/b", while "/vol1" and "/vol1/"
    // give empty.
    std::string::size_type second = path.find('/', 1);
    if (second == std::string::npos || second == path.size() - 1) {
        return std::string();
    }
    return path.substr(second + 1);
}

}  // namespace ConfigPath

namespace {

bool endsWith(const std::string& s, const char* suffix)
{
    std::string::size_type n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

bool isValidPath(const std::string& path, bool allowEmpty)
{
    if (path.empty()) {
        return allowEmpty;
    }
    // "." and ".." are refused only as whole components at the start, end or middle, so names such
    // as ".x" or "..." pass; absolute paths and a trailing slash are allowed here.
    if (path == "." || path == "..") {
        return false;
    }
    if (startsWith(path, "./") || startsWith(path, "../")) {
        return false;
    }
    if (endsWith(path, "/.") || endsWith(path, "/..")) {
        return false;
    }
    if (path.find("/./") != std::string::npos || path.find("/../") != std::string::npos) {
        return false;
    }
    // A doubled slash anywhere is refused unless the path begins with "//", in which case this
    // check is skipped for the whole path.
    if (!startsWith(path, "//") && path.find("//") != std::string::npos) {
        return false;
    }
    return true;
}

bool isValidLocalPath(const std::string& path, bool allowEmpty)
{
    return isValidPath(path, allowEmpty);
}

bool isValidAbsolutePath(const std::string& path)
{
    // path[0] is read only after isValidPath has ruled out the empty string.
    return isValidPath(path, false) && path[0] == '/';
}

bool isValidRelativePath(const std::string& path, bool allowEmpty)
{
    return isValidPath(path, allowEmpty) && (path.empty() || path[0] != '/');
}

bool isValidFileAbsolutePath(const std::string& path)
{
    // The File forms also refuse a trailing slash, so "/" itself is not a valid file path.
    return isValidPath(path, false) && path[0] == '/' && path.back() != '/';
}

bool isValidFileLocalPath(const std::string& path, bool allowEmpty)
{
    return isValidPath(path, allowEmpty) && (path.empty() || path.back() != '/');
}

bool isValidFileRelativePath(const std::string& path, bool allowEmpty)
{
    return isValidPath(path, allowEmpty) && (path.empty() || (path[0] != '/' && path.back() != '/'));
}

namespace {

// One record per walk: both the controller thread and a copy task remove trees.
thread_local std::string _gRemoveFailPath;
// errno of the first failure; it has meaning only while _gRemoveFailPath is set.
thread_local int _gRemoveErrno = 0;

void recordFailure(const char* path, int err)
{
    _gRemoveFailPath = path;
    _gRemoveErrno = err;
}

}  // namespace

int remove_fn(const char* path, const struct stat* /*sb*/, int typeflag, struct FTW* /*ftw*/)
{
    // Directories, including ones that could not be read, go with rmdir and everything else, links
    // included, with unlink; an entry already gone counts as removed.
    bool isDir = typeflag == FTW_D || typeflag == FTW_DNR || typeflag == FTW_DP;
    if ((isDir ? rmdir(path) : unlink(path)) == 0 || errno == ENOENT) {
        return 0;
    }
    // Only the first failure is kept; the callback always returns 0 so nftw goes on removing what
    // it can.
    if (!_gRemoveFailPath.empty()) {
        return 0;
    }
    int err = errno;
    if (isDir) {
        OVRE_LOG_ERR("rmdir %s failed. %m", path);
        // ENOTEMPTY is reported as EACCES; with FTW_DEPTH a directory stays non-empty when, for
        // example, it could not be read (FTW_DNR) and its entries were never visited.
        recordFailure(path, err == ENOTEMPTY ? EACCES : err);
    } else {
        OVRE_LOG_ERR("unlink %s failed. %m", path);
        recordFailure(path, err);
    }
    return 0;
}

bool removeAll(const std::string& path)
{
    struct stat st;
    // Any lstat failure, not only a missing path, returns true without removing anything.
    if (lstat(path.c_str(), &st) != 0) {
        return true;
    }
    // The thread-local record is cleared before each walk, so a failure from an earlier call on
    // this thread cannot show up in this one.
    _gRemoveFailPath.clear();
    _gRemoveErrno = 0;
    if (S_ISDIR(st.st_mode)) {
        // FTW_PHYS keeps links unfollowed, FTW_MOUNT stays on this file system and FTW_DEPTH
        // visits a directory after its contents so rmdir finds it empty; 20 caps the directories
        // nftw holds open at once. Success is judged only from the record, not from nftw's return
        // value.
        nftw(path.c_str(), remove_fn, 20, FTW_PHYS | FTW_MOUNT | FTW_DEPTH);
        if (!_gRemoveFailPath.empty()) {
            // The caller sees the errno of the first failure rather than that of whatever ran
            // last.
            errno = _gRemoveErrno;
            return false;
        }
        return true;
    }
    // lstat was used above, so a link to a directory lands here and only the link is unlinked.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        OVRE_LOG_ERR("unlink %s failed. %m", path.c_str());
        _gRemoveFailPath = path;
        return false;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
