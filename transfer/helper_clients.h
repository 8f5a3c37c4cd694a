#pragma once
// The two helper clients over the channel of backup/agent_client.h: how the
// helper is started, which reply is a success, which failed replies are sent
// again and what a cancelled request answers. Only the cloud client is ever
// connected; the generic one exists for the generic agent's pool.

#include <memory>
#include <string>

#include <json/json.h>

#include "backup/agent_client.h"
#include "base/error_code.h"
#include "base/proc/subprocess.h"

namespace OVRE {
namespace Backup {

// Resends the failed replies worth another try: 408, 429, 409 of a failed
// object delete, 5xx but 507 (and 591 unless resend591), helper codes -4, -2.
bool helperReplyNeedsRetry(const Json::Value& reply, bool resend591);
bool openstack_default_retry_hook(const Json::Value& reply);

class VevaDuvorClient : public AgentClient {
public:
    explicit VevaDuvorClient(unsigned retryTimes);
    ~VevaDuvorClient() override;

    bool isSuccessResponse(const Json::Value& reply) const override;
    bool fillCanceledResponse(Json::Value& reply) const override;

    // Starts the helper and waits for its "start"; on failure `error` says why
    // and the client is closed again.
    virtual bool connect(const std::string& accessKey, const std::string& secretKey, uint32_t helperRetries,
                         const std::string& tenantId, const std::string& preAuthUrl, const std::string& preAuthToken,
                         const std::string& authUrl, const std::string& maxSendSpeed, bool insecure,
                         ErrorCode& error);
    // The two halves of connect: the helper started, then its first message
    // read. A pool starts its helpers side by side: all launched, then each
    // one awaited. Failures as connect's.
    bool launch(const std::string& accessKey, const std::string& secretKey, uint32_t helperRetries,
                const std::string& tenantId, const std::string& preAuthUrl, const std::string& preAuthToken,
                const std::string& authUrl, const std::string& maxSendSpeed, bool insecure, ErrorCode& error);
    bool awaitReady(ErrorCode& error);
    // Launched, and its first message not read yet.
    bool isStarting() const;
    bool retryHook(const Json::Value& reply);
    bool setRetryTimes(unsigned retryTimes);

private:
    // A failed start: `error` (ERR_CANCEL under a cancel), the command and its
    // variables logged, the client closed.
    bool launchFailed(ErrorCode failure, ErrorCode& error);

    // The started helper's command and variables, kept until it is ready.
    std::unique_ptr<SubProcess> starting_;
    std::string program_;
    std::string script_;
};

class OpenStackClient : public AgentClient {
public:
    explicit OpenStackClient(unsigned retryTimes);
    ~OpenStackClient() override;

    bool isSuccessResponse(const Json::Value& reply) const override;
    bool fillCanceledResponse(Json::Value& reply) const override;
};

}  // namespace Backup
}  // namespace OVRE
