// The download worker of a cloud restore, seen from the restore session: its
// preparation, launch and channel, the begin and end exchanges, and the rules
// by which it is terminated, stopped and reaped. The worker never outlives
// the session: every road that started it signals it and waits for it.

#include <event2/util.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/package.h"
#include "base/path/path_util.h"
#include "base/proc/proc_util.h"
#include "base/proc/subprocess.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/protocol/cloud_downloader_ctx.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/protocol/json_param_file.h"
#include "ovrededup/session/restore_controller.h"

namespace Protocol {

using OVRE::Dedup::Cloud::Result;
using Flags = cloud_restore_util;

namespace {

// Passed with each pid to safeKillProc, both when a worker is signalled (SafeKillWorker) and when
// a late one is killed while reaping.
const char* const kWorkerName = "vantry";
// How long a stopped worker may take to end before it is killed.
const auto kReapPatience = std::chrono::seconds(30);

// The callback argument is read as a CallbackArgument, and its context field is taken to be the
// controller; a null argument gives null, which answerOf reports and turns into -1.
RestoreController* controllerOf(void* cbArg)
{
    auto* arg = static_cast<CallbackArgument*>(cbArg);
    return arg ? static_cast<RestoreController*>(arg->context) : nullptr;
}

// One adapter per response type. It fits the channel's untyped callback (Message header, void
// body, int result) to a typed member handler by casting the header, body and result to that
// handler's types, and passes the handler's int return back to the channel.
template <typename Response, int (RestoreController::*Handler)(CloudDownloadHeader*, Response*, bool, Header_Result)>
int answerOf(Message* header, void* body, int ret, bool isErr, void* cbArg)
{
    RestoreController* controller = controllerOf(cbArg);
    if (!controller) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    return (controller->*Handler)(static_cast<CloudDownloadHeader*>(header), static_cast<Response*>(body), isErr,
                                  static_cast<Header_Result>(ret));
}

// Gives the name of the resumable status for the failure log, or a fixed placeholder when the
// header, its err_info or the status field is absent.
const char* resumeName(const CloudDownloadHeader* header)
{
    if (!header || !header->has_err_info() || !header->err_info().has_resumable_status()) {
        return "NOT_SPECIFIED_RESUMABLE";
    }
    return ResumeStatus_Name(header->err_info().resumable_status()).c_str();
}

// The worker's error, as every response callback records and logs it.
void recordAnswer(RestoreController& controller, CloudDownloadHeader* header, const google::protobuf::Message& body,
                  bool isErr, Header_Result ret)
{
    // With no header the command name is empty. On error, the header's err_info goes to
    // SetErrDetail (with its from_server flag); without err_info only the plain result is
    // recorded. Under the base's rule the first real result recorded stays. The debug dump runs
    // whether or not the answer failed.
    const char* cmd = header ? CloudDownloadHeader_Command_Name(header->cmd()).c_str() : "";
    if (isErr) {
        if (header && header->has_err_info()) {
            controller.SetErrDetail(ret, header->err_info(), false, header->err_info().from_server());
        } else {
            controller.SetErr(ret);
        }
        PROTO_IMGERR("Failed to [%s]: response:[%s], resume_status: [%s]", cmd, Header_Result_Name(ret).c_str(),
                     resumeName(header));
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("%s %s Response: [%s], st: [%s]", "[RestoreCtrl]", "Recv", cmd, Header_Result_Name(ret).c_str());
        PROTO_IMGERR("%s Parameter: [%s]", "[RestoreCtrl]", controller.GetDebugHelper().Print(body));
    }
}

// The request-side match of recordAnswer's debug dump; it records nothing.
void logRequest(RestoreController& controller, const char* cmd, const google::protobuf::Message& body)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("%s %s Request: [%s]", "[RestoreCtrl]", "Send", cmd);
        PROTO_IMGERR("%s Parameter: [%s]", "[RestoreCtrl]", controller.GetDebugHelper().Print(body));
    }
}

}  // namespace

