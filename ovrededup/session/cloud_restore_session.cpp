// The download worker of a cloud restore (cloud_restore_session.h): its
// preparation, launch and channel, the exchanges with it, and the rules by
// which it is terminated, stopped and reaped.

#include "ovrededup/session/cloud_restore_session.h"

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
#include "transfer/transfer_agent_vevaduvor.h"

namespace Protocol {

using OVRE::Dedup::Cloud::Result;
using Flags = cloud_restore_util;

namespace {

// The process name safeKillProc is given with every signal sent to the worker here, both for the
// worker's own pid and for any leftover child that reapChildren gives up on.
const char* const kWorkerName = "vantry";
// How long a stopped worker may take to end before it is killed.
const auto kReapPatience = std::chrono::seconds(30);
// How long the killed helpers of a worker may take to be gone.
const auto kGroupPatience = std::chrono::seconds(2);

// Recovers the session from the callback argument's context pointer. A null argument yields null,
// which answerOf logs as a bug and answers with -1.
CloudRestoreSession* sessionOf(void* cbArg)
{
    auto* arg = static_cast<CallbackArgument*>(cbArg);
    return arg ? static_cast<CloudRestoreSession*>(arg->context) : nullptr;
}

// Adapts the generic packet callback to one typed member handler, with one instantiation per
// response type. It casts the header and the body and turns the integer result into a
// Header_Result before calling the handler. Without a session the handler never runs.
template <typename Response, int (CloudRestoreSession::*Handler)(CloudDownloadHeader*, Response*, bool, Header_Result)>
int answerOf(Message* header, void* body, int ret, bool isErr, void* cbArg)
{
    CloudRestoreSession* session = sessionOf(cbArg);
    if (!session) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    return (session->*Handler)(static_cast<CloudDownloadHeader*>(header), static_cast<Response*>(body), isErr,
                               static_cast<Header_Result>(ret));
}

// Gives the name of the worker's resumable status. When there is no header, no error info or no
// status, it gives a fixed placeholder instead, so the error log always has a value to print.
const char* resumeName(const CloudDownloadHeader* header)
{
    if (!header || !header->has_err_info() || !header->err_info().has_resumable_status()) {
        return "NOT_SPECIFIED_RESUMABLE";
    }
    return ResumeStatus_Name(header->err_info().resumable_status()).c_str();
}

// The worker's error, as every response callback records and logs it.
void recordAnswer(ClientBase& controller, CloudDownloadHeader* header, const google::protobuf::Message& body,
                  bool isErr, Header_Result ret)
{
    // Without a header the command prints as an empty string rather than being read through a null
    // pointer.
    const char* cmd = header ? CloudDownloadHeader_Command_Name(header->cmd()).c_str() : "";
    // Only an answer marked as an error touches the owner's error. Detailed error info is passed
    // on, with its from_server bit, when the header carries it; otherwise just the result code is
    // set.
    if (isErr) {
        if (header && header->has_err_info()) {
            controller.SetErrDetail(ret, header->err_info(), false, header->err_info().from_server());
        } else {
            controller.SetErr(ret);
        }
        PROTO_IMGERR("Failed to [%s]: response:[%s], resume_status: [%s]", cmd, Header_Result_Name(ret).c_str(),
                     resumeName(header));
    }
    // Every answer is logged at debug level, successes included, together with its printed body.
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("%s %s Response: [%s], st: [%s]", "[RestoreCtrl]", "Recv", cmd, Header_Result_Name(ret).c_str());
        PROTO_IMGERR("%s Parameter: [%s]", "[RestoreCtrl]", controller.GetDebugHelper().Print(body));
    }
}

// Mirrors recordAnswer for the sending side: the command name and printed body go to the log at
// debug level, and nothing is sent from here.
void logRequest(ClientBase& controller, const char* cmd, const google::protobuf::Message& body)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("%s %s Request: [%s]", "[RestoreCtrl]", "Send", cmd);
        PROTO_IMGERR("%s Parameter: [%s]", "[RestoreCtrl]", controller.GetDebugHelper().Print(body));
    }
}

}  // namespace

