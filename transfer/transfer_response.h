#pragma once
// Failed helper replies turned into the last error and one log line. The reply
// members read: "success" (bool, absent = false), "error_code" (int, absent =
// -1; an HTTP status of the store or the helper's own -2, -3, -4),
// "error_message" and "error_response" (texts, absent = empty).

#include <string>

#include <json/json.h>

namespace OVRE {
namespace Backup {

// 0 for a successful reply, else its "error_code" (-1 when absent).
int res_err_code(const Json::Value& reply);
// Empty for a successful reply, else its "error_message".
std::string res_err_msg(const Json::Value& reply);

// True when ok; otherwise sets the last error from the reply, logs the caller's
// file, line and operation with the reply, and answers false.
bool openstackConvertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                      int line, const char* operation);
// The same, then the cloud service's own readings of 403, 406 and 591.
bool vevaduvorConvertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                      int line, const char* operation);
// Account and container calls: true for a successful reply; otherwise sets
// the last error (202 and 404 read as container answers) without a log line.
bool openstackConvertTargetResponse(const Json::Value& reply, const char* file, int line, const char* operation);

}  // namespace Backup
}  // namespace OVRE
