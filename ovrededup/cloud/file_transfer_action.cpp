#include "ovrededup/cloud/file_transfer_action.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include "base/error_code.h"
#include "base/filelog.h"
#include "base/logging.h"
#include "base/proc/signal.h"
#include "ovrededup/cloud/cloud_log.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// The record of the guarded action in progress; null when none is. Read by
// the signal handler, hence lock-free.
std::atomic<ActionParam*> gParam{nullptr};
static_assert(std::atomic<ActionParam*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the signal handler touches only lock-free atomics");

// The signal and cancel steps log "file:line text" without a process id.
void shimLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void shimLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfilelog(LOG_PRIO_ERR, format, args);
    va_end(args);
}
#define FT_SHIM(fmt, ...) shimLog("%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

// Hands a signal to the action that was there before ours.
void passOn(const struct sigaction& previous, int signo, siginfo_t* info, void* context)
{
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signo, info, context);
        }
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signo);
    }
}

void sig_handler(int signo, siginfo_t* info, void* context)
{
    ActionParam* param = gParam.load(std::memory_order_relaxed);
    if (!param) {
        return;
    }
    param->signo.store(signo);
    if (signo == SIGINT || signo == SIGTERM) {
        param->canceled.store(true);
    }
    // Our own cancel stops only this action. A signal from elsewhere (kill,
    // the end of the session, Ctrl-C) also gets its usual effect, such as
    // ending the program, instead of being taken for a cancel alone.
    if (!OVRE::Backup::signalFromThisProcess(info)) {
        passOn(signo == SIGTERM ? param->savedTerm : param->savedInt, signo, info, context);
    }
}

bool ta_cancel_hook(const ActionParam* param)
{
    return param->canceled.load();
}

// Puts a saved disposition back; the errno result on failure.
bool restoreDisposition(int signo, const struct sigaction& saved, Result& failure)
{
    if (sigaction(signo, &saved, nullptr) != 0) {
        failure.setErrno(errno);
        CLOUD_ERR("failed to restore original sigaction failed, [%m]");
        return false;
    }
    return true;
}

}  // namespace

Result pre_action(ActionParam& param, const std::shared_ptr<OVRE::Backup::TransferAgent>& agent)
{
    Result ret;
    if (!agent) {
        CLOUD_ERR("BUG: bad params");
        return ret;
    }
    if (gParam.load() != nullptr) {
        // Nested: the outer action's capture covers this one.
        ret.set(Result::RESULT_OK);
        return ret;
    }
    ActionParam* self = &param;
    if (!agent->setCancelHook([self] { return ta_cancel_hook(self); })) {
        CLOUD_ERR("failed to kidnap sigterm");
        return ret;
    }
    gParam.store(self);

    struct sigaction action = {};
    action.sa_sigaction = sig_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked call returns EINTR
    // The actions before ours are read first: our handler may pass a signal on
    // to them the moment it is installed.
    sigaction(SIGTERM, nullptr, &param.savedTerm);
    sigaction(SIGINT, nullptr, &param.savedInt);
    bool termInstalled = false;
    if (sigaction(SIGTERM, &action, nullptr) != 0) {
        ret.setErrno(errno);
        CLOUD_ERR("sigaction failed, err: [%m]");
    } else {
        termInstalled = true;
        if (sigaction(SIGINT, &action, nullptr) != 0) {
            ret.setErrno(errno);
            CLOUD_ERR("sigaction for SIGINT failed, err: [%m]");
        } else {
            ret.set(Result::RESULT_OK);
            return ret;
        }
    }

    // Undo what was done, in reverse.
    Result ignored;
    if (termInstalled) {
        restoreDisposition(SIGTERM, param.savedTerm, ignored);
    }
    gParam.store(nullptr);
    CLOUD_ERR("failed to kidnap sigterm");
    if (!agent->setCancelHook(std::function<bool()>())) {
        FT_SHIM("failed to clear cancel hook");
    }
    return ret;
}

Result post_action(ActionParam& param, const std::shared_ptr<OVRE::Backup::TransferAgent>& agent,
                   const Result& result)
{
    Result ret;
    if (gParam.load() != &param) {
        FT_SHIM("Not my parameter, skip rollback.");
        ret.set(Result::RESULT_OK);
        return ret;
    }
    // Every step is taken even when an earlier one failed; the first failure is reported.
    bool ok = true;
    if (!agent->setCancelHook(std::function<bool()>())) {
        FT_SHIM("failed to set cancel hook");
        ok = false;
    }
    Result restoreFailure;
    const bool termBack = restoreDisposition(SIGTERM, param.savedTerm, restoreFailure);
    const bool intBack = restoreDisposition(SIGINT, param.savedInt, restoreFailure);
    gParam.store(nullptr);
    if (!ok) {
        return ret;
    }
    if (!termBack || !intBack) {
        CLOUD_ERR("failed to unhook sigterm");
        return restoreFailure;
    }

    if (!result || !param.canceled.load()) {
        ret.set(Result::RESULT_OK);
        return ret;
    }
    if (param.signo.load() == SIGTERM) {
        FT_SHIM("is suspend");
        ret.set(Result::RESULT_SUSPEND);
    } else {
        FT_SHIM("is canceled");
        ret.set(Result::RESULT_CANCEL);
    }
    return ret;
}

void setExtraInfoToResult(Result& r)
{
    bool fromServer = true;
    const Result::RESULT code = r.get(fromServer);
    // A failure of this machine names the local file it could not write.
    if (code == Result::RESULT_NOT_DOWNLOADABLE || !fromServer) {
        r.setErrorPath(OVRE::Backup::getErrorPath());
    }
    r.setErrorMsg(OVRE::Backup::getErrorMsg());
}

Result agentFailure()
{
    const OVRE::Backup::ErrorCode code = OVRE::Backup::getError();
    Result r;
    r.set(code == OVRE::Backup::ERR_NONE ? OVRE::Backup::ERR_GENERAL : code);
    return r;
}

bool guardedActionInProgress()
{
    return gParam.load() != nullptr;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