// Stores references only. No socket, process or cache exists until Prepare runs prepareState and
// startWorker.
CloudRestoreSession::CloudRestoreSession(ClientBase& owner, RestoreContext& context, cloud_restore_util& state)
    : owner_(owner), context_(context), cloud_(state)
{
}

// This is the read callback that Connect registers on the worker channel. A failure to handle a
// packet sets ST_UNKNOWN only when no error is recorded yet, so a more specific error that a
// handler already set is kept, and then the owner terminates.
void CloudRestoreSession::responseArrived(bufferevent* bev, void* ctx)
{
    auto* session = static_cast<CloudRestoreSession*>(ctx);
    if (!bev || !session) {
        PROTO_IMGERR("bad parameters");
        return;
    }
    if (!session->HandleResponse()) {
        ClientBase& owner = session->owner_;
        if (!owner.HasErr()) {
            owner.SetErr(Header::ST_UNKNOWN);
        }
        PROTO_IMGERR("failed to handle packet from cloud downloader");
        PROTO_IMGERR("failed to handle worker response");
        owner.SafeTerminate(TERMINATE_AFTER_ERROR);
    }
}

// A connect event stops the loop, and only a failure to stop it falls through to the error path.
// End of file or a channel error clears WORKER_CONNECTED first, so that later waits do not block
// on a worker that is gone. Any other event is logged and otherwise ignored.
void CloudRestoreSession::channelEvent(bufferevent* bev, short events, void* ctx)
{
    auto* session = static_cast<CloudRestoreSession*>(ctx);
    if (!bev || !session) {
        PROTO_IMGERR("BUG: no parameter provide: bev[%s]", bev ? "Not NULL" : "NULL");
        return;
    }
    if (events & BEV_EVENT_CONNECTED) {
        if (session->HandleConnected()) {
            return;
        }
    } else if (events & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) {
        session->HandleDisconnected();
        PROTO_IMGERR("Connection error from cloud downloader: [%d]", static_cast<int>(events));
    } else {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] Connection closed by worker, other error: %X", static_cast<unsigned>(events));
        }
        return;
    }
    session->owner_.SetErr(Header::ST_UNKNOWN);
    session->owner_.SafeTerminate(TERMINATE_AFTER_ERROR);
}

// The state must be ready before the worker launches, because Launch and createRestoreCache read
// the uuid and cache paths that prepareState fills in. Only a failed launch reports a share
// result: cancel when the owner's error is ST_CANCEL, failed otherwise.
bool CloudRestoreSession::Prepare()
{
    if (!prepareState()) {
        PROTO_IMGERR("[RestoreCtrl] failed to init cloud param");
        return false;
    }
    if (startWorker()) {
        return true;
    }
    if (context_.progress) {
        using namespace OVRE::Backup;
        context_.progress->SetShareResult(owner_.GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                               : PROGRESS_RESULT_FAILED);
    }
    return false;
}

