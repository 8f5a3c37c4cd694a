// The cloud agent's calls about the service and the account rather than
// objects: each is one request to helper 0. Requests and what a success
// reply must carry:
//
//   call             "fn"               other members (texts unless said)        success reply
//   get_service_info headBackupService  -                                        "service_meta"
//   checkQuota       checkQuota         container, name, sourceSize               -
//   setMeta          setMeta            targetId, meta (JSON)                     -
//   getMeta          getMeta            targetId                                  "meta"
//   getAccountInfo   headBackupAccount  headers (JSON object)                     "account_meta"
//   removeAccount    deleteRobot        robotId                                   -

#include <string>

#include "backup/backup_info_db.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "base/logging.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace OVRE {
namespace Backup {

namespace {

Json::Value requestOf(const char* fn)
{
    Json::Value request(Json::objectValue);
    request["fn"] = fn;
    return request;
}

}  // namespace

// Shared path for the service calls: it needs a container and one helper, keeps an armed
// AuthInfoRefresh for the rest of the call, and checks for cancellation before sending on helper
// 0.
bool TransferAgentVevaDuvor::serviceCall(const char* operation, const Json::Value& request,
                                         const std::function<bool(const Json::Value&)>& onSuccess)
{
    if (!checkContainerAndClients(1)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();
    if (cancelRequested()) {
        return false;
    }
    Json::Value reply;
    const bool ok = getClient()->send(request, reply);
    // Without onSuccess, a successful send answers true through the converter. A failed send
    // always sets the error from the reply and logs it, so onSuccess runs only on a successful
    // send.
    if (!ok || !onSuccess) {
        return convertTransferResponse(ok, reply, true, ovreSourceName(__FILE__), __LINE__, operation);
    }
    // onSuccess decides the result and sets ERR_GENERAL itself when a required member is missing.
    return onSuccess(reply);
}

bool TransferAgentVevaDuvor::getServiceInfo(Json::Value& info)
{
    OperationTrace trace(*this, "getServiceInfo");
    // Only forwards, so one request leaves two trace entries.
    return get_service_info(info);
}

bool TransferAgentVevaDuvor::get_service_info(Json::Value& info)
{
    OperationTrace trace(*this, "get_service_info");
    return serviceCall("get_service_info", requestOf("headBackupService"), [&info](const Json::Value& reply) {
        // The check looks only for the member's presence; whatever kind of value it holds is
        // copied to info.
        if (!reply.isMember("service_meta")) {
            OVRE_LOG_ERR("get service meta failed, no meta to get");
            setError(ERR_GENERAL);
            return false;
        }
        info = reply["service_meta"];
        return true;
    });
}

bool TransferAgentVevaDuvor::checkQuota(const std::string& name, const unsigned long long& size)
{
    OperationTrace trace(*this, "checkQuota", name, std::to_string(size));
    // An empty name is rejected before any helper or container check.
    if (name.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    Json::Value request = requestOf("checkQuota");
    request["container"] = getContainer();
    // The request carries the backup info database path derived from name, not name itself.
    request["name"] = BackupInfoDb::getBkpInfoDbPath(name);
    // The size goes as decimal text: 1048576 is sent as "1048576".
    request["sourceSize"] = std::to_string(size);
    return serviceCall("checkQuota", request, nullptr);
}

bool TransferAgentVevaDuvor::setMeta(const std::string& id, const Json::Value& meta)
{
    OperationTrace trace(*this, "setMeta", id, Json::toString(meta));
    // An empty meta, such as null or an empty object, is rejected like an empty id.
    if (id.empty() || meta.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    Json::Value request = requestOf("setMeta");
    request["targetId"] = id;
    request["meta"] = meta;
    return serviceCall("setMeta", request, nullptr);
}

bool TransferAgentVevaDuvor::getMeta(const std::string& id, Json::Value& meta)
{
    OperationTrace trace(*this, "getMeta", id);
    if (id.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    Json::Value request = requestOf("getMeta");
    request["targetId"] = id;
    return serviceCall("getMeta", request, [&meta](const Json::Value& reply) {
        if (!reply.isMember("meta")) {
            OVRE_LOG_ERR("get meta failed, no meta to get");
            setError(ERR_GENERAL);
            return false;
        }
        meta = reply["meta"];
        return true;
    });
}

bool TransferAgentVevaDuvor::getAccountInfo(const std::map<std::string, std::string>& headers, AccountInfo& info)
{
    OperationTrace trace(*this, "getAccountInfo");
    Json::Value request = requestOf("headBackupAccount");
    Json::Value members(Json::objectValue);
    // Map keys are unique, so each header becomes one member of the request's headers object.
    for (const auto& header : headers) {
        members[header.first] = header.second;
    }
    request["headers"] = members;
    return serviceCall("getAccountInfo", request, [&info](const Json::Value& reply) {
        if (!reply.isMember("account_meta")) {
            OVRE_LOG_ERR("get account meta failed, no meta to get");
            setError(ERR_GENERAL);
            return false;
        }
        const Json::Value& accountMeta = reply["account_meta"];
        // meta is stored first, so a non-object account_meta still answers true with account and
        // quota left as they were.
        info.meta = accountMeta;
        if (!accountMeta.isObject()) {
            return true;
        }
        // A member of another kind keeps what the record had.
        try {
            if (accountMeta.isMember("ovreaccount")) {
                info.account = Json::asString(accountMeta["ovreaccount"]);
            }
            if (accountMeta.isMember("quota")) {
                info.quota = Json::asUInt64(accountMeta["quota"]);
            }
        } catch (const std::exception& e) {
            // Only a warning, and still true; an account read before a failing quota stays set.
            OVRE_LOG_WARN("account meta member unreadable: %s", e.what());
        }
        return true;
    });
}

bool TransferAgentVevaDuvor::removeAccount(const std::string& robotId)
{
    OperationTrace trace(*this, "removeAccount", robotId);
    // An empty robot id is rejected before any helper check.
    if (robotId.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    Json::Value request = requestOf("deleteRobot");
    request["robotId"] = robotId;
    return serviceCall("removeAccount", request, nullptr);
}

}  // namespace Backup
}  // namespace OVRE
