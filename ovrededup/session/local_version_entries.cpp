/*
 * Loads a version through the image and serves its folder listings, entry records, prefetches and
 * unreached-entry searches as Lookup values, keeping the engine's own error codes inside. On an
 * encrypted target each path is encrypted before it reaches the image and each returned name is
 * decrypted before the caller sees it. The engine's global error record (ImgErrorCode) is shared
 * state: it is cleared before an image call and read afterwards, so damage (IMG_ERR_BAD_FILE) can
 * be told apart from a plain not-found. storedPaths_ holds the encrypted paths of the last
 * prefetch for record(), and lastDb_/lastPath_ hold the entry last noted by noteRestored for
 * isRepeat.
 */
#include "ovrededup/session/local_version_entries.h"

#include "soft_version.pb.h"

#include <climits>

#include "base/crypt.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/session/restore_context.h"
#include "ovrededup/session/server_helper.h"

namespace Protocol {

namespace {

// The program version handed to the engine when imageError reads its error record.
SoftVersion currentSoftVersion()
{
    SoftVersion version;
    version.set_version_major(1);
    version.set_version_minor(0);
    version.set_version_sub_minor(0);
    return version;
}

// The longest stored form of a path the system allows: a plain path of
// PATH_MAX - 1 bytes, or its encrypted form, each name the Base64 text of its
// AES blocks, longest for names of one byte ("a/a/…/a").
size_t longestStoredPath(bool encrypted)
{
    // Example, taking PATH_MAX as 4096 and base64Length(16) as 24: plain is 4095, which fits 2048
    // one-byte names with 2047 slashes. Each encrypted name is 22 characters plus a slash, so 2048
    // * 23 - 1 gives 47103.
    const size_t plain = PATH_MAX - 1;
    if (!encrypted) {
        return plain;
    }
    const size_t aesBlock = 16;
    const size_t oneByteName = static_cast<size_t>(OVRE::Backup::Crypt::base64Length(aesBlock)) - 2;
    return (plain + 1) / 2 * (oneByteName + 1) - 1;
}

}  // namespace

// The share's name alone for an empty or "." path, otherwise share and path joined by a slash. For
// example, share "docs" with path "a/b" gives "docs/a/b".
std::string EntryName(const IMG_LOCAL_DB_INFO& db, const std::string& path)
{
    std::string entry;
    getLocalDBShareName(db, entry);
    return path.empty() || path == "." ? entry : entry + "/" + path;
}

// For example, item "x" with entry "docs/a" gives "x (docs/a)"; when the two are equal, the item
// appears only once.
std::string NameDamageAt(const std::string& item, const std::string& entry)
{
    return item == entry ? item : item + " (" + entry + ")";
}

// The steps run in order and stop at the first failure: load the target, check the version
// finished, load the version. LoadVersion fills result itself, so no code is set on its branch.
bool PrepareToRestore(ServerHelper& image, const std::string& repoPath, const std::string& targetId, int versionId,
                      Header_Result& result)
{
    if (image.LoadTarget(repoPath, targetId, true) < 0) {
        PROTO_IMGERR("Failed to loading target");
        result = Header::ST_DB_NOT_PREPARED;
        return false;
    }
    if (!image.IsVersionComplete(versionId)) {
        PROTO_IMGERR("Error: the selected version having unsuccessful backup");
        result = Header::ST_VERSION_NOT_COMPLETE;
        return false;
    }
    // Names and chunks are decrypted by the controller, not by the version.
    TargetEnc facts;
    if (image.LoadVersion(repoPath, targetId, versionId, facts, result, true) < 0) {
        PROTO_IMGERR("Error: loading server version (%s,targetID:%s,versionID:%d) failed", repoPath.c_str(),
                     targetId.c_str(), versionId);
        return false;
    }
    return true;
}

LocalVersionEntries::Lookup LocalVersionEntries::load(const std::string& repoPath, const std::string& targetId,
                                                      int versionId, Header_Result& result)
{
    // Clearing first means the checks below see only errors raised by this load.
    ImgErrorCode::clearError();
    if (PrepareToRestore(image_, repoPath, targetId, versionId, result)) {
        return Lookup::OK;
    }
    PROTO_IMGERR("Failed to Start to Restore: [%s], trg_id:[%s], ver_id:[%d], r: [%d]", repoPath.c_str(),
                 targetId.c_str(), versionId, static_cast<int>(result));
    // Damage, or a file or folder of the target the user may not read: the
    // engine's record names it.
    if (damageRecorded() || ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_PERMISSION) {
        return Lookup::IMAGE_ERROR;
    }
    // An image of a newer engine: this program is the one that is too old.
    if (result == Header::ST_SERVER_VERSION_NOT_SUPPORT) {
        result = Header::ST_CLIENT_VERSION_NOT_SUPPORT;
    }
    return Lookup::REFUSED;
}

bool LocalVersionEntries::encrypted() const
{
    return context_.task.isDataEnc();
}

// On an unencrypted target the path stays as given. On failure the plain text is put back, so the
// caller's string never holds part of an encrypted path.
bool LocalVersionEntries::encryptPath(std::string& path) const
{
    if (!encrypted()) {
        return true;
    }
    const std::string plain = path;
    if (!context_.restoreKey.encryptPath(path)) {
        PROTO_IMGERR("failed to encrypt file name [%s]", plain.c_str());
        path = plain;
        return false;
    }
    return true;
}

// A path from the last prefetch reuses its encrypted form; any other path is encrypted now.
bool LocalVersionEntries::storedPath(const std::string& path, std::string& stored) const
{
    const auto it = storedPaths_.find(path);
    if (it != storedPaths_.end()) {
        stored = it->second;
        return true;
    }
    stored = path;
    return encryptPath(stored);
}

// NOT_FOUND only when the image said not found and recorded no damage. A missing item that the
// engine marked as damaged counts as an image error.
LocalVersionEntries::Lookup LocalVersionEntries::failed(Header_Result result)
{
    return result == Header::ST_NOT_FOUND && !damageRecorded() ? Lookup::NOT_FOUND : Lookup::IMAGE_ERROR;
}

void LocalVersionEntries::fillRow(const BROWSE_INFO& entry, FileBrowseInfo& row)
{
    row.set_name(entry.name);
    row.set_is_dir(entry.type == BROWSE_INFO::TYPE_DIR);
    row.set_ftype(entry.type);
    row.set_mtime_sec(entry.mtime_sec);
    row.set_mtime_nsec(entry.mtime_nsec);
    row.set_chtime_sec(entry.chtime_sec);
    row.set_chtime_nsec(entry.chtime_nsec);
    row.set_size(entry.size);
    row.set_is_bad(entry.damaged());
}

// Rows are appended to out as they are read. With undecryptable given, the first name that fails
// is handed back as stored and the lookup ends as BAD_NAME, while rows before it stay in out.
LocalVersionEntries::Lookup LocalVersionEntries::list(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                                      std::list<FileBrowseInfo>& out,
                                                      std::optional<std::string>* undecryptable)
{
    std::string stored = path;
    if (!encryptPath(stored)) {
        return Lookup::BAD_NAME;
    }
    std::list<BROWSE_INFO> entries;
    Header_Result result = Header::ST_UNKNOWN;
    ImgErrorCode::clearError();
    if (image_.GetFileList(db, stored, entries, result) < 0) {
        // Logged only when gDebugLvl is zero or above.
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("failed strPath[%s], errno[%d]", path.c_str(), static_cast<int>(result));
        }
        return failed(result);
    }
    for (BROWSE_INFO& entry : entries) {
        // Kept before decryption so the log and undecryptable show the name as the image stores
        // it.
        const std::string storedName = entry.name;
        if (encrypted() && !context_.restoreKey.decryptFileName(entry.name)) {
            PROTO_IMGERR("Failed to decrypt file name [%s].", storedName.c_str());
            if (undecryptable != nullptr) {
                *undecryptable = storedName;
                return Lookup::BAD_NAME;
            }
            // One damaged entry, not a damaged folder: a name that can never
            // be restored, which the walk reports as damage.
            entry.name.clear();
        }
        FileBrowseInfo row;
        fillRow(entry, row);
        out.push_back(std::move(row));
    }
    return Lookup::OK;
}

