// Uploads of the cloud agent: one file as one object ("putObject" on helper
// 0), and batches or large files with one "putLargeOrObjects" request that
// the helper works through on its own (vevaduvor_client_job.h).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_vevaduvor.h"
#include "transfer/transfer_response.h"
#include "transfer/vevaduvor_client_job.h"

namespace OVRE {
namespace Backup {

namespace {

// What the agent's own callers send with: one upload thread, two files a batch.
SendExtraSetting defaultSendSetting()
{
    SendExtraSetting setting;
    setting.uploadThreadNum = 1;
    setting.batchUploadLimit = 2;
    return setting;
}

bool isBrokenPipe(const Json::Value& reply)
{
    // Only a 408 with exactly this message matches; a 408 with any other text does not.
    return res_err_code(reply) == 408 && res_err_msg(reply) == "Broken pipe";
}

Json::Value mapToObject(const std::map<std::string, std::string>& entries)
{
    Json::Value object(Json::objectValue);
    for (const auto& entry : entries) {
        object[entry.first] = entry.second;
    }
    return object;
}

bool cmp_by_value(const std::pair<std::string, int64_t>& a, const std::pair<std::string, int64_t>& b)
{
    // Strictly greater, so stable_sort keeps the maps' name order among equal sizes: a:5, b:9, c:5
    // becomes b, a, c.
    return a.second > b.second;
}

// The file list largest first; an object name that two files share leaves
// the result shorter than the list.
Json::Value orderBySize(const Json::Value& fileList, const std::map<std::string, int64_t>& sizes)
{
    std::vector<std::pair<std::string, int64_t>> pairs(sizes.begin(), sizes.end());
    std::stable_sort(pairs.begin(), pairs.end(), cmp_by_value);
    Json::Value ordered(Json::arrayValue);
    for (const auto& pair : pairs) {
        // Each size is paired with the first list entry of that name; a name shared by two entries
        // places only the first one.
        for (const Json::Value& entry : fileList) {
            if (replyString(entry, "name") == pair.first) {
                ordered.append(entry);
                break;
            }
        }
    }
    return ordered;
}

}  // namespace

bool TransferAgentVevaDuvor::checkLocalFile(const std::string& path, bool logNotRegular, int64_t& size)
{
    struct stat st {};
    // lstat does not follow a symlink, so a link fails as not regular even when it points to a
    // regular file.
    if (lstat(path.c_str(), &st) != 0) {
        // errno is saved before logging, so the error code comes from lstat's own failure.
        const int err = errno;
        OVRE_LOG_ERR("lstat [%s] failed, %m", path.c_str());
        setError(getErrorCodeByLibcStat(err, true));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (logNotRegular) {
            OVRE_LOG_ERR("[%s] is not regular file", path.c_str());
        }
        setError(ERR_LOCAL_NOT_REGULAR);
        return false;
    }
    // Checked after the stat, so a cancelled call fails without setting size.
    if (cancelRequested()) {
        return false;
    }
    size = static_cast<int64_t>(st.st_size);
    return true;
}

bool TransferAgentVevaDuvor::sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                                      bool /*flag*/, FileInfo& info)
{
    OperationTrace trace(*this, "sendFile", local, remote);
    // Both overloads ignore flag and pass false; this one sends no extra headers.
    return send_file(local, remote, std::move(progress), false, info, {});
}

bool TransferAgentVevaDuvor::sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                                      bool /*flag*/, FileInfo& info,
                                      const std::map<std::string, std::string>& headers)
{
    OperationTrace trace(*this, "sendFile", local, remote);
    return send_file(local, remote, std::move(progress), false, info, headers);
}

