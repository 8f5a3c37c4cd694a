/*
 * Task wraps one backup task's options, held in an OptionMap that each Task owns, behind typed
 * getters and setters over named keys. A task loads from a "task_<id>" section of a config file or
 * from JSON text; copying clones the options into the copy's own map. Getters start from a default
 * value and read through readOption, and a damaged value is logged only for some text and number
 * keys. Create, save, remove, the task state calls and a few folder queries only log that the
 * recovery tool does not support them and return false. Free helpers split filter patterns into
 * file and folder patterns.
 */
#include "backup/task.h"

#include <unistd.h>

#include "backup/backup_config.h"
#include "backup/option_read.h"
#include "base/client_key.h"
#include "base/enc_info.h"
#include "base/enc_key.h"
#include "base/json_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

namespace {

const char kSectionPrefix[] = "task_";
const char kKeyName[] = "name";
const char kKeyType[] = "type";
const char kKeyLinkKey[] = "linkkey";
const char kKeyTargetDir[] = "target_dir";
const char kKeyRepoId[] = "repo_id";
const char kKeyCreateTime[] = "create_time";
const char kKeyBackupVolumes[] = "backup_volumes";
const char kKeyBackupApps[] = "backup_apps";
const char kKeyBackupAppsConfig[] = "backup_apps_config";
const char kKeyWhitelist[] = "whitelist";
const char kKeyExcludeList[] = "exclude_list";

Json::Value stringArray(const std::list<std::string>& items)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& item : items) {
        array.append(item);
    }
    return array;
}

// A list member of a filter object; anything but an array of texts reads as empty.
void filterList(const Json::Value& filter, const char* key, std::list<std::string>& out)
{
    // out is cleared first, so a filter that is not an object, or that lacks the key, gives an
    // empty list.
    out.clear();
    if (!filter.isObject() || !filter.isMember(key)) {
        return;
    }
    const Json::Value& list = filter[key];
    if (list.isArray()) {
        readTexts(list, out);
    }
}

bool refuse(const char* operation)
{
    OVRE_LOG_ERR("not support %s in recovery tool", operation);
    return false;
}

}  // namespace

Task::Task() : options_(new OptionMap)
{
    options_->setLockToken(SZ_BACKUP_CONFIG_LOCK_TOKEN);
}

Task::Task(const Task& other) : options_(new OptionMap)
{
    // The copy gets its own map, filled by cloning, so changes to one Task never reach the other.
    other.options_->optCloneTo(*options_);
}

Task& Task::operator=(const Task& other)
{
    // The guard skips cloning a map into itself.
    if (this != &other) {
        other.options_->optCloneTo(*options_);
    }
    return *this;
}

Task::~Task() = default;

bool Task::getList(std::list<Task>& tasks)
{
    return getListFromPath(SZF_BACKUP_CONFIG, tasks);
}

bool Task::getListFromPath(const std::string& path, std::list<Task>& tasks)
{
    std::list<int> ids;
    // Fails only when the ids cannot be listed, and tasks is then left untouched.
    if (!OptionMap::optSectionListId(path, kSectionPrefix, ids)) {
        OVRE_LOG_ERR("Task::list from file[%s]", path.c_str());
        return false;
    }
    tasks.clear();
    for (int id : ids) {
        Task task;
        // A task that fails to load, or that has a negative id, is skipped without a log line, so
        // the call can return true with an empty list. push_back copies the task, which clones its
        // options.
        if (task.loadFromPath(path, id) && task.getId() >= 0) {
            tasks.push_back(task);
        }
    }
    return true;
}

bool Task::load(int id)
{
    return loadFromPath(SZF_BACKUP_CONFIG, id);
}

bool Task::loadFromPath(const std::string& path, int id)
{
    // Zero and negative ids are rejected before anything is loaded.
    if (id <= 0) {
        OVRE_LOG_ERR("task.load: invalid id");
        return false;
    }
    if (!options_->optSectionLoad(path, kSectionPrefix, id)) {
        OVRE_LOG_DEBUG("task.load [%d] from[%s] failed", id, path.c_str());
        return false;
    }
    return true;
}

bool Task::loadFromJsonString(const std::string& text)
{
    return options_->optLoadJsonString(text);
}

bool Task::saveTo(const std::string& path, const std::string& sectionName) const
{
    if (getId() < 0) {
        OVRE_LOG_ERR("task.expot: invalid task");
        return false;
    }
    if (!options_->optSectionExport(path, sectionName, true)) {
        OVRE_LOG_ERR("task.export");
        return false;
    }
    return true;
}

