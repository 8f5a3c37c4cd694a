/*
 * Turns the transfer layer's ErrorCode or a local errno into a Result by walking two tables, each
 * ended by a sentinel row, and turns a Result back into an ErrorCode. Each setter goes through
 * reset, which stores code, side and transfer code and empties path and message. A table match can
 * then overwrite the code and side. getErrorCode returns the stored transfer code when there is
 * one, and otherwise searches gErrTAMapping by code and side, where the first matching row wins.
 */
#include "ovrededup/cloud/result.h"

#include <cerrno>

using namespace OVRE::Backup;

namespace OVRE {
namespace Dedup {
namespace Cloud {

// The order matters to getErrorCode: RESULT_CONNECT_FAILED gives 2113.
const ERR_TA_MAPPING gErrTAMapping[] = {
    {true, ERR_NONE, Result::RESULT_OK},
    {true, ERR_NOT_EXIST, Result::RESULT_NOT_FOUND},
    {true, ERR_CANCEL, Result::RESULT_CANCEL},
    {true, ERR_TARGET_BUSY, Result::RESULT_TARGET_BUSY},
    {true, ERR_TIMEOUT, Result::RESULT_TIMEOUT},
    {true, ERR_NETWORK_ERROR, Result::RESULT_CONNECT_FAILED},
    {true, ERR_CONNECT_FAILED, Result::RESULT_CONNECT_FAILED},
    {true, ERR_PERMISSION, Result::RESULT_PERMISSION_DENIED},
    {true, ERR_NO_SPACE, Result::RESULT_NO_SPACE},
    {true, ERR_QUOTA, Result::RESULT_QUOTA_EXCEEDED},
    {true, ERR_TIME_SKEWED, Result::RESULT_TIME_SKEW},
    {true, ERR_REPO_NOT_EXIST, Result::RESULT_REPO_NOT_EXIST},
    {true, ERR_CONNECT_ERROR, Result::RESULT_CONNECT_FAILED},
    {true, ERR_DEST_OFFLINE, Result::RESULT_CONNECT_FAILED},
    {true, ERR_REPO_PERMISSION, Result::RESULT_REPO_PERMISSION},
    {true, ERR_TARGET_UNIKEY_MISMATCH, Result::RESULT_UNIKEY_MISMATCH},
    {true, ERR_TARGET_KEY_MISMATCH, Result::RESULT_LINKKEY_MISMATCH},
    {true, ERR_AUTH_EXPIRED, Result::RESULT_AUTH_FAILED},
    {true, ERR_DEST_ERROR, Result::RESULT_DNS_FAILED},
    {true, ERR_NO_APP_PERMISSION, Result::RESULT_APP_PERMISSION},
    {true, ERR_TOO_MANY_REQUESTS, Result::RESULT_TOO_MANY_REQUESTS},
    {true, ERR_UNENCRYPTED_NOT_SUPPORTED, Result::RESULT_UNENCRYPTED_NOT_SUPPORT},
    {true, ERR_SERVER_MAINTENANCE, Result::RESULT_SERVER_MAINTENANCE},
    {true, ERR_SERVER_ERROR, Result::RESULT_SERVER_INTERNAL_ERROR},
    {true, ERR_NO_SUBSCRIPTION, Result::RESULT_NO_SUBSCRIPTION},
    {true, ERR_DEST_FILE_NOT_EXIST, Result::RESULT_DEST_FILE_NOT_EXIST},
    {true, ERR_LIST_FILE_NOT_EXIST, Result::RESULT_NOT_DOWNLOADABLE},
    {false, ERR_LOCAL_NOT_EXIST, Result::RESULT_NOT_FOUND},
    {false, ERR_LOCAL_PERMISSION, Result::RESULT_PERMISSION_DENIED},
    {false, ERR_LOCAL_NO_SPACE, Result::RESULT_NO_SPACE},
    {false, ERR_LOCAL_QUOTA, Result::RESULT_QUOTA_EXCEEDED},
    {false, ERR_VERSION_OLD, Result::RESULT_VERSION_NOT_SUPPORT},
    {true, ERR_OBJECT_ARCHIVED, Result::RESULT_OBJECT_IN_GLACIER},
    {true, ERR_TRANSFER_UNKNOWN, Result::RESULT_TRANSFER_UNKNOWN},
    {true, ERR_CLOUD_NOT_SUPPORTED, Result::RESULT_CLOUD_NOT_SUPPORT_ACD},
    {true, ERR_DISK_IO_ERROR, Result::RESULT_DISK_IO_ERROR},
    {true, ERR_GENERAL, Result::RESULT_ERROR},
};

// The first row maps errno 0 to RESULT_OK. The last row only ends the search, because the loop
// stops on its RESULT_ERROR and never compares its err.
const ERRNO_MAPPING gErrnoMapping[] = {
    {0, Result::RESULT_OK},
    {ENOENT, Result::RESULT_NOT_FOUND},
    {ENOTDIR, Result::RESULT_NOT_FOUND},
    {EACCES, Result::RESULT_PERMISSION_DENIED},
    {EPERM, Result::RESULT_PERMISSION_DENIED},
    {ENOSPC, Result::RESULT_NO_SPACE},
    {0, Result::RESULT_ERROR},
};

void Result::reset(RESULT result, bool fromServer, bool isTransferCode, ErrorCode code)
{
    result_ = result;
    fromServer_ = fromServer;
    isTransferCode_ = isTransferCode;
    transferCode_ = code;
    errorPath_.clear();
    errorMsg_.clear();
}

void Result::set(RESULT result)
{
    reset(result, true, false, ERR_GENERAL);
}

void Result::setLocal(RESULT result)
{
    reset(result, false, false, ERR_GENERAL);
}

void Result::set(ErrorCode code)
{
    // The value starts as a server-side RESULT_ERROR that keeps `code` as its transfer code. A
    // code with no row, ERR_GENERAL included, stays that way. For example, ERR_LOCAL_NO_SPACE
    // finds its row and becomes RESULT_NO_SPACE with fromServer_ false.
    reset(RESULT_ERROR, true, true, code);
    // The loop halts on the ERR_GENERAL row, so that final row is never matched.
    for (const ERR_TA_MAPPING* row = gErrTAMapping; row->errorCode != ERR_GENERAL; ++row) {
        if (row->errorCode == code) {
            result_ = row->result;
            fromServer_ = row->fromServer;
            return;
        }
    }
}

void Result::setErrno(int err)
{
    reset(RESULT_ERROR, true, false, ERR_GENERAL);
    for (const ERRNO_MAPPING* row = gErrnoMapping; row->result != RESULT_ERROR; ++row) {
        if (row->err == err) {
            result_ = row->result;
            fromServer_ = false;
            return;
        }
    }
}

ErrorCode Result::getErrorCode() const
{
    // Only set(ErrorCode) sets isTransferCode_, so its code comes back unchanged even when the
    // table had no row for it.
    if (isTransferCode_) {
        return transferCode_;
    }
    // Several ErrorCodes share one result, so the earliest row wins. A server-side
    // RESULT_CONNECT_FAILED returns ERR_NETWORK_ERROR, ahead of ERR_CONNECT_FAILED. A local
    // RESULT_NOT_FOUND matches the false-side row and returns ERR_LOCAL_NOT_EXIST. A code such as
    // RESULT_INVALID has no row and falls through to ERR_GENERAL.
    for (const ERR_TA_MAPPING* row = gErrTAMapping; row->errorCode != ERR_GENERAL; ++row) {
        if (row->result == result_ && row->fromServer == fromServer_) {
            return row->errorCode;
        }
    }
    return ERR_GENERAL;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
