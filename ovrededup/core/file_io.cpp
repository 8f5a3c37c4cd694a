/*
 * Wraps POSIX file calls for the image engine: existence checks built on lstat, unique temporary
 * names, a rename that can replace an existing file or folder, whole-file CRC-32 and MD5 digests,
 * and write and read loops. Failures are logged with IMGERR, and several also set ImgErrorCode,
 * either from the failing path or from errno through write_file_errno. For that reason errno must
 * be left untouched between the failing call and that mapping. PathExistCheck serves
 * MissingPathsAdd and FileRename, and CreateTempFile serves FileRename.
 */
#include "ovrededup/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/evp.h>

#include "base/checksum.h"
#include "base/coding.h"
#include "base/path/path_util.h"
#include "base/read_full.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "base/unique_fd.h"

void PathStrip(std::string& path)
{
    // An empty path is left as it is; "a/b//" becomes "a/b", and "///" becomes "/" so that a path
    // of slashes only keeps the root.
    if (path.empty()) {
        return;
    }
    std::string::size_type last = path.find_last_not_of('/');
    if (last == std::string::npos) {
        path = "/";
        return;
    }
    path.erase(last + 1);
}

int PathExistCheck(const std::string& path, bool& exists, bool& isFolder)
{
    if (path.empty()) {
        IMGERR(0, "Error: input path is empty");
        return -1;
    }
    struct stat st;
    // lstat does not follow links, so a link to a folder reports isFolder false and a dangling
    // link counts as existing; isFolder is written only when the path exists.
    if (lstat(path.c_str(), &st) == 0) {
        exists = true;
        isFolder = S_ISDIR(st.st_mode);
        return 0;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        exists = false;
        return 0;
    }
    IMGERR(1, "Error: lstat() on %s failed [%d/%m]\n", path.c_str(), errno);
    ImgErrorCode::setError(path, "");
    return -1;
}

int MissingPathsAdd(const std::vector<std::string>& paths, std::set<std::string>& missing)
{
    // Stops at the first failing check, and any paths added before it stay in missing.
    for (const std::string& path : paths) {
        bool exists = false;
        bool isFolder = false;
        if (PathExistCheck(path, exists, isFolder) < 0) {
            IMGERR(0, "Error: checking %s failed", path.c_str());
            return -1;
        }
        if (!exists) {
            missing.insert(path);
        }
    }
    return 0;
}

namespace {

// An empty file with a unique name from the template; kept when the guard ends.
bool keepTempFile(const std::string& templ, std::string& out, int& err)
{
    OVRE::Backup::ScopedTempFile file(templ, true);
    if (!file.isValid()) {
        err = errno;
        return false;
    }
    out = file.preserve();
    return true;
}

}  // namespace

int CreateTempFile(const std::string& path, std::string& out, int& err)
{
    if (keepTempFile(path, out, err)) {
        return 0;
    }
    // When the name built from path is too long, a short unique name in the same folder is tried
    // instead, and err then holds the second attempt's errno.
    if (err == ENAMETOOLONG &&
        keepTempFile(OVRE::Backup::Path::join(OVRE::Backup::Path::dirname(path), "r@XXXXXX"), out, err)) {
        return 0;
    }
    errno = err;
    IMGERR(1, "Error: creating temp file for %s failed", path.c_str());
    return -1;
}

int FileRename(const std::string& from, const std::string& to, int& err)
{
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(to, exists, isFolder) < 0) {
        err = errno;
        IMGERR(0, "Error: checking %s failed", to.c_str());
        return -1;
    }
    std::string aside;
    // rename() cannot put a file over a folder or replace a non-empty folder. So an existing
    // target is first moved to a unique name beside it, made of the same kind.
    if (exists) {
        if (isFolder) {
            OVRE::Backup::ScopedTempFolder folder(to);
            if (!folder.isValid()) {
                err = errno;
                IMGERR(1, "Error: creating temp folder for %s failed", to.c_str());
                return -1;
            }
            aside = folder.preserve();
        } else if (CreateTempFile(to, aside, err) < 0) {
            return -1;
        }
        // Only the unique name was wanted: free it for the entry moved aside.
        if (!OVRE::Backup::removeAll(aside)) {
            err = errno;
            IMGERR(1, "Error: deleting %s failed\n", aside.c_str());
            return -1;
        }
        if (rename(to.c_str(), aside.c_str()) != 0) {
            err = errno;
            IMGERR(1, "Error: renaming %s as %s failed\n", to.c_str(), aside.c_str());
            return -1;
        }
    }
    // If this fails, the old entry is moved back below, and errno is reset afterwards because that
    // second rename may change it.
    if (rename(from.c_str(), to.c_str()) != 0) {
        err = errno;
        IMGERR(1, "Error: renaming %s as %s failed\n", from.c_str(), to.c_str());
        // Put the old entry back under its name rather than leave it under a temporary one.
        if (!aside.empty() && rename(aside.c_str(), to.c_str()) != 0) {
            IMGERR(1, "Error: renaming %s as %s failed\n", aside.c_str(), to.c_str());
        }
        errno = err;
        return -1;
    }
    // The new entry is already in place when this removal fails, yet -1 is returned with err set.
    if (!aside.empty() && !OVRE::Backup::removeAll(aside)) {
        err = errno;
        IMGERR(1, "Error: deleting %s (rename from %s) failed\n", aside.c_str(), to.c_str());
        return -1;
    }
    return 0;
}

