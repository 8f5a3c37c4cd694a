#pragma once
// The parent's end of one storage helper process and the one message protocol
// over it. Wire format (an AF_UNIX stream socket; the helper's standard input
// and output are its end):
//
//   offset  width  meaning
//   0       4      length n of the text, unsigned, host byte order
//   4       n      the text: compact JSON of one object per request or reply
//
// The helper's first message is the bare text "start" (not JSON); the derived
// client's connect reads it with readString. Replies carry "error_code" and
// "error_message" on failure; what counts as success and what a cancelled
// reply looks like is the derived client's.
//
// A cancel predicate is asked around every read and write. A cancel raises
// SIGTERM in the process; while an exchange runs SA_RESTART is off for SIGTERM,
// so a blocked read or write returns and the predicate ends the exchange.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <json/json.h>

#include "base/error_code.h"
#include "base/proc/subprocess.h"

namespace OVRE {
namespace Backup {

class AgentClient {
public:
    using RetryHook = std::function<bool(const Json::Value&)>;
    using CancelHook = std::function<bool()>;

    AgentClient();
    // Slots 0 and 1: closes the pipe and reaps the helper.
    virtual ~AgentClient();
    AgentClient(const AgentClient&) = delete;
    AgentClient& operator=(const AgentClient&) = delete;

    // Slot 2: the pause before resend n: the base for 0, base + 2^(n-1) for 1
    // to 8, base + 256 from 9 on.
    virtual unsigned getRetrySleepSec(unsigned n);
    // 3
    virtual unsigned getMaxRetryTimes() const;
    // 4, 5
    virtual bool isSuccessResponse(const Json::Value& reply) const = 0;
    virtual bool fillCanceledResponse(Json::Value& reply) const = 0;

    // Closes the pipe and collects the helper; always true.
    bool close();
    // Closes our end only: the helper sees end-of-file and ends, and close()
    // (or the destructor) collects it. A pool hangs up on all its helpers
    // before it collects them, so that they end side by side.
    void hangUp();
    bool isConnected() const;
    // Our end's descriptor when connected, else -1.
    int getFileDescriptor();
    bool setRetryPolicy(unsigned maxRetry, unsigned sleepBaseSec, RetryHook hook);
    bool setCancelHook(CancelHook hook);
    // True (after ending the helper) when the predicate asks for a cancel.
    bool checkCancelAndClose();

    bool writeString(const std::string& text);
    bool readString(std::string& text);
    // One request without waiting for its reply.
    bool sendRequest(const Json::Value& request, Json::Value& reply);
    // One reply: true for a success; otherwise needRetry is the retry hook's word.
    bool readResponse(Json::Value& reply, bool& needRetry);
    // Request and reply, resent up to getMaxRetryTimes() times while the retry
    // hook accepts the failed reply.
    bool send(const Json::Value& request, Json::Value& reply);
    // The request made of text pairs key, value, ..., ended by a null key.
    bool send(Json::Value* reply, ...);

    static bool copyPartToFile(FILE* from, const std::string& path, long long size, std::function<bool()> cancel,
                               ErrorCode& err);
    static bool appendFileToFp(const std::string& path, FILE* to, std::function<bool()> cancel, ErrorCode& err);
    // "<package>/<version> (<machine>; <system> <release> <version>)", or empty.
    static std::string getOvreUserAgent();

protected:
    // A derived connect stores the started helper in pipe and pid.
    PipeFile* pipe = nullptr;
    int pid = -1;
    unsigned maxRetryTimes = 10;
    unsigned retrySleepBase = 5;
    RetryHook retryHook;
    CancelHook cancelHook;

private:
    bool isCancelled() const;
    void cancelShutdown();
    bool writeFully(const char* data, size_t size);
    bool readLength(uint32_t& length);
    bool readBody(std::string& text, uint32_t length);
    bool writeRequest(const Json::Value& request, Json::Value& reply);
    bool readReply(Json::Value& reply);
};

// The failed reply's "error_code" (-1 when absent) and "error_message" (empty
// when absent), for log lines; a reply of another shape reads as absent.
int agentReplyErrorCode(const Json::Value& reply);
std::string agentReplyErrorMessage(const Json::Value& reply);

}  // namespace Backup
}  // namespace OVRE
