/*
 * Builds the OpenStack agent's pool of helper clients and the shared steps its operations use: the
 * container from repository options, client checks and selection, cancel checks, closing a client
 * after a failed reply, retry sleeps, reading reply Properties into a FileInfo, spotting
 * placeholder folders, and mapping between relative paths and object names below the target id.
 * Operations call checkContainerAndClients before getClient or getClientVec, and getClient hands
 * out the pool's first client. The retry count is given to each client and also bounds the agent's
 * own retry loops.
 */
#include "transfer/transfer_agent_openstack.h"

#include <unistd.h>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/openstack_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_vevaduvor.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

// Used when the repository gives no retry option or a negative one.
constexpr unsigned kDefaultRetryCount = 10;
constexpr const char* kPlaceholderType = "application/directory";

// The last error as it stood; put back by the steps that must not change it.
class SavedError {
public:
    // Takes the code, message and path at construction and sets all three back on destruction, so
    // anything set in between is dropped.
    SavedError() : code_(getError()), message_(getErrorMsg()), path_(getErrorPath()) {}
    ~SavedError() { setError(code_, message_, path_); }
    SavedError(const SavedError&) = delete;
    SavedError& operator=(const SavedError&) = delete;

private:
    ErrorCode code_;
    std::string message_;
    std::string path_;
};

// Gives an empty string for a non-object reply, an absent key, or a value that Json::asString
// throws on.
std::string replyText(const Json::Value& reply, const char* key)
{
    if (!reply.isObject() || !reply.isMember(key)) {
        return std::string();
    }
    try {
        return Json::asString(reply[key]);
    } catch (const std::exception&) {
        return std::string();
    }
}

}  // namespace

// A configured retry count of 0 is kept and means no retries. Each client gets the retry count
// when it is created.
TransferAgentOpenStack::TransferAgentOpenStack(const Repository& repo) : TransferAgent(repo)
{
    retryCount = kDefaultRetryCount;
    int configured = 0;
    if (repo.getOptions().optGet(Repository::SZK_RETRY_CONNECT_TIMES, configured) && configured >= 0) {
        retryCount = static_cast<unsigned>(configured);
    }
    clientNum = static_cast<unsigned>(getDefaultAgentNum());
    for (unsigned i = 0; i < clientNum; ++i) {
        openstackClients.push_back(std::make_shared<OpenStackClient>(retryCount));
    }
}

TransferAgentOpenStack::~TransferAgentOpenStack() = default;

bool TransferAgentOpenStack::isValid() const
{
    RemoteConnect connect;
    if (getContainer().empty() || !getRemoteConnect(repository, connect)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

// A missing, unreadable or negative option gives 0, which setTransferOption takes to mean that the
// pool stays as it is.
int TransferAgentOpenStack::clientNumOption(const Task& task)
{
    int wanted = 0;
    try {
        if (!task.getOptions().optGet(Task::SZK_TRANS_CLIENT_NUM, wanted)) {
            wanted = 0;
        }
    } catch (const std::exception&) {
        wanted = 0;
    }
    if (wanted < 0) {
        OPENSTACK_LOG("ignore client num [%d]", wanted);
        return 0;
    }
    return wanted;
}

// Shrinking keeps the first clients; for example a pool of 4 with option 2 keeps the first two.
// Growing appends new clients with the current retry count.
bool TransferAgentOpenStack::setTransferOption(const Task& task)
{
    const int wanted = clientNumOption(task);
    if (wanted == 0) {
        return true;
    }
    const size_t count = static_cast<size_t>(wanted);
    if (openstackClients.size() > count) {
        openstackClients.resize(count);
    }
    while (openstackClients.size() < count) {
        openstackClients.push_back(std::make_shared<OpenStackClient>(retryCount));
    }
    clientNum = static_cast<unsigned>(wanted);
    return true;
}

// The hook is set on the first clientNum clients in turn. A client that refuses stops the loop,
// and the clients before it keep the new hook.
bool TransferAgentOpenStack::setCancelHook(std::function<bool()> hook)
{
    if (!TransferAgent::setCancelHook(hook)) {
        setError(ERR_GENERAL);
        return false;
    }
    const std::vector<std::shared_ptr<AgentClient>> clients = getClientVec(clientNum);
    if (clients.empty()) {
        OPENSTACK_LOG("client vec is empty");
        setError(ERR_GENERAL);
        return false;
    }
    for (const std::shared_ptr<AgentClient>& client : clients) {
        if (!client->setCancelHook(hook)) {
            return false;
        }
    }
    return true;
}

bool TransferAgentOpenStack::convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError,
                                                     const char* file, int line, const char* operation)
{
    return openstackConvertTransferResponse(ok, reply, logAsError, file, line, operation);
}

// Empty when the bucket option is absent; the operations treat an empty container as
// ERR_INVALID_PARAM.
std::string TransferAgentOpenStack::getContainer() const
{
    std::string container;
    if (!repository.getOptions().optGet(Repository::SZK_REMOTE_BUCKET, container)) {
        container.clear();
    }
    return container;
}

// Checks the first count clients. A pool smaller than count fails with ERR_INVALID_PARAM before
// any client is looked at.
bool TransferAgentOpenStack::checkAndCreateClient(unsigned count)
{
    if (openstackClients.size() < count) {
        OPENSTACK_LOG("Error: client size [%zu] < num [%u]", openstackClients.size(), count);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!checkAndCreateClient(openstackClients[i])) {
            return false;
        }
    }
    return true;
}

