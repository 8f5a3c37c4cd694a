/*
 * Builds the paths of a target's per-version logs and parses a version id back out of a log file
 * name; the path helpers all go through get_log_file_path, so the folder and prefix constants set
 * every name together. An instance only stores what init gives it, and its open operation and the
 * static deletion refuse with a log line instead of touching the Versionlog folder.
 */
#include "ovrededup/core/version_file_log.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"

namespace Path = OVRE::Backup::Path;

namespace {

const char kUnit[] = "version_file_log";
const std::string kFolderName = "Versionlog";
const std::string kLogPrefix = "log_";
const std::string kPartPrefix = "part_";
const std::string kZipSuffix = ".zip";

// Lines of this unit carry the unit's name in brackets after the prefix.
#define VFL_ERR(withErrno, fmt, ...) OVRE_ROAD_LINE(ImgErr, withErrno, "[%s] " fmt, kUnit, ##__VA_ARGS__)

std::string get_log_file_path(const std::string& targetPath, int id)
{
    return Path::join(Path::join(targetPath, kFolderName), kLogPrefix + IntToStr(id));
}

std::string get_log_file_zip_path(const std::string& targetPath, int id)
{
    return get_log_file_path(targetPath, id) + kZipSuffix;
}

}  // namespace

VersionFileLog::~VersionFileLog()
{
    // Closes the part stream only when one is held; a failed close is logged, not reported.
    if (partFile_ != nullptr && fclose(partFile_) != 0) {
        VFL_ERR(0, "close log failed, %m");
    }
}

void VersionFileLog::init(const std::string& repoPath, const std::string& targetId, int firstNumber,
                          int partNumber, bool flag)
{
    targetPath_ = Path::join(repoPath, targetId);
    firstNumber_ = firstNumber;
    partNumber_ = partNumber;
    flag_ = flag;
}

bool VersionFileLog::openLog()
{
    // The path is built only so the refusal line names the part file that would have been opened.
    const std::string path = Path::join(getFolderPath(targetPath_), kPartPrefix + IntToStr(partNumber_));
    VFL_ERR(0, "open part file[%s] refused, the target is read-only", path.c_str());
    return false;
}

std::string VersionFileLog::getFolderPath(const std::string& targetPath)
{
    return Path::join(targetPath, kFolderName);
}

bool VersionFileLog::getVersionId(const std::string& path, int& id)
{
    // "log_" and a signed decimal number; what follows the number is not looked at.
    const std::string name = Path::basename(path);
    if (name.compare(0, kLogPrefix.size(), kLogPrefix) == 0) {
        const char* digits = name.c_str() + kLogPrefix.size();
        char* end = nullptr;
        errno = 0;
        const long value = strtol(digits, &end, 10);
        // strtol skips leading blanks and accepts a sign, so these checks reject "log_", "log_-"
        // and "log_ 7"; "log_12.zip" gives 12.
        const bool signOnly = end == digits || !isdigit(static_cast<unsigned char>(end[-1]));
        if (!signOnly && isspace(static_cast<unsigned char>(digits[0])) == 0 && errno == 0 && value >= INT_MIN &&
            value <= INT_MAX) {
            id = static_cast<int>(value);
            return true;
        }
    }
    VFL_ERR(0, "falied to parse version id of log file [%s]", name.c_str());
    return false;
}

std::string VersionFileLog::getLogPath(const std::string& repoPath, const std::string& targetId, int id)
{
    return get_log_file_path(Path::join(repoPath, targetId), id);
}

std::string VersionFileLog::getLogZipPath(const std::string& repoPath, const std::string& targetId, int id)
{
    return get_log_file_zip_path(Path::join(repoPath, targetId), id);
}

std::string VersionFileLog::getTrgRelLogPath(int id)
{
    // An empty target path leaves the result relative to the target folder.
    return get_log_file_zip_path(std::string(), id);
}

bool VersionFileLog::deleteVersion(const std::string& repoPath, const std::string& targetId, int id)
{
    const std::string path = getLogPath(repoPath, targetId, id);
    IMGERR(0, "Error: unlink version summary [%s] refused, the target is read-only", path.c_str());
    return false;
}
