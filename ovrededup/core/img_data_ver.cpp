/*
 * Reads a target's one-line JSON version files and ranks them against the versions this system
 * reads. loadJson parses the first line of a file opened through ImgOpenManager, and
 * getVerFromJson pulls major, minor and sub_minor out of it. classify then folds the three into
 * one 64-bit number to pick a DATA_VER type. The Check and Get functions build the path from the
 * repository and target and decide how a missing file counts; the Get functions pass no query
 * function. A file that opens but gives no usable version is recorded as IMG_ERR_BAD_FILE in the
 * shared ImgErrorCode record.
 */
#include "ovrededup/core/img_data_ver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "base/json_util.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace {

// Minor of the database version this system reads, compared as 0.3.0.
const int kTargetDbMinor = 3;
// Minor of the index version this system reads, compared as 0.9.0.
const int kIndexMinor = 9;

struct FileCloser {
    void operator()(FILE* fp) const { fclose(fp); }
};

struct LineFree {
    void operator()(char* p) const { free(p); }
};

// Example: 0.3.5 gives 3005 and 1.0.0 gives 1000000, so a major of 1 outranks every 0.x version
// with minor and sub-minor below 1000.
int64_t versionValue(int major, int minor, int subMinor)
{
    return int64_t{major} * 1000000 + int64_t{minor} * 1000 + subMinor;
}

// A version file that is there but says nothing we can use.
void recordDamaged(const std::string& path)
{
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
}

// Worked cases with expectedMinor 3: 0.3.5 is 3005, above 3000 with the same minor, so
// NEWER_SUPPORTED. 0.4.0 is NEWER_SUPPORTED only with allowNewer, else NEWER_UNSUPPORTED. 1.0.0 is
// NEWER_UNSUPPORTED whatever allowNewer says, 0.2.7 is OLDER, and 0.3.-1 is 2999, which gives
// OLDER_SUB.
int32_t classify(int major, int minor, int subMinor, int expectedMinor, bool allowNewer)
{
    const int64_t v = versionValue(major, minor, subMinor);
    const int64_t e = versionValue(0, expectedMinor, 0);
    if (v > e) {
        if (major != 0) {
            return DATA_VER_NEWER_UNSUPPORTED;
        }
        return (minor == expectedMinor || allowNewer) ? DATA_VER_NEWER_SUPPORTED : DATA_VER_NEWER_UNSUPPORTED;
    }
    if (v == e) {
        return DATA_VER_SAME;
    }
    if (major != 0) {
        return DATA_VER_OLDER_MAJOR;
    }
    return minor == expectedMinor ? DATA_VER_OLDER_SUB : DATA_VER_OLDER;
}

bool data_ver_check(SeqIdQueryFunc func, const std::string& path, int expectedMinor, bool allowNewer,
                    DATA_VER& out)
{
    // out is set to NONE before anything can fail, so a caller that ignores the false return still
    // reads "cannot be read".
    out.type = DATA_VER_NONE;
    int major = 0;
    int minor = 0;
    int subMinor = 0;
    if (!getVerFromJson(std::move(func), path, major, minor, subMinor)) {
        IMGERR(0, "Error: reading version number in %s failed", path.c_str());
        return false;
    }
    out.type = classify(major, minor, subMinor, expectedMinor, allowNewer);
    return true;
}

}  // namespace

bool loadJson(SeqIdQueryFunc func, const std::string& path, Json::Value& out)
{
    // The unique_ptr closes the file on every return below.
    std::unique_ptr<FILE, FileCloser> fp(ImgOpenManager::openFile(std::move(func), path, "r"));
    if (!fp) {
        IMGERR(1, "Error: open %s failed [euid=%u]", path.c_str(), (unsigned)geteuid());
        return false;
    }
    char* raw = nullptr;
    size_t capacity = 0;
    // errno is cleared so that, after getline fails, a zero errno marks end of file rather than a
    // read error.
    errno = 0;
    // Only the first line is read. getline allocates raw and grows capacity itself, and the buffer
    // is freed by line on every path.
    ssize_t length = getline(&raw, &capacity, fp.get());
    std::unique_ptr<char, LineFree> line(raw);
    if (length <= 0) {
        if (errno == 0) {
            // An empty file sets no errno: it is a damaged file, not a vanished one.
            recordDamaged(path);
        } else {
            // A read error is recorded with the code mapped from errno, e.g. EIO as IMG_ERR_IO.
            ImgErrorCode::setError(path, "");
        }
        IMGERR(1, "failed to read [%s]", path.c_str());
        return false;
    }
    // The length from getline is used so the text covers exactly the bytes read, the trailing
    // newline and any embedded NUL included.
    const std::string text(line.get(), static_cast<size_t>(length));
    if (!Json::fromString(out, text)) {
        recordDamaged(path);
        IMGERR(0, "failed to parse json[%s]", text.c_str());
        return false;
    }
    return true;
}

