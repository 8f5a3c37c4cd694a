/*
 * Implements the error bookkeeping and signal handling shared by the restore controllers. Errors
 * arrive through SetErr, SetErrDetail or a cancel, and are folded into one result plus a resume
 * level that only rises. SetProgressResult later turns a result into a progress outcome. Signals
 * registered by AddBuiltInEvent reach signal_cb from the event loop, which forwards them to SignCB
 * of the object passed as ctx. SignCB then records the outcome and calls the subclass's
 * DoSafeTerminate or ReleaseChild.
 */
#include "ovrededup/protocol/client_base.h"

#include <signal.h>

#include "base/logging.h"

namespace Protocol {

ClientBase::ClientBase(backup_type kind) : _clientType(kind)
{
    // Both helpers are members and are constructed before this body runs, so the writer bridge can
    // be given the debug helper here.
    _clientHelper.SetDebugHelper(_debugHelper);
}

ClientBase::~ClientBase() = default;

int32_t ClientBase::ResumeLevelOf(const ImgErrInfo& info)
{
    // A missing resumable status counts as the most restrictive level.
    if (!info.has_resumable_status()) {
        return RESUME_LEVEL_NOT_RESUMABLE;
    }
    switch (info.resumable_status()) {
    case NOT_RESUMABLE:
        return RESUME_LEVEL_NOT_RESUMABLE;
    case NODUP_RESUMABLE:
        return RESUME_LEVEL_NODUP;
    case RESUMABLE:
        return RESUME_LEVEL_RESUMABLE;
    }
    // Reached only for a status value outside the three handled cases.
    PROTO_LOG("BUG: bad param: unknown st[%d]", (int)info.resumable_status());
    return RESUME_LEVEL_NOT_RESUMABLE;
}

void ClientBase::SetErrDetail(Header_Result result, const ImgErrInfo& info, bool force, bool fromServer)
{
    // The level is raised even when an earlier error keeps its place. For example, a first
    // RESUMABLE detail (1) followed by a NODUP detail (2) leaves the level at 2.
    const int32_t level = ResumeLevelOf(info);
    if (!HasErr() || force) {
        _result = result;
        _hasErr = true;
        // Absent fields become empty strings, so a forced detail also wipes the text of the
        // previous error.
        _errUserName = info.has_user_name() ? info.user_name() : std::string();
        _errPath = info.has_path() ? info.path() : std::string();
        _errMessage = info.has_unknown_message() ? info.unknown_message() : std::string();
        _fromServer = fromServer;
    }
    raiseLevel(level);
}

void ClientBase::SetProgressResult(bool isError, Header_Result result, std::shared_ptr<ProgressHelper> progress)
{
    if (!progress) {
        return;
    }
    using namespace OVRE::Backup;
    PROGRESS_RESULT_TYPE type;
    // ST_SUSPEND is checked first, so it reports suspend whether or not isError is set.
    if (result == Header::ST_SUSPEND) {
        type = PROGRESS_RESULT_SUSPEND;
    } else if (isError) {
        type = result == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL : PROGRESS_RESULT_FAILED;
    } else if (result == Header::ST_PARTIAL) {
        type = PROGRESS_RESULT_PARTIAL;
    } else if (result == Header::ST_SUCCESS) {
        type = PROGRESS_RESULT_SUCCESS;
    } else {
        // Any other non-error result, such as ST_UNKNOWN, still reports a failure.
        type = PROGRESS_RESULT_FAILED;
    }
    // The numeric result code is passed along as text.
    progress->SetResult(type, std::to_string(static_cast<int>(result)));
}

int ClientBase::AddBuiltInEvent(void* ctx)
{
    // SIGPIPE is ignored process-wide: a lost peer shows as a failed write or
    // an end-of-file on the channel, never as a signal from another thread's write.
    static const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGUSR1};
    for (int signum : signals) {
        // Registration stops at the first failure, and the signals added before it stay
        // registered.
        if (_eventHelper.AddSignalEvent(signum, signal_cb, ctx) != 0) {
            return -1;
        }
    }
    return 0;
}

void ClientBase::RemoveBuiltInEvent()
{
    _eventHelper.FreeSignalEvent();
}

void ClientBase::signal_cb(evutil_socket_t signum, short events, void* ctx)
{
    if (!ctx) {
        PROTO_LOG("BUG: param can not be NULL");
        return;
    }
    static_cast<ClientBase*>(ctx)->SignCB(static_cast<int>(signum), events);
}

void ClientBase::recordCancel()
{
    // Writes unconditionally, unlike SetErr, so ST_CANCEL replaces an earlier result.
    _result = Header::ST_CANCEL;
    _hasErr = true;
    raiseLevel(RESUME_LEVEL_NOT_RESUMABLE);
}

void ClientBase::SignCB(int signum, short)
{
    switch (signum) {
    case SIGHUP:
        if (gDebugLvl >= 0) {
            PROTO_LOG("[BkpCtrl] Recieve SIGHUP");
        }
        return;
    case SIGINT:
        // The flag makes SIGINT act once per object; a repeat is logged and ignored, as with
        // SIGTERM below.
        if (_termFlags & TERM_FLAG_INT) {
            PROTO_LOG("[BkpCtrl] Abnormal redundant SIGINT received.");
            return;
        }
        _termFlags |= TERM_FLAG_INT;
        PROTO_LOG("[BkpCtrl] Got INT signal ==> just cancel");
        recordCancel();
        DoSafeTerminate(TERMINATE_AFTER_ERROR);
        return;
    case SIGTERM:
        if (_termFlags & TERM_FLAG_TERM) {
            PROTO_LOG("[BkpCtrl] Abnormal redundant SIGTERM received.");
            return;
        }
        _termFlags |= TERM_FLAG_TERM;
        PROTO_LOG("[BkpCtrl] Got TERM signal: (%d)", SIGTERM);
        recordCancel();
        DoSafeTerminate(TERMINATE_AFTER_ERROR);
        return;
    case SIGPIPE:
        PROTO_LOG("[BkpCtrl] Recieve SIGPIPE");
        // SetErr keeps any earlier result but still raises the level to not resumable.
        SetErr(Header::ST_CONNECT_FAILED);
        DoSafeTerminate(TERMINATE_AFTER_ERROR);
        return;
    case SIGCHLD:
        if (gDebugLvl > 0) {
            PROTO_LOG("[BkpCtrl] Recieve SIGCHLD");
        }
        // The return value of ReleaseChild is ignored here.
        ReleaseChild();
        return;
    case SIGUSR1:
        if (gDebugLvl >= 0) {
            PROTO_LOG("[BkpCtrl] Recieve SIGUSR1, just stop worker");
        }
        // Records no error; it only asks the subclass to stop the worker.
        DoSafeTerminate(TERMINATE_STOP_WORKER);
        return;
    default:
        PROTO_LOG("BUG: not supported signal: %d", signum);
        return;
    }
}

}  // namespace Protocol
