// The walks of a restore session over the selected entries (restore_walk.h).

#include "ovrededup/session/restore_walk.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/entry_mode.h"
#include "ovrededup/protocol/client_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/session/restore_controller.h"

namespace Protocol {

namespace {

using OVRE::Backup::Path::join;

// A fixed amount each folder adds, both to the counted total and to the transfer, so that the two
// walks agree on folders.
const unsigned long long kFolderBytes = 4096;
// The children of a folder whose records are looked up together.
const size_t kPrefetchBatch = 64;
// The relative path that selects a whole share. Children of the share are named bare, without this
// prefix.
const char* const kWholeShare = ".";

// A name as a log line may show it: control bytes become '?'.
std::string printable(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        // Each byte is cast to unsigned char because iscntrl is undefined for negative values
        // other than EOF.
        if (std::iscntrl(static_cast<unsigned char>(c))) {
            c = '?';
        }
    }
    return out;
}

// A row whose folder the list cannot tell, named: "…/name".
const char kFolderUnknown[] = "\u2026/";

// Where a share-relative path lies below the folder a walk restored to its
// destination.
std::string pathInFolder(const std::string& folder, const std::string& path)
{
    // For the whole share, or when relative gives an empty result, the full share-relative path is
    // used.
    const std::string inside = folder == kWholeShare ? std::string() : OVRE::Backup::Path::relative(path, folder);
    return inside.empty() ? path : inside;
}

// The outcome of probeTraverse: descend, skip, or a check that failed.
enum TraverseProbe { PROBE_SKIP = 0, PROBE_DESCEND = 1, PROBE_ERROR = -1 };

// Looks below the writer's destination, never through a link: the
// destination itself is the folder the writer opened. Before any destination
// is set, the path alone is looked at.
TraverseProbe probeTraverse(ClientRestore& writer, const std::string& dest, IMG_OVERWRITE_OPT overwrite)
{
    // With IMG_OVERWRITE_ALL the destination is never probed.
    if (overwrite == IMG_OVERWRITE_ALL) {
        return PROBE_DESCEND;
    }
    bool exists = false;
    bool isFolder = false;
    // Without a destination root, PathExistCheck looks at dest as given; otherwise ProbeAt looks
    // below the root.
    const int probed = writer.GetDestRoot().empty() ? PathExistCheck(dest, exists, isFolder)
                                                    : writer.ProbeAt(dest, exists, isFolder);
    if (probed < 0) {
        IMGERR(0, "Error: checking %s failed", dest.c_str());
        return PROBE_ERROR;
    }
    // A missing destination or an existing folder is descended into. An existing non-folder, such
    // as a file where the folder would go, stops the descent there.
    return (!exists || isFolder) ? PROBE_DESCEND : PROBE_SKIP;
}

}  // namespace

// The restoring walk's form of probeTraverse. A failed probe does not end the restore: dest is
// recorded as left out and the descent is skipped.
bool RestoreWalk::CheckTraverseByDest(const std::string& dest, IMG_OVERWRITE_OPT overwrite)
{
    const TraverseProbe probe = probeTraverse(session_.GetClientHelper().GetWriter(), dest, overwrite);
    if (probe == PROBE_ERROR) {
        // What lies below is not restored: the restore must not look complete.
        session_.LeaveOut(dest, Header::ST_UNKNOWN);
    }
    return probe == PROBE_DESCEND;
}

// With parentCreate and a path that has a folder part, the whole relative path is rebuilt below
// the destination. Otherwise only the last component lands there.
std::string RestoreWalk::entryDestination(const RestorePathInfo& entry, bool parentCreate) const
{
    const std::string& relative = entry.path.relative_path;
    if (parentCreate && OVRE::Backup::Path::dirname(relative) != ".") {
        return join(entry.destination, relative);
    }
    return join(entry.destination, OVRE::Backup::Path::basename(relative));
}