LocalVersionEntries::Lookup LocalVersionEntries::info(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                                      FileBrowseInfo& out)
{
    std::string stored = path;
    if (!encryptPath(stored)) {
        return Lookup::BAD_NAME;
    }
    BROWSE_INFO entry;
    Header_Result result = Header::ST_UNKNOWN;
    ImgErrorCode::clearError();
    if (image_.GetFileInfo(db, stored, entry, result) < 0) {
        PROTO_IMGERR("failed to GetFileInfo [%s/%s], error[%d]", db.share.getName().c_str(), path.c_str(),
                     static_cast<int>(result));
        return failed(result);
    }
    fillRow(entry, out);
    return Lookup::OK;
}

// The cache holds only this call's paths. If any path fails to encrypt, the cache is emptied and
// nothing is prefetched. Unencrypted paths are not cached because their stored form is the path
// itself.
void LocalVersionEntries::prefetch(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths)
{
    storedPaths_.clear();
    std::vector<std::string> stored;
    stored.reserve(paths.size());
    for (const std::string& path : paths) {
        std::string one = path;
        if (!encryptPath(one)) {
            storedPaths_.clear();
            return;
        }
        stored.push_back(one);
        if (encrypted()) {
            storedPaths_.emplace(path, std::move(one));
        }
    }
    image_.PrefetchVerDB(db, stored);
}

