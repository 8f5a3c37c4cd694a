/*
 * Keeps two process-wide error records, one for the engine and one for the client side, each
 * holding a code, the effective uid and two option texts. The set calls keep the first code
 * recorded and drop later ones until the record is cleared, mapping errno and SQLite results to
 * codes on the way in. All access to the records goes through one mutex. The engine record can be
 * written to and read back from a section-config file. The log fronts at the end keep errno as it
 * was across a log call.
 */
#include "ovrededup/core/img_error_code.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "base/filelog.h"
#include "base/option_map.h"

namespace {

// The records are process-wide; one lock keeps each operation whole.
std::mutex gRecordLock;
// The engine record, filled by setError, setSqlError, nameDamagedFile and importError.
ImgErrorCode::ErrorInfo gInfo;
// The client record; only the setClient, getClient, clearClient and addClient calls touch it.
ImgErrorCode::ErrorInfo gClientInfo;

// A null opt2 leaves opt2 untouched; the client setters pass null because they carry one option
// only.
void setFirst(ImgErrorCode::ErrorInfo& info, ImgErrorCode::Error code, const std::string& opt1,
              const std::string* opt2)
{
    std::lock_guard<std::mutex> guard(gRecordLock);
    // First wins: while a code is recorded, every later set is dropped whole, options included.
    if (info.code != ImgErrorCode::IMG_ERR_NONE) {
        return;
    }
    // A code of IMG_ERR_NONE, as an unmapped errno gives, still writes uid and options but leaves
    // the record open for the next set.
    info.code = code;
    info.uid = geteuid();
    info.opt1 = opt1;
    if (opt2) {
        info.opt2 = *opt2;
    }
}

void clearRecord(ImgErrorCode::ErrorInfo& info)
{
    std::lock_guard<std::mutex> guard(gRecordLock);
    info = ImgErrorCode::ErrorInfo();
}

void addOptTo(ImgErrorCode::ErrorInfo& info, const std::string& text)
{
    std::lock_guard<std::mutex> guard(gRecordLock);
    if (info.code == ImgErrorCode::IMG_ERR_NONE) {
        return;
    }
    // The text fills the first empty slot; with both filled it is dropped.
    if (info.opt1.empty()) {
        info.opt1 = text;
    } else if (info.opt2.empty()) {
        info.opt2 = text;
    }
}

void setOpt(std::string& field, const std::string& text)
{
    std::lock_guard<std::mutex> guard(gRecordLock);
    field = text;
}

// The copy is taken under the lock, so callers never see a record half written by another thread.
ImgErrorCode::ErrorInfo copyOf(const ImgErrorCode::ErrorInfo& info)
{
    std::lock_guard<std::mutex> guard(gRecordLock);
    return info;
}

}  // namespace

const std::string ImgErrorCode::SECTION_NAME = "ImgErrorInfo";
const std::string ImgErrorCode::ERROR_KEY = "error";
const std::string ImgErrorCode::UID_KEY = "uid";
const std::string ImgErrorCode::OPT1_KEY = "opt1";
const std::string ImgErrorCode::OPT2_KEY = "opt2";

int gImgBkpDebugLevel = -1;

void ImgErrorCode::setError(Error code, const std::string& opt1, const std::string& opt2)
{
    setFirst(gInfo, code, opt1, &opt2);
}

void ImgErrorCode::setError(const std::string& opt1, const std::string& opt2)
{
    setFirst(gInfo, transfer_errno(), opt1, &opt2);
}

void ImgErrorCode::setSqlError(int sqliteResult, const std::string& opt1, const std::string& opt2)
{
    setFirst(gInfo, transfer_sql_error(sqliteResult), opt1, &opt2);
}

void ImgErrorCode::clearError()
{
    clearRecord(gInfo);
}

void ImgErrorCode::addOpt(const std::string& text)
{
    addOptTo(gInfo, text);
}

void ImgErrorCode::nameDamagedFile(Error code, const std::string& path)
{
    // With an empty record this stores path as opt1. With a code already recorded, the step below
    // puts path into opt1 only if opt1 is still empty.
    setFirst(gInfo, code, path, nullptr);
    std::lock_guard<std::mutex> guard(gRecordLock);
    if (gInfo.opt1.empty()) {
        gInfo.opt1 = path;
    }
}

