// The version's side of the missing-file enumeration of a cloud cache image:
// the file-list databases of the selected shares first, then the selection's
// virtual-file offsets handed to the file store, whose stages name the index
// parts.

#include <set>
#include <string>

#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/image/version.h"

namespace {

// These are the POSIX st_mode file-type mask and the folder type value.
const int kFolderModeType = 0x4000;
const int kModeTypeMask = 0xF000;

bool isFolderMode(long long mode)
{
    return (mode & kModeTypeMask) == kFolderModeType;
}

// Adds the path when nothing exists there.
int addWhenMissing(const std::string& path, std::set<std::string>& result)
{
    bool exists = false;
    bool isFolder = false;
    // A folder at the path counts as present; only a path where nothing exists is added.
    if (PathExistCheck(path, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking %s failed", path.c_str());
        return -1;
    }
    if (!exists) {
        result.insert(path);
    }
    return 0;
}

}  // namespace

// A whole-share selection: an empty `relinkPath_` makes `collectShareOffsets` walk every row of
// each share. Setting stage 1 restarts the enumeration.
int Version::prepareRestoreRelink(const std::list<IMG_LOCAL_DB_INFO>& shares)
{
    relinkShares_.clear();
    relinkPath_.clear();
    relinkRecursive_ = true;
    for (const IMG_LOCAL_DB_INFO& db : shares) {
        std::string share;
        if (!getLocalDBShareName(db, share)) {
            IMGERR(0, "Error: failed to get local db share name");
            return -1;
        }
        relinkShares_.push_back(share);
    }
    relinkStage_ = 1;
    return 0;
}

// The path is share-relative, so exactly one share is kept. `recursive` decides whether a folder's
// descendants are added.
int Version::prepareRestoreRelink(const IMG_LOCAL_DB_INFO& db, const std::string& path, bool recursive)
{
    if (path.empty()) {
        IMGERR(0, "Error: empty input path");
        return -1;
    }
    relinkShares_.clear();
    relinkPath_.clear();
    std::string share;
    if (!getLocalDBShareName(db, share)) {
        IMGERR(0, "Error: failed to get local db share name");
        return -1;
    }
    relinkShares_.push_back(share);
    relinkPath_ = path;
    relinkRecursive_ = recursive;
    relinkStage_ = 1;
    return 0;
}

// Works in stages across calls. Stage 0 means nothing was prepared. Stage 1 reports the missing
// file-list databases, plus the key database when `withKeys` is set, and returns with `more` set.
// Stage 2 gathers the offsets from those databases and then falls through. From stage 3 on, each
// call asks the file store for its next names.
int Version::enumRestoreLackFile(bool withKeys, std::set<std::string>& result, bool& more)
{
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return -1;
    }
    // Each call returns only this round's names, so the caller must use or copy them before
    // calling again.
    result.clear();
    if (relinkStage_ == 0) {
        IMGERR(0, "Error: calling prepareRestoreRelink()");
        return -1;
    }
    if (relinkStage_ == 1) {
        for (const std::string& share : relinkShares_) {
            if (addWhenMissing(VersionListDbPath(repoPath_, targetId_, share, versionId_), result) != 0) {
                return -1;
            }
        }
        if (withKeys && addWhenMissing(VkeyDbPath(repoPath_, targetId_), result) != 0) {
            return -1;
        }
        // The next stage reads these databases, so they must be on disk before the caller asks for
        // more.
        relinkStage_ = 2;
        more = true;
        return 0;
    }
    if (relinkStage_ == 2) {
        if (setRestoreRelinkVirtualFileOffset() != 0) {
            return -1;
        }
        relinkStage_ = 3;
    }
    if (fileStore_.enumRestoreLackFile(result, more) != 0) {
        IMGERR(0, "Error: enumRestoreLackFile failed");
        return -1;
    }
    return 0;
}

int Version::setRestoreRelinkVirtualFileOffset()
{
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return -1;
    }
    // A path only has meaning within one share, so a path selection with any other number of
    // shares is refused.
    if (!relinkPath_.empty() && relinkShares_.size() != 1) {
        IMGERR(0, "BUG: invalid share-list size[%d] (must be 1)", static_cast<int>(relinkShares_.size()));
        return -1;
    }
    // Old offsets are cleared first, so a re-run does not mix selections.
    if (fileStore_.resetRestoreRelinkOffset(false) != 0) {
        IMGERR(0, "Error: clearing virtual-file restore relink offset failed");
        return -1;
    }
    for (const std::string& share : relinkShares_) {
        if (collectShareOffsets(share) != 0) {
            return -1;
        }
        if (!relinkPath_.empty()) {
            break;
        }
    }
    if (fileStore_.prepareRestoreRelink() != 0) {
        IMGERR(0, "Error: prepare virtual-file restore relink  failed");
        return -1;
    }
    return 0;
}