// Works in two stages. The first fills cloud_ with the cloud context, reader id, cache path and
// relink state, and returns false without touching progress. The second creates the cache, the
// socket pair, the worker, its channel and the begin exchange, and reports a cancel or a failure
// to progress.
bool RestoreController::PreCloud()
{
    using namespace OVRE::Dedup::Cloud;
    const OVRE::Backup::Task& task = context.task;
    const std::string repoPath = context.repoInfo.getPath();
    bool paramsReady = false;
    // The do/while(false) lets each failed check break to the single failure report after the
    // loop.
    do {
        if (context.repoJson.empty()) {
            PROTO_IMGERR("failed: cloud repository ifno is empty");
            break;
        }
        OVRE::Backup::Repository repo;
        repo.loadFromJsonString(context.repoJson);
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("repo Info: Name [%s], TargetType [%s], TransferType [%s]", repo.getName().c_str(),
                         repo.getTargetType().c_str(), repo.getTransferType().c_str());
        }
        CLOUD_CONTEXT ctx;
        ctx.agent = context.transferAgent;
        ctx.repository = repo;
        ctx.task = task;
        ctx.repoPath = repoPath;
        ctx.targetId = task.getTargetId();
        ctx.targetName = task.getName();
        ctx.taskId = task.getId();
        int level = -1;
        // Stays -1 unless DebugEnable reports debugging on, in which case it fills level.
        ctx.debugLevel = GetDebugHelper().DebugEnable(level) ? level : -1;
        if (!ctx.agent || !ctx.agent->isValid()) {
            PROTO_IMGERR("Cloud TA is not valid");
            break;
        }
        if (!ctx.agent->setTransferOption(task)) {
            PROTO_IMGERR("TA setTransferOption failed");
            break;
        }
        // Stored before the reader id and relink are set up, because relink.init reads
        // cloud_.cloudCtx.
        cloud_.cloudCtx = ctx;
        Control::ControlID readerId;
        // A reader control id for this version. Its UUID names the per-session restore cache
        // folder and is handed to the worker.
        if (!readerId.set(Control::CONTROL_TYPE_READER, context.versionId, "")) {
            PROTO_IMGERR("failed to set control id [%s], version_id: [%d]", repoPath.c_str(), context.versionId);
            break;
        }
        cloud_.uuid = readerId.getUUID();
        // Fills cloud_.restoreCache from the repository path, target and uuid. Its absPath is used
        // for the worker's parameters, the logs and the removal in abandonWorker.
        const Result cache = Utils::getRestoreCacheDir(repoPath, ctx.targetId, cloud_.uuid, cloud_.restoreCache);
        if (!cache) {
            PROTO_IMGERR("failed to get restore cache dir [%s], target id: [%s], uuid: [%s], ret[%d]",
                         repoPath.c_str(), ctx.targetId.c_str(), cloud_.uuid.c_str(), static_cast<int>(cache.get()));
            break;
        }
        Relink::Param relinkParam;
        relinkParam.versionId = context.versionId;
        relinkParam.readerId = &readerId;
        if (!cloud_.relink.init(cloud_.cloudCtx, relinkParam)) {
            PROTO_IMGERR("failed to init relink");
            break;
        }
        // A negative task id sets restoreFromOther.
        cloud_.restoreFromOther = task.getId() < 0;
        paramsReady = true;
    } while (false);
    if (!paramsReady) {
        PROTO_IMGERR("[RestoreCtrl] failed to init cloud param");
        return false;
    }

    bool ok = false;
    do {
        const std::string& targetId = cloud_.cloudCtx.targetId;
        // The cache root for the target is created before the per-uuid folder below it.
        const Result root = Utils::createRestoreCacheRoot(repoPath, targetId);
        if (!root) {
            PROTO_IMGERR("failed to create_restore_cache_dir [%s], ret[%d]", cloud_.restoreCache.absPath.c_str(),
                         static_cast<int>(root.get()));
            PROTO_IMGERR("[RestoreCtrl] failed to create restore cache");
            break;
        }
        if (!Utils::createRestoreCacheDir(repoPath, targetId, cloud_.uuid)) {
            PROTO_IMGERR("failed to create_restore_cache_dir [%s]", cloud_.restoreCache.absPath.c_str());
            PROTO_IMGERR("[RestoreCtrl] failed to create restore cache");
            break;
        }
        // fds[0] stays with the session as the channel, and fds[1] goes to the worker.
        evutil_socket_t fds[2] = {-1, -1};
        if (evutil_socketpair(AF_UNIX, SOCK_STREAM, 0, fds) < 0) {
            PROTO_IMGERR("[RestoreCtrl] opening stream socket pair, errno=[%m]");
            PROTO_IMGERR("[RestoreCtrl] failed to create socket pair");
            break;
        }
        // Our end must not leak into the worker or the storage helpers.
        evutil_make_socket_closeonexec(fds[0]);
        int pid = -1;
        // The worker's end is also written into its parameters as controlSocket.
        const bool launched = LaunchCloudDownloader(cloud_.uuid, cloud_.restoreCache.absPath, fds[1], pid);
        // Only the worker holds its end now: its exit shows as end of file.
        close(fds[1]);
        // No channel owns fds[0] yet, so it is closed here by hand.
        if (!launched) {
            PROTO_IMGERR("[RestoreCtrl] failed to launch cloud downloader");
            close(fds[0]);
            break;
        }
        // Entered in children so that reapChildren waits for this pid on every later road,
        // failures included.
        cloud_.workerPid = pid;
        children.insert(pid);
        // The worker runs but has no channel: abandonWorker signals it with SIGUSR1, reaps it and
        // removes the cache.
        if (!ConnectToCloudDownloader(fds[0])) {
            PROTO_IMGERR("[RestoreCtrl] failed to launch cloud downloader: [%d]", fds[0]);
            close(fds[0]);
            abandonWorker(SIGUSR1);
            break;
        }
        // Blocks in the event loop until the begin answer arrives. ST_UNKNOWN only counts if no
        // earlier, more specific result was recorded.
        if (!CloudDownloadBegin()) {
            SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to begin cloud downloader for start");
            // A worker that never began gets no end request: it is killed.
            abandonWorker(SIGKILL);
            break;
        }
        // WORKER_BEGUN makes TerminateCloudDownloader use SIGTERM, and makes StopCloudDownloader
        // send the end request and then SIGUSR1.
        cloud_.workerFlags |= Flags::WORKER_BEGUN;
        workerLaunched = true;
        ok = true;
    } while (false);
    // Only second-stage failures get here, since the first stage has already returned. A recorded
    // ST_CANCEL is reported as a cancel; anything else is reported as failed.
    if (!ok && context.progress) {
        using namespace OVRE::Backup;
        context.progress->SetShareResult(GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                       : PROGRESS_RESULT_FAILED);
    }
    return ok;
}

