/*
 * Connects the restore controllers to the local ClientRestore writer. Each call forwards to the
 * writer, and parse_restore_error translates a writer failure into a Header_Result for the caller.
 * STATE_ITEM_OPEN in _state tracks whether an item is open, so RestoreOpen must be paired with
 * RestoreClose. RestoreWrite and RestoreWriteMeta need an open item, and the destructor closes an
 * item left open with CLOSE_DISCARD.
 */
#include "ovrededup/protocol/client_helper.h"

#include "base/logging.h"
#include "ovrededup/protocol/debug_helper.h"

namespace Protocol {

ClientHelper::~ClientHelper()
{
    // Only an item still open at destruction is closed, and always with CLOSE_DISCARD.
    if (!IsOpen()) {
        return;
    }
    if (_writer.Close(ClientRestore::CLOSE_DISCARD) != 0) {
        PROTO_LOG("failed to close local restore");
    }
}

// Writer errors without a specific status map to ST_UNKNOWN.
Header_Result ClientHelper::parse_restore_error(ClientRestore::Error error)
{
    switch (error) {
    case ClientRestore::ERR_PERMISSION:
        return Header::ST_NO_FILE_PERMISSION;
    case ClientRestore::ERR_NO_SPACE:
        return Header::ST_SPACE_NOT_ENOUGH;
    case ClientRestore::ERR_QUOTA:
        return Header::ST_QUOTA_NOT_ENOUGH;
    case ClientRestore::ERR_SKIPPED:
        return Header::ST_IS_EXIST;
    case ClientRestore::ERR_NAME_TOO_LONG:
        return Header::ST_NAME_TOO_LONG;
    case ClientRestore::ERR_IO:
        return Header::ST_DISK_IO_ERROR;
    case ClientRestore::ERR_BAD_CONTENT:
        return Header::ST_TARGET_BROKEN;
    case ClientRestore::ERR_READ_ONLY:
        return Header::ST_FS_READ_ONLY;
    default:
        return Header::ST_UNKNOWN;
    }
}

int ClientHelper::SetDestRoot(const std::string& folder, Header_Result& result)
{
    // On failure result is set; on success it is left untouched.
    if (_writer.SetDestRoot(folder) != 0) {
        result = parse_restore_error(_writer.GetError());
        return -1;
    }
    return 0;
}

int ClientHelper::RestoreOpen(const std::string& path, IMG_OVERWRITE_OPT opt, FileType type, Header_Result& result)
{
    // Only one item may be open at a time; a second open fails without touching result.
    if (IsOpen()) {
        PROTO_LOG("BUG: restore fd has been opened");
        return -1;
    }
    if (_writer.Open(path, opt, type) == 0) {
        _state |= STATE_ITEM_OPEN;
        return 0;
    }
    const ClientRestore::Error error = _writer.GetError();
    // A skip under IMG_OVERWRITE_SKIP is logged only at debug level 0 or above, yet it still
    // returns -1 with ST_IS_EXIST.
    if (opt == IMG_OVERWRITE_SKIP && error == ClientRestore::ERR_SKIPPED) {
        if (gDebugLvl >= 0) {
            PROTO_LOG("skip opening restore db of %s, is_dir: %d, opt: %d", path.c_str(), (int)type, (int)opt);
        }
    } else {
        PROTO_LOG("failed to open restore db of %s, is_dir: %d, opt: %d", path.c_str(), (int)type, (int)opt);
    }
    result = parse_restore_error(error);
    return -1;
}

int ClientHelper::RestoreWrite(const char* data, int len, bool sparse, Header_Result& result)
{
    if (!IsOpen()) {
        PROTO_LOG("BUG: restore fd is not opened");
        return -1;
    }
    // A negative count is a writer error. A count that differs from len also returns -1 but leaves
    // result as the caller set it.
    const int written = _writer.DataWrite(data, len, sparse);
    if (written < 0) {
        result = parse_restore_error(_writer.GetError());
        PROTO_LOG("failed to restore data into local file system: cbWriteIn: [%d], blSparse:[%d]", len, (int)sparse);
        return -1;
    }
    if (written != len) {
        PROTO_LOG("write data count not match: cbWriteIn: [%d], cbWrite:[%d]", len, written);
        return -1;
    }
    return len;
}

// Unlike RestoreWrite, there is no open check and no error translation. The caller gets the
// writer's return value and reports a failure through RestoreWriteAtFailed.
int ClientHelper::RestoreWriteAt(struct iovec* iov, int count, long long offset) const
{
    return _writer.DataWriteAt(iov, count, offset);
}

void ClientHelper::RestoreWriteAtFailed(int err, Header_Result& result)
{
    // The writer is given err before GetError is read and translated.
    _writer.DataWriteFailed(err);
    result = parse_restore_error(_writer.GetError());
    PROTO_LOG("failed to restore data into local file system: errno [%d]", err);
}

int ClientHelper::RestoreWrittenTo(long long end, bool endsSparse, Header_Result& result)
{
    // Result is set from GetError both when no item is open and when DataWrittenTo fails.
    if (!IsOpen() || _writer.DataWrittenTo(end, endsSparse) != 0) {
        result = parse_restore_error(_writer.GetError());
        PROTO_LOG("failed to end restored data at [%lld]", end);
        return -1;
    }
    return 0;
}

int ClientHelper::RestoreWriteMeta(const FILE_INFO& info, Header_Result& result)
{
    if (!IsOpen()) {
        PROTO_LOG("BUG: restore fd is not opened");
        return -1;
    }
    if (_writer.MetaWrite(info) != 0) {
        result = parse_restore_error(_writer.GetError());
        PROTO_LOG("failed to restore data into local file system");
        return -1;
    }
    return 0;
}

int ClientHelper::checkConsistency(bool check, const FILE_INFO& info, bool& consistent)
{
    // Consistent starts true, so a closed item or check set to false reports consistent and
    // returns 0.
    consistent = true;
    if (!IsOpen()) {
        if (gDebugLvl > 0) {
            PROTO_LOG("RestoreOpen is not executed");
        }
        return 0;
    }
    if (!check) {
        return 0;
    }
    // Only this path can set consistent to false, and its return value is the writer's.
    return _writer.CheckWrittenSize(info, consistent);
}

int ClientHelper::RestoreClose(bool success, const FILE_INFO&, Header_Result& result)
{
    if (!IsOpen()) {
        if (gDebugLvl > 0) {
            PROTO_LOG("RestoreOpen is not executed");
        }
        return 0;
    }
    // The open flag is cleared whatever Close returns, so a failed close still allows a new
    // RestoreOpen.
    const int rc = _writer.Close(success ? ClientRestore::CLOSE_COMMIT : ClientRestore::CLOSE_DISCARD);
    _state &= ~STATE_ITEM_OPEN;
    if (rc != 0) {
        result = parse_restore_error(_writer.GetError());
        // A skip at close still returns -1 with ST_IS_EXIST, but it is not logged.
        if (_writer.GetError() != ClientRestore::ERR_SKIPPED) {
            PROTO_LOG("failed to close local restore");
        }
        return -1;
    }
    return 0;
}

}  // namespace Protocol