// Fills cloud_ in this order: the cloud context, the reader's control id and uuid, the control
// folder, the restore cache path derived from that uuid, and relink. Each step depends on the ones
// before it, and the first failure returns false.
bool CloudRestoreSession::prepareState()
{
    using namespace OVRE::Dedup::Cloud;
    const OVRE::Backup::Task& task = context_.task;
    const std::string repoPath = context_.repoInfo.getPath();
    // An empty repository string is rejected before it is parsed, because every later step needs
    // the repository.
    if (context_.repoJson.empty()) {
        PROTO_IMGERR("failed: cloud repository ifno is empty");
        return false;
    }
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(context_.repoJson);
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("repo Info: Name [%s], TargetType [%s], TransferType [%s]", repo.getName().c_str(),
                     repo.getTargetType().c_str(), repo.getTransferType().c_str());
    }
    CLOUD_CONTEXT ctx;
    ctx.agent = context_.transferAgent;
    ctx.repository = repo;
    ctx.task = task;
    ctx.repoPath = repoPath;
    ctx.targetId = task.getTargetId();
    ctx.targetName = task.getName();
    ctx.taskId = task.getId();
    int level = -1;
    // The debug level is -1 whenever the debug helper reports debugging as off.
    ctx.debugLevel = owner_.GetDebugHelper().DebugEnable(level) ? level : -1;
    if (!ctx.agent || !ctx.agent->isValid()) {
        PROTO_IMGERR("Cloud TA is not valid");
        return false;
    }
    if (!ctx.agent->setTransferOption(task)) {
        PROTO_IMGERR("TA setTransferOption failed");
        return false;
    }
    // The context is stored only after the agent proved valid and accepted the task's transfer
    // options.
    cloud_.cloudCtx = ctx;
    Control::ControlID readerId;
    if (!readerId.set(Control::CONTROL_TYPE_READER, context_.versionId, "")) {
        PROTO_IMGERR("failed to set control id [%s], version_id: [%d]", repoPath.c_str(), context_.versionId);
        return false;
    }
    cloud_.uuid = readerId.getUUID();
    Control reader;
    // controlFolder is assigned inside the condition, and an empty path counts as failure.
    // releaseWorker later removes this folder, so an empty one is never stored and passed on as a
    // path to remove.
    if (!reader.init(readerId, ctx) || (cloud_.controlFolder = reader.getLocalStatusPath("")).empty()) {
        PROTO_IMGERR("failed to find the control folder of reader [%s]", repoPath.c_str());
        return false;
    }
    // The cache path depends on the uuid taken from the reader id just above; this only computes
    // the path, and createRestoreCache creates the folders later.
    const Result cache = Utils::getRestoreCacheDir(repoPath, ctx.targetId, cloud_.uuid, cloud_.restoreCache);
    if (!cache) {
        PROTO_IMGERR("failed to get restore cache dir [%s], target id: [%s], uuid: [%s], ret[%d]", repoPath.c_str(),
                     ctx.targetId.c_str(), cloud_.uuid.c_str(), static_cast<int>(cache.get()));
        return false;
    }
    Relink::Param relinkParam;
    relinkParam.versionId = context_.versionId;
    relinkParam.readerId = &readerId;
    if (!cloud_.relink.init(cloud_.cloudCtx, relinkParam)) {
        PROTO_IMGERR("failed to init relink");
        return false;
    }
    // A negative task id marks a restore from another task's data. startWorker then starts a
    // transfer helper ahead of time.
    cloud_.restoreFromOther = task.getId() < 0;
    return true;
}

// Creates the root folder first and then the per-uuid folder inside it; a failure at either step
// logs the cache path and stops the launch.
bool CloudRestoreSession::createRestoreCache()
{
    using namespace OVRE::Dedup::Cloud;
    const std::string repoPath = context_.repoInfo.getPath();
    const std::string& targetId = cloud_.cloudCtx.targetId;
    const Result root = Utils::createRestoreCacheRoot(repoPath, targetId);
    if (!root) {
        PROTO_IMGERR("failed to create_restore_cache_dir [%s], ret[%d]", cloud_.restoreCache.absPath.c_str(),
                     static_cast<int>(root.get()));
        PROTO_IMGERR("[RestoreCtrl] failed to create restore cache");
        return false;
    }
    if (!Utils::createRestoreCacheDir(repoPath, targetId, cloud_.uuid)) {
        PROTO_IMGERR("failed to create_restore_cache_dir [%s]", cloud_.restoreCache.absPath.c_str());
        PROTO_IMGERR("[RestoreCtrl] failed to create restore cache");
        return false;
    }
    return true;
}

