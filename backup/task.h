#pragma once
// A backup task: which target it writes, how its data is encrypted and
// compressed, and the settings of the backup application. A value around one
// option map. This system restores and never backs up, so a task is mostly a
// carrier: the copy of a file builds one in memory, the managers read its
// target id, encryption flag and unique key, and the restore road hands it on
// as compact JSON text. Every operation that would change the backup
// configuration file, or that belongs to running a backup, refuses.
//
// A target folder also holds the task's configuration file "_Ovre_TaskConfig",
// section "task_config", in the section-config format, with keys of this class.

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include <json/json.h>

#include "base/compress.h"
#include "base/option_map.h"

namespace OVRE {
namespace Backup {

// The backup application's task actions and states; every operation that
// takes them refuses here.
enum TaskAction { TASK_ACTION_NONE = 0 };
// A state is any int of the application; only the one below is named here.
enum TaskState : int { TASK_STATE_NONE = 0 };

// Elements of two refusing folder listings; the restore road also carries
// path_with_filter lists in its source-data JSON.
struct data_path {
    std::string path;
    bool fileOnly = false;
};

struct path_with_filter {
    std::string path;
    int kind = 0;  // 0 a share path, 1 a share path whose files only are selected, 2 an application folder
    std::set<std::string> priorWhitelist;
    std::set<std::string> whitelist;
    std::set<std::string> exceptionList;
};

class EncInfo;

class Task {
public:
    static constexpr const char* SZF_TASKCONFIG_NAME = "_Ovre_TaskConfig";
    static constexpr const char* SZK_TASKCONFIG_SESSION = "task_config";

    static constexpr const char* SZK_TASK_UNIKEY = "unikey";
    static constexpr const char* SZK_DATA_ENCRYPT = "enable_data_encrypt";
    static constexpr const char* SZK_BACKUP_XATTR = "enable_xattr";
    static constexpr const char* SZK_DATA_COMPRESS = "data_compress_type";
    static constexpr const char* SZK_UPLOAD_INIT_TARGET = "upload_init_target";
    static constexpr const char* SZK_TASK_BACKUP_FOLDERS = "backup_folders";
    static constexpr const char* SZK_TASK_BACKUP_FILTER = "backup_filter";

