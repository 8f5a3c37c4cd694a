#pragma once
// The handle of one entry of a version listing (a share, folder, link or
// file) with everything needed to copy it out later. A value with deep-copy
// semantics: copies travel to the GUI thread in queued signals.

#include <string>

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include "backup/bkp_info.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/version_info.h"
#include "ovrededup/core/restore_key.h"

class BackupFileImpl;
class CopyProgress;

class BackupFile {
public:
    BackupFile();
    BackupFile(const BackupFile& other);
    BackupFile& operator=(const BackupFile& other);
    ~BackupFile();

    // Restores the entry into the existing folder `destination`; the outcome
    // reaches `progress` only (which must not be null).
    void copy(const QString& destination, bool overwrite, CopyProgress* progress);

    bool setVersionInfo(OVRE::Backup::VersionInfo info);
    bool setRepo(OVRE::Backup::Repository repo);
    bool setTargetId(std::string targetId);
    bool setBkpInfo(OVRE::Backup::BkpInfo info);
    bool setSessionInfo(OVRE::Backup::SessionInfo session);
    bool setRestoreKey(RestoreKey key);
    // The share path of the folder that holds the entry.
    bool setPrefix(std::string prefix);
    bool setMTime(QDateTime time);
    bool setSize(quint64 size);
    bool setName(QString name);
    // "SharedFolder", "Folder", "Symlink" or "File".
    bool setType(QString type);
    bool setBad(bool bad);

    QDateTime getMTime() const;
    quint64 getSize() const;
    QString getName() const;
    QString getType() const;
    bool isBad() const;

private:
    BackupFileImpl* d;
};

Q_DECLARE_METATYPE(BackupFile)
