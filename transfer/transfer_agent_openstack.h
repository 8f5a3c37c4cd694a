#pragma once
// The agent for an OpenStack-style object store whose requests go through
// storage helpers. What it holds for every derived agent: the settings read at
// construction, the pre-authentication state handed to helpers started later,
// the rule that names objects below the target, and the authentication cache
// (which keeps nothing). The cloud agent replaces its pool and client start.
//
// Every operation follows the same road: check the container and connect the
// clients it needs (checkContainerAndClients), arm the auth-info refresh, send,
// and map a failed reply through convertTransferResponse. The operations reach
// the container, the clients and the error mapping only through the virtual
// accessors below, so that the cloud agent's forms take effect.

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "backup/agent_client.h"
#include "backup/agent_client_job.h"
#include "backup/file_info.h"
#include "backup/transfer_agent.h"
#include "transfer/helper_clients.h"

namespace OVRE {
namespace Backup {

class OpenStackJobRecv;
class OpenStackJobStatRecv;

// Objects above this size are stored as segmented large objects and fetched
// in ranges of this size.
constexpr long long kOpenStackSegmentSize = 104857600;

class TransferAgentOpenStack : public TransferAgent {
public:
    explicit TransferAgentOpenStack(const Repository& repo);
    ~TransferAgentOpenStack() override;

    // A container and the connection settings; else ERR_INVALID_PARAM.
    bool isValid() const override;
    // "trans_client_num" resizes the pool; 0 or absent keeps it.
    bool setTransferOption(const Task& task) override;
    // Gives the predicate to every client of the pool's first client-number entries.
    bool setCancelHook(std::function<bool()> hook) override;

    // --- Reading: downloads (openstack_download.cpp), stat and existence
    // (openstack_stat.cpp), listing (openstack_list.cpp).
    using TransferAgent::recvFile;
    bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress,
                  FileInfo& info) override;
    bool recvFileList(const std::list<std::pair<std::string, std::string>>& pairs, ProgressCallback progress,
                      std::list<FileInfo>& infos) override;
    bool recv_file_list(const std::list<std::pair<std::string, std::string>>& pairs, ProgressCallback progress,
                        std::list<FileInfo>& infos);
    // One object above the segment size, range by range into a merge file.
    bool recv_file_large(const std::string& remote, const std::string& local, long long size,
                         ProgressCallback progress, bool& sizeMismatch);

    bool isExist(const std::string& remote) override;
    bool isFileExist(const std::string& remote) override;
    bool stat(const std::string& remote, FileInfo& info) override;
    bool remote_stat(const std::string& path, FileInfo& info, bool noFallback);
    // True when nothing lies at path but its parent lists it as a folder.
    bool remote_stat_fallback_dir(const std::string& path, ErrorCode code, bool noFallback);
    // Regular objects only; infos in the order of paths.
    bool remote_stat_file_parallel(const std::list<std::string>& paths, std::list<FileInfo>& infos);
    // Waits until the object shows the local file's size.
    bool remote_stat_check_size(const std::string& localPath, const std::string& remotePath, FileInfo& info,
                                long long size);

    using TransferAgent::listDir;
    bool listDir(const std::string& remote, std::list<FileInfo>& entries) override;
    bool listDir(const std::string& remote, std::list<std::string>& names) override;
    bool listDirRecursive(const std::string& remote, std::function<bool(const FileInfo&, void*)> visit,
                          void* data) override;
    // One page appended to entries; marker in and out (empty after the last page).
    bool list_dir_ex(const std::string& path, std::list<FileInfo>& entries, std::string& marker, bool recursive,
                     bool placeholderAsDir);
    // One level, all pages, sorted by name and merged (a file wins over its segment folder).
    bool list_dir(const std::string& path, std::list<FileInfo>& entries, bool wantSize);
    // --- End of reading.

    virtual bool convertTransferResponse(bool ok, const Json::Value& reply, bool logAsError, const char* file,
                                         int line, const char* operation);
    virtual std::string getContainer() const;
    virtual bool checkAndCreateClient(unsigned count);
    virtual bool checkAndCreateClient(const std::shared_ptr<OpenStackClient>& client);
    virtual std::shared_ptr<AgentClient> getClient();
    virtual std::vector<std::shared_ptr<AgentClient>> getClientVec(unsigned count);

    // Makes the helper log in again.
    bool get_auth();

    // "<target id>/<rpath>"; with strip, no "/" at the end.
    std::string getObjectPath(const std::string& rpath, bool stripTrailingSlashes) const;
    // The object name without "<target id>/".
    std::string getRemoteRpath(const std::string& objectName) const;

    // No cache is kept: nothing is ever found, every store is accepted.
    bool find_auth_cache(const std::string& credentialKey, std::string& endpoint, std::string& token) const;
    bool set_auth_cache(const std::string& credentialKey, const std::string& endpoint, const std::string& token);

    unsigned getClientNum() const { return clientNum; }
    unsigned getRetryCount() const { return retryCount; }

    // Size, modification time and checksum of an object reply's "Properties"; always true.
    static bool properties_to_finfo(const Json::Value& reply, FileInfo& info);
    // "Properties"."ContentType" is exactly "application/directory".
    static bool is_placeholder_object(const Json::Value& reply);

protected:
    // The task's "trans_client_num": 0 (keep the pool) when absent, not a
    // number, or negative (which would make a pool of billions of clients).
    static int clientNumOption(const Task& task);

