/*
 * Implements the two helper clients declared in the header. VevaDuvorClient starts a Python helper
 * script under the package's python3, passing credentials and certificate settings as environment
 * variables. It then reads the helper's first message to decide whether the helper is ready.
 * OpenStackClient only installs its retry policy. Both clients treat a reply as a success only
 * when it has a true "success" member, and both answer a cancel with the same fixed failed reply.
 * launch keeps the SubProcess in starting_ until awaitReady reads "start" or launchFailed closes
 * the client, so awaitReady only works after a successful launch.
 */
#include "transfer/helper_clients.h"

#include <cstdio>

#include "base/json_util.h"
#include "base/logging.h"
#include "base/package.h"
#include "base/path/path_util.h"
#include "base/proc/subprocess.h"
#include "transfer/helper_platform.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

// Both constructors pass this to setRetryPolicy as the sleep base, together with the retry count.
constexpr unsigned kRetrySleepBaseSec = 5;
constexpr const char* kReadyMessage = "start";
// When the first message contains this text, awaitReady reports ERR_AUTH_EXPIRED instead of a
// general failure.
constexpr const char* kRefusedKeyText = "is not a valid base64 string";

bool replySucceeded(const Json::Value& reply)
{
    // A reply that is not an object, or has no "success" member, counts as failed.
    return reply.isObject() && reply.isMember("success") && Json::asBool(reply["success"]);
}

void fillCancelled(Json::Value& reply)
{
    // The whole reply is replaced, so no field of a partial reply survives next to the cancel
    // fields.
    reply = Json::Value(Json::objectValue);
    reply["success"] = false;
    reply["error_message"] = "user canceled";
    reply["error_code"] = -3;
}

// Steps of connect: the credential variables go in only when all four are there.
void recordCredentials(SubProcess& process, const std::string& accessKey, const std::string& secretKey,
                       uint32_t helperRetries, const std::string& tenantId, const std::string& preAuthUrl,
                       const std::string& preAuthToken, const std::string& authUrl,
                       const std::string& maxSendSpeed, bool insecure)
{
    // All four values are required. If any one is empty, no variable is set (not even LANG), and
    // the caller gets no signal because the function returns void.
    if (accessKey.empty() || secretKey.empty() || tenantId.empty() || authUrl.empty()) {
        OVRE_LOG_ERR("bad parameters");
        return;
    }
    process.setEnv("LANG", "en_US.utf8");
    process.setEnv("VEVADUVOR_AUTH_URL", authUrl);
    process.setEnv("VEVADUVOR_ACCESS_KEY", accessKey);
    process.setEnv("VEVADUVOR_SECRET_KEY", secretKey);
    process.setEnv("VEVADUVOR_RETRIES", std::to_string(helperRetries));
    process.setEnv("VEVADUVOR_TENANT_ID", tenantId);
    process.setEnv("VEVADUVOR_PREAUTHURL", preAuthUrl);
    process.setEnv("VEVADUVOR_PREAUTHTOKEN", preAuthToken);
    if (!maxSendSpeed.empty()) {
        process.setEnv("MAX_SEND_SPEED", maxSendSpeed);
    }
    if (insecure) {
        OVRE_LOG_WARN("certificate checks of the storage helper are off");
        process.setEnv("OPENSTACK_INSECURE", "yes");
    }
    // An empty user agent only leaves OVRE_USER_AGENT unset; the helper is still started.
    const std::string userAgent = AgentClient::getOvreUserAgent();
    if (userAgent.empty()) {
        OVRE_LOG_ERR("vevaduvor_user_agent failed");
    } else {
        process.setEnv("OVRE_USER_AGENT", userAgent);
    }
}

}  // namespace

bool helperReplyNeedsRetry(const Json::Value& reply, bool resend591)
{
    // A successful reply is never resent, whatever its code says.
    if (replySucceeded(reply)) {
        OVRE_LOG_ERR("why success stat need retry?");
        return false;
    }
    const int code = res_err_code(reply);
    if (code == 408 || code == 429) {
        return true;
    }
    if (code == 409) {
        // A 409 is resent only when its message names a failed object delete; any other conflict
        // is final.
        return res_err_msg(reply).find("Object DELETE failed") != std::string::npos;
    }
    if (code >= 500 && code <= 599) {
        // Examples: 503 is resent, and 507 is never resent. 591 is resent only with resend591
        // true, which the default hook passes and VevaDuvorClient::retryHook does not.
        return code != 507 && (code != 591 || resend591);
    }
    // Any other code, including other negative codes and 4xx codes not listed above, fails without
    // a resend.
    return code == -4 || code == -2;
}

bool openstack_default_retry_hook(const Json::Value& reply)
{
    return helperReplyNeedsRetry(reply, true);
}

VevaDuvorClient::VevaDuvorClient(unsigned retryTimes)
{
    setRetryTimes(retryTimes);
}

VevaDuvorClient::~VevaDuvorClient() = default;

bool VevaDuvorClient::isSuccessResponse(const Json::Value& reply) const
{
    return replySucceeded(reply);
}

bool VevaDuvorClient::fillCanceledResponse(Json::Value& reply) const
{
    fillCancelled(reply);
    return true;
}

bool VevaDuvorClient::retryHook(const Json::Value& reply)
{
    return helperReplyNeedsRetry(reply, false);
}

