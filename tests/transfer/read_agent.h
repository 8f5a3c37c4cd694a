#pragma once
// The cloud agent as the reading tests drive it: the write operations, which
// other tests cover, answer false; retries pause one second at most.

#include <string>

#include <json/json.h>

#include "transfer/transfer_agent_vevaduvor.h"

namespace TransferTest {

using namespace OVRE::Backup;

class ReadAgent : public TransferAgentVevaDuvor {
public:
    explicit ReadAgent(const Repository& repo) : TransferAgentVevaDuvor(repo) { quickRetries(); }

    bool sendFile(const std::string&, const std::string&, ProgressCallback, bool, FileInfo&) override
    {
        return false;
    }
    bool removeFile(const std::string&) override { return false; }
    bool createDir(const std::string&) override { return false; }
    bool removeDirRecursive(const std::string&) override { return false; }

    std::shared_ptr<VevaDuvorClient> client(size_t i) const { return clients.at(i); }

private:
    // The clients' pause before resend n becomes n's power-of-two part alone.
    void quickRetries()
    {
        for (const std::shared_ptr<VevaDuvorClient>& c : clients) {
            VevaDuvorClient* raw = c.get();
            c->setRetryPolicy(retryCount, 0, [raw](const Json::Value& reply) { return raw->retryHook(reply); });
        }
    }
};

inline Repository readRepo(Json::Value options)
{
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(options));
    if (options.isMember("remote_secret")) {
        repo.setOption("remote_secret", options["remote_secret"].asString(), true);  // kept scrambled
    }
    return repo;
}

inline Json::Value parseJson(const std::string& text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

}  // namespace TransferTest
