/*
 * Turns result and resume codes into their printable names through static tables indexed by the
 * code. Each lookup first runs the range test of header_result.h and returns one shared empty
 * string for anything outside it, so every caller gets a reference that outlives the call.
 */
#include "ovrededup/protocol/header_result.h"

namespace {

// The one empty string returned for invalid values; it lives at namespace scope, so the returned
// reference stays valid for the program's life.
const std::string kEmpty;

}  // namespace

const std::string& Header_Result_Name(Header_Result value)
{
    // Indexed directly by the enum value, so the order must mirror header_result.h entry for
    // entry: the 84 names match values 0 to 83, and a code added to the enum needs its name
    // appended here in the same place.
    static const std::string names[] = {
        "ST_SUCCESS",
        "ST_UNKNOWN",
        "ST_NOT_FOUND",
        "ST_ACCESS_DENIED",
        "ST_NOT_SUPPORTED",
        "ST_BAD_PARAM",
        "ST_DB_NOT_PREPARED",
        "ST_DB_NOT_SYNC",
        "ST_IS_NOT_DIR",
        "ST_BUFSIZE_NOT_ENOUGH",
        "ST_IS_EXIST",
        "ST_DB_NOT_LOAD",
        "ST_SEE_RETURN_VAL",
        "ST_DB_BROKEN",
        "ST_VOLUME_NOT_AVAILABLE",
        "ST_TARGET_ROLLBACK",
        "ST_TARGET_NEED_ROLLBACK",
        "ST_TARGET_BUSY",
        "ST_AUTH_FAILED",
        "ST_CANCEL",
        "ST_ILLEGAL_CANCEL",
        "ST_CONNECT_FAILED",
        "ST_CONNECT_DNS_FAILED",
        "ST_TASK_NOT_LOAD",
        "ST_TASK_NOT_GET",
        "ST_APP_NOT_EXPORT",
        "ST_CONFIG_NOT_EXPORT",
        "ST_PATH_NOT_ADD",
        "ST_PATH_NOT_GET",
        "ST_TARGET_LINKKEY_NOT_MATCH",
        "ST_VERSION_NOT_COMPLETE",
        "ST_CLIENT_VERSION_NOT_SUPPORT",
        "ST_SERVER_VERSION_NOT_SUPPORT",
        "ST_TIMEOUT",
        "ST_CONNECT_CLOSED",
        "ST_NOT_COMPLETE",
        "ST_AUTH_BLOCKED",
        "ST_SPACE_NOT_ENOUGH",
        "ST_AUTH_NOT_ALLOW",
        "ST_TARGET_CHECKING",
        "ST_TARGET_BROKEN",
        "ST_NO_TARGET_PERMISSION",
        "ST_NO_REPO_PERMISSION",
        "ST_NO_APP_PERMISSION",
        "ST_NOT_SUPPORT_SSL",
        "ST_SSL_VERIFY_FAILED",
        "ST_VERSION_LOCKED",
        "ST_SERVICE_NOT_READY",
        "ST_QUOTA_NOT_ENOUGH",
        "ST_NO_FILE_PERMISSION",
        "ST_FILE_NOT_EXIST",
        "ST_TIME_SKEW",
        "ST_NAME_TOO_LONG",
        "ST_NOT_TARGET_OWNER",
        "ST_DISK_IO_ERROR",
        "ST_PARTIAL",
        "ST_DETECT_BAD",
        "ST_REQUESTS_TOO_MANY",
        "ST_SUSPEND",
        "ST_NO_SUCH_VERSION",
        "ST_INVALID_ON_SUSPEND_TASK",
        "ST_CONNECT_MTU_WRONG",
        "ST_FS_READ_ONLY",
        "ST_SERVER_UNDER_MAINTENANCE",
        "ST_TARGET_UNIKEY_NOT_MATCH",
        "ST_NO_ACTIVE_SUBSCRIPTION",
        "ST_SHARE_NOT_EXIST",
        "ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT",
        "ST_ENCRYPTION_SHARE_UNMOUNT",
        "ST_SSL_VERIFY_HOSTNAME_NOT_MATCH",
        "ST_SSL_VERIFY_EXPIRED",
        "ST_SSL_VERIFY_UNKNOWN_SIGNATURE",
        "ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH",
        "ST_SSL_VERIFY_NEW_EXPIRED",
        "ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE",
        "ST_OBJECT_IN_GLACIER",
        "ST_NOT_DOWNLOADABLE",
        "ST_SERVER_INTERNAL_ERROR",
        "ST_NEED_INTEGRITY_CHECK",
        "ST_CLOUD_NOT_SYNC_NEWER",
        "ST_CLOUD_NOT_SYNC_OLDER",
        "ST_TRANSFER_UNKNOWN",
        "ST_EXCEED_EXT4_MAX_FILE_SIZE",
        "ST_CLOUD_NOT_SUPPORT_ACD"
    };
    // The check comes first: a value such as 84 or -1 would otherwise index past the array.
    if (!Header_Result_IsValid(value)) {
        return kEmpty;
    }
    return names[value];
}

const std::string& ResumeStatus_Name(ResumeStatus value)
{
    static const std::string names[] = {"NOT_RESUMABLE", "NODUP_RESUMABLE", "RESUMABLE"};
    if (!ResumeStatus_IsValid(value)) {
        return kEmpty;
    }
    // ResumeStatus starts at 1, so the index is shifted: RESUMABLE (3) reads names[2].
    return names[value - NOT_RESUMABLE];
}
