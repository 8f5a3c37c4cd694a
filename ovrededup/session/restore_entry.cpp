// Restoring one entry of a version (restore_entry.h).

#include "ovrededup/session/restore_entry.h"

#include <cstring>
#include <string>

#include "ovrededup/filelist/entry_mode.h"
#include "ovrededup/protocol/client_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/restore/file_timestamp.h"
#include "ovrededup/session/restore_controller.h"

namespace Protocol {

namespace {

// The times every entry gets when RestoreAttributes is called without metaData: creation and
// modification.
const unsigned kTimeMask = RESTORE_TIME_CRTIME | RESTORE_TIME_MTIME;
// With metaData the access time is set as well; RestoreAttributes picks one of these two masks.
const unsigned kAllTimes = kTimeMask | RESTORE_TIME_ATIME;

}  // namespace

// Only the masked type bits are compared. Any type other than regular file, folder or link maps to
// FILE_TYPE_NONE, which HandleBad marks as not to be traversed.
FileType EntryRestorer::FileTypeOf(const FILE_INFO& record)
{
    switch (record.mode & EntryMode::kTypeMask) {
    case EntryMode::kRegular:
        return FILE_TYPE_REG;
    case EntryMode::kFolder:
        return FILE_TYPE_DIR;
    case EntryMode::kLink:
        return FILE_TYPE_SYMLINK;
    default:
        return FILE_TYPE_NONE;
    }
}

bool EntryRestorer::IsFolder(const FILE_INFO& record)
{
    // This uses the same masked comparison as FileTypeOf, so IsFolder(r) is the same as
    // FileTypeOf(r) == FILE_TYPE_DIR.
    return (record.mode & EntryMode::kTypeMask) == EntryMode::kFolder;
}

// A full disk or an exhausted quota is not among these: every later entry
// would fail the same way, and a "partial" result would hide the cause.
bool EntryRestorer::IsToleratedResult(Header_Result result)
{
    // Callers use this only together with PartialAllowed and HasErr. RestoreData and the walk's
    // attributesLost tolerate a result only when the partial option is on and an error was
    // recorded.
    switch (result) {
    case Header::ST_UNKNOWN:
    case Header::ST_DB_BROKEN:
    case Header::ST_NOT_COMPLETE:
    case Header::ST_TARGET_BROKEN:
    case Header::ST_NO_FILE_PERMISSION:
    case Header::ST_FILE_NOT_EXIST:
    case Header::ST_NAME_TOO_LONG:
    case Header::ST_DISK_IO_ERROR:
    case Header::ST_DETECT_BAD:
    case Header::ST_OBJECT_IN_GLACIER:
    case Header::ST_NEED_INTEGRITY_CHECK:
    case Header::ST_EXCEED_EXT4_MAX_FILE_SIZE:
        return true;
    default:
        return false;
    }
}

// The session fetches the record and data and applies them through the callbacks it is given. On
// success the entry counts as restored, unless RestoreOpen met an existing folder. On a tolerated
// error under the partial option the entry goes to HandleBad. Any other failure becomes ST_UNKNOWN
// and returns false.
bool EntryRestorer::RestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                FILE_INFO& record, IMG_OVERWRITE_OPT option, bool& skipped, bool& noTraverse)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: restore DATA with opt: [%s] ==> local dest path :[%s], relaiteve path: [%s]",
                     DebugHelper::StrOverwriteOpt(option), dest.c_str(), path.c_str());
    }
    // This is reset before the fetch because only RestoreOpen sets it for this entry. A true value
    // left over from the previous item would otherwise stop this entry from being counted.
    keptExistingFolder_ = false;
    if (session_.GetAndApplyRestoreData(db, path, dest, option, record, skipped, session_.Callbacks(), noTraverse)) {
        // A folder that was already there is not what a copy brought: a copy
        // whose every file failed wrote nothing, whatever folders it met.
        if (!keptExistingFolder_) {
            session_.CountRestored();
        }
        return true;
    }
    // Without a recorded error there is nothing to tolerate. For example, ST_FILE_NOT_EXIST under
    // the partial option makes the entry skipped, and the call returns true.
    if (session_.PartialAllowed() && session_.HasErr() && IsToleratedResult(session_.GetErr())) {
        PROTO_IMGERR("Handled error[%d]", static_cast<int>(session_.GetErr()));
        return HandleBad(record, dest, option, skipped, noTraverse);
    }
    // The specific result recorded by the callbacks is overwritten here, so the caller sees
    // ST_UNKNOWN.
    session_.SetErr(Header::ST_UNKNOWN);
    PROTO_IMGERR("failed to get restore data");
    return false;
}

