/*
 * Checks how openstackConvertTransferResponse and vevaduvorConvertTransferResponse turn a failed
 * helper reply into the error code and message read back through getError and getErrorMsg, with an
 * empty error path, and at which level each writes its one failure line. Replies come from
 * failed(), and levelOfLine scans a LogTail for the line naming one operation. The status table
 * runs each row twice, with logAsError off and then on. Later tests cover a successful request,
 * replies that claim success or carry no code, and the cloud's readings of 403 and 406 bodies.
 */
#include "transfer/transfer_response.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/error_code.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;

namespace {

// Builds a failure reply with success false and the given error_code. error_message and
// error_response are added only when their argument is non-empty, so a default argument leaves the
// key out of the reply altogether.
Json::Value failed(int code, const std::string& message = "", const std::string& response = "")
{
    Json::Value reply(Json::objectValue);
    reply["success"] = false;
    reply["error_code"] = code;
    if (!message.empty()) {
        reply["error_message"] = message;
    }
    if (!response.empty()) {
        reply["error_response"] = response;
    }
    return reply;
}

// The level of the one line that names this operation.
std::string levelOfLine(const TestSupport::LogTail& log, const std::string& operation)
{
    std::istringstream lines(log.mine());
    std::string line;
    while (std::getline(lines, line)) {
        // The match needs a space before the operation and " failed, " after it, so "op1" does not
        // match the line for "op10" or "op1c". The first matching line decides: "?" if it has
        // neither tag, and "none" if no line names the operation.
        if (line.find(" " + operation + " failed, ") != std::string::npos) {
            if (line.find("[err]") != std::string::npos) {
                return "err";
            }
            if (line.find("[debug]") != std::string::npos) {
                return "debug";
            }
            return "?";
        }
    }
    return "none";
}

// One status row: generic is the code the openstack converter must set and cloud the code the
// vevaduvor converter must set. keepsMessage says whether the cloud side may keep the reply's
// message. The two level fields are the expected cloud log levels.
struct StatusCase {
    int status;
    ErrorCode generic;
    ErrorCode cloud;
    bool keepsMessage;
    const char* levelPlain;   // logAsError false
    const char* levelLoud;    // logAsError true
};

}  // namespace

TEST(TransferResponse, StatusToCodeWithMessageAndLogLevel)
{
    const StatusCase cases[] = {
        {400, ERR_INVALID_PATH, ERR_INVALID_PATH, false, "debug", "err"},
        {401, ERR_AUTH_EXPIRED, ERR_AUTH_EXPIRED, false, "debug", "err"},
        {403, ERR_TRANSFER_UNKNOWN, ERR_PERMISSION, true, "err", "err"},
        {404, ERR_NOT_EXIST, ERR_NOT_EXIST, false, "debug", "debug"},
        {406, ERR_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN, true, "err", "err"},
        {408, ERR_TIMEOUT, ERR_TIMEOUT, false, "debug", "err"},
        {409, ERR_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN, true, "err", "err"},
        {411, ERR_INVALID_PARAM, ERR_INVALID_PARAM, false, "debug", "err"},
        {413, ERR_TOO_LARGE, ERR_TOO_LARGE, false, "debug", "err"},
        {422, ERR_UNPROCESSABLE, ERR_UNPROCESSABLE, false, "debug", "err"},
        {429, ERR_TOO_MANY_REQUESTS, ERR_TOO_MANY_REQUESTS, false, "debug", "err"},
        {500, ERR_SERVER_ERROR, ERR_SERVER_ERROR, true, "debug", "err"},
        {502, ERR_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN, true, "err", "err"},
        {503, ERR_SERVER_ERROR, ERR_SERVER_ERROR, true, "debug", "err"},
        {507, ERR_QUOTA, ERR_QUOTA, false, "debug", "err"},
        {591, ERR_TRANSFER_UNKNOWN, ERR_SERVER_MAINTENANCE, true, "err", "err"},
        {600, ERR_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN, true, "err", "err"},
        {0, ERR_TRANSFER_UNKNOWN, ERR_TRANSFER_UNKNOWN, true, "err", "err"},
        {-2, ERR_DEST_ERROR, ERR_DEST_ERROR, false, "debug", "err"},
        {-3, ERR_CANCEL, ERR_CANCEL, false, "debug", "err"},
        {-4, ERR_DEST_OFFLINE, ERR_DEST_OFFLINE, false, "debug", "err"},
    };
    // Counts passes so each one logs under its own name (op1, op2, ...), and its checks can only
    // match the line that pass wrote.
    int n = 0;
    for (const StatusCase& c : cases) {
        for (const bool loud : {false, true}) {
            SCOPED_TRACE("status " + std::to_string(c.status) + (loud ? " logAsError" : ""));
            const std::string op = "op" + std::to_string(++n);
            const TestSupport::LogTail log;
            EXPECT_FALSE(openstackConvertTransferResponse(false, failed(c.status, "why"), loud, "caller.cpp", 7,
                                                          op.c_str()));
            EXPECT_EQ(getError(), c.generic);
            // The generic converter keeps the message only for ERR_TRANSFER_UNKNOWN and
            // ERR_SERVER_ERROR. For example, 500 keeps "why" and 404 leaves it empty.
            EXPECT_EQ(getErrorMsg(), c.generic == ERR_TRANSFER_UNKNOWN || c.generic == ERR_SERVER_ERROR ? "why" : "");
            EXPECT_EQ(getErrorPath(), "");
            // The generic line is err unless the code is ERR_NOT_EXIST. Otherwise it is err when
            // logAsError is set or the code is unknown. For example, 404 is debug even when loud,
            // 403 plain is err because it maps to unknown, and 400 plain is debug.
            const bool genericLoud = c.generic != ERR_NOT_EXIST && (loud || c.generic == ERR_TRANSFER_UNKNOWN);
            EXPECT_EQ(levelOfLine(log, op), genericLoud ? "err" : "debug");
            // The line carries the caller's file and line, the operation and the reply written as
            // JSON starting with its error_code.
            EXPECT_TRUE(log.has("caller.cpp:7 " + op + " failed, {\"error_code\":" + std::to_string(c.status)));

            const std::string cloudOp = op + "c";
            const TestSupport::LogTail cloudLog;
            EXPECT_FALSE(vevaduvorConvertTransferResponse(false, failed(c.status, "why"), loud, "caller.cpp", 9,
                                                          cloudOp.c_str()));
            EXPECT_EQ(getError(), c.cloud);
            // A row with keepsMessage still loses its message when the cloud refines the code to
            // ERR_PERMISSION or ERR_SERVER_MAINTENANCE. So 406 keeps "why", but 403 and 591 end
            // with "".
            EXPECT_EQ(getErrorMsg(), c.keepsMessage && c.cloud != ERR_PERMISSION && c.cloud != ERR_SERVER_MAINTENANCE
                                         ? "why"
                                         : "");
            // The line is the generic one, written before the cloud's refinement.
            EXPECT_EQ(levelOfLine(cloudLog, cloudOp), loud ? c.levelLoud : c.levelPlain);
        }
    }
}

