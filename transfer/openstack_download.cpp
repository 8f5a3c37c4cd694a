// Downloads of objects into local files. The helper's "getObject" writes the
// object, or the byte range RangeStart..RangeEnd (inclusive, decimal text), to
// "fileOutput", a temporary file beside the destination; the replies carry
// "downloaded" (bytes so far) until one says "complete". A destination takes
// its name only by a rename, once the temporary holds the object's size.
// A helper that cannot write the file says so with "local_errno", so that a
// full disk is reported as our side's failure.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "backup/agent_client_dispatcher.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "transfer/openstack_log.h"
#include "transfer/openstack_read_jobs.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

bool replyComplete(const Json::Value& reply)
{
    // A reply without "complete" counts as the last one; only an explicit false keeps the reading
    // going.
    return !reply.isMember("complete") || Json::asBool(reply["complete"]);
}

long long replyCount(const Json::Value& reply, const char* key)
{
    // A missing value, or one that fails to convert, reads as 0, so a reply without "downloaded"
    // reports nothing.
    if (!reply.isMember(key)) {
        return 0;
    }
    try {
        return Json::asInt64(reply[key]);
    } catch (const std::exception&) {
        return 0;
    }
}

// Passes the bytes beyond `reported` to progress and records them.
void reportUpTo(const std::function<bool(long long)>& progress, long long count, long long& reported)
{
    // Progress receives deltas, not totals. Example: reported 100 and count 250 call progress(150)
    // and set reported to 250. A smaller count after a resend reports nothing until it passes the
    // old mark, and progress's return value is ignored.
    if (count > reported) {
        if (progress) {
            progress(count - reported);
        }
        reported = count;
    }
}

// A helper that could not write our file names the errno: the failure is
// ours (a full disk, a folder gone), never the store's.
void mapLocalFailure(const Json::Value& reply, const std::string& localPath)
{
    // A missing or zero local_errno leaves the error set earlier untouched. Otherwise the errno
    // replaces it, with the helper's message and the local path attached.
    const int err = static_cast<int>(replyCount(reply, "local_errno"));
    if (err > 0) {
        setError(getErrorCodeByLibcFileIo(err, true), res_err_msg(reply), localPath);
    }
}

Json::Value getObjectRequest(const std::string& container, const std::string& name, const std::string& output)
{
    Json::Value request(Json::objectValue);
    request["fn"] = "getObject";
    request["container"] = container;
    request["name"] = name;
    request["fileOutput"] = output;
    return request;
}

// The deleter skips null, so a released or empty FilePtr is not closed twice.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) {
            fclose(f);
        }
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// An empty object: an empty file takes the destination's name.
bool createEmptyFile(const std::string& local)
{
    // The temporary is created beside local and renamed over it, so the destination never exists
    // half-made. errno is read before logging can change it.
    ScopedTempFile temp(local, true);
    if (!temp.isValid() || !temp.rename(local)) {
        const int err = errno;
        OPENSTACK_LOG("rename failed, %m");
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), local);
        return false;
    }
    return true;
}

// Flushed, synced and closed. Data that could not be stored (a full disk) is
// a local failure here, not a wrong size to download again.
bool closeMerged(FilePtr out, const std::string& mergePath, const std::string& local)
{
    // On this early return, out still owns the stream, so its deleter closes the file.
    if (fflush(out.get()) != 0) {
        const int err = errno;
        OPENSTACK_LOG("fflush failed %s, %m", mergePath.c_str());
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), local);
        return false;
    }
    // A failed fdatasync is only logged; the file is still closed and used.
    if (fdatasync(fileno(out.get())) != 0) {
        OPENSTACK_LOG("fdatasync failed %s, %m", mergePath.c_str());
    }
    // The stream is released first so the deleter cannot close it a second time, even when fclose
    // reports an error.
    if (fclose(out.release()) != 0) {
        const int err = errno;
        OPENSTACK_LOG("fclose failed %s, %m", mergePath.c_str());
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), local);
        return false;
    }
    return true;
}

