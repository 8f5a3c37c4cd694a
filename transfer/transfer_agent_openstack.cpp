#include "transfer/transfer_agent_openstack.h"

#include "base/error_code.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr unsigned kDefaultRetryCount = 10;

}  // namespace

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

bool TransferAgentOpenStack::setCancelHook(std::function<bool()> hook)
{
    TransferAgent::setCancelHook(hook);
    const std::vector<std::shared_ptr<AgentClient>> clients = getClientVec(clientNum);
    if (clients.empty()) {
        OVRE_LOG_ERR("client vec is empty");
        setError(ERR_GENERAL);
        return false;
    }
    for (const std::shared_ptr<AgentClient>& client : clients) {
        client->setCancelHook(hook);
    }
    return true;
}

bool TransferAgentOpenStack::convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError,
                                                     const char* file, int line, const char* operation)
{
    return openstackConvertTransferResponse(ok, reply, logAsError, file, line, operation);
}

std::string TransferAgentOpenStack::getContainer() const
{
    return std::string();
}

// Stores of other providers are not supported: their helpers are never started.
bool TransferAgentOpenStack::checkAndCreateClient(unsigned /*count*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool TransferAgentOpenStack::checkAndCreateClient(const std::shared_ptr<OpenStackClient>& /*client*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

std::shared_ptr<AgentClient> TransferAgentOpenStack::getClient()
{
    return openstackClients.empty() ? nullptr : openstackClients.front();
}

std::vector<std::shared_ptr<AgentClient>> TransferAgentOpenStack::getClientVec(unsigned count)
{
    if (openstackClients.size() < count) {
        OVRE_LOG_ERR("Error: client size [%zu] < num [%u]", openstackClients.size(), count);
        setError(ERR_INVALID_PARAM);
        return {};
    }
    return std::vector<std::shared_ptr<AgentClient>>(openstackClients.begin(), openstackClients.begin() + count);
}

std::string TransferAgentOpenStack::getObjectPath(const std::string& rpath, bool stripTrailingSlashes) const
{
    std::string name = Path::join(getTargetId(), rpath);
    if (stripTrailingSlashes) {
        const size_t end = name.find_last_not_of('/');
        name.erase(end == std::string::npos ? 0 : end + 1);
    }
    return name;
}

std::string TransferAgentOpenStack::getRemoteRpath(const std::string& objectName) const
{
    const std::string target = getTargetId();
    if (target.empty()) {
        return objectName;
    }
    // A name shorter than "<target>/" has no part below the target.
    return objectName.size() > target.size() ? objectName.substr(target.size() + 1) : std::string();
}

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
