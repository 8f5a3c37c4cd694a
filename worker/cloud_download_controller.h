#pragma once
// The worker's server: the event loop, the buffered socket to the desktop
// program's restore controller and the state of one cloud restore. Packets
// are handled one per turn of the loop so that signals run between queued
// requests. SIGUSR1 after the end request stops the loop; so does a lost
// connection, which the program reports as a failure.

#include <json/json.h>

#include <memory>
#include <string>

#include "backup/transfer_agent.h"
#include "cloud_downloader.pb.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/protocol/client_base.h"
#include "ovrededup/protocol/protocol_cloud_downloader.h"
#include "worker/cloud_downloader_params.h"

namespace Protocol {

class CloudDownloadController : public ClientBase {
public:
    using CLOUD_DOWNLOADER_CTX = Protocol::CLOUD_DOWNLOADER_CTX;

    CloudDownloadController();
    ~CloudDownloadController() override;

    bool Init(const CLOUD_DOWNLOADER_CTX& ctx, std::shared_ptr<OVRE::Backup::TransferAgent> agent);
    // 0 when the loop ended, -1 when it cannot run.
    int Start();
    // The control connection went away before the worker was stopped.
    bool LostConnection() const { return _lostConnection; }

    bool InitDaemon();
    bool InitContext(const CLOUD_DOWNLOADER_CTX& ctx, std::shared_ptr<OVRE::Backup::TransferAgent> agent);
    bool SetupControlChannel(int fd);
    bool RegisterCtrlReqHandler(ProtocolCloudDownloader& helper);
    bool CtrlRequestCB();
    int ReleaseChild() override;
    void DoSafeTerminate(_tag_terminate_flag flag) override;

    int BeginCB(CloudDownloadHeader* header, DownloaderBeginRequest* request, ProtocolHelper& helper);
    int EndCB(CloudDownloadHeader* header, DownloaderEndRequest* request, ProtocolHelper& helper);
    int DownloadFileCB(CloudDownloadHeader* header, DownloadFileRequest* request, ProtocolHelper& helper);
    int DownloadFileIndexCB(CloudDownloadHeader* header, DownloadFileIndexRequest* request, ProtocolHelper& helper);
    // The buckets of a download: false with `result` saying why, where a
    // bucket gone from the cloud never fails it.
    bool DownloadBucketId(bool partial, const std::list<int>& ids, OVRE::Dedup::Cloud::Result& result);
    bool DownloadFilePath(const std::list<std::string>& paths, OVRE::Dedup::Cloud::Result& result);
    bool InitSeqmReader();
    // Once cancelled, an answer carries the error the reader's keep-alive
    // report holds instead of its own result.
    void changeErrnoIfKeepAliveErr(OVRE::Dedup::Cloud::Control& control, Header_Result& result);

    static void ctrl_request_cb(bufferevent* bev, void* ctx);
    static void ctrl_conn_err_cb(bufferevent* bev, short events, void* ctx);
    static void next_ctrl_pkt_cb(evutil_socket_t fd, short events, void* ctx);

private:
    // The task the worker downloads for: given whole, or loaded by its id.
    static bool loadTask(const CLOUD_DOWNLOADER_CTX& ctx, OVRE::Backup::Task& task);
    // Common first steps of a handler: false when the peer reported an error.
    bool acceptRequest(CloudDownloadHeader* header, const google::protobuf::Message& body);
    // Applies the keep-alive rule, then sends.
    int answer(ProtocolHelper& helper, int cmd, Header_Result result, google::protobuf::Message& body,
               const ImgErrInfo& detail, const char* failure);
    OVRE::Dedup::Cloud::Result PrepareCloudDownload();
    // The answer to a failed cloud step: its result and detail, recorded.
    Header_Result recordCloudFailure(const OVRE::Dedup::Cloud::Result& result, ImgErrInfo& detail);
    OVRE::Dedup::Cloud::SeqIDMapping* mapping() { return _restoreFromOther ? nullptr : &_seqMapping; }
    void handlePacketFailure();
    // The answer to a failed file-index fetch, recorded: the image's own
    // failure (a file the cloud lacks, damage the engine recorded) names its
    // file in the cache image; any other is the cloud step's.
    Header_Result fileIndexFailure(const OVRE::Dedup::Cloud::Result& result, ImgErrInfo& detail);

    ProtocolCloudDownloader _protocol;
    event* _nextPacket = nullptr;
    OVRE::Dedup::Cloud::Control _control;
    OVRE::Dedup::Cloud::CLOUD_CONTEXT _cloudCtx;
    OVRE::Dedup::Cloud::Relink::Relink _relink;
    OVRE::Dedup::Cloud::SeqIDMapping _seqMapping;
    int _remoteCommitSeqId = -1;
    std::string _restoreCache;
    int _versionId = -1;
    bool _restoreFromOther = false;
    bool _lostConnection = false;
    DaemonHelper _daemon;
};

// Builds a controller from the parameters and runs it to the end.
// 0 normal end, 1 set-up failure, 2 the loop ended by a lost connection.
int startBackupCloudDownloader(const Json::Value& params, std::shared_ptr<OVRE::Backup::TransferAgent> agent);

}  // namespace Protocol
