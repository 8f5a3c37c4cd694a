#pragma once
// The helper jobs of the agent's parallel reads, run by the dispatcher of
// backup/agent_client_dispatcher.h: one object stat, one object download.

#include <functional>
#include <string>

#include <json/json.h>

#include "backup/agent_client_job.h"
#include "backup/repository.h"
#include "base/error_code.h"

namespace OVRE {
namespace Backup {

// One "headObject"; the base job writes it, reads the reply and resends a
// retryable failure up to the client's limit.
class OpenStackJobStat : public AgentClientJob {
public:
    OpenStackJobStat(const Json::Value& request, const std::string& remoteRpath);
    ~OpenStackJobStat() override;
    std::string getRemoteRpath() const;

private:
    std::string remoteRpath_;
};

// One "getObject" into a temporary file beside the destination, renamed onto
// it once its size is the object's. The temporary is deleted unless renamed.
class OpenStackJobRecv : public AgentClientJob {
public:
    OpenStackJobRecv(const Repository& repo, const std::string& container, const std::string& objectName,
                     const std::string& localPath, long long expectedSize, std::function<bool(long long)> progress);
    ~OpenStackJobRecv() override;
    OpenStackJobRecv(const OpenStackJobRecv&) = delete;
    OpenStackJobRecv& operator=(const OpenStackJobRecv&) = delete;

    bool startJob() override;
    bool checkProgress(bool& done) override;

    virtual std::string getLocalPath() const;
    virtual std::string getRemotePath() const;
    // The job ended on the helper's failed reply (getResponse()).
    virtual bool isErrorResponse() const;
    // A failure of the job's own (temporary, size, rename); ERR_NONE when none.
    virtual ErrorCode getJobError() const;

private:
    bool onComplete(bool& done, bool& retry);
    bool resend();
    void removeTemp();

    Repository repository_;
    std::string container_;
    std::string objectName_;
    std::string localPath_;
    std::string tempPath_;
    long long expectedSize_;
    long long reported_ = 0;
    std::function<bool(long long)> progress_;
    bool errorResponse_ = false;
    ErrorCode jobError_ = ERR_NONE;
};

}  // namespace Backup
}  // namespace OVRE
