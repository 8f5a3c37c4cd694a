#pragma once
// A helper client over tests/backup/helpers/stand_in_agent.py: its connect
// starts the script and reads the first message as the storage clients do, a
// reply succeeds on "success" true, and the pauses before resends are noted
// instead of slept.

#include <map>
#include <string>
#include <vector>

#include <json/json.h>

#include "backup/agent_client.h"
#include "base/json_util.h"

class StandInClient : public OVRE::Backup::AgentClient {
public:
    StandInClient() { setRetryPolicy(10, 5, nullptr); }

    bool isSuccessResponse(const Json::Value& reply) const override
    {
        return reply.isObject() && Json::asBool(reply["success"]);
    }
    bool fillCanceledResponse(Json::Value& reply) const override
    {
        reply = Json::Value(Json::objectValue);
        reply["success"] = false;
        reply["error_message"] = "user canceled";
        reply["error_code"] = -3;
        return true;
    }
    unsigned getRetrySleepSec(unsigned n) override
    {
        pauses.push_back(n);
        return 0;
    }

    // The script with `options`; false unless its first message is "start".
    bool connect(const std::vector<std::string>& options = {}, const std::map<std::string, std::string>& env = {},
                 const std::string& program = kPython)
    {
        close();
        OVRE::Backup::SubProcess proc(std::vector<std::string>{program, kScript});
        for (const std::string& option : options) {
            proc.addArg(option);
        }
        for (const auto& var : env) {
            proc.setEnv(var.first, var.second);
        }
        pid = proc.callPipeOpen(&pipe);
        std::string hello;
        if (pid < 0 || !readString(hello) || hello != "start") {
            proc.printEnv();
            close();
            return false;
        }
        return true;
    }

    int helperPid() const { return pid; }
    unsigned retries() const { return getMaxRetryTimes(); }

    std::vector<unsigned> pauses;

    static constexpr const char* kPython = OVRE_TEST_PYTHON;
    static constexpr const char* kScript = OVRE_TEST_AGENT_SCRIPT;
};

// {"fn": fn} plus the given members.
inline Json::Value agentRequest(const std::string& fn, const Json::Value& extra = Json::Value(Json::objectValue))
{
    Json::Value request = extra;
    request["fn"] = fn;
    return request;
}
