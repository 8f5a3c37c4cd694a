#pragma once
// What a file handle holds, and its one operation: the copy of the entry to a
// local folder through the read-only image file manager, reported to a
// CopyProgress as progress and then exactly one of success, partial copy or
// failure.

#include <functional>
#include <string>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "backup/bkp_info.h"
#include "backup/file_manager.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/task.h"
#include "backup/version_info.h"
#include "ovrededup/core/restore_key.h"

class CopyProgress;

namespace Protocol {
struct LeftOutEntries;
struct FoldersWithoutAttributes;
}  // namespace Protocol

namespace OVRE {
namespace Backup {
class FileManagerImage;
}  // namespace Backup
}  // namespace OVRE

class BackupFileImpl {
public:
    BackupFileImpl() = default;
    BackupFileImpl(const BackupFileImpl&) = default;
    BackupFileImpl& operator=(const BackupFileImpl&) = default;
    ~BackupFileImpl() = default;

    void copy(const QString& destination, bool overwrite, CopyProgress* progress);

    OVRE::Backup::VersionInfo versionInfo;
    OVRE::Backup::Repository repo;
    std::string targetId;
    OVRE::Backup::BkpInfo bkpInfo;
    OVRE::Backup::SessionInfo sessionInfo;
    RestoreKey restoreKey;
    std::string prefix;
    QDateTime mtime;
    quint64 size = 0;
    QString name;
    QString type;
    bool bad = false;

private:
    using Receive =
        std::function<bool(const std::string& local, const OVRE::Backup::FileManager::RecvOptions& options)>;
    // The task a cloud copy hands its manager: target, "VWK_" name, keys and flags.
    OVRE::Backup::Task cloudTask() const;
    // The copy through `fm`, whose receive `receive` runs; reports the outcome.
    void runCopy(OVRE::Backup::FileManagerImage& fm, const QString& destination, bool overwrite,
                 CopyProgress* progress, const Receive& receive);
};

// The partial-copy message: the text with the source path, the reason the
// first entry was left out (when given), the entries left out, the folders
// whose attributes were not set, then a link to the log file when it is
// writable, else the note that it is not. Names go into the rich text escaped.
QString partialCopyMessage(const std::string& source, const Protocol::LeftOutEntries& leftOut, const QString& reason,
                           const Protocol::FoldersWithoutAttributes& folders);
