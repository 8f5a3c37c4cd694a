// The walks of a restore session over the selected entries: the restoring
// walk, the counting walk that feeds the progress sink beforehand, and the
// recursive walk over one folder that both use.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/core/util.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/protocol/restore_controller.h"

namespace Protocol {

namespace {

using OVRE::Backup::Path::join;

// Each folder counts as this many bytes, both in the counting walk's total and in the restoring
// walk's transfer, so a tree of empty folders still moves the progress.
const unsigned long long kFolderBytes = 4096;
// A relative path equal to this selects the whole share: the destination is the destination folder
// itself, and the share root gets no data, metadata or times of its own.
const char* const kWholeShare = ".";

// A name as a log line may show it: control bytes become '?'.
std::string printable(const std::string& name)
{
    // Works on a copy, byte by byte. The cast to unsigned char keeps bytes above 127 valid input
    // for iscntrl. For example, "a\nb" is shown as "a?b".
    std::string out = name;
    for (char& c : out) {
        if (std::iscntrl(static_cast<unsigned char>(c))) {
            c = '?';
        }
    }
    return out;
}

// The answer a walk gets before going below a destination: go below, leave it alone, or the check
// itself failed.
enum TraverseProbe { PROBE_SKIP = 0, PROBE_DESCEND = 1, PROBE_ERROR = -1 };

TraverseProbe probeTraverse(const std::string& dest, IMG_OVERWRITE_OPT overwrite)
{
    // With overwrite-all the disk is not looked at, and the walk always goes below.
    if (overwrite == IMG_OVERWRITE_ALL) {
        return PROBE_DESCEND;
    }
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(dest, exists, isFolder) < 0) {
        IMGERR(0, "Error: checking %s failed", dest.c_str());
        return PROBE_ERROR;
    }
    // A missing destination or an existing folder is descended. An existing non-folder (a file
    // where the folder would go) is left alone, and nothing below it is restored or counted.
    return (!exists || isFolder) ? PROBE_DESCEND : PROBE_SKIP;
}

}  // namespace

// The restoring walk's form of the probe. A failed check does not stop the restore; it only leaves
// that subtree out and marks the session partial. Both a skip and an error return false.
bool RestoreController::CheckTraverseByDest(const std::string& dest, IMG_OVERWRITE_OPT overwrite)
{
    const TraverseProbe probe = probeTraverse(dest, overwrite);
    if (probe == PROBE_ERROR) {
        // What lies below is not restored: the restore must not look complete.
        PROTO_IMGERR("[Restore fail] %s", dest.c_str());
        partial = true;
    }
    return probe == PROBE_DESCEND;
}

// Where the selected entry itself lands. With parentCreate and a nested path the folders above are
// kept: destination "/d" and relative "a/b/c" give "/d/a/b/c". Otherwise only the last name is
// kept, giving "/d/c". A top-level "c" gives "/d/c" either way.
std::string RestoreController::entryDestination(const RestorePathInfo& entry, bool parentCreate) const
{
    const std::string& relative = entry.path.relative_path;
    if (parentCreate && OVRE::Backup::Path::dirname(relative) != ".") {
        return join(entry.destination, relative);
    }
    return join(entry.destination, OVRE::Backup::Path::basename(relative));
}

void RestoreController::setShareResult(const IMG_LOCAL_DB_INFO& db, bool ok)
{
    // Only share databases report a per-share result, and only when a progress sink is attached.
    if (db.type != IMG_LOCAL_DB_INFO::TYPE_SHARE || !context.progress) {
        return;
    }
    using namespace OVRE::Backup;
    if (ok) {
        // Success is reported as partial if any left-out entry marked the session partial. A
        // failure reads the current error to tell a cancel from any other failure.
        context.progress->SetShareResult(partial ? PROGRESS_RESULT_PARTIAL : PROGRESS_RESULT_SUCCESS);
    } else {
        context.progress->SetShareResult(GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                       : PROGRESS_RESULT_FAILED);
    }
}

// Restores the selected entries in order and stops at the first that fails, so the entries after
// it are not attempted. Only the failing entry's share gets a failed or cancelled result here;
// earlier entries got theirs in restoreSelected.
bool RestoreController::StartRestore(const RestoreParameter& param)
{
    if (context.progress) {
        context.progress->SetBucketDownloaded(true);
    }
    for (const RestorePathInfo& entry : param.paths) {
        if (!restoreSelected(entry, param)) {
            setShareResult(entry.path.db, false);
            return false;
        }
    }
    return true;
}