bool getVerFromJson(SeqIdQueryFunc func, const std::string& path, int& major, int& minor, int& subMinor)
{
    Json::Value root;
    if (!loadJson(std::move(func), path, root)) {
        return false;
    }
    // A well-formed JSON line that is an array or a number still counts as damaged.
    if (!root.isObject()) {
        recordDamaged(path);
        IMGERR(0, "Error: version file %s holds no object", path.c_str());
        return false;
    }
    // The three values go to locals first and reach the outputs only when all three converted,
    // which is what keeps the caller's numbers intact on a throw.
    try {
        const int ma = Json::asInt(root["major"]);
        const int mi = Json::asInt(root["minor"]);
        const int sub = Json::asInt(root["sub_minor"]);
        major = ma;
        minor = mi;
        subMinor = sub;
    } catch (const std::exception& e) {
        recordDamaged(path);
        IMGERR(0, "Error: bad version number in %s (%s)", path.c_str(), e.what());
        return false;
    }
    return true;
}

bool TargetDbVerCheck(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                      DATA_VER& out)
{
    // The database check has no allowNewer switch, so a newer minor is refused. An invalid pair
    // gives an empty path, which reaches loadJson as it is.
    return data_ver_check(std::move(func), TargetDbVerPath(repoPath, targetId), kTargetDbMinor, false, out);
}

bool TargetDbVerGet(const std::string& repoPath, const std::string& targetId, int& major, int& minor,
                    int& subMinor)
{
    return getVerFromJson(nullptr, TargetDbVerPath(repoPath, targetId), major, minor, subMinor);
}

bool TargetIndexVerCheck(SeqIdQueryFunc func, const std::string& indexVerPath, bool allowNewer, DATA_VER& out)
{
    // An empty path means TargetIndexVerPath rejected the repository and target.
    if (indexVerPath.empty()) {
        return false;  // an invalid pair; the path builder said why
    }
    bool exists = false;
    bool isFolder = false;
    // func is still intact here; it is moved only in the final call, after this check has used it.
    if (ImgOpenManager::checkExist(func, indexVerPath, exists, isFolder) < 0) {
        IMGERR(0, "Error: checking %s failed", indexVerPath.c_str());
        return false;
    }
    if (!exists) {
        out.type = DATA_VER_OLDER;
        return true;
    }
    return data_ver_check(std::move(func), indexVerPath, kIndexMinor, allowNewer, out);
}

bool TargetIndexVerCheck(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                         bool allowNewer, DATA_VER& out)
{
    return TargetIndexVerCheck(std::move(func), TargetIndexVerPath(repoPath, targetId), allowNewer, out);
}

bool TargetIndexVerGet(const std::string& repoPath, const std::string& targetId, int& major, int& minor,
                       int& subMinor)
{
    const std::string path = TargetIndexVerPath(repoPath, targetId);
    if (path.empty()) {
        return false;  // an invalid pair; the path builder said why
    }
    bool exists = false;
    bool isFolder = false;
    // Unlike the Check function, existence is tested here without a query function.
    if (PathExistCheck(path, exists, isFolder) < 0) {
        IMGERR(0, "Error: checking %s failed", path.c_str());
        return false;
    }
    if (!exists) {
        major = 0;
        minor = 0;
        subMinor = 0;
        return true;
    }
    return getVerFromJson(nullptr, path, major, minor, subMinor);
}

// Example: 1.2.3 against 0.999.999 compares 1002003 with 999999 and returns 1.
int VersionNumberCompare(int aMajor, int aMinor, int aSubMinor, int bMajor, int bMinor, int bSubMinor)
{
    const int64_t a = versionValue(aMajor, aMinor, aSubMinor);
    const int64_t b = versionValue(bMajor, bMinor, bSubMinor);
    return a > b ? 1 : (a == b ? 0 : -1);
}
