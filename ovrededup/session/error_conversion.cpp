/*
 * Converts errors between their forms: cloud result codes to Header_Result through an ordered pair
 * table, Header_Result, repository, target and version errors to the process-wide ErrorCode, errno
 * and the image engine's recorded code to Header_Result, and a cloud Result to an ImgErrInfo
 * detail. Most conversions are a lookup in a fixed table or switch, and each falls back to a
 * generic value (ERR_GENERAL or ST_UNKNOWN) when no entry matches. The cloud path runs through
 * findHeaderResultByCloudCode, whose result getErrorCodeByHeader then turns into an ErrorCode. The
 * record-based helpers read the engine's last error through ImgErrorCode::getError and map it with
 * the full row of the engine-error table.
 */
#include "ovrededup/session/error_conversion.h"

#include <cerrno>
#include <string>

#include "base/error_code.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"

using namespace OVRE::Backup;

// Some results have more than one code: both 2 and 19 give ST_NOT_FOUND. Only the first matching
// pair counts, so a second pair for a code that is already listed would never be reached.
const ERR_PROTO_MAPPING gErrProtoMapping[] = {
    {0, Header::ST_SUCCESS},
    {2, Header::ST_NOT_FOUND},
    {11, Header::ST_CANCEL},
    {12, Header::ST_SUSPEND},
    {13, Header::ST_TARGET_BUSY},
    {14, Header::ST_TIMEOUT},
    {15, Header::ST_CONNECT_FAILED},
    {3, Header::ST_NO_FILE_PERMISSION},
    {16, Header::ST_SPACE_NOT_ENOUGH},
    {17, Header::ST_QUOTA_NOT_ENOUGH},
    {19, Header::ST_NOT_FOUND},
    {18, Header::ST_TIME_SKEW},
    {20, Header::ST_CLIENT_VERSION_NOT_SUPPORT},
    {21, Header::ST_NO_REPO_PERMISSION},
    {22, Header::ST_TARGET_UNIKEY_NOT_MATCH},
    {23, Header::ST_TARGET_LINKKEY_NOT_MATCH},
    {24, Header::ST_AUTH_FAILED},
    {25, Header::ST_CONNECT_DNS_FAILED},
    {26, Header::ST_NO_APP_PERMISSION},
    {27, Header::ST_REQUESTS_TOO_MANY},
    {33, Header::ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT},
    {30, Header::ST_SERVER_UNDER_MAINTENANCE},
    {36, Header::ST_SERVER_INTERNAL_ERROR},
    {31, Header::ST_NO_ACTIVE_SUBSCRIPTION},
    {32, Header::ST_FILE_NOT_EXIST},
    {34, Header::ST_OBJECT_IN_GLACIER},
    {35, Header::ST_NOT_DOWNLOADABLE},
    {6, Header::ST_CLOUD_NOT_SYNC_NEWER},
    {7, Header::ST_CLOUD_NOT_SYNC_OLDER},
    {37, Header::ST_TRANSFER_UNKNOWN},
    {38, Header::ST_CLOUD_NOT_SUPPORT_ACD},
    {39, Header::ST_DISK_IO_ERROR},
    {1, Header::ST_UNKNOWN},
};
// Counts every pair, the terminating one included, since it is taken from the array's size.
const size_t gErrProtoMappingCount = sizeof(gErrProtoMapping) / sizeof(gErrProtoMapping[0]);

