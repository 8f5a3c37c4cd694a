/*
 * Works on the restore destination through descriptors only: openRoot opens the chosen folder
 * once, and openParent walks from that descriptor one name at a time with O_NOFOLLOW, so that
 * probing, setting modes, creating temporaries, linking, removing and replacing all act on a
 * single name inside an already open parent folder. Temporary names come from tryTempNames (the
 * final name, a dot and six random characters, retried on EEXIST), while folders get a ".restore_"
 * tail. Unnamed files are made with O_TMPFILE and named through /proc/self/fd. A process-wide
 * setting lets tests switch either feature off. replaceAt sets an old item aside before renaming
 * whenever a folder is involved, and removes it with removeTreeAt afterwards.
 */
#include "ovrededup/restore/dest_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ovrededup/restore/platform/file_times.h"

namespace RestoreDest {

using OVRE::Backup::UniqueFd;

namespace {

// Bounds every retry loop here; after 100 names all taken the caller gets EEXIST.
const int kTempAttempts = 100;
// Room left for ".XXXXXX" inside one name.
const size_t kShortenedName = 248;
// Nine characters; createTempFolderAt leaves room for them plus six random ones inside NAME_MAX.
const char kFolderTail[] = ".restore_";

std::string randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One draw for the six characters: each draw of its own was a system call.
    unsigned char bytes[6];
    // Each byte picks one of the 62 characters by remainder: a byte of 200 gives 200 % 62 = 14,
    // which is 'O'.
    arc4random_buf(bytes, sizeof(bytes));
    std::string out(sizeof(bytes), 'X');
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        out[i] = alphabet[bytes[i] % (sizeof(alphabet) - 1)];
    }
    return out;
}