bool getFileCRC32(const std::string& path, std::string& out)
{
    OVRE::Backup::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        IMGERR(1, "Error: open %s failed", path.c_str());
        ImgErrorCode::setError(path, "");
        return false;
    }
    // Blocks are chained into one CRC that starts from 0, so an empty file gives four zero bytes.
    uint32_t crc = 0;
    char block[4096];
    for (;;) {
        const long long n = OVRE::Backup::readFull(fd.get(), block, sizeof(block));
        if (n < 0) {
            IMGERR(1, "failed to read, flie[%s]\n", path.c_str());
            ImgErrorCode::setError(path, "");
            return false;
        }
        if (n == 0) {
            break;
        }
        crc = crc32(crc, block, static_cast<size_t>(n));
    }
    char bytes[4];
    // For example, a CRC of 0x12345678 is written as the bytes 12 34 56 78.
    OVRE::Backup::encodeBE<uint32_t>(bytes, crc);
    out.assign(bytes, sizeof(bytes));
    return true;
}

int getMd5(const char* text, std::string& out)
{
    if (!text) {
        IMGERR(0, "Error: the input path is NULL");
        return -1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The empty text has a digest too, so the library is asked directly.
    if (EVP_Digest(text, strlen(text), digest, &length, OVRE::Backup::md5Method(), nullptr) != 1) {
        return -1;
    }
    // length is the digest size that EVP_Digest reports, which is 16 for MD5.
    out.assign(reinterpret_cast<const char*>(digest), length);
    return 0;
}

int FileUnLock(int /*fd*/, long long /*offset*/, long long /*length*/)
{
    return -1;
}

bool getFilesize(const std::string& path, long long& size)
{
    struct stat st;
    // lstat gives the size of a link itself, not the size of what it points to.
    if (lstat(path.c_str(), &st) != 0) {
        IMGERR(1, "Error: doing lstat on %s failed", path.c_str());
        return false;
    }
    size = static_cast<long long>(st.st_size);
    return true;
}

bool isFsSetOwnerAdmin(const std::string& /*path*/)
{
    return false;
}

ImgErrorCode::Error write_file_errno()
{
    // Reads the current errno, so it must be called straight after the failing call. The no-space,
    // read-only and quota cases get their own codes, and any other value maps to an I/O error.
    switch (errno) {
    case ENOSPC:
        return ImgErrorCode::IMG_ERR_NO_SPACE;
    case EROFS:
        return ImgErrorCode::IMG_ERR_READ_ONLY_FS;
    case EDQUOT:
        return ImgErrorCode::IMG_ERR_QUOTA;
    default:
        return ImgErrorCode::IMG_ERR_IO;
    }
}

int WriteToFile(int fd, const char* data, long long length, bool engineRecord)
{
    if (OVRE::Backup::writeFull(fd, data, length)) {
        return 0;
    }
    IMGERR(1, "Error: writing failed");
    // engineRecord chooses which error record gets the failure: the engine's (setError) or the
    // client's (setClientError).
    if (engineRecord) {
        ImgErrorCode::setError(write_file_errno(), "", "");
    } else {
        ImgErrorCode::setClientError(write_file_errno(), "");
    }
    return -1;
}

int WriteToFile(FILE* stream, const char* data, unsigned long length)
{
    if (!stream) {
        IMGERR(0, "bad param");
        return -1;
    }
    unsigned long done = 0;
    while (done < length) {
        // errno is cleared before each fwrite, so a stale EINTR from an earlier call is not
        // mistaken for an interruption of this one.
        errno = 0;
        size_t n = fwrite(data + done, 1, length - done, stream);
        done += n;
        if (done < length && errno != EINTR) {
            IMGERR(1, "Error: writing failed: size need to write:[%zd], write actually: [%zd]",
                   static_cast<ssize_t>(length), static_cast<ssize_t>(done));
            ImgErrorCode::setError(write_file_errno(), "", "");
            return -1;
        }
        // An interrupted short write clears the stream's error flag, and the loop then writes the
        // rest; a zero length returns 0 at once.
        if (done < length) {
            clearerr(stream);
        }
    }
    return 0;
}

long readFromFile(int fd, char* buffer, unsigned long size)
{
    ssize_t n;
    // Only EINTR is retried. One read may return fewer than size bytes, 0 at end of file, and -1
    // on error.
    do {
        n = read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        IMGERR(1, "failed to read");
        ImgErrorCode::setError(write_file_errno(), "", "");
    }
    return static_cast<long>(n);
}

long preadFd(int fd, char* buffer, unsigned long size, long long /*offset*/)
{
    if (fd < 0 || !buffer) {
        IMGERR(0, "invalid argument, fd[%d], stBuf[%p]", fd, static_cast<void*>(buffer));
        return -1;
    }
    return size == 0 ? 0 : -1;
}

int pwriteFd(int fd, const char* data, unsigned long size, long long /*offset*/)
{
    if (fd < 0 || !data) {
        IMGERR(0, "invalid argument, fd[%d], stBuf[%p]", fd, static_cast<const void*>(data));
        return -1;
    }
    return size == 0 ? 0 : -1;
}

int getFlushRawDataThreshold()
{
    return 75497472;
}