namespace {

// The cloud code of the terminating pair: the generic failure, never matched.
constexpr int kCloudGenericFailure = OVRE::Dedup::Cloud::Result::RESULT_ERROR;

// The pair's result for `cloudCode` and true; ST_UNKNOWN and false when no
// pair names it.
bool findHeaderResultByCloudCode(int cloudCode, Header_Result& result)
{
    for (const ERR_PROTO_MAPPING& pair : gErrProtoMapping) {
        // The scan stops at the pair carrying RESULT_ERROR, so that pair is never returned and any
        // pair placed after it would be unreachable. A cloudCode equal to RESULT_ERROR therefore
        // ends as ST_UNKNOWN and false.
        if (pair.cloudResult == kCloudGenericFailure) {
            break;
        }
        // Example: cloudCode 19 passes the pairs before it, matches {19, ST_NOT_FOUND}, and
        // returns true with ST_NOT_FOUND.
        if (pair.cloudResult == cloudCode) {
            result = static_cast<Header_Result>(pair.headerResult);
            return true;
        }
    }
    // `result` is always written, so callers may ignore the return value and still read ST_UNKNOWN
    // for a code with no pair.
    result = Header::ST_UNKNOWN;
    return false;
}

// The engine error of each protocol result whose error does not depend on
// the side (a local destination or the target); results not listed give
// ERR_GENERAL.
struct HeaderError {
    Header_Result header;
    ErrorCode error;
};
// Searched in order and the first match wins. ST_PARTIAL maps to ERR_NONE like success. Several
// results share one error, for example three permission results give ERR_PERMISSION.
constexpr HeaderError kHeaderErrors[] = {
    {Header::ST_SUCCESS, ERR_NONE},
    {Header::ST_PARTIAL, ERR_NONE},
    {Header::ST_NOT_SUPPORTED, ERR_NOT_SUPPORT},
    {Header::ST_BAD_PARAM, ERR_INVALID_PARAM},
    {Header::ST_CANCEL, ERR_CANCEL},
    {Header::ST_NAME_TOO_LONG, ERR_INVALID_PATH},
    {Header::ST_SUSPEND, ERR_SUSPENDED},
    {Header::ST_NOT_TARGET_OWNER, ERR_NOT_TARGET_OWNER},
    {Header::ST_ACCESS_DENIED, ERR_PERMISSION},
    {Header::ST_AUTH_NOT_ALLOW, ERR_PERMISSION},
    {Header::ST_NO_FILE_PERMISSION, ERR_PERMISSION},
    {Header::ST_NOT_FOUND, ERR_NOT_EXIST},
    {Header::ST_IS_NOT_DIR, ERR_NOT_DIR},
    {Header::ST_SERVICE_NOT_READY, ERR_SERVICE_NOT_READY},
    {Header::ST_FILE_NOT_EXIST, ERR_DEST_FILE_NOT_EXIST},
    {Header::ST_SERVER_UNDER_MAINTENANCE, ERR_SERVER_MAINTENANCE},
    {Header::ST_NO_ACTIVE_SUBSCRIPTION, ERR_NO_SUBSCRIPTION},
    {Header::ST_NOT_DOWNLOADABLE, ERR_LIST_FILE_NOT_EXIST},
    {Header::ST_CLIENT_VERSION_NOT_SUPPORT, ERR_VERSION_OLD},
    {Header::ST_SERVER_VERSION_NOT_SUPPORT, ERR_VERSION_INCOMPATIBLE},
    {Header::ST_DB_NOT_LOAD, ERR_DEST_OFFLINE},
    {Header::ST_VOLUME_NOT_AVAILABLE, ERR_DEST_OFFLINE},
    {Header::ST_CONNECT_DNS_FAILED, ERR_DEST_ERROR},
    {Header::ST_TIMEOUT, ERR_TIMEOUT},
    {Header::ST_AUTH_BLOCKED, ERR_AUTH_BLOCKED},
    {Header::ST_AUTH_FAILED, ERR_AUTH_EXPIRED},
    {Header::ST_NO_APP_PERMISSION, ERR_NO_APP_PERMISSION},
    {Header::ST_TIME_SKEW, ERR_TIME_SKEWED},
    {Header::ST_CONNECT_FAILED, ERR_CONNECT_FAILED},
    {Header::ST_CONNECT_CLOSED, ERR_CONNECT_FAILED},
    {Header::ST_NOT_SUPPORT_SSL, ERR_SSL_NOT_SUPPORTED},
    {Header::ST_SSL_VERIFY_FAILED, ERR_SSL_VERIFY_FAILED},
    {Header::ST_REQUESTS_TOO_MANY, ERR_TOO_MANY_REQUESTS},
    {Header::ST_CONNECT_MTU_WRONG, ERR_CONNECT_MTU_WRONG},
    {Header::ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT, ERR_UNENCRYPTED_NOT_SUPPORTED},
    {Header::ST_SSL_VERIFY_HOSTNAME_NOT_MATCH, ERR_SSL_HOSTNAME_MISMATCH},
    {Header::ST_SSL_VERIFY_EXPIRED, ERR_SSL_CERT_EXPIRED},
    {Header::ST_SSL_VERIFY_UNKNOWN_SIGNATURE, ERR_SSL_UNKNOWN_SIGNATURE},
    {Header::ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH, ERR_SSL_NEW_HOSTNAME_MISMATCH},
    {Header::ST_SSL_VERIFY_NEW_EXPIRED, ERR_SSL_NEW_CERT_EXPIRED},
    {Header::ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE, ERR_SSL_NEW_UNKNOWN_SIGNATURE},
    {Header::ST_SERVER_INTERNAL_ERROR, ERR_SERVER_ERROR},
    {Header::ST_SHARE_NOT_EXIST, ERR_REPO_NOT_EXIST},
    {Header::ST_NO_REPO_PERMISSION, ERR_REPO_PERMISSION},
    {Header::ST_FS_READ_ONLY, ERR_REPO_PERMISSION},
    {Header::ST_NO_TARGET_PERMISSION, ERR_TARGET_PERMISSION},
    {Header::ST_TARGET_NEED_ROLLBACK, ERR_TARGET_BUSY_PROTECT_ROLLBACK},
    {Header::ST_TARGET_BROKEN, ERR_TARGET_BROKEN},
    {Header::ST_DETECT_BAD, ERR_TARGET_BROKEN},
    {Header::ST_TARGET_BUSY, ERR_TARGET_BUSY},
    {Header::ST_TARGET_CHECKING, ERR_TARGET_BUSY_CHECKING},
    {Header::ST_TARGET_ROLLBACK, ERR_TARGET_BUSY_ROLLBACK},
    {Header::ST_TARGET_LINKKEY_NOT_MATCH, ERR_TARGET_KEY_MISMATCH},
    {Header::ST_TARGET_UNIKEY_NOT_MATCH, ERR_TARGET_UNIKEY_MISMATCH},
    {Header::ST_ENCRYPTION_SHARE_UNMOUNT, ERR_ENCRYPTED_SHARE_UNMOUNTED},
    {Header::ST_NEED_INTEGRITY_CHECK, ERR_TARGET_NEED_CHECK},
    {Header::ST_VERSION_LOCKED, ERR_VERSION_LOCKED},
    {Header::ST_CLOUD_NOT_SUPPORT_ACD, ERR_CLOUD_NOT_SUPPORTED},
    {Header::ST_OBJECT_IN_GLACIER, ERR_OBJECT_ARCHIVED},
    {Header::ST_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN},
};

}  // namespace

