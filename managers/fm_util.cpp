#include "managers/fm_util.h"

#include <cstdint>
#include <iterator>
#include <limits>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/filter_info.h"
#include "ovrededup/filelist/order_info.h"
#include "ovrededup/filelist/paging_info.h"
#include "ovrededup/image/version_browser.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/session/error_conversion.h"
#include "ovrededup/session/local_version_entries.h"
#include "ovrededup/session/restore_controller.h"

namespace OVRE {
namespace Backup {

namespace {

const char kAppConfigShare[] = "@app";
const char kAppSharePrefix[] = "@AppShare_";

// The share database and the path inside the share of a share path, the path
// encrypted for an encrypted target.
bool parseSharePath(bool nameEncrypted, BrowseKey& key, const std::string& path, IMG_LOCAL_DB_INFO& db,
                    std::string& inner)
{
    const std::string share = Path::token(path, 0);
    inner = Path::relative(path, share);
    // A folder named with a trailing "/" is the same folder on both kinds of
    // targets: strip it before the path is encrypted.
    while (inner.size() > 1 && inner.back() == '/') {
        inner.pop_back();
    }
    if (inner.empty()) {
        inner = ".";
    }
    if (!getLocalDBByShareName(share, db)) {
        IMGERR(0, "get local db by parse rpath [/%s] failed", path.c_str());
        return false;
    }
    if (nameEncrypted && !key.encryptPath(inner)) {
        setError(ERR_GENERAL);
        IMGERR(0, "failed to encrypt file path [%s]", inner.c_str());
        return false;
    }
    return true;
}

FILTER_INFO filterOf(const FileManager::ListOptions& options)
{
    const FileManager::ListOptions defaults;
    FILTER_INFO filter;
    if (!options.getFilterNamePatternList().empty()) {
        filter.setNameIncludePatternList(options.getFilterNamePatternList());
    }
    if (!options.getFilterNameExactlyList().empty()) {
        filter.setNameIncludeExactlyList(options.getFilterNameExactlyList());
    }
    if (!options.getFilterOutNamePatternList().empty()) {
        filter.setNameExcludePatternList(options.getFilterOutNamePatternList());
    }
    if (!options.getFilterOutNameExactlyList().empty()) {
        filter.setNameExcludeExactlyList(options.getFilterOutNameExactlyList());
    }
    if (options.getFilterModifyTimeLower() != defaults.getFilterModifyTimeLower()) {
        filter.setModifyTimeMin(options.getFilterModifyTimeLower());
    }
    if (options.getFilterModifyTimeUpper() != defaults.getFilterModifyTimeUpper()) {
        filter.setModifyTimeMax(options.getFilterModifyTimeUpper());
    }
    if (options.getFilterSizeLower() != defaults.getFilterSizeLower()) {
        filter.setSizeMin(options.getFilterSizeLower());
    }
    if (options.getFilterSizeUpper() != defaults.getFilterSizeUpper()) {
        filter.setSizeMax(options.getFilterSizeUpper());
    }
    if (options.getFilterType() == FileManager::ListOptions::TYPE_DIR) {
        filter.setType(FILTER_INFO::TYPE_DIR);
    } else if (options.getFilterType() == FileManager::ListOptions::TYPE_FILE) {
        filter.setType(FILTER_INFO::TYPE_FILE);
    }
    return filter;
}

bool appendRows(const std::list<BROWSE_INFO>& rows, std::list<FileInfo>& out)
{
    for (const BROWSE_INFO& row : rows) {
        FileInfo info;
        if (!browser_to_file_info(row, info)) {
            IMGERR(0, "convert browser to file info failed");
            return false;
        }
        out.push_back(info);
    }
    return true;
}

// Names that can never be restored are shown as damaged entries, as the
// restore treats them.
void markUnrestorableNames(std::list<FileInfo>& entries)
{
    for (FileInfo& entry : entries) {
        if (!isSafeRestoreName(entry.getRpath())) {
            entry.setBad(true);
        }
    }
}

// A database failure on a file the engine named (a file list that is no
// database, one the user may not read) is told by that file, with the reason
// the engine found; the browser's own errors (no such folder, not a folder)
// stand as they are.
void browserFailed(const VersionBrowser& browser)
{
    IMGERR(0, "Error: list folder failed, version error = %d", static_cast<int>(browser.getError()));
    std::string unreadable;
    const int recorded = getTargetErrorByImgRecord(unreadable);
    if (browser.getError() == Version::VERSION_ERR_GENERAL && recorded != ERR_NONE && !unreadable.empty()) {
        setError(static_cast<ErrorCode>(recorded), "list folder failed", unreadable);
        return;
    }
    setError(static_cast<ErrorCode>(getErrorCodeByVersionError(browser.getError(), false)));
}

// The whole folder, decrypted, in the order of the plain names, then the
// requested page of it.
bool pageInMemory(VersionBrowser& browser, BrowseKey& key, const IMG_LOCAL_DB_INFO& db, const std::string& inner,
                  const ORDER_INFO& order, const FILTER_INFO& filter, const FileManager::ListOptions& options,
                  std::list<FileInfo>& out)
{
    std::list<BROWSE_INFO> rows;
    int64_t unusedTotal = 0;
    if (browser.FileInfoGet(db, inner, order, filter, PAGING_INFO(), rows, unusedTotal) < 0) {
        browserFailed(browser);
        return false;
    }
    std::list<FileInfo> all;
    if (!appendRows(rows, all)) {
        return false;
    }
    if (!decryptFileInfoName(key, all)) {
        setError(ERR_GENERAL);
        IMGERR(0, "Error: fail to decrypt filename");
        return false;
    }
    markUnrestorableNames(all);
    all.sort(sort_path);

    const long long n = static_cast<long long>(all.size());
    const long long offset = options.getOffset();
    const long long limit = options.getLimit();
    // An offset at or past the end is an empty page.
    const long long start = offset < 0 ? 0 : (offset < n ? offset : n);
    long long end = n;
    if (limit > 0 && start + limit < n) {
        end = start + limit;
    }
    out.clear();
    auto first = std::next(all.begin(), start);
    auto last = std::next(all.begin(), end);
    out.splice(out.end(), all, first, last);
    return true;
}

}  // namespace

bool getLocalDBByShareName(const std::string& share, IMG_LOCAL_DB_INFO& db)
{
    if (share.empty()) {
        IMGERR(0, "share name is empty");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (share == kAppConfigShare) {
        db.type = IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG;
        db.share.clear();
    } else if (share.compare(0, sizeof(kAppSharePrefix) - 1, kAppSharePrefix) == 0) {
        db.type = IMG_LOCAL_DB_INFO::TYPE_APP_SHARE;
        db.share = ShareInfo(share);
    } else {
        db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        db.share = ShareInfo(share);
    }
    return true;
}

bool listFolderUtil(VersionBrowser& browser, bool nameEncrypted, BrowseKey& key, const std::string& path,
                    const FileManager::ListOptions& options, std::list<FileInfo>& out, long long& total)
{
    IMG_LOCAL_DB_INFO db;
    std::string inner;
    if (!parseSharePath(nameEncrypted, key, path, db, inner)) {
        return false;
    }
    ORDER_INFO order;
    order.setIsOrder(options.getIsOrder());
    order.setFieldName(ORDER_INFO::FIELD_NAME);
    order.setAscendingOrder(true);
    const FILTER_INFO filter = filterOf(options);
    const FileManager::ListOptions defaults;
    PAGING_INFO paging;
    if (options.getLimit() != defaults.getLimit()) {
        paging.setLimit(options.getLimit());
    }
    if (options.getOffset() != defaults.getOffset()) {
        paging.setOffset(options.getOffset());
    }

    std::list<BROWSE_INFO> rows;
    int64_t matching = 0;
    if (browser.FileInfoGet(db, inner, order, filter, paging, rows, matching) < 0) {
        browserFailed(browser);
        return false;
    }
    total = matching;
    std::list<FileInfo> page;
    const bool converted = appendRows(rows, page);
    if (converted && !nameEncrypted) {
        markUnrestorableNames(page);
    }
    out.splice(out.end(), page);
    if (!converted) {
        return false;
    }
    if (!nameEncrypted) {
        return true;
    }
    if (total > kMaxInMemoryEncListing) {
        // Too many to sort in memory: the page in the order of the stored names.
        if (!decryptFileInfoName(key, out)) {
            setError(ERR_GENERAL);
            IMGERR(0, "Error: fail to decrypt filename");
            return false;
        }
        markUnrestorableNames(out);
        return true;
    }
    if (!pageInMemory(browser, key, db, inner, order, filter, options, out)) {
        IMGERR(0, "Error: fail to list enc folder");
        return false;
    }
    return true;
}

bool statFileUtil(VersionBrowser& browser, bool nameEncrypted, BrowseKey& key, const std::string& path,
                  FileInfo& info)
{
    IMG_LOCAL_DB_INFO db;
    std::string inner;
    if (!parseSharePath(nameEncrypted, key, path, db, inner)) {
        return false;
    }
    BROWSE_INFO row;
    const int found = browser.FileSelfInfoGet(db, inner, row);
    if (found == -2 && browser.EntryNotFound(db, inner) == -1) {
        // Its folder lists it, but no row has its name's id: the damaged row
        // is named with the list, as a restore names it.
        std::string list;
        const int recorded = getTargetErrorByImgRecord(list);
        setError(static_cast<ErrorCode>(recorded), "stat failed", Protocol::NameDamageAt(list, path));
        return false;
    }
    if (found < 0) {
        browserFailed(browser);
        return false;
    }
    if (!browser_to_file_info(row, info)) {
        IMGERR(0, "convert browser to file info failed");
        return false;
    }
    if (nameEncrypted && inner != ".") {
        // The caller named the entry by its plain name: give that back.
        std::list<FileInfo> one{info};
        if (!decryptFileInfoName(key, one)) {
            setError(ERR_GENERAL);
            IMGERR(0, "Error: fail to decrypt filename");
            return false;
        }
        info = one.front();
    }
    return true;
}

bool browser_to_file_info(const BROWSE_INFO& row, FileInfo& info)
{
    info.setRpath(row.name);
    info.setSize(row.size);
    info.setMtime(static_cast<long>(row.mtime_sec));
    switch (row.type) {
    case BROWSE_INFO::TYPE_LINK:
        info.setSymlinkType();
        break;
    case BROWSE_INFO::TYPE_DIR:
        info.setDirType();
        break;
    case BROWSE_INFO::TYPE_FILE:
        info.setRegType();
        break;
    default:
        if (row.noEntryMode) {
            // Damage of the list, not a kind of entry: one damaged entry,
            // the rest of its folder stays browsable.
            info.setRegType();
            break;
        }
        setError(ERR_GENERAL);
        IMGERR(0, "bad file type");
        return false;
    }
    info.setBad(row.damaged());
    return true;
}

bool decryptFileInfoName(BrowseKey& key, std::list<FileInfo>& list)
{
    for (FileInfo& info : list) {
        std::string name = info.getRpath();
        if (!key.decryptFileName(name)) {
            // One damaged entry, shown under its stored name; the rest of the
            // folder stays browsable.
            IMGERR(0, "Failed to decrypt file name [%s].", info.getRpath().c_str());
            info.setBad(true);
            continue;
        }
        info.setRpath(name);
    }
    return true;
}

bool encrypt_file_name_list(BrowseKey& key, std::list<std::string>& names)
{
    for (std::string& name : names) {
        const std::string plain = name;
        if (!key.encryptFileName(name)) {
            IMGERR(0, "failed to encrypt file name [%s]", plain.c_str());
            return false;
        }
    }
    return true;
}

bool encryptOpt(BrowseKey& key, FileManager::ListOptions& options)
{
    if (!options.getFilterNamePatternList().empty() || !options.getFilterOutNamePatternList().empty()) {
        IMGERR(0, "pattern matching is not supported by encryption task.");
        return false;
    }
    std::list<std::string> include = options.getFilterNameExactlyList();
    if (!include.empty()) {
        if (!encrypt_file_name_list(key, include)) {
            IMGERR(0, "failed to encrypt filter names.");
            return false;
        }
        options.setFilterNameExactlyList(include);
    }
    std::list<std::string> exclude = options.getFilterOutNameExactlyList();
    if (!exclude.empty()) {
        if (!encrypt_file_name_list(key, exclude)) {
            IMGERR(0, "failed to encrypt filter names.");
            return false;
        }
        options.setFilterOutNameExactlyList(exclude);
    }
    return true;
}

bool sort_path(const FileInfo& a, const FileInfo& b)
{
    if (a.isDirType() != b.isDirType()) {
        return a.isDirType();
    }
    return a.getRpath() < b.getRpath();
}

void getRestoreErr(bool failed, const std::shared_ptr<Protocol::RestoreController>& controller, Header_Result& result,
                   bool& resultInServer)
{
    result = controller->GetErr();
    resultInServer = controller->IsErrFromServer();
    if (!failed) {
        return;
    }
    IMGERR(0, "Restore header_result [%d], result_in_server[%d]", static_cast<int>(result),
           static_cast<int>(resultInServer));
    // The session's path (a destination item, a folder of the restore cache)
    // goes on with the code: the message names what failed.
    setError(static_cast<ErrorCode>(getErrorCodeByHeader(result, !resultInServer)), std::string(),
             controller->GetErrPath());
}

}  // namespace Backup
}  // namespace OVRE
