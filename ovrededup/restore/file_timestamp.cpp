/*
 * Puts a restored item's access, modification and creation times back from its FILE_INFO record.
 * Each public function describes the item as a TimeTarget (an open descriptor, a name in a folder
 * descriptor, or a path from the current folder, following a final link or not) and passes it to
 * applyTimes. applyTimes stats the item only when some time must be kept or the platform's
 * creation-time setter needs the current values. It sets the creation time through RestorePlatform
 * first, then access and modification time in one call. restoreFileTime and restoreFdTime refuse a
 * mask of 0; the other two accept it.
 */
#include "ovrededup/restore/file_timestamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/platform/file_times.h"

namespace {

// An item reached by descriptor, by name in a folder, or by path.
struct TimeTarget {
    // A non-negative fd selects the descriptor; otherwise dirFd and name are used.
    int fd;
    int dirFd;
    const char* name;
    bool follow;
    // Held by reference and used only in log lines, so the caller's string must outlive the
    // target.
    const std::string& shown;
};

int statTarget(const TimeTarget& t, struct stat& st)
{
    if (t.fd >= 0) {
        return fstat(t.fd, &st);
    }
    // When follow is false, AT_SYMLINK_NOFOLLOW makes this stat the link itself.
    return fstatat(t.dirFd, t.name, &st, t.follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

int setTarget(const TimeTarget& t, const struct timespec times[2])
{
    if (t.fd >= 0) {
        return futimens(t.fd, times);
    }
    return utimensat(t.dirFd, t.name, times, t.follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// Seconds and nanoseconds of a record, kept to the microsecond.
struct timespec recordTime(int64_t sec, int32_t nsec)
{
    // Integer division truncates to the microsecond: 123456789 ns gives 123456 us, then 123456000
    // ns. Out-of-range values are clamped to 0 or 999999.
    long usec = nsec / 1000;
    if (usec < 0) {
        usec = 0;
    } else if (usec > 999999) {
        usec = 999999;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = usec * 1000;
    return ts;
}

// A time kept from the item loses its fraction of a second.
struct timespec wholeSeconds(const struct timespec& ts)
{
    struct timespec out;
    out.tv_sec = ts.tv_sec;
    out.tv_nsec = 0;
    return out;
}

bool applyTimes(const TimeTarget& t, const FILE_INFO& info, unsigned mask)
{
    // A time kept from the item, or a creation time set from it, needs its
    // current times; a record's times alone do not.
    const bool keepsSome = (mask & (RESTORE_TIME_ATIME | RESTORE_TIME_MTIME)) !=
                           (RESTORE_TIME_ATIME | RESTORE_TIME_MTIME);
    const bool needsStat = keepsSome || ((mask & RESTORE_TIME_CRTIME) && RestorePlatform::creationTimeNeedsCurrent());
    // Zeroed so that, when no stat runs, the creation-time setter still gets defined values; the
    // access and modification fields are unused then, because both mask bits are set.
    struct stat st = {};
    if (needsStat && statTarget(t, st) != 0) {
        IMGERR(1, "Error: stat %s failed.", t.shown.c_str());
        return false;
    }
    if (mask & RESTORE_TIME_CRTIME) {
        // This check runs after the stat, so the refusal follows any stat error.
        if (!(mask & RESTORE_TIME_MTIME)) {
            IMGERR(0, "Error: cannot set crtime alone [%s]", t.shown.c_str());
            return false;
        }
        // Set before the other two, so a failure here leaves access and modification times
        // untouched.
        if (RestorePlatform::setCreationTime(t.fd, t.dirFd, t.name, t.follow, st,
                                             recordTime(info.crtime_sec, info.crtime_nsec)) != 0) {
            IMGERR(1, "Error: setting %s crtime failed errno=[%m]", t.shown.c_str());
            return false;
        }
    }
    struct timespec times[2];
    times[0] = (mask & RESTORE_TIME_ATIME) ? recordTime(info.atime_sec, info.atime_nsec) : wholeSeconds(st.st_atim);
    times[1] = (mask & RESTORE_TIME_MTIME) ? recordTime(info.mtime_sec, info.mtime_nsec) : wholeSeconds(st.st_mtim);
    if (setTarget(t, times) != 0) {
        IMGERR(1, "Error: setting %s time failed errno=[%m]", t.shown.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool restoreFileTime(const std::string& path, const FILE_INFO& info, unsigned mask)
{
    if (mask == 0) {
        IMGERR(0, "Error: restore with empty file timestamp type");
        return false;
    }
    // With AT_FDCWD, a relative path resolves against the current folder.
    return applyTimes(TimeTarget{-1, AT_FDCWD, path.c_str(), true, path}, info, mask);
}

bool restoreSymLinkTime(const std::string& path, const FILE_INFO& info, unsigned mask)
{
    // No mask check here: with 0, keepsSome is true, so the item is statted and both times are
    // reset to their current whole seconds.
    return applyTimes(TimeTarget{-1, AT_FDCWD, path.c_str(), false, path}, info, mask);
}

bool restoreFdTime(int fd, const std::string& shownPath, const FILE_INFO& info, unsigned mask)
{
    if (mask == 0) {
        IMGERR(0, "Error: restore with empty file timestamp type");
        return false;
    }
    // Because fd is non-negative, dirFd and name are never read.
    return applyTimes(TimeTarget{fd, -1, nullptr, true, shownPath}, info, mask);
}

bool restoreTimeAt(int dirFd, const std::string& name, const std::string& shownPath, const FILE_INFO& info,
                   unsigned mask)
{
    return applyTimes(TimeTarget{-1, dirFd, name.c_str(), false, shownPath}, info, mask);
}