int getErrorCodeByRepository(ImgRepository::REPO_ERR err, bool local)
{
    // A value outside these cases falls through to ERR_GENERAL after the switch. REPO_ERR_NOT_DIR
    // maps to ERR_GENERAL as well, and only the no-space case depends on `local`.
    switch (err) {
    case ImgRepository::REPO_ERR_NONE: return ERR_NONE;
    case ImgRepository::REPO_ERR_GENERAL: return ERR_GENERAL;
    case ImgRepository::REPO_ERR_BUSY: return ERR_TARGET_BUSY;
    case ImgRepository::REPO_ERR_RESERVED_3: return ERR_TARGET_GENERAL;
    case ImgRepository::REPO_ERR_TARGET_NOT_EXIST: return ERR_TARGET_NOT_EXIST;
    case ImgRepository::REPO_ERR_TARGET_PERMISSION: return ERR_TARGET_PERMISSION;
    case ImgRepository::REPO_ERR_PERMISSION: return ERR_REPO_PERMISSION;
    case ImgRepository::REPO_ERR_OFFLINE: return ERR_DEST_OFFLINE;
    case ImgRepository::REPO_ERR_NOT_DIR: return ERR_GENERAL;
    case ImgRepository::REPO_ERR_NO_SPACE: return local ? ERR_LOCAL_NO_SPACE : ERR_NO_SPACE;
    case ImgRepository::REPO_ERR_BROKEN: return ERR_TARGET_BROKEN;
    }
    return ERR_GENERAL;
}

