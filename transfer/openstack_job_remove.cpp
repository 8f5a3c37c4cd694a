/*
 * Builds one deleteLargeOrObjects request for a container and its file list and sends it, then
 * reads one helper reply per checkProgress call. A failed read other than a 404 is resent after a
 * sleep while the client marks it retryable and retryCount is under the client's limit; otherwise
 * the job fails. A reply without "complete", or with it true, ends the job. A 404 reply that is
 * not complete adds its "object" name to checkSegmentList, which getCheckSegmentList returns by
 * value.
 */
#include "transfer/openstack_job_remove.h"

#include <unistd.h>

#include "base/json_util.h"
#include "transfer/openstack_log.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr int kNotFound = 404;

// A missing "complete" counts as the last reply: {} gives true, {"complete": false} gives false.
bool isComplete(const Json::Value& reply)
{
    return !reply.isMember("complete") || Json::asBool(reply["complete"]);
}

}  // namespace

OpenStackJobRemove::OpenStackJobRemove(const std::string& containerName, const Json::Value& names)
    : container(containerName), fileList(names)
{
}

OpenStackJobRemove::~OpenStackJobRemove() = default;

bool OpenStackJobRemove::startJob()
{
    // Rebuilt from an empty object on each start, so no member of an earlier request is carried
    // over.
    request = Json::Value(Json::objectValue);
    request["fn"] = "deleteLargeOrObjects";
    request["container"] = container;
    request["fileList"] = fileList;
    return sendRequest();
}

bool OpenStackJobRemove::checkProgress(bool& done)
{
    done = false;
    if (!client) {
        OPENSTACK_LOG("BUG: client is null");
        return false;
    }
    bool needRetry = false;
    const bool read = client->readResponse(response, needRetry);
    // A 404 read falls through like a successful read; only other failures reach the retry branch.
    if (!read && res_err_code(response) != kNotFound) {
        if (!needRetry || retryCount >= client->getMaxRetryTimes()) {
            return false;
        }
        ++retryCount;
        OPENSTACK_LOG("need retry #%u: %s", retryCount, Json::toString(response).c_str());
        // The sleep length comes from the client for this retry number, and the whole request is
        // then sent again.
        sleep(client->getRetrySleepSec(retryCount));
        return sendRequest();
    }
    if (isComplete(response)) {
        done = true;
        return true;
    }
    // Only a 404 reply that is not complete gets here with read false, and its object name is
    // kept. An ordinary progress reply (read true) only returns true with done false.
    if (!read) {
        std::string name;
        try {
            name = response.isMember("object") ? Json::asString(response["object"]) : std::string();
        } catch (const std::exception&) {
            // A reply that names no object in text is a failed reply, of no
            // status the store gives.
            OPENSTACK_LOG("object of the reply is not text: %s", Json::toString(response).c_str());
            // The reply is cleared before the job fails on it.
            response = Json::Value();
            return false;
        }
        checkSegmentList.push_back(name);
    }
    return true;
}

std::list<std::string> OpenStackJobRemove::getCheckSegmentList() const
{
    return checkSegmentList;
}

}  // namespace Backup
}  // namespace OVRE
