/*
 * Runs a worker that restores data from a cloud repository for a controller process that sends it
 * requests over a socket. startBackupCloudDownloader parses the parameters, and Init then sets up
 * the event base, loads the task and repository into _cloudCtx, and builds the reader Control and
 * the Relink that later requests use. It also registers one handler per command on the control
 * channel. Start runs the event loop: each readable burst goes through CtrlRequestCB, one packet
 * at a time, to BeginCB, DownloadFileCB, DownloadFileIndexCB or EndCB. Every reply passes through
 * answer, which can swap in a keep-alive error once the job is cancelled.
 */
#include "worker/cloud_download_controller.h"

#include <event2/buffer.h>
#include <unistd.h>

#include <limits>

#include "ovrededup/cloud/utils.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/session/error_conversion.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace Protocol {

using OVRE::Dedup::Cloud::Control;
using ControlID = OVRE::Dedup::Cloud::Control::ControlID;
using OVRE::Dedup::Cloud::Result;

namespace {

// The controller and its protocol helper, as a request callback gets them.
CloudDownloadController* controllerOf(void* cbArg)
{
    auto* arg = static_cast<CallbackArgument*>(cbArg);
    // Yields null when either the argument or its helper is missing, so dispatch refuses the call
    // before it dereferences the helper.
    return arg && arg->helper ? static_cast<CloudDownloadController*>(arg->context) : nullptr;
}

// Turns a member handler plus its request type into the plain callback signature the protocol
// helper takes. There is one instantiation per command, and each casts the generic header and body
// to that command's concrete message types.
template <typename Request, int (CloudDownloadController::*Handler)(CloudDownloadHeader*, Request*, ProtocolHelper&)>
int dispatch(Message* header, void* body, void* cbArg)
{
    CloudDownloadController* controller = controllerOf(cbArg);
    if (!controller) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    // The helper reference comes from the same argument that controllerOf has already checked for
    // null.
    return (controller->*Handler)(static_cast<CloudDownloadHeader*>(header), static_cast<Request*>(body),
                                  *static_cast<CallbackArgument*>(cbArg)->helper);
}

}  // namespace

CloudDownloadController::CloudDownloadController() : ClientBase(BACKUP_TYPE_DOWNLOADER) {}

CloudDownloadController::~CloudDownloadController() = default;

// Runs the steps in order and stops at the first failure, so a later step never runs on half-built
// state. Every failure, whichever step it comes from, is recorded as ST_UNKNOWN.
bool CloudDownloadController::Init(const CLOUD_DOWNLOADER_CTX& ctx,
                                   std::shared_ptr<OVRE::Backup::TransferAgent> agent)
{
    if (!InitDaemon()) {
        PROTO_IMGERR("failed to setup cloud downloader");
    } else if (!InitContext(ctx, std::move(agent))) {
        PROTO_IMGERR("failed to init config of cloud downloader");
    } else if (!SetupControlChannel(ctx.controlSocket)) {
        PROTO_IMGERR("failed to SetupControlChannel[%d]", ctx.controlSocket);
    } else {
        return true;
    }
    SetErr(Header::ST_UNKNOWN);
    return false;
}

