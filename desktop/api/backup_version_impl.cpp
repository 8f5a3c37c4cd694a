/*
 * Answers the listing and lookup requests of one version: the shares at its root, a folder's
 * entries with filters and paging, a single entry, and the set of damaged shares. Each request
 * builds a local or cloud version or file manager from the copied repository, target id and
 * version id. For encrypted targets the file manager gets the browse key before it is used. Every
 * BackupFile produced here carries a copy of this version's full context through fileWithContext.
 * Errors go through the shared getError/setError state, and some not-found cases become an answer
 * with exists false rather than a failure.
 */
#include "desktop/api/backup_version_impl.h"

#include <json/json.h>

#include <list>
#include <memory>

#include "backup/share_info.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "base/section_config.h"
#include "desktop/api/api_log.h"
#include "desktop/api/image_fm_browse_ovre_cloud.h"
#include "desktop/api/image_vm_browse_ovre_cloud.h"
#include "managers/image_fm_local.h"
#include "managers/image_vm_browse_local.h"
#include "ovrededup/restore/client_restore.h"

using namespace OVRE::Backup;

namespace {

constexpr const char* kUnit = "backupversionimpl";
// Host name used when neither the task config nor the target properties supply one.
const char kDefaultHostName[] = "Stackhold";

// The folder test comes before the symlink test, so an entry that reports both shows as a folder.
QString typeText(const FileInfo& info)
{
    if (info.isDirType()) {
        return QStringLiteral("Folder");
    }
    if (info.isSymlinkType()) {
        return QStringLiteral("Symlink");
    }
    return QStringLiteral("File");
}

// Example: 'docs/a/b' gives 'docs'; a path with no slash is returned whole.
std::string shareOf(const std::string& path)
{
    const std::string::size_type slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Paths are built from listed names: a name that no entry can be found by
// ("..") is one the listing marked damaged, told by its path in the share.
bool refuseDamagedEntry(const std::string& path)
{
    // Always returns false with ERR_TARGET_BROKEN set, so callers can return its result directly.
    API_LOG(kUnit, "damaged entry [%s] cannot be opened", printable(path).c_str());
    setError(ERR_TARGET_BROKEN, "damaged entry", path);
    return false;
}

}  // namespace

// The date range is applied only when both dates are valid. Size example: sizeCompare 1 with
// sizeBytes 100 sets both bounds to 100; 2 sets only the lower bound, 3 only the upper, and 0 or
// any other value sets none. entryType values other than 1 and 2 leave the type unfiltered.
void listOptionsOf(const ListFileFilter& filter, FileManager::ListOptions& options)
{
    // Desktop litter of other systems never shows.
    options.setFilterOutNameExactlyList({"@eaDir", ".DS_Store"});
    options.setOffset(filter.offset);
    options.setLimit(filter.limit);
    if (filter.dateFrom.isValid() && filter.dateTo.isValid()) {
        options.setFilterModifyTimeLower(filter.dateFrom.startOfDay().toSecsSinceEpoch());
        // The last day is included whole: up to the second before the next
        // day starts (a day need not be 86400 seconds long).
        options.setFilterModifyTimeUpper(filter.dateTo.addDays(1).startOfDay().toSecsSinceEpoch() - 1);
    }
    if (!filter.keyword.isEmpty()) {
        options.setFilterNamePatternList({filter.keyword.toStdString()});
    }
    if (filter.entryType == 1) {
        options.setFilterType(FileManager::ListOptions::TYPE_DIR);
    } else if (filter.entryType == 2) {
        options.setFilterType(FileManager::ListOptions::TYPE_FILE);
    }
    switch (filter.sizeCompare) {
    case 1:
        options.setFilterSizeLower(filter.sizeBytes);
        options.setFilterSizeUpper(filter.sizeBytes);
        break;
    case 2:
        options.setFilterSizeLower(filter.sizeBytes);
        break;
    case 3:
        options.setFilterSizeUpper(filter.sizeBytes);
        break;
    default:
        break;
    }
}

// Keeps the low 32 bits of the stored time as unsigned epoch seconds. QDateTime renders them in
// local time.
QDateTime BackupVersionImpl::getDateTime() const
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(static_cast<uint32_t>(versionInfo.time)));
}

QString BackupVersionImpl::getID() const
{
    return QString::fromStdString(versionInfo.id.id);
}

