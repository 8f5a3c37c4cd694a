/*
 * Forwards every call of the handle to the BackupFileImpl it owns, which holds the entry's fields
 * and performs the copy. Each setter stores its value and returns true; each getter reads it back.
 * Copies are deep: every handle creates its own impl on construction or assignment and deletes it
 * on destruction, so copies sent elsewhere share no state.
 */
#include "desktop/api/backup_file.h"

#include <utility>

#include "desktop/api/backup_file_impl.h"

BackupFile::BackupFile() : d(new BackupFileImpl) {}

BackupFile::BackupFile(const BackupFile& other) : d(new BackupFileImpl(*other.d)) {}

// Assigning a handle to itself changes nothing.
BackupFile& BackupFile::operator=(const BackupFile& other)
{
    if (this != &other) {
        // The new impl is built before the old one is deleted, so if the allocation or the impl's
        // copy throws, this handle still holds its previous impl.
        BackupFileImpl* copy = new BackupFileImpl(*other.d);
        delete d;
        d = copy;
    }
    return *this;
}

BackupFile::~BackupFile()
{
    delete d;
}

void BackupFile::copy(const QString& destination, bool overwrite, CopyProgress* progress)
{
    // Only forwards the call; the outcome reaches `progress` and nothing comes back here.
    d->copy(destination, overwrite, progress);
}

bool BackupFile::setVersionInfo(OVRE::Backup::VersionInfo info)
{
    d->versionInfo = std::move(info);
    return true;
}

bool BackupFile::setRepo(OVRE::Backup::Repository repo)
{
    d->repo = repo;  // Repository copies only
    return true;
}

bool BackupFile::setTargetId(std::string targetId)
{
    d->targetId = std::move(targetId);
    return true;
}

bool BackupFile::setBkpInfo(OVRE::Backup::BkpInfo info)
{
    d->bkpInfo = std::move(info);
    return true;
}

bool BackupFile::setSessionInfo(OVRE::Backup::SessionInfo session)
{
    d->sessionInfo = std::move(session);
    return true;
}

bool BackupFile::setRestoreKey(RestoreKey key)
{
    d->restoreKey = key;
    return true;
}

bool BackupFile::setPrefix(std::string prefix)
{
    d->prefix = std::move(prefix);
    return true;
}

bool BackupFile::setMTime(QDateTime time)
{
    d->mtime = std::move(time);
    return true;
}

bool BackupFile::setSize(quint64 size)
{
    d->size = size;
    return true;
}

bool BackupFile::setName(QString name)
{
    d->name = std::move(name);
    return true;
}

bool BackupFile::setType(QString type)
{
    d->type = std::move(type);
    return true;
}

bool BackupFile::setBad(bool bad)
{
    d->bad = bad;
    return true;
}

QDateTime BackupFile::getMTime() const
{
    return d->mtime;
}

quint64 BackupFile::getSize() const
{
    return d->size;
}

QString BackupFile::getName() const
{
    return d->name;
}

QString BackupFile::getType() const
{
    return d->type;
}

bool BackupFile::isBad() const
{
    return d->bad;
}
