#pragma once
// The free functions the local target managers are built of: the tables
// between the manager vocabulary (TM_ACT, TargetStatus, ErrorCode) and the
// image engine's, a target load whose failure becomes an ErrorCode, the state
// of one target, the scan of a repository folder for target folders, the
// acceptance of an index version file, and the password and private-key
// checks of an encrypted target.
//
// Stateless; failures are a false (or -1) result, one log line and, where
// said, the process-wide last error.

#include <list>
#include <string>

#include "backup/manager_types.h"
#include "base/error_code.h"
#include "ovrededup/core/img_target_status.h"
#include "ovrededup/image/img_target.h"

namespace OVRE {
namespace Backup {

class EncInfo;

// The engine's repository and target action for a manager action; 0 (with a
// log line) for an action without one.
int RepoActTransfer(TM_ACT action);
int TargetActTransfer(TM_ACT action);
bool isWriteAction(TM_ACT action);

// The error that reports a target busy in that state; ERR_GENERAL for states
// that are not busy.
ErrorCode getTargetBusyError(ImgTargetStatus status);

// The repository status a failed version listing stands for: 2 while the
// target checks its data, 6 when it is damaged, -1 otherwise.
int getStatusByError(ErrorCode code);

bool isOnlineWaiting(RemoteStatus status);

// The manager-level state of an engine state. `detailed` tells busy states
// apart; `resumable` turns the coarse busy and ready states into RESUMABLE.
TargetStatus transTMTargetStatus(ImgTargetStatus status, bool detailed, bool resumable);

// The coarse state of the target and its index-format version.
bool getTMTargetStatus(const std::string& repoPath, const std::string& targetId, TargetStatus& status,
                       TargetIndexVer& indexVer);

// ImgTarget::Load; a failure sets ERR_TARGET_NOT_EXIST (no catalogue) or ERR_GENERAL.
bool loadImgTarget(const std::string& repoPath, const std::string& targetId, ImgTarget& target, bool restoreOnly);

// Appends the entries of `dir` to `names` in folder order. With `targetsOnly`
// only folders that are not hidden, do not begin with "@", grant `uid` the
// access (owner-level when `write`) and hold a readable information store.
bool listDirectory(const std::string& dir, bool targetsOnly, unsigned int uid, bool write,
                   std::list<std::string>& names);

// Byte order of the target ids.
bool compareStrTargetId(const TargetProperty& a, const TargetProperty& b);

// Whether the index version file is one this system reads (0.9; a missing file passes).
bool isValidVer(const std::string& indexVerFile, bool allowNewerMinor, bool newerAsOld);

// 1 match, 0 mismatch (last error 1400), -1 error. The key files are
// "encKeys" and "public.pem" in configDir.
int verifyPasswordByTarget(const std::string& uniKey, const std::string& configDir, const std::string& password,
                           EncInfo& info);
int verifyPrivateKeyByTarget(const std::string& configDir, const std::string& privateKey, EncInfo& info);

}  // namespace Backup
}  // namespace OVRE