// Entries are restored in order. The first failure marks that entry's share as failed and stops,
// so no later entry is attempted.
bool RestoreWalk::StartRestore(const RestoreParameter& param)
{
    if (session_.getProgress()) {
        session_.getProgress()->SetBucketDownloaded(true);
    }
    for (const RestorePathInfo& entry : param.paths) {
        if (!restoreSelected(entry, param)) {
            session_.setShareResult(entry.path.db, false);
            return false;
        }
    }
    return true;
}

// An entry a restoring walk has reached, as its steps pass it on.
struct RestoreWalk::EntryVisit {
    std::string path;  // relative to the share
    std::string dest;
    FILE_INFO record;
    bool skipped = false;
    bool noTraverse = false;
    // Starts true so the whole share, which has no record, is walked like a folder.
    // restoreSelectedItem sets it from the record.
    bool folder = true;
};

// The steps run in order: set the destination root, restore the item itself unless it is the whole
// share, walk below it, check for unreached rows, drain the queue, and finally set the item's own
// attributes.
bool RestoreWalk::restoreSelected(const RestorePathInfo& entry, const RestoreParameter& param)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    if (!beginSelected(entry)) {
        return false;
    }
    const bool wholeShare = entry.path.relative_path == kWholeShare;
    EntryVisit item;
    item.path = entry.path.relative_path;
    item.dest = entry.destination;
    if (!wholeShare) {
        item.dest = entryDestination(entry, param.parentCreate);
        if (!restoreSelectedItem(entry, param, item)) {
            return false;
        }
    }
    // Descending requires the whole share or a folder without noTraverse, the recursive option,
    // and a destination probe that allows it.
    if ((wholeShare || (item.folder && !item.noTraverse)) && param.recursive &&
        CheckTraverseByDest(item.dest, param.overwrite)) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] Start Traverse [%s]", item.path.c_str());
        }
        // listed_ restarts for each selected entry. DoTraverse adds each folder's row count to it,
        // and FindUnreached receives the total.
        listed_ = 0;
        if (!DoTraverse(db, item.path, item.dest, entry.patterns, true, param.metaData, param.overwrite)) {
            PROTO_IMGERR("failed to do traverse on db[%s] and path[%s]", session_.GetDebugHelper().StrDBInfo(db),
                         item.path.c_str());
            return false;
        }
        if (!refuseUnreached(db, item.path, item.dest)) {
            return false;
        }
    } else if (!wholeShare && !item.folder && EntryMode::hasEntryType(item.record.mode) &&
               !refuseUnreached(db, item.path, item.dest)) {
        // A file or link that the list names as the folder of other rows:
        // those were lost with it. An entry left out unread is named alone.
        return false;
    }
    // Everything below must be written before the entry's own times are set,
    // and the share's result must include every entry.
    if (!session_.TakeQueuedEntries(true)) {
        return false;
    }
    // A skipped item gets no attributes: it was either left as it was or left out.
    if (!wholeShare && !item.skipped && !session_.RestoreAttributes(item.dest, item.record, param.metaData)) {
        return false;
    }
    session_.setShareResult(db, true);
    return true;
}

bool RestoreWalk::beginSelected(const RestorePathInfo& entry)
{
    const std::string& destFolder = entry.destination;
    if (entry.path.db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE && session_.getProgress()) {
        session_.getProgress()->SetCurShare(entry.path.remotePath);
    }
    if (gDebugLvl >= 0) {
        const std::string description = session_.GetDebugHelper().StrDetailPath(entry.path);
        PROTO_IMGERR("[RestoreCtrl] Start Restore [%s], [%s]", destFolder.c_str(), description.c_str());
    }
    // Nothing of this entry may land outside its destination folder.
    Header_Result rootResult = Header::ST_UNKNOWN;
    if (session_.GetClientHelper().SetDestRoot(destFolder, rootResult) < 0) {
        // The failure is pinned to the destination folder itself, before any entry is opened.
        session_.SetErrPath(rootResult, destFolder);
        PROTO_IMGERR("failed to use destination folder [%s]", destFolder.c_str());
        return false;
    }
    return true;
}

