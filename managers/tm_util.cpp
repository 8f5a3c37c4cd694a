/*
 * Translates between manager-level values (TM_ACT, TargetStatus, ErrorCode) and the image engine's
 * through fixed tables and switches. It also wraps the engine calls that load a target, read its
 * status and index version, list target folders and check encryption credentials. The lookup
 * functions are pure; the others report failure through a false or -1 result, an IMGERR line and,
 * on the paths that call setError, the last error. getTMTargetStatus builds on loadImgTarget and
 * transTMTargetStatus, and listDirectory builds on isTargetFolder.
 */
#include "managers/tm_util.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "backup/backup_info_db.h"
#include "base/enc_info.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// One row per manager action: the engine repository action, the engine target action (0 where the
// action has none) and whether the action writes.
struct ActionRow {
    int repoAct;    // 0: none
    int targetAct;  // 0: none
    bool write;
};

// Indexed by TM_ACT 0 to 8.
const ActionRow kActions[] = {
    {1, 1, true}, {3, 2, false}, {5, 3, true}, {7, 5, false}, {9, 7, false},
    {0, 0, false}, {0, 4, true}, {10, 8, true}, {2, 0, true},
};
constexpr int kActionCount = sizeof(kActions) / sizeof(kActions[0]);

// Returns null for any value outside 0 to kActionCount - 1, negatives from the cast included; for
// example 9 gives null, so both transfers log and return 0 and isWriteAction returns false.
const ActionRow* actionRow(TM_ACT action)
{
    const int value = static_cast<int>(action);
    return value >= 0 && value < kActionCount ? &kActions[value] : nullptr;
}

// The busy error of the states 2 to 30, indexed by state - 2.
const ErrorCode kBusyErrors[] = {
    ERR_TARGET_BUSY_BACKUP,    // 2 backing-up
    ERR_TARGET_BUSY_UNLINK,    // 3 mark-unlink
    ERR_TARGET_BUSY_UNLINK,    // 4 need-unlink
    ERR_TARGET_BUSY_UNLINK,    // 5 unlinking
    ERR_TARGET_BUSY_UNLINK,    // 6 compacting
    ERR_TARGET_BUSY_RESTORE,   // 7 restoring
    ERR_GENERAL,               // 8 restore_done
    ERR_GENERAL,               // 9 occupy
    ERR_TARGET_BUSY_DELETE,    // 10 deleting
    ERR_REPO_BUSY,             // 11 repo-removing
    ERR_TARGET_BUSY_ROLLBACK,  // 12 unlink-rolling-back
    ERR_TARGET_BUSY_ROLLBACK,  // 13 backup-rolling-back
    ERR_TARGET_BUSY_BACKUP,    // 14 backup-save-point
    ERR_TARGET_BUSY_UNLINK,    // 15 unlink-save-point
    ERR_GENERAL,               // 16 bad-file-chunk-size
    ERR_GENERAL,               // 17 bad-in-peta-share
    ERR_GENERAL,               // 18 bad-vf-count
    ERR_GENERAL,               // 19 scan-file-chunk-size
    ERR_GENERAL,               // 20 need-scan-file-chunk-size
    ERR_GENERAL,               // 21 scan-empty-version
    ERR_GENERAL,               // 22 need-scan-empty-version
    ERR_TARGET_BUSY_BACKUP,    // 23 upgrading-virtaul-file-v010
    ERR_TARGET_BUSY_BACKUP,    // 24 upgrading-chunk-index-v010
    ERR_TARGET_BUSY_BACKUP,    // 25 upgrade-v010-done
    ERR_GENERAL,               // 26 need-upgrade
    ERR_TARGET_BUSY_BACKUP,    // 27 index-upgrading
    ERR_GENERAL,               // 28 recover-vf-count
    ERR_GENERAL,               // 29 detect-bad
    ERR_TARGET_BUSY_BACKUP,    // 30 resume save point
};
constexpr int kBusyFirst = 2;
constexpr int kBusyCount = sizeof(kBusyErrors) / sizeof(kBusyErrors[0]);
// Keeps the table and the index arithmetic in getTargetBusyError in step: adding a state without a
// row fails the build.
static_assert(kBusyCount == 29, "one busy error for each state 2 to 30");