bool TransferAgentVevaDuvor::send_file(const std::string& local, const std::string& remote, ProgressCallback progress,
                                       bool /*flag*/, FileInfo& info,
                                       const std::map<std::string, std::string>& headers)
{
    OperationTrace trace(*this, "send_file", local, remote);
    if (!isValidFileLocalPath(local, false) || !isValidFileRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkContainerAndClients(1)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();
    // info is cleared only after the path, container and helper checks pass.
    info.clear();
    const std::string absLocal = Path::absPath(local);
    int64_t size = 0;
    if (!checkLocalFile(absLocal, false, size)) {
        return false;
    }
    // Only files strictly above the segment size take the large path; a file of exactly that size
    // goes as one putObject.
    if (size > kOpenStackSegmentSize) {
        // The original local path is passed as well, because send_large_or_files resolves its own
        // absolute path.
        return sendLargeFile(absLocal, remote, local, progress, info);
    }
    Json::Value request(Json::objectValue);
    request["fn"] = "putObject";
    request["container"] = getContainer();
    request["fileInput"] = absLocal;
    request["name"] = getObjectPath(remote, true);
    request["headers"] = mapToObject(headers);
    return runPutObject(request, size, progress, info);
}

// One request, resent while the client's retry rule and the retry count allow;
// "Broken pipe" first logs in again, once.
bool TransferAgentVevaDuvor::runPutObject(const Json::Value& request, int64_t size, const ProgressCallback& progress,
                                          FileInfo& info)
{
    // Every attempt uses helper 0. reported spans all attempts, so bytes reported before a retry
    // are not reported again.
    const std::shared_ptr<VevaDuvorClient> client = clients.front();
    unsigned attempts = 0;
    bool reAuthDone = false;
    int64_t reported = 0;
    for (;;) {
        Json::Value reply;
        if (!client->sendRequest(request, reply)) {
            OVRE_LOG_ERR("client write putObject command failed");
            client->close();
            // A failed write closes the helper and is not retried.
            return convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "send_file");
        }
        ++attempts;
        bool needRetry = false;
        while (client->readResponse(reply, needRetry)) {
            // A reply without "complete" counts as the final one.
            if (!replyBool(reply, "complete", true)) {
                const int64_t uploaded = replyInt64(reply, "uploaded", 0);
                if (progress && uploaded > reported) {
                    progress(uploaded - reported);
                    reported = uploaded;
                }
                continue;
            }
            if (progress) {
                // The final reply reports the rest: for a 1000-byte file with 700 reported, this
                // reports 300.
                progress(size - reported);
            }
            // With true the converter answers true without touching the error or logging.
            convertTransferResponse(true, reply, true, ovreSourceName(__FILE__), __LINE__, "send_file");
            if (!properties_to_finfo(reply, info)) {
                OVRE_LOG_ERR("convert response to finfo failed");
                setError(ERR_GENERAL);
                return false;
            }
            info.setRegType();
            // The type and the locally measured size override whatever the properties gave.
            info.setSize(size);
            return true;
        }
        closeIfMidReply(*client, reply);
        // attempts is counted after each send, so a retryCount of 2 allows three sends in all.
        if (!needRetry || attempts > retryCount) {
            return convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "send_file");
        }
        OVRE_LOG_WARN("need retry #%u: %s", attempts, json_to_string(reply).c_str());
        sleep(client->getRetrySleepSec(attempts));
        // The login happens after the sleep and before the loop resends the same request, and at
        // most once per call.
        if (!reAuthDone && isBrokenPipe(reply)) {
            if (!get_auth()) {
                OVRE_LOG_ERR("auth failed");
                return false;
            }
            reAuthDone = true;
        }
    }
}

bool TransferAgentVevaDuvor::sendLargeFile(const std::string& absLocal, const std::string& remote,
                                           const std::string& local, const ProgressCallback& progress, FileInfo& info)
{
    std::list<FileInfo> sent;
    // The single file goes through the batch path with empty bases and the default setting, as a
    // one-entry map from local to remote.
    const bool ok = send_large_or_files("", "", progress, {{local, remote}}, sent, defaultSendSetting());
    // A helper that finished the request without naming the object stored nothing we can vouch for.
    if (ok && sent.empty()) {
        setError(ERR_GENERAL);
    }
    if (!ok || sent.empty()) {
        OVRE_LOG_ERR("send large file failed: local [%s], remote [%s]", absLocal.c_str(),
                     getObjectPath(remote, true).c_str());
        return false;
    }
    // The record from the batch path replaces info, but info keeps the rpath it held on entry.
    const std::string rpath = info.getRpath();
    info = sent.front();
    info.setRpath(rpath);
    return true;
}