// Writes the worker's settings as JSON into a file in a fresh temporary folder, then starts the
// worker program with that path and does not wait for it. It returns false before anything starts
// if the folder, the program path or the JSON fails, and in those cases pid is left untouched.
bool RestoreController::LaunchCloudDownloader(const std::string& uuid, const std::string& restoreCache, int sockFd,
                                              int& pid)
{
    // The parameters carry the repository's credentials: a private folder,
    // a 0600 file, and the worker deletes the file once it has read it.
    OVRE::Backup::ScopedTempFolder folder("");
    if (!folder.isValid()) {
        PROTO_IMGERR("failed to create a folder for the worker's parameters");
        return false;
    }
    const std::string paramPath = OVRE::Backup::Path::join(folder.getPath(), "param");
    const std::string program = OVRE::Backup::getImgBkpWorkerPath();
    if (program.empty()) {
        PROTO_IMGERR("failed to launch cloud downloader");
        return false;
    }
    OVRE::Backup::SubProcess command(program);
    command.addArgList("--bkp-cloud-downloader", "--param", paramPath.c_str(), nullptr);

    CLOUD_DOWNLOADER_CTX params;
    params.taskJson = context.task.getOptions().optToJsonString();
    params.repoJson = context.repoJson;
    params.repoPath = context.repoInfo.getPath();
    params.restoreCache = restoreCache;
    params.uuid = uuid;
    params.taskId = context.task.getId();
    params.versionId = context.versionId;
    params.controlSocket = sockFd;
    // Progress writing is asked of the worker only when the session has a progress sink.
    params.writeProgress = static_cast<bool>(context.progress);
    Json::Value json;
    if (!params.toJson(json)) {
        PROTO_IMGERR("failed to toJson");
        return false;
    }
    if (!toFileJsonParam(json, paramPath)) {
        PROTO_IMGERR("failed to write worker-param to file [%s]", paramPath.c_str());
        return false;
    }
    // sockFd is handed to callNoWait as well as written into the parameters. A negative pid means
    // no worker started, so the written file is unlinked at once because nothing will read it.
    pid = command.callNoWait({sockFd});
    if (pid < 0) {
        PROTO_IMGERR("failed to launch cloud downloader");
        unlink(paramPath.c_str());
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("PID ==> [RestoreCtrl]: %u, [CloudDownloader]: %u", static_cast<unsigned>(getpid()),
                     static_cast<unsigned>(pid));
    }
    // The worker reads and deletes the file; the folder goes once it is empty.
    folder.preserve();
    // Remembered for removeParamFolder. If getPath is empty after preserve, the folder is taken as
    // the directory of paramPath.
    cloud_.paramFolder = folder.getPath().empty() ? OVRE::Backup::Path::dirname(paramPath) : folder.getPath();
    return true;
}