bool RestoreController::restoreSelected(const RestorePathInfo& entry, const RestoreParameter& param)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    const std::string& relative = entry.path.relative_path;
    const std::string& destFolder = entry.destination;
    const std::shared_ptr<ProgressHelper>& progress = context.progress;

    if (db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE && progress) {
        progress->SetCurShare(entry.path.remotePath);
    }
    if (gDebugLvl >= 0) {
        const std::string description = GetDebugHelper().StrDetailPath(entry.path);
        PROTO_IMGERR("[RestoreCtrl] Start Restore [%s], [%s]", destFolder.c_str(), description.c_str());
    }
    // Nothing of this entry may land outside its destination folder.
    Header_Result rootResult = Header::ST_UNKNOWN;
    if (GetClientHelper().SetDestRoot(destFolder, rootResult) < 0) {
        SetErrPath(rootResult, destFolder);
        PROTO_IMGERR("failed to use destination folder [%s]", destFolder.c_str());
        return false;
    }

    // For the whole share, dest stays the destination folder. Otherwise dest is derived below and
    // the entry's own data is written first.
    const bool wholeShare = relative == kWholeShare;
    std::string dest = destFolder;
    FILE_INFO record;
    bool skipped = false;
    bool noTraverse = false;
    bool folder = true;
    if (!wholeShare) {
        dest = entryDestination(entry, param.parentCreate);
        const std::string folderPart = OVRE::Backup::Path::dirname(relative);
        bool parentPending = false;
        FILE_INFO parentRecord;
        if (param.parentCreate && folderPart != ".") {
            // The folder part is copied into a writable, NUL-terminated buffer and cut at its
            // first '/'. For "a/b", cur is "a" and rest is "b"; for a single folder "a", rest
            // stays null.
            std::vector<char> parts(folderPart.begin(), folderPart.end());
            parts.push_back('\0');
            char* cur = parts.data();
            char* rest = strchr(cur, '/');
            if (rest) {
                *rest = '\0';
                ++rest;
            }
            bool parentSkipped = false;
            // Creates the folders above the entry under destFolder and fills parentRecord. A
            // failure ends this entry.
            if (!RestoreParentPath(param.parentMeta, db, destFolder, cur, rest, parentRecord, parentSkipped)) {
                return false;
            }
            // The parents' metadata is held back and applied only after the entry's data is
            // written, and only when parentMeta asked for it and the parents were not skipped.
            parentPending = param.parentMeta && !parentSkipped;
        }
        if (progress) {
            FileBrowseInfo row;
            // The entry's size from the image feeds the progress's current item, which is named by
            // the share name joined with the relative path.
            if (!GetFileInfo(db, relative, row)) {
                PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), relative.c_str());
                return false;
            }
            progress->SetCurData(join(db.share.getName(), relative), row.size());
        }
        // Writes the entry itself to dest and fills its record. The skipped and noTraverse flags
        // decide the later steps: whether its attributes are set and whether it is walked into.
        if (!RestoreData(db, relative, dest, record, param.overwrite, skipped, noTraverse)) {
            PROTO_IMGERR("failed to download data [%s]  to [%s]", relative.c_str(), dest.c_str());
            return false;
        }
        folder = IsFolder(record);
        if (folder && progress) {
            progress->AddTransfer(kFolderBytes, false);
        }
        // Applied to destFolder plus the whole folder part, so "/d" and "a/b" give "/d/a/b", using
        // the record RestoreParentPath filled.
        if (parentPending && !RestoreMeta(db, destFolder + "/" + folderPart, parentRecord)) {
            PROTO_IMGERR("failed to restore meta [%s], (restore to [%s])", folderPart.c_str(), destFolder.c_str());
            return false;
        }
        if (progress) {
            progress->AddTransfer(0, true);
        }
    }
    // Walks below only for the whole share or a folder RestoreData did not flag, only for a
    // recursive restore, and only where the destination probe says to descend.
    if ((wholeShare || (folder && !noTraverse)) && param.recursive && CheckTraverseByDest(dest, param.overwrite)) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] Start Traverse [%s]", relative.c_str());
        }
        if (!DoTraverse(db, relative, dest, entry.patterns, true, param.metaData, param.overwrite)) {
            PROTO_IMGERR("failed to do traverse on db[%s] and path[%s]", GetDebugHelper().StrDBInfo(db),
                         relative.c_str());
            return false;
        }
    }
    // Everything below must be written before the entry's own times are set,
    // and the share's result must include every entry.
    if (!TakeQueuedEntries(true)) {
        return false;
    }
    // The share root gets no attributes, and a skipped entry keeps whatever is already at its
    // destination.
    if (!skipped && !wholeShare) {
        if (param.metaData && !RestoreMeta(db, dest, record)) {
            PROTO_IMGERR("failed to restore meta to [%s]", dest.c_str());
            return false;
        }
        if (!RestoreTime(dest, record)) {
            PROTO_IMGERR("failed to restore time to [%s]", dest.c_str());
            return false;
        }
    }
    // Reached only when every step succeeded; partial may still have been set along the way.
    setShareResult(db, true);
    return true;
}

