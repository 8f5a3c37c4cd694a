#include "base/temp_manager/scoped_temp_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/filelog.h"
#include "base/logging.h"
#include "base/path/path_util.h"

// Create messages carry no process id and end with their own line end.
#define TEMP_FILE_LOG(prio, fmt, ...) \
    filelog(prio, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

namespace {

const char kDefaultTemplate[] = "/tmp/scoped_temp_file.XXXXXX";
const std::string::size_type kMaxBaseName = 248;  // with ".XXXXXX": 255 bytes
const std::string::size_type kMaxPath = 4088;     // with ".XXXXXX": below PATH_MAX

// The largest cut of `text` to at most `limit` bytes that does not split a
// UTF-8 character.
std::string::size_type utf8Cut(const std::string& text, std::string::size_type limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    std::string::size_type cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

// A shorter name for a path whose template was too long: the base name cut to
// fit NAME_MAX, then the whole path cut to fit PATH_MAX, at character bounds.
std::string shortenedName(const std::string& path)
{
    if (path.back() == '/') {
        return path;
    }
    std::string folder = Path::dirname(path);
    std::string base = Path::basename(path);
    if (base.size() > kMaxBaseName) {
        base.resize(utf8Cut(base, kMaxBaseName));
    }
    std::string joined = Path::join(folder, base);
    if (joined.size() > kMaxPath) {
        std::string::size_type excess = joined.size() - kMaxPath;
        if (excess < base.size()) {
            base.resize(utf8Cut(base, base.size() - excess));
            joined = Path::join(folder, base);
        }
    }
    return joined;
}

// Drops a file that create gives up on, keeping the errno of the failure.
void discard(UniqueFd& fd, const std::string& name)
{
    fd.reset();
    int savedErrno = errno;
    ::unlink(name.c_str());
    errno = savedErrno;
}

}  // namespace

ScopedTempFile::ScopedTempFile(const std::string& path, bool closeAfterCreate)
{
    if (create(path) && closeAfterCreate) {
        close();
    }
}

ScopedTempFile::ScopedTempFile(int) {}

ScopedTempFile::~ScopedTempFile()
{
    close();
    unlink();
}

bool ScopedTempFile::create(const std::string& path)
{
    close();
    unlink();

    const std::string pattern = TempPath::makeTemplate(path, kDefaultTemplate);
    if (pattern.empty()) {
        return false;
    }
    int savedErrno = errno;
    std::string name = pattern;
    UniqueFd fd(mkstemp(&name[0]));
    if (!fd.valid()) {
        if (errno != ENAMETOOLONG || path.empty() || TempPath::isTemplate(path)) {
            TEMP_FILE_LOG(LOG_PRIO_DEBUG, "mkstemp failed, %m [%s]\n", pattern.c_str());
            return false;
        }
        errno = savedErrno;
        const std::string shorter = shortenedName(path) + ".XXXXXX";
        name = shorter;
        fd.reset(mkstemp(&name[0]));
        if (!fd.valid()) {
            TEMP_FILE_LOG(LOG_PRIO_ERR, "create_truncate_mkstemp failed, %m [%s]\n", shorter.c_str());
            return false;
        }
    }
    if (fchmod(fd.get(), 0600) != 0) {
        TEMP_FILE_LOG(LOG_PRIO_ERR, "chmod failed [%s], %m\n", name.c_str());
        discard(fd, name);
        return false;
    }
    std::string absolute = Path::absPath(name);
    if (absolute.empty()) {
        // Without an absolute name the guard could not find the file again.
        discard(fd, name);
        return false;
    }
    fd_ = std::move(fd);
    owned_.set(absolute);
    return true;
}

void ScopedTempFile::close()
{
    fd_.reset();
}

void ScopedTempFile::unlink()
{
    if (!owned_.owns()) {
        return;
    }
    // Cleanup must not hide the errno of the failure that ended the scope.
    int savedErrno = errno;
    ::unlink(owned_.path().c_str());
    errno = savedErrno;
    owned_.clear();
}

bool ScopedTempFile::isValid() const
{
    return owned_.owns();
}

std::string ScopedTempFile::getPath() const
{
    return owned_.path();
}

int ScopedTempFile::getFileDescripter() const
{
    return fd_.get();
}

bool ScopedTempFile::rename(const std::string& target)
{
    if (!TempPath::moveOwned(owned_, target, "file", TempPath::plainRename)) {
        return false;
    }
    close();
    return true;
}

bool ScopedTempFile::renameWithMode(const std::string& target)
{
    if (!TempPath::moveOwned(owned_, target, "file", Path::renameWithMode)) {
        return false;
    }
    close();
    return true;
}

std::string ScopedTempFile::preserve()
{
    if (!owned_.owns()) {
        return std::string();
    }
    std::string path = owned_.path();
    close();
    owned_.clear();
    return path;
}

}  // namespace Backup
}  // namespace OVRE