// Cuts at most `limit` bytes, never inside a UTF-8 sequence.
std::string cutUtf8(const std::string& text, size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    // Steps back while text[end] is a continuation byte (10xxxxxx), so the cut falls before a
    // sequence's lead byte: "abcdé" (six bytes) with limit 5 has a continuation byte at 5, so end
    // becomes 4 and "abcd" is kept.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

bool isSafeName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // A NUL embedded in a std::string would silently shorten the name once c_str() reaches a
    // system call.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int openRoot(const std::string& root, UniqueFd& rootFd)
{
    if (root.empty()) {
        errno = ENOENT;
        return -1;
    }
    // No O_NOFOLLOW here, so links in the user's own path are followed; O_DIRECTORY makes anything
    // but a folder fail.
    rootFd.reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return rootFd.valid() ? 0 : -1;
}

namespace {

// The names of `path` below `root`; false when it does not stay below it.
bool namesBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts)
{
    if (root.empty()) {
        return false;
    }
    // With root "/dst" and path "/dst/a/b", the prefix is "/dst/" and parts become "a", "b". A
    // path equal to the root is no longer than the prefix and is refused, and a trailing slash
    // yields an empty last part, which isSafeName refuses.
    const std::string prefix = root == "/" ? root : root + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    size_t start = prefix.size();
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    for (const std::string& part : parts) {
        if (!isSafeName(part)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ResolveStatus openParent(int rootFd, const std::string& root, const std::string& path, UniqueFd& parent,
                         std::string& name)
{
    std::vector<std::string> parts;
    if (!namesBelow(root, path, parts)) {
        return RESOLVE_OUTSIDE;
    }
    // Reopening "." gives a fresh descriptor owned by the walk, so rootFd itself is never moved or
    // closed, even for a one-name path.
    UniqueFd dir(openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return RESOLVE_FAILED;
    }
    // Every name but the last is a folder to enter; the last one is handed back in `name` without
    // being touched.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        UniqueFd next(openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // A link on the way reports ELOOP or ENOTDIR; say ELOOP for both.
            const int err = errno;
            struct stat st;
            // Looked at without following, so a link met on the way becomes ELOOP whether open
            // reported ELOOP or ENOTDIR.
            if (fstatat(dir.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                errno = ELOOP;
            } else {
                errno = err;
            }
            return RESOLVE_FAILED;
        }
        dir = std::move(next);
    }
    parent = std::move(dir);
    name = parts.back();
    return RESOLVE_OK;
}

int probeAt(int rootFd, const std::string& root, const std::string& path, bool& exists, bool& isFolder)
{
    exists = false;
    isFolder = false;
    struct stat st;
    std::string stripped = path;
    // Trailing slashes are dropped so "/dst/" matches root "/dst"; a lone "/" is kept.
    while (stripped.size() > 1 && stripped.back() == '/') {
        stripped.pop_back();
    }
    if (stripped == root) {
        if (fstat(rootFd, &st) != 0) {
            return -1;
        }
        exists = true;
        isFolder = S_ISDIR(st.st_mode);
        return 0;
    }
    UniqueFd parent;
    std::string name;
    switch (openParent(rootFd, root, stripped, parent, name)) {
    case RESOLVE_OK:
        break;
    case RESOLVE_OUTSIDE:
        errno = EINVAL;
        return -1;
    case RESOLVE_FAILED:
        // A folder missing on the way, or a non-folder on the way (ENOTDIR), means the item is
        // absent rather than a failure; ELOOP for a link stays an error.
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    }
    if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    }
    exists = true;
    isFolder = S_ISDIR(st.st_mode);
    return 0;
}

int setModeAt(int dirFd, const std::string& name, mode_t mode)
{
    // Fails with EOPNOTSUPP when the C library cannot change a name's mode without following it.
    if (fchmodat(dirFd, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) {
        return 0;
    }
    if (errno != EOPNOTSUPP) {
        return -1;
    }
    // The C library could not do it without following (no /proc): through a
    // descriptor, which a link never gives.
    UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        return -1;
    }
    return fchmod(fd.get(), mode);
}

namespace {

// Atomic because writers on any thread read it while tests may set it.
std::atomic<int> gUnnamedSupport{UNNAMED_AS_SYSTEM};

// Tries `make` on new temporary names beside `name` until one is free.
template <typename Make>
int tryTempNames(const std::string& name, std::string& tempName, Make make)
{
    std::string base = name;
    // Seven is the dot plus six characters: a 250-byte name gives 257 > NAME_MAX, so it is cut to
    // 248 bytes and the candidate is exactly 255.
    if (base.size() + 7 > NAME_MAX) {
        base = cutUtf8(base, kShortenedName);
    }
    bool lastResort = false;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string candidate = (lastResort ? std::string("r@") : base + ".") + randomSuffix();
        const int rc = make(candidate);
        if (rc >= 0) {
            tempName = candidate;
            return rc;
        }
        // The short "r@" form is tried only once; a second ENAMETOOLONG falls through to the
        // non-EEXIST exit.
        if (errno == ENAMETOOLONG && !lastResort) {
            lastResort = true;
            continue;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int createTempFileAt(int dirFd, const std::string& name, std::string& tempName)
{
    return tryTempNames(name, tempName, [dirFd](const std::string& candidate) {
        // O_EXCL with O_NOFOLLOW never opens an existing entry or a link, so a taken name shows up
        // as EEXIST and drives the retry.
        return openat(dirFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
}

int createUnnamedFileAt(int dirFd)
{
    if (gUnnamedSupport.load() == UNNAMED_REFUSED) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The file belongs to the folder's file system, yet it has no name until linkUnnamedAt gives
    // it one.
    return openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool unnamedRefused(int err)
{
    // EISDIR: a kernel older than these files takes the flag for a folder open.
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

bool canLinkUnnamed()
{
    if (gUnnamedSupport.load() == UNNAMED_NO_PROC) {
        return false;
    }
    // Naming relies on /proc/self/fd being searchable for this process.
    return access("/proc/self/fd", X_OK) == 0;
}

int linkUnnamedAt(int fd, int dirFd, const std::string& name)
{
    if (gUnnamedSupport.load() == UNNAMED_NO_PROC) {
        errno = ENOENT;
        return -1;
    }
    // linkat with an empty path wants a capability a restore may lack; the
    // descriptor's name under /proc needs none.
    char self[32];
    // Thirty-two bytes hold the fourteen-character prefix and any int.
    snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    // AT_SYMLINK_FOLLOW resolves the /proc entry to the open file itself; linkat refuses an
    // existing target with EEXIST rather than replacing it.
    return linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

int linkUnnamedTempAt(int fd, int dirFd, const std::string& name, std::string& tempName)
{
    return tryTempNames(name, tempName,
                        [fd, dirFd](const std::string& candidate) { return linkUnnamedAt(fd, dirFd, candidate); });
}

void setUnnamedSupportForTests(UnnamedSupport support)
{
    gUnnamedSupport.store(support);
}

int createTempFolderAt(int dirFd, const std::string& name, std::string& tempName)
{
    // The tail must fit inside one name however long the final name is.
    const std::string base = cutUtf8(name, NAME_MAX - (sizeof(kFolderTail) - 1) - 6);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string candidate = base + kFolderTail + randomSuffix();
        if (mkdirat(dirFd, candidate.c_str(), 0700) == 0) {
            tempName = candidate;
            return 0;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int removeTreeAt(int dirFd, const std::string& name)
{
    struct stat st;
    // Looked at without following, so a link is unlinked as an entry and its target is left alone.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        return (unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) ? 0 : -1;
    }
    UniqueFd owned(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!owned.valid()) {
        return -1;
    }
    DIR* dir = fdopendir(owned.get());
    if (!dir) {
        return -1;
    }
    const int fd = owned.release();  // closedir closes it
    std::vector<std::string> children;
    // Every name is collected before any removal, so the directory stream is not read while its
    // entries change.
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            children.push_back(entry->d_name);
        }
    }
    int result = 0;
    for (const std::string& child : children) {
        if (removeTreeAt(fd, child) != 0) {
            result = -1;
            break;
        }
    }
    // errno is saved because closedir may change it after a child has failed.
    const int err = errno;
    closedir(dir);
    if (result != 0) {
        errno = err;
        return -1;
    }
    return (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) ? 0 : -1;
}

int replaceAt(int dirFd, const std::string& from, const std::string& to, RenameStep& step, std::string& aside)
{
    aside.clear();
    struct stat target;
    step = RENAME_CHECK;
    if (fstatat(dirFd, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            return -1;
        }
        step = RENAME_MOVE;
        // The destination is free, so a plain rename moves the new item into place.
        return renameat(dirFd, from.c_str(), dirFd, to.c_str());
    }
    struct stat source;
    if (fstatat(dirFd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    // Neither side a folder: one rename replaces the old item atomically.
    if (!S_ISDIR(target.st_mode) && !S_ISDIR(source.st_mode)) {
        step = RENAME_MOVE;
        return renameat(dirFd, from.c_str(), dirFd, to.c_str());
    }

    step = RENAME_ASIDE;
    bool moved = false;
    // Renaming onto or from a folder cannot replace a non-empty folder or mix kinds, so the old
    // item is moved under a fresh name first; renameNoReplaceAt never overwrites whatever already
    // holds that name.
    for (int attempt = 0; attempt < kTempAttempts && !moved; ++attempt) {
        aside = cutUtf8(to, kShortenedName) + "." + randomSuffix();
        if (RestorePlatform::renameNoReplaceAt(dirFd, to.c_str(), aside.c_str()) == 0) {
            moved = true;
        } else if (errno != EEXIST) {
            aside.clear();
            return -1;
        }
    }
    if (!moved) {
        aside.clear();
        errno = EEXIST;
        return -1;
    }

    step = RENAME_MOVE;
    if (renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0) {
        const int err = errno;
        // The old item goes back under its own name.
        if (renameat(dirFd, aside.c_str(), dirFd, to.c_str()) == 0) {
            aside.clear();
        }
        errno = err;
        return -1;
    }
    step = RENAME_CLEANUP;
    // The new item is already in place here; on failure aside still names what was left behind.
    return removeTreeAt(dirFd, aside);
}

}  // namespace RestoreDest