// Only the cloud agent's helpers can be started; a plain client is never connected.
bool TransferAgentOpenStack::checkAndCreateClient(const std::shared_ptr<OpenStackClient>& client)
{
    // A client passes only when it already reports a connection; a null or unconnected one fails
    // with ERR_NOT_SUPPORT.
    if (client && client->isConnected()) {
        return true;
    }
    setError(ERR_NOT_SUPPORT);
    return false;
}

std::shared_ptr<AgentClient> TransferAgentOpenStack::getClient()
{
    // Null on an empty pool; callers dereference it after checkContainerAndClients has passed.
    return openstackClients.empty() ? nullptr : openstackClients.front();
}

// A pool smaller than count gives an empty vector with ERR_INVALID_PARAM. A count of 0 also gives
// an empty vector, but sets no error.
std::vector<std::shared_ptr<AgentClient>> TransferAgentOpenStack::getClientVec(unsigned count)
{
    if (openstackClients.size() < count) {
        OPENSTACK_LOG("Error: client size [%zu] < num [%u]", openstackClients.size(), count);
        setError(ERR_INVALID_PARAM);
        return {};
    }
    return std::vector<std::shared_ptr<AgentClient>>(openstackClients.begin(), openstackClients.begin() + count);
}

// Asks the helper to authenticate again; uploads call this once after a 408 "Broken pipe" reply.
bool TransferAgentOpenStack::get_auth()
{
    OperationTrace trace(*this, "get_auth");
    AuthInfoRefresh refresh(*this);
    if (!checkContainerAndClients(1)) {
        return false;
    }
    refresh.arm();
    Json::Value request(Json::objectValue);
    request["fn"] = "getAuth";
    Json::Value reply;
    const bool sent = getClient()->send(request, reply);
    return convertTransferResponse(sent, reply, true, ovreSourceName(__FILE__), __LINE__, "get_auth");
}

void TransferAgentOpenStack::refreshAuthInfo()
{
    // Keeps the caller's last error, so this refresh never changes what a finished operation
    // reports.
    const SavedError keep;
    const std::shared_ptr<AgentClient> client = getClient();
    Json::Value request(Json::objectValue);
    request["fn"] = "getAuthInfo";
    Json::Value reply;
    if (!client || !client->isConnected() || !client->send(request, reply)) {
        return;
    }
    const std::string endpoint = replyText(reply, "endpoint");
    const std::string token = replyText(reply, "token");
    // An unchanged endpoint and token skip the cache write.
    if (endpoint == preAuthEndpoint && token == preAuthToken) {
        return;
    }
    if (!set_auth_cache(credentialKey, endpoint, token)) {
        OPENSTACK_LOG("set auth cache failed");
    }
    // Remembered even when the cache write fails, so the same pair is not written again.
    preAuthEndpoint = endpoint;
    preAuthToken = token;
}

unsigned TransferAgentOpenStack::clientsAtHand(unsigned wanted)
{
    return wanted;
}

bool TransferAgentOpenStack::checkContainerAndClients(unsigned count)
{
    // An empty container fails with a code of its own: a caller reading the
    // last error after a failure must never find a stale or empty one.
    if (getContainer().empty()) {
        setError(ERR_INVALID_PARAM);
        OPENSTACK_LOG("create client failed");
        return false;
    }
    if (!checkAndCreateClient(count)) {
        OPENSTACK_LOG("create client failed");
        return false;
    }
    return true;
}

