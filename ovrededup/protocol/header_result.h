/*
 * Declares the restore road's result codes, three ways to name them, and the optional error detail
 * that goes with a result. Header_Result is the plain enum, Header re-exports each value as a
 * class constant so code can write Header::ST_CANCEL, and Header_Result_Name maps a value back to
 * its text. Validity of both enums is a range test between the first and last value, which holds
 * only while the values stay contiguous. ImgErrInfo pairs each field with one bit of a presence
 * mask, so a field set to its default and a field never set can be told apart.
 */
#pragma once
// The restore road's result code and error detail, under the names that the
// message compiler gives the types of "header.proto": `Header_Result` (the enum
// Header.Result, reached as Header::ST_...), `ResumeStatus` and `ImgErrInfo`.

#include <string>

// The int base lets codes be stored, compared and cast to int for log lines; the values are
// explicit and gapless from 0, which both the range test and the name table depend on.
enum Header_Result : int {
    // Zero is success, which is also what a zero-initialised Header_Result reads as.
    Header_Result_ST_SUCCESS = 0,
    Header_Result_ST_UNKNOWN = 1,
    Header_Result_ST_NOT_FOUND = 2,
    Header_Result_ST_ACCESS_DENIED = 3,
    Header_Result_ST_NOT_SUPPORTED = 4,
    Header_Result_ST_BAD_PARAM = 5,
    Header_Result_ST_DB_NOT_PREPARED = 6,
    Header_Result_ST_DB_NOT_SYNC = 7,
    Header_Result_ST_IS_NOT_DIR = 8,
    Header_Result_ST_BUFSIZE_NOT_ENOUGH = 9,
    Header_Result_ST_IS_EXIST = 10,
    Header_Result_ST_DB_NOT_LOAD = 11,
    Header_Result_ST_SEE_RETURN_VAL = 12,
    Header_Result_ST_DB_BROKEN = 13,
    Header_Result_ST_VOLUME_NOT_AVAILABLE = 14,
    Header_Result_ST_TARGET_ROLLBACK = 15,
    Header_Result_ST_TARGET_NEED_ROLLBACK = 16,
    Header_Result_ST_TARGET_BUSY = 17,
    Header_Result_ST_AUTH_FAILED = 18,
    // The code that the controller's cancel polling looks for through GetErr.
    Header_Result_ST_CANCEL = 19,
    Header_Result_ST_ILLEGAL_CANCEL = 20,
    Header_Result_ST_CONNECT_FAILED = 21,
    Header_Result_ST_CONNECT_DNS_FAILED = 22,
    Header_Result_ST_TASK_NOT_LOAD = 23,
    Header_Result_ST_TASK_NOT_GET = 24,
    Header_Result_ST_APP_NOT_EXPORT = 25,
    Header_Result_ST_CONFIG_NOT_EXPORT = 26,
    Header_Result_ST_PATH_NOT_ADD = 27,
    Header_Result_ST_PATH_NOT_GET = 28,
    Header_Result_ST_TARGET_LINKKEY_NOT_MATCH = 29,
    Header_Result_ST_VERSION_NOT_COMPLETE = 30,
    Header_Result_ST_CLIENT_VERSION_NOT_SUPPORT = 31,
    Header_Result_ST_SERVER_VERSION_NOT_SUPPORT = 32,
    Header_Result_ST_TIMEOUT = 33,
    Header_Result_ST_CONNECT_CLOSED = 34,
    Header_Result_ST_NOT_COMPLETE = 35,
    Header_Result_ST_AUTH_BLOCKED = 36,
    Header_Result_ST_SPACE_NOT_ENOUGH = 37,
    Header_Result_ST_AUTH_NOT_ALLOW = 38,
    Header_Result_ST_TARGET_CHECKING = 39,
    Header_Result_ST_TARGET_BROKEN = 40,
    Header_Result_ST_NO_TARGET_PERMISSION = 41,
    Header_Result_ST_NO_REPO_PERMISSION = 42,
    Header_Result_ST_NO_APP_PERMISSION = 43,
    Header_Result_ST_NOT_SUPPORT_SSL = 44,
    Header_Result_ST_SSL_VERIFY_FAILED = 45,
    Header_Result_ST_VERSION_LOCKED = 46,
    Header_Result_ST_SERVICE_NOT_READY = 47,
    Header_Result_ST_QUOTA_NOT_ENOUGH = 48,
    Header_Result_ST_NO_FILE_PERMISSION = 49,
    Header_Result_ST_FILE_NOT_EXIST = 50,
    Header_Result_ST_TIME_SKEW = 51,
    Header_Result_ST_NAME_TOO_LONG = 52,
    Header_Result_ST_NOT_TARGET_OWNER = 53,
    Header_Result_ST_DISK_IO_ERROR = 54,
    Header_Result_ST_PARTIAL = 55,
    Header_Result_ST_DETECT_BAD = 56,
    Header_Result_ST_REQUESTS_TOO_MANY = 57,
    Header_Result_ST_SUSPEND = 58,
    Header_Result_ST_NO_SUCH_VERSION = 59,
    Header_Result_ST_INVALID_ON_SUSPEND_TASK = 60,
    Header_Result_ST_CONNECT_MTU_WRONG = 61,
    Header_Result_ST_FS_READ_ONLY = 62,
    Header_Result_ST_SERVER_UNDER_MAINTENANCE = 63,
    Header_Result_ST_TARGET_UNIKEY_NOT_MATCH = 64,
    Header_Result_ST_NO_ACTIVE_SUBSCRIPTION = 65,
    Header_Result_ST_SHARE_NOT_EXIST = 66,
    Header_Result_ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT = 67,
    Header_Result_ST_ENCRYPTION_SHARE_UNMOUNT = 68,
    Header_Result_ST_SSL_VERIFY_HOSTNAME_NOT_MATCH = 69,
    Header_Result_ST_SSL_VERIFY_EXPIRED = 70,
    Header_Result_ST_SSL_VERIFY_UNKNOWN_SIGNATURE = 71,
    Header_Result_ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH = 72,
    Header_Result_ST_SSL_VERIFY_NEW_EXPIRED = 73,
    Header_Result_ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE = 74,
    Header_Result_ST_OBJECT_IN_GLACIER = 75,
    Header_Result_ST_NOT_DOWNLOADABLE = 76,
    Header_Result_ST_SERVER_INTERNAL_ERROR = 77,
    Header_Result_ST_NEED_INTEGRITY_CHECK = 78,
    Header_Result_ST_CLOUD_NOT_SYNC_NEWER = 79,
    Header_Result_ST_CLOUD_NOT_SYNC_OLDER = 80,
    Header_Result_ST_TRANSFER_UNKNOWN = 81,
    Header_Result_ST_EXCEED_EXT4_MAX_FILE_SIZE = 82,
    Header_Result_ST_CLOUD_NOT_SUPPORT_ACD = 83,
};