int getErrorCodeByTarget(ImgTarget::TARGET_ERR err)
{
    // Indexed by the numeric value of TARGET_ERR, so each row must stay at the position of its
    // enum value. A reordered or extended enum needs the table changed to match.
    static const int table[] = {
        ERR_NONE,                          // 0
        ERR_GENERAL,                       // 1
        ERR_TARGET_BUSY,                   // 2
        ERR_TARGET_PERMISSION,             // 3
        ERR_REPO_PERMISSION,               // 4
        ERR_TARGET_BUSY_PROTECT_ROLLBACK,  // 5
        ERR_TARGET_BROKEN,                 // 6
        ERR_GENERAL,                       // 7
        ERR_NOT_EXIST,                     // 8
        ERR_GENERAL,                       // 9
        ERR_GENERAL,                       // 10
        ERR_VERSION_LOCKED,                // 11
        ERR_TARGET_INVALID_OWNER,          // 12
        ERR_NOT_TARGET_OWNER,              // 13
        ERR_TARGET_NOT_SUPPORT,            // 14
        ERR_GENERAL,                       // 15
        ERR_GENERAL,                       // 16
        ERR_NO_SPACE,                      // 17
        ERR_QUOTA,                         // 18
        ERR_CANCEL,                        // 19
        ERR_TARGET_NEED_CHECK,             // 20
    };
    const int index = static_cast<int>(err);
    // Example: value 17 reads ERR_NO_SPACE. The table has 21 rows, so value 21 or any negative
    // value returns ERR_GENERAL without reading the table.
    if (index < 0 || index >= static_cast<int>(sizeof(table) / sizeof(table[0]))) {
        return ERR_GENERAL;
    }
    return table[index];
}

int getErrorCodeByHeader(Header_Result result, bool local)
{
    // The space and quota results are settled first because their error depends on the side, which
    // kHeaderErrors cannot express. Example: ST_SPACE_NOT_ENOUGH with local=true gives
    // ERR_LOCAL_NO_SPACE, and with local=false gives ERR_NO_SPACE.
    switch (static_cast<int>(result)) {
    case Header::ST_BUFSIZE_NOT_ENOUGH:
    case Header::ST_SPACE_NOT_ENOUGH:
        return local ? ERR_LOCAL_NO_SPACE : ERR_NO_SPACE;
    case Header::ST_QUOTA_NOT_ENOUGH: return local ? ERR_LOCAL_QUOTA : ERR_QUOTA;
    default:
        break;
    }
    for (const HeaderError& pair : kHeaderErrors) {
        if (pair.header == result) {
            return pair.error;
        }
    }
    // ST_UNKNOWN, the database, task, path and completeness results, a disk
    // I/O error, and any number outside the enum.
    return ERR_GENERAL;
}

