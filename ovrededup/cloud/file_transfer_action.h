#pragma once
// The guarded action of the file transfer, inside the cloud image cache only.
//
// pre_action gives the agent a cancel predicate reading the action's record,
// points the process-wide record pointer at it and catches SIGTERM and SIGINT
// with a handler that marks the record (a signal another process sent goes on
// to the handler that was there before, so a kill still ends the program);
// post_action takes all of that away again. On every road out of either,
// failures included, no handler of ours stays installed and the pointer is
// not left set.

#include <signal.h>

#include <atomic>
#include <memory>

#include "backup/transfer_agent.h"
#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// Written by the signal handler on whichever thread takes the signal, read by
// the thread that runs the agent call: lock-free atomics serve both.
struct ActionParam {
    std::atomic<bool> canceled{false};
    std::atomic<int> signo{-1};
    struct sigaction savedTerm = {};
    struct sigaction savedInt = {};
};

Result pre_action(ActionParam& param, const std::shared_ptr<OVRE::Backup::TransferAgent>& agent);
// `result` is the agent call's outcome. RESULT_SUSPEND or RESULT_CANCEL when
// the call succeeded although a signal asked to cancel it.
Result post_action(ActionParam& param, const std::shared_ptr<OVRE::Backup::TransferAgent>& agent,
                   const Result& result);
// The last error's message on a failure, and its path for RESULT_NOT_DOWNLOADABLE
// and for a failure of this machine.
void setExtraInfoToResult(Result& r);
// A failed agent call: the last error as a Result. An agent that failed
// without setting a code still failed.
Result agentFailure();
// Whether a guarded action is in progress in this process.
bool guardedActionInProgress();

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