// Closed, checked for the object's size and put in place: the end of a
// large object's download in either form. A wrong size is a failure of its own.
bool placeMerged(FilePtr out, ScopedTempFile& merged, long long size, const std::string& local, bool& sizeMismatch)
{
    // sizeMismatch is cleared first, so it reads false on every failure except a wrong size.
    sizeMismatch = false;
    if (!closeMerged(std::move(out), merged.getPath(), local)) {
        return false;
    }
    struct stat st {};
    if (lstat(merged.getPath().c_str(), &st) != 0) {
        OPENSTACK_LOG("lstat [%s] failed", merged.getPath().c_str());
        setError(ERR_GENERAL);
        return false;
    }
    // The size is checked on the closed file against the size from the object's stat. Example: one
    // range that arrived short makes st_size smaller, so sizeMismatch becomes true and local keeps
    // its old content.
    if (static_cast<long long>(st.st_size) != size) {
        sizeMismatch = true;
        OPENSTACK_LOG("get a bad file %llu != %llu", static_cast<unsigned long long>(st.st_size),
                      static_cast<unsigned long long>(size));
        setError(ERR_GENERAL, std::string(), local);
        return false;
    }
    // The rename comes only after the size check, so an existing destination is replaced only by a
    // file of the right size.
    if (!merged.rename(local)) {
        const int err = errno;
        OPENSTACK_LOG("rename failed, %m");
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), local);
        return false;
    }
    return true;
}

}  // namespace

// A large object of a list download: its ranges fetched by jobs of the
// list's run side by side, each into a part file of its own beside the
// destination, joined in order once all are in.
struct TransferAgentOpenStack::LargeDownload {
    std::string objectName;
    std::string local;  // absolute
    long long size = 0;
    // parts[i] holds the range that starts at i * kOpenStackSegmentSize; the ScopedTempFile owns
    // that part file until the parts are joined.
    std::vector<std::unique_ptr<ScopedTempFile>> parts;
};

// State shared by recvPart and appendPart for one recv_file_large. partPath is reused for every
// range, and mergePath collects the ranges in order.
struct TransferAgentOpenStack::LargeRecv {
    std::string remote;
    std::string local;
    std::string partPath;
    std::string mergePath;
    ProgressCallback progress;
};

// ---------------------------------------------------------------- the job

OpenStackJobRecv::OpenStackJobRecv(const Repository& repo, const std::string& container,
                                   const std::string& objectName, const std::string& localPath,
                                   long long expectedSize, std::function<bool(long long)> progress)
    : repository_(repo),
      container_(container),
      objectName_(objectName),
      localPath_(localPath),
      expectedSize_(expectedSize),
      progress_(std::move(progress))
{
}

OpenStackJobRecv::~OpenStackJobRecv()
{
    // Any temporary left by a failed or unfinished job is removed.
    removeTemp();
}

void OpenStackJobRecv::removeTemp()
{
    if (tempPath_.empty()) {
        return;
    }
    // A failed unlink is only logged; tempPath_ is cleared either way.
    if (::unlink(tempPath_.c_str()) != 0) {
        OPENSTACK_LOG("unlink [%s] failed, %m", tempPath_.c_str());
    }
    tempPath_.clear();
}

bool OpenStackJobRecv::startJob()
{
    // A restarted job first drops the temporary of its previous run.
    removeTemp();
    ScopedTempFile temp(localPath_, true);
    if (!temp.isValid()) {
        const int err = errno;
        jobError_ = getErrorCodeByLibcFileIo(err, true);
        OPENSTACK_LOG("create temp failed, %m [%s]", localPath_.c_str());
        return false;
    }
    // preserve keeps the file after temp goes out of scope; from here on tempPath_ owns it, and
    // removeTemp deletes it.
    tempPath_ = temp.preserve();
    request = getObjectRequest(container_, objectName_, tempPath_);
    // A negative rangeFirst_ asks for the whole object, so setRange must be called before
    // startJob.
    if (rangeFirst_ >= 0) {
        // Both ends are inclusive. Example: first 0 and last 99 ask for 100 bytes, which must
        // equal expectedSize_.
        request["RangeStart"] = std::to_string(rangeFirst_);
        request["RangeEnd"] = std::to_string(rangeLast_);
    }
    return sendRequest();
}

void OpenStackJobRecv::setRange(long long first, long long last)
{
    rangeFirst_ = first;
    rangeLast_ = last;
}

