#pragma once
// The process-wide last error: one code, message and path per process; the
// last call wins. Operations return false or -1 and leave the reason here.

#include <string>

namespace OVRE {
namespace Backup {

enum ErrorCode : int {
    ERR_NONE = 0,
    ERR_GENERAL = 1,
    ERR_NOT_SUPPORT = 2,
    ERR_INVALID_PARAM = 3,
    ERR_CANCEL = 4,
    ERR_TOO_LARGE = 6,
    ERR_INVALID_PATH = 7,
    ERR_UNPROCESSABLE = 8,
    ERR_SUSPENDED = 10,

    // the local side: the computer that receives restored files
    ERR_LOCAL_PERMISSION = 1000,
    ERR_LOCAL_NO_SPACE = 1001,
    ERR_LOCAL_QUOTA = 1002,
    ERR_LOCAL_NOT_EXIST = 1003,
    ERR_LOCAL_NOT_REGULAR = 1004,
    ERR_LOCAL_NOT_DIR = 1005,
    ERR_NOT_TARGET_OWNER = 1006,

    ERR_PASSWORD_INVALID = 1400,

    // files on the backup destination
    ERR_PERMISSION = 2000,
    ERR_NO_SPACE = 2001,
    ERR_QUOTA = 2002,
    ERR_NOT_EXIST = 2003,
    ERR_NOT_REGULAR = 2004,
    ERR_NOT_DIR = 2005,
    ERR_SERVICE_NOT_READY = 2006,
    ERR_DEST_FILE_NOT_EXIST = 2008,
    ERR_SERVER_MAINTENANCE = 2009,
    ERR_NO_SUBSCRIPTION = 2010,
    ERR_LIST_FILE_NOT_EXIST = 2011,

    // the connection and the remote service
    ERR_VERSION_OLD = 2100,
    ERR_VERSION_INCOMPATIBLE = 2101,
    ERR_DEST_OFFLINE = 2102,
    ERR_DEST_ERROR = 2103,
    ERR_TIMEOUT = 2104,
    ERR_AUTH_BLOCKED = 2105,
    ERR_CONNECT_ERROR = 2106,
    ERR_AUTH_EXPIRED = 2107,
    ERR_NO_APP_PERMISSION = 2108,
    ERR_TIME_SKEWED = 2109,
    ERR_CONNECT_FAILED = 2110,
    ERR_SSL_NOT_SUPPORTED = 2111,
    ERR_SSL_VERIFY_FAILED = 2112,
    ERR_NETWORK_ERROR = 2113,
    ERR_TOO_MANY_REQUESTS = 2114,
    ERR_CONNECT_MTU_WRONG = 2115,
    ERR_UNENCRYPTED_NOT_SUPPORTED = 2116,
    ERR_SSL_HOSTNAME_MISMATCH = 2117,
    ERR_SSL_CERT_EXPIRED = 2118,
    ERR_SSL_UNKNOWN_SIGNATURE = 2119,
    ERR_SSL_NEW_HOSTNAME_MISMATCH = 2120,
    ERR_SSL_NEW_CERT_EXPIRED = 2121,
    ERR_SSL_NEW_UNKNOWN_SIGNATURE = 2122,
    ERR_SERVER_ERROR = 2127,
    ERR_DISK_IO_ERROR = 2128,

    // the repository
    ERR_REPO_NOT_EXIST = 2200,
    ERR_REPO_PERMISSION = 2201,
    ERR_REPO_BUSY = 2202,

    // the target
    ERR_TARGET_GENERAL = 2300,
    ERR_TARGET_NOT_EXIST = 2301,
    ERR_TARGET_PERMISSION = 2302,
    ERR_TARGET_BUSY_PROTECT_ROLLBACK = 2303,
    ERR_TARGET_BROKEN = 2304,
    ERR_TARGET_BUSY = 2305,
    ERR_TARGET_BUSY_CHECKING = 2306,
    ERR_TARGET_BUSY_ROLLBACK = 2307,
    ERR_TARGET_BUSY_BACKUP = 2308,
    ERR_TARGET_BUSY_RESTORE = 2309,
    ERR_TARGET_BUSY_UNLINK = 2310,
    ERR_TARGET_BUSY_DELETE = 2311,
    ERR_TARGET_INVALID_OWNER = 2312,
    ERR_TARGET_NOT_SUPPORT = 2313,
    ERR_TARGET_KEY_MISMATCH = 2314,
    ERR_TARGET_UNIKEY_MISMATCH = 2315,
    ERR_ENCRYPTED_SHARE_UNMOUNTED = 2316,
    ERR_TARGET_NEED_CHECK = 2319,
    ERR_NOT_A_TARGET = 2320,  // a file or folder that is there but holds no target

    // the version
    ERR_VERSION_NOT_EXIST = 2400,
    ERR_VERSION_LOCKED = 2401,

    ERR_CLOUD_NOT_SUPPORTED = 2600,

    // the storage helper
    ERR_CONTAINER_ACCEPTED = 3000,
    ERR_OBJECT_ARCHIVED = 3006,
    ERR_TRANSFER_UNKNOWN = 3008,
};

void setError(ErrorCode code, const std::string& msg = std::string(),
              const std::string& path = std::string());
ErrorCode getError();
std::string getErrorMsg();
std::string getErrorPath();

// errno of a read, write or open; isLocal tells the local side from the destination.
ErrorCode getErrorCodeByLibcFileIo(int err, bool isLocal);
// errno of a stat, lstat or access.
ErrorCode getErrorCodeByLibcStat(int err, bool isLocal);

}  // namespace Backup
}  // namespace OVRE
