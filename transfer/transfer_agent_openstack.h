#pragma once
// The agent for an OpenStack-style object store whose requests go through
// storage helpers. What it holds for every derived agent: the settings read at
// construction, the pre-authentication state handed to helpers started later,
// the rule that names objects below the target, and the authentication cache
// (which keeps nothing). The cloud agent replaces its pool and client start.

#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "backup/agent_client.h"
#include "backup/transfer_agent.h"
#include "transfer/helper_clients.h"

namespace OVRE {
namespace Backup {

class TransferAgentOpenStack : public TransferAgent {
public:
    explicit TransferAgentOpenStack(const Repository& repo);
    ~TransferAgentOpenStack() override;

    // Gives the predicate to every client of the pool's first client-number entries.
    bool setCancelHook(std::function<bool()> hook) override;

    virtual bool convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                         int line, const char* operation);
    virtual std::string getContainer() const;
    virtual bool checkAndCreateClient(unsigned count);
    virtual bool checkAndCreateClient(const std::shared_ptr<OpenStackClient>& client);
    virtual std::shared_ptr<AgentClient> getClient();
    virtual std::vector<std::shared_ptr<AgentClient>> getClientVec(unsigned count);

    // "<target id>/<rpath>"; with strip, no "/" at the end.
    std::string getObjectPath(const std::string& rpath, bool stripTrailingSlashes) const;
    // The object name without "<target id>/".
    std::string getRemoteRpath(const std::string& objectName) const;

    // No cache is kept: nothing is ever found, every store is accepted.
    bool find_auth_cache(const std::string& credentialKey, std::string& endpoint, std::string& token) const;
    bool set_auth_cache(const std::string& credentialKey, const std::string& endpoint, const std::string& token);

    unsigned getClientNum() const { return clientNum; }
    unsigned getRetryCount() const { return retryCount; }

protected:
    std::string credentialKey;
    std::string preAuthEndpoint;
    std::string preAuthToken;
    unsigned clientNum = 2;
    unsigned retryCount = 10;
    std::vector<std::shared_ptr<OpenStackClient>> openstackClients;
};

}  // namespace Backup
}  // namespace OVRE