    static constexpr const char* SZK_MAX_DSS_VERSION = "max_dss_version";
    static constexpr const char* SZK_MAX_FILE_VERSION = "max_file_version";
    static constexpr const char* SZK_MAX_DATA_VERSION = "max_data_version";
    static constexpr const char* SZK_MAX_AUTO_RESUME_RETRY = "max_auto_resume_retry";
    static constexpr const char* SZK_BACKUP_META = "enable_meta";
    static constexpr const char* SZK_BACKUP_THUMB = "enable_thumb";
    static constexpr const char* SZK_BACKUP_NOTIFY = "enable_notify";
    static constexpr const char* SZK_DELETE_ON_TARGET = "enable_delete";
    static constexpr const char* SZK_DEST_AUTO_UNMOUNT = "enable_dest_auto_unmount";
    static constexpr const char* SZK_VERSION_ROTATION = "enable_version_rotation";
    static constexpr const char* SZK_VERSION_FILE_LOG = "enable_version_file_log";
    static constexpr const char* SZK_TASK_ENC_BACKUP_FOLDERS = "enc_backup_folders";
    static constexpr const char* SZK_TASK_ENC_BACKUP_FILTER = "enc_backup_filter";
    static constexpr const char* SZK_TARGET_MAX_SIZE_NOTIFY = "enable_target_max_size";
    static constexpr const char* SZK_TARGET_GROWTH_NOTIFY = "enable_target_growth";
    static constexpr const char* SZK_MODIFY_COUNT_NOTIFY = "enable_modify_count";
    static constexpr const char* SZK_NEW_COUNT_NOTIFY = "enable_new_count";
    static constexpr const char* SZK_DELETE_COUNT_NOTIFY = "enable_delete_count";
    static constexpr const char* SZK_TARGET_MAX_SIZE_VALUE = "target_max_size_value";
    static constexpr const char* SZK_TARGET_GROWTH_VALUE = "target_growth_value";
    static constexpr const char* SZK_MODIFY_COUNT_PERCENT = "modify_count_percent";
    static constexpr const char* SZK_NEW_COUNT_PERCENT = "new_count_percent";
    static constexpr const char* SZK_DELETE_COUNT_PERCENT = "delete_count_percent";
    static constexpr const char* SZK_TRANS_ENCRYPT = "trans_encrypt";
    static constexpr const char* SZK_TRANS_COMPRESS = "trans_compress";
    static constexpr const char* SZK_TRANS_BW_LIMIT = "trans_bwlimit";
    static constexpr const char* SZK_TRANS_UPLOAD_THREAD = "trans_upload_thread";
    static constexpr const char* SZK_TRANS_PART_SIZE = "trans_part_size";
    static constexpr const char* SZK_TRANS_MAX_SIZE = "trans_max_size";
    static constexpr const char* SZK_TRANS_DELTA = "trans_delta";
    static constexpr const char* SZK_TRANS_IS_RRS = "trans_is_rrs";
    static constexpr const char* SZK_STORAGE_CLASS = "storage_class";
    static constexpr const char* SZK_TRANS_CLIENT_NUM = "trans_client_num";
    static constexpr const char* SZK_MULTI_VERSION_ENABLE = "enable_multi_version";
    static constexpr const char* SZK_VERIFY_CHECKSUM = "verify_checksum";
    static constexpr const char* SZK_ROTATE_ACTION = "rotate_action";
    static constexpr const char* SZK_ROTATE_CONDITION = "rotate_condition";
    static constexpr const char* SZK_ROTATE_CUSTOMIZED_RULES = "rotate_customized_rules";
    static constexpr const char* SZK_ROTATE_OPTION = "rotate_option";
    static constexpr const char* SZK_CONNECT_TIMEOUT = "connect_timeout";
    static constexpr const char* SZK_VEVADUVOR_COMPACT_RATIO = "vevaduvor_compact_ratio";
    static constexpr const char* SZK_NAVOS4_DEST_ID = "navos4_dest_id";
    static constexpr const char* SZK_NAVOS4_DEST_TYPE = "navos4_dest_type";
    static constexpr const char* SZK_DATA_VERSION = "data_version";
    static constexpr const char* SZK_NAVOS4_BKP_AGAIN_POLICY = "navos4_bkp_again_policy";
    static constexpr const char* SZK_NAVOS4_LAST_BKP_USER = "navos4_last_bkp_user";
    static constexpr const char* SZK_RSYNC_CUST_OPTION = "rsync_cust_option";
    static constexpr const char* SZK_SUPPORT_CROSS_FILE_DEDUP = "support_cross_file_dedup";
    static constexpr const char* SZK_SUPPORT_DISK_ENTRY_TAG = "support_disk_entry_tag";

    Task();
    Task(const Task& other);
    Task& operator=(const Task& other);
    ~Task();

    // Every task section of the backup configuration file (or of `path`), in file order.
    static bool getList(std::list<Task>& tasks);
    static bool getListFromPath(const std::string& path, std::list<Task>& tasks);

    bool load(int id);
    bool loadFromPath(const std::string& path, int id);
    bool loadFromJsonString(const std::string& text);
    // Writes the task as section `sectionName` of another file; only a bound task.
    bool saveTo(const std::string& path, const std::string& sectionName) const;
    // Key information of the task's target from the client key cache; noCache
    // tells a cache without the key or public key file from a failed load.
    bool loadEncInfoByCache(bool& noCache, EncInfo& info) const;

    bool isValid() const;  // bound to a section
    int getId() const;     // -1 when not bound
    bool clear();
    bool delOption(const std::string& key);

