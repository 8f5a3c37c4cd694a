/*
 * Turns a failed helper reply into the agent's last error and, for transfers, one log line.
 * replySucceeded and replyText read the reply leniently, and res_err_code and res_err_msg give 0
 * and empty text for a successful reply. mapStatus maps the store's HTTP statuses and the helper's
 * negative codes to an ErrorCode; keepMessage decides whether the reply's error_message goes into
 * the error. The cloud converter runs the plain transfer converter first and then overrides three
 * statuses. The target converter uses mapTargetStatus and logs nothing.
 */
#include "transfer/transfer_response.h"

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

bool replySucceeded(const Json::Value& reply)
{
    // Success needs the member present and true, so a non-object reply such as null counts as a
    // failure.
    return reply.isObject() && reply.isMember("success") && Json::asBool(reply["success"]);
}

std::string replyText(const Json::Value& reply, const char* name)
{
    if (!reply.isObject() || !reply.isMember(name)) {
        return std::string();
    }
    // A value Json::asString cannot convert throws; catching it makes a mistyped member read the
    // same as an absent one.
    try {
        return Json::asString(reply[name]);
    } catch (const std::exception&) {
        return std::string();
    }
}

// keepMessage is true only for 500, 503 and unlisted codes, where the reply's own text is the only
// explanation.
struct MappedError {
    ErrorCode code;
    bool keepMessage;
};

MappedError mapStatus(int code)
{
    switch (code) {
    case 400: return {ERR_INVALID_PATH, false};
    case 401: return {ERR_AUTH_EXPIRED, false};
    case 404: return {ERR_NOT_EXIST, false};
    case 408: return {ERR_TIMEOUT, false};
    case 411: return {ERR_INVALID_PARAM, false};
    case 413: return {ERR_TOO_LARGE, false};
    case 422: return {ERR_UNPROCESSABLE, false};
    case 429: return {ERR_TOO_MANY_REQUESTS, false};
    case 500:
    case 503: return {ERR_SERVER_ERROR, true};
    case 507: return {ERR_QUOTA, false};
    case -4: return {ERR_DEST_OFFLINE, false};
    case -3: return {ERR_CANCEL, false};
    case -2: return {ERR_DEST_ERROR, false};
    // Any other code lands here, including -1 for an absent error_code and 403, which the cloud
    // converter later replaces.
    default: return {ERR_TRANSFER_UNKNOWN, true};
    }
}

// Account and container calls read a few statuses their own way.
MappedError mapTargetStatus(int code)
{
    // 411, 413 and 422 lose their transfer meanings here; any other code, such as 401, takes the
    // mapStatus result.
    switch (code) {
    case 202: return {ERR_CONTAINER_ACCEPTED, false};
    case 404: return {ERR_REPO_NOT_EXIST, false};
    case 411:
    case 413:
    case 422: return {ERR_TRANSFER_UNKNOWN, true};
    default: return mapStatus(code);
    }
}

}  // namespace

int res_err_code(const Json::Value& reply)
{
    // Success wins over error_code: a reply with success true and error_code 500 gives 0.
    if (replySucceeded(reply)) {
        return 0;
    }
    if (!reply.isObject() || !reply.isMember("error_code")) {
        return -1;
    }
    // A non-integer error_code reads as -1, the same as an absent one.
    try {
        return Json::asInt(reply["error_code"]);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string res_err_msg(const Json::Value& reply)
{
    return replySucceeded(reply) ? std::string() : replyText(reply, "error_message");
}

bool openstackConvertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                      int line, const char* operation)
{
    if (ok) {
        return true;
    }
    const int code = res_err_code(reply);
    const MappedError mapped = mapStatus(code);
    setError(mapped.code, mapped.keepMessage ? res_err_msg(reply) : std::string(), std::string());

    // A missing object is an answer callers expect often, never worth an error line.
    const bool asError = mapped.code != ERR_NOT_EXIST && (logAsError || mapped.code == ERR_TRANSFER_UNKNOWN);
    // Log level, traced: 404 with logAsError true logs at debug; code -1 with logAsError false
    // logs as an error, because it maps to ERR_TRANSFER_UNKNOWN.
    const std::string text = Json::toString(reply);
    if (asError) {
        OVRE_LOG_ERR("%s:%d %s failed, %s", file, line, operation, text.c_str());
    } else {
        OVRE_LOG_DEBUG("%s:%d %s failed, %s", file, line, operation, text.c_str());
    }
    return false;
}

bool vevaduvorConvertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                      int line, const char* operation)
{
    // On failure the error is already set and logged here, so the code below only replaces the
    // error for 403, 406 and 591.
    if (openstackConvertTransferResponse(ok, reply, logAsError, file, line, operation)) {
        return true;
    }
    const int code = res_err_code(reply);
    const std::string message = res_err_msg(reply);
    const std::string response = replySucceeded(reply) ? std::string() : replyText(reply, "error_response");
    if (code == 403) {
        if (message.find("Permission Denied: RequestTimeTooSkewedException") != std::string::npos) {
            setError(ERR_TIME_SKEWED);
        } else if (response.find("Program expired") != std::string::npos) {
            setError(ERR_NO_SUBSCRIPTION);
        } else {
            setError(ERR_PERMISSION);
        }
    } else if (code == 406) {
        // Only this exact text becomes ERR_VERSION_OLD; any other 406 keeps the
        // ERR_TRANSFER_UNKNOWN set above.
        if (response == "User agent version too old.") {
            setError(ERR_VERSION_OLD);
        }
    } else if (code == 591) {
        setError(ERR_SERVER_MAINTENANCE);
    }
    return false;
}

// The outcome comes from the reply alone, with no ok flag; file, line and operation are accepted
// but never used.
bool openstackConvertTargetResponse(const Json::Value& reply, const char* /*file*/, int /*line*/,
                                    const char* /*operation*/)
{
    if (replySucceeded(reply)) {
        return true;
    }
    const MappedError mapped = mapTargetStatus(res_err_code(reply));
    setError(mapped.code, mapped.keepMessage ? res_err_msg(reply) : std::string(), std::string());
    return false;
}

}  // namespace Backup
}  // namespace OVRE
