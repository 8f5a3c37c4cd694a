#pragma once
// The listing functions the image file managers share: the share database of
// a share name, the translation of ListOptions into the version browser's
// order, filter and paging, the name encryption of encrypted targets with
// their in-memory sort and paging, the stat of one entry, and the session
// result of a restore controller.

#include <list>
#include <memory>
#include <string>

#include "header.pb.h"

#include "backup/file_info.h"
#include "backup/file_manager.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/browse_info.h"

class VersionBrowser;

namespace Protocol {
class RestoreController;
}  // namespace Protocol

namespace OVRE {
namespace Backup {

// Folders of up to this many matching entries of an encrypted target are
// listed whole, decrypted, sorted and paged in memory.
constexpr long long kMaxInMemoryEncListing = 99999;

// "@app" the application configuration, "@AppShare_..." an application share,
// anything else a share; an empty name ERR_INVALID_PARAM.
bool getLocalDBByShareName(const std::string& share, IMG_LOCAL_DB_INFO& db);

// Appends one page of the folder `path` (a share path) to `out`.
bool listFolderUtil(VersionBrowser& browser, bool nameEncrypted, BrowseKey& key, const std::string& path,
                    const FileManager::ListOptions& options, std::list<FileInfo>& out, long long& total);
// The entry itself; an encrypted target's entry keeps its stored name.
bool statFileUtil(VersionBrowser& browser, bool nameEncrypted, BrowseKey& key, const std::string& path,
                  FileInfo& info);

bool browser_to_file_info(const BROWSE_INFO& row, FileInfo& info);
bool decryptFileInfoName(BrowseKey& key, std::list<FileInfo>& list);
bool encrypt_file_name_list(BrowseKey& key, std::list<std::string>& names);
// The exact-name filters in encrypted form; patterns cannot be matched.
bool encryptOpt(BrowseKey& key, FileManager::ListOptions& options);
// Folders first, then the paths in byte order.
bool sort_path(const FileInfo& a, const FileInfo& b);

// The controller's recorded result and side, stored in every case; a failed
// step also sets the last error from them.
void getRestoreErr(bool failed, const std::shared_ptr<Protocol::RestoreController>& controller, Header_Result& result,
                   bool& resultInServer);

}  // namespace Backup
}  // namespace OVRE