bool OpenStackJobRecv::checkProgress(bool& done)
{
    done = false;
    if (!client) {
        OPENSTACK_LOG("BUG: client is null");
        jobError_ = ERR_GENERAL;
        return false;
    }
    bool needRetry = false;
    if (client->readResponse(response, needRetry)) {
        // A progress reply keeps the job running without a resend.
        if (!replyComplete(response)) {
            reportUpTo(progress_, replyCount(response, "downloaded"), reported_);
            return true;
        }
        bool retry = false;
        if (!onComplete(done, retry)) {
            return false;
        }
        // A wrong size with retries left falls through to resend below.
        if (!retry) {
            return true;
        }
    } else {
        OPENSTACK_LOG("read response failed");
        // A resend happens only when the client flags the failure and retryCount is below the
        // client's maximum. errorResponse_ tells downloadFailed that response holds the helper's
        // failure.
        if (!needRetry || retryCount >= client->getMaxRetryTimes()) {
            errorResponse_ = true;
            return false;
        }
        ++retryCount;
        OPENSTACK_LOG("need retry #%u: %s", retryCount, Json::toString(response).c_str());
    }
    return resend();
}

// The last reply: the temporary must hold the object's size before it takes
// the destination's name; a wrong size asks for the object again.
bool OpenStackJobRecv::onComplete(bool& done, bool& retry)
{
    struct stat st {};
    if (lstat(tempPath_.c_str(), &st) != 0) {
        // A local failure (the part file or its folder gone): named as such.
        const int err = errno;
        OPENSTACK_LOG("lstat [%s] failed, %m", tempPath_.c_str());
        jobError_ = getErrorCodeByLibcStat(err, true);
        return false;
    }
    // Only an exact match is accepted. Example: expected 1000 and a file of 998 bytes leads to a
    // resend, or to ERR_GENERAL once the retries are used up.
    if (static_cast<long long>(st.st_size) == expectedSize_) {
        // Progress is topped up to the full size, since the last progress reply may have counted
        // fewer bytes.
        reportUpTo(progress_, expectedSize_, reported_);
        if (::rename(tempPath_.c_str(), localPath_.c_str()) != 0) {
            const int err = errno;
            OPENSTACK_LOG("rename failed, %m");
            jobError_ = getErrorCodeByLibcFileIo(err, true);
            return false;
        }
        // Cleared so the destructor does not unlink the file that now carries the destination's
        // name.
        tempPath_.clear();
        done = true;
        return true;
    }
    OPENSTACK_LOG("get a bad file %lld != %lld", static_cast<long long>(st.st_size), expectedSize_);
    // Size resends and read resends share retryCount, so the client's maximum covers both
    // together.
    if (retryCount >= client->getMaxRetryTimes()) {
        jobError_ = ERR_GENERAL;
        return false;
    }
    ++retryCount;
    OPENSTACK_LOG("download file size not match, need retry #%u", retryCount);
    retry = true;
    return true;
}

// The same request again: the helper writes the same temporary afresh.
bool OpenStackJobRecv::resend()
{
    // The sleep for this attempt comes from the client's policy and blocks the thread.
    sleep(client->getRetrySleepSec(retryCount));
    return sendRequest();
}

std::string OpenStackJobRecv::getLocalPath() const
{
    return localPath_;
}

std::string OpenStackJobRecv::getRemotePath() const
{
    return objectName_;
}

bool OpenStackJobRecv::isErrorResponse() const
{
    return errorResponse_;
}

ErrorCode OpenStackJobRecv::getJobError() const
{
    return jobError_;
}

// The job starts as a head request of the object; afterStat decides from the reply what follows.
OpenStackJobStatRecv::OpenStackJobStatRecv(const Repository& repo, const std::string& container,
                                           const std::string& remoteRpath, const std::string& objectName,
                                           const std::string& localPath, std::function<bool(long long)> progress,
                                           LargeHandler onLarge)
    : AgentClientJob(headObjectRequest(container, objectName)),
      repository_(repo),
      container_(container),
      remoteRpath_(remoteRpath),
      objectName_(objectName),
      localPath_(localPath),
      progress_(std::move(progress)),
      onLarge_(std::move(onLarge)),
      stat_(remoteRpath)
{
}