bool TransferAgentVevaDuvor::get_finfo_from_send_response(const Json::Value& reply, const std::string& remoteBase,
                                                          int64_t size, const std::string& localAbsPath,
                                                          FileInfo& info)
{
    const std::string object = replyString(reply, "object");
    const size_t prefix = getObjectPath(remoteBase, true).size();
    if (prefix == 0) {
        info.setRpath(object);
    } else {
        // The object name loses the remote base prefix and one separator: with a 4-character
        // prefix, "abcd/f" gives "f". A name no longer than the prefix gives an empty rpath.
        info.setRpath(object.size() > prefix ? object.substr(prefix + 1) : std::string());
    }
    // An absent "large_object" counts as large, so properties are read only when it is explicitly
    // false.
    if (!replyBool(reply, "large_object", true)) {
        if (!properties_to_finfo(reply, info)) {
            OVRE_LOG_ERR("convert response to finfo failed: [%s]", info.getRpath().c_str());
            setError(ERR_GENERAL);
            return false;
        }
        info.setRegType();
    }
    info.setSize(size);
    // Files above the segment size are checked with a remote stat against the local path and size.
    if (size > kOpenStackSegmentSize) {
        const std::string rpath = Path::join(remoteBase, info.getRpath());
        if (!remote_stat_check_size(localAbsPath, rpath, info, size)) {
            OVRE_LOG_ERR("remote_stat_check_size [%s] failed", rpath.c_str());
            return false;
        }
    }
    return true;
}

