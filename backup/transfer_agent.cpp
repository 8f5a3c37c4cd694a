/*
 * Base behaviour shared by every transfer agent. It stores the target id, version id and cancel
 * hook that implementations read, and it funnels each convenience send, receive and listing form
 * into the pure form an implementation supplies. Operations that a store may lack answer through
 * refuseNotSupported, while both cache checks simply succeed. Debug output depends on a flag read
 * once from the repository options when the agent is built.
 */
#include "backup/transfer_agent.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "backup/not_supported.h"
#include "backup/option_read.h"
#include "base/logging.h"
#include "base/system_query.h"

namespace OVRE {
namespace Backup {

// Leaves debugOn false, so debug() writes nothing for an agent built this way.
TransferAgent::TransferAgent() = default;

TransferAgent::TransferAgent(const Repository& repo) : repository(repo)
{
    // The option is read only here, so changing the repository options later does not switch
    // logging on or off.
    readOption(repo.getOptions(), Repository::SZK_DEBUG_TA, debugOn);
}

TransferAgent::~TransferAgent() = default;

bool TransferAgent::setTargetId(const std::string& id)
{
    targetId = id;
    return true;
}

std::string TransferAgent::getTargetId() const
{
    return targetId;
}

bool TransferAgent::setVersionId(const VersionId& id)
{
    versionId = id;
    return true;
}

VersionId TransferAgent::getVersionId() const
{
    return versionId;
}

bool TransferAgent::setCancelHook(std::function<bool()> hook)
{
    cancelHook = std::move(hook);
    return true;
}

bool TransferAgent::sendFile(const std::string& local, const std::string& remote)
{
    return sendFile(local, remote, ProgressCallback());
}

bool TransferAgent::sendFile(const std::string& local, const std::string& remote, ProgressCallback progress)
{
    // This form always passes true as the flag, while the four-argument form passes the caller's
    // flag. The FileInfo starts with the remote path and is dropped after the send.
    FileInfo info(remote);
    return sendFile(local, remote, std::move(progress), true, info);
}

bool TransferAgent::sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                             bool flag)
{
    FileInfo info(remote);
    return sendFile(local, remote, std::move(progress), flag, info);
}

bool TransferAgent::sendFileSync(const std::string& local, const std::string& remote, ProgressCallback progress,
                                 bool flag, FileInfo& info)
{
    // Only a synchronous name for slot 13: the outcome and the waiting are whatever the
    // implementation's sendFile does.
    return sendFile(local, remote, std::move(progress), flag, info);
}

bool TransferAgent::sendFile(const std::string&, const std::string&, ProgressCallback, bool, FileInfo&,
                             const std::map<std::string, std::string>&)
{
    return refuseNotSupported();
}

bool TransferAgent::recvFile(const std::string& remote, const std::string& local)
{
    return recvFile(remote, local, ProgressCallback());
}

bool TransferAgent::recvFile(const std::string& remote, const std::string& local, ProgressCallback progress)
{
    // The implementation's record is not wanted here, so it starts with an empty path and is
    // discarded.
    FileInfo dropped{std::string()};
    return recvFile(remote, local, std::move(progress), dropped);
}

bool TransferAgent::recvFileList(const std::list<std::pair<std::string, std::string>>& pairs,
                                 ProgressCallback progress, std::list<FileInfo>& infos)
{
    // Pairs are received one by one, in list order. When one fails, the files and records of the
    // pairs before it are kept, so `infos` can hold fewer records than `pairs` has entries.
    for (const auto& pair : pairs) {
        // Each record starts with its remote path, and the implementation's receive fills in the
        // rest.
        FileInfo info(pair.first);
        if (!recvFile(pair.first, pair.second, progress, info)) {
            return false;
        }
        infos.push_back(info);
    }
    return true;
}

bool TransferAgent::removeFileList(const std::list<std::string>&)
{
    return refuseNotSupported();
}

bool TransferAgent::listDir(const std::string& remote, std::list<std::string>& names)
{
    // The clear comes before the listing, so a failed listing leaves `names` empty rather than
    // stale.
    names.clear();
    std::list<FileInfo> entries;
    if (!listDir(remote, entries)) {
        return false;
    }
    for (const FileInfo& entry : entries) {
        names.push_back(entry.getRpath());
    }
    return true;
}

bool TransferAgent::sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                                     const std::map<std::string, std::string>& extra)
{
    std::list<FileInfo> dropped;
    return sendDirRecursive(local, remote, std::move(progress), extra, dropped);
}

bool TransferAgent::sendDirRecursive(const std::string&, const std::string&, ProgressCallback,
                                     const std::map<std::string, std::string>&, std::list<FileInfo>&)
{
    return refuseNotSupported();
}

bool TransferAgent::sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                                     const std::map<std::string, std::string>& extra, std::list<FileInfo>& sent,
                                     const SendExtraSetting&)
{
    // The extra setting is ignored, so this form behaves exactly like the five-argument form.
    return sendDirRecursive(local, remote, std::move(progress), extra, sent);
}

bool TransferAgent::sendFileAsyncStart(unsigned int, std::list<int>&)
{
    return refuseNotSupported();
}

bool TransferAgent::sendFileAsync(const std::string&, const std::string&, ProgressCallback, bool, int&)
{
    return refuseNotSupported();
}

bool TransferAgent::sendFileAsyncCB(int, bool&, FileInfo&)
{
    return refuseNotSupported();
}

bool TransferAgent::sendFileAsyncFinish()
{
    return refuseNotSupported();
}

bool TransferAgent::getFileAsyncStatus(bool&, bool&)
{
    return refuseNotSupported();
}

bool TransferAgent::copyFile(const std::string&, const std::string&)
{
    return refuseNotSupported();
}

bool TransferAgent::getAccountInfo(const std::map<std::string, std::string>&, AccountInfo&)
{
    return refuseNotSupported();
}

bool TransferAgent::getServiceInfo(Json::Value&)
{
    return refuseNotSupported();
}

bool TransferAgent::checkQuota(const std::string&, const unsigned long long&)
{
    return refuseNotSupported();
}

bool TransferAgent::setMeta(const std::string&, const Json::Value&)
{
    return refuseNotSupported();
}

bool TransferAgent::getMeta(const std::string&, Json::Value&)
{
    return refuseNotSupported();
}

bool TransferAgent::removeAccount(const std::string&)
{
    return refuseNotSupported();
}

bool TransferAgent::checkCache()
{
    return true;
}

bool TransferAgent::flushCache()
{
    return true;
}

void TransferAgent::debug(const char* format, ...)
{
    if (!debugOn) {
        return;
    }
    // vsnprintf truncates the message to 1023 characters plus the terminator. A longer message is
    // cut without any sign of the cut.
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The pid and the object address let lines from different processes and agents be told apart
    // in the same log.
    filelog(LOG_PRIO_DEBUG, "(%d_%p) %s - %s", static_cast<int>(getpid()), static_cast<const void*>(this),
            repository.getTransferType().c_str(), text);
}

bool TransferAgent::isDebug() const
{
    return debugOn;
}

int TransferAgent::getDefaultAgentNum()
{
    // The count never drops below 2. A single-core machine gives 2, and an eight-core machine
    // gives 8.
    return std::max(2, GetCoreNum());
}

}  // namespace Backup
}  // namespace OVRE