int getErrorCodeByVersionError(int err, bool local)
{
    // Any number outside 1 to 10, including 0, gives ERR_GENERAL. Only 2, 3 and 10 depend on
    // `local`.
    switch (err) {
    case 1: return ERR_INVALID_PARAM;
    case 2:
    case 3:
        return local ? ERR_VERSION_OLD : ERR_VERSION_INCOMPATIBLE;
    case 4: return ERR_PERMISSION;
    case 5: return ERR_REPO_NOT_EXIST;
    case 6: return ERR_TARGET_NOT_EXIST;
    case 7: return ERR_VERSION_NOT_EXIST;
    case 8: return ERR_NOT_EXIST;
    case 9: return ERR_NOT_DIR;
    case 10: return local ? ERR_LOCAL_NO_SPACE : ERR_NO_SPACE;
    default: return ERR_GENERAL;
    }
}

void getImgErrPath(Header_Result& result, ImgErrInfo& info)
{
    ImgErrorCode::Error code = ImgErrorCode::IMG_ERR_NONE;
    unsigned int uid = 0;
    std::string text;
    // Reads the engine's last error, leaving the uid unused. The result comes from the full row,
    // because the false passed below selects it.
    ImgErrorCode::getError(code, uid, text, false);
    result = getHeaderResultByImgErrorCode(code, false);
    info.set_path(text);
}

int getErrorCodeByImgErrorCode()
{
    Header_Result result = Header::ST_UNKNOWN;
    ImgErrInfo info;
    getImgErrPath(result, info);
    // The recorded error is always converted as a failure on the local side.
    return getErrorCodeByHeader(result, true);
}

ImgErrInfo getImageFailureDetail(const std::string& item)
{
    ImgErrInfo info;
    info.set_path(item);
    info.set_from_server(true);
    // from_server is set to true and resumable to NOT_RESUMABLE whatever the item is.
    info.set_resumable_status(NOT_RESUMABLE);
    return info;
}

bool getImgErrInfoByRecord(Header_Result& result, ImgErrInfo& info)
{
    ImgErrorCode::ErrorInfo record;
    ImgErrorCode::getError(record);
    // When nothing is recorded, `result` and `info` are left exactly as the caller passed them.
    if (record.code == ImgErrorCode::IMG_ERR_NONE) {
        return false;
    }
    result = getHeaderResultByImgErrorCode(record.code, false);
    info = getImageFailureDetail(record.opt1);
    return true;
}

int getTargetErrorByImgRecord(std::string& item)
{
    ImgErrorCode::ErrorInfo record;
    ImgErrorCode::getError(record);
    // There is no test for an empty record here: `item` is always overwritten, and the code's row
    // is used whatever the code is.
    item = record.opt1;
    return getErrorCodeByHeader(getHeaderResultByImgErrorCode(record.code, false), false);
}

Header_Result getHeaderResultbyErrno(int errnum)
{
    switch (errnum) {
    // EPERM and EACCES are both reported as a file-permission failure. Any errno not listed, 0
    // included, gives ST_UNKNOWN.
    case EPERM:
    case EACCES:
        return Header::ST_NO_FILE_PERMISSION;
    case ENOENT: return Header::ST_FILE_NOT_EXIST;
    case EIO: return Header::ST_DISK_IO_ERROR;
    case ENOSPC: return Header::ST_SPACE_NOT_ENOUGH;
    case EROFS: return Header::ST_FS_READ_ONLY;
    case EDQUOT: return Header::ST_QUOTA_NOT_ENOUGH;
    default: return Header::ST_UNKNOWN;
    }
}

