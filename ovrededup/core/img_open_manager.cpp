/*
 * Every entry point first runs the plain path through mapPath, which passes it through unchanged
 * when no SeqIdQueryFunc is given, or else asks the function for the real name and its sequence
 * id. It then acts on that mapped name with stdio, POSIX or SQLite calls. reportMapping logs the
 * two ways the lookup can fail, and callers turn an absent file into errno ENOENT so that it looks
 * like an ordinary missing path. Failures after mapping are recorded through ImgErrorCode against
 * the mapped name. The overloads without a seqId output pass a local -1 and delegate to the full
 * form.
 */
#include "ovrededup/core/img_open_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"

namespace {

// Mapped means the output path is usable; Absent means the function found no generation of the
// file; Failed covers every other negative answer.
enum class Mapping { Mapped, Absent, Failed };

// Runs the function when there is one; `mapped` is the path to act on.
Mapping mapPath(const SeqIdQueryFunc& func, const std::string& path, std::string& mapped, long long* seqId)
{
    // Reset first, so seqId reads -1 whenever no function runs.
    if (seqId) {
        *seqId = -1;
    }
    if (!func) {
        mapped = path;
        return Mapping::Mapped;
    }
    std::string real;
    bool notExist = false;
    int seq = func(path, real, notExist);
    if (seqId) {
        *seqId = seq;
    }
    // Any negative sequence is a failure, and notExist picks the kind: -1 with notExist true gives
    // Absent, and -1 with it false gives Failed. The negative value has already been copied to
    // seqId.
    if (seq < 0) {
        return notExist ? Mapping::Absent : Mapping::Failed;
    }
    // The output is written only on success, so on failure the caller's string keeps whatever it
    // held.
    mapped = real;
    return Mapping::Mapped;
}

// The two logged failures of the function, shared by most operations.
bool reportMapping(Mapping m, const std::string& path)
{
    // Only Mapped returns true; both failure kinds are logged here with the plain path, not a
    // mapped one.
    if (m == Mapping::Absent) {
        IMGERR(0, "Error: %s not exist", path.c_str());
        return false;
    }
    if (m == Mapping::Failed) {
        IMGERR(0, "Error: find seqId for %s failed", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

FILE* ImgOpenManager::openFile(SeqIdQueryFunc func, const std::string& path, const char* mode)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, nullptr);
    if (!reportMapping(m, path)) {
        // Set after the log call, so the caller sees ENOENT whatever the logging did to errno.
        if (m == Mapping::Absent) {
            errno = ENOENT;
        }
        return nullptr;
    }
    FILE* fp = fopen(mapped.c_str(), mode);
    if (!fp) {
        // Recorded against the mapped name, the one fopen actually tried.
        ImgErrorCode::setError(mapped, "");
    }
    return fp;
}

int ImgOpenManager::openFd(SeqIdQueryFunc func, const std::string& path, int flags, long long& seqId)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, &seqId);
    if (!reportMapping(m, path)) {
        if (m == Mapping::Absent) {
            errno = ENOENT;
        }
        return -1;
    }
    // The mode only matters with O_CREAT, which no reader passes.
    int fd = open(mapped.c_str(), flags, 0600);
    if (fd < 0) {
        ImgErrorCode::setError(mapped, "");
    }
    return fd;
}

// Delegates with a throwaway sequence id.
int ImgOpenManager::openFd(SeqIdQueryFunc func, const std::string& path, int flags)
{
    long long seqId = -1;
    return openFd(std::move(func), path, flags, seqId);
}

sqlite3* ImgOpenManager::openDb(SeqIdQueryFunc func, const std::string& path, long long& seqId)
{
    return openDb(std::move(func), path, static_cast<unsigned int>(SQLITE_OPEN_READONLY), seqId);
}

sqlite3* ImgOpenManager::openDb(SeqIdQueryFunc func, const std::string& path)
{
    long long seqId = -1;
    return openDb(std::move(func), path, static_cast<unsigned int>(SQLITE_OPEN_READONLY), seqId);
}

sqlite3* ImgOpenManager::openDb(SeqIdQueryFunc func, const std::string& path, unsigned int flags,
                                long long& seqId)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, &seqId);
    // Recorded before reportMapping logs and returns null, so a missing database leaves
    // IMG_ERR_NOT_EXIST for the caller.
    if (m == Mapping::Absent) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_NOT_EXIST, path, "");
    }
    if (!reportMapping(m, path)) {
        return nullptr;
    }
    // SQLite would report a missing file as a bare "cannot open": ask first.
    if ((flags & SQLITE_OPEN_READONLY) && access(mapped.c_str(), F_OK) != 0) {
        // Reached only for read-only opens; read-write flags skip this test and leave creating or
        // refusing the file to SQLite.
        ImgErrorCode::setError(mapped, "");
        IMGERR(1, "Error: failed to access, path = [%s]", mapped.c_str());
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(mapped.c_str(), &db, static_cast<int>(flags), nullptr);
    if (rc != SQLITE_OK) {
        ImgErrorCode::setSqlError(rc, mapped, "");
        IMGERR(0, "Error: sqlite open failed, err = %s, %m", sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

sqlite3* ImgOpenManager::openDb(SeqIdQueryFunc func, const std::string& path, unsigned int flags)
{
    long long seqId = -1;
    return openDb(std::move(func), path, flags, seqId);
}

int ImgOpenManager::accessFile(SeqIdQueryFunc func, const std::string& path, int mode)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, nullptr);
    if (m == Mapping::Absent) {
        errno = ENOENT;
        return -1;
    }
    // Unlike the other operations, a failed lookup returns -1 without a log.
    if (m == Mapping::Failed) {
        return -1;
    }
    return access(mapped.c_str(), mode);
}

int ImgOpenManager::doStat(SeqIdQueryFunc func, const std::string& path, struct stat& st)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, nullptr);
    if (m == Mapping::Absent) {
        errno = ENOENT;
        return -1;
    }
    if (!reportMapping(m, path)) {
        return -1;
    }
    // lstat, so a symbolic link is examined itself rather than what it points to.
    return lstat(mapped.c_str(), &st);
}

int ImgOpenManager::checkExist(SeqIdQueryFunc func, const std::string& path, bool& exists, bool& isFolder)
{
    std::string mapped;
    Mapping m = mapPath(func, path, mapped, nullptr);
    if (m == Mapping::Absent) {
        exists = false;
        isFolder = false;
        return 0;
    }
    if (!reportMapping(m, path)) {
        return -1;
    }
    // The result of PathExistCheck is returned unchanged.
    return PathExistCheck(mapped, exists, isFolder);
}

std::string ImgOpenManager::getRealPath(SeqIdQueryFunc func, const std::string& path)
{
    std::string mapped;
    // Absent and Failed both give the empty string, and both are logged.
    if (!reportMapping(mapPath(func, path, mapped, nullptr), path)) {
        return std::string();
    }
    return mapped;
}