// Opens its own reader for the share instead of the version's shared one, and closes it on return.
// For a path, it adds that entry's offset and, when recursive and the entry is a folder, the
// offsets below it. Otherwise it adds every row's offset.
int Version::collectShareOffsets(const std::string& share)
{
    ImgVersionListDb db;
    if (db.openRead(repoPath_, targetId_, ImgGuard::VersionList(share, versionId_), setting_.seqIdQuery) != 0) {
        IMGERR(0, "Error: version_list db open failed");
        return -1;
    }
    if (!relinkPath_.empty()) {
        auto failRoot = [&]() {
            IMGERR(0, "Error: failed to traverse root[%s]", relinkPath_.c_str());
            return -1;
        };
        ParentIdCache cache;
        ImgNameId nameId;
        if (getNameId(relinkPath_.c_str(), nameId, cache) != 0) {
            IMGERR(0, "Error: failed to parse nameID for [%s]", relinkPath_.c_str());
            return failRoot();
        }
        FILE_INFO info;
        const int found = db.stat(nameId, info);
        // When `entryNotFound` returns anything other than -1, the check below still fails, with
        // the root logged.
        if (found == -2 && db.entryNotFound(relinkPath_, cache) == -1) {
            // Listed in its folder, but no row has its name's id: the list
            // is recorded as damaged, as a restore from the disk finds it.
            return -1;
        }
        if (found != 0) {
            // The list's reader recorded why (a damaged row names the list).
            IMGERR(0, "Error: failed to stat root [%s]", relinkPath_.c_str());
            return -1;
        }
        // A zero offset adds nothing for the root itself, but a folder root is still walked.
        if (info.virtual_idx_offset == 0) {
            IMGERR(0, "Warning: restore file [%s] has zeor virtual-file offset", relinkPath_.c_str());
        } else if (fileStore_.addRestoreRelinkOffset(info.virtual_idx_offset) != 0) {
            IMGERR(0, "Error: addRestoreRelink (%lld) failed", static_cast<long long>(info.virtual_idx_offset));
            return failRoot();
        }
        if (relinkRecursive_ && isFolderMode(info.mode) && traverse_folder(relinkPath_, nameId, db) != 0) {
            return failRoot();
        }
        return 0;
    }
    if (db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_OFFSET, versionId_, false, false) != 0) {
        IMGERR(0, "Error: prepare select statement failed");
        return -1;
    }
    // Runs until the select reports no more rows (0). A negative result is an error.
    while (true) {
        int64_t offset = 0;
        const int got = db.doSelectAll(offset);
        if (got < 0) {
            IMGERR(0, "Error: DB select failed");
            return -1;
        }
        if (got == 0) {
            return 0;
        }
        if (offset == 0) {
            IMGERR(0, "Warning: restore file in share (%s) has zeor virtual-file offset", share.c_str());
            continue;
        }
        if (fileStore_.addRestoreRelinkOffset(offset) != 0) {
            IMGERR(0, "Error: addRestoreRelink (%lld) failed", static_cast<long long>(offset));
            return -1;
        }
    }
}

// Depth-first, with recursion as deep as the folder tree. `childPath` is carried only for the log
// lines.
int Version::traverse_folder(const std::string& path, const ImgNameId& nameId, ImgVersionListDb& db)
{
    std::list<ImgVersionListDb::TraverseInfo> children;
    if (db.listDir(nameId, children) != 0) {
        IMGERR(0, "Error: failed to listDir for [%s]", path.c_str());
        return -1;
    }
    for (const ImgVersionListDb::TraverseInfo& child : children) {
        // The share root "." is not written into child paths, so its children appear as bare
        // names.
        const std::string childPath = path == "." ? child.name : path + "/" + child.name;
        if (!child.nameId.isValid()) {
            // The restore finds no row for it and names the damage; nothing
            // of it is fetched.
            IMGERR(0, "Warning: restore file [%s] has a damaged name id", childPath.c_str());
            continue;
        }
        // `continue` also skips the descent, so a folder with a zero offset adds none of its
        // contents.
        if (child.virtualFileOffset == 0) {
            IMGERR(0, "Warning: restore file [%s] has zeor virtual-file offset", childPath.c_str());
            continue;
        }
        if (fileStore_.addRestoreRelinkOffset(child.virtualFileOffset) != 0) {
            IMGERR(0, "Error: addRestoreRelink (%lld) for [%s]failed", static_cast<long long>(child.virtualFileOffset),
                   childPath.c_str());
            return -1;
        }
        if (isFolderMode(child.mode) && traverse_folder(childPath, child.nameId, db) != 0) {
            IMGERR(0, "Error: failed traverse folder [%s]", childPath.c_str());
            return -1;
        }
    }
    return 0;
}

int Version::prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO& share, const std::string& path, int limit,
                                         int& lastBucket, DataRestoreLackType& lackType)
{
    long long offset = 0;
    // Passes only `vfOffset`, so Open makes the offset-only query. A -2 from a missing entry is
    // handed back as is.
    const int opened = Open(share, path, nullptr, &offset);
    if (opened < 0) {
        IMGERR(0, "Failed to restore open \n");
        return opened;
    }
    if (fileStore_.prepareDataRestoreLackQuery(offset, limit, lastBucket, lackType) != 0) {
        IMGERR(0, "Error: opening virtual file of %s failed (offset=%lld", path.c_str(), offset);
        return -1;
    }
    return 0;
}

int Version::getDataRestoreLackBucket(std::set<int>& buckets, int& lastBucket, std::list<std::string>& unused)
{
    return fileStore_.getDataRestoreLackBucket(buckets, lastBucket, unused);
}

int Version::getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& other)
{
    return fileStore_.getDataRestoreLackFile(files, other);
}