OpenStackJobStatRecv::~OpenStackJobStatRecv() = default;

bool OpenStackJobStatRecv::checkProgress(bool& done)
{
    // Once the download exists, all later replies go to it.
    if (download_) {
        return download_->checkProgress(done);
    }
    if (!AgentClientJob::checkProgress(done)) {
        return false;
    }
    // afterStat runs only when the stat's last reply has arrived.
    return !done || afterStat(done);
}

bool OpenStackJobStatRecv::afterStat(bool& done)
{
    // This is set before any outcome, so recvJobFailed knows any later failure happened after the
    // stat.
    statDone_ = true;
    // A placeholder fails the job, and recvJobFailed turns it into ERR_NOT_REGULAR.
    if (TransferAgentOpenStack::is_placeholder_object(response)) {
        placeholder_ = true;
        return false;
    }
    stat_.setRegType();
    TransferAgentOpenStack::properties_to_finfo(response, stat_);
    const long long size = stat_.getSize();
    // A zero-size object needs no download: the empty file is placed directly and done stays true.
    if (size == 0) {
        if (!createEmptyFile(localPath_)) {
            jobError_ = getError();
            return false;
        }
        return true;
    }
    // A large object ends this job here; onLarge_ queues its range jobs into the same run.
    if (size > kOpenStackSegmentSize) {
        large_ = true;
        if (onLarge_ && !onLarge_(*this)) {
            jobError_ = getError();
            return false;
        }
        return true;
    }
    // The download goes on the same helper, as soon as the stat is in.
    done = false;
    // Clearing done keeps the job running: the whole-object download goes to the same client and
    // client index.
    download_.reset(new OpenStackJobRecv(repository_, container_, objectName_, localPath_, size, progress_));
    return download_->setClient(client, clientIndex) && download_->startJob();
}

// ---------------------------------------------------------------- the agent

bool TransferAgentOpenStack::recvFile(const std::string& remote, const std::string& local, ProgressCallback progress,
                                      FileInfo& info)
{
    OperationTrace trace(*this, "recvFile", remote, local);
    std::list<FileInfo> infos;
    // A single file takes the list path as a list of one pair.
    if (!recv_file_list({{remote, local}}, std::move(progress), infos)) {
        return false;
    }
    if (infos.size() != 1) {
        OPENSTACK_LOG("Error: 1 != remote_rpath_list.size [%zd]", static_cast<ssize_t>(infos.size()));
        setError(ERR_GENERAL);
        return false;
    }
    // The caller's rpath is kept; every other field comes from the stat.
    const std::string rpath = info.getRpath();
    info = infos.front();
    info.setRpath(rpath);
    return true;
}

bool TransferAgentOpenStack::recvFileList(const std::list<std::pair<std::string, std::string>>& pairs,
                                          ProgressCallback progress, std::list<FileInfo>& infos)
{
    OperationTrace trace(*this, "recvFileList");
    return recv_file_list(pairs, std::move(progress), infos);
}