// Rejects a negative fd. It then creates the channel on fd with this controller as the context of
// both callbacks, and only after that points the downloader at the channel's bufferevent and
// helper. WORKER_CONNECTED is set only when every step succeeds.
bool RestoreController::ConnectToCloudDownloader(int fd)
{
    if (fd < 0) {
        PROTO_IMGERR("BUG: bad parameter: [%d]", fd);
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    cloud_.downloader.Init();
    if (GetEventHelper().CreateChannel(fd, cloud_downloader_response_cb, nullptr, cloud_downloader_connectcb, this) <
        0) {
        PROTO_IMGERR("failed to setup channel");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    cloud_.downloader.SetBufEvent(GetEventHelper().GetBufEvent());
    cloud_.downloader.SetEventHelper(&GetEventHelper());
    cloud_.workerFlags |= Flags::WORKER_CONNECTED;
    return true;
}

// Sends an empty CMD_BEGIN and runs the loop until CloudDownloadBeginCB stops it. Success needs
// both no recorded error and a local status path set by that callback.
bool RestoreController::CloudDownloadBegin()
{
    DownloaderBeginRequest request;
    logRequest(*this, "CMD_BEGIN", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_BEGIN, request,
                                      answerOf<DownloaderBeginResponse, &RestoreController::CloudDownloadBeginCB>,
                                      this, Header::ST_SUCCESS) < 0) {
        PROTO_IMGERR("failed to send request to cloud downloader");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (GetEventHelper().StartLoop() < 0) {
        PROTO_IMGERR("Preparing stage: failed to start looping");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // Errors recorded by the callback, from the worker's answer or ST_BAD_PARAM for a missing
    // path, surface here.
    if (HasErr()) {
        PROTO_IMGERR("Error occurs during begin cloud downloader, error[%d]", static_cast<int>(GetErr()));
        return false;
    }
    if (cloud_.localStatusPath.empty()) {
        // The loop ended without the answer (a signal, a lost worker).
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

// Records the worker's answer, then keeps local_status_path when the answer has one. An empty path
// records ST_BAD_PARAM and gives -1, but the loop is stopped in both cases so that
// CloudDownloadBegin can return.
int RestoreController::CloudDownloadBeginCB(CloudDownloadHeader* header, DownloaderBeginResponse* response,
                                            bool isErr, Header_Result ret)
{
    recordAnswer(*this, header, *response, isErr, ret);
    int result = 0;
    if (response->has_local_status_path()) {
        cloud_.localStatusPath = response->local_status_path();
    }
    if (cloud_.localStatusPath.empty()) {
        PROTO_IMGERR("cloud_.localStatusPath [%s] is empty", cloud_.localStatusPath.c_str());
        SetErr(Header::ST_BAD_PARAM);
        result = -1;
    }
    if (GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop loop");
        return -1;
    }
    return result;
}

// The end request carries the session's recorded result, or ST_SUCCESS when there is none, so the
// worker learns how the restore ended. WORKER_END_SENT is set before sending, even if the send
// then fails.
bool RestoreController::CloudDownloadEnd()
{
    const Header_Result result = HasErr() ? GetErr() : Header::ST_SUCCESS;
    cloud_.workerFlags |= Flags::WORKER_END_SENT;
    DownloaderEndRequest request;
    logRequest(*this, "CMD_END", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_END, request,
                                      answerOf<DownloaderEndResponse, &RestoreController::CloudDownloadEndCB>, this,
                                      result, ImgErrInfo()) < 0) {
        PROTO_IMGERR("failed to end cloud downloader");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (GetEventHelper().StartLoop() < 0) {
        PROTO_IMGERR("Preparing stage: failed to start looping");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // Only CloudDownloadEndCB sets WORKER_END_ANSWERED, so a loop that stopped for another reason,
    // such as a disconnect or a signal, is caught here.
    if (!(cloud_.workerFlags & Flags::WORKER_END_ANSWERED)) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("BUG failed: interrupt by other signal before recving response");
        return false;
    }
    return true;
}

// The flag is set before recording, so an error answer still counts as answered.
int RestoreController::CloudDownloadEndCB(CloudDownloadHeader* header, DownloaderEndResponse* response, bool isErr,
                                          Header_Result ret)
{
    cloud_.workerFlags |= Flags::WORKER_END_ANSWERED;
    recordAnswer(*this, header, *response, isErr, ret);
    if (GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop looping");
        return -1;
    }
    return 0;
}

// Drains the input buffer one packet at a time. It stops when HandlePacket leaves hasData false,
// and returns false on HandlePacket's first negative result.
bool RestoreController::HandleCloudDownloaderResponse(bufferevent* bev, void*)
{
    while (GetEventHelper().HasDataInBuf(EventHelper::BUF_INPUT)) {
        bool hasData = false;
        if (cloud_.downloader.HandlePacket(&hasData) < 0) {
            return false;
        }
        if (!hasData) {
            break;
        }
    }
    (void)bev;
    return true;
}

// The bufferevent read callback; ctx is the controller given at CreateChannel. A failed packet
// records ST_UNKNOWN only when nothing was recorded before, then ends the session through
// SafeTerminate.
void RestoreController::cloud_downloader_response_cb(bufferevent* bev, void* ctx)
{
    auto* controller = static_cast<RestoreController*>(ctx);
    if (!bev || !controller) {
        PROTO_IMGERR("bad parameters");
        return;
    }
    if (!controller->HandleCloudDownloaderResponse(bev, ctx)) {
        if (!controller->HasErr()) {
            controller->SetErr(Header::ST_UNKNOWN);
        }
        PROTO_IMGERR("failed to handle packet from cloud downloader");
        PROTO_IMGERR("failed to handle worker response");
        controller->SafeTerminate(TERMINATE_AFTER_ERROR);
    }
}

// On connect it only stops the loop. A false return makes cloud_downloader_connectcb record an
// error and terminate.
bool RestoreController::CloudDownloadConnectHandler(bufferevent*)
{
    if (GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop looping");
        return false;
    }
    return true;
}

// Clearing WORKER_CONNECTED keeps StopCloudDownloader from sending an end request over a channel
// the worker has closed.
bool RestoreController::CloudDownloadConnectFailHandler(bufferevent*)
{
    cloud_.workerFlags &= ~Flags::WORKER_CONNECTED;
    PROTO_IMGERR("Cloud downloader is disconnected: [%u]", static_cast<unsigned>(cloud_.workerPid));
    return true;
}

// A connect event returns unless stopping the loop failed. End of file or an error clears the
// connected flag and falls through to ST_UNKNOWN and termination. Any other event is only logged.
void RestoreController::cloud_downloader_connectcb(bufferevent* bev, short events, void* ctx)
{
    auto* controller = static_cast<RestoreController*>(ctx);
    if (!bev || !controller) {
        PROTO_IMGERR("BUG: no parameter provide: bev[%s]", bev ? "Not NULL" : "NULL");
        return;
    }
    if (events & BEV_EVENT_CONNECTED) {
        if (controller->CloudDownloadConnectHandler(bev)) {
            return;
        }
    } else if (events & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) {
        controller->CloudDownloadConnectFailHandler(bev);
        PROTO_IMGERR("Connection error from cloud downloader: [%d]", static_cast<int>(events));
    } else {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] Connection closed by worker, other error: %X", static_cast<unsigned>(events));
        }
        return;
    }
    controller->SetErr(Header::ST_UNKNOWN);
    controller->SafeTerminate(TERMINATE_AFTER_ERROR);
}

// Signals at most once per worker, through WORKER_TERMINATED, and does nothing without a pid. A
// worker that has begun gets SIGTERM; one that has not gets SIGKILL. It does not wait: reaping is
// left to reapChildren.
void RestoreController::TerminateCloudDownloader()
{
    if (cloud_.workerPid <= 0) {
        return;
    }
    if (cloud_.workerFlags & Flags::WORKER_TERMINATED) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] cloud downloader has been stopped, skip stop. [%u]",
                         static_cast<unsigned>(cloud_.workerPid));
        }
        return;
    }
    cloud_.workerFlags |= Flags::WORKER_TERMINATED;
    const int signal = (cloud_.workerFlags & Flags::WORKER_BEGUN) ? SIGTERM : SIGKILL;
    if (!SafeKillWorker(cloud_.workerPid, signal)) {
        PROTO_IMGERR("[RestoreCtrl] failed to stop cloud downloader[%u], signum[%u], errno=[%m]",
                     static_cast<unsigned>(cloud_.workerPid), static_cast<unsigned>(signal));
    }
}

