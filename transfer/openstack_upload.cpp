// Uploads of one local file: one "putObject" up to the segment size, a
// segmented "putLargeObject" above it. The helper answers with progress
// replies ("complete" false) and one last reply; a retryable last reply sends
// the whole request again, and a "Broken pipe" time-out first logs in anew once.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/agent_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr long long kSegmentSize = 104857600;

// What one upload keeps across its attempts.
struct UploadState {
    bool large = false;
    long long size = 0;
    long long reported = 0;
    unsigned retries = 0;
    bool reauthenticated = false;
};

long long replyNumber(const Json::Value& reply, const char* key)
{
    try {
        return reply.isMember(key) ? static_cast<long long>(Json::asInt64(reply[key])) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Hands on only what goes beyond the bytes reported so far.
void reportUpTo(long long total, UploadState& state, const TransferAgent::ProgressCallback& progress)
{
    if (progress && total > state.reported) {
        progress(total - state.reported);
        state.reported = total;
    }
}

bool isComplete(const Json::Value& reply)
{
    return !reply.isMember("complete") || Json::asBool(reply["complete"]);
}

// Reads one attempt's replies up to its last; true for a completed upload.
bool readUploadReplies(AgentClient& client, UploadState& state, const TransferAgent::ProgressCallback& progress,
                       Json::Value& reply, bool& needRetry)
{
    long long segmentSum = 0;
    for (;;) {
        if (!client.readResponse(reply, needRetry)) {
            return false;
        }
        if (isComplete(reply)) {
            if (progress) {
                progress(state.size - state.reported);
            }
            state.reported = state.size;
            return true;
        }
        if (!state.large) {
            reportUpTo(replyNumber(reply, "uploaded"), state, progress);
        } else if (progress) {
            const long long segment = replyNumber(reply, "segment_size");
            segmentSum += segment > 0 ? segment : 0;
            reportUpTo(segmentSum, state, progress);
        }
    }
}

// False only when the upload ends without a reply worth mapping (a failed
// re-authentication); otherwise `ok` and `reply` are the upload's outcome.
bool sendUntilComplete(TransferAgentOpenStack& agent, const Json::Value& request, UploadState& state,
                       const TransferAgent::ProgressCallback& progress, Json::Value& reply, bool& ok)
{
    const std::shared_ptr<AgentClient> client = agent.getClient();
    ok = false;
    for (;;) {
        if (!client->sendRequest(request, reply)) {
            AGENT_LOG("client write %s command failed", request["fn"].asCString());
            return true;
        }
        bool needRetry = false;
        ok = readUploadReplies(*client, state, progress, reply, needRetry);
        if (ok || !needRetry || ++state.retries > agent.getRetryCount()) {
            return true;
        }
        AGENT_LOG("need retry #%u: %s", state.retries, Json::toString(reply).c_str());
        sleep(client->getRetrySleepSec(state.retries));
        if (!state.reauthenticated && res_err_code(reply) == 408 && res_err_msg(reply) == "Broken pipe") {
            state.reauthenticated = true;
            if (!agent.get_auth()) {
                AGENT_LOG("auth failed");
                return false;
            }
        }
    }
}

}  // namespace

bool TransferAgentOpenStack::sendFile(const std::string& localPath, const std::string& remotePath,
                                      ProgressCallback progress, bool flag, FileInfo& info)
{
    OperationTrace trace(*this, "sendFile", localPath, remotePath);
    return send_file(localPath, remotePath, progress, flag, info);
}

bool TransferAgentOpenStack::send_file(const std::string& localPath, const std::string& remotePath,
                                       ProgressCallback progress, bool /*flag*/, FileInfo& info)
{
    OperationTrace trace(*this, "send_file", localPath, remotePath);
    if (getContainer().empty() || !isValidFileLocalPath(localPath, false) ||
        !isValidFileRelativePath(remotePath, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkAndCreateClient(1u)) {
        AGENT_LOG("create client failed");
        return false;
    }
    const AuthInfoRefresh refresh(*this);
    info.clear();

    const std::string absLocal = Path::absPath(localPath);
    struct stat st {};
    if (lstat(absLocal.c_str(), &st) != 0) {
        const int err = errno;
        AGENT_LOG("lstat [%s] failed, %m", absLocal.c_str());
        setError(getErrorCodeByLibcStat(err, true));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(ERR_LOCAL_NOT_REGULAR);
        return false;
    }
    if (cancelRequested()) {
        return false;
    }

    UploadState state;
    state.size = static_cast<long long>(st.st_size);
    state.large = state.size > kSegmentSize;
    Json::Value request(Json::objectValue);
    request["fn"] = state.large ? "putLargeObject" : "putObject";
    request["container"] = getContainer();
    request["name"] = getObjectPath(remotePath, true);
    request["fileInput"] = absLocal;
    if (state.large) {
        request["segmentSize"] = static_cast<Json::Int64>(kSegmentSize);
    }

    Json::Value reply;
    bool ok = false;
    if (!sendUntilComplete(*this, request, state, progress, reply, ok)) {
        return false;
    }
    if (!convertTransferResponse(ok, reply, true, __FILE__, __LINE__, "send_file")) {
        return false;
    }
    if (state.large) {
        return remote_stat_check_size(absLocal, remotePath, info, state.size);
    }
    properties_to_finfo(reply, info);
    info.setRegType();
    info.setSize(state.size);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