// The scope is encrypted the same way as other paths. The image counts matches in count and
// returns up to limit of them in first, given the longest stored path so it can judge lengths.
LocalVersionEntries::Lookup LocalVersionEntries::unreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope,
                                                           uint64_t listed, size_t limit,
                                                           const std::function<bool()>& cancelled, uint64_t& count,
                                                           std::vector<ImgVersionListDb::UnreachedRow>& first)
{
    std::string storedScope = scope;
    if (!encryptPath(storedScope)) {
        return Lookup::BAD_NAME;
    }
    ImgErrorCode::clearError();
    if (image_.GetUnreached(db, storedScope, listed, limit, longestStoredPath(encrypted()), cancelled, count, first) <
        0) {
        PROTO_IMGERR("failed to look for entries no folder lists in [%s]", db.share.getName().c_str());
        return Lookup::IMAGE_ERROR;
    }
    for (ImgVersionListDb::UnreachedRow& row : first) {
        // A name that does not decrypt is shown as stored.
        const std::string stored = row.path;
        // A row whose folder is known carries a whole path; otherwise it carries a single name, so
        // the matching decryption is chosen.
        if (encrypted() && !(row.folderKnown ? context_.restoreKey.decryptPath(row.path)
                                             : context_.restoreKey.decryptFileName(row.path))) {
            row.path = stored;
        }
    }
    return Lookup::OK;
}

// The stale record is cleared so that only the damage named here stays in the engine's record.
void LocalVersionEntries::noteListDamage(const IMG_LOCAL_DB_INFO& db, const char* what)
{
    ImgErrorCode::clearError();
    image_.NameListDamage(db, what);
}

// Any failure of the image to open the record becomes IMAGE_ERROR. Only a name that cannot be
// encrypted becomes BAD_NAME.
LocalVersionEntries::Lookup LocalVersionEntries::record(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                                        FILE_INFO& record)
{
    std::string stored;
    if (!storedPath(path, stored)) {
        return Lookup::BAD_NAME;
    }
    return image_.RestoreOpenVerDB(db, stored, record) < 0 ? Lookup::IMAGE_ERROR : Lookup::OK;
}

// True when db and path match those last passed to noteRestored, meaning the same entry was asked
// for twice in a row.
bool LocalVersionEntries::isRepeat(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                   IMG_OVERWRITE_OPT option, DebugHelper& debug) const
{
    if (gDebugLvl >= 0) {
        const std::string current = debug.StrDBInfo(db);
        PROTO_IMGERR("[RestoreCtrl]: restore [%s](%s) to [%s] with opt: [%s]", path.c_str(), current.c_str(),
                     dest.c_str(), DebugHelper::StrOverwriteOpt(option));
        PROTO_IMGERR("[RestoreCtrl] current==> [%s, %s], lastDB: [%s, %s]", current.c_str(), path.c_str(),
                     std::string(debug.StrDBInfo(lastDb_)).c_str(), lastPath_.c_str());
    }
    if (!(db != lastDb_) && path == lastPath_) {
        PROTO_IMGERR("BUG: first time should get file info [%s], [%s], opt: [%s]", path.c_str(), dest.c_str(),
                     DebugHelper::StrOverwriteOpt(option));
        return true;
    }
    return false;
}

// Only type and share are kept, and these are the fields isRepeat compares through lastDb_.
void LocalVersionEntries::noteRestored(const IMG_LOCAL_DB_INFO& db, const std::string& path)
{
    lastDb_.type = db.type;
    lastDb_.share = db.share;
    lastPath_ = path;
}

// The engine's info is filled first. When it names no path, the record's first text is used. For
// damage, when db is given, the entry is added in parentheses: either selected, or the share
// joined with path, for example "x (docs/a)".
Header_Result LocalVersionEntries::imageError(const IMG_LOCAL_DB_INFO* db, const std::string& path,
                                              const std::string& selected, ImgErrInfo& info)
{
    Header_Result result = Header::ST_UNKNOWN;
    image_.getImgErrInfo(currentSoftVersion(), result, info);
    ImgErrorCode::ErrorInfo record;
    ImgErrorCode::getError(record);
    if (info.path().empty()) {
        // The record's first text names the item: the damaged entry or image file.
        info.set_path(record.opt1);
    }
    if (db && record.code == ImgErrorCode::IMG_ERR_BAD_FILE && !info.path().empty()) {
        info.set_path(NameDamageAt(info.path(), selected.empty() ? EntryName(*db, path) : selected));
    }
    return result;
}

// True only while the engine's current error is damage.
bool LocalVersionEntries::damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

// The entry's name becomes the record's first text, so a later imageError reports it as the path
// and damageRecorded turns true.
void LocalVersionEntries::noteDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path)
{
    ImgErrorCode::clearError();
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, EntryName(db, path), "");
}

}  // namespace Protocol