bool EntryRestorer::HandleBad(const FILE_INFO& record, const std::string& dest, IMG_OVERWRITE_OPT option,
                              bool& skipped, bool& noTraverse)
{
    // The kind decides what survives a tolerated failure: a folder is still created, and a file or
    // link is just skipped.
    const FileType kind = FileTypeOf(record);
    if (kind == FILE_TYPE_DIR) {
        // The folder is created anyway, so that its children can still be restored.
        skipped = true;
        // The folder is opened and then closed with commit false through the session's callbacks.
        // kept is filled by close but not read here.
        bool kept = false;
        if (!session_.Callbacks().open(dest, option, record, skipped, noTraverse) ||
            !session_.Callbacks().close(false, record, kept)) {
            PROTO_IMGERR("failed to create directory[%s]", dest.c_str());
            return false;
        }
    } else if (kind != FILE_TYPE_REG && kind != FILE_TYPE_SYMLINK) {
        // Any kind other than folder, file or link is given noTraverse so no walk descends below
        // it. A folder keeps the noTraverse value its open produced, so its children are still
        // walked.
        noTraverse = true;
    }
    // Every tolerated entry reports skipped, so callers set no attributes on it. LeaveOut records
    // dest with the error before ClearErr erases the error, so the partial result still names what
    // was lost.
    skipped = true;
    session_.LeaveOut(dest, session_.GetErr());
    session_.ClearErr();
    return true;
}

// This is the open callback. Success makes dest the current path that RestoreWrite and
// RestoreClose report their errors against.
bool EntryRestorer::RestoreOpen(const std::string& dest, IMG_OVERWRITE_OPT option, const FILE_INFO& record,
                                bool& skipped, bool& noTraverse)
{
    if (gDebugLvl >= 1) {
        PROTO_IMGERR("[RestoreCtrl]:  opt: [%d], file: [%s]", static_cast<int>(option), dest.c_str());
    }
    // Reset on every call so that a previous entry's value never carries over to this one.
    noTraverse = false;
    Header_Result result = Header::ST_UNKNOWN;
    if (session_.GetClientHelper().RestoreOpen(dest, option, FileTypeOf(record), result) == 0) {
        skipped = false;
        // A folder opened while the writer's own overwrite option is IMG_OVERWRITE_META is one
        // that was already there. RestoreData then does not count it as restored.
        keptExistingFolder_ = FileTypeOf(record) == FILE_TYPE_DIR &&
                              session_.GetClientHelper().GetWriter().GetOverwriteOpt() == IMG_OVERWRITE_META;
        session_.SetCurrentPath(dest);
        return true;
    }
    // Under the skip option an existing item is not an error: the call returns true with skipped
    // set and the current path unchanged.
    if (option == IMG_OVERWRITE_SKIP && result == Header::ST_IS_EXIST) {
        skipped = true;
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] skip [%s] since opt is IMG_OVERWRITE_SKIP", dest.c_str());
        }
        return true;
    }
    PROTO_IMGERR("failed to restore open for %s, opt: [%s], err: [0x%X]", dest.c_str(),
                 DebugHelper::StrOverwriteOpt(option),
                 static_cast<unsigned>(session_.GetClientHelper().GetWriter().GetError()));
    // Any other failure pins its result to dest. RestoreData checks this error later to decide
    // whether it is tolerated.
    session_.SetErrPath(result, dest);
    return false;
}

// This is the write callback and takes one chunk per call. A null or empty chunk is refused before
// anything is written.
bool EntryRestorer::RestoreWrite(bool sparse, const char* data, unsigned int length)
{
    if (!data || length == 0) {
        PROTO_IMGERR("BUG: cbRead should not be 0");
        return false;
    }
    if (gDebugLvl >= 1) {
        PROTO_IMGERR("[RestoreCtrl]: restore cbRead:[%d], is_sparse: [%d]", static_cast<int>(length),
                     static_cast<int>(sparse));
    }
    Header_Result result = Header::ST_UNKNOWN;
    // A non-negative return means success. The chunk's byte count is then added to the progress
    // transfer, except for a cloud repository.
    if (session_.GetClientHelper().RestoreWrite(data, static_cast<int>(length), sparse, result) >= 0) {
        if (!session_.IsCloudRepo() && session_.getProgress()) {
            session_.getProgress()->AddTransfer(length, false);
        }
        return true;
    }
    session_.SetErrPath(result, session_.CurrentPath());
    PROTO_IMGERR("failed to restore write, sparse: %d, cbRead: %d error: %d", static_cast<int>(sparse),
                 static_cast<int>(length), static_cast<int>(result));
    return false;
}

