#pragma once
// The loaded version's entries as the local restore sees them: the target and
// version loaded for a restore, folder listings, entry records and the records
// of a batch looked up ahead, and the image engine's recorded error as a
// result and a detail that names the entry. Names are encrypted in an
// encrypted target's file lists: paths going in are encrypted component by
// component, names coming out are decrypted. A lookup that fails says how;
// the controller records it as the session's result.

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileinfo.pb.h"
#include "header.pb.h"

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/browse_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/restore/client_restore.h"

namespace Protocol {

class DebugHelper;
class ServerHelper;
struct RestoreContext;

class LocalVersionEntries {
public:
    enum class Lookup {
        OK,
        BAD_NAME,     // the path could not be encrypted (logged)
        NOT_FOUND,    // no such entry, and no damage recorded
        IMAGE_ERROR,  // the engine recorded why
        REFUSED,      // the result says why
    };

    LocalVersionEntries(ServerHelper& image, RestoreContext& context) : image_(image), context_(context) {}

    // Loads target and version for a restore (PrepareToRestore): IMAGE_ERROR
    // when a damaged file of the version made it look missing, REFUSED with
    // the result otherwise; an image of a newer engine is refused as too
    // new for this program.
    Lookup load(const std::string& repoPath, const std::string& targetId, int versionId, Header_Result& result);
    // A name that cannot be decrypted is listed nameless (the walk reports
    // it), or, given `undecryptable`, ends the listing with BAD_NAME and its
    // stored name there, which may be empty.
    Lookup list(const IMG_LOCAL_DB_INFO& db, const std::string& path, std::list<FileBrowseInfo>& out,
                std::optional<std::string>* undecryptable = nullptr);
    Lookup info(const IMG_LOCAL_DB_INFO& db, const std::string& path, FileBrowseInfo& out);
    // Looks up the records of entries about to be restored in one query;
    // each entry's own lookup reports what fails here.
    void prefetch(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths);
    // The rows of the share's list that no folder can reach and that may lie
    // in the folder `scope` ("." for the whole share) whose walk listed
    // `listed` rows: how many, and the first `limit` by share-relative path,
    // or by name when its folder cannot be told. OK, BAD_NAME, or
    // IMAGE_ERROR (also when `cancelled` ended the search).
    Lookup unreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed, size_t limit,
                     const std::function<bool()>& cancelled, uint64_t& count,
                     std::vector<ImgVersionListDb::UnreachedRow>& first);
    // Records the share's list as the damaged file behind a failure, for `what`.
    void noteListDamage(const IMG_LOCAL_DB_INFO& db, const char* what);
    // The entry's full record, and its data opened for reading.
    Lookup record(const IMG_LOCAL_DB_INFO& db, const std::string& path, FILE_INFO& record);

    // An entry about to be restored: logged, and refused (a fault of the
    // caller, logged) when it is the entry whose record was read last.
    bool isRepeat(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                  IMG_OVERWRITE_OPT option, DebugHelper& debug) const;
    void noteRestored(const IMG_LOCAL_DB_INFO& db, const std::string& path);

    // The engine's recorded error as a result and a detail. Damage that names
    // a file of the target also names the entry being restored: `selected`,
    // or the share and path of db and path when there are none.
    Header_Result imageError(const IMG_LOCAL_DB_INFO* db, const std::string& path, const std::string& selected,
                             ImgErrInfo& info);
    // The record holds damage of the target (error 8).
    static bool damageRecorded();
    // Damaged data found by the restore, recorded in the engine's record with
    // the entry's share and path: the cause, whatever was recorded before.
    static void noteDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path);

private:
    bool encrypted() const;
    bool encryptPath(std::string& path) const;
    // The stored form of a path: from the prefetched batch, or encrypted now.
    bool storedPath(const std::string& path, std::string& stored) const;
    // A failed listing or lookup: a damaged file of the target can make an
    // entry look missing.
    static Lookup failed(Header_Result result);
    static void fillRow(const BROWSE_INFO& entry, FileBrowseInfo& row);

    ServerHelper& image_;
    RestoreContext& context_;
    // The stored paths of the batch prefetch looked up last, by path.
    std::unordered_map<std::string, std::string> storedPaths_;
    IMG_LOCAL_DB_INFO lastDb_;
    std::string lastPath_;
};

// The entry at `path` ("." for the whole share) of db, as results name it:
// the share's folder and the path.
std::string EntryName(const IMG_LOCAL_DB_INFO& db, const std::string& path);
// Damage of `item`, a file of the target, found at `entry`: "item (entry)",
// or the entry alone when it is the item itself.
std::string NameDamageAt(const std::string& item, const std::string& entry);

// Loads target and version for a restore: ST_DB_NOT_PREPARED when the target
// does not load, ST_VERSION_NOT_COMPLETE for a version whose backup did not
// complete, otherwise the version load's own result.
bool PrepareToRestore(ServerHelper& image, const std::string& repoPath, const std::string& targetId, int versionId,
                      Header_Result& result);

}  // namespace Protocol