bool BackupVersionImpl::listFile(const ListFileFilter& filter, const std::set<std::string>& damagedShares,
                                 ListFileResult& out)
{
    // The scalar fields of out are reset first; files is not cleared here, so entries are appended
    // to whatever the caller passed.
    out.exists = true;
    out.shareDamaged = false;
    out.total = 0;
    out.hostName = QString::fromLatin1(kDefaultHostName);
    out.path = filter.path;
    if (repo.isVevaDuvorRepo()) {
        // The host name of a cloud target is the portal's, never a file
        // found relative to the working folder.
        if (!bkpInfo.hostName.empty()) {
            out.hostName = QString::fromStdString(bkpInfo.hostName);
        }
    } else {
        // A local repository without the folder option fails the whole listing before the root or
        // folder is read.
        std::string repoPath;
        if (!repo.getOptions().optGet(Repository::SZK_REMOTE_ABS_PATH, repoPath)) {
            API_LOG(kUnit, "repo get remote abs. path failed");
            return false;
        }
        out.hostName = hostName();
    }

    // An empty path lists the shares. A path whose first component is in damagedShares returns
    // success with shareDamaged set and no entries, without building any manager.
    if (filter.path.isEmpty()) {
        return listRoot(out);
    }
    if (damagedShares.count(shareOf(filter.path.toStdString())) != 0) {
        out.shareDamaged = true;
        return true;
    }
    return listFolder(filter, out);
}

// Lookup order: the host_name key of the task_config section in the target folder's task config,
// then the host name in the target properties, then the default.
QString BackupVersionImpl::hostName() const
{
    const std::string repoPath = repo.getOptions().optString(Repository::SZK_REMOTE_ABS_PATH);
    Json::Value section;
    if (SectionConfig::loadSection(Path::join(repoPath, targetId, "_Ovre_TaskConfig"), "task_config", section) &&
        section.isObject() && section.isMember("host_name")) {
        return QString::fromStdString(Json::asString(section["host_name"]));
    }
    if (!bkpInfo.hostName.empty()) {
        return QString::fromStdString(bkpInfo.hostName);
    }
    return QString::fromLatin1(kDefaultHostName);
}

// Both factories choose the cloud manager when the repository is a cloud one; only the cloud file
// manager takes the session.
std::unique_ptr<VersionManager> BackupVersionImpl::versionManager() const
{
    if (repo.isVevaDuvorRepo()) {
        return std::make_unique<VersionManagerImageBrowseVevaDuvor>(repo, targetId);
    }
    return std::make_unique<VersionManagerImageBrowseLocal>(repo, targetId);
}

std::unique_ptr<FileManagerImage> BackupVersionImpl::fileManager() const
{
    if (repo.isVevaDuvorRepo()) {
        return std::make_unique<FileManagerImageBrowseVevaDuvor>(repo, targetId, versionInfo.id.id, sessionInfo);
    }
    return std::make_unique<FileManagerImageBrowseLocal>(repo, targetId, versionInfo.id.id);
}

// No filter or paging applies at the root: total is the number of shares, and every share is
// appended.
bool BackupVersionImpl::listRoot(ListFileResult& out)
{
    const std::unique_ptr<VersionManager> vm = versionManager();
    if (!vm->isValid()) {
        API_LOG(kUnit, "vm is invalid");
        return false;
    }
    std::list<ShareInfo> shares;
    bool hasMeta = false;
    if (!vm->listShare(versionInfo.id, shares, hasMeta)) {
        // A missing root becomes an answer with exists false rather than a failure.
        if (getError() == ERR_NOT_DIR || getError() == ERR_NOT_EXIST) {
            out.exists = false;
            return true;
        }
        API_LOG(kUnit, "vm list share failed");
        return false;
    }
    for (const ShareInfo& share : shares) {
        BackupFile file = fileWithContext();
        file.setName(QString::fromStdString(share.getName()));
        file.setType(QStringLiteral("SharedFolder"));
        file.setBad(share.isBad());
        out.files.append(file);
    }
    out.total = static_cast<quint32>(shares.size());
    return true;
}

