#pragma once
// The agent of the cloud object storage: the generic agent with its own pool
// of cloud helper clients, a fixed container, connection settings from the
// repository's options and the service's own error readings. Helpers start on
// first use; the cached pre-authentication reaches every helper started later.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/agent_client_dispatcher.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Backup {

// What a helper needs to reach the store, from the repository's options.
struct RemoteConnect {
    std::string accessKey;
    std::string secretKey;
    std::string tenantId;
    std::string authUrl;
    bool insecure = false;
};

// False when an option is missing, or the region is no single host-name label.
bool getRemoteConnect(const Repository& repo, RemoteConnect& out);

class TransferAgentVevaDuvor : public TransferAgentOpenStack {
public:
    explicit TransferAgentVevaDuvor(const Repository& repo);
    ~TransferAgentVevaDuvor() override;

    bool isValid() const override;
    bool setTransferOption(const Task& task) override;

    bool convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file, int line,
                                 const char* operation) override;
    std::string getContainer() const override;
    using TransferAgentOpenStack::checkAndCreateClient;
    bool checkAndCreateClient(unsigned count) override;
    std::shared_ptr<AgentClient> getClient() override;
    std::vector<std::shared_ptr<AgentClient>> getClientVec(unsigned count) override;

    virtual bool checkAndCreateClient(const std::shared_ptr<VevaDuvorClient>& client, uint64_t speed);
    virtual bool getClientVecExtra(unsigned count, std::vector<std::shared_ptr<AgentClient>>& out);
    virtual bool resizeClientVec(unsigned count);

    uint64_t getSpeedLimit() const { return speedLimit; }
    size_t getPoolSize() const { return clients.size(); }

protected:
    std::vector<std::shared_ptr<VevaDuvorClient>> clients;
    uint64_t speedLimit = 0;
    AgentClientDispatcher dispatcher;
};

}  // namespace Backup
}  // namespace OVRE
