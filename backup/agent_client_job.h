#pragma once
// One unit of work for a helper process: one request, the pooled client that
// carries it, and the helper's reply. The dispatcher binds a job to a free
// client, starts it and lets it read its reply when the client's descriptor
// is readable; a reply that the retry hook accepts is sent again on the same
// client.

#include <memory>

#include <json/json.h>

#include "backup/agent_client.h"

namespace OVRE {
namespace Backup {

class AgentClientJob {
public:
    AgentClientJob();
    explicit AgentClientJob(const Json::Value& request);
    // Slots 0 and 1.
    virtual ~AgentClientJob();

    bool setClient(std::shared_ptr<AgentClient> client, int index);
    int getClientIndex() const;
    // The bound client's descriptor; -1 when unbound.
    int getReadFileDescriptor() const;
    Json::Value getResponse() const;

    // Slot 2: sends the request without waiting.
    virtual bool startJob();
    bool sendRequest();
    // Slot 3: reads and judges one reply. True with done for a success, true
    // without done when the request went out again, false for a failure.
    virtual bool checkProgress(bool& done);

protected:
    Json::Value request;
    Json::Value response;
    std::shared_ptr<AgentClient> client;
    int clientIndex = -1;
    unsigned retryCount = 0;
};

}  // namespace Backup
}  // namespace OVRE
