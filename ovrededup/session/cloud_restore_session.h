#pragma once
// The download worker of one cloud restore, as the restore session
// (restore_controller.h) sees it: the cloud state and the restore cache made
// ready, the worker `vantry` started with its parameter file, the socket-pair
// channel with its begin, file-index, file-download and end exchanges, and the
// rules by which the worker is terminated, stopped and reaped. The worker
// never outlives the session: every road that started it signals it and
// waits for it.
//
// The session's error state is its owner's (ClientBase): answers of the
// worker are recorded there, and a lost channel asks the owner to terminate.

#include <list>
#include <set>
#include <string>

#include "cloud_downloader.pb.h"
#include "header.pb.h"

#include "ovrededup/protocol/client_base.h"
#include "ovrededup/session/restore_context.h"

struct bufferevent;

namespace Protocol {

class CloudRestoreSession {
public:
    // owner: the error state, event loop and debug helper the worker's
    // answers go to; context and state: the restore session's own.
    CloudRestoreSession(ClientBase& owner, RestoreContext& context, cloud_restore_util& state);
    CloudRestoreSession(const CloudRestoreSession&) = delete;
    CloudRestoreSession& operator=(const CloudRestoreSession&) = delete;

    // The cloud state, the restore cache and the worker, begun: false with
    // the share's result failed (or cancelled) on the progress sink.
    bool Prepare();
    // Writes the parameter file and starts the worker with its socket end.
    bool Launch(const std::string& uuid, const std::string& restoreCache, int sockFd, int& pid);
    // The channel over our end of the socket pair.
    bool Connect(int fd);
    bool Begin();
    bool End();
    // The file indexes of the listed paths, awaited.
    bool DownloadFileIndex(const std::list<CloudDownloadFileIndexInfo>& list);
    // Sends one batch of downloads; its answer is awaited by AwaitDownload.
    bool DownloadFile(const std::list<CloudDownloadFileInfo>& items, bool enablePartial);
    // Runs the loop until the outstanding download is answered; false on a
    // recorded error (a partial download becomes ST_NOT_COMPLETE) or a loop
    // that ended without the answer.
    bool AwaitDownload();

    // SIGTERM to a begun worker, SIGKILL to any other; once.
    void Terminate();
    // The end request to a begun, connected worker, then SIGUSR1 (SIGKILL to
    // a worker never begun).
    bool Stop();
    // The end of a launched worker: stopped, reaped, disconnected, and its
    // restore cache removed whatever the stop gave.
    bool Finish();
    bool SafeKillWorker(int pid, int signal);
    // Reaps the children that have ended, without waiting.
    int ReapEnded();

    bool Launched() const { return launched_; }
    int WorkerFlags() const { return cloud_.workerFlags; }
    int WorkerPid() const { return cloud_.workerPid; }

    // The worker's answers.
    int BeginAnswered(CloudDownloadHeader* header, DownloaderBeginResponse* response, bool isErr, Header_Result ret);
    int EndAnswered(CloudDownloadHeader* header, DownloaderEndResponse* response, bool isErr, Header_Result ret);
    int FileIndexAnswered(CloudDownloadHeader* header, DownloadFileIndexResponse* response, bool isErr,
                          Header_Result ret);
    int FileAnswered(CloudDownloadHeader* header, DownloadFileResponse* response, bool isErr, Header_Result ret);

    // The channel's events.
    bool HandleResponse();
    bool HandleConnected();
    bool HandleDisconnected();

private:
    // The cloud context, the reader id, the restore cache's name and the relink.
    bool prepareState();
    // The restore cache folders, the worker and its channel, begun.
    bool startWorker();
    bool createRestoreCache();
    // Logs what failed and records ST_UNKNOWN; false.
    bool fail(const char* what);
    // Ends the loop an exchange runs, once its answer is in; -1 when it cannot.
    int stopLoop(const char* what);
    // The loop until an answer ends it; none once the worker is gone (ST_UNKNOWN).
    int loopForAnswer();
    // The channel's libevent callbacks; ctx is the session.
    static void responseArrived(bufferevent* bev, void* ctx);
    static void channelEvent(bufferevent* bev, short events, void* ctx);
    // Ends a worker that cannot serve this session: signal, reap, no cache left.
    void abandonWorker(int signal);
    // Reaped, disconnected, no restore cache: the common end of a worker.
    bool releaseWorker();
    // Waits for the children a while, then kills what is left; always reaps.
    void reapChildren();
    // True once the worker has ended and is reaped with its process group.
    bool reapEnded(int pid);
    // SIGKILL to what is left of the worker's group, the worker reaped, and a
    // short wait for the rest of the group to be gone.
    void endGroupAndReap(int pid);
    void removeParamFolder();

    ClientBase& owner_;
    RestoreContext& context_;
    cloud_restore_util& cloud_;
    std::set<int> children_;
    // Started and its begin request answered: Finish must stop it.
    bool launched_ = false;
};

}  // namespace Protocol