// Missing parents come first, then the item's data, and only after that the deepest parent's
// metadata, so writing the item cannot alter that folder after its times are set.
bool RestoreWalk::restoreSelectedItem(const RestorePathInfo& entry, const RestoreParameter& param, EntryVisit& item)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    const std::string& destFolder = entry.destination;
    const std::shared_ptr<ProgressHelper>& progress = session_.getProgress();
    const std::string folderPart = OVRE::Backup::Path::dirname(item.path);
    FILE_INFO parentRecord;
    bool parentPending = false;
    if (param.parentCreate && folderPart != ".") {
        // The selected entry is named in the session only while its parents are made, and is
        // cleared before their result is checked.
        session_.SetSelectedEntry(join(db.share.getName(), item.path));
        const bool parentsReady = restoreParentsOf(db, destFolder, folderPart, param.parentMeta, parentRecord,
                                                   parentPending);
        session_.SetSelectedEntry(std::string());
        if (!parentsReady) {
            return false;
        }
    }
    if (progress) {
        FileBrowseInfo row;
        if (!session_.GetFileInfo(db, item.path, row)) {
            PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), item.path.c_str());
            return false;
        }
        progress->SetCurData(join(db.share.getName(), item.path), static_cast<unsigned long long>(row.size()));
    }
    if (!session_.RestoreData(db, item.path, item.dest, item.record, param.overwrite, item.skipped,
                              item.noTraverse)) {
        PROTO_IMGERR("failed to download data [%s]  to [%s]", item.path.c_str(), item.dest.c_str());
        return false;
    }
    // The kind comes from the record the restore read, because a selected path may be a file or a
    // link.
    item.folder = RestoreController::IsFolder(item.record);
    if (item.folder && progress) {
        progress->AddTransfer(kFolderBytes, false);
    }
    // destFolder + "/" + folderPart is the same destination RestoreParentPath built for the
    // deepest level.
    if (parentPending && !session_.RestoreMeta(db, destFolder + "/" + folderPart, parentRecord)) {
        PROTO_IMGERR("failed to restore meta [%s], (restore to [%s])", folderPart.c_str(), destFolder.c_str());
        return false;
    }
    if (progress) {
        progress->AddTransfer(0, true);
    }
    return true;
}

// Copies folderPart into a writable, terminated buffer and cuts it at the first slash, as
// RestoreParentPath expects; for example, "a/b" gives cur "a" and rest "b".
bool RestoreWalk::restoreParentsOf(const IMG_LOCAL_DB_INFO& db, const std::string& destFolder,
                                   const std::string& folderPart, bool parentMeta, FILE_INFO& parentRecord,
                                   bool& parentPending)
{
    std::vector<char> parts(folderPart.begin(), folderPart.end());
    parts.push_back('\0');
    char* cur = parts.data();
    char* rest = strchr(cur, '/');
    if (rest) {
        *rest = '\0';
        ++rest;
    }
    bool parentSkipped = false;
    if (!session_.RestoreParentPath(parentMeta, db, destFolder, cur, rest, parentRecord, parentSkipped)) {
        return false;
    }
    // The deepest parent's metadata is still due only when metadata is wanted and that folder did
    // not already exist.
    parentPending = parentMeta && !parentSkipped;
    return true;
}

// For a cloud repository the schedule is opened before all entries and closed after them. The
// first failure stops the loop and skips EndWriting. On failure the progress reports cancelled for
// ST_CANCEL and failed otherwise, and the error is then reset to ST_UNKNOWN.
bool RestoreWalk::StartCountTotal(const RestoreParameter& param)
{
    bool ok = !session_.IsCloudRepo() || session_.CloudSchedule().StartWriting();
    for (auto it = param.paths.begin(); ok && it != param.paths.end(); ++it) {
        ok = countSelected(*it, param);
    }
    ok = ok && (!session_.IsCloudRepo() || session_.CloudSchedule().EndWriting());
    if (!ok) {
        if (session_.getProgress()) {
            using namespace OVRE::Backup;
            session_.getProgress()->SetShareResult(session_.GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                                          : PROGRESS_RESULT_FAILED);
        }
        session_.SetErr(Header::ST_UNKNOWN);
    }
    return ok;
}