// The range ends of Header_Result_IsValid; a new last value must move MAX with it, or the new code
// reads as invalid and has no name.
constexpr Header_Result Header_Result_Result_MIN = Header_Result_ST_SUCCESS;
constexpr Header_Result Header_Result_Result_MAX = Header_Result_ST_CLOUD_NOT_SUPPORT_ACD;

// Takes a plain int, so a number that is not yet a Header_Result can be tested before it is cast:
// 83 passes, 84 and -1 fail.
inline bool Header_Result_IsValid(int value)
{
    // Both ends are inclusive, and the comparison is on int, so any negative number fails.
    return value >= Header_Result_Result_MIN && value <= Header_Result_Result_MAX;
}

// The value names as log lines print them; a number outside the enum gives "".
const std::string& Header_Result_Name(Header_Result value);

// Only re-exports the enum, so a value can be named Header::ST_X and the type Header::Result; it
// holds no data.
class Header {
public:
    // An alias, not a new type: Header::Result and Header_Result mix freely in assignments and
    // comparisons.
    typedef Header_Result Result;
    // Each constant equals the matching Header_Result value; a code added to the enum needs its
    // own line here to be reachable as Header::ST_X.
    static constexpr Result ST_SUCCESS = Header_Result_ST_SUCCESS;
    static constexpr Result ST_UNKNOWN = Header_Result_ST_UNKNOWN;
    static constexpr Result ST_NOT_FOUND = Header_Result_ST_NOT_FOUND;
    static constexpr Result ST_ACCESS_DENIED = Header_Result_ST_ACCESS_DENIED;
    static constexpr Result ST_NOT_SUPPORTED = Header_Result_ST_NOT_SUPPORTED;
    static constexpr Result ST_BAD_PARAM = Header_Result_ST_BAD_PARAM;
    static constexpr Result ST_DB_NOT_PREPARED = Header_Result_ST_DB_NOT_PREPARED;
    static constexpr Result ST_DB_NOT_SYNC = Header_Result_ST_DB_NOT_SYNC;
    static constexpr Result ST_IS_NOT_DIR = Header_Result_ST_IS_NOT_DIR;
    static constexpr Result ST_BUFSIZE_NOT_ENOUGH = Header_Result_ST_BUFSIZE_NOT_ENOUGH;
    static constexpr Result ST_IS_EXIST = Header_Result_ST_IS_EXIST;
    static constexpr Result ST_DB_NOT_LOAD = Header_Result_ST_DB_NOT_LOAD;
    static constexpr Result ST_SEE_RETURN_VAL = Header_Result_ST_SEE_RETURN_VAL;
    static constexpr Result ST_DB_BROKEN = Header_Result_ST_DB_BROKEN;
    static constexpr Result ST_VOLUME_NOT_AVAILABLE = Header_Result_ST_VOLUME_NOT_AVAILABLE;
    static constexpr Result ST_TARGET_ROLLBACK = Header_Result_ST_TARGET_ROLLBACK;
    static constexpr Result ST_TARGET_NEED_ROLLBACK = Header_Result_ST_TARGET_NEED_ROLLBACK;
    static constexpr Result ST_TARGET_BUSY = Header_Result_ST_TARGET_BUSY;
    static constexpr Result ST_AUTH_FAILED = Header_Result_ST_AUTH_FAILED;
    static constexpr Result ST_CANCEL = Header_Result_ST_CANCEL;
    static constexpr Result ST_ILLEGAL_CANCEL = Header_Result_ST_ILLEGAL_CANCEL;
    static constexpr Result ST_CONNECT_FAILED = Header_Result_ST_CONNECT_FAILED;
    static constexpr Result ST_CONNECT_DNS_FAILED = Header_Result_ST_CONNECT_DNS_FAILED;
    static constexpr Result ST_TASK_NOT_LOAD = Header_Result_ST_TASK_NOT_LOAD;
    static constexpr Result ST_TASK_NOT_GET = Header_Result_ST_TASK_NOT_GET;
    static constexpr Result ST_APP_NOT_EXPORT = Header_Result_ST_APP_NOT_EXPORT;
    static constexpr Result ST_CONFIG_NOT_EXPORT = Header_Result_ST_CONFIG_NOT_EXPORT;
    static constexpr Result ST_PATH_NOT_ADD = Header_Result_ST_PATH_NOT_ADD;
    static constexpr Result ST_PATH_NOT_GET = Header_Result_ST_PATH_NOT_GET;
    static constexpr Result ST_TARGET_LINKKEY_NOT_MATCH = Header_Result_ST_TARGET_LINKKEY_NOT_MATCH;
    static constexpr Result ST_VERSION_NOT_COMPLETE = Header_Result_ST_VERSION_NOT_COMPLETE;
    static constexpr Result ST_CLIENT_VERSION_NOT_SUPPORT = Header_Result_ST_CLIENT_VERSION_NOT_SUPPORT;
    static constexpr Result ST_SERVER_VERSION_NOT_SUPPORT = Header_Result_ST_SERVER_VERSION_NOT_SUPPORT;
    static constexpr Result ST_TIMEOUT = Header_Result_ST_TIMEOUT;
    static constexpr Result ST_CONNECT_CLOSED = Header_Result_ST_CONNECT_CLOSED;
    static constexpr Result ST_NOT_COMPLETE = Header_Result_ST_NOT_COMPLETE;
    static constexpr Result ST_AUTH_BLOCKED = Header_Result_ST_AUTH_BLOCKED;
    static constexpr Result ST_SPACE_NOT_ENOUGH = Header_Result_ST_SPACE_NOT_ENOUGH;
    static constexpr Result ST_AUTH_NOT_ALLOW = Header_Result_ST_AUTH_NOT_ALLOW;
    static constexpr Result ST_TARGET_CHECKING = Header_Result_ST_TARGET_CHECKING;
    static constexpr Result ST_TARGET_BROKEN = Header_Result_ST_TARGET_BROKEN;
    static constexpr Result ST_NO_TARGET_PERMISSION = Header_Result_ST_NO_TARGET_PERMISSION;
    static constexpr Result ST_NO_REPO_PERMISSION = Header_Result_ST_NO_REPO_PERMISSION;
    static constexpr Result ST_NO_APP_PERMISSION = Header_Result_ST_NO_APP_PERMISSION;
    static constexpr Result ST_NOT_SUPPORT_SSL = Header_Result_ST_NOT_SUPPORT_SSL;
    static constexpr Result ST_SSL_VERIFY_FAILED = Header_Result_ST_SSL_VERIFY_FAILED;
    static constexpr Result ST_VERSION_LOCKED = Header_Result_ST_VERSION_LOCKED;
    static constexpr Result ST_SERVICE_NOT_READY = Header_Result_ST_SERVICE_NOT_READY;
    static constexpr Result ST_QUOTA_NOT_ENOUGH = Header_Result_ST_QUOTA_NOT_ENOUGH;
    static constexpr Result ST_NO_FILE_PERMISSION = Header_Result_ST_NO_FILE_PERMISSION;
    static constexpr Result ST_FILE_NOT_EXIST = Header_Result_ST_FILE_NOT_EXIST;
    static constexpr Result ST_TIME_SKEW = Header_Result_ST_TIME_SKEW;
    static constexpr Result ST_NAME_TOO_LONG = Header_Result_ST_NAME_TOO_LONG;
    static constexpr Result ST_NOT_TARGET_OWNER = Header_Result_ST_NOT_TARGET_OWNER;
    static constexpr Result ST_DISK_IO_ERROR = Header_Result_ST_DISK_IO_ERROR;
    static constexpr Result ST_PARTIAL = Header_Result_ST_PARTIAL;
    static constexpr Result ST_DETECT_BAD = Header_Result_ST_DETECT_BAD;
    static constexpr Result ST_REQUESTS_TOO_MANY = Header_Result_ST_REQUESTS_TOO_MANY;
    static constexpr Result ST_SUSPEND = Header_Result_ST_SUSPEND;
    static constexpr Result ST_NO_SUCH_VERSION = Header_Result_ST_NO_SUCH_VERSION;
    static constexpr Result ST_INVALID_ON_SUSPEND_TASK = Header_Result_ST_INVALID_ON_SUSPEND_TASK;
    static constexpr Result ST_CONNECT_MTU_WRONG = Header_Result_ST_CONNECT_MTU_WRONG;
    static constexpr Result ST_FS_READ_ONLY = Header_Result_ST_FS_READ_ONLY;
    static constexpr Result ST_SERVER_UNDER_MAINTENANCE = Header_Result_ST_SERVER_UNDER_MAINTENANCE;
    static constexpr Result ST_TARGET_UNIKEY_NOT_MATCH = Header_Result_ST_TARGET_UNIKEY_NOT_MATCH;
    static constexpr Result ST_NO_ACTIVE_SUBSCRIPTION = Header_Result_ST_NO_ACTIVE_SUBSCRIPTION;
    static constexpr Result ST_SHARE_NOT_EXIST = Header_Result_ST_SHARE_NOT_EXIST;
    static constexpr Result ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT = Header_Result_ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT;
    static constexpr Result ST_ENCRYPTION_SHARE_UNMOUNT = Header_Result_ST_ENCRYPTION_SHARE_UNMOUNT;
    static constexpr Result ST_SSL_VERIFY_HOSTNAME_NOT_MATCH = Header_Result_ST_SSL_VERIFY_HOSTNAME_NOT_MATCH;
    static constexpr Result ST_SSL_VERIFY_EXPIRED = Header_Result_ST_SSL_VERIFY_EXPIRED;
    static constexpr Result ST_SSL_VERIFY_UNKNOWN_SIGNATURE = Header_Result_ST_SSL_VERIFY_UNKNOWN_SIGNATURE;
    static constexpr Result ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH = Header_Result_ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH;
    static constexpr Result ST_SSL_VERIFY_NEW_EXPIRED = Header_Result_ST_SSL_VERIFY_NEW_EXPIRED;
    static constexpr Result ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE = Header_Result_ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE;
    static constexpr Result ST_OBJECT_IN_GLACIER = Header_Result_ST_OBJECT_IN_GLACIER;
    static constexpr Result ST_NOT_DOWNLOADABLE = Header_Result_ST_NOT_DOWNLOADABLE;
    static constexpr Result ST_SERVER_INTERNAL_ERROR = Header_Result_ST_SERVER_INTERNAL_ERROR;
    static constexpr Result ST_NEED_INTEGRITY_CHECK = Header_Result_ST_NEED_INTEGRITY_CHECK;
    static constexpr Result ST_CLOUD_NOT_SYNC_NEWER = Header_Result_ST_CLOUD_NOT_SYNC_NEWER;
    static constexpr Result ST_CLOUD_NOT_SYNC_OLDER = Header_Result_ST_CLOUD_NOT_SYNC_OLDER;
    static constexpr Result ST_TRANSFER_UNKNOWN = Header_Result_ST_TRANSFER_UNKNOWN;
    static constexpr Result ST_EXCEED_EXT4_MAX_FILE_SIZE = Header_Result_ST_EXCEED_EXT4_MAX_FILE_SIZE;
    static constexpr Result ST_CLOUD_NOT_SUPPORT_ACD = Header_Result_ST_CLOUD_NOT_SUPPORT_ACD;
};

