#include "worker/cloud_download_controller.h"

#include <event2/buffer.h>
#include <unistd.h>

#include "ovrededup/protocol/error_conversion.h"
#include "ovrededup/protocol/img_log.h"

namespace Protocol {

using OVRE::Dedup::Cloud::Control;
using ControlID = OVRE::Dedup::Cloud::Control::ControlID;
using OVRE::Dedup::Cloud::Result;

namespace {

// The controller and its protocol helper, as a request callback gets them.
CloudDownloadController* controllerOf(void* cbArg)
{
    auto* arg = static_cast<CallbackArgument*>(cbArg);
    return arg && arg->helper ? static_cast<CloudDownloadController*>(arg->context) : nullptr;
}

template <typename Request, int (CloudDownloadController::*Handler)(CloudDownloadHeader*, Request*, ProtocolHelper&)>
int dispatch(Message* header, void* body, void* cbArg)
{
    CloudDownloadController* controller = controllerOf(cbArg);
    if (!controller) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    return (controller->*Handler)(static_cast<CloudDownloadHeader*>(header), static_cast<Request*>(body),
                                  *static_cast<CallbackArgument*>(cbArg)->helper);
}

}  // namespace

CloudDownloadController::CloudDownloadController() : ClientBase(BACKUP_TYPE_DOWNLOADER) {}

CloudDownloadController::~CloudDownloadController() = default;

bool CloudDownloadController::Init(const CLOUD_DOWNLOADER_CTX& ctx, std::shared_ptr<OVRE::Backup::TransferAgent> agent)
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
    event_reinit(GetEventHelper().GetBase());
    if (AddBuiltInEvent(this) < 0) {
        PROTO_IMGERR("failed to add built-in event");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (GetEventHelper().AddUserTriggerEvent(next_ctrl_pkt_cb, this, &_nextPacket) < 0) {
        PROTO_IMGERR("failed to add worker event");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

bool CloudDownloadController::InitContext(const CLOUD_DOWNLOADER_CTX& ctx,
                                          std::shared_ptr<OVRE::Backup::TransferAgent> agent)
{
    if (ctx.taskJson.empty()) {
        PROTO_IMGERR("failed: cloud task json is empty");
        return false;
    }
    OVRE::Backup::Task task;
    if (ctx.taskId < 1) {
        if (!task.loadFromJsonString(ctx.taskJson)) {
            PROTO_IMGERR("failed to import task from its json text");
            return false;
        }
    } else if (!task.load(ctx.taskId)) {
        PROTO_IMGERR("load config task [%d] failed", ctx.taskId);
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
    _cloudCtx.debugLevel = GetDebugHelper().DebugEnable(level) ? level : -1;
    if (!agent || !agent->isValid()) {
        PROTO_IMGERR("Cloud TA is not valid");
        return false;
    }
    if (!agent->setTransferOption(task)) {
        PROTO_IMGERR("TA setTransferOption failed");
        return false;
    }
    ControlID readerId;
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
    _versionId = ctx.versionId;
    _restoreCache = ctx.restoreCache;
    _restoreFromOther = task.getId() < 0;
    return true;
}

bool CloudDownloadController::SetupControlChannel(int fd)
{
    if (_protocol.Init() < 0) {
        return false;
    }
    if (GetEventHelper().AddBufEvent(fd, ctrl_request_cb, ctrl_conn_err_cb, this) < 0) {
        PROTO_IMGERR("failed to add buffer event");
        return false;
    }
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
    if (helper.RegisterReqCB(CloudDownloadHeader::CMD_BEGIN,
                             dispatch<DownloaderBeginRequest, &CloudDownloadController::BeginCB>, this) < 0 ||
        helper.RegisterReqCB(CloudDownloadHeader::CMD_END,
                             dispatch<DownloaderEndRequest, &CloudDownloadController::EndCB>, this) < 0) {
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
        PROTO_IMGERR("[CloudDownload] lost connection from controller, which should not happen since normally it "
                     "should be killed by controller: ret");
    }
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

int CloudDownloadController::answer(ProtocolHelper& helper, int cmd, Header_Result result,
                                    google::protobuf::Message& body, const ImgErrInfo& detail, const char* failure)
{
    if (helper.SendResponse(cmd, result, body, detail) < 0) {
        PROTO_IMGERR("%s", failure);
        return -1;
    }
    return 0;
}

Result CloudDownloadController::PrepareCloudDownload()
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Initialize Cloud !!");
    }
    Result result = _control.prepareLocalBaseDir();
    if (!result) {
        PROTO_IMGERR("failed to prepareLocalParentDir: [%s, %s], ret[%d]", _cloudCtx.repoPath.c_str(),
                     _cloudCtx.targetId.c_str(), static_cast<int>(result.get()));
    }
    return result;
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
    const Result result = PrepareCloudDownload();
    if (!result) {
        PROTO_IMGERR("failed to PrepareCloudDownload, ret [%d]", static_cast<int>(result.get()));
        bool fromServer = true;
        const Header_Result headerResult = toHeaderResult(result, fromServer);
        SetErr(headerResult);
        answer(helper, CloudDownloadHeader::CMD_BEGIN, headerResult, response, none, failure);
        return -1;
    }
    response.set_local_status_path(_control.getLocalStatusPath(""));
    return answer(helper, CloudDownloadHeader::CMD_BEGIN, Header::ST_SUCCESS, response, none, failure);
}

int CloudDownloadController::EndCB(CloudDownloadHeader* header, DownloaderEndRequest* request, ProtocolHelper& helper)
{
    acceptRequest(header, *request);
    DownloaderEndResponse response;
    return answer(helper, CloudDownloadHeader::CMD_END, Header::ST_SUCCESS, response, ImgErrInfo(),
                  "failed to send Header::CMD_END response");
}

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