// A worker that has begun gets the end request when still connected, then SIGUSR1; one that has
// not begun gets SIGKILL. For example, if the worker has begun and is connected but the end
// request fails, SIGUSR1 is still sent and the result is false. A failed signal returns false in
// every case.
bool RestoreController::StopCloudDownloader()
{
    int signal = SIGKILL;
    bool ok = true;
    if (cloud_.workerFlags & Flags::WORKER_BEGUN) {
        signal = SIGUSR1;
        if ((cloud_.workerFlags & Flags::WORKER_CONNECTED) && !CloudDownloadEnd()) {
            PROTO_IMGERR("[RestoreCtrl] failed to send end to cloud downloader");
            ok = false;
        }
    }
    if (!SafeKillWorker(cloud_.workerPid, signal)) {
        PROTO_IMGERR("[RestoreCtrl] failed to stop cloud downloader[%u], signum[%u], errno=[%m]",
                     static_cast<unsigned>(cloud_.workerPid), static_cast<unsigned>(signal));
        return false;
    }
    return ok;
}

// A pid of zero or below gives false without signalling anything.
bool RestoreController::SafeKillWorker(int pid, int signal)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[BkpCtrl] kill process [%u], signal: [%d]", static_cast<unsigned>(pid), signal);
    }
    return pid > 0 && OVRE::Backup::Process::safeKillProc(pid, kWorkerName, signal);
}

