/*
 * Implements the progress sink as mostly empty overrides that log at gDebugLvl thresholds and
 * report success. Byte progress flows from AddTotal to AddTransfer: AddTransfer gathers bytes and
 * calls into _pending and _pendingCalls, and moves them into _transferred, calling the progress
 * hook with the item set by SetCurData, only once a threshold is passed or a report is forced.
 * SetCurData restarts _transferred for each item and calls the hook with zero. SetBucketDownloaded
 * forwards to the bucket hook when one is set.
 */
#include "ovrededup/session/progress_download.h"

#include <utility>

#include "base/logging.h"
#include "ovrededup/protocol/debug_helper.h"

namespace Protocol {

// An empty hook turns reports off, since every call site checks the hook before calling it.
bool ProgressDownload::setProgressHook(ProgressHook hook)
{
    _progressHook = std::move(hook);
    return true;
}

ProgressDownload::ProgressHook ProgressDownload::getProgressHook() const
{
    return _progressHook;
}

bool ProgressDownload::setBucketDownloadedHook(BucketDownloadedHook hook)
{
    _bucketDownloadedHook = std::move(hook);
    return true;
}

// Only the task id is kept, for log lines; pid is logged and dropped.
int ProgressDownload::Init(int taskId, int pid)
{
    _taskId = taskId;
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] Init: %d, pid: %u", taskId, (unsigned)pid);
    }
    return 0;
}

bool ProgressDownload::Start(const std::string&)
{
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] Start restore progress (Task: %d), and do nothing", _taskId);
    }
    return true;
}

bool ProgressDownload::SetResult(PROGRESS_RESULT_TYPE type, const std::string& text)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] Set TaskID: %d, result: %d, errno: %s, and do nothing", _taskId, (int)type,
                  text.c_str());
    }
    return true;
}

int ProgressDownload::SetResult(PROGRESS_RESULT_TYPE, const ProgressResultError&)
{
    return 0;
}

int ProgressDownload::SetVersion(int)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] not support this method");
    }
    return 0;
}

bool ProgressDownload::End(bool)
{
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] End (%d) ", _taskId);
    }
    return true;
}

bool ProgressDownload::SetProgress(PROGRESS_STAGE stage)
{
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] Set Stage:[%d] (%d), and do nothing ", (int)stage, _taskId);
    }
    return true;
}

bool ProgressDownload::SetTitleTypeAndStage(std::string title, PROGRESS_STAGE stage)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] set TitleType: [%s], stage: [%d], and do nothing", title.c_str(), (int)stage);
    }
    return true;
}

// Totals given as a stat are ignored; only the byte overload grows _total.
void ProgressDownload::AddTotal(const struct stat&) {}

void ProgressDownload::AddTotal(unsigned long long bytes, bool force)
{
    // _total only grows here. It caps counting in AddTransfer and is passed to the hook.
    _total += bytes;
    if (gDebugLvl > 0) {
        PROTO_LOG("[Progress] AddTotal: %llu: (task_id: %d, enforce; %d)", (unsigned long long)_total, _taskId,
                  (int)force);
    }
}

void ProgressDownload::flush() {}

void ProgressDownload::setAutoFlush(bool) {}

// Example: with _total at 50 MiB and 2 MiB per call, calls one to five leave _pending at no more
// than 10 MiB and return early. The sixth call makes it 12 MiB, above kReportBytes, so 12 MiB
// moves into _transferred, the hook runs and the counters restart.
void ProgressDownload::AddTransfer(unsigned long long bytes, bool force)
{
    // Bytes beyond the announced total are not counted.
    if (_transferred + _pending < _total) {
        _pending += bytes;
        ++_pendingCalls;
    }
    // A forced call reports even when its bytes were not counted, so it can run the hook with
    // unchanged numbers.
    if (_pending <= kReportBytes && !force && _pendingCalls <= kReportCalls) {
        return;
    }
    _transferred += _pending;
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] AddTransfer: %llu: (task_id: %d, enforce; %d, add: %llu)",
                  (unsigned long long)_transferred, _taskId, (int)force, bytes);
    }
    // A false answer from the hook is only logged here and the transfer goes on, while SetCurData
    // passes the same answer back to its caller.
    if (_progressHook && !_progressHook(_curName, (long long)_curSize, (long long)_transferred, (long long)_total)) {
        PROTO_LOG("[Progress] AddTransfer: download progress failed");
    }
    _pending = 0;
    _pendingCalls = 0;
}

void ProgressDownload::AddTransfer(unsigned long long, unsigned long long, bool) {}

void ProgressDownload::AddScanCount(unsigned long long, bool) {}

void ProgressDownload::SetTransfer(unsigned long long)
{
    PROTO_LOG("[Progress] not support this method");
}

bool ProgressDownload::SetCurShare(const std::string& share)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] Set share name: [%s], and do nothing", share.c_str());
    }
    return true;
}

// Restarts the item's transferred count but keeps _pending, so bytes not yet reported join the
// next report.
bool ProgressDownload::SetCurData(const std::string& name, unsigned long long size)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] Set data name: [%s], size: %llu", name.c_str(), size);
    }
    _curName = name;
    _curSize = size;
    _transferred = 0;
    // The hook sees the new item with zero transferred; its false answer is returned to the
    // caller.
    if (_progressHook && !_progressHook(_curName, (long long)_curSize, 0, (long long)_total)) {
        PROTO_LOG("[Progress] SetCurData: download progress failed");
        return false;
    }
    return true;
}

bool ProgressDownload::SetShareResult(PROGRESS_RESULT_TYPE type)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] Set result: %d, and do nothing", (int)type);
    }
    return true;
}

int ProgressDownload::SetOptional(const std::string&)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] not support this method");
    }
    return 0;
}

bool ProgressDownload::SetBucketDownloaded(bool downloaded)
{
    // Without a hook the event is simply accepted.
    if (!_bucketDownloadedHook) {
        return true;
    }
    if (!_bucketDownloadedHook(downloaded)) {
        PROTO_LOG("[Progress] SetBucketDownloaded: download progress failed");
        return false;
    }
    return true;
}

int ProgressDownload::GetResult(PROGRESS_RESULT_TYPE&)
{
    return 0;
}

// No start time is kept, so 0 is returned.
time_t ProgressDownload::GetStartTime()
{
    if (gDebugLvl >= 0) {
        PROTO_LOG("[Progress] no download start time");
    }
    return 0;
}

void ProgressDownload::setFileSizeDistribution(const std::string&) {}

bool ProgressDownload::SetAppProgress(const std::string& stage, int percentage)
{
    if (gDebugLvl >= 2) {
        PROTO_LOG("[Progress] SetStage: %d, stage: %s, percentage %d", _taskId, stage.c_str(), percentage);
    }
    return true;
}

bool ProgressDownload::SetAppActionPercentage(int percentage)
{
    PROTO_LOG("SetAppActionPercentage[%d]", percentage);
    return true;
}

bool ProgressDownload::CleanTotalProgressSize()
{
    PROTO_LOG("CleanTotalProgressSize");
    return true;
}

void ProgressDownload::MoveTotalInfo(bool)
{
    PROTO_LOG("MoveTotalInfo");
}

}  // namespace Protocol