bool CloudDownloadController::InitDaemon()
{
    if (gDebugLvl > 0) {
        PROTO_IMGERR("[CloudDownload]: start");
    }
    GetDebugHelper().Init("Cloud Downloader");
    // Re-initialises the base's backend, as libevent requires when a base is used in a process
    // forked after the base was created.
    event_reinit(GetEventHelper().GetBase());
    if (AddBuiltInEvent(this) < 0) {
        PROTO_IMGERR("failed to add built-in event");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // _nextPacket is fired by CtrlRequestCB when packets remain buffered, so they are handled
    // without waiting for new socket data.
    if (GetEventHelper().AddUserTriggerEvent(next_ctrl_pkt_cb, this, &_nextPacket) < 0) {
        PROTO_IMGERR("failed to add worker event");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

// A taskId below 1 means the task comes from the JSON text; otherwise it is loaded by id (taskId 5
// calls load(5)). The JSON must be non-empty in both cases, even though the id path never reads
// it.
bool CloudDownloadController::loadTask(const CLOUD_DOWNLOADER_CTX& ctx, OVRE::Backup::Task& task)
{
    if (ctx.taskJson.empty()) {
        PROTO_IMGERR("failed: cloud task json is empty");
        return false;
    }
    if (ctx.taskId < 1) {
        if (!task.loadFromJsonString(ctx.taskJson)) {
            PROTO_IMGERR("failed to import task from its json text");
            return false;
        }
    } else if (!task.load(ctx.taskId)) {
        PROTO_IMGERR("load config task [%d] failed", ctx.taskId);
        return false;
    }
    return true;
}

bool CloudDownloadController::InitContext(const CLOUD_DOWNLOADER_CTX& ctx,
                                          std::shared_ptr<OVRE::Backup::TransferAgent> agent)
{
    OVRE::Backup::Task task;
    if (!loadTask(ctx, task)) {
        return false;
    }
    if (ctx.repoJson.empty()) {
        PROTO_IMGERR("failed: cloud repository json is empty");
        return false;
    }
    _cloudCtx.repository.loadFromJsonString(ctx.repoJson);
    _cloudCtx.agent = agent;
    _cloudCtx.repoPath = ctx.repoPath;
    _cloudCtx.targetId = task.getTargetId();
    _cloudCtx.targetName = task.getName();
    _cloudCtx.taskId = task.getId();
    _cloudCtx.task = task;
    int level = -1;
    // Holds the level reported by DebugEnable, or -1 when debugging is off; InitSeqmReader later
    // passes it to the seq id mapping.
    _cloudCtx.debugLevel = GetDebugHelper().DebugEnable(level) ? level : -1;
    // A null agent or one reporting itself invalid fails initialisation before any control or
    // relink state is built.
    if (!agent || !agent->isValid()) {
        PROTO_IMGERR("Cloud TA is not valid");
        return false;
    }
    if (!agent->setTransferOption(task)) {
        PROTO_IMGERR("TA setTransferOption failed");
        return false;
    }
    // The pool's helpers start now, side by side, while the desktop program
    // walks the selection: the first downloads do not wait for them one by one.
    OVRE::Backup::startHelpersAhead(*agent, std::numeric_limits<unsigned>::max());
    ControlID readerId;
    // The reader id is keyed by the requested version and uuid; _control and _relink both use it.
    Result result = readerId.set(Control::CONTROL_TYPE_READER, ctx.versionId, ctx.uuid);
    if (!result) {
        PROTO_IMGERR("failed to set control id [%s], version_id: [%d], ret[%d]", ctx.repoPath.c_str(), ctx.versionId,
                     static_cast<int>(result.get()));
        return false;
    }
    if (!_control.init(readerId, _cloudCtx)) {
        PROTO_IMGERR("failed to init control: [%s]", ctx.repoPath.c_str());
        return false;
    }
    OVRE::Dedup::Cloud::Relink::Param relinkParam;
    relinkParam.versionId = ctx.versionId;
    relinkParam.readerId = &readerId;
    result = _relink.init(_cloudCtx, relinkParam);
    if (!result) {
        PROTO_IMGERR("failed to init relink, ret[%d]", static_cast<int>(result.get()));
        return false;
    }
    _versionId = ctx.versionId;
    _restoreCache = ctx.restoreCache;
    // A negative task id switches BEGIN from opening the local seq id mapping to downloading the
    // version index. It is also the only mode in which DOWNLOAD_FILE_INDEX is accepted.
    _restoreFromOther = task.getId() < 0;
    return true;
}

bool CloudDownloadController::SetupControlChannel(int fd)
{
    if (_protocol.Init() < 0) {
        return false;
    }
    // Read events go to ctrl_request_cb and connection errors to ctrl_conn_err_cb; both get this
    // controller as their context.
    if (GetEventHelper().AddBufEvent(fd, ctrl_request_cb, ctrl_conn_err_cb, this) < 0) {
        PROTO_IMGERR("failed to add buffer event");
        return false;
    }
    // The protocol sends its responses through the bufferevent just added, so it must be set
    // before any handler can answer.
    _protocol.SetBufEvent(GetEventHelper().GetBufEvent());
    _protocol.SetEventHelper(&GetEventHelper());
    if (!RegisterCtrlReqHandler(_protocol)) {
        PROTO_IMGERR("failed to register controller callback");
        return false;
    }
    return true;
}

bool CloudDownloadController::RegisterCtrlReqHandler(ProtocolCloudDownloader& helper)
{
    if (gDebugLvl > 0) {
        PROTO_IMGERR("[CloudDownload] Register call back function for controller request");
    }
    // The || chain stops at the first registration that fails, leaving the later commands
    // unregistered.
    if (helper.RegisterReqCB(CloudDownloadHeader::CMD_BEGIN,
                             dispatch<DownloaderBeginRequest, &CloudDownloadController::BeginCB>, this) < 0 ||
        helper.RegisterReqCB(CloudDownloadHeader::CMD_END,
                             dispatch<DownloaderEndRequest, &CloudDownloadController::EndCB>, this) < 0 ||
        helper.RegisterReqCB(CloudDownloadHeader::CMD_DOWNLOAD_FILE,
                             dispatch<DownloadFileRequest, &CloudDownloadController::DownloadFileCB>, this) < 0 ||
        helper.RegisterReqCB(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX,
                             dispatch<DownloadFileIndexRequest, &CloudDownloadController::DownloadFileIndexCB>,
                             this) < 0) {
        PROTO_IMGERR("failed to register request call_back");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

int CloudDownloadController::Start()
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[CloudDownload] Start Looping: [%u]", static_cast<unsigned>(getpid()));
    }
    // Blocks until the loop ends, for instance when a lost connection stops it through
    // DoSafeTerminate.
    if (GetEventHelper().StartLoop() < 0) {
        PROTO_IMGERR("failed to start loop event");
        SetErr(Header::ST_UNKNOWN);
        return -1;
    }
    if (gDebugLvl > 1) {
        PROTO_IMGERR("[CloudDownload] Stop Looping: [%u]", static_cast<unsigned>(getpid()));
    }
    return 0;
}

// Handles a single packet per call. If data is still buffered after it, the call fires
// _nextPacket, and next_ctrl_pkt_cb then calls this again on a later loop pass. Example: two
// requests arriving in one read take two calls; the second finds no data left and fires nothing.
bool CloudDownloadController::CtrlRequestCB()
{
    if (gDebugLvl > 0) {
        PROTO_IMGERR("[CloudDownload] Recv Ctrl Req");
    }
    bool hasData = false;
    if (_protocol.HandlePacket(&hasData) < 0) {
        PROTO_IMGERR("[CloudDownload] error occurs, stop the downloader");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (hasData && _protocol.DataSize() > 0) {
        if (gDebugLvl > 0) {
            PROTO_IMGERR("[CloudDownload] trigger next packet handling");
        }
        if (GetEventHelper().TriggerEvent(_nextPacket) < 0) {
            PROTO_IMGERR("failed to trigger next packet event");
            SetErr(Header::ST_UNKNOWN);
            return false;
        }
    }
    return true;
}

void CloudDownloadController::handlePacketFailure()
{
    PROTO_IMGERR("failed to handle ctrl packet event");
    SetErr(Header::ST_UNKNOWN);
    // With TERMINATE_AFTER_ERROR, this class's DoSafeTerminate does not stop the loop; only
    // TERMINATE_STOP_WORKER does.
    SafeTerminate(TERMINATE_AFTER_ERROR);
}

void CloudDownloadController::ctrl_request_cb(bufferevent* bev, void* ctx)
{
    auto* controller = static_cast<CloudDownloadController*>(ctx);
    if (!bev || !controller) {
        PROTO_IMGERR("BUG: no parameter provide");
        return;
    }
    if (!controller->CtrlRequestCB()) {
        controller->handlePacketFailure();
    }
}

void CloudDownloadController::next_ctrl_pkt_cb(evutil_socket_t, short, void* ctx)
{
    auto* controller = static_cast<CloudDownloadController*>(ctx);
    if (controller && !controller->CtrlRequestCB()) {
        controller->handlePacketFailure();
    }
}

void CloudDownloadController::ctrl_conn_err_cb(bufferevent*, short, void* ctx)
{
    auto* controller = static_cast<CloudDownloadController*>(ctx);
    if (!controller) {
        PROTO_IMGERR("BUG: no parameter provide");
        return;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR(
            "[CloudDownload] lost connection from controller, which should not happen since normally it "
            "should be killed by controller: ret");
    }
    // This flag makes startBackupCloudDownloader return 2 once the loop has stopped.
    controller->_lostConnection = true;
    controller->SetErr(Header::ST_CONNECT_FAILED);
    controller->SafeTerminate(TERMINATE_STOP_WORKER);
}

void CloudDownloadController::DoSafeTerminate(_tag_terminate_flag flag)
{
    if (flag == TERMINATE_STOP_WORKER && GetEventHelper().StopLoop(false) < 0) {
        PROTO_IMGERR("failed to stop loop");
    }
}

int CloudDownloadController::ReleaseChild()
{
    _daemon.WaitChild(false);
    return 0;
}

// Refuses the request when the peer's header already carries an error result. Otherwise, while
// gDebugLvl is at least 0, it logs the command name and the printed request body.
bool CloudDownloadController::acceptRequest(CloudDownloadHeader* header, const google::protobuf::Message& body)
{
    const char* cmd = CloudDownloadHeader_Command_Name(header->cmd()).c_str();
    if (ProtocolCloudDownloader::IsErr(header->ret())) {
        PROTO_IMGERR("err occurs from peers, cmd=[%s], ret: [%s]", cmd, Header_Result_Name(header->ret()).c_str());
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("%s %s Request: [%s]", "[CloudDownload]", "Recv", cmd);
        PROTO_IMGERR("%s Parameter: [%s]", "[CloudDownload]", GetDebugHelper().Print(body));
    }
    return true;
}

// result is a copy, so changeErrnoIfKeepAliveErr changes only what this one reply reports. The
// method returns -1 only when the send itself fails.
int CloudDownloadController::answer(ProtocolHelper& helper, int cmd, Header_Result result,
                                    google::protobuf::Message& body, const ImgErrInfo& detail, const char* failure)
{
    changeErrnoIfKeepAliveErr(_control, result);
    if (helper.SendResponse(cmd, result, body, detail) < 0) {
        PROTO_IMGERR("%s", failure);
        return -1;
    }
    return 0;
}

// Steps in order: the local base directory, then the seq id mapping, which is skipped in
// _restoreFromOther mode. In that mode it then downloads the version index, which also fills
// _remoteCommitSeqId. A success from the first step is what is returned when nothing else fails.
Result CloudDownloadController::PrepareCloudDownload()
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Initialize Cloud !!");
    }
    Result result = _control.prepareLocalBaseDir();
    if (!result) {
        PROTO_IMGERR("failed to prepareLocalParentDir: [%s, %s], ret[%d]", _cloudCtx.repoPath.c_str(),
                     _cloudCtx.targetId.c_str(), static_cast<int>(result.get()));
        return result;
    }
    if (!InitSeqmReader()) {
        PROTO_IMGERR("failed to download init seq reader");
        // result still holds the success from prepareLocalBaseDir, so it must be set to an error
        // explicitly.
        result.set(Result::RESULT_ERROR);
        return result;
    }
    if (_restoreFromOther) {
        result = _relink.downloadVersionIndex(_cloudCtx.task.isDataEnc(), _remoteCommitSeqId);
        if (!result) {
            PROTO_IMGERR("failed to relink file index, ret[%d]", static_cast<int>(result.get()));
        }
    }
    return result;
}

// A writer Control with version -1 and an empty uuid is built only to find the local status path
// of the mapping file. The mapping is then opened with full-sync journaling and the debug level
// from _cloudCtx.
bool CloudDownloadController::InitSeqmReader()
{
    if (_restoreFromOther) {
        return true;
    }
    ControlID writerId;
    Control writer;
    if (!writerId.set(Control::CONTROL_TYPE_WRITER, -1, "") || !writer.init(writerId, _cloudCtx)) {
        PROTO_IMGERR("failed to init control: [%s]", _cloudCtx.repoPath.c_str());
        return false;
    }
    const std::string path = writer.getLocalStatusPath(Control::seqMappingFileName_);
    if (!_seqMapping.init(path, OVRE::Dedup::Cloud::SeqIDMapping::JOURNAL_FULL_SYNC, _cloudCtx.debugLevel)) {
        PROTO_IMGERR("Failed to init seq id mapping [%s]", path.c_str());
        return false;
    }
    if (!_seqMapping.open(false)) {
        PROTO_IMGERR("Failed to open seq id mapping");
        return false;
    }
    return true;
}

Header_Result CloudDownloadController::recordCloudFailure(const Result& result, ImgErrInfo& detail)
{
    // fromServer starts true and is rewritten by each call that reports whether the failure came
    // from the cloud side.
    bool fromServer = true;
    const Header_Result headerResult = toHeaderResult(result, fromServer);
    SetErr(headerResult);
    // A failure of this machine stays its own, also where no header result
    // names its code, and names the file or folder that failed.
    result.get(fromServer);
    detail = getImgErrInfobyCloudResult(result, fromServer, VER_RESUME_NOT_RESUMABLE);
    if (!fromServer && !result.getErrorPath().empty()) {
        detail.set_path(result.getErrorPath());
    }
    return headerResult;
}

// Every id's bucket path inside the restore cache is resolved and its parent folder created first.
// Any failure there returns before anything is downloaded, and the whole list is then fetched in
// one call.
bool CloudDownloadController::DownloadBucketId(bool partial, const std::list<int>& ids, Result& result)
{
    for (int id : ids) {
        Pool::BucketPathInfo info;
        if (Pool::BucketRelativePathGet(id, _restoreCache, info) < 0) {
            PROTO_IMGERR("failed to get bucket path ==> bucket_id: [%d], cache_path:[%s]", id, _restoreCache.c_str());
            return false;
        }
        result = OVRE::Dedup::Cloud::Utils::prepareLocalParentDir(_restoreCache, info.isolatePath);
        if (!result) {
            PROTO_IMGERR("Failed to prepare local parent dir: [%s]: [%s]", _restoreCache.c_str(),
                         info.isolatePath.c_str());
            return false;
        }
    }
    result = _relink.downloadBucketList(ids, _restoreCache, nullptr, mapping());
    if (!!result) {
        return true;
    }
    // Only an object the cloud no longer holds is excused or counts as
    // damaged data: a local failure (a full disk, a cache folder gone, a
    // failing mapping database) never passes for one. A missing one is
    // excused always: the restore meets it where it reads it, as it would on
    // a disk, and fails or leaves out only the files that need it. One kept
    // in cold storage is excused in partial mode.
    bool fromServer = true;
    const Result::RESULT code = result.get(fromServer);
    const bool missing = fromServer && code == Result::RESULT_NOT_FOUND;
    const bool cold = fromServer && code == Result::RESULT_OBJECT_IN_GLACIER;
    // Example: RESULT_NOT_FOUND from the server is excused in either mode.
    // RESULT_OBJECT_IN_GLACIER is excused only when partial is true, and the same codes raised
    // locally are never excused.
    if (missing || (partial && cold)) {
        PROTO_IMGERR("Handled cloud error[%d]", static_cast<int>(code));
        // Clearing the result lets DownloadFileCB answer success and go on to the file paths.
        result.set(Result::RESULT_OK);
        return true;
    }
    PROTO_IMGERR("Failed to download file list, size [%zd], restore_cache [%s]: ret[%d]",
                 static_cast<ssize_t>(ids.size()), _restoreCache.c_str(), static_cast<int>(code));
    return false;
}

bool CloudDownloadController::DownloadFilePath(const std::list<std::string>& paths, Result& result)
{
    result = _relink.downloadFileList(paths, nullptr, mapping());
    if (!result) {
        PROTO_IMGERR("Failed to download fileList size[%zd] : ret[%d]", static_cast<ssize_t>(paths.size()),
                     static_cast<int>(result.get()));
        return false;
    }
    return true;
}

// Splits the request into file paths and bucket ids. An item of any other type rejects the whole
// request before anything is downloaded. Buckets are fetched before paths, and the paths are
// skipped when the bucket step fails.
int CloudDownloadController::DownloadFileCB(CloudDownloadHeader* header, DownloadFileRequest* request,
                                            ProtocolHelper& helper)
{
    DownloadFileResponse response;
    ImgErrInfo detail;
    const int cmd = CloudDownloadHeader::CMD_DOWNLOAD_FILE;
    const char* failure = "failed to send Header::CMD_DOWNLOAD_FILE response";
    if (!acceptRequest(header, *request)) {
        answer(helper, cmd, Header::ST_UNKNOWN, response, detail, failure);
        return -1;
    }
    std::list<std::string> paths;
    std::list<int> ids;
    for (const DownloadFileInfo& item : request->file_list()) {
        if (item.file_type() == DownloadFileInfo::FILE_TYPE) {
            paths.push_back(item.name());
        } else if (item.file_type() == DownloadFileInfo::BUCKET_TYPE) {
            // The item's name carries the bucket id as decimal text.
            ids.push_back(StrToInt(item.name()));
        } else {
            PROTO_IMGERR("DownloadFilePath source [%s] invalid type [%d]", item.name().c_str(),
                         static_cast<int>(item.file_type()));
            SetErr(Header::ST_BAD_PARAM);
            answer(helper, cmd, Header::ST_BAD_PARAM, response, detail, failure);
            return -1;
        }
    }
    Header_Result headerResult = Header::ST_SUCCESS;
    Result result;
    // Starts as an error so a stale success is never reported; both download helpers overwrite it
    // before it is read.
    result.set(Result::RESULT_ERROR);
    if (!ids.empty() && !DownloadBucketId(request->enable_partial(), ids, result)) {
        headerResult = recordCloudFailure(result, detail);
    } else if (!paths.empty() && !DownloadFilePath(paths, result)) {
        headerResult = recordCloudFailure(result, detail);
    }
    // Returns 0 even when a download failed, because that failure is carried in the reply; -1
    // means only that the reply could not be sent.
    return answer(helper, cmd, headerResult, response, detail, failure) < 0 ? -1 : 0;
}

int CloudDownloadController::BeginCB(CloudDownloadHeader* header, DownloaderBeginRequest* request,
                                     ProtocolHelper& helper)
{
    DownloaderBeginResponse response;
    const ImgErrInfo none;
    const char* failure = "failed to send Header::CMD_BEGIN response";
    if (!acceptRequest(header, *request)) {
        answer(helper, CloudDownloadHeader::CMD_BEGIN, Header::ST_UNKNOWN, response, none, failure);
        return -1;
    }
    // Also runs the download preparation, so BEGIN must come before any download request.
    const Result result = PrepareCloudDownload();
    if (!result) {
        PROTO_IMGERR("failed to PrepareCloudDownload, ret [%d]", static_cast<int>(result.get()));
        bool fromServer = true;
        const Header_Result headerResult = toHeaderResult(result, fromServer);
        SetErr(headerResult);
        answer(helper, CloudDownloadHeader::CMD_BEGIN, headerResult, response, none, failure);
        return -1;
    }
    // Gives the controller the reader control's local status folder; the empty name yields the
    // folder itself.
    response.set_local_status_path(_control.getLocalStatusPath(""));
    return answer(helper, CloudDownloadHeader::CMD_BEGIN, Header::ST_SUCCESS, response, none, failure);
}

// Always answers success, whatever acceptRequest finds; the loop keeps running after END.
int CloudDownloadController::EndCB(CloudDownloadHeader* header, DownloaderEndRequest* request, ProtocolHelper& helper)
{
    acceptRequest(header, *request);
    DownloaderEndResponse response;
    return answer(helper, CloudDownloadHeader::CMD_END, Header::ST_SUCCESS, response, ImgErrInfo(),
                  "failed to send Header::CMD_END response");
}

// Acts only when the recorded error is already ST_CANCEL. The keep-alive error is read into
// reported, which starts at OK. If the read fails or reported stays OK, result is left as it is.
// Otherwise result takes the mapped code and the detail is marked not resumable.
void CloudDownloadController::changeErrnoIfKeepAliveErr(Control& control, Header_Result& result)
{
    if (GetErr() != Header::ST_CANCEL) {
        return;
    }
    Result reported;
    reported.set(Result::RESULT_OK);
    const Result read = control.getKeepAliveError(reported);
    if (!read) {
        PROTO_IMGERR("failed to getKeepAliveError, ret:[%d]", static_cast<int>(read.get()));
        return;
    }
    if (!!reported) {
        return;
    }
    bool fromServer = true;
    result = toHeaderResult(reported, fromServer);
    ImgErrInfo detail;
    detail.set_resumable_status(NOT_RESUMABLE);
    SetErrDetail(result, detail, true, fromServer);
}

Header_Result CloudDownloadController::fileIndexFailure(const Result& result, ImgErrInfo& detail)
{
    // The controller gets an empty detail for this code, so nothing but the unsupported-version
    // status reaches it.
    if (result.get() == Result::RESULT_VERSION_NOT_SUPPORT) {
        detail.Clear();
        SetErr(Header::ST_CLIENT_VERSION_NOT_SUPPORT);
        return Header::ST_CLIENT_VERSION_NOT_SUPPORT;
    }
    // The image's own failures are answered as a local image answers them,
    // naming the file by its place in the cloud's target: one the cloud does
    // not hold is not there; one the engine found fault with (a damaged row
    // of a file list) is the engine's record, read in the cache image.
    Header_Result headerResult = Header::ST_UNKNOWN;
    bool fromServer = true;
    const Result::RESULT code = result.get(fromServer);
    if (result.remoteNotFound() && !result.getErrorPath().empty()) {
        headerResult = getHeaderResultByImgErrorCode(ImgErrorCode::IMG_ERR_NOT_EXIST, false);
        detail = getImageFailureDetail(result.getErrorPath());
    } else if (code != Result::RESULT_ERROR || !fromServer || !getImgErrInfoByRecord(headerResult, detail)) {
        return recordCloudFailure(result, detail);
    }
    OVRE::Dedup::Cloud::Utils::Path names;
    names.init(OVRE::Dedup::Cloud::Utils::Path::ToPathContext(_cloudCtx));
    // The engine's path is local to the cache, so it is rewritten to the file's name in the cloud
    // target before it is recorded.
    detail.set_path(names.nameInCloud(detail.path()));
    SetErrDetail(headerResult, detail, false, true);
    return headerResult;
}

// Checks, in order, the peer's error, the mode, and each item. Items whose path is "." are
// collected for one batch fetch of whole indexes; every other item is fetched on its own. The
// first failure is answered and ends the request, leaving the remaining items and the batch
// unfetched.
int CloudDownloadController::DownloadFileIndexCB(CloudDownloadHeader* header, DownloadFileIndexRequest* request,
                                                 ProtocolHelper& helper)
{
    DownloadFileIndexResponse response;
    ImgErrInfo detail;
    const int cmd = CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX;
    const char* failure = "failed to send Header::CMD_DOWNLOAD_FILE_INDEX response";
    // The peer's error is checked before the mode, so even a request in the wrong mode that
    // carries an error is answered ST_UNKNOWN.
    if (ProtocolCloudDownloader::IsErr(header->ret())) {
        acceptRequest(header, *request);
        answer(helper, cmd, Header::ST_UNKNOWN, response, detail, failure);
        return -1;
    }
    if (!_restoreFromOther) {
        // A task of the local configuration has its indexes already.
        PROTO_IMGERR("no restore from other should not download file index");
        answer(helper, cmd, Header::ST_BAD_PARAM, response, detail, failure);
        return -1;
    }
    acceptRequest(header, *request);
    const bool encrypted = _cloudCtx.task.isDataEnc();
    std::list<IMG_LOCAL_DB_INFO> wholeEntries;
    for (const FileIndexPathInfo& item : request->path_list()) {
        IMG_LOCAL_DB_INFO entry;
        entry.type = item.db().type();
        entry.share = OVRE::Backup::ShareInfo(item.db().name());
        const bool known = entry.type == IMG_LOCAL_DB_INFO::TYPE_SHARE ||
                           entry.type == IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG ||
                           entry.type == IMG_LOCAL_DB_INFO::TYPE_APP_SHARE;
        // TYPE_APP_CONFIG may have an empty name, while the two share types need one. Example:
        // TYPE_SHARE with name "" answers ST_BAD_PARAM, even when earlier items were already
        // fetched.
        if (!known || (entry.type != IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG && item.db().name().empty())) {
            SetErr(Header::ST_BAD_PARAM);
            answer(helper, cmd, Header::ST_BAD_PARAM, response, detail, failure);
            return -1;
        }
        if (item.relative_file_path() == ".") {
            wholeEntries.push_back(entry);
            continue;
        }
        // The engine's record then tells only what this fetch found.
        ImgErrorCode::clearError();
        const Result result = _relink.downloadFileIndex(entry, item.relative_file_path(), item.is_traverse(),
                                                        encrypted, _remoteCommitSeqId);
        if (!result) {
            PROTO_IMGERR("failed to relink share [%s] path [%s] file index, retInt[%d]", item.db().name().c_str(),
                         item.relative_file_path().c_str(), static_cast<int>(result.get()));
            const Header_Result headerResult = fileIndexFailure(result, detail);
            return answer(helper, cmd, headerResult, response, detail, failure) < 0 ? -1 : 0;
        }
    }
    Header_Result headerResult = Header::ST_SUCCESS;
    if (!wholeEntries.empty()) {
        ImgErrorCode::clearError();
        // The same _remoteCommitSeqId that BEGIN filled is passed to every index fetch.
        const Result result = _relink.downloadFileIndex(wholeEntries, encrypted, _remoteCommitSeqId);
        if (!result) {
            PROTO_IMGERR("failed to relink file index, retInt[%d]", static_cast<int>(result.get()));
            headerResult = fileIndexFailure(result, detail);
        }
    }
    return answer(helper, cmd, headerResult, response, detail, failure) < 0 ? -1 : 0;
}

// Exit codes: 1 when parsing, Init or Start fails; 2 when the loop ended after the controller
// connection was lost; 0 otherwise.
int startBackupCloudDownloader(const Json::Value& params, std::shared_ptr<OVRE::Backup::TransferAgent> agent)
{
    CloudDownloadController controller;
    CLOUD_DOWNLOADER_CTX ctx;
    if (!ctx.loadFromJson(params)) {
        PROTO_IMGERR("failed to parse downloader's params");
        return 1;
    }
    if (!controller.Init(ctx, std::move(agent))) {
        PROTO_IMGERR("failed to init cloud downloader");
        return 1;
    }
    if (controller.Start() < 0) {
        PROTO_IMGERR("failed to start cloud downloader");
        return 1;
    }
    return controller.LostConnection() ? 2 : 0;
}

}  // namespace Protocol
