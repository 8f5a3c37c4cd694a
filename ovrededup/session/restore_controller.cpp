// The restore session's three phases and its preparation.

#include "ovrededup/session/restore_controller.h"

#include <unistd.h>

#include <functional>

#include "backup/target_path.h"
#include "base/crypt.h"
#include "base/path/path_util.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/session/restore_util.h"

namespace Protocol {

namespace {

// The actor name given to the debug helper in Setup.
const char* const kActorName = "RestoreCtrl";

}  // namespace

// The session's context is filled later, by InitRestore through PreRestore.
RestoreController::RestoreController(backup_type kind) : ClientBase(kind) {}

RestoreController::~RestoreController() = default;

// Records result as the session error through SetErrDetail, with path as the detail's path and the
// detail marked NOT_RESUMABLE.
void RestoreController::SetErrPath(Header_Result result, const std::string& path)
{
    ImgErrInfo info;
    info.set_path(path);
    info.set_resumable_status(NOT_RESUMABLE);
    SetErrDetail(result, info, false, false);
}

// Adds the entry to leftOut and marks the session partial.
void RestoreController::LeaveOut(const std::string& where, Header_Result why)
{
    PROTO_IMGERR("[Restore fail] %s", where.c_str());
    // A write that failed names the entry's destination; damage names the
    // entry or the image file.
    leftOut.add(where, why, HasErr() && GetErr() == why && GetErrPath() == where);
    partial = true;
}

// Records count entries without names under why and marks the session partial, as LeaveOut does
// for one named entry.
void RestoreController::LeaveOutUnnamed(uint64_t count, Header_Result why)
{
    PROTO_IMGERR("[Restore fail] %llu more", static_cast<unsigned long long>(count));
    leftOut.addUnnamed(count, why);
    partial = true;
}

// Turns the current error into a left-out entry when partial restore is enabled and
// IsToleratedResult accepts it. The entry is recorded under that error, the error is cleared and
// true is returned. Otherwise the error stays and false is returned; for example, with
// enablePartial false every error returns false untouched.
bool RestoreController::TolerateFailure(const std::string& where)
{
    if (!enablePartial || !HasErr() || !IsToleratedResult(GetErr())) {
        return false;
    }
    PROTO_IMGERR("Handled error[%d]", static_cast<int>(GetErr()));
    LeaveOut(where, GetErr());
    ClearErr();
    return true;
}

// Reports a share's outcome to progress; other db types, and a session without progress, are
// skipped. Success reports PARTIAL once any entry was left out, and failure reports CANCEL only
// for ST_CANCEL.
void RestoreController::setShareResult(const IMG_LOCAL_DB_INFO& db, bool ok)
{
    if (db.type != IMG_LOCAL_DB_INFO::TYPE_SHARE || !context.progress) {
        return;
    }
    using namespace OVRE::Backup;
    if (ok) {
        context.progress->SetShareResult(partial ? PROGRESS_RESULT_PARTIAL : PROGRESS_RESULT_SUCCESS);
    } else {
        context.progress->SetShareResult(GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                       : PROGRESS_RESULT_FAILED);
    }
}

// countedTotal grows even without a progress sink, so the controller's own total is kept either
// way.
void RestoreController::addCountedTotal(unsigned long long bytes, bool force)
{
    countedTotal += bytes;
    if (context.progress) {
        context.progress->AddTotal(bytes, force);
    }
}

// Copies the context first, so a refused context is still kept. It then checks the target path,
// the repository kind and a positive versionId in that order, and logs only the first failure.
bool RestoreController::InitRestore(const RestoreContext& ctx)
{
    context = ctx;
    const std::string repoPath = context.repoInfo.path;
    const std::string targetId = context.task.getTargetId();
    bool ok = true;
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        PROTO_IMGERR("BUG: invalid repo target path");
        ok = false;
    } else if (context.repoInfo.kind == ImgRepoInfo::KIND_UNKNOWN) {
        PROTO_IMGERR("BUG: null repo type");
        ok = false;
    } else if (context.versionId <= 0) {
        PROTO_IMGERR("BUG: bad version id: [%d]", context.versionId);
        ok = false;
    }
    if (!ok) {
        PROTO_IMGERR("BUG: bad param");
        return false;
    }
    // DebugEnable fills level; the proto debug level is set only when it returns true.
    int level = -1;
    if (GetDebugHelper().DebugEnable(level)) {
        GetDebugHelper().SetDebugLevel("proto", level);
    }
    // Whether the target is a cloud image kept on a local disk is the cloud
    // cache's question; until that layer answers it, every target opened
    // here is read as a plain local one.
    cloudImageInLocal = false;
    return true;
}