    // Asks client 0 for its endpoint and token and keeps them for helpers
    // started later; a failure changes nothing, the last error included.
    void refreshAuthInfo();

    // The auth-info refresh as a scope-exit step: armed once the clients are
    // up, it runs when the operation returns. Declare it after the operation's
    // OperationTrace so that the refresh runs before the trace line.
    class AuthInfoRefresh {
    public:
        explicit AuthInfoRefresh(TransferAgentOpenStack& agent) : agent_(agent) {}
        ~AuthInfoRefresh()
        {
            if (armed_) {
                agent_.refreshAuthInfo();
            }
        }
        AuthInfoRefresh(const AuthInfoRefresh&) = delete;
        AuthInfoRefresh& operator=(const AuthInfoRefresh&) = delete;
        void arm() { armed_ = true; }

    private:
        TransferAgentOpenStack& agent_;
        bool armed_ = false;
    };

    // How many of the first `wanted` clients a parallel download uses: all of
    // them here; the cloud agent leaves out helpers still starting.
    virtual unsigned clientsAtHand(unsigned wanted);
    // The first step of every operation: a container name and `count`
    // connected clients, else "create client failed" (the error is the client
    // start's, or ERR_INVALID_PARAM for an empty container).
    bool checkContainerAndClients(unsigned count);
    // True, with ERR_CANCEL set, when the cancel predicate asks to stop.
    bool cancelRequested();
    // The dispatcher frees a failed job's client without closing it; a cancel
    // or a broken reply leaves its helper mid-request, so it starts afresh.
    static void closeFailedClient(const std::vector<std::shared_ptr<AgentClient>>& clients,
                                  const std::shared_ptr<AgentClientJob>& failed);
    // After a failed read: a reply that could not be read (garbage, half a
    // message, a closed pipe) or a cancel may leave the helper mid-request,
    // so it starts afresh; after a whole failed reply it stays.
    static void closeIfMidReply(AgentClient& client, const Json::Value& reply);
    // A parallel stat failed on the object's reply: the error mapped as the
    // stat's, an implicit folder taken for a folder (ERR_NOT_REGULAR). False.
    bool statJobFailed(const std::string& remoteRpath, const Json::Value& reply);
    // The pause of the agent's own retry loops: logs the reply and sleeps
    // client 0's pause for retry `count`.
    void sleepBeforeRetry(unsigned count, const Json::Value& reply);

    std::string credentialKey;
    std::string preAuthEndpoint;
    std::string preAuthToken;
    unsigned clientNum = 2;
    unsigned retryCount = 10;
    std::vector<std::shared_ptr<OpenStackClient>> openstackClients;

private:
    // Steps of the downloads (openstack_download.cpp).
    struct LargeRecv;
    struct LargeDownload;
    // Queues the range jobs of a large object of a list download.
    bool queueParts(const OpenStackJobStatRecv& object, const ProgressCallback& progress,
                    std::list<std::shared_ptr<AgentClientJob>>& jobs, std::list<LargeDownload>& large);
    // Its parts joined into the destination.
    bool joinParts(LargeDownload& download);
    bool runRecvJobs(const std::vector<std::shared_ptr<AgentClient>>& clients,
                     std::list<std::shared_ptr<AgentClientJob>>& jobs);
    // The error of a list download's failed job, mapped and logged; false.
    bool recvJobFailed(const std::shared_ptr<AgentClientJob>& failed);
    bool downloadFailed(const OpenStackJobRecv& job);
    bool recvPart(const LargeRecv& state, long long start, long long end);
    bool appendPart(const LargeRecv& state, FILE* out, long long start, long long end);

public:
    // Uploads, removal, folders, regions and containers.
    using TransferAgent::sendFile;
    bool sendFile(const std::string& localPath, const std::string& remotePath, ProgressCallback progress, bool flag,
                  FileInfo& info) override;
    // Up to 100 MiB as one object, above as a segmented large object.
    bool send_file(const std::string& localPath, const std::string& remotePath, ProgressCallback progress,
                   bool flag, FileInfo& info);
    bool removeFile(const std::string& path) override;
    bool removeFileList(const std::list<std::string>& paths) override;
    // With segmentCheck, the segments below names the helper no longer finds go too.
    bool remove_file_list(std::list<std::string> paths, bool segmentCheck);
    bool removeDirRecursive(const std::string& path) override;
    // Folders are implicit: succeeds unless a file holds the name.
    bool createDir(const std::string& path) override;
    using TransferAgent::sendDirRecursive;
    bool sendDirRecursive(const std::string& localDir, const std::string& remoteDir, ProgressCallback progress,
                          const std::map<std::string, std::string>& files, std::list<FileInfo>& results) override;
    virtual bool listRegion(std::list<std::string>& regions);
    virtual bool listContainer(std::list<std::string>& containers);
    virtual bool createContainer(const std::string& name);

private:
    bool sendUntilComplete(const Json::Value& request, long long size, const ProgressCallback& progress,
                           Json::Value& reply, bool& ok);
    bool removeLeftoverSegments(const std::list<std::string>& missingNames, const Json::Value& requestedNames);
    bool listAccountNames(const char* command, const char* key, const char* operation, std::list<std::string>& out);
};

// Listing order: rpaths compared byte by byte as unsigned, a prefix first.
bool sort_compare_string(const FileInfo& a, const FileInfo& b);
// A large object's segment name relative to the object:
// "<time stamp>/<total size above 104857600>/104857600/<index>".
bool is_ovre_segment_format(const std::string& name);

}  // namespace Backup
}  // namespace OVRE
