// Asynchronous uploads of the cloud agent: the caller asks for extra helpers,
// starts one single-file "putLargeOrObjects" job per free helper, waits on the
// helpers' descriptors itself and hands each readable one back to us. The
// extra helpers are pool entries above the client number; the agent's own
// dispatcher holds them and the running jobs.

#include <memory>
#include <string>

#include "base/error_code.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_vevaduvor.h"
#include "transfer/transfer_response.h"
#include "transfer/vevaduvor_client_job.h"

namespace OVRE {
namespace Backup {

// Gets count extra helpers ready and returns one descriptor per helper in fds. A count of 0 is
// rejected before any helper is requested.
bool TransferAgentVevaDuvor::sendFileAsyncStart(unsigned int count, std::list<int>& fds)
{
    OperationTrace trace(*this, "sendFileAsyncStart", std::to_string(count));
    if (count == 0) {
        OVRE_LOG_ERR("Error: 0 >= pro num [%u]", count);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    std::vector<std::shared_ptr<AgentClient>> extra;
    if (!getClientVecExtra(count, extra)) {
        OVRE_LOG_ERR("get extra client vec [%u] failed", count);
        return false;
    }
    // The dispatcher is given the helpers and the cancel hook before the descriptors are read, so
    // fds lists exactly these helpers.
    dispatcher.setAgentClient(extra);
    dispatcher.setCancel(cancelHook);
    fds = dispatcher.getAgentFds();
    // A shortfall, for example 3 asked for and 2 descriptors, fails with ERR_GENERAL. The helpers
    // stay with the dispatcher until sendFileAsyncFinish.
    if (fds.size() != count) {
        OVRE_LOG_ERR("Error: fd[%zu] != procNum[%u]", fds.size(), count);
        setError(ERR_GENERAL);
        return false;
    }
    return true;
}

// Starts one single-file job. fd gets the descriptor of the helper the dispatcher chose; the
// caller waits on it and passes it to sendFileAsyncCB.
bool TransferAgentVevaDuvor::sendFileAsync(const std::string& local, const std::string& remote,
                                           ProgressCallback progress, bool /*flag*/, int& fd)
{
    OperationTrace trace(*this, "sendFileAsync", local, remote);
    if (!isValidFileLocalPath(local, false) || !isValidFileRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    int64_t size = 0;
    if (!checkLocalFile(local, true, size)) {
        return false;
    }
    // The object name keys both maps, which is how the job finds the size and local path for each
    // reply; the job uses one upload thread.
    const std::string name = getObjectPath(remote, true);
    Json::Value item(Json::objectValue);
    item["name"] = name;
    item["fileInput"] = local;
    Json::Value fileList(Json::arrayValue);
    fileList.append(item);
    auto job = std::make_shared<VevaDuvorJobSend>(getContainer(), fileList, std::move(progress),
                                                  std::map<std::string, int64_t>{{name, size}},
                                                  std::map<std::string, std::string>{{name, local}}, 1,
                                                  kOpenStackSegmentSize);
    if (!dispatcher.addJob(job, fd)) {
        OVRE_LOG_ERR("add sendJob failed");
        return false;
    }
    return true;
}

// Called when fd is readable. done says whether the job finished, and info is filled only when
// done and true are both returned.
bool TransferAgentVevaDuvor::sendFileAsyncCB(int fd, bool& done, FileInfo& info)
{
    OperationTrace trace(*this, "sendFileAsyncCB", std::to_string(fd));
    done = false;
    if (cancelRequested()) {
        return false;
    }
    bool ok = false;
    std::shared_ptr<AgentClientJob> job;
    // ok false means the helper reported a failure; its reply stays in the job.
    if (!dispatcher.checkProgressByFd(fd, ok, done, job)) {
        OVRE_LOG_ERR("check progress by fd[%d] failed", fd);
        return false;
    }
    const auto sendJob = std::dynamic_pointer_cast<VevaDuvorJobSend>(job);
    if (!sendJob) {
        OVRE_LOG_ERR("BUG: sendJob is null");
        setError(ERR_GENERAL);
        return false;
    }
    if (!ok) {
        const Json::Value reply = sendJob->getResponse();
        // A "Broken pipe" 408 gets one login and resend per job; the job's reAuth flag stops a
        // second one.
        if (!sendJob->getReAuth() && res_err_code(reply) == 408 && res_err_msg(reply) == "Broken pipe") {
            if (!get_auth()) {
                OVRE_LOG_ERR("auth failed");
                return false;
            }
            sendJob->setReAuth(true);
            if (!dispatcher.retryJob(sendJob)) {
                OVRE_LOG_ERR("retry job of fd[%d] failed", fd);
                return false;
            }
            // Returning true with done false makes the caller keep waiting on the same fd for the
            // resent request.
            done = false;
            return true;
        }
        // Any other failure sets the last error from the reply and logs it as an error.
        convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "sendFileAsyncCB");
        OVRE_LOG_ERR("check progress by fd [%d] failed, error = [%d]", fd, static_cast<int>(getError()));
        return false;
    }
    // Not finished yet; the job has already passed its progress to the callback.
    if (!done) {
        return true;
    }
    // A single-file job should end with exactly one finished-object reply; none means the helper
    // ended without naming the object.
    const std::list<Json::Value> replies = sendJob->getResponseList();
    if (replies.size() != 1) {
        OVRE_LOG_ERR("response[%zd] != 1", static_cast<ssize_t>(replies.size()));
        setError(ERR_GENERAL);
        return false;
    }
    const Json::Value& reply = replies.front();
    int64_t size = -1;
    std::string localPath;
    if (!sendJob->getFileSize(reply, size)) {
        OVRE_LOG_ERR("get size from response failed[%s]", json_to_string(reply).c_str());
        setError(ERR_GENERAL);
        return false;
    }
    if (!sendJob->getFileLocalAbsPath(reply, localPath)) {
        OVRE_LOG_ERR("get local absoulte path from response failed[%s]", json_to_string(reply).c_str());
        setError(ERR_GENERAL);
        return false;
    }
    // An empty remote base makes the reply's whole object name the rpath.
    if (!get_finfo_from_send_response(reply, "", size, localPath, info)) {
        OVRE_LOG_ERR("get finfo from response failed[%s]", json_to_string(reply).c_str());
        return false;
    }
    return true;
}

bool TransferAgentVevaDuvor::sendFileAsyncFinish()
{
    OperationTrace trace(*this, "sendFileAsyncFinish");
    // Every used helper is closed, then the pool shrinks back to clientNum, which drops the extras
    // from sendFileAsyncStart.
    dispatcher.closeAllUsedClient();
    if (!resizeClientVec(clientNum)) {
        OVRE_LOG_ERR("Error: resize client vec to [%u]", clientNum);
        return false;
    }
    return true;
}

bool TransferAgentVevaDuvor::getFileAsyncStatus(bool& hasFree, bool& hasUsed)
{
    OperationTrace trace(*this, "getFileAsyncStatus");
    // Only reads the dispatcher's state and always answers true.
    hasFree = dispatcher.hasFreeClient();
    hasUsed = dispatcher.hasUsedClient();
    return true;
}

}  // namespace Backup
}  // namespace OVRE
