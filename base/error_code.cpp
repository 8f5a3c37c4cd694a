/*
 * Keeps one process-wide last error behind a mutex and maps libc errno values to the program's
 * error codes. setError replaces the code, message and path together under the lock, and each
 * getter copies one field under the same lock, so no field is read half-written. Three separate
 * getter calls can still mix two errors if another thread sets one in between.
 * getErrorCodeByLibcStat passes only some errno values on to the file-I/O table and maps the rest
 * itself.
 */
#include "base/error_code.h"

#include <cerrno>
#include <mutex>

namespace OVRE {
namespace Backup {

namespace {

struct LastError {
    std::mutex lock;
    ErrorCode code = ERR_NONE;
    std::string msg;
    std::string path;
};

// The record is a function-local static, so it is built once on the first call, with thread-safe
// initialization under C++11 rules.
LastError& lastError()
{
    static LastError record;
    return record;
}

// Returns a copy of the field taken under the lock, so the caller never holds a reference into the
// shared record.
template <typename T>
T readLastError(T LastError::*field)
{
    LastError& e = lastError();
    std::lock_guard<std::mutex> guard(e.lock);
    return e.*field;
}

}  // namespace

void setError(ErrorCode code, const std::string& msg, const std::string& path)
{
    LastError& e = lastError();
    std::lock_guard<std::mutex> guard(e.lock);
    e.code = code;
    e.msg = msg;
    e.path = path;
}

ErrorCode getError()
{
    return readLastError(&LastError::code);
}

std::string getErrorMsg()
{
    return readLastError(&LastError::msg);
}

std::string getErrorPath()
{
    return readLastError(&LastError::path);
}

// isLocal only chooses between paired codes, for example ENOENT gives 1003 locally and 2003 on the
// destination. EINTR, EINVAL, EFBIG, EOVERFLOW and ENAMETOOLONG map the same way for both sides.
ErrorCode getErrorCodeByLibcFileIo(int err, bool isLocal)
{
    switch (err) {
    case EPERM:
    case EROFS:
    case EACCES:
        return isLocal ? ERR_LOCAL_PERMISSION : ERR_PERMISSION;
    case ENOENT:
        return isLocal ? ERR_LOCAL_NOT_EXIST : ERR_NOT_EXIST;
    case ENOTDIR:
        return isLocal ? ERR_LOCAL_NOT_DIR : ERR_NOT_DIR;
    case EISDIR:
        return isLocal ? ERR_LOCAL_NOT_REGULAR : ERR_NOT_REGULAR;
    case ENOSPC:
        return isLocal ? ERR_LOCAL_NO_SPACE : ERR_NO_SPACE;
    case EDQUOT:
        return isLocal ? ERR_LOCAL_QUOTA : ERR_QUOTA;
    case EINTR:
        return ERR_CANCEL;
    case EINVAL:
        return ERR_INVALID_PARAM;
    case EFBIG:
    case EOVERFLOW:
        return ERR_TOO_LARGE;
    case ENAMETOOLONG:
        return ERR_INVALID_PATH;
    default:
        return ERR_GENERAL;
    }
}

// ELOOP and EFAULT are path errors here. In the file-I/O table they fall to ERR_GENERAL, for
// example ELOOP gives 7 here but 1 there.
ErrorCode getErrorCodeByLibcStat(int err, bool isLocal)
{
    switch (err) {
    case EACCES:
    case ENOENT:
    case ENOTDIR:
    case EOVERFLOW:
    case ENAMETOOLONG:
        return getErrorCodeByLibcFileIo(err, isLocal);
    case EFAULT:
    case ELOOP:
        return ERR_INVALID_PATH;
    default:
        return ERR_GENERAL;
    }
}

}  // namespace Backup
}  // namespace OVRE
