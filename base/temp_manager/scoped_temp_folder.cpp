/*
 * Makes a private scratch folder from a name template with mkdtemp, sets its mode to 0700, and
 * records its absolute path in a TempPath::Owned. The guard removes the whole tree when it ends or
 * creates another folder. rename and preserve give the folder up, so it stays.
 */
#include "base/temp_manager/scoped_temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filelog.h"
#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

namespace {

const char kDefaultTemplate[] = "/tmp/scoped_temp_folder.XXXXXX";

// Removes the folder create just made, which is still empty, when a later step fails. errno from
// that step is kept for the caller.
void discard(const std::string& name)
{
    int savedErrno = errno;
    ::rmdir(name.c_str());
    errno = savedErrno;
}

}  // namespace

ScopedTempFolder::ScopedTempFolder(const std::string& path)
{
    create(path);
}

ScopedTempFolder::ScopedTempFolder(int) {}

ScopedTempFolder::~ScopedTempFolder()
{
    unlink();
}

bool ScopedTempFolder::create(const std::string& path)
{
    // A guard holds one folder at a time, so a second create removes the first folder before
    // making the next.
    unlink();

    std::string name = TempPath::makeTemplate(path, kDefaultTemplate);
    // mkdtemp rewrites the trailing XXXXXX of `name` in place, so on success `name` is the new
    // folder's path.
    if (name.empty() || !mkdtemp(&name[0])) {
        return false;
    }
    if (chmod(name.c_str(), 0700) != 0) {
        filelog(LOG_PRIO_ERR, "%s:%d chmod failed, %m [%s]\n", ovreSourceName(__FILE__), __LINE__,
                name.c_str());
        discard(name);
        return false;
    }
    // The absolute path is recorded so the guard still finds the folder if the working directory
    // changes later.
    std::string absolute = Path::absPath(name);
    if (absolute.empty()) {
        discard(name);
        return false;
    }
    owned_.set(absolute);
    return true;
}

void ScopedTempFolder::unlink()
{
    if (!owned_.owns()) {
        return;
    }
    // Depth first, no links followed, never off this file system; a leftover
    // is logged by removeAll and otherwise ignored.
    int savedErrno = errno;
    removeAll(owned_.path());
    errno = savedErrno;
    owned_.clear();
}

bool ScopedTempFolder::isValid() const
{
    return owned_.owns();
}

std::string ScopedTempFolder::getPath() const
{
    return owned_.path();
}

// On success the path is no longer owned, so the destructor leaves the moved folder alone.
bool ScopedTempFolder::rename(const std::string& target)
{
    return TempPath::moveOwned(owned_, target, "folder", TempPath::plainRename);
}

std::string ScopedTempFolder::preserve()
{
    if (!owned_.owns()) {
        return std::string();
    }
    // The path is copied before clear() empties the record.
    std::string path = owned_.path();
    owned_.clear();
    return path;
}

}  // namespace Backup
}  // namespace OVRE
