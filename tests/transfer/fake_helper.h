#pragma once
// Drives the scripted fake helper (tests/support/fake_swift_agent.py) from a
// test: writes its script, points FAKE_AGENT_SCRIPT at it for the helpers this
// process starts, and reads back what the helper recorded (argv, environment,
// requests).

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "support/temp_dir.h"

namespace TransferTest {

class FakeHelper {
public:
    explicit FakeHelper(Json::Value script = Json::Value(Json::objectValue))
    {
        script["record"] = recordPath();
        if (!script.isMember("env_prefixes")) {
            Json::Value prefixes(Json::arrayValue);
            for (const char* p : {"VEVADUVOR_", "LANG", "MAX_SEND_SPEED", "OPENSTACK_INSECURE", "OVRE_USER_AGENT",
                                  "SSL_CERT_", "PYTHONHOME"}) {
                prefixes.append(p);
            }
            script["env_prefixes"] = prefixes;
        }
        std::ofstream(scriptPath()) << Json::FastWriter().write(script);
        setenv("FAKE_AGENT_SCRIPT", scriptPath().c_str(), 1);
        // The variables the client may set must not leak in from the test's own environment.
        for (const char* name : {"LANG", "MAX_SEND_SPEED", "OPENSTACK_INSECURE", "PYTHONHOME"}) {
            unsetenv(name);
        }
    }
    ~FakeHelper() { unsetenv("FAKE_AGENT_SCRIPT"); }

    // One record per helper start (argv and env), and one per request.
    std::vector<Json::Value> records() const
    {
        std::vector<Json::Value> out;
        std::ifstream in(recordPath());
        std::string line;
        while (std::getline(in, line)) {
            Json::Value v;
            Json::Reader().parse(line, v);
            out.push_back(v);
        }
        return out;
    }
    std::vector<Json::Value> starts() const { return select("env"); }
    std::vector<Json::Value> requests() const
    {
        std::vector<Json::Value> out;
        for (const Json::Value& r : select("request")) {
            Json::Value v;
            Json::Reader().parse(r["request"].asString(), v);
            out.push_back(v);
        }
        return out;
    }

private:
    std::vector<Json::Value> select(const char* member) const
    {
        std::vector<Json::Value> out;
        for (const Json::Value& r : records()) {
            if (r.isMember(member)) {
                out.push_back(r);
            }
        }
        return out;
    }
    std::string scriptPath() const { return dir_.path() + "/script.json"; }
    std::string recordPath() const { return dir_.path() + "/record.jsonl"; }

    TestSupport::TempDir dir_;
};

}  // namespace TransferTest