// Starts at 1, so zero is not a valid ResumeStatus; ResumeStatus_Name shifts its index by
// NOT_RESUMABLE for that reason.
enum ResumeStatus : int {
    NOT_RESUMABLE = 1,
    NODUP_RESUMABLE = 2,
    RESUMABLE = 3,
};

// The same kind of inclusive range test as Header_Result_IsValid: 1 to 3 pass, 0 and 4 fail.
inline bool ResumeStatus_IsValid(int value)
{
    return value >= NOT_RESUMABLE && value <= RESUMABLE;
}

// Returns the shared empty string for a value outside 1 to 3, as Header_Result_Name does.
const std::string& ResumeStatus_Name(ResumeStatus value);

// The error detail of a result. Every field is optional: an absent one reads as
// its default and `has_` tells the two apart.
class ImgErrInfo {
public:
    // The masked value is either the field's bit or zero, which converts to true or false.
    bool has_user_name() const { return has_ & kUserName; }
    const std::string& user_name() const { return userName_; }
    // A setter copies the value and sets the bit, so setting an empty string still marks the field
    // present.
    void set_user_name(const std::string& value) { userName_ = value; has_ |= kUserName; }
    // Clearing empties the value and drops the bit, so has_user_name reads false again.
    void clear_user_name() { userName_.clear(); has_ &= ~kUserName; }