bool VevaDuvorClient::setRetryTimes(unsigned retryTimes)
{
    // The lambda sends each retry decision to this instance's retryHook, so this client keeps 591
    // out of its resends.
    return setRetryPolicy(retryTimes, kRetrySleepBaseSec, [this](const Json::Value& reply) { return retryHook(reply); });
}

bool VevaDuvorClient::connect(const std::string& accessKey, const std::string& secretKey, uint32_t helperRetries,
                              const std::string& tenantId, const std::string& preAuthUrl,
                              const std::string& preAuthToken, const std::string& authUrl,
                              const std::string& maxSendSpeed, bool insecure, ErrorCode& error)
{
    // Because of the short-circuit, awaitReady runs only after launch has succeeded.
    return launch(accessKey, secretKey, helperRetries, tenantId, preAuthUrl, preAuthToken, authUrl, maxSendSpeed,
                  insecure, error) &&
           awaitReady(error);
}

bool VevaDuvorClient::launch(const std::string& accessKey, const std::string& secretKey, uint32_t helperRetries,
                             const std::string& tenantId, const std::string& preAuthUrl,
                             const std::string& preAuthToken, const std::string& authUrl,
                             const std::string& maxSendSpeed, bool insecure, ErrorCode& error)
{
    // A cancel that is already pending stops the start before any path is computed or any process
    // is built.
    if (cancelHook && cancelHook()) {
        error = ERR_CANCEL;
        return false;
    }
    std::string addon;
    getAddonPath("vevaduvor_swift", addon);
    script_ = Path::join(addon, "python", "swift_agent.py");
    close();

    const std::string package = getPackagePath();
    program_ = Path::join(package, "python3");
    // This replaces any earlier starting_. The SubProcess keeps the command and its environment so
    // launchFailed can print them.
    starting_.reset(new SubProcess(program_));
    starting_->addArg(script_);
    const HelperPlatformPaths platform = helperPlatformPaths(package);
    // The helperPlatformPaths shown never fills pythonHome, so PYTHONHOME stays unset here.
    if (!platform.pythonHome.empty()) {
        starting_->setEnv("PYTHONHOME", platform.pythonHome);
    }
    starting_->setEnv("SSL_CERT_FILE", platform.certFile);
    starting_->setEnv("SSL_CERT_DIR", platform.certDir);
    recordCredentials(*starting_, accessKey, secretKey, helperRetries, tenantId, preAuthUrl, preAuthToken, authUrl,
                      maxSendSpeed, insecure);

    // callPipeOpen fills the base's pipe and returns the child's pid; a negative value means no
    // process was started.
    pid = starting_->callPipeOpen(&pipe);
    if (pid < 0) {
        OVRE_LOG_ERR("callPipeOpen failed");
        return launchFailed(ERR_GENERAL, error);
    }
    // This goes straight to stderr, not through the log.
    fprintf(stderr, "%s:%d pipe opened\n", ovreSourceName(__FILE__), __LINE__);
    return true;
}

bool VevaDuvorClient::isStarting() const
{
    // This is true only between a successful launch and awaitReady's verdict, because awaitReady
    // and launchFailed both reset starting_.
    return starting_ && isConnected();
}

bool VevaDuvorClient::awaitReady(ErrorCode& error)
{
    if (!isStarting()) {
        OVRE_LOG_ERR("BUG: no helper is starting");
        error = ERR_GENERAL;
        return false;
    }
    std::string first;
    if (!readString(first)) {
        OVRE_LOG_ERR("could not read ready msg from swift_agent.py");
        return launchFailed(ERR_GENERAL, error);
    }
    if (first.find(kRefusedKeyText) != std::string::npos) {
        return launchFailed(ERR_AUTH_EXPIRED, error);
    }
    // Anything other than exactly "start" is a failed start; the message is logged in printable
    // form.
    if (first != kReadyMessage) {
        OVRE_LOG_ERR("agent start failed: %s", printable(first).c_str());
        return launchFailed(ERR_GENERAL, error);
    }
    fprintf(stderr, "%s:%d agent ready\n", ovreSourceName(__FILE__), __LINE__);
    // Only the starting state ends here; the connection opened by launch stays open for requests.
    starting_.reset();
    return true;
}

bool VevaDuvorClient::launchFailed(ErrorCode failure, ErrorCode& error)
{
    error = failure;
    // A pending cancel overrides the failure passed in, so the caller sees ERR_CANCEL instead.
    if (cancelHook && cancelHook()) {
        error = ERR_CANCEL;
    }
    OVRE_LOG_ERR("failed to launch swift agent: path[%s], arg[%s]", program_.c_str(), script_.c_str());
    if (starting_) {
        starting_->printEnv();
    }
    // The connection is closed before starting_ is dropped, and the environment has already been
    // printed.
    close();
    starting_.reset();
    return false;
}

OpenStackClient::OpenStackClient(unsigned retryTimes)
{
    // This uses the default hook, so unlike VevaDuvorClient, this client resends 591.
    setRetryPolicy(retryTimes, kRetrySleepBaseSec, openstack_default_retry_hook);
}

OpenStackClient::~OpenStackClient() = default;

bool OpenStackClient::isSuccessResponse(const Json::Value& reply) const
{
    return replySucceeded(reply);
}

bool OpenStackClient::fillCanceledResponse(Json::Value& reply) const
{
    fillCancelled(reply);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