bool BackupVersionImpl::listFolder(const ListFileFilter& filter, ListFileResult& out)
{
    const std::string path = filter.path.toStdString();
    // The path is checked before any manager is built. A path that isValidRelativePath rejects is
    // refused as a damaged entry.
    if (!isValidRelativePath(path, false)) {
        return refuseDamagedEntry(path);
    }
    const std::unique_ptr<FileManagerImage> fm = fileManager();
    if (!fm->isValid()) {
        API_LOG(kUnit, "fm is invalid");
        return false;
    }
    // The encryption settings must be on the manager before it lists.
    applyEncryption(*fm);
    FileManager::ListOptions options;
    listOptionsOf(filter, options);
    std::list<FileInfo> entries;
    long long total = 0;
    if (!fm->listDirEx(path, options, entries, total)) {
        const ErrorCode code = getError();
        // For a missing path, the manager is first asked whether the share's list itself is gone.
        // If it names that, its error stands and the call fails. Otherwise a missing or non-folder
        // path is an answer with exists false.
        if (code == ERR_NOT_EXIST && fm->nameWhatIsGone(shareOf(path))) {
            return false;
        }
        if (code == ERR_NOT_DIR || code == ERR_NOT_EXIST) {
            out.exists = false;
            return true;
        }
        API_LOG(kUnit, "fm listDirEx failed");
        return false;
    }
    for (const FileInfo& entry : entries) {
        BackupFile file = fileWithContext();
        file.setPrefix(path);
        file.setName(QString::fromStdString(entry.getRpath()));
        // Entry times, like version times, keep the low 32 bits as unsigned epoch seconds.
        file.setMTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(static_cast<uint32_t>(entry.getMtime()))));
        file.setSize(static_cast<quint64>(entry.getSize()));
        file.setType(typeText(entry));
        file.setBad(entry.isBad());
        out.files.append(file);
    }
    // total is the manager's count before paging, narrowed to 32 bits.
    out.total = static_cast<quint32>(total);
    return true;
}

// Unlike listRoot, this does not check the manager's validity first, and it treats every listShare
// failure as an error.
bool BackupVersionImpl::listShares(std::list<ShareInfo>& shares) const
{
    const std::unique_ptr<VersionManager> vm = versionManager();
    bool hasMeta = false;
    if (!vm->listShare(versionInfo.id, shares, hasMeta)) {
        API_LOG(kUnit, "vm list share failed");
        return false;
    }
    return true;
}

// Looks up one entry by folder path plus name. An empty folder path, which names a share, is
// refused with ERR_NOT_REGULAR. A name that isSafeRestoreName rejects is refused as a damaged
// entry. Only the type and bad flag come from stat.
bool BackupVersionImpl::getFile(const QString& folderPath, const QString& name, BackupFile& out)
{
    const std::unique_ptr<FileManagerImage> fm = fileManager();
    if (!fm->isValid()) {
        API_LOG(kUnit, "fm is invalid");
        return false;
    }
    applyEncryption(*fm);
    if (folderPath.isEmpty()) {
        // A share is no entry that can be found, or copied, on its own.
        setError(ERR_NOT_REGULAR);
        return false;
    }
    const std::string rpath = Path::join(folderPath.toStdString(), name.toStdString());
    API_LOG(kUnit, "rpath %s", printable(rpath).c_str());
    if (!isSafeRestoreName(name.toStdString())) {
        return refuseDamagedEntry(rpath);
    }
    FileInfo info;
    if (!fm->stat(rpath, info)) {
        API_LOG(kUnit, "stat %s failed", printable(rpath).c_str());
        // An entry of a share whose list is gone is named by that list;
        // otherwise the version lacks the entry itself.
        if (getError() == ERR_NOT_EXIST) {
            fm->nameWhatIsGone(shareOf(rpath));
        }
        return false;
    }
    API_LOG(kUnit, "get file: %s", printable(name.toStdString()).c_str());
    out = fileWithContext();
    out.setPrefix(folderPath.toStdString());
    out.setName(name);
    out.setType(typeText(info));
    out.setBad(info.isBad());
    return true;
}

// out is cleared only once the shares are listed, so a failure leaves the caller's set as it was.
bool BackupVersionImpl::getBadShare(std::set<std::string>& out)
{
    std::list<ShareInfo> shares;
    if (!listShares(shares)) {
        return false;
    }
    out.clear();
    for (const ShareInfo& share : shares) {
        if (share.isBad()) {
            out.insert(share.getName());
        }
    }
    return true;
}

// Copies all six pieces of context, so each BackupFile holds its own copy of this version's
// context.
BackupFile BackupVersionImpl::fileWithContext() const
{
    BackupFile file;
    file.setVersionInfo(versionInfo);
    file.setRepo(repo);
    file.setTargetId(targetId);
    file.setBkpInfo(bkpInfo);
    file.setSessionInfo(sessionInfo);
    file.setRestoreKey(restoreKey);
    return file;
}

// Unencrypted targets leave the manager as built. An encrypted one gets the target's uniKey and
// the restore key from the open.
void BackupVersionImpl::applyEncryption(FileManagerImage& fm)
{
    if (bkpInfo.dataEnc) {
        fm.setDataEnc(true);
        fm.setBrowseKey(bkpInfo.uniKey, restoreKey);
    }
}
