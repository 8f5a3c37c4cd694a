#pragma once
// The metadata of one file or folder as a manager or a transfer agent reports it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace OVRE {
namespace Backup {

struct FileInfoPrivate {
    std::string rpath;
    int64_t size = 0;
    int64_t mtime = 0;
    int32_t type = 0;  // 0 none, 1 regular file, 2 folder, 3 symbolic link
    std::string checksum;
    std::string etag;
    bool hasSize = false;
    bool hasMtime = false;
    bool hasChecksum = false;
    bool hasEtag = false;
    bool bad = false;
};

class FileInfo {
public:
    explicit FileInfo(const std::string& rpath = std::string());
    FileInfo(const FileInfo& other);
    FileInfo& operator=(const FileInfo& other);
    ~FileInfo();

    // Resets everything but the path.
    void clear();

    bool setRpath(const std::string& path);
    bool setRelativePath(const std::string& path);
    std::string getRpath() const;
    std::string getRelativePath() const;

    bool setSize(int64_t size);
    int64_t getSize() const;
    bool hasSize() const;

    bool setMtime(long mtime);
    // Not available in this system: logs and refuses.
    bool setMtime(const std::string& sec, const std::string& nsec);
    int64_t getMtime() const;
    bool hasMtime() const;

    bool setChecksum(const std::string& checksum);
    std::string getChecksum() const;
    bool hasChecksum() const;

    bool setETag(const std::string& etag);
    std::string getETag() const;
    bool hasETag() const;

    bool setRegType();
    bool setDirType();
    bool setSymlinkType();
    bool isUnknowType() const;
    bool isRegType() const;
    bool isDirType() const;
    bool isSymlinkType() const;

    bool setBad(bool bad);
    bool isBad() const;

private:
    friend std::ostream& operator<<(std::ostream& out, const FileInfo& info);
    std::unique_ptr<FileInfoPrivate> d_;
};

// type, size, mtime, path and checksum, one tab between each, no line end.
std::ostream& operator<<(std::ostream& out, const FileInfo& info);

}  // namespace Backup
}  // namespace OVRE
