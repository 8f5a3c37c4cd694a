/*
 * Connects the cloud agent to its pool of helper clients: connection settings are read and checked
 * from the repository's options, helpers are launched with the cached pre-authentication and the
 * speed limit, and the pool is sized, handed out and awaited. launchClients only starts helpers,
 * and checkAndCreateClient then awaits each one, so several starts overlap. clientsAtHand lets a
 * parallel download go ahead with the helpers already up. getClientVecExtra grows the pool past
 * clientNum with helpers that split the speed limit, and startHelpersAhead lets other code start
 * helpers early.
 */
#include "transfer/transfer_agent_vevaduvor.h"

#include <poll.h>

#include <algorithm>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/logging.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr const char* kContainer = "_BACKUP_CONTAINER";
constexpr unsigned kHelperRetries = 5;
// The helper takes its limit in whole KiB per second: 1 is the least it accepts.
constexpr uint64_t kSmallestHelperSpeed = 1;

// The region becomes one label of the API host; anything else could steer the
// credentials to another host.
bool isHostLabel(const std::string& text)
{
    // A label is 1 to 63 characters with no hyphen at either end: "eu-1" passes, "-eu" and ""
    // fail.
    if (text.empty() || text.size() > 63 || text.front() == '-' || text.back() == '-') {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string regionalAuthUrl(const std::string& region)
{
    return "https://api." + region + ".cumulo-storage.net/auth/v1.0";
}

}  // namespace

bool getRemoteConnect(const Repository& repo, RemoteConnect& out)
{
    const OptionMap& options = repo.getOptions();
    // All three credentials are required; a missing one fails before any URL is looked at.
    if (!options.optGet(Repository::SZK_REMOTE_KEY, out.accessKey) ||
        !options.optGet(Repository::SZK_REMOTE_SECRET, out.secretKey, true) ||
        !options.optGet(Repository::SZK_REMOTE_TENANT_ID, out.tenantId)) {
        return false;
    }
    // An explicit URL wins. Only without one is the URL built from the region, and then the region
    // must be present and a single label.
    if (!options.optGet(Repository::SZK_REMOTE_URL, out.authUrl)) {
        std::string region;
        if (!options.optGet(Repository::SZK_REMOTE_REGION, region) || !isHostLabel(region)) {
            return false;
        }
        out.authUrl = regionalAuthUrl(region);
    }
    // Verification stays on unless the option is read as false; insecure is its inverse.
    bool verify = true;
    if (!options.optGet(Repository::SZK_REMOTE_SSL_VERIFY_CERT, verify)) {
        verify = true;
    }
    out.insecure = !verify;
    return true;
}

TransferAgentVevaDuvor::TransferAgentVevaDuvor(const Repository& repo) : TransferAgentOpenStack(repo)
{
    // The pool is filled to the default agent number, each client carrying retryCount; no helper
    // is launched here.
    clientNum = static_cast<unsigned>(getDefaultAgentNum());
    for (unsigned i = 0; i < clientNum; ++i) {
        clients.push_back(std::make_shared<VevaDuvorClient>(retryCount));
    }
}

TransferAgentVevaDuvor::~TransferAgentVevaDuvor()
{
    // Every helper sees end-of-file at once and they end side by side; each
    // client then collects its own.
    for (const std::shared_ptr<VevaDuvorClient>& client : clients) {
        client->hangUp();
    }
}

bool TransferAgentVevaDuvor::isValid() const
{
    // Only checks that the options yield a connection; the store is not contacted.
    RemoteConnect connect;
    if (!getRemoteConnect(repository, connect)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool TransferAgentVevaDuvor::setTransferOption(const Task& task)
{
    const OptionMap& options = task.getOptions();
    // 0 keeps the pool. Otherwise the pool is resized first, and clientNum changes only on
    // success, so it never exceeds the pool.
    const int clientCount = clientNumOption(task);
    if (clientCount != 0) {
        const unsigned wanted = static_cast<unsigned>(clientCount);
        if (!resizeClientVec(wanted)) {
            OVRE_LOG_ERR("resize client vec [%u] failed", wanted);
            return false;
        }
        clientNum = wanted;
    }
    Json::Value limit;
    // A non-numeric or zero limit leaves speedLimit as it was. The limit is passed only at launch,
    // so helpers already running keep theirs.
    if (options.optGet(Task::SZK_TRANS_BW_LIMIT, limit)) {
        uint64_t bytes = 0;
        try {
            bytes = Json::asUInt64(limit);
        } catch (const std::exception&) {
            bytes = 0;
        }
        if (bytes != 0) {
            speedLimit = bytes;
        }
    }
    return true;
}

bool TransferAgentVevaDuvor::convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError,
                                                     const char* file, int line, const char* operation)
{
    return vevaduvorConvertTransferResponse(ok, reply, logAsError, file, line, operation);
}

std::string TransferAgentVevaDuvor::getContainer() const
{
    return kContainer;
}

bool TransferAgentVevaDuvor::launchClient(const std::shared_ptr<VevaDuvorClient>& client, uint64_t speed)
{
    RemoteConnect connect;
    if (!getRemoteConnect(repository, connect)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The credentials joined with "_" key the pre-authentication. With the same key, the endpoint
    // and token kept by refreshAuthInfo are reused; with a new key they come from find_auth_cache,
    // which finds nothing, so they are cleared.
    const std::string key = connect.accessKey + "_" + connect.secretKey + "_" + connect.tenantId;
    if (key != credentialKey && !find_auth_cache(key, preAuthEndpoint, preAuthToken)) {
        preAuthEndpoint.clear();
        preAuthToken.clear();
    }
    credentialKey = key;

    std::string speedText;
    // A speed of 0 means no limit and passes empty text.
    if (speed != 0) {
        speedText = std::to_string(speed);
        OVRE_LOG_INFO("Set max speed of the client [%s]", speedText.c_str());
    }
    ErrorCode error = ERR_NONE;
    // The helper retries kHelperRetries times when the agent retries at all, and otherwise not.
    if (!client->launch(connect.accessKey, connect.secretKey, retryCount != 0 ? kHelperRetries : 0, connect.tenantId,
                        preAuthEndpoint, preAuthToken, connect.authUrl, speedText, connect.insecure, error)) {
        setError(error);
        return false;
    }
    return true;
}

bool TransferAgentVevaDuvor::checkAndCreateClient(const std::shared_ptr<VevaDuvorClient>& client, uint64_t speed)
{
    // A connected client that is still starting is only awaited, not launched again.
    if (client->isConnected() && !client->isStarting()) {
        return true;
    }
    if (!client->isConnected() && !launchClient(client, speed)) {
        return false;
    }
    ErrorCode error = ERR_NONE;
    if (!client->awaitReady(error)) {
        setError(error);
        return false;
    }
    return true;
}

void TransferAgentVevaDuvor::launchClients(unsigned count)
{
    // Bounded by count, clientNum and the pool size. It stops at the first failed launch, and the
    // clients after it are launched later by checkAndCreateClient.
    const size_t wanted = std::min<size_t>(std::min(count, clientNum), clients.size());
    for (size_t i = 0; i < wanted; ++i) {
        // A failure shows again, and is reported, when the client is awaited.
        if (!clients[i]->isConnected() && !launchClient(clients[i], speedLimit)) {
            return;
        }
    }
}

unsigned TransferAgentVevaDuvor::clientsAtHand(unsigned wanted)
{
    const size_t pool = std::min<size_t>(wanted, clients.size());
    for (size_t i = 0; i < pool; ++i) {
        // A helper whose first message is there is taken in without waiting.
        const std::shared_ptr<VevaDuvorClient>& client = clients[i];
        // A zero timeout means only a helper whose input is already waiting gets awaited. The
        // error is dropped here because it shows again when the client is awaited.
        pollfd ready{client->getFileDescriptor(), POLLIN, 0};
        if (client->isStarting() && poll(&ready, 1, 0) > 0) {
            ErrorCode error = ERR_NONE;
            client->awaitReady(error);
        }
    }
    size_t up = 0;
    // Counts the leading run of clients that are up.
    while (up < pool && clients[up]->isConnected() && !clients[up]->isStarting()) {
        ++up;
    }
    // Example: wanted 4, clients 0 and 1 up, 2 starting, 3 up gives 2. With none starting, wanted
    // is returned unchanged, even past the pool. With client 0 starting, 1 is returned.
    const bool startedAhead = std::any_of(clients.begin(), clients.begin() + static_cast<std::ptrdiff_t>(pool),
                                          [](const std::shared_ptr<VevaDuvorClient>& c) { return c->isStarting(); });
    if (!startedAhead) {
        return wanted;
    }
    return static_cast<unsigned>(std::max<size_t>(up, 1));
}

bool TransferAgentVevaDuvor::checkAndCreateClient(unsigned count)
{
    // A count above the pool size is an error, not a resize.
    if (clients.size() < count) {
        OVRE_LOG_ERR("Error: client size [%zu] < num [%u]", clients.size(), count);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // Side by side: every helper is launched before the first is awaited.
    launchClients(count);
    for (unsigned i = 0; i < count; ++i) {
        if (!checkAndCreateClient(clients[i], speedLimit)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<AgentClient> TransferAgentVevaDuvor::getClient()
{
    // Null when the pool is empty.
    return clients.empty() ? nullptr : clients.front();
}

std::vector<std::shared_ptr<AgentClient>> TransferAgentVevaDuvor::getClientVec(unsigned count)
{
    if (clients.size() < count) {
        OVRE_LOG_ERR("Error: client size [%zu] < num [%u]", clients.size(), count);
        setError(ERR_INVALID_PARAM);
        return {};
    }
    // The first count clients, viewed as AgentClient.
    return std::vector<std::shared_ptr<AgentClient>>(clients.begin(), clients.begin() + count);
}

bool TransferAgentVevaDuvor::resizeClientVec(unsigned count)
{
    if (count == 0) {
        OVRE_LOG_ERR("Error: resize client with size [%u]", count);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // Shrinking drops the clients at the tail. Added clients get retryCount and are not launched.
    if (clients.size() > count) {
        clients.resize(count);
    }
    while (clients.size() < count) {
        clients.push_back(std::make_shared<VevaDuvorClient>(retryCount));
    }
    return true;
}

bool TransferAgentVevaDuvor::getClientVecExtra(unsigned count, std::vector<std::shared_ptr<AgentClient>>& out)
{
    if (count == 0) {
        OVRE_LOG_ERR("Error: 0 >= num[%u]", count);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The extra clients sit after the first clientNum. Example: clientNum 2 and count 3 resize the
    // pool to 5, and clients 2 to 4 are launched and returned. A larger pool is cut down to this
    // total.
    const unsigned total = clientNum + count;
    if (!resizeClientVec(total)) {
        OVRE_LOG_ERR("Error: resize client vec to [%u]", total);
        return false;
    }
    if (clients.size() != total || clients.size() < clientNum) {
        OVRE_LOG_ERR("Error: client size [%zu] wrong, total [%u] client num[%u]", clients.size(), total, clientNum);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // A limit is shared, never lifted: each helper keeps at least the least limit.
    const uint64_t speed = speedLimit == 0 ? 0 : std::max(kSmallestHelperSpeed, speedLimit / count);
    for (size_t i = clientNum; i < clients.size(); ++i) {
        if (!checkAndCreateClient(clients[i], speed)) {
            OVRE_LOG_ERR("Error: create client [%d] failed", static_cast<int>(i));
            return false;
        }
        out.push_back(clients[i]);
    }
    if (out.size() != count) {
        OVRE_LOG_ERR("Error: client size[%zu] != num[%u]", out.size(), count);
        setError(ERR_GENERAL);
        return false;
    }
    return true;
}

void startHelpersAhead(TransferAgent& agent, unsigned count)
{
    // Other agents are left alone and start their helpers on first use.
    if (auto* cloud = dynamic_cast<TransferAgentVevaDuvor*>(&agent)) {
        cloud->launchClients(count);
    }
}

}  // namespace Backup
}  // namespace OVRE