// Runs cache, socket pair, launch, connect and begin, in that order. Each failure undoes what came
// before it: before the launch only descriptors are closed, and after it the worker is signalled,
// reaped and its folders removed through abandonWorker.
bool CloudRestoreSession::startWorker()
{
    if (!createRestoreCache()) {
        return false;
    }
    // fds[0] is this side's end of the channel, and fds[1] is handed to the worker.
    evutil_socket_t fds[2] = {-1, -1};
    if (evutil_socketpair(AF_UNIX, SOCK_STREAM, 0, fds) < 0) {
        PROTO_IMGERR("[RestoreCtrl] opening stream socket pair, errno=[%m]");
        PROTO_IMGERR("[RestoreCtrl] failed to create socket pair");
        return false;
    }
    // Our end must not leak into the worker or the storage helpers.
    evutil_make_socket_closeonexec(fds[0]);
    int pid = -1;
    const bool launched = Launch(cloud_.uuid, cloud_.restoreCache.absPath, fds[1], pid);
    // Only the worker holds its end now: its exit shows as end of file.
    close(fds[1]);
    if (!launched) {
        PROTO_IMGERR("[RestoreCtrl] failed to launch cloud downloader");
        close(fds[0]);
        return false;
    }
    // The pid is recorded before connecting, so that every later failure path can signal it and
    // reapChildren can find it in children_.
    cloud_.workerPid = pid;
    children_.insert(pid);
    if (!Connect(fds[0])) {
        PROTO_IMGERR("[RestoreCtrl] failed to launch cloud downloader: [%d]", fds[0]);
        close(fds[0]);
        abandonWorker(SIGUSR1);
        return false;
    }
    if (!Begin()) {
        owner_.SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to begin cloud downloader for start");
        // A worker that never began gets no end request: it is killed.
        abandonWorker(SIGKILL);
        return false;
    }
    // WORKER_BEGUN decides later that Terminate sends SIGTERM instead of SIGKILL, and that Stop
    // sends End and SIGUSR1.
    cloud_.workerFlags |= Flags::WORKER_BEGUN;
    launched_ = true;
    if (cloud_.restoreFromOther) {
        // Resolving the buckets' names lists the store from here once the walk
        // ends: our helper starts meanwhile, not while the worker's do.
        OVRE::Backup::startHelpersAhead(*cloud_.cloudCtx.agent, 1);
    }
    return true;
}

// Writes the worker's parameters as JSON into a file in a fresh temporary folder, then spawns the
// program with --param pointing at that file. The folder is kept and recorded in paramFolder only
// when the spawn succeeds.
bool CloudRestoreSession::Launch(const std::string& uuid, const std::string& restoreCache, int sockFd, int& pid)
{
    // The parameters carry the repository's credentials: a private folder,
    // a 0600 file, and the worker deletes the file once it has read it.
    OVRE::Backup::ScopedTempFolder folder("");
    if (!folder.isValid()) {
        PROTO_IMGERR("failed to create a folder for the worker's parameters");
        return false;
    }
    const std::string paramPath = OVRE::Backup::Path::join(folder.getPath(), "param");
    // An empty workerProgram falls back to the installed worker path, and if that is empty as well
    // the launch fails.
    const std::string program = context_.workerProgram.empty() ? OVRE::Backup::getImgBkpWorkerPath()
                                                               : context_.workerProgram;
    if (program.empty()) {
        PROTO_IMGERR("failed to launch cloud downloader");
        return false;
    }
    OVRE::Backup::SubProcess command(program);
    // The argument list ends with nullptr.
    command.addArgList("--bkp-cloud-downloader", "--param", paramPath.c_str(), nullptr);
    // Its storage helpers join its group: none outlives a worker that died.
    command.setOwnProcessGroup();

    CLOUD_DOWNLOADER_CTX params;
    params.taskJson = context_.task.getOptions().optToJsonString();
    params.repoJson = context_.repoJson;
    params.repoPath = context_.repoInfo.getPath();
    params.restoreCache = restoreCache;
    params.uuid = uuid;
    params.taskId = context_.task.getId();
    params.versionId = context_.versionId;
    params.controlSocket = sockFd;
    // The worker writes progress only when this side has a progress sink.
    params.writeProgress = static_cast<bool>(context_.progress);
    Json::Value json;
    if (!params.toJson(json)) {
        PROTO_IMGERR("failed to toJson");
        return false;
    }
    if (!toFileJsonParam(json, paramPath)) {
        PROTO_IMGERR("failed to write worker-param to file [%s]", paramPath.c_str());
        return false;
    }
    // The descriptor listed here is the same one named in params.controlSocket, which is how the
    // worker finds its end of the channel.
    pid = command.callNoWait({sockFd});
    if (pid < 0) {
        PROTO_IMGERR("failed to launch cloud downloader");
        // A spawn that failed leaves no reader for the file, so it is unlinked here.
        unlink(paramPath.c_str());
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("PID ==> [RestoreCtrl]: %u, [CloudDownloader]: %u", static_cast<unsigned>(getpid()),
                     static_cast<unsigned>(pid));
    }
    // The worker reads and deletes the file; the folder goes once it is empty.
    folder.preserve();
    // Falls back to the directory of paramPath when the folder reports an empty path, so
    // removeParamFolder still has somewhere to look.
    cloud_.paramFolder = folder.getPath().empty() ? OVRE::Backup::Path::dirname(paramPath) : folder.getPath();
    return true;
}