namespace {

// An existing destination must be a regular file: it is replaced, never
// written through (a folder, a link).
bool checkLocalTargets(const std::list<std::pair<std::string, std::string>>& pairs)
{
    // A missing destination is fine. lstat is used, so a symbolic link, like a folder, counts as
    // not regular.
    for (const auto& pair : pairs) {
        struct stat st {};
        if (lstat(pair.second.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            OPENSTACK_LOG("local path [%s] is not a regular file", pair.second.c_str());
            setError(ERR_LOCAL_NOT_REGULAR, std::string(), pair.second);
            return false;
        }
    }
    return true;
}

}  // namespace

bool TransferAgentOpenStack::recv_file_list(const std::list<std::pair<std::string, std::string>>& pairs,
                                            ProgressCallback progress, std::list<FileInfo>& infos)
{
    OperationTrace trace(*this, "recv_file_list");
    AuthInfoRefresh refresh(*this);
    if (getContainer().empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    for (const auto& pair : pairs) {
        if (!isValidFileRelativePath(pair.first, false) || !isValidFileLocalPath(pair.second, false)) {
            setError(ERR_INVALID_PARAM);
            OPENSTACK_LOG("Error: path invalid first[%s], second[%s]", pair.first.c_str(), pair.second.c_str());
            return false;
        }
    }
    infos.clear();
    // At most one client per pair is requested. Example: 3 pairs with clientNum 8 ask for at most
    // 3.
    const unsigned count = clientsAtHand(static_cast<unsigned>(std::min<size_t>(pairs.size(), clientNum)));
    if (!checkContainerAndClients(count)) {
        return false;
    }
    refresh.arm();
    const std::vector<std::shared_ptr<AgentClient>> clients = getClientVec(count);
    if (clients.empty()) {
        OPENSTACK_LOG("client vec is empty");
        setError(ERR_GENERAL);
        return false;
    }
    if (!checkLocalTargets(pairs)) {
        return false;
    }

    if (cancelRequested()) {
        return false;
    }
    // Each object's download follows its own stat on the same helper; the
    // parts of a large object join the run as soon as its size is known.
    std::list<std::shared_ptr<AgentClientJob>> jobs;
    std::list<LargeDownload> large;
    // The callback captures jobs and large by reference and appends range jobs to the same list
    // that runRecvJobs is working through.
    const auto onLarge = [&](const OpenStackJobStatRecv& job) { return queueParts(job, progress, jobs, large); };
    // These raw pointers stay valid because jobs keeps the shared_ptrs until the function returns.
    std::vector<const OpenStackJobStatRecv*> objects;
    for (const auto& pair : pairs) {
        // pair.first stays the rpath used for the stat and for errors; getObjectPath gives the
        // store's object name.
        auto job = std::make_shared<OpenStackJobStatRecv>(repository, getContainer(), pair.first,
                                                          getObjectPath(pair.first, true), pair.second, progress,
                                                          onLarge);
        objects.push_back(job.get());
        jobs.push_back(std::move(job));
    }
    if (!runRecvJobs(clients, jobs)) {
        return false;
    }
    // infos follows the order of pairs, one stat per object, large objects included.
    for (const OpenStackJobStatRecv* job : objects) {
        infos.push_back(job->getStat());
    }
    // Large objects are joined only after the whole run has succeeded, in the order their sizes
    // became known.
    for (LargeDownload& download : large) {
        if (!joinParts(download)) {
            return false;
        }
    }
    return true;
}

bool TransferAgentOpenStack::queueParts(const OpenStackJobStatRecv& object, const ProgressCallback& progress,
                                        std::list<std::shared_ptr<AgentClientJob>>& jobs,
                                        std::list<LargeDownload>& large)
{
    LargeDownload download;
    download.objectName = object.getObjectName();
    download.local = Path::absPath(object.getLocalPath());
    download.size = object.getStat().getSize();
    // Example with size 2.5 × S: the ranges are 0..S-1, S..2S-1 and 2S..2.5S-1, so the last one is
    // shorter.
    for (long long first = 0; first < download.size; first += kOpenStackSegmentSize) {
        const long long last = std::min(first + kOpenStackSegmentSize, download.size) - 1;
        std::unique_ptr<ScopedTempFile> part(new ScopedTempFile(download.local + ".part", true));
        if (!part->isValid()) {
            const int err = errno;
            OPENSTACK_LOG("create temp failed, %m");
            setError(getErrorCodeByLibcFileIo(err, true), std::string(), download.local);
            return false;
        }
        auto job = std::make_shared<OpenStackJobRecv>(repository, getContainer(), download.objectName,
                                                      part->getPath(), last - first + 1, progress);
        job->setRange(first, last);
        jobs.push_back(std::move(job));
        download.parts.push_back(std::move(part));
    }
    // On an earlier return, the part files already created are destroyed together with download.
    large.push_back(std::move(download));
    return true;
}

bool TransferAgentOpenStack::joinParts(LargeDownload& download)
{
    // The first part holds the object's start: the others are appended to it.
    ScopedTempFile& first = *download.parts.front();
    // "a" appends after the first part, and "e" sets close-on-exec on the descriptor.
    FilePtr out(fopen(first.getPath().c_str(), "ae"));
    if (!out) {
        OPENSTACK_LOG("open failed, %m");
        setError(ERR_GENERAL);
        return false;
    }
    for (size_t i = 1; i < download.parts.size(); ++i) {
        ErrorCode err = ERR_NONE;
        if (!AgentClient::appendFileToFp(download.parts[i]->getPath(), out.get(), cancelHook, err)) {
            // The range is computed only for the log message.
            const long long start = static_cast<long long>(i) * kOpenStackSegmentSize;
            OPENSTACK_LOG("merge %llu-%llu to [%s] failed", static_cast<unsigned long long>(start),
                          static_cast<unsigned long long>(std::min(start + kOpenStackSegmentSize, download.size) - 1),
                          first.getPath().c_str());
            setError(err != ERR_NONE ? err : ERR_GENERAL, std::string(), download.local);
            return false;
        }
        // Each part is removed as soon as it is appended, freeing its space before the next
        // append.
        download.parts[i]->unlink();
    }
    bool sizeMismatch = false;
    // sizeMismatch is not used here; a wrong size reaches the caller through the error placeMerged
    // set.
    return placeMerged(std::move(out), first, download.size, download.local, sizeMismatch);
}

bool TransferAgentOpenStack::runRecvJobs(const std::vector<std::shared_ptr<AgentClient>>& clients,
                                         std::list<std::shared_ptr<AgentClientJob>>& jobs)
{
    if (jobs.empty()) {
        return true;
    }
    AgentClientDispatcher dispatcher(clients, cancelHook);
    bool allDone = false;
    std::shared_ptr<AgentClientJob> failed;
    // When allDone is false, failed names the job whose failure is turned into the agent's error
    // below.
    if (!dispatcher.execRequest(jobs, allDone, failed)) {
        OPENSTACK_LOG("execRequest failed");
        return false;
    }
    if (allDone) {
        return true;
    }
    closeFailedClient(clients, failed);
    return recvJobFailed(failed);
}

bool TransferAgentOpenStack::recvJobFailed(const std::shared_ptr<AgentClientJob>& failed)
{
    // A large object's range jobs fail as OpenStackJobRecv directly; whole-object downloads fail
    // through their stat job.
    if (const auto* part = dynamic_cast<const OpenStackJobRecv*>(failed.get())) {
        return downloadFailed(*part);
    }
    const auto* job = dynamic_cast<const OpenStackJobStatRecv*>(failed.get());
    if (!job) {
        OPENSTACK_LOG("BUG: pACJOpenStackRecv is null");
        setError(ERR_GENERAL);
        return false;
    }
    // A failure before the stat finished belongs to the stat: statJobFailed sets the error from
    // its response, and a missing object is not logged again.
    if (!job->statDone()) {
        statJobFailed(job->getRemoteRpath(), job->getResponse());
        if (getError() != ERR_NOT_EXIST) {
            OPENSTACK_LOG("remote stat failed [%d]", static_cast<int>(getError()));
        }
        return false;
    }
    if (job->placeholder()) {
        setError(ERR_NOT_REGULAR, std::string(), job->getRemoteRpath());
        return false;
    }
    const OpenStackJobRecv* download = job->download();
    if (!download) {
        // The empty file could not take its name, or a large object's parts
        // could not be queued.
        setError(job->getJobError() != ERR_NONE ? job->getJobError() : ERR_GENERAL, std::string(),
                 job->getLocalPath());
        return false;
    }
    return downloadFailed(*download);
}

bool TransferAgentOpenStack::downloadFailed(const OpenStackJobRecv& job)
{
    // The helper's failure is converted first, then a missing object becomes
    // ERR_LIST_FILE_NOT_EXIST, and a local_errno in the reply overrides both.
    if (job.isErrorResponse()) {
        const Json::Value reply = job.getResponse();
        convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "recv_file_list");
        if (getError() == ERR_NOT_EXIST) {
            setError(ERR_LIST_FILE_NOT_EXIST, std::string(), job.getRemotePath());
        }
        mapLocalFailure(reply, job.getLocalPath());
    } else {
        // A job that failed before its first reply without a code of its own
        // (its request could not be written) is still a failure.
        setError(job.getJobError() != ERR_NONE ? job.getJobError() : ERR_GENERAL, std::string(), job.getLocalPath());
    }
    OPENSTACK_LOG("download local_path [%s] to remote_rpath[%s] failed, error[%d]", job.getLocalPath().c_str(),
                  job.getRemotePath().c_str(), static_cast<int>(getError()));
    return false;
}

// ---------------------------------------------------------------- large objects

bool TransferAgentOpenStack::recv_file_large(const std::string& remote, const std::string& local, long long size,
                                             ProgressCallback progress, bool& sizeMismatch)
{
    sizeMismatch = false;
    const std::string absLocal = Path::absPath(local);
    ScopedTempFile merge(absLocal, true);
    if (!merge.isValid()) {
        const int err = errno;
        OPENSTACK_LOG("create temp failed, %m");
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), absLocal);
        return false;
    }
    // One part file serves every range; each request makes the helper write it again.
    ScopedTempFile part(absLocal + ".part", true);
    if (!part.isValid()) {
        const int err = errno;
        OPENSTACK_LOG("create temp failed");
        setError(getErrorCodeByLibcFileIo(err, true), std::string(), absLocal);
        return false;
    }
    // "w" truncates the merge file, and "e" sets close-on-exec.
    FilePtr out(fopen(merge.getPath().c_str(), "we"));
    if (!out) {
        OPENSTACK_LOG("open failed, %m");
        setError(ERR_GENERAL);
        return false;
    }

    const LargeRecv state{remote, absLocal, part.getPath(), merge.getPath(), std::move(progress)};
    // Example with size 2.5 × S: the ranges are (0, S-1), (S, 2S-1) and (2S, 2.5S-1). With size 0,
    // end starts at -1, the loop never runs, and an empty file is placed.
    for (long long start = 0, end = std::min(kOpenStackSegmentSize, size) - 1; start < size;
         start = end + 1, end = std::min(end + kOpenStackSegmentSize, size - 1)) {
        if (!recvPart(state, start, end) || !appendPart(state, out.get(), start, end)) {
            return false;
        }
    }
    return placeMerged(std::move(out), merge, size, absLocal, sizeMismatch);
}