// This is the close callback. It checks consistency first, then closes the item. kept tells
// RestoreFileEnd whether the item stays, and it is false for an inconsistent item that was left
// out.
bool EntryRestorer::RestoreClose(bool commit, const FILE_INFO& record, bool& kept)
{
    kept = false;
    // Cleared first so the flag describes only this close.
    session_.SetDroppedInconsistent(false);
    bool consistent = true;
    if (session_.GetClientHelper().checkConsistency(commit, record, consistent) < 0) {
        PROTO_IMGERR("failed to check file consistency [%s]", session_.CurrentPath().c_str());
        return false;
    }
    // Inconsistency matters only when the session skips inconsistent files; otherwise the item is
    // kept and committed as commit asks.
    if (!consistent && session_.SkipsInconsistentFiles()) {
        if (!session_.PartialAllowed()) {
            // Nothing of the inconsistent item may stay behind.
            Header_Result ignored = Header::ST_UNKNOWN;
            // The result of this rollback close is ignored because the call fails anyway; the
            // dropped flag set below records the reason.
            session_.GetClientHelper().RestoreClose(false, record, ignored);
            session_.SetCurrentPath(std::string());
            session_.SetDroppedInconsistent(true);
            return false;
        }
        // Under the partial option the item is recorded as ST_NOT_COMPLETE and closed without
        // commit, and kept stays false.
        session_.LeaveOut(session_.CurrentPath(), Header::ST_NOT_COMPLETE);
        commit = false;
    } else {
        kept = true;
    }
    Header_Result result = Header::ST_UNKNOWN;
    if (session_.GetClientHelper().RestoreClose(commit, record, result) == 0) {
        // Clearing the current path on success keeps a later error from being pinned to this item.
        session_.SetCurrentPath(std::string());
        return true;
    }
    session_.SetErrPath(result, session_.CurrentPath());
    PROTO_IMGERR("failed to restore close");
    return false;
}

// dropped can only be raised, never lowered. For example, if it is already true, a close that
// keeps the item leaves it true; if it is false, a close that drops the item makes it true.
bool EntryRestorer::RestoreFileEnd(bool ok, const FILE_INFO& record, const std::string& dest, tr1_restore_callback cb,
                                   bool& dropped)
{
    bool kept = false;
    if (!cb.close(ok, record, kept)) {
        PROTO_IMGERR("failed to get data after dest_path: [%s]", dest.c_str());
        return false;
    }
    if (!dropped) {
        dropped = !kept;
    }
    return true;
}

// Each level is restored with the skip option, so folders that already exist stay as they are. For
// folderPart "a/b/c", data is restored for a, a/b and a/b/c in that order. Metadata is then set on
// a/b and then on a, on the way back out. The metadata of a/b/c is left to the caller.
bool EntryRestorer::RestoreParentPath(bool parentMeta, const IMG_LOCAL_DB_INFO& db, const std::string& destRoot,
                                      const char* cur, char* rest, FILE_INFO& parentRecord, bool& parentSkipped)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] Restore Parent cur:[%s], child:[%s]", cur, rest ? rest : "");
    }
    // levelPath is copied before the buffer is rejoined: writing '/' over the terminator below
    // makes cur name the deeper path.
    const std::string levelPath = cur;
    const std::string levelDest = destRoot + "/" + levelPath;
    FILE_INFO record;
    bool skipped = false;
    bool noTraverse = false;
    if (!RestoreData(db, levelPath, levelDest, record, IMG_OVERWRITE_SKIP, skipped, noTraverse)) {
        PROTO_IMGERR("failed to restore data [%s], child [%s] (restore to [%s])", cur, rest ? rest : "",
                     levelDest.c_str());
        return false;
    }
    // A parent that is not a folder cannot hold the selected entry.
    if (!IsFolder(record)) {
        PROTO_IMGERR("BUG: [%s] should be dir (restore to [%s])", cur, levelDest.c_str());
        return false;
    }
    // The deepest level returns its record and skipped flag without metadata. restoreSelectedItem
    // sets that metadata only after the selected entry is written.
    if (!rest) {
        parentRecord = record;
        parentSkipped = skipped;
        return true;
    }
    // cur and rest lie in one buffer, split where rest begins.
    rest[-1] = '/';
    // The buffer "a\0b/c" becomes "a/b/c", and cutting at the next slash gives "a/b\0c" with next
    // "c". At the last level next is null.
    char* next = strchr(rest, '/');
    if (next) {
        *next = '\0';
        ++next;
    }
    // The recursion depth equals the number of folder levels in the path.
    if (!RestoreParentPath(parentMeta, db, destRoot, cur, next, parentRecord, parentSkipped)) {
        PROTO_IMGERR("failed to restore parent [%s], child [%s] (restore to [%s])", cur, rest, levelDest.c_str());
        return false;
    }
    // A level's metadata is written only after every deeper level, so the folder is not written
    // into after its times are set. A level that already existed (skipped) keeps its own metadata.
    if (!skipped && parentMeta && !RestoreMeta(db, levelDest, record)) {
        PROTO_IMGERR("failed to restore meta [%s], child [%s] (restore to [%s])", levelPath.c_str(), rest,
                     levelDest.c_str());
        return false;
    }
    return true;
}

