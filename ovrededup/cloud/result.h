#pragma once
// The result value of an operation on a remote image: a code of its own (0
// success), whether a failure belongs to the remote side or to this machine,
// the transfer layer's ErrorCode it came from (if it did), and the path and
// message of the failure. A default value is a failure; an operation sets
// RESULT_OK when it succeeds. A plain value, copied member by member.
//
// Each setter (set(RESULT), setLocal, set(ErrorCode), setErrno) empties path and
// message: a producer sets the code first and adds the detail after.

#include <cstdint>
#include <string>

#include "base/error_code.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

class Result {
public:
    // 10, 28 and 29 are not used.
    enum RESULT : int32_t {
        RESULT_OK = 0,
        RESULT_ERROR = 1,
        RESULT_NOT_FOUND = 2,
        RESULT_PERMISSION_DENIED = 3,
        RESULT_INVALID = 4,
        RESULT_NO_SEQ_ID = 5,
        RESULT_REMOTE_NEWER = 6,
        RESULT_LOCAL_NEWER = 7,
        RESULT_UNKNOWN_STATE = 8,
        RESULT_SKIP = 9,
        RESULT_CANCEL = 11,
        RESULT_SUSPEND = 12,
        RESULT_TARGET_BUSY = 13,
        RESULT_TIMEOUT = 14,
        RESULT_CONNECT_FAILED = 15,
        RESULT_NO_SPACE = 16,
        RESULT_QUOTA_EXCEEDED = 17,
        RESULT_TIME_SKEW = 18,
        RESULT_REPO_NOT_EXIST = 19,
        RESULT_VERSION_NOT_SUPPORT = 20,
        RESULT_REPO_PERMISSION = 21,
        RESULT_UNIKEY_MISMATCH = 22,
        RESULT_LINKKEY_MISMATCH = 23,
        RESULT_AUTH_FAILED = 24,
        RESULT_DNS_FAILED = 25,
        RESULT_APP_PERMISSION = 26,
        RESULT_TOO_MANY_REQUESTS = 27,
        RESULT_SERVER_MAINTENANCE = 30,
        RESULT_NO_SUBSCRIPTION = 31,
        RESULT_DEST_FILE_NOT_EXIST = 32,
        RESULT_UNENCRYPTED_NOT_SUPPORT = 33,
        RESULT_OBJECT_IN_GLACIER = 34,
        RESULT_NOT_DOWNLOADABLE = 35,
        RESULT_SERVER_INTERNAL_ERROR = 36,
        RESULT_TRANSFER_UNKNOWN = 37,
        RESULT_CLOUD_NOT_SUPPORT_ACD = 38,
        RESULT_DISK_IO_ERROR = 39,
    };

    Result() = default;

    // A result holding `result`, as set() makes it.
    static Result of(RESULT result)
    {
        Result r;
        r.set(result);
        return r;
    }
    static Result ok() { return of(RESULT_OK); }

    // True on failure: callers test a returned value with `if (!result)`.
    bool operator!() const { return result_ != RESULT_OK; }

    RESULT get() const { return result_; }
    // A not-found that the server gave: the cloud does not hold the object.
    // A local not-found (a cache folder gone) never passes for one.
    bool remoteNotFound() const { return result_ == RESULT_NOT_FOUND && fromServer_; }
    RESULT get(bool& fromServer) const
    {
        fromServer = fromServer_;
        return result_;
    }

    // The code itself; a failure counts as the server's.
    void set(RESULT result);
    // The code of a failure on this machine (a cache database, a local
    // folder): never taken for the server's.
    void setLocal(RESULT result);
    // The transfer layer's code, kept as given and mapped through gErrTAMapping.
    void set(OVRE::Backup::ErrorCode code);
    // A local file operation's errno, mapped through gErrnoMapping.
    void setErrno(int err);

    // The stored ErrorCode when the value came from one; otherwise the first
    // gErrTAMapping row with this code and flag, ERR_GENERAL when none has.
    OVRE::Backup::ErrorCode getErrorCode() const;

    void setErrorPath(const std::string& path) { errorPath_ = path; }
    std::string getErrorPath() const { return errorPath_; }
    void setErrorMsg(const std::string& msg) { errorMsg_ = msg; }
    std::string getErrorMsg() const { return errorMsg_; }

private:
    void reset(RESULT result, bool fromServer, bool isTransferCode, OVRE::Backup::ErrorCode code);

    RESULT result_ = RESULT_ERROR;
    bool fromServer_ = true;
    bool isTransferCode_ = false;
    OVRE::Backup::ErrorCode transferCode_ = OVRE::Backup::ERR_GENERAL;
    std::string errorPath_;
    std::string errorMsg_;
};

// Transfer layer ErrorCode -> result code and side. Searched from the first
// row, first match wins (in both directions); the row whose ErrorCode is
// ERR_GENERAL ends the table and is never compared.
struct ERR_TA_MAPPING {
    bool fromServer;
    OVRE::Backup::ErrorCode errorCode;
    Result::RESULT result;
};
extern const ERR_TA_MAPPING gErrTAMapping[];

// errno of a local file operation -> result code (always this machine's
// side). The row whose result is RESULT_ERROR ends the table.
struct ERRNO_MAPPING {
    int err;
    Result::RESULT result;
};
extern const ERRNO_MAPPING gErrnoMapping[];

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