    // The path is the field that recordImageError in the controller fills from the error record
    // and widens with the entry name.
    bool has_path() const { return has_ & kPath; }
    const std::string& path() const { return path_; }
    void set_path(const std::string& value) { path_ = value; has_ |= kPath; }
    void clear_path() { path_.clear(); has_ &= ~kPath; }

    bool has_unknown_message() const { return has_ & kUnknownMessage; }
    const std::string& unknown_message() const { return unknownMessage_; }
    void set_unknown_message(const std::string& value) { unknownMessage_ = value; has_ |= kUnknownMessage; }
    void clear_unknown_message() { unknownMessage_.clear(); has_ &= ~kUnknownMessage; }

    bool has_from_server() const { return has_ & kFromServer; }
    // Reads false whether or not it was ever set; only has_from_server tells an explicit false
    // apart.
    bool from_server() const { return fromServer_; }
    void set_from_server(bool value) { fromServer_ = value; has_ |= kFromServer; }
    void clear_from_server() { fromServer_ = false; has_ &= ~kFromServer; }

    bool has_resumable_status() const { return has_ & kResumableStatus; }
    // An unset status reads as NOT_RESUMABLE, the default of resumableStatus_.
    ResumeStatus resumable_status() const { return resumableStatus_; }
    void set_resumable_status(ResumeStatus value) { resumableStatus_ = value; has_ |= kResumableStatus; }
    // Clearing resets to NOT_RESUMABLE rather than zero, which would not be a valid ResumeStatus.
    void clear_resumable_status() { resumableStatus_ = NOT_RESUMABLE; has_ &= ~kResumableStatus; }

    // A member-wise assignment: the strings, the flags and the presence mask are all copied.
    void CopyFrom(const ImgErrInfo& other) { *this = other; }
    // Assigns a default-constructed object: every field back to its default and the mask to 0.
    void Clear() { *this = ImgErrInfo(); }

private:
    // One bit per field of has_; a new field needs its own unused bit, such as 1u << 5.
    enum : unsigned {
        kUserName = 1u << 0,
        kPath = 1u << 1,
        kUnknownMessage = 1u << 2,
        kFromServer = 1u << 3,
        kResumableStatus = 1u << 4,
    };
    // Presence mask; after set_path and set_from_server(false) it is 0b1010, and has_from_server
    // is true even though from_server reads false.
    unsigned has_ = 0;
    std::string userName_;
    std::string path_;
    std::string unknownMessage_;
    bool fromServer_ = false;
    // Matches clear_resumable_status, so a fresh object and a cleared one read the same.
    ResumeStatus resumableStatus_ = NOT_RESUMABLE;
};
