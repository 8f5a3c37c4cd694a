#pragma once
// The backup information store "ovrebkpinfo.db" of a target folder: the link
// key of the task that wrote the target, the unique key of its data, the kind
// and format of the backup and a few flags. This system only reads it: `open`
// takes the file read-only. The writers exist because they define the file.
//
// Schema, exactly:
//   CREATE TABLE task_id_tb(task_id TEXT);
//   CREATE TABLE backup_info_tb(info_name TEXT, info_value TEXT);
// task_id_tb holds one row, the link key; backup_info_tb holds key/value texts:
//   "dataUnique"   unique key of the data      "dataEnc"      "T" when encrypted
//   "bkpVersion"   backup version text         "dataComp"     "T" when compressed
//   "bkpType"      localbkp, netbkp, image, cloud ("" reads as cloudbkp)
//   "formatType"   single, image, cloud_image ("" reads as single)
//   "enableXattr"  "T" when extended attributes are kept
//   "hostName"     backed-up host              "bkpAuthUser"  user the backup ran as

#include <memory>
#include <string>

namespace OVRE {
namespace Backup {

class BackupInfoDbPrivate;

class BackupInfoDb {
public:
    static constexpr const char* SZF_OVREBKPINFODB_NAME = "ovrebkpinfo.db";
    static constexpr const char* OVREBKPINFODB_VERSION = "2";
    static constexpr const char* SZV_BKPTYPE_LOCAL = "localbkp";
    static constexpr const char* SZV_BKPTYPE_NETWORK = "netbkp";
    static constexpr const char* SZV_BKPTYPE_IMAGE = "image";
    static constexpr const char* SZV_BKPTYPE_CLOUD = "cloud";
    static constexpr const char* SZV_FORMAT_SINGLE = "single";
    static constexpr const char* SZV_FORMAT_IMAGE = "image";
    static constexpr const char* SZV_FORMAT_CLOUD_IMAGE = "cloud_image";

    BackupInfoDb();
    ~BackupInfoDb();
    BackupInfoDb(const BackupInfoDb&) = delete;
    BackupInfoDb& operator=(const BackupInfoDb&) = delete;

    // The store of a target folder; empty for an empty folder.
    static std::string getBkpInfoDbPath(const std::string& folder);

    // Read-only; a missing file is not created.
    bool open(const std::string& dbPath);
    // Creates a new store with the schema, the link key and, when given, the unique key.
    bool create(const std::string& dbPath, const std::string& linkKey, const std::string& uniKey);
    bool close();
    // The SQLite result of the last failed call.
    int getError() const;

    // A key that is missing reads as the empty text and is no failure.
    bool getValue(const std::string& key, std::string& value);
    // Adds a row; an existing row of the key stays beside it.
    bool insertKeyValue(const std::string& key, const std::string& value);
    bool insertKeyValue(const std::string& key, const char* value);
    bool insertKeyValue(const std::string& key, int value);
    bool insertKeyValue(const std::string& key, long long value);
    // Deletes every row of the key; an absent key is no failure.
    bool removeKeyValue(const std::string& key);

    bool getLinkKey(std::string& linkKey);
    bool getUniKey(std::string& value);
    bool getBKPVersion(std::string& value);
    bool getBKPType(std::string& value);
    bool getFormatType(std::string& value);
    bool getDataEnc(std::string& value);
    bool getDataComp(std::string& value);
    bool getEnableXattr(std::string& value);
    bool getHostName(std::string& value);
    bool getBKPAuthUser(std::string& value);

    bool setBKPVersion(const std::string& value);
    bool setBKPType(const std::string& value);
    bool setFormatType(const std::string& value);
    bool setDataEnc(const std::string& value);
    bool setDataComp(const std::string& value);
    bool setEnableXattr(const std::string& value);
    bool setHostName(const std::string& value);
    bool setBKPAuthUser(const std::string& value);

private:
    std::unique_ptr<BackupInfoDbPrivate> d_;
};

}  // namespace Backup
}  // namespace OVRE
