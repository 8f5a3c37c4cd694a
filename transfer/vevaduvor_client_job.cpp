/*
 * Runs one putLargeOrObjects upload on a pooled helper and reads JSON replies leniently. startJob
 * builds and sends the request. The caller then calls checkProgress repeatedly until it sets done
 * or returns false, and reads getResponseList afterwards. Segment replies and finished-object
 * replies become progress increments through addSent, and finished-object replies are kept once
 * per object name. The size and path maps, keyed by object name, let callers match each reply to
 * its local file.
 */
#include "transfer/vevaduvor_client_job.h"

#include <unistd.h>

#include <utility>

#include "base/json_util.h"
#include "base/logging.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

bool replyBool(const Json::Value& reply, const char* key, bool fallback)
{
    return reply.isObject() && reply.isMember(key) ? Json::asBool(reply[key]) : fallback;
}

int64_t replyInt64(const Json::Value& reply, const char* key, int64_t fallback)
{
    if (!reply.isObject() || !reply.isMember(key)) {
        return fallback;
    }
    try {
        return Json::asInt64(reply[key]);
    } catch (const std::exception&) {
        return fallback;
    }
}

std::string replyString(const Json::Value& reply, const char* key)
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

// Trailing newlines are removed so the text fits inside one log line.
std::string json_to_string(const Json::Value& value)
{
    std::string text = Json::toString(value);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

VevaDuvorJobSend::VevaDuvorJobSend(std::string containerName, Json::Value files,
                                   TransferAgent::ProgressCallback callback, std::map<std::string, int64_t> sizes,
                                   std::map<std::string, std::string> paths, int32_t threads, int64_t segment)
    : fileList(std::move(files)),
      fileSizes(std::move(sizes)),
      localPaths(std::move(paths)),
      container(std::move(containerName)),
      uploadThreadNum(threads),
      segmentSize(segment),
      progress(std::move(callback))
{
}

VevaDuvorJobSend::~VevaDuvorJobSend() = default;

bool VevaDuvorJobSend::startJob()
{
    request = Json::Value(Json::objectValue);
    request["fn"] = "putLargeOrObjects";
    request["container"] = container;
    request["segmentSize"] = Json::Int64(segmentSize);
    request["uploadThreadNum"] = uploadThreadNum;
    request["fileList"] = fileList;
    return sendRequest();
}

void VevaDuvorJobSend::addSent(int64_t bytes)
{
    // sentBytes can fall back to 0 after a resend while reportedBytes keeps its value. For
    // example, with 300 reported, a resend and 100-byte segments report nothing until sentBytes
    // reaches 400, then report 100.
    sentBytes += bytes;
    if (sentBytes > reportedBytes) {
        progress(sentBytes - reportedBytes);
        reportedBytes = sentBytes;
    }
}

// A resent request stores every object again: its reply replaces the earlier
// one, so each object is reported once.
void VevaDuvorJobSend::addFinishedObject(const Json::Value& reply)
{
    // The key is the reply's "object"; a reply without one is matched under the empty name.
    const std::string name = replyString(reply, "object");
    for (Json::Value& earlier : responseList) {
        if (replyString(earlier, "object") == name) {
            earlier = reply;
            return;
        }
    }
    responseList.push_back(reply);
}

bool VevaDuvorJobSend::checkProgress(bool& done)
{
    done = false;
    if (!client) {
        OVRE_LOG_ERR("BUG: client is null");
        return false;
    }
    bool needRetry = false;
    // A false return with needRetry set asks for a resend; without needRetry the failure is final.
    if (!client->readResponse(response, needRetry)) {
        // A resend is allowed while retryCount + 1 stays within the client's maximum; with a
        // maximum of 2, the third failure returns false.
        if (!needRetry || client->getMaxRetryTimes() < retryCount + 1) {
            return false;
        }
        ++retryCount;
        OVRE_LOG_WARN("need retry #%u: %s", retryCount, json_to_string(response).c_str());
        sleep(client->getRetrySleepSec(retryCount));
        // The counters restart because the resent request stores every object again; reportedBytes
        // is kept so bytes are not reported twice.
        doneBytes = 0;
        sentBytes = 0;
        // The first broken pipe returns false with response left in place, so the agent sees the
        // 408, logs in again and retries. The retry is already counted.
        if (!reAuth && res_err_code(response) == 408 && res_err_msg(response) == "Broken pipe") {
            return false;  // the agent logs in again and resends
        }
        return sendRequest();
    }
    const bool complete = replyBool(response, "complete", true);
    // A segment reply adds its bytes; a negative segment_size is skipped, and an absent one adds
    // 0.
    if (!replyBool(response, "object_complete", true)) {
        if (complete) {
            done = true;
            return true;
        }
        const int64_t segment = replyInt64(response, "segment_size", 0);
        if (progress && segment >= 0) {
            addSent(segment);
        }
        return true;
    }
    if (complete) {
        done = true;
        return true;
    }
    // A finished object sets sentBytes to the recorded sizes of all finished objects, so exact
    // sizes replace the segment counts. addSent(0) reports any bytes above what was already
    // reported.
    if (progress) {
        int64_t size = 0;
        if (getFileSize(response, size)) {
            doneBytes += size;
        }
        sentBytes = doneBytes;
        addSent(0);
    }
    // The reply is recorded even without a progress callback, since callers build file records
    // from it.
    addFinishedObject(response);
    return true;
}

std::list<Json::Value> VevaDuvorJobSend::getResponseList() const
{
    return responseList;
}

bool VevaDuvorJobSend::getFileSize(const Json::Value& reply, int64_t& size) const
{
    // An object name that was never recorded, or a reply without "object", finds nothing unless a
    // file had the empty name.
    const auto it = fileSizes.find(replyString(reply, "object"));
    if (it == fileSizes.end()) {
        size = -1;
        return false;
    }
    size = it->second;
    return true;
}

bool VevaDuvorJobSend::getFileLocalAbsPath(const Json::Value& reply, std::string& path) const
{
    const auto it = localPaths.find(replyString(reply, "object"));
    if (it == localPaths.end()) {
        return false;
    }
    path = it->second;
    return true;
}

bool VevaDuvorJobSend::getReAuth() const
{
    return reAuth;
}

void VevaDuvorJobSend::setReAuth(bool value)
{
    reAuth = value;
}

}  // namespace Backup
}  // namespace OVRE
