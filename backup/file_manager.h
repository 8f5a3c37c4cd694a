#pragma once
// The abstract interface to the entries of one version of one target: list a
// folder, stat an entry, restore entries to the local disk, and the writing
// operations of a backup (which the image file managers of this system refuse).
// RecvOptions says how a restore is done, ListOptions how a listing is
// filtered, paged and ordered.
//
// The order of the virtual operations is fixed; implementations continue
// after the last one here.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "backup/file_info.h"
#include "backup/repository.h"
#include "backup/task.h"
#include "backup/version_info.h"

namespace OVRE {
namespace Backup {

class RecvOptionsPrivate;
class ListOptionsPrivate;

class FileManager {
public:
    using ProgressCallback = std::function<bool(long long)>;

    // How a restore is done; made by the caller for one call.
    class RecvOptions {
    public:
        // The entry being restored, its size, bytes restored so far, bytes of the whole restore.
        using ProgressHook = std::function<bool(const std::string& name, long long size, long long done,
                                                long long total)>;
        // Told each time a data bucket of a cloud restore has arrived.
        using BucketDownloadedHook = std::function<bool(bool)>;

        RecvOptions();
        ~RecvOptions();
        RecvOptions(const RecvOptions&) = delete;
        RecvOptions& operator=(const RecvOptions&) = delete;

        bool getRecursive() const;
        bool setRecursive(bool value);
        bool getOverWrite() const;
        bool setOverWrite(bool value);
        bool getMetaData() const;
        bool setMetaData(bool value);
        bool getParentCreate() const;
        bool setParentCreate(bool value);
        bool getSkipInconFile() const;
        bool setSkipInconFile(bool value);
        bool getEnablePartial() const;
        bool setEnablePartial(bool value);
        ProgressHook getProgressHook() const;
        bool setProgressHook(ProgressHook hook);
        BucketDownloadedHook getBucketDownloadedHook() const;
        bool setBucketDownloadedHook(BucketDownloadedHook hook);

    private:
        std::unique_ptr<RecvOptionsPrivate> d_;
    };

    // How a folder listing is filtered, paged and ordered.
    class ListOptions {
    public:
        enum TYPE { TYPE_ALL = 0, TYPE_DIR = 1, TYPE_FILE = 2 };

        ListOptions();
        ListOptions(const ListOptions& other);
        ListOptions& operator=(const ListOptions& other);
        ~ListOptions();

        std::list<std::string> getFilterNamePatternList() const;
        bool setFilterNamePatternList(const std::list<std::string>& list);
        std::list<std::string> getFilterNameExactlyList() const;
        bool setFilterNameExactlyList(const std::list<std::string>& list);
        std::list<std::string> getFilterOutNamePatternList() const;
        bool setFilterOutNamePatternList(const std::list<std::string>& list);
        std::list<std::string> getFilterOutNameExactlyList() const;
        bool setFilterOutNameExactlyList(const std::list<std::string>& list);
        long long getFilterModifyTimeLower() const;
        bool setFilterModifyTimeLower(long long value);
        long long getFilterModifyTimeUpper() const;
        bool setFilterModifyTimeUpper(long long value);
        long long getFilterSizeLower() const;
        bool setFilterSizeLower(long long value);
        long long getFilterSizeUpper() const;
        bool setFilterSizeUpper(long long value);
        TYPE getFilterType() const;
        bool setFilterType(TYPE type);
        long long getLimit() const;   // -1: no limit
        bool setLimit(long long value);
        long long getOffset() const;
        bool setOffset(long long value);
        bool getIsOrder() const;
        bool setIsOrder(bool value);

    private:
        std::unique_ptr<ListOptionsPrivate> d_;
    };

    FileManager();
    FileManager(const Repository& repo, const std::string& target, const std::string& version);

    // Slots 0 and 1.
    virtual ~FileManager();
    // 2 to 6
    virtual bool isValid() const = 0;
    virtual bool setTransferOption(const Task& task) = 0;
    virtual std::string getTargetId() const;
    virtual VersionId getVersionId() const;
    virtual bool setCancelHook(std::function<bool()> hook);
    // 7 to 17
    virtual bool sendFile(const std::string& local, const std::string& remote) = 0;
    virtual bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress) = 0;
    // Restores the entry at version path `remote` to the local path.
    virtual bool recvFile(const std::string& remote, const std::string& local) = 0;
    virtual bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress) = 0;
    virtual bool isExist(const std::string& path) = 0;
    virtual bool isFileExist(const std::string& path) = 0;
    virtual bool stat(const std::string& path, FileInfo& info) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    virtual bool createDir(const std::string& path) = 0;
    virtual bool removeDirRecursive(const std::string& path) = 0;
    virtual bool listDir(const std::string& path, std::list<FileInfo>& entries) = 0;

protected:
    Repository repository;
    std::function<bool()> cancelHook;
    std::string targetId;
    VersionId versionId;
};

}  // namespace Backup
}  // namespace OVRE
