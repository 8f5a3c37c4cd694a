/*
 * Writes a JSON value as one line to a file with owner-only permissions and reads the first line
 * of such a file back. Writing opens a descriptor first so the mode can be forced before a stdio
 * stream wraps it.
 */
#include "ovrededup/protocol/json_param_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/json_util.h"
#include "base/unique_fd.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/img_log.h"

namespace {

constexpr mode_t kParamFileMode = 0600;

// fopen(path, "w") with the file's mode forced to 0600.
FILE* openForWriting(const std::string& path)
{
    // O_NOFOLLOW refuses a final symbolic link, O_TRUNC drops old content, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    OVRE::Backup::UniqueFd fd(open(path.c_str(), flags, kParamFileMode));
    if (!fd.valid()) {
        return nullptr;
    }
    FILE* file = nullptr;
    // The mode given to open applies only to a new file and is cut by the umask; fchmod sets 0600
    // on an existing file too.
    if (fchmod(fd.get(), kParamFileMode) == 0) {
        file = fdopen(fd.get(), "w");
    }
    if (file) {
        // Released only after fdopen succeeds; on any failure UniqueFd still closes the
        // descriptor.
        fd.release();  // the stream owns it now
    }
    return file;
}

}  // namespace

bool toFileJsonParam(const Json::Value& value, const std::string& filePath)
{
    const std::string text = Json::toString(value) + "\n";
    FILE* file = openForWriting(filePath);
    if (!file) {
        PROTO_IMGERR("failed to fopen file [%s], err=[%m]", filePath.c_str());
        return false;
    }
    bool ok = true;
    if (fwrite(text.data(), 1, text.size(), file) != text.size()) {
        PROTO_IMGERR("failed to fwrite file [%s], size=[%zd], err=[%m]", filePath.c_str(),
                     static_cast<ssize_t>(text.size()));
        ok = false;
    }
    // fclose runs even after a failed write so the stream is always released; its own failure
    // counts too, since buffered bytes are flushed there.
    if (fclose(file) != 0) {
        PROTO_IMGERR("failed to fclose file [%s], err=[%m]", filePath.c_str());
        return false;
    }
    return ok;
}

bool fromFileJsonParam(const std::string& filePath, Json::Value& value)
{
    FILE* file = fopen(filePath.c_str(), "r");
    if (!file) {
        IMGERR(0, "failed to fopen [%s], errno=[%m]", filePath.c_str());
        return false;
    }
    char* line = nullptr;
    size_t capacity = 0;
    // Only the first line is read, and the text keeps its line end when it is given to the parser.
    const ssize_t length = getline(&line, &capacity, file);
    fclose(file);
    if (length < 0) {
        free(line);
        IMGERR(0, "failed to getline param [%s]", filePath.c_str());
        return false;
    }
    const std::string text(line, static_cast<size_t>(length));
    free(line);

    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Parameters: [%s]", text.c_str());
    }
    if (!Json::fromString(value, text)) {
        IMGERR(0, "failed to parse json string[%s]", text.c_str());
        return false;
    }
    return true;
}