bool RestoreWalk::countSelected(const RestorePathInfo& entry, const RestoreParameter& param)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    const std::string& relative = entry.path.relative_path;
    if (gDebugLvl >= 0) {
        const std::string description = session_.GetDebugHelper().StrDetailPath(entry.path);
        PROTO_IMGERR("[RestoreCtrl] Start Total Count [%s]", description.c_str());
    }
    std::string dest = entry.destination;
    if (relative != kWholeShare) {
        dest = entryDestination(entry, param.parentCreate);
        FileBrowseInfo row;
        if (!session_.GetFileInfo(db, relative, row)) {
            PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), relative.c_str());
            return false;
        }
        if (session_.IsCloudRepo() && !session_.CloudSchedule().AddSelected(entry, param, dest, row.is_dir())) {
            return false;
        }
        session_.NoteFirstCloudPath(relative);
        // A selected file counts its size and ends the count here; a selected folder counts
        // kFolderBytes and may be walked.
        session_.addCountedTotal(row.is_dir() ? kFolderBytes : static_cast<unsigned long long>(row.size()), true);
        if (!row.is_dir()) {
            return true;
        }
    }
    // The root is set only when probeTraverse will actually probe, and its result is ignored.
    // Without a root, the probe looks at the plain path.
    if (param.recursive && param.overwrite != IMG_OVERWRITE_ALL) {
        // The counting walk looks at the same destination the restoring walk uses.
        Header_Result ignored = Header::ST_UNKNOWN;
        session_.GetClientHelper().SetDestRoot(entry.destination, ignored);
    }
    if (!param.recursive ||
        probeTraverse(session_.GetClientHelper().GetWriter(), dest, param.overwrite) != PROBE_DESCEND) {
        return true;
    }
    listed_ = 0;
    if (!DoTraverse(db, relative, dest, entry.patterns, false, param.metaData, param.overwrite)) {
        PROTO_IMGERR("failed to do traverse on db[%s] and path[%s]", session_.GetDebugHelper().StrDBInfo(db),
                     relative.c_str());
        return false;
    }
    // While counting, unreached rows are checked only for a cloud repository; for a disk the
    // restoring walk checks them.
    return !reportsDamage(false) || refuseUnreached(db, relative, dest);
}

bool RestoreWalk::reportsDamage(bool blDoRestore) const
{
    return blDoRestore || session_.IsCloudRepo();
}

bool RestoreWalk::refuseDamagedEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                     const char* what)
{
    // The log shows the name with control bytes masked, and the damage is recorded before the
    // partial option is consulted.
    PROTO_IMGERR("Error: %s [%s] in [%s]", what, printable(path).c_str(), db.share.getName().c_str());
    session_.RecordListDamage(db, path, what);
    if (!session_.PartialAllowed()) {
        return false;
    }
    // Read before ClearErr, so a row without a destination is left out under the last error path.
    const std::string where = dest.empty() ? session_.GetErrPath() : dest;
    session_.ClearErr();
    session_.LeaveOut(where, Header::ST_DETECT_BAD);
    return true;
}

// count is the total number of unreached rows below folder, and first holds those returned by
// name.
bool RestoreWalk::refuseUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& folder, const std::string& dest)
{
    uint64_t count = 0;
    std::vector<ImgVersionListDb::UnreachedRow> first;
    if (!session_.FindUnreached(db, folder, listed_, count, first)) {
        return false;
    }
    for (const ImgVersionListDb::UnreachedRow& row : first) {
        // A row the list cannot place never stands in the copied folder as if
        // it had been there.
        const std::string where = row.folderKnown ? join(dest, pathInFolder(folder, row.path)) : std::string();
        // A row whose folder is unknown gets an empty destination, so refuseDamagedEntry falls
        // back to the error path; its name is prefixed with kFolderUnknown.
        const std::string named = row.folderKnown ? row.path : kFolderUnknown + row.path;
        if (!refuseDamagedEntry(db, named, where, "an entry that no folder lists")) {
            return false;
        }
    }
    // Rows beyond those returned by name are left out as a number only. For example, count 120
    // with 100 named leaves 20 unnamed.
    if (count > first.size()) {
        session_.LeaveOutUnnamed(count - first.size(), Header::ST_DETECT_BAD);
    }
    return true;
}