bool Task::loadEncInfoByCache(bool& noCache, EncInfo& info) const
{
    // noCache is set only when a key file is missing. A false return with noCache false means
    // either the task is not encrypted or loading the keys failed.
    noCache = false;
    if (!isDataEnc()) {
        OVRE_LOG_ERR("bad parameter");
        return false;
    }
    const std::string folder = getClientKeyDir(getUniKey());
    // Both the encryption key file and the public key file must exist in the client key folder.
    if (access(getEncKeyPath(folder).c_str(), F_OK) != 0 ||
        access(getPubKeyPath(folder).c_str(), F_OK) != 0) {
        noCache = true;
        return false;
    }
    return info.loadFromClient(folder);
}

bool Task::isValid() const
{
    return getId() >= 0;
}

int Task::getId() const
{
    return options_->optSectionGetId();
}

bool Task::clear()
{
    return options_->optClear();
}

bool Task::delOption(const std::string& key)
{
    return options_->optRemove(key);
}

std::string Task::textOption(const char* key) const
{
    std::string value;
    // A damaged value is logged, and the function still returns whatever value holds.
    if (readOption(*options_, key, value) == OptionRead::Damaged) {
        OVRE_LOG_ERR("task option [%s] is not text", key);
    }
    return value;
}

bool Task::boolOption(const char* key, bool def) const
{
    bool value = def;
    // The result is ignored, so def stays in place unless readOption writes a value.
    readOption(*options_, key, value);
    return value;
}

std::string Task::getName() const
{
    return textOption(kKeyName);
}

bool Task::setName(const std::string& name)
{
    return options_->optSet(kKeyName, name);
}

std::string Task::getType() const
{
    return textOption(kKeyType);
}

bool Task::setType(const std::string& type)
{
    return options_->optSet(kKeyType, type);
}

std::string Task::getLinkKey() const
{
    return textOption(kKeyLinkKey);
}

bool Task::setLinkKey(const std::string& linkKey)
{
    return options_->optSet(kKeyLinkKey, linkKey);
}

std::string Task::getUniKey() const
{
    return textOption(SZK_TASK_UNIKEY);
}

bool Task::setUniKey(const std::string& uniKey)
{
    return options_->optSet(SZK_TASK_UNIKEY, uniKey);
}

std::string Task::getTargetId() const
{
    return textOption(kKeyTargetDir);
}

bool Task::setTargetId(const std::string& targetId)
{
    return options_->optSet(kKeyTargetDir, targetId);
}

int Task::getRepositoryId() const
{
    // -1 is returned when the key is absent.
    int id = -1;
    if (readOption(*options_, kKeyRepoId, id) == OptionRead::Damaged) {
        OVRE_LOG_ERR("task option [%s] is not a number", kKeyRepoId);
    }
    return id;
}

bool Task::setRepositoryId(int id)
{
    // Accepts only positive ids and -1; for example, 0 and -2 are both rejected.
    if (id <= 0 && id != -1) {
        OVRE_LOG_ERR("task.setRepo: bad repo_id");
        return false;
    }
    return options_->optSet(kKeyRepoId, id);
}

long long Task::getCreateTime() const
{
    // 0 is returned when the key is absent.
    long long time = 0;
    readOption(*options_, kKeyCreateTime, time);
    return time;
}

bool Task::isDataEnc() const
{
    return boolOption(SZK_DATA_ENCRYPT, false);
}

bool Task::setDataEnc(bool enabled)
{
    return options_->optSet(SZK_DATA_ENCRYPT, enabled);
}

bool Task::isEnableXattr() const
{
    return boolOption(SZK_BACKUP_XATTR, false);
}

bool Task::setEnableXattr(bool enabled)
{
    return options_->optSet(SZK_BACKUP_XATTR, enabled);
}

CompressType Task::getCompressType() const
{
    int type = COMPRESS_NONE;
    readOption(*options_, SZK_DATA_COMPRESS, type);
    // Any stored number below COMPRESS_LZ4 or above COMPRESS_ZLIB_6 reads as COMPRESS_NONE, so the
    // cast below only ever sees numbers in that range.
    if (type < COMPRESS_LZ4 || type > COMPRESS_ZLIB_6) {
        return COMPRESS_NONE;
    }
    return static_cast<CompressType>(type);
}

bool Task::setCompressType(CompressType type)
{
    return options_->optSet(SZK_DATA_COMPRESS, static_cast<int>(type));
}

bool Task::isUploadInitTarget() const
{
    // Unlike the other flags, this one defaults to true when absent.
    return boolOption(SZK_UPLOAD_INIT_TARGET, true);
}

bool Task::setUploadInitTarget(bool enabled)
{
    return options_->optSet(SZK_UPLOAD_INIT_TARGET, enabled);
}