// Routes the client helper's open, write and close callbacks to this controller. The bound this
// means the controller must outlive any use of callbacks.
bool RestoreController::Setup()
{
    using namespace std::placeholders;
    GetDebugHelper().Init(kActorName);
    callbacks.open = std::bind(&RestoreController::RestoreOpen, this, _1, _2, _3, _4, _5);
    callbacks.write = std::bind(&RestoreController::RestoreWrite, this, _1, _2, _3);
    callbacks.close = std::bind(&RestoreController::RestoreClose, this, _1, _2, _3);
    if (context.task.isDataEnc()) {
        OVRE::Backup::Crypt::enableEncryptionHW();
    }
    return true;
}

// The first phase checks the host and the context, initialises progress with the task id and this
// process id, sets the callbacks and, for a cloud repository, runs PreCloud before BeforeBegin.
// Only full success sets prepared, which Start requires and which gates BeforeEnd in PostRestore.
bool RestoreController::PreRestore(const RestoreContext& ctx, const void* host)
{
    if (!InitHost(host)) {
        SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("failed to init host context");
        return false;
    }
    if (!InitRestore(ctx)) {
        SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("failed to init restore context");
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Start!!");
    }
    // A failing progress Init is only logged, and the restore goes on.
    if (context.progress && context.progress->Init(context.task.getId(), static_cast<int>(getpid())) < 0) {
        IMGERR(0, "failed to init start progress, task[%d]", context.task.getId());
    }
    Setup();
    // Each phase adds the built-in events for its own span and removes them on every path out of
    // it after this point.
    if (AddBuiltInEvent(this) < 0) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("Failed to add built-in event");
        RemoveBuiltInEvent();
        return false;
    }
    bool ok = true;
    if (IsCloudRepo() && !PreCloud()) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to pre cloud");
        PROTO_IMGERR("failed to setup");
        ok = false;
    }
    // BeforeBegin runs only when the cloud step did not fail.
    if (ok && !BeforeBegin()) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("before begin");
        ok = false;
    }
    RemoveBuiltInEvent();
    if (ok) {
        prepared = true;
    }
    return ok;
}

// Runs only the cloud preparation; a local repository needs nothing, and true is returned.
bool RestoreController::lock()
{
    if (IsCloudRepo() && !PreCloud()) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to pre cloud");
        return false;
    }
    return true;
}

