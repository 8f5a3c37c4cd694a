/*
 * Runs one request through a bound client: setClient stores the client and its pool index,
 * startJob sends the request, and each checkProgress call reads one reply and then finishes,
 * fails, or sleeps and resends while counting attempts in retryCount.
 */
#include "backup/agent_client_job.h"

#include <unistd.h>

#include "base/logging.h"

#define JOB_RAW_LOG(fmt, ...) filelog(LOG_PRIO_ERR, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

AgentClientJob::AgentClientJob() = default;

AgentClientJob::AgentClientJob(const Json::Value& req) : request(req) {}

AgentClientJob::~AgentClientJob() = default;

// Both checks run before any assignment, so a rejected call keeps the earlier binding.
bool AgentClientJob::setClient(std::shared_ptr<AgentClient> c, int index)
{
    if (!c) {
        OVRE_LOG_ERR("BUG: client is null");
        return false;
    }
    if (index < 0) {
        OVRE_LOG_ERR("BUG: clientIndex [%d] < 0", index);
        return false;
    }
    client = std::move(c);
    clientIndex = index;
    return true;
}

int AgentClientJob::getClientIndex() const
{
    return clientIndex;
}

int AgentClientJob::getReadFileDescriptor() const
{
    return client ? client->getFileDescriptor() : -1;
}

Json::Value AgentClientJob::getResponse() const
{
    return response;
}

bool AgentClientJob::startJob()
{
    return sendRequest();
}

bool AgentClientJob::sendRequest()
{
    if (!client || !client->sendRequest(request, response)) {
        JOB_RAW_LOG("client write uploadPart command failed\n");
        return false;
    }
    return true;
}

bool AgentClientJob::checkProgress(bool& done)
{
    done = false;
    if (!client) {
        OVRE_LOG_ERR("BUG: client is null");
        return false;
    }
    bool needRetry = false;
    if (client->readResponse(response, needRetry)) {
        done = true;
        return true;
    }
    // With a maximum of 2, two retry replies are resent and the third returns false, because
    // retryCount is 2 by then.
    if (!needRetry || retryCount >= client->getMaxRetryTimes()) {
        return false;
    }
    OVRE_LOG_WARN("need retry #%u, code[%d], msg[%s]", retryCount + 1, agentReplyErrorCode(response),
                  agentReplyErrorMessage(response).c_str());
    // The sleep length is requested with the count before it is incremented, so the first retry
    // passes 0.
    sleep(client->getRetrySleepSec(retryCount));
    ++retryCount;
    return sendRequest();
}

}  // namespace Backup
}  // namespace OVRE