// Registers responseArrived and channelEvent on the socket with this session as their argument,
// then binds the downloader client to the channel's buffer event and loop. WORKER_CONNECTED, which
// loopForAnswer requires, is set only after all of this succeeds.
bool CloudRestoreSession::Connect(int fd)
{
    if (fd < 0) {
        PROTO_IMGERR("BUG: bad parameter: [%d]", fd);
        owner_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    EventHelper& loop = owner_.GetEventHelper();
    cloud_.downloader.Init();
    if (loop.CreateChannel(fd, responseArrived, nullptr, channelEvent, this) < 0) {
        return fail("failed to setup channel");
    }
    cloud_.downloader.SetBufEvent(loop.GetBufEvent());
    cloud_.downloader.SetEventHelper(&loop);
    cloud_.workerFlags |= Flags::WORKER_CONNECTED;
    return true;
}

// Sends CMD_BEGIN and runs the loop until BeginAnswered stops it. Success needs three things: the
// loop ran, no error was recorded, and the answer delivered a local status path.
bool CloudRestoreSession::Begin()
{
    DownloaderBeginRequest request;
    logRequest(owner_, "CMD_BEGIN", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_BEGIN, request,
                                      answerOf<DownloaderBeginResponse, &CloudRestoreSession::BeginAnswered>, this,
                                      Header::ST_SUCCESS) < 0) {
        return fail("failed to send request to cloud downloader");
    }
    if (loopForAnswer() < 0) {
        return fail("Preparing stage: failed to start looping");
    }
    if (owner_.HasErr()) {
        PROTO_IMGERR("Error occurs during begin cloud downloader, error[%d]", static_cast<int>(owner_.GetErr()));
        return false;
    }
    if (cloud_.localStatusPath.empty()) {
        // The loop ended without the answer (a signal, a lost worker).
        owner_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

// Stores the worker's local status path. An answer without one sets ST_BAD_PARAM and returns -1,
// but the loop is stopped in either case so that Begin can return.
int CloudRestoreSession::BeginAnswered(CloudDownloadHeader* header, DownloaderBeginResponse* response, bool isErr,
                                       Header_Result ret)
{
    recordAnswer(owner_, header, *response, isErr, ret);
    int result = 0;
    if (response->has_local_status_path()) {
        cloud_.localStatusPath = response->local_status_path();
    }
    if (cloud_.localStatusPath.empty()) {
        PROTO_IMGERR("cloud_.localStatusPath [%s] is empty", cloud_.localStatusPath.c_str());
        owner_.SetErr(Header::ST_BAD_PARAM);
        result = -1;
    }
    return stopLoop("failed to stop loop") < 0 ? -1 : result;
}

// The result code sent with CMD_END is the owner's current error, or success, so the worker learns
// how the restore ended. WORKER_END_SENT is set before sending, even if the send then fails.
bool CloudRestoreSession::End()
{
    const Header_Result result = owner_.HasErr() ? owner_.GetErr() : Header::ST_SUCCESS;
    cloud_.workerFlags |= Flags::WORKER_END_SENT;
    DownloaderEndRequest request;
    logRequest(owner_, "CMD_END", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_END, request,
                                      answerOf<DownloaderEndResponse, &CloudRestoreSession::EndAnswered>, this,
                                      result, ImgErrInfo()) < 0) {
        return fail("failed to end cloud downloader");
    }
    if (loopForAnswer() < 0) {
        return fail("Preparing stage: failed to start looping");
    }
    // The loop can also end without an answer, for example on a signal or because the worker is
    // gone. The flag set by EndAnswered is the only sign that the answer came.
    if (!(cloud_.workerFlags & Flags::WORKER_END_ANSWERED)) {
        owner_.SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("BUG failed: interrupt by other signal before recving response");
        return false;
    }
    return true;
}

int CloudRestoreSession::EndAnswered(CloudDownloadHeader* header, DownloaderEndResponse* response, bool isErr,
                                     Header_Result ret)
{
    // The flag is set before anything else, so End sees the answer even if logging or stopping the
    // loop fails.
    cloud_.workerFlags |= Flags::WORKER_END_ANSWERED;
    recordAnswer(owner_, header, *response, isErr, ret);
    return stopLoop("failed to stop looping");
}

// Handles buffered packets one at a time. It stops when HandlePacket reports no complete packet,
// which leaves a partial packet in the buffer for the next read callback.
bool CloudRestoreSession::HandleResponse()
{
    while (owner_.GetEventHelper().HasDataInBuf(EventHelper::BUF_INPUT)) {
        bool hasData = false;
        if (cloud_.downloader.HandlePacket(&hasData) < 0) {
            return false;
        }
        if (!hasData) {
            break;
        }
    }
    return true;
}

// The connect event only ends the loop that was waiting for it.
bool CloudRestoreSession::HandleConnected()
{
    if (owner_.GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop looping");
        return false;
    }
    return true;
}

// Clearing WORKER_CONNECTED makes later loopForAnswer calls return at once instead of waiting for
// answers that cannot come.
bool CloudRestoreSession::HandleDisconnected()
{
    cloud_.workerFlags &= ~Flags::WORKER_CONNECTED;
    PROTO_IMGERR("Cloud downloader is disconnected: [%u]", static_cast<unsigned>(cloud_.workerPid));
    return true;
}

// Idempotent through WORKER_TERMINATED, and a pid of zero or less means no worker was launched. A
// worker that has begun gets SIGTERM and any other worker gets SIGKILL. Nothing is reaped here;
// that is left to ReapEnded or releaseWorker.
void CloudRestoreSession::Terminate()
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

// A worker that has begun and is still connected is first sent End, and it is signalled with
// SIGUSR1 even if End failed. A worker that never began is killed with SIGKILL.
bool CloudRestoreSession::Stop()
{
    int signal = SIGKILL;
    bool ok = true;
    if (cloud_.workerFlags & Flags::WORKER_BEGUN) {
        signal = SIGUSR1;
        if ((cloud_.workerFlags & Flags::WORKER_CONNECTED) && !End()) {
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

// The folders are released even when the stop failed, and ok reports a failure from either step.
bool CloudRestoreSession::Finish()
{
    bool ok = true;
    if (!Stop()) {
        PROTO_IMGERR("failed to stop cloud downloader");
        ok = false;
    }
    // Whatever the stop gave, the worker is reaped and the cache goes.
    ok = releaseWorker() && ok;
    launched_ = false;
    return ok;
}

// A pid of zero or less returns false without sending anything.
bool CloudRestoreSession::SafeKillWorker(int pid, int signal)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[BkpCtrl] kill process [%u], signal: [%d]", static_cast<unsigned>(pid), signal);
    }
    return pid > 0 && OVRE::Backup::Process::safeKillProc(pid, kWorkerName, signal);
}

// Logs what failed, sets ST_UNKNOWN and returns false, so callers can return its result directly.
bool CloudRestoreSession::fail(const char* what)
{
    PROTO_IMGERR("%s", what);
    owner_.SetErr(Header::ST_UNKNOWN);
    return false;
}

// Runs the loop until an answer stops it. A worker lost while the loop ran
// for something else (a cancel poll, a request leaving) stopped no loop and
// can answer nothing more: waiting for it would never end.
int CloudRestoreSession::loopForAnswer()
{
    if (!(cloud_.workerFlags & Flags::WORKER_CONNECTED)) {
        PROTO_IMGERR("Cloud downloader is disconnected: [%u]", static_cast<unsigned>(cloud_.workerPid));
        if (!owner_.HasErr()) {
            owner_.SetErr(Header::ST_UNKNOWN);
        }
        // Returns 0 rather than -1, so callers go on to their own checks (HasErr or a missing
        // answer flag) and find the error set here.
        return 0;
    }
    return owner_.GetEventHelper().StartLoop();
}

// Stops the loop without ending it for good. Answer handlers return its -1 so the packet layer
// sees the failure.
int CloudRestoreSession::stopLoop(const char* what)
{
    if (owner_.GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("%s", what);
        return -1;
    }
    return 0;
}

// A non-blocking sweep: children that have ended are reaped together with their process groups and
// dropped from children_, and running ones stay. It always returns 0.
int CloudRestoreSession::ReapEnded()
{
    for (auto it = children_.begin(); it != children_.end();) {
        it = reapEnded(*it) ? children_.erase(it) : std::next(it);
    }
    return 0;
}

// All entries go in one request, each with its share type, share name and traverse flag. When the
// task encrypts data, each path is encrypted first, and a path that fails to encrypt stops the
// call before anything is sent.
bool CloudRestoreSession::DownloadFileIndex(const std::list<CloudDownloadFileIndexInfo>& list)
{
    DownloadFileIndexRequest request;
    for (const CloudDownloadFileIndexInfo& info : list) {
        FileIndexPathInfo* item = request.add_path_list();
        item->mutable_db()->set_type(info.db.type);
        item->mutable_db()->set_name(info.db.share.getName());
        std::string path = info.path;
        if (context_.task.isDataEnc() && !context_.restoreKey.encryptPath(path)) {
            owner_.SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to encrypt file name [%s]", info.path.c_str());
            return false;
        }
        item->set_relative_file_path(path);
        item->set_is_traverse(info.isTraverse);
    }
    logRequest(owner_, "CMD_DOWNLOAD_FILE_INDEX", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX, request,
                                      answerOf<DownloadFileIndexResponse, &CloudRestoreSession::FileIndexAnswered>,
                                      this, Header::ST_SUCCESS) < 0) {
        return fail("failed to send request to cloud uploader");
    }
    if (loopForAnswer() < 0) {
        return fail("failed to do libevent-looping");
    }
    if (owner_.HasErr()) {
        PROTO_IMGERR("Error occurs during download file index, error[%d]", static_cast<int>(owner_.GetErr()));
        return false;
    }
    return true;
}

int CloudRestoreSession::FileIndexAnswered(CloudDownloadHeader* header, DownloadFileIndexResponse* response,
                                           bool isErr, Header_Result ret)
{
    recordAnswer(owner_, header, *response, isErr, ret);
    return stopLoop("failed to stop loop");
}

// Does not wait for the answer. LoopOnce flushes the packet, WORKER_DOWNLOADING marks the request
// as outstanding, and AwaitDownload later collects the answer.
bool CloudRestoreSession::DownloadFile(const std::list<CloudDownloadFileInfo>& items, bool enablePartial)
{
    DownloadFileRequest request;
    for (const CloudDownloadFileInfo& info : items) {
        DownloadFileInfo* item = request.add_file_list();
        item->set_file_type(info.isBucket ? DownloadFileInfo::BUCKET_TYPE : DownloadFileInfo::FILE_TYPE);
        item->set_name(info.name);
    }
    request.set_enable_partial(enablePartial);
    logRequest(owner_, "CMD_DOWNLOAD_FILE", request);
    if (cloud_.downloader.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE, request,
                                      answerOf<DownloadFileResponse, &CloudRestoreSession::FileAnswered>, this,
                                      Header::ST_SUCCESS) < 0) {
        return fail("failed to send request to cloud downloader");
    }
    // The packet leaves now; its answer is awaited one batch later.
    if (owner_.GetEventHelper().LoopOnce() < 0) {
        return fail("failed to do libevent-looping");
    }
    cloud_.workerFlags |= Flags::WORKER_DOWNLOADING;
    return true;
}