// The detailed form of a busy state.
TargetStatus detailedBusy(int state)
{
    // Only the backup and unlink families get their own detailed state; any other state maps to
    // BUSY_OTHER.
    switch (state) {
    case TARGET_STATUS_BACKING_UP:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
    case TARGET_STATUS_RESUME_SAVE_POINT:
        return TARGET_STATUS_BACKUP;
    case TARGET_STATUS_MARK_UNLINK:
    case TARGET_STATUS_NEED_UNLINK:
    case TARGET_STATUS_UNLINKING:
    case TARGET_STATUS_COMPACTING:
    case TARGET_STATUS_UNLINK_SAVE_POINT:
        return TARGET_STATUS_UNLINK;
    default:
        return TARGET_STATUS_BUSY_OTHER;
    }
}

// A key load failure; the user's own permission code names the target here.
void keyLoadFailed()
{
    // The remap runs before the log line, so the logged code is the one the caller will read.
    if (getError() == ERR_LOCAL_PERMISSION) {
        setError(ERR_TARGET_PERMISSION);
    }
    IMGERR(0, "Error: failed to access target encryption keys, error[%d]", static_cast<int>(getError()));
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool isTargetFolder(const std::string& dir, const std::string& name, unsigned int uid, bool write)
{
    // An empty path from RepoTargetPath rejects the name before any file-system call.
    const std::string folder = RepoTargetPath(dir, name);
    if (folder.empty()) {
        return false;
    }
    struct stat st;
    // lstat, not stat: a link to a folder is not accepted as a target folder.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    if (!ImgTarget::PrivilegeActCheck(dir, name, uid, write, err)) {
        return false;
    }
    // The target's information store must be readable; access checks this with the process's real
    // user and group ids.
    return access(BackupInfoDb::getBkpInfoDbPath(folder).c_str(), R_OK) == 0;
}

}  // namespace

int RepoActTransfer(TM_ACT action)
{
    const ActionRow* row = actionRow(action);
    // A zero entry means no engine action, so actions 5 and 6, which have no repository action,
    // are reported as unknown just like an out-of-range value.
    if (!row || row->repoAct == 0) {
        IMGERR(0, "Error: unknown action %d", static_cast<int>(action));
        return 0;
    }
    return row->repoAct;
}

int TargetActTransfer(TM_ACT action)
{
    const ActionRow* row = actionRow(action);
    // Actions 5 and 8 have no target action; for action 8, RepoActTransfer returns 2 while this
    // returns 0 and logs.
    if (!row || row->targetAct == 0) {
        IMGERR(0, "Error: unknown action %d", static_cast<int>(action));
        return 0;
    }
    return row->targetAct;
}

bool isWriteAction(TM_ACT action)
{
    const ActionRow* row = actionRow(action);
    return row && row->write;
}

ErrorCode getTargetBusyError(ImgTargetStatus status)
{
    // Shifts by the first busy state: status 7 gives index 5, ERR_TARGET_BUSY_RESTORE. States 0
    // and 1 go negative and 31 and above run past the table, and both give ERR_GENERAL.
    const int index = static_cast<int>(status) - kBusyFirst;
    if (index < 0 || index >= kBusyCount) {
        return ERR_GENERAL;
    }
    return kBusyErrors[index];
}

int getStatusByError(ErrorCode code)
{
    switch (code) {
    case ERR_TARGET_BUSY_CHECKING:
        return 2;
    case ERR_TARGET_BROKEN:
        return 6;
    default:
        return -1;
    }
}