// A name isSafeRestoreName rejects is skipped in both walks but reported only by the restoring
// walk. Without the partial option, that report ends the restore.
bool RestoreWalk::acceptChildName(const IMG_LOCAL_DB_INFO& db, const std::string& folder, const std::string& name,
                                  bool blDoRestore, bool& skip)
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
    session_.SetErrPath(Header::ST_DETECT_BAD, where);
    if (!session_.PartialAllowed()) {
        return false;
    }
    session_.ClearErr();
    // The name itself may be hostile: the folder that holds it stands for it.
    session_.LeaveOut(where, Header::ST_DETECT_BAD);
    return true;
}

// One folder's walk, as its steps for each child see it.
struct RestoreWalk::FolderWalk {
    // These members refer to DoTraverse's arguments, so a FolderWalk lives only within the call
    // that builds it.
    const IMG_LOCAL_DB_INFO& db;
    const std::string& path;
    const std::string& dest;
    const std::list<std::string>& patterns;
    bool blDoRestore;
    bool metaData;
    IMG_OVERWRITE_OPT overwrite;
};

// Lists one folder, rebuilds the filter, and visits each child. The folder is finished by draining
// the queue and advancing progress.
bool RestoreWalk::DoTraverse(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                             const std::list<std::string>& patterns, bool blDoRestore, bool metaData,
                             IMG_OVERWRITE_OPT overwrite)
{
    if (path.empty()) {
        session_.SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("BUG: NULL parameter of [%s]", dest.c_str());
        return false;
    }
    std::list<FileBrowseInfo> entries;
    if (!session_.GetFileList(db, path, entries)) {
        PROTO_IMGERR("failed to get file list of [%s/%s]", db.share.getName().c_str(), path.c_str());
        return false;
    }
    // A descent rebuilds the filter from the same patterns, so it holds for
    // every child of this folder.
    filter_.clear();
    filter_.addIncludePattern("**/");
    for (const std::string& pattern : patterns) {
        filter_.addIncludePattern(pattern);
    }
    // Every listed row counts toward listed_, repeated names included.
    listed_ += entries.size();
    const FolderWalk walk{db, path, dest, patterns, blDoRestore, metaData, overwrite};
    size_t walked = 0;
    const std::string* previous = nullptr;
    for (auto it = entries.begin(); it != entries.end(); ++it, ++walked) {
        // When restoring, child 0, 64, 128 and so on each start a prefetch of the next batch.
        if (blDoRestore && walked % kPrefetchBatch == 0) {
            prefetchFrom(db, path, it, entries.end());
        }
        // One name's rows lie side by side: none of them is the entry.
        const bool again = previous != nullptr && *previous == it->name() && !it->name().empty();
        // For names a, b, b, c: the first b is seen twice and reported, the second b is again and
        // skipped silently, and c is walked. Empty names never count as repeated.
        const auto next = std::next(it);
        const bool twice = next != entries.end() && next->name() == it->name() && !it->name().empty();
        previous = &it->name();
        if (again) {
            continue;
        }
        // A name that can be no destination name is refused as such.
        if (twice && isSafeRestoreName(it->name())) {
            // A repeated unsafe name falls through to walkChild, where acceptChildName refuses it.
            // When damage is not reported, the whole run is skipped without a report.
            if (reportsDamage(blDoRestore) &&
                !refuseDamagedEntry(db, path == kWholeShare ? it->name() : join(path, it->name()),
                                    join(dest, it->name()), "an entry listed more than once")) {
                return false;
            }
            continue;
        }
        if (!walkChild(walk, *it)) {
            return false;
        }
    }
    // The folder's times are set next: everything in it must be written first.
    if (blDoRestore && !session_.TakeQueuedEntries(true)) {
        return false;
    }
    // Each finished folder advances the count by zero bytes with true, in whichever walk is
    // running.
    if (session_.getProgress()) {
        if (blDoRestore) {
            session_.getProgress()->AddTransfer(0, true);
        } else {
            session_.addCountedTotal(0, true);
        }
    }
    return true;
}