bool TransferAgentOpenStack::cancelRequested()
{
    // Sets ERR_CANCEL, so a caller that returns false right after this reports the cancellation.
    if (cancelHook && cancelHook()) {
        setError(ERR_CANCEL);
        return true;
    }
    return false;
}

void TransferAgentOpenStack::closeFailedClient(const std::vector<std::shared_ptr<AgentClient>>& clients,
                                               const std::shared_ptr<AgentClientJob>& failed)
{
    if (!failed) {
        return;
    }
    const int index = failed->getClientIndex();
    if (index >= 0 && static_cast<size_t>(index) < clients.size() && clients[static_cast<size_t>(index)]) {
        clients[static_cast<size_t>(index)]->close();
    }
}

void TransferAgentOpenStack::closeIfMidReply(AgentClient& client, const Json::Value& reply)
{
    // A non-object reply means no full reply was read, so the connection is closed; otherwise the
    // client checks for cancellation before closing.
    if (!reply.isObject()) {
        client.close();
    } else {
        client.checkCancelAndClose();
    }
}

void TransferAgentOpenStack::sleepBeforeRetry(unsigned count, const Json::Value& reply)
{
    OPENSTACK_LOG("need retry #%u: %s", count, Json::toString(reply).c_str());
    const std::shared_ptr<AgentClient> client = getClient();
    // The delay comes from the first client for this retry number, or 0 with no client.
    sleep(client ? client->getRetrySleepSec(count) : 0);
}

bool TransferAgentOpenStack::properties_to_finfo(const Json::Value& reply, FileInfo& info)
{
    // Always returns true. A reply without a Properties object leaves info untouched.
    if (!reply.isObject() || !reply.isMember("Properties") || !reply["Properties"].isObject()) {
        return true;
    }
    const Json::Value& props = reply["Properties"];
    // A value that does not read as a number is left out like an absent one.
    try {
        if (props.isMember("LastModified")) {
            info.setMtime(static_cast<long>(Json::asInt64(props["LastModified"])));
        }
    } catch (const std::exception&) {
    }
    try {
        if (props.isMember("ContentLength")) {
            info.setSize(Json::asInt64(props["ContentLength"]));
        }
    } catch (const std::exception&) {
    }
    if (props.isMember("ETag")) {
        info.setChecksum(replyText(props, "ETag"));
    }
    return true;
}

bool TransferAgentOpenStack::is_placeholder_object(const Json::Value& reply)
{
    if (!reply.isObject() || !reply.isMember("Properties") || !reply["Properties"].isObject()) {
        return false;
    }
    const Json::Value& props = reply["Properties"];
    return props.isMember("ContentType") && props["ContentType"].isString() &&
           Json::asString(props["ContentType"]) == kPlaceholderType;
}

// Example: target "t1" and rpath "a/b/" with stripping give "t1/a/b"; a name made only of slashes
// strips to "".
std::string TransferAgentOpenStack::getObjectPath(const std::string& rpath, bool stripTrailingSlashes) const
{
    std::string name = Path::join(getTargetId(), rpath);
    if (stripTrailingSlashes) {
        const size_t end = name.find_last_not_of('/');
        name.erase(end == std::string::npos ? 0 : end + 1);
    }
    return name;
}

// Drops the first target length plus one characters, the target and its slash: with target "t1",
// "t1/a/b" gives "a/b" and "t1" gives "".
std::string TransferAgentOpenStack::getRemoteRpath(const std::string& objectName) const
{
    const std::string target = getTargetId();
    if (target.empty()) {
        return objectName;
    }
    // A name shorter than "<target>/" has no part below the target.
    return objectName.size() > target.size() ? objectName.substr(target.size() + 1) : std::string();
}

// The cache is never hit here, and storing into it always reports success.
bool TransferAgentOpenStack::find_auth_cache(const std::string& /*credentialKey*/, std::string& /*endpoint*/,
                                             std::string& /*token*/) const
{
    return false;
}

bool TransferAgentOpenStack::set_auth_cache(const std::string& /*credentialKey*/, const std::string& /*endpoint*/,
                                            const std::string& /*token*/)
{
    return true;
}

}  // namespace Backup
}  // namespace OVRE
