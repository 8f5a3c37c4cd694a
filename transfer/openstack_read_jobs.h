#pragma once
// The helper jobs of the agent's parallel reads, run by the dispatcher of
// backup/agent_client_dispatcher.h: one object stat, one object download.

#include <functional>
#include <string>

#include <json/json.h>

#include <memory>

#include "backup/agent_client_job.h"
#include "backup/file_info.h"
#include "backup/repository.h"
#include "base/error_code.h"

namespace OVRE {
namespace Backup {

// The "headObject" request of an object.
Json::Value headObjectRequest(const std::string& container, const std::string& objectName);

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
    // Only bytes first to last (inclusive) of the object, whose count is the
    // expected size: one part of a large object.
    void setRange(long long first, long long last);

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
    long long rangeFirst_ = -1;
    long long rangeLast_ = -1;
    long long reported_ = 0;
    std::function<bool(long long)> progress_;
    bool errorResponse_ = false;
    ErrorCode jobError_ = ERR_NONE;
};

// One object of a list download, stat and download on the same helper: the
// "headObject" first (the base job's reply, resends and limit), then, for an
// object of a size a job fetches whole, its "getObject" (OpenStackJobRecv). An
// empty object becomes an empty file at once; a larger one is handed to
// `onLarge`, which queues its parts. The download of each object starts as
// soon as its own stat is in, not once the whole list's are.
class OpenStackJobStatRecv : public AgentClientJob {
public:
    using LargeHandler = std::function<bool(const OpenStackJobStatRecv& job)>;

    OpenStackJobStatRecv(const Repository& repo, const std::string& container, const std::string& remoteRpath,
                         const std::string& objectName, const std::string& localPath,
                         std::function<bool(long long)> progress, LargeHandler onLarge);
    ~OpenStackJobStatRecv() override;
    OpenStackJobStatRecv(const OpenStackJobStatRecv&) = delete;
    OpenStackJobStatRecv& operator=(const OpenStackJobStatRecv&) = delete;

    bool checkProgress(bool& done) override;

    const std::string& getRemoteRpath() const { return remoteRpath_; }
    const std::string& getObjectName() const { return objectName_; }
    const std::string& getLocalPath() const { return localPath_; }
    // The stat is in (a failure before it is the stat's).
    bool statDone() const { return statDone_; }
    // The object is a placeholder of a folder: the job failed on it.
    bool placeholder() const { return placeholder_; }
    // The stat's record, the relative path the remote path.
    const FileInfo& getStat() const { return stat_; }
    // Above the segment size: left for the agent.
    bool isLarge() const { return large_; }
    // The download stage, once the stat is in and it started; else null.
    const OpenStackJobRecv* download() const { return download_.get(); }
    // A failure of the job's own before any download (the empty file).
    ErrorCode getJobError() const { return jobError_; }

private:
    bool afterStat(bool& done);

    Repository repository_;
    std::string container_;
    std::string remoteRpath_;
    std::string objectName_;
    std::string localPath_;
    std::function<bool(long long)> progress_;
    LargeHandler onLarge_;
    std::unique_ptr<OpenStackJobRecv> download_;
    FileInfo stat_;
    bool statDone_ = false;
    bool placeholder_ = false;
    bool large_ = false;
    ErrorCode jobError_ = ERR_NONE;
};

}  // namespace Backup
}  // namespace OVRE