    // Getters give the default when the key is absent or its value does not convert.
    std::string getName() const;
    bool setName(const std::string& name);
    std::string getType() const;
    bool setType(const std::string& type);
    std::string getLinkKey() const;
    bool setLinkKey(const std::string& linkKey);
    std::string getUniKey() const;
    bool setUniKey(const std::string& uniKey);
    std::string getTargetId() const;
    bool setTargetId(const std::string& targetId);
    int getRepositoryId() const;             // -1 when absent
    bool setRepositoryId(int id);            // id > 0 or -1
    long long getCreateTime() const;
    bool isDataEnc() const;
    bool setDataEnc(bool enabled);
    bool isEnableXattr() const;
    bool setEnableXattr(bool enabled);
    CompressType getCompressType() const;    // COMPRESS_NONE for anything outside 1 to 4
    bool setCompressType(CompressType type); // stored unchecked
    bool isUploadInitTarget() const;         // true when absent
    bool setUploadInitTarget(bool enabled);

    // False when "backup_folders" is absent (or not a list of texts); `out` then untouched.
    bool getBackupFolder(std::list<std::string>& out) const;
    bool setBackupFolder(const std::list<std::string>& folders);
    bool addBackupFolder(const std::string& folder);
    bool delBackupFolder(const std::string& folder);
    bool getBackupVolume(std::list<std::string>& out) const;
    bool setBackupVolume(const std::list<std::string>& volumes);
    bool getBackupApp(std::list<std::string>& out) const;
    bool setBackupApp(const std::list<std::string>& apps);
    bool addBackupApp(const std::string& app);
    bool delBackupApp(const std::string& app);
    bool getBackupFilter(std::list<std::string>& whitelist, std::list<std::string>& excludeList) const;
    bool setBackupFilter(const std::list<std::string>& whitelist, const std::list<std::string>& excludeList);
    // Adds the members the caller's map does not have yet.
    bool getBackupAppConfig(std::map<std::string, Json::Value>& out) const;
    bool setBackupAppConfig(const std::map<std::string, Json::Value>& config);

    bool setOption(const std::string& key, int value);
    bool setOption(const std::string& key, bool value);
    bool setOption(const std::string& key, const std::string& value, bool secret = false);
    bool setOption(const std::string& key, const char* value, bool secret = false);
    const OptionMap& getOptions() const;

    // The task configuration file of a target folder; empty for an empty folder.
    static std::string getTaskConfigPath(const std::string& folder);
    static bool isUserConfigable(const std::string& key);

    // Refused in this system.
    bool create(const std::string& name);
    bool save() const;
    bool remove();
    bool getBackupFolderTryDec(std::list<std::string>& out) const;
    bool setBackupFolderDec(const std::list<std::string>& folders);
    bool getEncryptVolume(std::list<std::string>& out) const;
    bool getFullAndFileOnlyFolder(std::list<data_path>& out) const;
    bool getAllBackupFolder(bool withApps, std::list<path_with_filter>& out) const;
    bool setTaskAction(TaskAction action) const;
    bool getTaskState(TaskState& state) const;
    bool getTaskStateFromPath(const std::string& path, TaskState& state) const;
    bool restoreTaskStateFromPath(int state, const std::string& path) const;

private:
    std::string textOption(const char* key) const;
    bool boolOption(const char* key, bool def) const;
    bool addToList(const char* key, const std::string& item);
    bool removeFromList(const char* key, const std::string& item);

    std::unique_ptr<OptionMap> options_;
};

// "<task_" id "=" compact JSON ">".
std::ostream& operator<<(std::ostream& out, const Task& task);

// The patterns of `patterns` that name files (no "/" at the end; the empty
// pattern too) and those that name folders ("/" at the end), in order.
std::list<std::string> ExtractFilePattern(const std::list<std::string>& patterns);
std::list<std::string> ExtractFolderPattern(const std::list<std::string>& patterns);

}  // namespace Backup
}  // namespace OVRE