// Opens dest for metadata only, writes the record's metadata, and closes it, committing only if
// the write succeeded. The close is attempted even after a failed write. The database argument is
// not used.
bool EntryRestorer::RestoreMeta(const IMG_LOCAL_DB_INFO&, const std::string& dest, const FILE_INFO& record)
{
    ClientHelper& writer = session_.GetClientHelper();
    Header_Result result = Header::ST_UNKNOWN;
    if (writer.RestoreOpen(dest, IMG_OVERWRITE_META, FileTypeOf(record), result) < 0) {
        session_.SetErrPath(result, dest);
        PROTO_IMGERR("failed to restore open for %s, opt: [%s]", dest.c_str(),
                     DebugHelper::StrOverwriteOpt(IMG_OVERWRITE_META));
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: restore meta on dest: [%s]", dest.c_str());
    }
    bool ok = true;
    result = Header::ST_UNKNOWN;
    if (writer.RestoreWriteMeta(record, result) < 0) {
        session_.SetErrPath(result, dest);
        PROTO_IMGERR("failed to restore open %s", dest.c_str());
        ok = false;
    }
    result = Header::ST_UNKNOWN;
    // The close runs whatever the write returned, and a close failure also makes the call fail.
    if (writer.RestoreClose(ok, record, result) < 0) {
        session_.SetErrPath(result, dest);
        PROTO_IMGERR("failed to restore close db for %s", dest.c_str());
        ok = false;
    }
    return ok;
}

bool EntryRestorer::RestoreAttributes(const std::string& dest, const FILE_INFO& record, bool metaData)
{
    ClientRestore& writer = session_.GetClientHelper().GetWriter();
    // notSet receives the bits of the requested mask that could not be applied; the logs show them
    // in hex.
    unsigned notSet = 0;
    // Relative to the destination and never through a link: the item may have
    // been swapped for one since it was committed.
    if (writer.SetMetaAt(dest, record, metaData ? kAllTimes : kTimeMask, &notSet) == 0) {
        return true;
    }
    // The writer's error is mapped to a result and pinned to dest first. For a file or link,
    // TolerateFailure then decides whether the restore goes on.
    session_.SetErrPath(ClientHelper::parse_restore_error(writer.GetError()), dest);
    if (!IsFolder(record)) {
        PROTO_IMGERR("attributes of [%s] not set (0x%X)", dest.c_str(), notSet);
        return session_.TolerateFailure(dest);
    }
    // Without the partial option, a folder whose attributes fail ends the restore.
    if (!session_.PartialAllowed()) {
        PROTO_IMGERR("attributes of folder [%s] not set (0x%X)", dest.c_str(), notSet);
        return false;
    }
    // The folder's content is in place: what it lacks is told, and the restore goes on.
    PROTO_IMGERR("attributes of folder [%s] not set (0x%X), its content is restored", dest.c_str(), notSet);
    // The error is cleared so the failure does not stop the restore. The folder is recorded along
    // with the bits it lacks, not as left out.
    session_.ClearErr();
    session_.NoteFolderWithoutAttributes(dest, notSet);
    return true;
}

}  // namespace Protocol