// A batch can hold fewer than kPrefetchBatch paths, because refused names are left out and the
// list may end first.
void RestoreWalk::prefetchFrom(const IMG_LOCAL_DB_INFO& db, const std::string& folder,
                               std::list<FileBrowseInfo>::const_iterator from,
                               std::list<FileBrowseInfo>::const_iterator end)
{
    std::vector<std::string> paths;
    for (; from != end && paths.size() < kPrefetchBatch; ++from) {
        if (isSafeRestoreName(from->name())) {
            paths.push_back(folder == kWholeShare ? from->name() : join(folder, from->name()));
        }
    }
    session_.PrefetchRecords(db, paths);
}

// For each child: check the name and the filter, then restore or count it, descend into a folder,
// and finally set its attributes (restoring only). A child skipped while counting is not
// descended.
bool RestoreWalk::walkChild(const FolderWalk& walk, const FileBrowseInfo& child)
{
    const std::string& name = child.name();
    bool skipName = false;
    if (!acceptChildName(walk.db, walk.path, name, walk.blDoRestore, skipName)) {
        return false;
    }
    if (skipName) {
        return true;
    }
    EntryVisit visit;
    visit.path = walk.path == kWholeShare ? name : join(walk.path, name);
    visit.dest = join(walk.dest, name);
    visit.folder = child.is_dir();
    if (filteredOut(walk.db, visit.path, child.is_dir())) {
        return true;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR(
            "[RestoreCtrl]: restore final dest path : [%s], restore remote path: [%s], size:[%llu], "
            "blDoRestore:[%d]",
            visit.dest.c_str(), visit.path.c_str(), static_cast<unsigned long long>(child.size()),
            static_cast<int>(walk.blDoRestore));
    }
    if (walk.blDoRestore) {
        if (!restoreChildData(walk, child, visit)) {
            return false;
        }
    } else {
        if (!countChild(walk, child, visit)) {
            return false;
        }
        if (visit.skipped) {
            return true;
        }
    }
    if (visit.folder && !visit.noTraverse && !descendInto(walk, visit)) {
        return false;
    }
    // Attributes come after the descent, so nothing is written into a folder once its times are
    // set. Skipped children, queued or left out, get none here.
    return !walk.blDoRestore || visit.skipped || session_.RestoreAttributes(visit.dest, visit.record, walk.metaData);
}

bool RestoreWalk::countChild(const FolderWalk& walk, const FileBrowseInfo& child, EntryVisit& visit)
{
    if (session_.IsCloudRepo()) {
        // The schedule restores what it holds: a child the image fails on
        // is left out here, where the disk's restoring walk leaves it out,
        // and nothing of it is scheduled or walked. A file's buckets are
        // looked up through its row when it is scheduled; a folder's row,
        // and one the listing found damaged, is read here.
        ImgErrorCode::clearError();
        // Only a folder or a row marked bad is read here. A failed read of a folder may be
        // forgiven by attributesLost; otherwise TolerateFailure decides, and a tolerated child is
        // neither scheduled nor counted.
        if ((visit.folder || child.is_bad()) && !session_.GetDetailFileInfo(walk.db, visit.path, visit.record) &&
            !attributesLost(visit)) {
            if (!session_.TolerateFailure(visit.dest)) {
                PROTO_IMGERR("failed to get detail file info of [%s] to [%s]", visit.path.c_str(),
                             visit.dest.c_str());
                return false;
            }
            visit.skipped = true;
            return true;
        }
        // The schedule may itself mark the child skipped, and then it is not counted.
        if (!session_.CloudSchedule().AddEntry(walk.db, visit.path, visit.dest, visit.folder, visit.skipped)) {
            return false;
        }
        if (visit.skipped) {
            return true;
        }
    }
    // As with selected entries, a folder counts kFolderBytes and a file its listed size.
    session_.addCountedTotal(visit.folder ? kFolderBytes : static_cast<unsigned long long>(child.size()),
                             visit.folder);
    return true;
}

