// What lies at a remote path: an object ("headObject"), a placeholder object
// of type "application/directory" (a folder), or nothing but objects below it
// (an implicit folder, found in the listing of its parent).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "backup/agent_client_dispatcher.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/openstack_log.h"
#include "transfer/openstack_read_jobs.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Backup {

namespace {

}  // namespace

// Builds the helper request that asks for one object's metadata; remote_stat and
// remote_stat_file_parallel both send it, and the reply's Properties decide folder or file and
// fill the FileInfo.
Json::Value headObjectRequest(const std::string& container, const std::string& objectName)
{
    Json::Value request(Json::objectValue);
    request["fn"] = "headObject";
    request["container"] = container;
    request["name"] = objectName;
    return request;
}

// The job keeps the caller's relative path beside its request, so a failed or placeholder reply
// can be reported and checked under that path rather than under the full object name.
OpenStackJobStat::OpenStackJobStat(const Json::Value& req, const std::string& remoteRpath)
    : AgentClientJob(req), remoteRpath_(remoteRpath)
{
}

OpenStackJobStat::~OpenStackJobStat() = default;

std::string OpenStackJobStat::getRemoteRpath() const
{
    return remoteRpath_;
}

// A non-empty path is headed as an object and, when missing and noFallback is false, looked for as
// an implicit folder in its parent's listing. An empty path means the target's own folder, or the
// container itself when there is no target id.
bool TransferAgentOpenStack::remote_stat(const std::string& path, FileInfo& info, bool noFallback)
{
    OperationTrace trace(*this, "remote_stat", path, noFallback ? "true" : "false");
    AuthInfoRefresh refresh(*this);
    if (!checkContainerAndClients(1)) {
        return false;
    }
    // Armed only after the client check passes, so a failed check returns without arming it.
    refresh.arm();
    info.clear();

    if (!path.empty()) {
        if (cancelRequested()) {
            return false;
        }
        Json::Value reply;
        if (getClient()->send(headObjectRequest(getContainer(), getObjectPath(path, true)), reply)) {
            if (is_placeholder_object(reply)) {
                info.setDirType();
            } else {
                info.setRegType();
            }
            return properties_to_finfo(reply, info);
        }
        // Called for the last error it sets; remote_stat_fallback_dir reads that code and tries
        // the listing only when it is ERR_NOT_EXIST.
        convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "remote_stat");
        if (!remote_stat_fallback_dir(path, getError(), noFallback)) {
            return false;
        }
        // An implicit folder has no object of its own, so it gets the folder type and no
        // properties.
        info.setDirType();
        return true;
    }

    // The target's own folder is a path of the container's top.
    if (!getObjectPath(path, true).empty()) {
        // With target id T the target folder is the object named T at the container's top, so T is
        // statted with the target cleared. The result is captured first so the target id is put
        // back whether or not the stat succeeds.
        const std::string target = getTargetId();
        setTargetId(std::string());
        const bool found = remote_stat(target, info, noFallback);
        setTargetId(target);
        return found;
    }

    // With no target id the empty path is the container, and a successful headContainer makes it a
    // folder.
    Json::Value request(Json::objectValue);
    request["fn"] = "headContainer";
    request["container"] = getContainer();
    Json::Value reply;
    const bool sent = getClient()->send(request, reply);
    if (sent) {
        info.setDirType();
    }
    return convertTransferResponse(sent, reply, false, ovreSourceName(__FILE__), __LINE__, "remote_stat");
}