bool Task::getBackupFolder(std::list<std::string>& out) const
{
    // True only when the list is Found; an absent or damaged value gives false.
    return readOption(*options_, SZK_TASK_BACKUP_FOLDERS, out) == OptionRead::Found;
}

bool Task::setBackupFolder(const std::list<std::string>& folders)
{
    return options_->optSet(SZK_TASK_BACKUP_FOLDERS, folders);
}

bool Task::addBackupFolder(const std::string& folder)
{
    return addToList(SZK_TASK_BACKUP_FOLDERS, folder);
}

bool Task::delBackupFolder(const std::string& folder)
{
    return removeFromList(SZK_TASK_BACKUP_FOLDERS, folder);
}

bool Task::getBackupVolume(std::list<std::string>& out) const
{
    // Always returns true; an absent key leaves out empty.
    out.clear();
    readOption(*options_, kKeyBackupVolumes, out);
    return true;
}

bool Task::setBackupVolume(const std::list<std::string>& volumes)
{
    return options_->optSet(kKeyBackupVolumes, volumes);
}

bool Task::getBackupApp(std::list<std::string>& out) const
{
    return readOption(*options_, kKeyBackupApps, out) == OptionRead::Found;
}

bool Task::setBackupApp(const std::list<std::string>& apps)
{
    return options_->optSet(kKeyBackupApps, apps);
}

bool Task::addBackupApp(const std::string& app)
{
    return addToList(kKeyBackupApps, app);
}

bool Task::delBackupApp(const std::string& app)
{
    return removeFromList(kKeyBackupApps, app);
}

bool Task::addToList(const char* key, const std::string& item)
{
    // The stored list is read, changed and written back whole. Duplicates are allowed, so adding
    // the same item twice stores it twice.
    std::list<std::string> items;
    readOption(*options_, key, items);
    items.push_back(item);
    return options_->optSet(key, items);
}

bool Task::removeFromList(const char* key, const std::string& item)
{
    std::list<std::string> items;
    readOption(*options_, key, items);
    // std::list::remove drops every equal item, not only the first.
    items.remove(item);
    return options_->optSet(key, items);
}

bool Task::getBackupFilter(std::list<std::string>& whitelist, std::list<std::string>& excludeList) const
{
    // Always returns true; when there is no filter, both lists come back empty.
    whitelist.clear();
    excludeList.clear();
    Json::Value filter;
    if (options_->optGet(SZK_TASK_BACKUP_FILTER, filter)) {
        filterList(filter, kKeyWhitelist, whitelist);
        filterList(filter, kKeyExcludeList, excludeList);
    }
    return true;
}

bool Task::setBackupFilter(const std::list<std::string>& whitelist, const std::list<std::string>& excludeList)
{
    // Both keys are written, even when the lists are empty.
    Json::Value filter(Json::objectValue);
    filter[kKeyWhitelist] = stringArray(whitelist);
    filter[kKeyExcludeList] = stringArray(excludeList);
    return options_->optSet(SZK_TASK_BACKUP_FILTER, filter);
}

bool Task::getBackupAppConfig(std::map<std::string, Json::Value>& out) const
{
    Json::Value config;
    // An absent key succeeds with out untouched, while a value that is not an object fails. out is
    // not cleared, and map insert keeps any entry already under the same name.
    if (!options_->optGet(kKeyBackupAppsConfig, config)) {
        return true;
    }
    if (!config.isObject()) {
        return false;
    }
    for (const std::string& name : config.getMemberNames()) {
        out.insert(std::make_pair(name, config[name]));
    }
    return true;
}

bool Task::setBackupAppConfig(const std::map<std::string, Json::Value>& config)
{
    Json::Value object(Json::objectValue);
    for (const auto& entry : config) {
        object[entry.first] = entry.second;
    }
    return options_->optSet(kKeyBackupAppsConfig, object);
}

bool Task::setOption(const std::string& key, int value)
{
    return options_->optSet(key, value);
}

bool Task::setOption(const std::string& key, bool value)
{
    return options_->optSet(key, value);
}

bool Task::setOption(const std::string& key, const std::string& value, bool secret)
{
    return options_->optSet(key, value, secret);
}

bool Task::setOption(const std::string& key, const char* value, bool secret)
{
    return options_->optSet(key, value, secret);
}

const OptionMap& Task::getOptions() const
{
    return *options_;
}

std::string Task::getTaskConfigPath(const std::string& folder)
{
    // An empty folder gives an empty path rather than a bare file name.
    if (folder.empty()) {
        OVRE_LOG_ERR("Invalid input %s:", folder.c_str());
        return std::string();
    }
    return Path::join(folder, SZF_TASKCONFIG_NAME);
}