bool isOnlineWaiting(RemoteStatus status)
{
    // True only for the four values 1, 4, 5 and 7.
    return status == 1 || status == 4 || status == 5 || status == 7;
}

TargetStatus transTMTargetStatus(ImgTargetStatus status, bool detailed, bool resumable)
{
    const int state = static_cast<int>(status);
    // Out-of-range engine states give NULL before the switch, so the fallthrough below only sees
    // in-range busy states.
    if (state < TARGET_STATUS_READY || state > TARGET_STATUS_RECOVER) {
        return TARGET_STATUS_NULL;
    }
    switch (state) {
    case TARGET_STATUS_READY:
        // Ready ignores detailed: a resumable ready target is RESUMABLE either way.
        return resumable ? TARGET_STATUS_RESUMABLE : TARGET_STATUS_NORMAL;
    case TARGET_STATUS_BAD_FILE_CHUNK_SIZE:
    case TARGET_STATUS_BAD_IN_PETA_SHARE:
    case TARGET_STATUS_BAD_VF_COUNT:
        return TARGET_STATUS_BROKEN;
    case TARGET_STATUS_DETECT_BAD:
        return TARGET_STATUS_DETECTING;
    case TARGET_STATUS_MARK_BAD:
    case TARGET_STATUS_RECOVER:
        // Marked-bad and recovering targets show as BROKEN in the coarse view but as busy in the
        // detailed one.
        return detailed ? TARGET_STATUS_BUSY_OTHER : TARGET_STATUS_BROKEN;
    default:
        break;
    }
    if (detailed) {
        return detailedBusy(state);
    }
    // Example: BACKUP_SAVE_POINT gives TARGET_STATUS_BACKUP when detailed, and otherwise RESUMABLE
    // or BUSY according to the resumable flag.
    return resumable ? TARGET_STATUS_RESUMABLE : TARGET_STATUS_BUSY;
}