// Builds one path_list item per entry, holding the share's type and name and the entry's path.
// Paths are encrypted first when the task encrypts data, and a failed encryption stops before
// anything is sent. It then runs the loop until CloudDownloadFileIndexCB stops it.
bool RestoreController::CloudDownloadFileIndex(const std::list<CloudDownloadFileIndexInfo>& list)
{
    DownloadFileIndexRequest request;
    for (const CloudDownloadFileIndexInfo& info : list) {
        FileIndexPathInfo* item = request.add_path_list();
        item->mutable_db()->set_type(info.db.type);
        item->mutable_db()->set_name(info.db.share.getName());
        std::string path = info.path;
        // encryptPath rewrites the local copy, so info.path stays readable for the log.
        if (context.task.isDataEnc() && !context.restoreKey.encryptPath(path)) {
            SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to encrypt file name [%s]", info.path.c_str());
            return false;
        }
        item->set_relative_file_path(path);
        item->set_is_traverse(info.isTraverse);
    }
    logRequest(*this, "CMD_DOWNLOAD_FILE_INDEX", request);
    if (cloud_.downloader.SendRequest(
            CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX, request,
            answerOf<DownloadFileIndexResponse, &RestoreController::CloudDownloadFileIndexCB>, this,
            Header::ST_SUCCESS) < 0) {
        PROTO_IMGERR("failed to send request to cloud uploader");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (GetEventHelper().StartLoop() < 0) {
        PROTO_IMGERR("failed to do libevent-looping");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (HasErr()) {
        PROTO_IMGERR("Error occurs during download file index, error[%d]", static_cast<int>(GetErr()));
        return false;
    }
    return true;
}

int RestoreController::CloudDownloadFileIndexCB(CloudDownloadHeader* header, DownloadFileIndexResponse* response,
                                                bool isErr, Header_Result ret)
{
    recordAnswer(*this, header, *response, isErr, ret);
    if (GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop loop");
        return -1;
    }
    return 0;
}

// Lists each item as a bucket or a file and passes the session's partial option. Unlike the other
// requests it runs the loop only once, so it returns while the worker downloads.
// WORKER_DOWNLOADING stays set until CloudDownloadFileCB clears it.
bool RestoreController::CloudDownloadFile(std::list<CloudDownloadFileInfo> items)
{
    DownloadFileRequest request;
    for (const CloudDownloadFileInfo& info : items) {
        DownloadFileInfo* item = request.add_file_list();
        item->set_file_type(info.isBucket ? DownloadFileInfo::BUCKET_TYPE : DownloadFileInfo::FILE_TYPE);
        item->set_name(info.name);
    }
    request.set_enable_partial(enablePartial);
    logRequest(*this, "CMD_DOWNLOAD_FILE", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE, request,
                                      answerOf<DownloadFileResponse, &RestoreController::CloudDownloadFileCB>, this,
                                      Header::ST_SUCCESS) < 0) {
        PROTO_IMGERR("failed to send request to cloud downloader");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // The packet leaves now; its answer is awaited one batch later.
    if (GetEventHelper().LoopOnce() < 0) {
        PROTO_IMGERR("failed to do libevent-looping");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    cloud_.workerFlags |= Flags::WORKER_DOWNLOADING;
    return true;
}

// Clears WORKER_DOWNLOADING and stops the loop in which the answer was awaited.
int RestoreController::CloudDownloadFileCB(CloudDownloadHeader* header, DownloadFileResponse* response, bool isErr,
                                           Header_Result ret)
{
    recordAnswer(*this, header, *response, isErr, ret);
    cloud_.workerFlags &= ~Flags::WORKER_DOWNLOADING;
    if (GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop loop");
        return -1;
    }
    return 0;
}

// Polls every child with WNOHANG about every 20 ms. A child is dropped once reaped, or when
// waitpid reports ECHILD. After kReapPatience the rest get SIGKILL and a blocking wait. For
// example, a worker that exits after 100 ms is dropped within about six polls. The parameter
// folder is removed only after all children are gone.
void RestoreController::reapChildren()
{
    const auto deadline = std::chrono::steady_clock::now() + kReapPatience;
    while (!children.empty()) {
        for (auto it = children.begin(); it != children.end();) {
            const pid_t got = waitpid(*it, nullptr, WNOHANG);
            // erase returns the next iterator. A zero result (still running) or any other error
            // keeps the pid for the next round.
            it = (got == *it || (got < 0 && errno == ECHILD)) ? children.erase(it) : std::next(it);
        }
        if (children.empty()) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            for (int pid : children) {
                PROTO_IMGERR("[RestoreCtrl] worker [%d] did not end, killing it", pid);
                OVRE::Backup::Process::safeKillProc(pid, kWorkerName, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            children.clear();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    removeParamFolder();
}

// Marks the worker terminated first, so TerminateCloudDownloader will not signal it again. It then
// signals and reaps the worker, drops the channel and removes the restore cache. It is used after
// a failed connect (SIGUSR1) and a failed begin (SIGKILL).
void RestoreController::abandonWorker(int signal)
{
    cloud_.workerFlags |= Flags::WORKER_TERMINATED;
    SafeKillWorker(cloud_.workerPid, signal);
    reapChildren();
    GetEventHelper().DisConnect();
    cloud_.workerFlags &= ~Flags::WORKER_CONNECTED;
    const std::string& cache = cloud_.restoreCache.absPath;
    if (!cache.empty() && !OVRE::Backup::removeAll(cache)) {
        PROTO_IMGERR("failed to removeAll [%s]", cache.c_str());
    }
}

// The results of unlink and rmdir are ignored, and rmdir leaves a folder that is not empty.
// Clearing the path makes a later call do nothing.
void RestoreController::removeParamFolder()
{
    // Normally the worker removed the file; a worker that died first did not.
    if (cloud_.paramFolder.empty()) {
        return;
    }
    unlink(OVRE::Backup::Path::join(cloud_.paramFolder, "param").c_str());
    rmdir(cloud_.paramFolder.c_str());
    cloud_.paramFolder.clear();
}

}  // namespace Protocol
