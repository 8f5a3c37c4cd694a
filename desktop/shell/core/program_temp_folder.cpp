#include "desktop/shell/core/program_temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "base/logging.h"
#include "base/path/path_util.h"

using namespace OVRE::Backup;

namespace {

// A folder only this user may enter: a real folder (not a link), ours, and
// closed to group and others.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

// The user's runtime folder when it is sound, else the system's temporary one.
std::string baseFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime.toStdString())) {
        return runtime.toStdString();
    }
    return QDir::tempPath().toStdString();
}

}  // namespace

ProgramTempFolder::ProgramTempFolder() : folder_(0)
{
    const std::string pattern = Path::join(baseFolder(), "Varnel-XXXXXX");
    if (!folder_.create(pattern)) {
        OVRE_LOG_ERR("create temporary folder [%s] failed, %m", pattern.c_str());
        return;
    }
    if (!isPrivateFolder(folder_.getPath())) {
        OVRE_LOG_ERR("temporary folder [%s] is not private to this user", folder_.getPath().c_str());
        folder_.unlink();
    }
}

ProgramTempFolder::~ProgramTempFolder() = default;

QString ProgramTempFolder::path() const
{
    return folder_.isValid() ? QString::fromStdString(folder_.getPath()) : QString();
}

bool ProgramTempFolder::removeTree(const QString& path)
{
    return !path.isEmpty() && removeAll(path.toStdString());
}