int CloudRestoreSession::FileAnswered(CloudDownloadHeader* header, DownloadFileResponse* response, bool isErr,
                                      Header_Result ret)
{
    recordAnswer(owner_, header, *response, isErr, ret);
    // The flag is cleared before the loop stops, so AwaitDownload can tell an answered request
    // from a loop that ended for another reason.
    cloud_.workerFlags &= ~Flags::WORKER_DOWNLOADING;
    return stopLoop("failed to stop loop");
}

// The loop runs only while a download is outstanding. An answer that already arrived during some
// other run of the loop has cleared the flag, so the wait is skipped.
bool CloudRestoreSession::AwaitDownload()
{
    if ((cloud_.workerFlags & Flags::WORKER_DOWNLOADING) && loopForAnswer() < 0) {
        return fail("Preparing stage: failed to start looping");
    }
    if (owner_.HasErr()) {
        PROTO_IMGERR("Error occurs during cloud download, error[%d]", static_cast<int>(owner_.GetErr()));
        // ST_PARTIAL from the worker becomes ST_NOT_COMPLETE, marked as not resumable.
        if (owner_.GetErr() == Header::ST_PARTIAL) {
            // What this batch and the rest of the schedule needed never arrived:
            // that is a failure, not a partial success.
            ImgErrInfo info;
            info.set_resumable_status(NOT_RESUMABLE);
            owner_.SetErrDetail(Header::ST_NOT_COMPLETE, info, true, true);
        }
        return false;
    }
    if (cloud_.workerFlags & Flags::WORKER_DOWNLOADING) {
        // The loop ended without the answer: a signal or a lost worker.
        owner_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

// Sweeps the children every 20 ms for up to 30 seconds. Any child still running after that is
// killed and has its group ended and reaped. The parameter folder is removed in every case, after
// the children are gone.
void CloudRestoreSession::reapChildren()
{
    const auto deadline = std::chrono::steady_clock::now() + kReapPatience;
    while (!children_.empty()) {
        for (auto it = children_.begin(); it != children_.end();) {
            it = reapEnded(*it) ? children_.erase(it) : std::next(it);
        }
        if (children_.empty()) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            for (int pid : children_) {
                PROTO_IMGERR("[RestoreCtrl] worker [%d] did not end, killing it", pid);
                OVRE::Backup::Process::safeKillProc(pid, kWorkerName, SIGKILL);
                endGroupAndReap(pid);
            }
            children_.clear();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    removeParamFolder();
}

// Returns true when the child is gone and has been handled, so it can be dropped from children_.
// ECHILD, meaning the pid is not a child that can still be waited for, also counts as gone.
bool CloudRestoreSession::reapEnded(int pid)
{
    siginfo_t info{};
    // Not reaped yet: while it is a zombie its id cannot name another group.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno == ECHILD;
    }
    // With WNOHANG and no child that has exited, si_pid stays 0, so this means the child is still
    // running.
    if (info.si_pid != pid) {
        return false;
    }
    endGroupAndReap(pid);
    return true;
}

// Kills the whole process group, reaps the worker, and then waits up to kGroupPatience for the
// group's helpers to disappear. After that it returns whether or not they are gone.
void CloudRestoreSession::endGroupAndReap(int pid)
{
    // A worker that died left its helpers mid-request, writing into the
    // restore cache: they end before the cache goes. A worker that ended
    // normally has ended them itself, and the group holds only the worker.
    kill(-pid, SIGKILL);
    // The reap is retried when a signal interrupts it, so the worker is not left as a zombie.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    const auto deadline = std::chrono::steady_clock::now() + kGroupPatience;
    while (OVRE::Backup::Process::groupRunning(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Marks the worker as terminated so that a later Terminate sends nothing more. It then signals the
// worker, reaps it and removes its folders, as used on the failure paths after launch.
void CloudRestoreSession::abandonWorker(int signal)
{
    cloud_.workerFlags |= Flags::WORKER_TERMINATED;
    SafeKillWorker(cloud_.workerPid, signal);
    releaseWorker();
}

// Reaping comes first, so that no helper is still writing into the restore cache when it is
// removed. An empty path is skipped. A failed removal does not stop the other removal, but it does
// make the result false.
bool CloudRestoreSession::releaseWorker()
{
    reapChildren();
    owner_.GetEventHelper().DisConnect();
    cloud_.workerFlags &= ~Flags::WORKER_CONNECTED;
    bool ok = true;
    // The schedules and the folder metadata name every restored path and its
    // destination; a later restore of the version writes them afresh.
    for (const std::string* folder : {&cloud_.restoreCache.absPath, &cloud_.controlFolder}) {
        if (!folder->empty() && !OVRE::Backup::removeAll(*folder)) {
            PROTO_IMGERR("failed to removeAll [%s]", folder->c_str());
            ok = false;
        }
    }
    return ok;
}

// Clearing paramFolder makes a second call do nothing.
void CloudRestoreSession::removeParamFolder()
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
