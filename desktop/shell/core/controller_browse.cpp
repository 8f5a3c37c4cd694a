// The browse controller's requests within the version shown: folders by path
// or by name, the advanced filter, pages, the tree's sub-folders, and the
// check before a copy starts.

#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "base/logging.h"
#include "base/path/path_util.h"
#include "desktop/shell/core/controller.h"
#include "desktop/shell/core/handle_call.h"
#include "desktop/widgets/kit/strtable.h"
#include "ovrededup/restore/client_restore.h"

using namespace OVRE::Backup;

namespace {

// The filter menu's size text in KB as bytes; text that is no number is 0.
qint64 sizeLimitBytes(const QString& kilobytes)
{
    bool ok = false;
    const qulonglong value = kilobytes.toULongLong(&ok, 10);
    if (!ok) {
        return 0;
    }
    constexpr qulonglong kMaxKilobytes = static_cast<qulonglong>(std::numeric_limits<qint64>::max()) / 1024;
    return static_cast<qint64>(std::min(value, kMaxKilobytes) * 1024);
}

}  // namespace

bool Controller::requireTarget()
{
    if (!versions.isEmpty()) {
        return true;
    }
    // The GUI asks nothing of a closed target; should it, the wait still ends.
    reportError(ERR_VERSION_NOT_EXIST);
    return false;
}

Controller::ErrorCode Controller::listCurrent(const ListFileFilter& filter, ListFileResult& out)
{
    BackupVersion& version = versions[currentIndex];
    return handleCallFailure([&] { return version.listFile(filter, badShares, out); });
}

void Controller::answerFolder(const ListFileFilter& filter, bool withTime, void (Controller::*answer)(DataEntry),
                              bool takeOver)
{
    if (!requireTarget()) {
        return;
    }
    DataEntry record;
    if (withTime) {
        record.versionTime = versions[currentIndex].getDateTime();
    }
    const ErrorCode code = listCurrent(filter, record.fileResult);
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    if (takeOver) {
        fileFilter = filter;
    }
    emit(this->*answer)(record);
}

void Controller::slotUpdatePath(QString path)
{
    ListFileFilter filter = fileFilter;
    filter.path = path;
    answerFolder(filter, true, &Controller::sigPathChanged, true);
}

void Controller::slotUpdatePathFromTable(QString folder_name)
{
    ListFileFilter filter = fileFilter;
    if (fileFilter.path.isEmpty()) {
        filter.path = folder_name;
    } else {
        filter.path = QString::fromStdString(Path::join(fileFilter.path.toStdString(), folder_name.toStdString()));
    }
    answerFolder(filter, true, &Controller::sigPathChanged, true);
}

void Controller::slotUpdateFilter(const FilterStatus& status)
{
    ListFileFilter next = fileFilter;
    next.sizeBytes = sizeLimitBytes(status.size);
    next.entryType = status.filterType;
    next.dateFrom = status.beginDate;
    next.dateTo = status.endDate;
    next.keyword = status.keyWord;
    next.sizeCompare = status.sizeLimit;
    // The menu's "is greater than" and "is less than" are strict; the listing
    // compares inclusively, so the bound moves by one byte.
    if (status.sizeLimit == 2) {
        next.sizeBytes += 1;
    } else if (status.sizeLimit == 3) {
        next.sizeBytes -= 1;
    }
    answerFolder(next, true, &Controller::sigFilterChanged, true);
}

void Controller::slotUpdatePage(int from, int range)
{
    ListFileFilter page = fileFilter;
    page.offset = from;
    page.limit = range;
    answerFolder(page, false, &Controller::sigPageChanged, false);
}

void Controller::slotRequestSubFolderList(QString path)
{
    ListFileFilter folders = fileFilter;
    folders.path = path;
    folders.dateFrom = QDate();
    folders.dateTo = QDate();
    folders.entryType = 1;
    folders.sizeCompare = 0;
    folders.sizeBytes = 0;
    answerFolder(folders, false, &Controller::sigAppendSubFolder, false);
}

void Controller::slotCopyTo(QStringList files_name, QString save_path)
{
    // The GUI sends one name and a destination; anything else still ends the
    // wait, with an error.
    if (files_name.size() != 1) {
        OVRE_LOG_ERR("not support copy multi file now");
        reportError(ERR_INVALID_PARAM);
        return;
    }
    const std::string destinationFolder = save_path.toStdString();
    OVRE_LOG_INFO("target: %s", destinationFolder.c_str());
    if (save_path.isEmpty()) {
        OVRE_LOG_ERR("empty target file name");
        reportError(ERR_INVALID_PARAM);
        return;
    }
    if (!requireTarget()) {
        return;
    }
    if (fileFilter.path.isEmpty()) {
        emit sigRaiseError(StrTable::LoadStr(kStrErrShareNotCopied));
        return;
    }
    const QString name = files_name.front();
    BackupFile file;
    BackupVersion& version = versions[currentIndex];
    // A listed name that no entry can be found by ("..") is a damaged entry:
    // the lookup tells it by its path in the share.
    const ErrorCode code = handleCallFailure([&] { return version.getFile(fileFilter.path, name, file); });
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    // Whatever the lookup found, only one name that stays inside the
    // destination is ever copied.
    if (!isSafeRestoreName(name.toStdString())) {
        OVRE_LOG_ERR("copy of [%s] refused: not one name", name.toStdString().c_str());
        reportError(ERR_INVALID_PATH);
        return;
    }
    const std::string destination = Path::join(destinationFolder, name.toStdString());
    // lstat, not access: a link already at the name, dangling or not, is an
    // entry the user is asked about, never a free name to copy through.
    struct stat st {};
    if (lstat(destination.c_str(), &st) == 0) {
        emit sigQuestionOverWrite(save_path, file);
        return;
    }
    const int err = errno;
    if (err == ENOENT) {
        emit sigCopyFile(save_path, file, false);
    } else if (err == EINVAL) {
        reportError(ERR_NOT_REGULAR);
    } else {
        OVRE_LOG_ERR("access %s failed errno=[%d]", destination.c_str(), err);
        reportError(getErrorCodeByLibcStat(err, true));
    }
}