Header_Result getHeaderResultByImgErrorCode(int engineCode, bool oldPeerRow)
{
    static const Header_Result fullRow[] = {
        Header::ST_UNKNOWN,               // 0 none
        Header::ST_SPACE_NOT_ENOUGH,      // 1 no space
        Header::ST_QUOTA_NOT_ENOUGH,      // 2 quota
        Header::ST_NO_FILE_PERMISSION,    // 3 permission
        Header::ST_FILE_NOT_EXIST,        // 4 not existing
        Header::ST_SERVICE_NOT_READY,     // 5 destination not ready
        Header::ST_NO_TARGET_PERMISSION,  // 6 invalid owner
        Header::ST_DISK_IO_ERROR,         // 7 disk I/O
        Header::ST_DETECT_BAD,            // 8 a target file missing or invalid
        Header::ST_FS_READ_ONLY,          // 9 read-only file system
        Header::ST_FILE_NOT_EXIST,        // 10 not existing
        Header::ST_NEED_INTEGRITY_CHECK,  // 11 data checksum
    };
    // The range check comes before the row choice, so an out-of-range code gives ST_UNKNOWN in
    // both rows. Rows 4 and 10 both give ST_FILE_NOT_EXIST.
    if (engineCode < 0 || engineCode >= static_cast<int>(sizeof(fullRow) / sizeof(fullRow[0]))) {
        return Header::ST_UNKNOWN;
    }
    // Example: code 7 gives ST_DISK_IO_ERROR in the full row but ST_UNKNOWN in the old-peer row.
    // Only IMG_ERR_NO_SPACE survives the old-peer row.
    if (oldPeerRow) {
        return engineCode == ImgErrorCode::IMG_ERR_NO_SPACE ? Header::ST_SPACE_NOT_ENOUGH : Header::ST_UNKNOWN;
    }
    return fullRow[engineCode];
}

Header_Result toHeaderResult(OVRE::Dedup::Cloud::Result result, bool& fromServer)
{
    Header_Result header = Header::ST_UNKNOWN;
    bool resultFromServer = true;
    // A single call yields both the code and the result's own from-server flag.
    const int code = result.get(resultFromServer);
    // An unmatched code is always reported as coming from the server, whatever flag the result
    // carried.
    fromServer = findHeaderResultByCloudCode(code, header) ? resultFromServer : true;
    return header;
}

int getErrorCodeByCloudResult(OVRE::Dedup::Cloud::Result result, bool local)
{
    Header_Result header = Header::ST_UNKNOWN;
    // The match flag is ignored. An unmatched code leaves `header` at ST_UNKNOWN, which is absent
    // from kHeaderErrors and so gives ERR_GENERAL.
    findHeaderResultByCloudCode(result.get(), header);
    return getErrorCodeByHeader(header, local);
}

ImgErrInfo getImgErrInfobyCloudResult(OVRE::Dedup::Cloud::Result result, bool& fromServer,
                                      Protocol::VER_RESUME_STATUS status)
{
    // Every ImgErrInfo starts with an empty user name and path. Only a RESULT_NOT_DOWNLOADABLE
    // result fills the path afterwards.
    ImgErrInfo info;
    info.set_user_name("");
    info.set_path("");
    info.set_unknown_message(result.getErrorMsg());
    // `fromServer` is only read here, although it is passed by reference.
    info.set_from_server(fromServer);
    switch (status) {
    case Protocol::VER_RESUME_RESUMABLE:
        info.set_resumable_status(RESUMABLE);
        break;
    case Protocol::VER_RESUME_NODUP_RESUMABLE:
        info.set_resumable_status(NODUP_RESUMABLE);
        break;
    case Protocol::VER_RESUME_NOT_SPECIFIED:
    case Protocol::VER_RESUME_NOT_RESUMABLE:
        info.set_resumable_status(NOT_RESUMABLE);
        break;
    // VER_RESUME_INVALID and any number outside the enum end up here: a log line, then
    // NOT_RESUMABLE.
    default:
        PROTO_IMGERR("BUG: bad param: unknown st[%d]", static_cast<int>(status));
        info.set_resumable_status(NOT_RESUMABLE);
        break;
    }
    if (result.get() == OVRE::Dedup::Cloud::Result::RESULT_NOT_DOWNLOADABLE) {
        info.set_path(result.getErrorPath());
    }
    return info;
}
