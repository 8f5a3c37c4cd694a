#pragma once
// The walks of a restore session (restore_controller.h) over its selected
// entries: the restoring walk of a local repository; the counting walk that
// feeds the progress sink beforehand and, for a cloud repository, writes the
// restore schedule instead of restoring (cloud_restore_schedule.h); and the
// recursive walk over one folder that both use. Listings and rows come from
// the session's concrete controller, and one entry is restored by the
// session's entry steps.
//
// Every child name is checked before it becomes part of a destination path;
// a name that cannot be one is damaged data.

#include <cstdint>
#include <list>
#include <string>

#include "base/path/path_filter.h"
#include "fileinfo.pb.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/session/restore_context.h"

namespace Protocol {

class RestoreController;

class RestoreWalk {
public:
    explicit RestoreWalk(RestoreController& session) : session_(session) {}
    RestoreWalk(const RestoreWalk&) = delete;
    RestoreWalk& operator=(const RestoreWalk&) = delete;

    bool StartRestore(const RestoreParameter& param);
    bool StartCountTotal(const RestoreParameter& param);
    bool DoTraverse(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                    const std::list<std::string>& patterns, bool blDoRestore, bool metaData,
                    IMG_OVERWRITE_OPT overwrite);
    // Whether the walk descends into the folder restored at dest. A probe
    // that fails makes the restore partial: the subtree is left out.
    bool CheckTraverseByDest(const std::string& dest, IMG_OVERWRITE_OPT overwrite);
    // The destination of a selected entry whose relative path is not ".".
    std::string entryDestination(const RestorePathInfo& entry, bool parentCreate) const;

private:
    bool restoreSelected(const RestorePathInfo& entry, const RestoreParameter& param);
    bool countSelected(const RestorePathInfo& entry, const RestoreParameter& param);
    // A child name from the image that cannot be a destination name is
    // damaged data: tolerated (skipped, partial) with the partial option.
    bool acceptChildName(const IMG_LOCAL_DB_INFO& db, const std::string& folder, const std::string& name,
                         bool blDoRestore, bool& skip);

    // Damage of the share's file list at the entry `path`, bound for `dest`:
    // named with the list; tolerated (left out, partial) with the partial
    // option, and then named where it was to go, or with the list when `dest`
    // is empty (no place is known for it).
    bool refuseDamagedEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                            const char* what);
    // After a walk of `folder` (share-relative, "." for the whole share) to
    // `dest`: the rows of the list that no folder reaches and that it may
    // hold, each damage of the list.
    bool refuseUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& folder, const std::string& dest);
    // Whether this walk reports damage: the restoring walk, or the counting
    // walk of a cloud restore, which restores what it schedules.
    bool reportsDamage(bool blDoRestore) const;

    // The steps of the restoring walk over one selected entry.
    struct EntryVisit;
    // Announces the entry and confines the writer to its destination folder.
    bool beginSelected(const RestorePathInfo& entry);
    // A selected entry below the share: its parents when asked, then itself.
    bool restoreSelectedItem(const RestorePathInfo& entry, const RestoreParameter& param, EntryVisit& item);
    // The folders above a selected entry, outermost first; parentPending
    // when their metadata is still to be restored after the entry.
    bool restoreParentsOf(const IMG_LOCAL_DB_INFO& db, const std::string& destFolder, const std::string& folderPart,
                          bool parentMeta, FILE_INFO& parentRecord, bool& parentPending);

    // The steps of DoTraverse for each child of the folder.
    struct FolderWalk;
    bool walkChild(const FolderWalk& walk, const FileBrowseInfo& child);
    // PrefetchRecords for the next children of the folder, from `from` on.
    void prefetchFrom(const IMG_LOCAL_DB_INFO& db, const std::string& folder,
                      std::list<FileBrowseInfo>::const_iterator from, std::list<FileBrowseInfo>::const_iterator end);
    // Left out by the patterns, or inside an extended-attribute folder.
    bool filteredOut(const IMG_LOCAL_DB_INFO& db, const std::string& childPath, bool isFolder);
    bool restoreChildData(const FolderWalk& walk, const FileBrowseInfo& child, EntryVisit& visit);
    // The counting walk's step: the child's share of the total and, for a
    // cloud restore, its place in the schedule once its row is read; a
    // child left out is marked skipped.
    bool countChild(const FolderWalk& walk, const FileBrowseInfo& child, EntryVisit& visit);
    // After the counting walk failed to read a child's record: whether only
    // the attributes of a folder are lost, which leaves it to be walked.
    bool attributesLost(const EntryVisit& visit);
    // Walks the child folder when its destination lets the walk in.
    bool descendInto(const FolderWalk& walk, const EntryVisit& visit);

    RestoreController& session_;
    // The include filter, rebuilt for each folder of the walk.
    OVRE::Backup::PathFilter filter_;
    // The rows the walk's folder listings held, since the walk of a share began.
    uint64_t listed_ = 0;
};

}  // namespace Protocol
