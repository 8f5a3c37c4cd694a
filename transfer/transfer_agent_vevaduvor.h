#pragma once
// The agent of the cloud object storage: the generic agent with its own pool
// of cloud helper clients, a fixed container, connection settings from the
// repository's options and the service's own error readings. Helpers start on
// first use; the cached pre-authentication reaches every helper started later.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backup/agent_client_dispatcher.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Backup {

// What a helper needs to reach the store, from the repository's options.
struct RemoteConnect {
    std::string accessKey;
    std::string secretKey;
    std::string tenantId;
    std::string authUrl;
    bool insecure = false;
};

// False when an option is missing, or the region is no single host-name label.
bool getRemoteConnect(const Repository& repo, RemoteConnect& out);

class VevaDuvorJobSend;

class TransferAgentVevaDuvor : public TransferAgentOpenStack {
public:
    explicit TransferAgentVevaDuvor(const Repository& repo);
    ~TransferAgentVevaDuvor() override;

    bool isValid() const override;
    bool setTransferOption(const Task& task) override;

    bool convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file, int line,
                                 const char* operation) override;
    std::string getContainer() const override;
    using TransferAgentOpenStack::checkAndCreateClient;
    bool checkAndCreateClient(unsigned count) override;
    std::shared_ptr<AgentClient> getClient() override;
    std::vector<std::shared_ptr<AgentClient>> getClientVec(unsigned count) override;

    virtual bool checkAndCreateClient(const std::shared_ptr<VevaDuvorClient>& client, uint64_t speed);
    // Starts the helpers of the first `count` pool clients (at most the client
    // number) that have none, without waiting for them: checkAndCreateClient
    // awaits them.
    void launchClients(unsigned count);
    virtual bool getClientVecExtra(unsigned count, std::vector<std::shared_ptr<AgentClient>>& out);
    virtual bool resizeClientVec(unsigned count);

    uint64_t getSpeedLimit() const { return speedLimit; }
    size_t getPoolSize() const { return clients.size(); }

protected:
    // Helpers started ahead and not up yet are not waited for: a parallel
    // download goes to the ones up before the first one still starting, and to
    // the first at least.
    unsigned clientsAtHand(unsigned wanted) override;
    // A client's helper started with the pool's settings, not yet awaited.
    bool launchClient(const std::shared_ptr<VevaDuvorClient>& client, uint64_t speed);

    std::vector<std::shared_ptr<VevaDuvorClient>> clients;
    uint64_t speedLimit = 0;
    AgentClientDispatcher dispatcher;

    // Uploads (one object, batches and large objects, asynchronous) and the
    // service, quota, metadata and account calls.
public:
    using TransferAgentOpenStack::sendFile;
    bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress, bool flag,
                  FileInfo& info) override;
    bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress, bool flag,
                  FileInfo& info, const std::map<std::string, std::string>& headers) override;
    bool send_file(const std::string& local, const std::string& remote, ProgressCallback progress, bool flag,
                   FileInfo& info, const std::map<std::string, std::string>& headers);
    // The record of one stored object from its upload reply; relative to remoteBase.
    bool get_finfo_from_send_response(const Json::Value& reply, const std::string& remoteBase, int64_t size,
                                      const std::string& localAbsPath, FileInfo& info);

    using TransferAgentOpenStack::sendDirRecursive;
    bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                          const std::map<std::string, std::string>& files, std::list<FileInfo>& sent) override;
    bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                          const std::map<std::string, std::string>& files, std::list<FileInfo>& sent,
                          const SendExtraSetting& setting) override;
    // One "putLargeOrObjects" request for the files (local path -> remote path).
    bool send_large_or_files(const std::string& localBase, const std::string& remoteBase, ProgressCallback progress,
                             const std::map<std::string, std::string>& files, std::list<FileInfo>& sent,
                             const SendExtraSetting& setting);

    bool sendFileAsyncStart(unsigned int count, std::list<int>& fds) override;
    bool sendFileAsync(const std::string& local, const std::string& remote, ProgressCallback progress, bool flag,
                       int& fd) override;
    bool sendFileAsyncCB(int fd, bool& done, FileInfo& info) override;
    bool sendFileAsyncFinish() override;
    bool getFileAsyncStatus(bool& hasFree, bool& hasUsed) override;

    bool getAccountInfo(const std::map<std::string, std::string>& headers, AccountInfo& info) override;
    bool getServiceInfo(Json::Value& info) override;
    bool get_service_info(Json::Value& info);
    bool checkQuota(const std::string& name, const unsigned long long& size) override;
    bool setMeta(const std::string& id, const Json::Value& meta) override;
    bool getMeta(const std::string& id, Json::Value& meta) override;
    bool removeAccount(const std::string& robotId) override;

private:
    // lstat of a local file to upload: a regular file, and no cancel asked.
    bool checkLocalFile(const std::string& path, bool logNotRegular, int64_t& size);
    bool runPutObject(const Json::Value& request, int64_t size, const ProgressCallback& progress, FileInfo& info);
    bool sendLargeFile(const std::string& absLocal, const std::string& remote, const std::string& local,
                       const ProgressCallback& progress, FileInfo& info);
    bool runSendJob(const std::shared_ptr<VevaDuvorJobSend>& job, const std::string& localBase,
                    const std::string& remoteBase, const std::string& filesText);
    bool collectSendRecords(const VevaDuvorJobSend& job, const std::string& remoteBase, std::list<FileInfo>& sent);
    // Builds, sends and evaluates one service request; `onSuccess` reads a
    // success reply (empty: the reply's verdict is the answer).
    bool serviceCall(const char* operation, const Json::Value& request,
                     const std::function<bool(const Json::Value&)>& onSuccess);
};

// A cloud agent starts the helpers of its first `count` clients (at most its
// client number) now, without waiting, so that their start overlaps other
// work; other agents start theirs on first use.
void startHelpersAhead(TransferAgent& agent, unsigned count);

}  // namespace Backup
}  // namespace OVRE