// The counting walk over every entry, giving the sink a total. A failure reports a failed or
// cancelled result, read from the error before it is replaced by ST_UNKNOWN. Unlike the restoring
// walk, this report is made for any database type.
bool RestoreController::StartCountTotal(const RestoreParameter& param)
{
    for (const RestorePathInfo& entry : param.paths) {
        if (!countSelected(entry, param)) {
            if (context.progress) {
                using namespace OVRE::Backup;
                context.progress->SetShareResult(GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                               : PROGRESS_RESULT_FAILED);
            }
            SetErr(Header::ST_UNKNOWN);
            return false;
        }
    }
    return true;
}

bool RestoreController::countSelected(const RestorePathInfo& entry, const RestoreParameter& param)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    const std::string& relative = entry.path.relative_path;
    if (gDebugLvl >= 0) {
        const std::string description = GetDebugHelper().StrDetailPath(entry.path);
        PROTO_IMGERR("[RestoreCtrl] Start Total Count [%s]", description.c_str());
    }
    std::string dest = entry.destination;
    if (relative != kWholeShare) {
        dest = entryDestination(entry, param.parentCreate);
        FileBrowseInfo row;
        if (!GetFileInfo(db, relative, row)) {
            PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), relative.c_str());
            return false;
        }
        // Keeps the relative path of the first counted entry that is not a whole share; later
        // entries do not replace it.
        if (cloud_.firstPath.empty()) {
            cloud_.firstPath = relative;
        }
        if (context.progress) {
            // A selected folder adds 4096 and a file adds its size, so a 10-byte file adds 10.
            context.progress->AddTotal(row.is_dir() ? kFolderBytes : static_cast<unsigned long long>(row.size()),
                                       true);
        }
        // A file has nothing below it, so counting for this entry ends here.
        if (!row.is_dir()) {
            return true;
        }
    }
    // Uses the plain probe, so counting never marks the session partial. A failed check just
    // leaves that subtree uncounted.
    if (param.recursive && probeTraverse(dest, param.overwrite) == PROBE_DESCEND &&
        !DoTraverse(db, relative, dest, entry.patterns, false, param.metaData, param.overwrite)) {
        PROTO_IMGERR("failed to do traverse on db[%s] and path[%s]", GetDebugHelper().StrDBInfo(db),
                     relative.c_str());
        return false;
    }
    return true;
}

// A safe name passes. An unsafe one is always skipped, and only the restoring walk logs it
// (control bytes shown as '?') and records ST_DETECT_BAD against the share and folder. Without
// enablePartial that fails the walk; with it the error is cleared, the session is marked partial
// and the walk goes on.
bool RestoreController::acceptChildName(const IMG_LOCAL_DB_INFO& db, const std::string& folder,
                                        const std::string& name, bool blDoRestore, bool& skip)
{
    skip = false;
    if (isSafeRestoreName(name)) {
        return true;
    }
    skip = true;
    if (!blDoRestore) {
        // The restoring walk reports it.
        return true;
    }
    const std::string where = join(db.share.getName(), folder);
    PROTO_IMGERR("Error: refused name [%s] in [%s]", printable(name).c_str(), where.c_str());
    SetErrPath(Header::ST_DETECT_BAD, where);
    if (!enablePartial) {
        return false;
    }
    PROTO_IMGERR("[Restore fail] %s", where.c_str());
    ClearErr();
    partial = true;
    return true;
}

