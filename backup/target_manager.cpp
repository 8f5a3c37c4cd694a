/*
 * Reads a backup target folder on disk into the records the rest of the backup code uses, and
 * gives the base defaults of the target manager interface. getBkpInfoFromPath checks the folder
 * with lstat and the store with faccessat, opens the store and reads its values in one fixed
 * order. Only after all of that does it fill a copy of the caller's record, so a failure leaves
 * the record as it was. getTargetPropertyFromPath and getTargetTypeFromPath build on it and add
 * the task configuration section read by getTargetConfigFromPath. Failures log a debug line and
 * set the last error with the folder as its detail.
 */
#include "backup/target_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/backup_info_db.h"
#include "backup/not_supported.h"
#include "backup/option_read.h"
#include "base/error_code.h"
#include "base/logging.h"
#include "base/privilege/user_info.h"

namespace OVRE {
namespace Backup {

namespace {

const char kKeyName[] = "name";
const char kKeyIp[] = "ip";
const char kKeyHostName[] = "host_name";
const char kKeyBackupApps[] = "backup_apps";
const char kTrue[] = "T";
const char kDefaultBkpType[] = "cloudbkp";

// Maps an errno from lstat to a target error. ENOENT gives ERR_TARGET_NOT_EXIST and EACCES gives
// ERR_TARGET_PERMISSION. Every other code, such as ENOTDIR or ELOOP, gives ERR_TARGET_BROKEN.
ErrorCode targetErrorOf(int err)
{
    switch (err) {
    case ENOENT:
        return ERR_TARGET_NOT_EXIST;
    case EACCES:
        return ERR_TARGET_PERMISSION;
    default:
        return ERR_TARGET_BROKEN;
    }
}

void failTarget(ErrorCode code, const std::string& folder)
{
    setError(code, std::string(), folder);
}

// Raw texts from the store, kept apart until each one is checked; the flag fields are later
// compared with "T".
struct StoreValues {
    std::string bkpVersion, formatType, bkpType, linkKey, uniKey, dataEnc, dataComp, enableXattr;
};

// Reads the store's values in their fixed order; false at the first failure,
// which has been logged.
bool readStore(BackupInfoDb& db, StoreValues& v)
{
    if (!db.getBKPVersion(v.bkpVersion)) {
        OVRE_LOG_DEBUG("getBKPVersion failed");
        return false;
    }
    // The || short-circuits, so getBKPType is not called when getFormatType fails; the same holds
    // for each pair below.
    if (!db.getFormatType(v.formatType) || !db.getBKPType(v.bkpType)) {
        OVRE_LOG_DEBUG("getFormatType or getBKPType failed");
        return false;
    }
    if (!db.getLinkKey(v.linkKey) || !db.getUniKey(v.uniKey)) {
        OVRE_LOG_DEBUG("getLinkKey or getUniKey failed");
        return false;
    }
    if (!db.getDataEnc(v.dataEnc) || !db.getDataComp(v.dataComp)) {
        OVRE_LOG_DEBUG("getDataEnc or getDataComp failed");
        return false;
    }
    // A store that cannot tell: no extended attributes.
    if (!db.getEnableXattr(v.enableXattr)) {
        // Cleared so that the later comparison with "T" gives false, whatever the failed call left
        // in the field.
        v.enableXattr.clear();
    }
    return true;
}

// A task configuration value that is not what its key holds.
bool damagedConfig(const char* key, const std::string& folder)
{
    // Always returns false, so callers can end with return damagedConfig(...).
    OVRE_LOG_DEBUG("damaged value of [%s] in _Ovre_TaskConfig [%s]", key, folder.c_str());
    failTarget(ERR_TARGET_BROKEN, folder);
    return false;
}

}  // namespace

TargetManager::TargetManager(const Repository& repo) : repository(repo) {}

TargetManager::~TargetManager() = default;

bool TargetManager::getLocalPath(std::string& /*path*/) const
{
    return refuseNotSupported();
}

bool TargetManager::getSourceSpace(const std::string& /*id*/, long long& /*bytes*/)
{
    return refuseNotSupported();
}

// The base grants access without any check. getTaskConfig and checkUploadInitTarget below likewise
// answer true and leave their outputs untouched.
bool TargetManager::checkRepositoryAccessAuthority()
{
    return true;
}

bool TargetManager::getTaskConfig(const std::string& /*id*/, OptionMap& /*config*/)
{
    return true;
}

bool TargetManager::checkUploadInitTarget(const std::string& /*id*/)
{
    return true;
}

bool TargetManager::getBkpInfoFromPath(const std::string& folder, BkpInfo& info)
{
    const std::string dbPath = BackupInfoDb::getBkpInfoDbPath(folder);

    struct stat st;
    // lstat does not follow a final symlink, so for a linked folder st_uid is the link's owner.
    // Any existing path passes, whether or not it is a directory.
    if (lstat(folder.c_str(), &st) != 0) {
        // errno is saved first because the logging call may change it before the error is mapped.
        const int err = errno;
        OVRE_LOG_DEBUG("lstat [%s] failed %m", folder.c_str());
        failTarget(targetErrorOf(err), folder);
        return false;
    }
    // AT_EACCESS tests read access with the effective ids. A missing store in an existing folder
    // gives ERR_TARGET_BROKEN, not ERR_TARGET_NOT_EXIST.
    if (faccessat(AT_FDCWD, dbPath.c_str(), R_OK, AT_EACCESS) != 0) {
        const int err = errno;
        OVRE_LOG_DEBUG("ovrebkpinfo.db [%s] access failed %m", dbPath.c_str());
        failTarget(err == EACCES ? ERR_TARGET_PERMISSION : ERR_TARGET_BROKEN, folder);
        return false;
    }
    const std::string userName = loadUserName(st.st_uid, "%u");

    BackupInfoDb db;
    if (!db.open(dbPath)) {
        OVRE_LOG_DEBUG("open ovrebkpinfo.db [%s] failed", dbPath.c_str());
        failTarget(ERR_TARGET_BROKEN, folder);
        return false;
    }
    StoreValues values;
    if (!readStore(db, values)) {
        failTarget(ERR_TARGET_BROKEN, folder);
        return false;
    }
    db.close();

    // An empty format type counts as the single format. That also makes multiVersion false below.
    const std::string formatType = values.formatType.empty() ? BackupInfoDb::SZV_FORMAT_SINGLE : values.formatType;
    // Fields this method does not read, such as targetId, keep the caller's values, and info is
    // replaced only once everything has succeeded.
    BkpInfo result = info;
    result.bkpVersion = values.bkpVersion;
    result.formatType = formatType;
    result.bkpType = values.bkpType.empty() ? kDefaultBkpType : values.bkpType;
    result.linkKey = values.linkKey;
    result.uniKey = values.uniKey;
    // Only the exact text "T" is true; "t", "1" and an empty value are all false.
    result.dataEnc = values.dataEnc == kTrue;
    result.dataComp = values.dataComp == kTrue;
    result.enableXattr = values.enableXattr == kTrue;
    result.uid = st.st_uid;
    result.userName = userName;
    result.hostName.clear();
    // True only for the image and cloud image formats.
    result.multiVersion =
        formatType == BackupInfoDb::SZV_FORMAT_IMAGE || formatType == BackupInfoDb::SZV_FORMAT_CLOUD_IMAGE;
    info = result;
    return true;
}

bool TargetManager::getTargetConfigFromPath(const std::string& folder, OptionMap& config)
{
    // Task::getTaskConfigPath returns an empty path for an empty folder, and that empty path is
    // what gets loaded.
    return config.optSectionLoad(Task::getTaskConfigPath(folder), Task::SZK_TASKCONFIG_SESSION, -1);
}

bool TargetManager::getTargetPropertyFromPath(const std::string& folder, TargetProperty& property)
{
    BkpInfo info;
    // On success this is replaced by the folder owner's uid.
    info.uid = UINT32_MAX;
    if (!getBkpInfoFromPath(folder, info)) {
        OVRE_LOG_DEBUG("load ovrebkpinfo.db [%s] failed", folder.c_str());
        return false;
    }

    // Working on a copy means a damaged value returns early and leaves property untouched.
    TargetProperty result = property;
    bool incomplete = false;
    OptionMap config;
    // A missing configuration is not a failure: the store's values are still copied and true is
    // returned.
    if (!getTargetConfigFromPath(folder, config)) {
        OVRE_LOG_DEBUG("load _Ovre_TaskConfig [%s] failed", folder.c_str());
        incomplete = true;
    } else {
        std::string name, ip, hostName;
        // Only a Damaged result aborts, checked in the order name, ip, host_name; any other result
        // is accepted.
        if (readOption(config, kKeyName, name) == OptionRead::Damaged) {
            return damagedConfig(kKeyName, folder);
        }
        if (readOption(config, kKeyIp, ip) == OptionRead::Damaged) {
            return damagedConfig(kKeyIp, folder);
        }
        if (readOption(config, kKeyHostName, hostName) == OptionRead::Damaged) {
            return damagedConfig(kKeyHostName, folder);
        }
        result.name = name;
        result.ip = ip;
        result.hostName = hostName;
        // The result is not checked here, not even for a damaged value.
        readOption(config, Task::SZK_BACKUP_THUMB, result.enableThumb);

        std::list<std::string> folders;
        // backup_apps is read only when backup_folders is found, so an absent folders key also
        // leaves backupApps as it was copied from property.
        OptionRead read = readOption(config, Task::SZK_TASK_BACKUP_FOLDERS, folders);
        if (read == OptionRead::Damaged) {
            return damagedConfig(Task::SZK_TASK_BACKUP_FOLDERS, folder);
        }
        if (read == OptionRead::Absent) {
            OVRE_LOG_DEBUG("get backup_folders failed");
            incomplete = true;
        } else {
            // For example, ["/share/a", "b"] becomes "share/a, b".
            result.backupFolders = merge_string_list(folders);
            std::list<std::string> apps;
            read = readOption(config, kKeyBackupApps, apps);
            if (read == OptionRead::Damaged) {
                return damagedConfig(kKeyBackupApps, folder);
            }
            if (read == OptionRead::Absent) {
                OVRE_LOG_DEBUG("get backup_apps failed");
                incomplete = true;
            } else {
                result.backupApps = merge_string_list(apps);
            }
        }
    }
    // Incomplete only logs; the method still returns true with the store values below.
    if (incomplete) {
        OVRE_LOG_DEBUG("failed to get property from _Ovre_TaskConfig");
    }

    // The store values override whatever the caller passed in. targetId is the value of a default
    // BkpInfo, because getBkpInfoFromPath does not set it.
    result.targetId = info.targetId;
    result.linkKey = info.linkKey;
    result.uniKey = info.uniKey;
    result.bkpType = info.bkpType;
    result.bkpVersion = info.bkpVersion;
    result.formatType = info.formatType;
    result.uid = info.uid;
    result.userName = info.userName;
    result.multiVersion = info.multiVersion;
    result.dataEnc = info.dataEnc;
    result.dataComp = info.dataComp;
    result.enableXattr = info.enableXattr;
    if (result.hostName.empty()) {
        result.hostName = info.hostName;
    }
    property = result;
    return true;
}

bool TargetManager::getTargetTypeFromPath(const std::string& folder, BkpInfo& info)
{
    // Working on a copy means info stays unchanged on any failure.
    BkpInfo result = info;
    if (!getBkpInfoFromPath(folder, result)) {
        OVRE_LOG_DEBUG("load ovrebkpinfo.db [%s] failed", folder.c_str());
        return false;
    }
    // Only the "image" type is refined; every other type passes through as read.
    if (result.bkpType == BackupInfoDb::SZV_BKPTYPE_IMAGE) {
        OptionMap config;
        // Without a readable configuration the target counts as network; a damaged ip fails the
        // whole call.
        if (getTargetConfigFromPath(folder, config)) {
            std::string ip;
            if (readOption(config, kKeyIp, ip) == OptionRead::Damaged) {
                return damagedConfig(kKeyIp, folder);
            }
            // Any non-empty ip text gives the network type; an absent or empty one gives local.
            result.bkpType = ip.empty() ? BackupInfoDb::SZV_BKPTYPE_LOCAL : BackupInfoDb::SZV_BKPTYPE_NETWORK;
        } else {
            OVRE_LOG_DEBUG("load _Ovre_TaskConfig [%s] failed", folder.c_str());
            result.bkpType = BackupInfoDb::SZV_BKPTYPE_NETWORK;
        }
    }
    info = result;
    return true;
}

std::string merge_string_list(const std::list<std::string>& items)
{
    std::string merged;
    // The flag keeps a separator from leading the result. An empty list gives "", and an empty
    // item still takes its place between separators.
    bool first = true;
    for (const std::string& item : items) {
        if (!first) {
            merged += ", ";
        }
        first = false;
        // Only one leading slash is dropped: "//x" gives "/x" and "/" gives "".
        merged += !item.empty() && item[0] == '/' ? item.substr(1) : item;
    }
    return merged;
}

}  // namespace Backup
}  // namespace OVRE