// One range into the part file; a retryable failure asks for it again.
bool TransferAgentOpenStack::recvPart(const LargeRecv& state, long long start, long long end)
{
    const std::shared_ptr<AgentClient> client = getClient();
    Json::Value request = getObjectRequest(getContainer(), getObjectPath(state.remote, true), state.partPath);
    request["RangeStart"] = std::to_string(start);
    request["RangeEnd"] = std::to_string(end);
    // Kept across resends, so a resent range does not count its bytes twice.
    long long reported = 0;  // counted per part, kept across its retries
    for (unsigned retry = 0;;) {
        if (cancelRequested()) {
            return false;
        }
        Json::Value reply;
        // A failed write returns at once, with no resend and without closing the client.
        if (!client->sendRequest(request, reply)) {
            OPENSTACK_LOG("client write getObject command failed");
            return convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "recv_file_large");
        }
        bool needRetry = false;
        bool ok = false;
        // Reads until a reply is complete or a read fails.
        while ((ok = client->readResponse(reply, needRetry)) && !replyComplete(reply)) {
            reportUpTo(state.progress, replyCount(reply, "downloaded"), reported);
        }
        if (ok) {
            // The last reply may count the part whole without a progress reply.
            reportUpTo(state.progress, end - start + 1, reported);
            return true;
        }
        // retryCount is the number of resends allowed. Example: retryCount 2 gives three attempts
        // before failing.
        if (!needRetry || ++retry > retryCount) {
            // A cancel or a broken reply leaves the helper mid-request.
            client->close();
            convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "recv_file_large");
            // A local_errno in the reply replaces the converted error with a local one.
            mapLocalFailure(reply, state.local);
            return false;
        }
        sleepBeforeRetry(retry, reply);
    }
}

bool TransferAgentOpenStack::appendPart(const LargeRecv& state, FILE* out, long long start, long long end)
{
    ErrorCode err = ERR_NONE;
    if (AgentClient::appendFileToFp(state.partPath, out, cancelHook, err)) {
        return true;
    }
    OPENSTACK_LOG("merge %llu-%llu to [%s] failed", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end), state.mergePath.c_str());
    // appendFileToFp may fail without setting err, so ERR_GENERAL stands in for it.
    setError(err != ERR_NONE ? err : ERR_GENERAL, std::string(), state.local);
    return false;
}

}  // namespace Backup
}  // namespace OVRE