bool TransferAgentVevaDuvor::send_large_or_files(const std::string& localBase, const std::string& remoteBase,
                                                 ProgressCallback progress,
                                                 const std::map<std::string, std::string>& files,
                                                 std::list<FileInfo>& sent, const SendExtraSetting& setting)
{
    const std::string filesText = json_to_string(mapToObject(files));
    OperationTrace trace(*this, "send_large_or_files", "{" + localBase + ":" + remoteBase + "}", filesText);
    // Empty bases pass, since they are checked with true; each pair is then checked as a file path
    // on its own.
    if (!isValidLocalPath(localBase, true) || !isValidRelativePath(remoteBase, true)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    for (const auto& entry : files) {
        if (!isValidFileLocalPath(entry.first, false) || !isValidFileRelativePath(entry.second, false)) {
            OVRE_LOG_ERR("invalid file path [%s] [%s]", entry.first.c_str(), entry.second.c_str());
            setError(ERR_INVALID_PARAM);
            return false;
        }
    }
    Json::Value fileList(Json::arrayValue);
    std::map<std::string, int64_t> sizes;
    std::map<std::string, std::string> localPaths;
    for (const auto& entry : files) {
        // With an empty localBase each entry's own path is used, made absolute.
        const std::string absLocal = Path::absPath(localBase.empty() ? entry.first
                                                                     : Path::join(localBase, entry.first));
        int64_t size = 0;
        if (!checkLocalFile(absLocal, true, size)) {
            return false;
        }
        const std::string name = getObjectPath(Path::join(remoteBase, entry.second), true);
        Json::Value item(Json::objectValue);
        item["name"] = name;
        item["fileInput"] = absLocal;
        fileList.append(item);
        // emplace keeps the first of two files that map to the same object name, and orderBySize
        // then returns fewer entries. That is caught just below.
        sizes.emplace(name, size);
        localPaths.emplace(name, absLocal);
    }
    const Json::Value ordered = orderBySize(fileList, sizes);
    if (ordered.size() != fileList.size()) {
        OVRE_LOG_ERR("BUG: request file list size [%u] != file list size [%u]", ordered.size(), fileList.size());
        setError(ERR_GENERAL);
        return false;
    }
    // The job is built before the helper check, and the progress callback moves into it.
    const auto job = std::make_shared<VevaDuvorJobSend>(getContainer(), ordered, std::move(progress), sizes,
                                                        localPaths, setting.uploadThreadNum, kOpenStackSegmentSize);
    if (!checkContainerAndClients(1)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();
    if (!runSendJob(job, localBase, remoteBase, filesText)) {
        return false;
    }
    return collectSendRecords(*job, remoteBase, sent);
}

bool TransferAgentVevaDuvor::runSendJob(const std::shared_ptr<VevaDuvorJobSend>& job, const std::string& localBase,
                                        const std::string& remoteBase, const std::string& filesText)
{
    // A dispatcher over helper 0 alone runs the job and watches the cancel hook.
    AgentClientDispatcher runner({clients.front()}, cancelHook);
    std::list<std::shared_ptr<AgentClientJob>> jobs{job};
    bool reAuthDone = false;
    for (;;) {
        bool ok = false;
        std::shared_ptr<AgentClientJob> failed;
        // A false return means the request could not be run; ok false means the job failed with
        // its reply kept.
        if (!runner.execRequest(jobs, ok, failed)) {
            OVRE_LOG_ERR("execRequest failed");
            return false;
        }
        if (ok) {
            return true;
        }
        const Json::Value reply = job->getResponse();
        // One login, then the same job runs again. Its reply list survives the rerun, and replies
        // replace earlier ones by object name, so nothing is listed twice.
        if (!reAuthDone && isBrokenPipe(reply)) {
            if (!get_auth()) {
                OVRE_LOG_ERR("auth failed");
                return false;
            }
            reAuthDone = true;
            continue;
        }
        closeIfMidReply(*clients.front(), reply);
        convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "send_large_or_files");
        OVRE_LOG_ERR("send_large_or_files failed: local_path [%s], remote_rpath [%s]: %s", localBase.c_str(),
                     remoteBase.c_str(), filesText.c_str());
        return false;
    }
}

bool TransferAgentVevaDuvor::collectSendRecords(const VevaDuvorJobSend& job, const std::string& remoteBase,
                                                std::list<FileInfo>& sent)
{
    // One record per finished object, in arrival order. Any reply that cannot be matched fails the
    // whole call, and records already added stay in sent.
    for (const Json::Value& reply : job.getResponseList()) {
        FileInfo info;
        int64_t size = -1;
        std::string absLocal;
        if (!job.getFileSize(reply, size)) {
            OVRE_LOG_ERR("get size from response failed[%s]", json_to_string(reply).c_str());
            setError(ERR_GENERAL);
            return false;
        }
        if (!job.getFileLocalAbsPath(reply, absLocal)) {
            OVRE_LOG_ERR("get local absoulte path from response failed[%s]", json_to_string(reply).c_str());
            setError(ERR_GENERAL);
            return false;
        }
        if (!get_finfo_from_send_response(reply, remoteBase, size, absLocal, info)) {
            OVRE_LOG_ERR("get finfo from response failed[%s]", json_to_string(reply).c_str());
            return false;
        }
        sent.push_back(info);
    }
    return true;
}

bool TransferAgentVevaDuvor::sendDirRecursive(const std::string& local, const std::string& remote,
                                              ProgressCallback progress,
                                              const std::map<std::string, std::string>& files,
                                              std::list<FileInfo>& sent)
{
    // The short overload uses one upload thread and batches of two files.
    return sendDirRecursive(local, remote, std::move(progress), files, sent, defaultSendSetting());
}

bool TransferAgentVevaDuvor::sendDirRecursive(const std::string& local, const std::string& remote,
                                              ProgressCallback progress,
                                              const std::map<std::string, std::string>& files,
                                              std::list<FileInfo>& sent, const SendExtraSetting& setting)
{
    OperationTrace trace(*this, "sendDirRecursive", local, remote);
    bool valid = isValidLocalPath(local, false) && isValidRelativePath(remote, false);
    for (const auto& entry : files) {
        // Keys are paths relative to local and values are paths relative to remote;
        // send_large_or_files joins each to its base.
        valid = valid && isValidFileRelativePath(entry.first, false) && isValidFileRelativePath(entry.second, false);
    }
    if (!valid) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // sent is cleared first; after a failure it holds the records of the batches that succeeded.
    sent.clear();
    std::map<std::string, std::string> batch;
    unsigned count = 0;
    for (auto it = files.begin(); it != files.end(); ++it) {
        // A batch is sent as soon as it is full, so this fails only when batchUploadLimit is 0 or
        // less, and then on the first file.
        if (static_cast<int64_t>(count) + 1 > setting.batchUploadLimit) {
            OVRE_LOG_ERR("BUG: upload_cnt [%u] > batch_upload_limit [%d]", count + 1, setting.batchUploadLimit);
            setError(ERR_GENERAL);
            return false;
        }
        batch.insert(*it);
        ++count;
        // A batch is sent when it reaches the limit or holds the last file: with a limit of 2,
        // five files go as batches of 2, 2 and 1.
        if (static_cast<int64_t>(count) < setting.batchUploadLimit && std::next(it) != files.end()) {
            continue;
        }
        std::list<FileInfo> batchSent;
        if (!send_large_or_files(local, remote, progress, batch, batchSent, setting)) {
            OVRE_LOG_ERR("send files failed: local_path [%s], remote_rpath [%s]", local.c_str(), remote.c_str());
            return false;
        }
        // splice moves the batch's records to the end of sent without copying them.
        sent.splice(sent.end(), batchSent);
        batch.clear();
        count = 0;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