// Succeeds only when the object was not found, fallback is allowed, and the parent's listing holds
// a folder entry named like the last component. For example "a/b/" is trimmed to "a/b" and looked
// up as "b" in "a". A single component such as "b" has the parent "." cleared to "" and is looked
// up in the top listing.
bool TransferAgentOpenStack::remote_stat_fallback_dir(const std::string& path, ErrorCode code, bool noFallback)
{
    if (code != ERR_NOT_EXIST || noFallback) {
        return false;
    }
    // Cleared so that a true result leaves no stale not-found behind.
    setError(ERR_NONE);
    std::string trimmed = path;
    const size_t end = trimmed.find_last_not_of('/');
    trimmed.erase(end == std::string::npos ? 0 : end + 1);
    const std::string base = trimmed.empty() ? std::string() : Path::basename(trimmed);
    std::string parent = trimmed.empty() ? std::string() : Path::dirname(trimmed);
    if (parent == ".") {
        parent.clear();
    }
    // A path made only of slashes trims to "", which leaves no name to look for.
    if (base.empty() || base == "." || base == "/") {
        OPENSTACK_LOG("basename could not be empty");
        // Nothing was found: the failure keeps its not-found code.
        setError(ERR_NOT_EXIST);
        return false;
    }
    std::list<FileInfo> entries;
    if (!list_dir(parent, entries, false)) {
        return false;
    }
    for (const FileInfo& entry : entries) {
        if (entry.isDirType() && entry.getRpath() == base) {
            return true;
        }
    }
    // The error was cleared above, so the not-found code is set again for a listing that has no
    // such folder.
    setError(ERR_NOT_EXIST);
    return false;
}

// Sends one headObject job per path over up to clientNum clients and fails on the first failed
// job. On success infos follows the order of paths, and a placeholder anywhere fails the call with
// ERR_NOT_REGULAR.
bool TransferAgentOpenStack::remote_stat_file_parallel(const std::list<std::string>& paths,
                                                       std::list<FileInfo>& infos)
{
    OperationTrace trace(*this, "remote_stat_file_parallel");
    AuthInfoRefresh refresh(*this);
    infos.clear();
    // For example 3 paths and 8 clients use 3 clients. An empty path list gives 0 here, and
    // getClientVec(0) then returns no clients, so the call fails with ERR_GENERAL.
    const unsigned count = static_cast<unsigned>(std::min<size_t>(paths.size(), clientNum));
    if (!checkContainerAndClients(count)) {
        return false;
    }
    refresh.arm();
    const std::vector<std::shared_ptr<AgentClient>> clients = getClientVec(count);
    if (clients.empty()) {
        OPENSTACK_LOG("client vec is empty");
        setError(ERR_GENERAL);
        return false;
    }
    if (cancelRequested()) {
        return false;
    }

    std::list<std::shared_ptr<AgentClientJob>> jobs;
    for (const std::string& path : paths) {
        // One empty path fails the whole call before any request is sent.
        if (path.empty()) {
            OPENSTACK_LOG("remoteRpath is empty");
            setError(ERR_INVALID_PARAM);
            return false;
        }
        jobs.push_back(
            std::make_shared<OpenStackJobStat>(headObjectRequest(getContainer(), getObjectPath(path, true)), path));
    }

    AgentClientDispatcher dispatcher(clients, cancelHook);
    bool allDone = false;
    std::shared_ptr<AgentClientJob> failed;
    if (!dispatcher.execRequest(jobs, allDone, failed)) {
        OPENSTACK_LOG("execRequest failed");
        return false;
    }
    if (!allDone) {
        // The client is found through the failed job's index; a missing job or an out-of-range
        // index closes nothing.
        closeFailedClient(clients, failed);
        const std::shared_ptr<OpenStackJobStat> job = std::dynamic_pointer_cast<OpenStackJobStat>(failed);
        if (!job) {
            if (failed) {
                convertTransferResponse(false, failed->getResponse(), true, ovreSourceName(__FILE__), __LINE__,
                                        "remote_stat_file_parallel");
            }
            OPENSTACK_LOG("BUG: pACJOpenStackStat is null");
            setError(ERR_GENERAL);
            return false;
        }
        // Maps the job's reply and checks whether the missing path is an implicit folder.
        return statJobFailed(job->getRemoteRpath(), job->getResponse());
    }

    for (const std::shared_ptr<AgentClientJob>& queued : jobs) {
        const std::shared_ptr<OpenStackJobStat> job = std::dynamic_pointer_cast<OpenStackJobStat>(queued);
        if (!job) {
            OPENSTACK_LOG("BUG: pACJOpenStackStat is null");
            setError(ERR_GENERAL);
            return false;
        }
        const Json::Value reply = job->getResponse();
        // A placeholder is a folder, so it fails the call as not a regular file.
        if (is_placeholder_object(reply)) {
            setError(ERR_NOT_REGULAR, std::string(), job->getRemoteRpath());
            return false;
        }
        FileInfo info(job->getRemoteRpath());
        info.setRegType();
        properties_to_finfo(reply, info);
        infos.push_back(info);
    }
    return true;
}