TEST(TransferResponse, SuccessAndOddReplies)
{
    // Presets an error, message and path, so the checks below can show that a successful request
    // changes none of them.
    setError(ERR_QUOTA, "kept", "kept/path");
    const TestSupport::LogTail log;
    // ok wins over what the reply says: nothing set, nothing logged.
    EXPECT_TRUE(openstackConvertTransferResponse(true, failed(500), true, "c.cpp", 1, "okOp"));
    EXPECT_TRUE(vevaduvorConvertTransferResponse(true, failed(500), true, "c.cpp", 1, "okOp"));
    EXPECT_EQ(getError(), ERR_QUOTA);
    EXPECT_EQ(getErrorMsg(), "kept");
    EXPECT_FALSE(log.has("okOp"));

    // A failed request whose reply says success reads as code 0.
    Json::Value says(Json::objectValue);
    says["success"] = true;
    says["error_code"] = 404;
    says["error_message"] = "ignored";
    // ok is false but the reply claims success, so both the code and the error_message are
    // disregarded.
    EXPECT_FALSE(vevaduvorConvertTransferResponse(false, says, false, "c.cpp", 2, "saysOk"));
    EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
    EXPECT_EQ(getErrorMsg(), "");
    EXPECT_EQ(levelOfLine(log, "saysOk"), "err");

    // No code at all: -1, the message kept.
    Json::Value bare(Json::objectValue);
    bare["error_message"] = "helper said so";
    // A reply without error_code reads as -1, which falls to ERR_TRANSFER_UNKNOWN below, and that
    // code keeps the message.
    EXPECT_EQ(res_err_code(bare), -1);
    EXPECT_FALSE(openstackConvertTransferResponse(false, bare, false, "c.cpp", 3, "bare"));
    EXPECT_EQ(getError(), ERR_TRANSFER_UNKNOWN);
    EXPECT_EQ(getErrorMsg(), "helper said so");

    // Garbage where an object should be reads as an empty failure.
    EXPECT_EQ(res_err_code(Json::Value("garbage")), -1);
    EXPECT_EQ(res_err_msg(Json::Value("garbage")), "");
    // A reply marked successful yields no message even though it carries error_message.
    EXPECT_EQ(res_err_msg(says), "");
}

TEST(TransferResponse, CloudReadingsOf403And406)
{
    // The marker the cloud converter looks for inside the message to set ERR_TIME_SKEWED.
    const std::string skew = "Permission Denied: RequestTimeTooSkewedException";
    struct Case {
        int status;
        std::string message;
        std::string response;
        ErrorCode expected;
    } cases[] = {
        {403, "x " + skew + " y", "Program expired", ERR_TIME_SKEWED},  // the message is read first
        {403, "", "your Program expired today", ERR_NO_SUBSCRIPTION},
        {403, "Program expired", "", ERR_PERMISSION},  // only the response body counts for this one
        {403, "", "", ERR_PERMISSION},
        {406, "", "User agent version too old.", ERR_VERSION_OLD},
        {406, "m", "User agent version too old.\n", ERR_TRANSFER_UNKNOWN},
        {406, "m", "", ERR_TRANSFER_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " [" + c.message + "] [" + c.response + "]");
        EXPECT_FALSE(vevaduvorConvertTransferResponse(false, failed(c.status, c.message, c.response), false, "c.cpp",
                                                      1, "refine"));
        EXPECT_EQ(getError(), c.expected);
        // Only the ERR_TRANSFER_UNKNOWN fallback keeps the message; every refined code clears it.
        // The 406 response needs an exact match, so the copy with a trailing newline falls back to
        // unknown and keeps "m".
        EXPECT_EQ(getErrorMsg(), c.expected == ERR_TRANSFER_UNKNOWN ? c.message : "");
    }
}