bool Task::isUserConfigable(const std::string& key)
{
    // A linear scan that returns true only for an exact, case-sensitive match with one of these
    // keys.
    static const char* const keys[] = {
        SZK_TASK_BACKUP_FOLDERS, kKeyBackupApps, kKeyBackupAppsConfig, kKeyBackupVolumes,
        SZK_TASK_BACKUP_FILTER, kKeyWhitelist, kKeyExcludeList, SZK_MAX_DSS_VERSION,
        SZK_MAX_AUTO_RESUME_RETRY, SZK_BACKUP_META, SZK_BACKUP_THUMB, SZK_BACKUP_NOTIFY,
        SZK_DELETE_ON_TARGET, SZK_DEST_AUTO_UNMOUNT, SZK_VERSION_ROTATION, SZK_VERSION_FILE_LOG,
        SZK_BACKUP_XATTR, SZK_TARGET_MAX_SIZE_NOTIFY, SZK_TARGET_GROWTH_NOTIFY, SZK_MODIFY_COUNT_NOTIFY,
        SZK_NEW_COUNT_NOTIFY, SZK_DELETE_COUNT_NOTIFY, SZK_TARGET_MAX_SIZE_VALUE, SZK_TARGET_GROWTH_VALUE,
        SZK_MODIFY_COUNT_PERCENT, SZK_NEW_COUNT_PERCENT, SZK_DELETE_COUNT_PERCENT, SZK_TRANS_ENCRYPT,
        SZK_TRANS_COMPRESS, SZK_TRANS_BW_LIMIT, SZK_TRANS_PART_SIZE, SZK_TRANS_DELTA,
        SZK_TRANS_IS_RRS, SZK_STORAGE_CLASS, SZK_ROTATE_ACTION, SZK_ROTATE_CONDITION,
        SZK_ROTATE_CUSTOMIZED_RULES, SZK_ROTATE_OPTION,
    };
    for (const char* candidate : keys) {
        if (key == candidate) {
            return true;
        }
    }
    return false;
}

bool Task::create(const std::string& /*name*/)
{
    return refuse("task create");
}

bool Task::save() const
{
    return refuse("task save");
}

bool Task::remove()
{
    return refuse("task remove");
}

bool Task::getBackupFolderTryDec(std::list<std::string>& /*out*/) const
{
    return refuse("getBackupFolderTryDec");
}

bool Task::setBackupFolderDec(const std::list<std::string>& /*folders*/)
{
    return refuse("setBackupFolderDec");
}

bool Task::getEncryptVolume(std::list<std::string>& /*out*/) const
{
    return refuse("getEncryptVolume");
}

bool Task::getFullAndFileOnlyFolder(std::list<data_path>& /*out*/) const
{
    return refuse("getFullAndFileOnlyFolder");
}

bool Task::getAllBackupFolder(bool /*withApps*/, std::list<path_with_filter>& /*out*/) const
{
    return refuse("getAllBackupFolder");
}

bool Task::setTaskAction(TaskAction /*action*/) const
{
    return refuse("setTaskAction");
}

bool Task::getTaskState(TaskState& /*state*/) const
{
    return refuse("getTaskState");
}

bool Task::getTaskStateFromPath(const std::string& /*path*/, TaskState& /*state*/) const
{
    return refuse("getTaskStateFromPath");
}

bool Task::restoreTaskStateFromPath(int /*state*/, const std::string& /*path*/) const
{
    return refuse("restoreTaskStateFromPath");
}

std::ostream& operator<<(std::ostream& out, const Task& task)
{
    // Written as "<task_" followed by the id, "=", the options as JSON, and ">".
    return out << "<" << kSectionPrefix << task.getId() << "=" << task.getOptions().optToJsonString() << ">";
}

std::list<std::string> ExtractFilePattern(const std::list<std::string>& patterns)
{
    std::list<std::string> files;
    for (const std::string& pattern : patterns) {
        // A pattern ending in "/" is a folder pattern; everything else, including an empty
        // pattern, is a file pattern. For example, ["*.log", "tmp/", ""] gives the files ["*.log",
        // ""].
        if (pattern.empty() || pattern.back() != '/') {
            files.push_back(pattern);
        }
    }
    return files;
}

std::list<std::string> ExtractFolderPattern(const std::list<std::string>& patterns)
{
    std::list<std::string> folders;
    for (const std::string& pattern : patterns) {
        // The complement of ExtractFilePattern, so every pattern lands in exactly one of the two
        // lists; the example above gives ["tmp/"] here.
        if (!pattern.empty() && pattern.back() == '/') {
            folders.push_back(pattern);
        }
    }
    return folders;
}

}  // namespace Backup
}  // namespace OVRE