void ImgErrorCode::getError(ErrorInfo& out)
{
    out = copyOf(gInfo);
}

ImgErrorCode::Error ImgErrorCode::getErrno()
{
    return copyOf(gInfo).code;
}

void ImgErrorCode::getError(Error& code, unsigned int& uid, std::string& text, bool)
{
    code = getErrno();
    // uid and text are set to fixed values rather than taken from the record.
    uid = static_cast<unsigned int>(-1);
    text.clear();
}

// Gives a fixed text fragment for the recorded code. IMG_ERR_NOT_EXIST and IMG_ERR_MISSING share
// one, and unlisted codes, IMG_ERR_NONE included, give an empty string.
std::string ImgErrorCode::getErrMsg(bool)
{
    switch (getErrno()) {
    case IMG_ERR_NO_SPACE:
        return "insufficient space on ";
    case IMG_ERR_QUOTA:
        return " has insufficient quota on ";
    case IMG_ERR_PERMISSION:
        return " has no permission on accessing ";
    case IMG_ERR_NOT_EXIST:
    case IMG_ERR_MISSING:
        return " not exist";
    case IMG_ERR_DEST_NOT_READY:
        return "backup destination not ready";
    case IMG_ERR_INVALID_OWNER:
        return "invalid owner of the destination";
    case IMG_ERR_IO:
        return "disk I/O error";
    case IMG_ERR_BAD_FILE:
        return "destination file [] was not existed or had invalid content";
    case IMG_ERR_READ_ONLY_FS:
        return " is on a read-only filesystem";
    case IMG_ERR_DATA_CHECKSUM:
        return "insufficient data checksum";
    default:
        return std::string();
    }
}

void ImgErrorCode::exportError(const std::string& path)
{
    // The record is copied once under the lock, so the file gets one consistent state even if
    // another thread sets an error meanwhile.
    const ErrorInfo info = copyOf(gInfo);
    OVRE::Backup::OptionMap map;
    if (!map.optSectionCreate(path, SECTION_NAME, false)) {
        IMGERR(0, "Warning: creating option failed %s", path.c_str());
        return;
    }
    // Any failed key stops the export before the save. Export failures are only logged and never
    // change the record.
    if (!map.optSet(ERROR_KEY, static_cast<int>(info.code)) ||
        !map.optSet(UID_KEY, static_cast<long long>(info.uid)) || !map.optSet(OPT1_KEY, info.opt1, false) ||
        !map.optSet(OPT2_KEY, info.opt2, false)) {
        IMGERR(0, "Warning: set option failed %s", path.c_str());
        return;
    }
    if (!map.optSectionSave()) {
        IMGERR(0, "Warning: save option failed %s", path.c_str());
    }
}

void ImgErrorCode::importError(const std::string& path)
{
    OVRE::Backup::OptionMap map;
    if (!map.optSectionLoad(path, SECTION_NAME, -1)) {
        IMGERR(0, "Warning: loading option failed %s", path.c_str());
        return;
    }
    int code = 0;
    long long uid = 0;
    std::string opt1;
    std::string opt2;
    // A missing error, uid or opt1 key leaves the record unchanged.
    if (!map.optGet(ERROR_KEY, code) || !map.optGet(UID_KEY, uid) || !map.optGet(OPT1_KEY, opt1, false)) {
        IMGERR(0, "Warning: get option failed %s", path.c_str());
        return;
    }
    // The texts land in the record as they are read; code and uid only when all are there.
    setOpt(gInfo.opt1, opt1);
    if (!map.optGet(OPT2_KEY, opt2, false)) {
        IMGERR(0, "Warning: get option failed %s", path.c_str());
        return;
    }
    // The lock is taken here directly, not through setFirst, so the imported code replaces a code
    // that is already recorded.
    std::lock_guard<std::mutex> guard(gRecordLock);
    gInfo.opt2 = opt2;
    gInfo.code = static_cast<Error>(code);
    gInfo.uid = static_cast<unsigned int>(uid);
}