bool getTMTargetStatus(const std::string& repoPath, const std::string& targetId, TargetStatus& status,
                       TargetIndexVer& indexVer)
{
    if (repoPath.empty() || targetId.empty()) {
        IMGERR(0, "Invalid parameters[%s][%s]", repoPath.c_str(), targetId.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    ImgTarget target;
    // Loaded in restore-only mode; loadImgTarget has already set the error on failure.
    if (!loadImgTarget(repoPath, targetId, target, true)) {
        IMGERR(0, "Error: load target failed");
        return false;
    }
    ImgTargetStatus state = TARGET_STATUS_UNKNOWN;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.StatusGet(state, err) < 0) {
        IMGERR(0, "Error: get target status failed");
        setError(static_cast<ErrorCode>(getErrorCodeByTarget(err)));
        return false;
    }
    bool resumable = false;
    int versionId = -1;
    // Read before translating because transTMTargetStatus needs the flag for the ready and coarse
    // busy states.
    if (target.isResumable(resumable, versionId) < 0) {
        IMGERR(0, "failed to check isResumable");
        setError(ERR_GENERAL);
        return false;
    }
    // The same range that transTMTargetStatus checks, caught here so a state it would turn into
    // NULL fails the call with ERR_GENERAL.
    if (state < TARGET_STATUS_READY || state > TARGET_STATUS_RECOVER) {
        status = TARGET_STATUS_NULL;
        IMGERR(0, "BUG: TARGET_STATUS_NULL");
        setError(ERR_GENERAL);
        return false;
    }
    status = transTMTargetStatus(state, false, resumable);
    // status is already written when this read fails, even though the call returns false.
    if (!TargetIndexVerGet(repoPath, targetId, indexVer.major, indexVer.minor, indexVer.subMinor)) {
        IMGERR(0, "failed to get target index version");
        setError(ERR_GENERAL);
        return false;
    }
    return true;
}

bool loadImgTarget(const std::string& repoPath, const std::string& targetId, ImgTarget& target, bool restoreOnly)
{
    const int ret = target.Load(repoPath, targetId, restoreOnly);
    if (ret >= 0) {
        return true;
    }
    // Only -2 means the target is missing; every other negative result becomes ERR_GENERAL.
    setError(ret == -2 ? ERR_TARGET_NOT_EXIST : ERR_GENERAL);
    IMGERR(0, "Error: load target [%s:%s] failed", repoPath.c_str(), targetId.c_str());
    return false;
}

bool listDirectory(const std::string& dir, bool targetsOnly, unsigned int uid, bool write,
                   std::list<std::string>& names)
{
    std::unique_ptr<DIR, DirCloser> folder(opendir(dir.c_str()));
    if (!folder) {
        const int err = errno;
        IMGERR(0, "Error: opendir[%s]: %m", dir.c_str());
        // errno is saved first because IMGERR's formatting may change it; a missing folder and a
        // denied one get their own repository errors.
        setError(err == ENOENT ? ERR_REPO_NOT_EXIST : (err == EACCES ? ERR_REPO_PERMISSION : ERR_GENERAL));
        return false;
    }
    // Entries arrive in readdir order and are appended to names without clearing it.
    while (struct dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // The cheap name checks run first, so hidden and "@" entries never reach the lstat,
        // privilege and access calls.
        if (targetsOnly && (name[0] == '.' || name[0] == '@' || !isTargetFolder(dir, name, uid, write))) {
            continue;
        }
        names.push_back(name);
    }
    return true;
}

bool compareStrTargetId(const TargetProperty& a, const TargetProperty& b)
{
    return a.targetId < b.targetId;
}

bool isValidVer(const std::string& indexVerFile, bool allowNewerMinor, bool newerAsOld)
{
    DATA_VER kind;
    // A failed check is reported as ERR_VERSION_OLD, the same code as an unrecognised version kind
    // below.
    if (!TargetIndexVerCheck(SeqIdQueryFunc(), indexVerFile, allowNewerMinor, kind)) {
        IMGERR(0, "Error: checking [%s] index version failed", indexVerFile.c_str());
        setError(ERR_VERSION_OLD);
        return false;
    }
    switch (kind.type) {
    case DATA_VER_NEWER_UNSUPPORTED:
        // newerAsOld lets a caller report a too-new target with the same code as a too-old one.
        setError(newerAsOld ? ERR_VERSION_OLD : ERR_VERSION_INCOMPATIBLE);
        return false;
    case DATA_VER_OLDER_MAJOR:
        setError(ERR_TARGET_NOT_SUPPORT);
        return false;
    case DATA_VER_NEWER_SUPPORTED:
    case DATA_VER_SAME:
    case DATA_VER_OLDER:
    case DATA_VER_OLDER_SUB:
        return true;
    default:
        IMGERR(0, "Error: checking [%s] index version failed", indexVerFile.c_str());
        setError(ERR_VERSION_OLD);
        return false;
    }
}

int verifyPasswordByTarget(const std::string& uniKey, const std::string& configDir, const std::string& password,
                           EncInfo& info)
{
    // Empty inputs fail before the key files are loaded and without setting the last error.
    if (uniKey.empty() || password.empty()) {
        IMGERR(0, "Empty password or unikey to verify");
        return -1;
    }
    if (!info.loadFromTarget(configDir)) {
        keyLoadFailed();
        return -1;
    }
    return info.verifyPasswd(uniKey, password);
}

int verifyPrivateKeyByTarget(const std::string& configDir, const std::string& privateKey, EncInfo& info)
{
    if (privateKey.empty()) {
        IMGERR(0, "Empty private key to verify");
        return -1;
    }
    if (!info.loadFromTarget(configDir)) {
        keyLoadFailed();
        return -1;
    }
    return info.verifyPrivate(privateKey);
}

}  // namespace Backup
}  // namespace OVRE
