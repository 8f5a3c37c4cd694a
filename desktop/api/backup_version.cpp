/*
 * Forwards every public call of BackupVersion to a heap-allocated BackupVersionImpl and gives the
 * handle value semantics by deep-copying that impl on copy construction and assignment. The
 * setters store the context a version needs (repository, target id, version and target properties,
 * session, restore key) and always return true. The getters return copies of that context.
 */
#include "desktop/api/backup_version.h"

#include <utility>

#include "desktop/api/backup_version_impl.h"

void ListFileFilter::clear()
{
    path.clear();
    dateFrom = QDate();
    dateTo = QDate();
    keyword.clear();
    entryType = 0;
    sizeCompare = 0;
    sizeBytes = 0;
    offset = 0;
    limit = 0;
}

BackupVersion::BackupVersion() : d(new BackupVersionImpl) {}

BackupVersion::BackupVersion(const BackupVersion& other) : d(new BackupVersionImpl(*other.d)) {}

// The copy is built before the old impl is deleted, so if building it throws, this object still
// holds its previous impl. The self-check skips the work when an object is assigned to itself.
BackupVersion& BackupVersion::operator=(const BackupVersion& other)
{
    if (this != &other) {
        BackupVersionImpl* copy = new BackupVersionImpl(*other.d);
        delete d;
        d = copy;
    }
    return *this;
}

BackupVersion::~BackupVersion()
{
    delete d;
}

QDateTime BackupVersion::getDateTime() const
{
    return d->getDateTime();
}

QString BackupVersion::getID() const
{
    return d->getID();
}

bool BackupVersion::listFile(const ListFileFilter& filter, const std::set<std::string>& damagedShares,
                             ListFileResult& out)
{
    return d->listFile(filter, damagedShares, out);
}

bool BackupVersion::getFile(const QString& folderPath, const QString& name, BackupFile& out)
{
    return d->getFile(folderPath, name, out);
}

bool BackupVersion::getBadShare(std::set<std::string>& out)
{
    return d->getBadShare(out);
}

// Each setter takes its argument by value. Most move it into the impl, while setRepo and
// setRestoreKey copy it.
bool BackupVersion::setVersionInfo(OVRE::Backup::VersionInfo info)
{
    d->versionInfo = std::move(info);
    return true;
}

bool BackupVersion::setRepo(OVRE::Backup::Repository repo)
{
    d->repo = repo;  // Repository copies only
    return true;
}

bool BackupVersion::setTargetId(std::string targetId)
{
    d->targetId = std::move(targetId);
    return true;
}

bool BackupVersion::setBkpInfo(OVRE::Backup::BkpInfo info)
{
    d->bkpInfo = std::move(info);
    return true;
}

bool BackupVersion::setSessionInfo(OVRE::Backup::SessionInfo session)
{
    d->sessionInfo = std::move(session);
    return true;
}

bool BackupVersion::setRestoreKey(RestoreKey key)
{
    d->restoreKey = key;
    return true;
}

OVRE::Backup::VersionInfo BackupVersion::getVersionInfo() const
{
    return d->versionInfo;
}

OVRE::Backup::Repository BackupVersion::getRepo() const
{
    return d->repo;
}

std::string BackupVersion::getTargetId() const
{
    return d->targetId;
}

OVRE::Backup::BkpInfo BackupVersion::getBkpInfo() const
{
    return d->bkpInfo;
}

OVRE::Backup::SessionInfo BackupVersion::getSessionInfo() const
{
    return d->sessionInfo;
}

RestoreKey BackupVersion::getRestoreKey() const
{
    return d->restoreKey;
}