// True only when the partial option, a folder record, a recorded error and a tolerated result all
// hold; both error states are then cleared.
bool RestoreWalk::attributesLost(const EntryVisit& visit)
{
    // Its row read, a folder whose record fails is created and walked all
    // the same, as the disk's walk creates it: the schedule's restore of it
    // meets the damage again and names it there, before what it holds.
    if (!session_.PartialAllowed() || !RestoreController::IsFolder(visit.record) || !session_.HasErr() ||
        !RestoreController::IsToleratedResult(session_.GetErr())) {
        return false;
    }
    session_.ClearErr();
    ImgErrorCode::clearError();
    return true;
}

bool RestoreWalk::filteredOut(const IMG_LOCAL_DB_INFO& db, const std::string& childPath, bool isFolder)
{
    // The filter sees "/share/path", with a trailing slash for folders; for example, folder a/b in
    // share s gives "/s/a/b/". Paths isInOvreEaDir accepts are dropped as well.
    const std::string filterPath = "/" + db.share.getName() + "/" + childPath + (isFolder ? "/" : "");
    return filter_.filterOutIncludeException(filterPath) || OVRE::Backup::Path::isInOvreEaDir(childPath);
}

bool RestoreWalk::restoreChildData(const FolderWalk& walk, const FileBrowseInfo& child, EntryVisit& visit)
{
    const std::shared_ptr<ProgressHelper>& progress = session_.getProgress();
    if (progress) {
        progress->SetCurData(join(walk.db.share.getName(), visit.path),
                             static_cast<unsigned long long>(child.size()));
    }
    // Queued entries are taken with false before each child; folder ends and selection ends pass
    // true.
    if (!session_.TakeQueuedEntries(false)) {
        return false;
    }
    // A queued child reports itself skipped: its data, metadata and
    // times are written in the background.
    session_.SetQueueAllowed(true);
    const bool restored = session_.RestoreData(walk.db, visit.path, visit.dest, visit.record, walk.overwrite,
                                               visit.skipped, visit.noTraverse);
    // Queueing is switched off right after, whether or not the data step succeeded, so that only
    // this child's RestoreData may be queued.
    session_.SetQueueAllowed(false);
    if (!restored) {
        PROTO_IMGERR("failed to restore data [%s] to [%s]", visit.path.c_str(), visit.dest.c_str());
        return false;
    }
    // The kind is set again from the record the restore read, replacing the listing's is_dir.
    visit.folder = RestoreController::IsFolder(visit.record);
    if (visit.folder && progress) {
        progress->AddTransfer(kFolderBytes, false);
    }
    return true;
}

bool RestoreWalk::descendInto(const FolderWalk& walk, const EntryVisit& visit)
{
    // Restoring uses CheckTraverseByDest, which records a failed probe as left out; counting
    // probes silently. Either way, not descending returns true.
    const bool descend = walk.blDoRestore ? CheckTraverseByDest(visit.dest, walk.overwrite)
                                          : probeTraverse(session_.GetClientHelper().GetWriter(), visit.dest,
                                                          walk.overwrite) == PROBE_DESCEND;
    return !descend || DoTraverse(walk.db, visit.path, visit.dest, walk.patterns, walk.blDoRestore, walk.metaData,
                                  walk.overwrite);
}

}  // namespace Protocol
