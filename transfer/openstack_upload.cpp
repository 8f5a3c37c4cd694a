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
#include "transfer/openstack_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

// The bytes reported to the caller, kept across the attempts of one upload.
struct UploadProgress {
    bool large = false;
    long long size = 0;
    long long reported = 0;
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
void reportUpTo(long long total, UploadProgress& state, const TransferAgent::ProgressCallback& progress)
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
bool readUploadReplies(AgentClient& client, UploadProgress& state, const TransferAgent::ProgressCallback& progress,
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
    if (!checkContainerAndClients(1u)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();
    info.clear();

    const std::string absLocal = Path::absPath(localPath);
    struct stat st {};
    if (lstat(absLocal.c_str(), &st) != 0) {
        const int err = errno;
        OPENSTACK_LOG("lstat [%s] failed, %m", absLocal.c_str());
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

    const long long size = static_cast<long long>(st.st_size);
    const bool large = size > kOpenStackSegmentSize;
    Json::Value request(Json::objectValue);
    request["fn"] = large ? "putLargeObject" : "putObject";
    request["container"] = getContainer();
    request["name"] = getObjectPath(remotePath, true);
    request["fileInput"] = absLocal;
    if (large) {
        request["segmentSize"] = static_cast<Json::Int64>(kOpenStackSegmentSize);
    }

    Json::Value reply;
    bool ok = false;
    if (!sendUntilComplete(request, size, progress, reply, ok)) {
        return false;
    }
    if (!convertTransferResponse(ok, reply, true, __FILE__, __LINE__, "send_file")) {
        return false;
    }
    if (large) {
        return remote_stat_check_size(absLocal, remotePath, info, size);
    }
    properties_to_finfo(reply, info);
    info.setRegType();
    info.setSize(size);
    return true;
}

// False only when the upload ends without a reply worth mapping (a failed
// re-authentication); otherwise `ok` and `reply` are the upload's outcome.
bool TransferAgentOpenStack::sendUntilComplete(const Json::Value& request, long long size,
                                               const ProgressCallback& progress, Json::Value& reply, bool& ok)
{
    const std::shared_ptr<AgentClient> client = getClient();
    UploadProgress state;
    state.large = size > kOpenStackSegmentSize;
    state.size = size;
    unsigned retries = 0;
    bool reauthenticated = false;
    ok = false;
    for (;;) {
        if (!client->sendRequest(request, reply)) {
            OPENSTACK_LOG("client write %s command failed", request["fn"].asCString());
            client->close();
            return true;
        }
        bool needRetry = false;
        ok = readUploadReplies(*client, state, progress, reply, needRetry);
        if (!ok) {
            closeIfMidReply(*client, reply);
        }
        if (ok || !needRetry || ++retries > retryCount) {
            return true;
        }
        sleepBeforeRetry(retries, reply);
        if (!reauthenticated && res_err_code(reply) == 408 && res_err_msg(reply) == "Broken pipe") {
            reauthenticated = true;
            if (!get_auth()) {
                OPENSTACK_LOG("auth failed");
                return false;
            }
        }
    }
}

}  // namespace Backup
}  // namespace OVRE