ImgErrorCode::Error ImgErrorCode::transfer_errno()
{
    // Unlisted errno values, 0 included, map to IMG_ERR_NONE.
    switch (errno) {
    case EPERM:
    case EACCES:
        return IMG_ERR_PERMISSION;
    case ENOENT:
        return IMG_ERR_NOT_EXIST;
    case EIO:
        return IMG_ERR_IO;
    case ENOSPC:
        return IMG_ERR_NO_SPACE;
    case EROFS:
        return IMG_ERR_READ_ONLY_FS;
    case EDQUOT:
        return IMG_ERR_QUOTA;
    default:
        return IMG_ERR_NONE;
    }
}

ImgErrorCode::Error ImgErrorCode::transfer_sql_error(int sqliteResult)
{
    // errno is read before anything else in this call can change it; it refines the I/O, full and
    // cannot-open results.
    const int err = errno;
    // Whole values only: an extended result code matches no row.
    switch (sqliteResult) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return IMG_ERR_PERMISSION;
    case SQLITE_IOERR:
        // Example: SQLITE_IOERR with errno ENOSPC gives IMG_ERR_NO_SPACE, with EDQUOT it gives
        // IMG_ERR_QUOTA, and with anything else IMG_ERR_IO.
        return err == EDQUOT ? IMG_ERR_QUOTA : err == ENOSPC ? IMG_ERR_NO_SPACE : IMG_ERR_IO;
    case SQLITE_CORRUPT:
        return IMG_ERR_BAD_FILE;
    case SQLITE_FULL:
        return err == EDQUOT ? IMG_ERR_QUOTA : IMG_ERR_NO_SPACE;
    case SQLITE_CANTOPEN:
        // Example: SQLITE_CANTOPEN with errno ENOENT gives IMG_ERR_PERMISSION; with any other
        // errno the result is IMG_ERR_NONE.
        return (err == EACCES || err == EPERM || err == ENOENT) ? IMG_ERR_PERMISSION : IMG_ERR_NONE;
    default:
        return IMG_ERR_NONE;
    }
}

void ImgErrorCode::setClientError(const std::string& opt1)
{
    setFirst(gClientInfo, transfer_errno(), opt1, nullptr);
}

void ImgErrorCode::setClientError(Error code, const std::string& opt1)
{
    setFirst(gClientInfo, code, opt1, nullptr);
}

void ImgErrorCode::setClientSqlError(int sqliteResult, const std::string& opt1)
{
    setFirst(gClientInfo, transfer_sql_error(sqliteResult), opt1, nullptr);
}

void ImgErrorCode::clearClientError()
{
    clearRecord(gClientInfo);
}

void ImgErrorCode::getClientError(ErrorInfo& out)
{
    out = copyOf(gClientInfo);
}

void ImgErrorCode::getClientError(Error& code, unsigned int& uid, std::string& text)
{
    code = copyOf(gClientInfo).code;
    uid = static_cast<unsigned int>(-1);
    text.clear();
}

void ImgErrorCode::addClientOpt(const std::string& text)
{
    addOptTo(gClientInfo, text);
}

namespace {

// Forwards to the file logger, as the engine's other units do.
void syslog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void syslog(int priority, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfilelog(priority, format, args);
    va_end(args);
}

}  // namespace

void ImgErr(int withErrno, const char* format, ...)
{
    // errno is saved first because vfilelog and strerror may change it. It is restored at the end
    // so the caller can still test it.
    const int saved = errno;
    va_list args;
    va_start(args, format);
    vfilelog(LOG_PRIO_ERR, format, args);
    va_end(args);
    // The errno line goes through the local syslog wrapper, so it lands in the same file log as
    // the message.
    if (withErrno) {
        syslog(LOG_PRIO_ERR, "Error: %s\n", strerror(saved));
    }
    errno = saved;
}

void ImgDbg(int level, const char* format, ...)
{
    // Example: at the starting level -1 even IMGDBG(0, ...) prints nothing; after
    // ImgBkpDbgLevelSet(2), levels up to 2 print.
    if (gImgBkpDebugLevel < level) {
        return;
    }
    const int saved = errno;
    va_list args;
    va_start(args, format);
    // Debug lines are logged at error priority, like ImgErr's.
    vfilelog(LOG_PRIO_ERR, format, args);
    va_end(args);
    errno = saved;
}

void ImgBkpDbgLevelSet(int level)
{
    // A plain int, set without the record lock.
    gImgBkpDebugLevel = level;
}

int ImgBkpDbgLevelGet()
{
    return gImgBkpDebugLevel;
}