// Always returns false. When the missing path turns out to be a folder in its parent's listing,
// the error becomes ERR_NOT_REGULAR for that path; otherwise it stays as mapped or as set by the
// fallback.
bool TransferAgentOpenStack::statJobFailed(const std::string& remoteRpath, const Json::Value& reply)
{
    convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "remote_stat_file_parallel");
    if (remote_stat_fallback_dir(remoteRpath, getError(), false)) {
        setError(ERR_NOT_REGULAR, std::string(), remoteRpath);
    }
    return false;
}

// Accepts the remote size when it equals the expected size or the local file's current size, and
// otherwise stats again after a sleep. With retryCount 10 the call fails with ERR_GENERAL at the
// eleventh mismatch.
bool TransferAgentOpenStack::remote_stat_check_size(const std::string& localPath, const std::string& remotePath,
                                                    FileInfo& info, long long size)
{
    for (unsigned retry = 1;; ++retry) {
        if (!remote_stat(remotePath, info, true)) {
            OPENSTACK_LOG("remote_stat [%s] failed", remotePath.c_str());
            return false;
        }
        const long long remoteSize = info.getSize();
        if (remoteSize == size) {
            return true;
        }
        struct stat st {};
        if (lstat(localPath.c_str(), &st) != 0) {
            const int err = errno;
            OPENSTACK_LOG("lstat [%s] failed, %m", localPath.c_str());
            setError(getErrorCodeByLibcStat(err, true));
            return false;
        }
        // Accepts a local file whose size changed since the upload began, as long as the cloud
        // holds its current size.
        if (static_cast<long long>(st.st_size) == remoteSize) {
            return true;
        }
        if (retry > retryCount) {
            OPENSTACK_LOG("remote stat check size failed: file size [%lld] != cloud stat size [%lld]", size,
                          remoteSize);
            setError(ERR_GENERAL);
            return false;
        }
        OPENSTACK_LOG("file size [%lld] != cloud stat size [%lld], need retry #%u", size, remoteSize, retry);
        const std::shared_ptr<AgentClient> client = getClient();
        // With no client there is no retry delay: sleep(0).
        sleep(client ? client->getRetrySleepSec(retry) : 0);
    }
}

// Fallback is allowed, so an implicit folder counts as existing.
bool TransferAgentOpenStack::isExist(const std::string& remote)
{
    OperationTrace trace(*this, "isExist", remote);
    if (getContainer().empty() || !isValidRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    FileInfo info(remote);
    return remote_stat(remote, info, false);
}

// Runs without fallback: a placeholder folder fails with ERR_NOT_REGULAR, and an implicit folder
// simply reads as not found.
bool TransferAgentOpenStack::isFileExist(const std::string& remote)
{
    OperationTrace trace(*this, "isFileExist", remote);
    if (getContainer().empty() || !isValidRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    FileInfo info(remote);
    if (!remote_stat(remote, info, true)) {
        return false;
    }
    if (info.isDirType()) {
        setError(ERR_NOT_REGULAR, std::string(), remote);
        return false;
    }
    return true;
}

// The same lookup as isExist, which also fills info.
bool TransferAgentOpenStack::stat(const std::string& remote, FileInfo& info)
{
    OperationTrace trace(*this, "stat", remote);
    if (getContainer().empty() || !isValidRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return remote_stat(remote, info, false);
}

}  // namespace Backup
}  // namespace OVRE