// The second phase refuses when PreRestore did not succeed or no paths are given. It then copies
// the options, runs the restore and turns success into ST_PARTIAL or ST_SUCCESS according to
// partial. On failure, runRestore's error is left as it is.
bool RestoreController::Start(const RestoreParameter& param)
{
    // Starts from a cleared error, so a result left by an earlier phase does not carry into this
    // one.
    ClearErr();
    if (!prepared) {
        PROTO_IMGERR("BUG: bad parameter");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (param.paths.empty()) {
        PROTO_IMGERR("BUG: no path provide");
        SetErr(Header::ST_BAD_PARAM);
        return false;
    }
    if (AddBuiltInEvent(this) < 0) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("Failed to add built-in event");
        RemoveBuiltInEvent();
        return false;
    }
    if (context.progress && !context.progress->Start("")) {
        PROTO_IMGERR("failed to start progress");
    }
    skipInconFile = param.skipInconFile;
    enablePartial = param.enablePartial;
    restoreMetaData = param.metaData;

    const bool ok = runRestore(param);
    // After a cancel or a failure nothing more may be written.
    DropQueuedEntries();
    if (ok) {
        SetErr(partial ? Header::ST_PARTIAL : Header::ST_SUCCESS);
    }
    // A cancel leaves the item it interrupted open: nothing of it may stay.
    if (GetClientHelper().IsOpen()) {
        Header_Result ignored = Header::ST_UNKNOWN;
        // The close's own result is discarded; false is passed with an empty FILE_INFO.
        GetClientHelper().RestoreClose(false, FILE_INFO(), ignored);
        curPath.clear();
    }
    if (context.progress) {
        // Progress is ended whether the restore succeeded or not.
        context.progress->End(false);
    }
    RemoveBuiltInEvent();
    return ok;
}

// A cloud repository takes StartCloudRestore alone. A local one first counts the total size, only
// when progress exists, and then restores. Any failing step sets ST_UNKNOWN.
bool RestoreController::runRestore(const RestoreParameter& param)
{
    if (IsCloudRepo()) {
        if (!StartCloudRestore(param)) {
            SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to restore from cloud");
            return false;
        }
        return true;
    }
    if (context.progress) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl]: Start Count Total Size !!");
        }
        if (!StartCountTotal(param)) {
            SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to count total size");
            return false;
        }
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] Start Restore !");
    }
    if (!StartRestore(param)) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to start restore");
        return false;
    }
    return true;
}

// The third phase passes the session's result to BeforeEnd when prepared, then finishes any cloud
// worker through unlock and reports the final result to progress.
bool RestoreController::PostRestore()
{
    if (AddBuiltInEvent(this) < 0) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("Failed to add built-in event");
        RemoveBuiltInEvent();
        return false;
    }
    bool ok = true;
    if (prepared && !BeforeEnd(GetErr())) {
        PROTO_IMGERR("Failed to send restore-end message");
        SetErr(Header::ST_UNKNOWN);
        ok = false;
    }
    // Read after BeforeEnd, so a failed BeforeEnd, which sets ST_UNKNOWN, counts as a failed
    // result.
    const Header_Result before = GetErr();
    // Only ST_SUCCESS and ST_PARTIAL count as success; for example, ST_CANCEL makes resultFailed
    // true, and failed true is passed to SetProgressResult.
    const bool resultFailed = before != Header::ST_SUCCESS && before != Header::ST_PARTIAL;
    bool unlocked = true;
    if (!unlock(resultFailed)) {
        PROTO_IMGERR("Failed to unlock");
        SetErr(Header::ST_UNKNOWN);
        unlocked = false;
        ok = false;
    }
    const bool failed = !unlocked || resultFailed;
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Restore Result: [%s], err_reason: [%d]", failed ? "error" : "success",
                     static_cast<int>(GetErr()));
    }
    SetProgressResult(failed, GetErr(), context.progress);
    RemoveBuiltInEvent();
    return ok;
}

// Nothing is finished when no cloud worker was launched. A launched worker with a local repository
// is refused with ST_UNKNOWN.
bool RestoreController::unlock(bool failed)
{
    (void)failed;
    if (!cloudSession_.Launched()) {
        return true;
    }
    if (!IsCloudRepo()) {
        PROTO_IMGERR("BUG: unknown condition");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return cloudSession_.Finish();
}

// Logged as the SIGCHLD handler; it leaves reaping of ended workers to the cloud session and
// returns that call's result.
int RestoreController::ReleaseChild()
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] SIGCHLD!! release children which is dead");
    }
    return cloudSession_.ReapEnded();
}

}  // namespace Protocol
