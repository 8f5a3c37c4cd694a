#pragma once
// The per-version file logs of a target, below {repo}/{target}:
//
//   Versionlog/log_{id}.zip   the compressed log of version {id}
//   Versionlog/log_{id}       the same log before compression
//   Versionlog/part_{n}       a part file of a log being written
//
// This system only names the logs and reads which version a log belongs to.
// Its targets are read-only, so the two operations that would change the
// Versionlog folder (appending to a part file, deleting a version's logs)
// refuse with a log line.

#include <cstdio>
#include <string>

class VersionFileLog {
public:
    VersionFileLog() = default;
    ~VersionFileLog();
    VersionFileLog(const VersionFileLog&) = delete;
    VersionFileLog& operator=(const VersionFileLog&) = delete;

    // target path = {repo}/{target}; the numbers and the flag are kept as given.
    void init(const std::string& repoPath, const std::string& targetId, int firstNumber, int partNumber,
              bool flag);
    // Refused: it would create or append to Versionlog/part_{n}. Always false.
    bool openLog();

    // {targetPath}/Versionlog
    static std::string getFolderPath(const std::string& targetPath);
    // The id of a log path's last component "log_{id}..."; false when it has none.
    static bool getVersionId(const std::string& path, int& id);
    // {repo}/{target}/Versionlog/log_{id}
    static std::string getLogPath(const std::string& repoPath, const std::string& targetId, int id);
    // {repo}/{target}/Versionlog/log_{id}.zip
    static std::string getLogZipPath(const std::string& repoPath, const std::string& targetId, int id);
    // Versionlog/log_{id}.zip, relative to the target folder.
    static std::string getTrgRelLogPath(int id);
    // Refused: it would remove files of the target. Always false.
    static bool deleteVersion(const std::string& repoPath, const std::string& targetId, int id);

private:
    std::string targetPath_;
    int firstNumber_ = 0;
    int partNumber_ = 0;
    bool flag_ = false;
    FILE* partFile_ = nullptr;
};