bool RestoreController::DoTraverse(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                   const std::list<std::string>& patterns, bool blDoRestore, bool metaData,
                                   IMG_OVERWRITE_OPT overwrite)
{
    // The whole share is passed as ".", so an empty path is rejected as a bad parameter before
    // anything is listed.
    if (path.empty()) {
        SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("BUG: NULL parameter of [%s]", dest.c_str());
        return false;
    }
    std::list<FileBrowseInfo> entries;
    if (!GetFileList(db, path, entries)) {
        PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), path.c_str());
        return false;
    }
    const std::shared_ptr<ProgressHelper>& progress = context.progress;
    const std::string& shareName = db.share.getName();
    // A descent rebuilds the filter from the same patterns, so it holds for
    // every child of this folder.
    filter.clear();
    filter.addIncludePattern("**/");
    for (const std::string& pattern : patterns) {
        filter.addIncludePattern(pattern);
    }
    for (const FileBrowseInfo& child : entries) {
        const std::string& name = child.name();
        bool skipName = false;
        if (!acceptChildName(db, path, name, blDoRestore, skipName)) {
            return false;
        }
        if (skipName) {
            continue;
        }
        // Children of the whole share get no "./" prefix: path "." with child "b" gives "b", while
        // path "a" gives "a/b".
        const std::string childPath = path == kWholeShare ? name : join(path, name);
        const std::string childDest = join(dest, name);
        // The filter sees a share-rooted path with a trailing '/' for folders. Share "s", path "a"
        // and folder "b" give "/s/a/b/"; a file "b" gives "/s/a/b".
        const std::string filterPath = "/" + shareName + "/" + childPath + (child.is_dir() ? "/" : "");
        // Filtered-out children and anything isInOvreEaDir recognises are neither counted,
        // restored nor walked into.
        if (filter.filterOutIncludeException(filterPath) || OVRE::Backup::Path::isInOvreEaDir(childPath)) {
            continue;
        }
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl]: restore final dest path : [%s], restore remote path: [%s], size:[%llu], "
                         "blDoRestore:[%d]",
                         childDest.c_str(), childPath.c_str(), static_cast<unsigned long long>(child.size()),
                         static_cast<int>(blDoRestore));
        }
        FILE_INFO record;
        bool skipped = false;
        bool noTraverse = false;
        bool folder = child.is_dir();
        if (blDoRestore) {
            if (progress) {
                progress->SetCurData(join(shareName, childPath), child.size());
            }
            // Entries queued by earlier children are taken, with false, before the next child
            // starts. A failure there fails the walk.
            if (!TakeQueuedEntries(false)) {
                return false;
            }
            // A queued child reports itself skipped: its data, metadata and
            // times are written in the background.
            queueAllowed = true;
            const bool restored = RestoreData(db, childPath, childDest, record, overwrite, skipped, noTraverse);
            // Cleared right after the call and before its result is checked, so queueing stays
            // limited to children restored here, even when the call fails.
            queueAllowed = false;
            if (!restored) {
                PROTO_IMGERR("failed to restore data [%s] to [%s]", childPath.c_str(), childDest.c_str());
                return false;
            }
            folder = IsFolder(record);
            // The folder decision uses the kind from the record as restored, not from the listing.
            if (folder && progress) {
                progress->AddTransfer(kFolderBytes, false);
            }
        } else if (progress) {
            // In the counting walk a folder adds 4096 with the flag set, and a file adds its
            // listed size with the flag clear.
            if (folder) {
                progress->AddTotal(kFolderBytes, true);
            } else {
                progress->AddTotal(static_cast<unsigned long long>(child.size()), false);
            }
        }
        if (folder && !noTraverse) {
            // The restoring walk may mark the session partial on a failed probe; the counting walk
            // only probes.
            const bool descend = blDoRestore ? CheckTraverseByDest(childDest, overwrite)
                                             : probeTraverse(childDest, overwrite) == PROBE_DESCEND;
            // One recursive call per folder level. A failure anywhere below fails every caller up
            // to the selected entry.
            if (descend && !DoTraverse(db, childPath, childDest, patterns, blDoRestore, metaData, overwrite)) {
                return false;
            }
        }
        // Set only for children restored here. A skipped or queued child is left alone here.
        if (blDoRestore && !skipped) {
            if (metaData && !RestoreMeta(db, childDest, record)) {
                PROTO_IMGERR("failed to restore meta to [%s]", childDest.c_str());
                return false;
            }
            if (!RestoreTime(childDest, record)) {
                PROTO_IMGERR("failed to restore time to [%s]", childDest.c_str());
                return false;
            }
        }
    }
    // The folder's times are set next: everything in it must be written first.
    if (blDoRestore && !TakeQueuedEntries(true)) {
        return false;
    }
    // Each folder walk ends with a zero-byte step with the flag set, in the transfer or the total
    // depending on the walk.
    if (progress) {
        if (blDoRestore) {
            progress->AddTransfer(0, true);
        } else {
            progress->AddTotal(0, true);
        }
    }
    return true;
}

}  // namespace Protocol
