/*
 * Turns error codes into interface text: a fixed table maps each known code to a string-table
 * entry, getErrorString scans it, and errorPathLine adds the path that the process-wide last error
 * names. installCopyTexts hands the copy layer this mapping and its other messages as callables,
 * so each text is looked up only when the copy asks for it.
 */
#include "desktop/shell/core/error_messages.h"

#include "base/logging.h"
#include "desktop/api/copy_texts.h"
#include "desktop/widgets/kit/strtable.h"

using namespace OVRE::Backup;

namespace {

// One table row; a code that appears in no row falls through to the general failure text.
struct ErrorText {
    ErrorCode code;
    StrEntry entry;
};

// Codes with a text of their own; several share one.
constexpr ErrorText kErrorTexts[] = {
    {ERR_NOT_SUPPORT, kStrErrNotSupported},
    {ERR_INVALID_PARAM, kStrErrInvalidParam},
    {ERR_CANCEL, kStrCancelled},
    {ERR_LOCAL_PERMISSION, kStrErrPermissionDenied},
    {ERR_LOCAL_NO_SPACE, kStrErrNoSpace},
    {ERR_LOCAL_QUOTA, kStrErrNoSpace},
    {ERR_LOCAL_NOT_EXIST, kStrErrPathNotExist},
    {ERR_LOCAL_NOT_REGULAR, kStrErrTargetBroken},
    {ERR_LOCAL_NOT_DIR, kStrErrFolderNotExist},
    {ERR_PASSWORD_INVALID, kStrErrPasswordInvalid},
    {ERR_PERMISSION, kStrErrPermissionDenied},
    {ERR_NO_SPACE, kStrErrNoSpace},
    {ERR_QUOTA, kStrErrNoSpace},
    {ERR_NOT_EXIST, kStrErrPathNotExist},
    {ERR_NOT_REGULAR, kStrErrFileTypeNotSupported},
    {ERR_DEST_FILE_NOT_EXIST, kStrErrBackupFilesMissing},
    {ERR_SERVER_MAINTENANCE, kStrErrServerMaintenance},
    {ERR_NO_SUBSCRIPTION, kStrErrNoSubscription},
    {ERR_VERSION_OLD, kStrErrVersionOld},
    {ERR_VERSION_INCOMPATIBLE, kStrErrVersionOld},
    {ERR_DEST_OFFLINE, kStrErrDestinationOffline},
    {ERR_TIMEOUT, kStrErrCloudNoResponse},
    {ERR_AUTH_EXPIRED, kStrErrConnectionExpired},
    {ERR_TOO_MANY_REQUESTS, kStrErrTooManyRequests},
    {ERR_REPO_NOT_EXIST, kStrErrRepoNotExist},
    {ERR_REPO_PERMISSION, kStrErrPermissionDenied},
    {ERR_REPO_BUSY, kStrErrRepoBusy},
    {ERR_TARGET_NOT_EXIST, kStrErrTargetNotExist},
    {ERR_TARGET_PERMISSION, kStrErrPermissionDenied},
    {ERR_NOT_A_TARGET, kStrErrNotATarget},
    {ERR_TARGET_BUSY_PROTECT_ROLLBACK, kStrErrTargetBusyProtectRollback},
    {ERR_TARGET_BROKEN, kStrErrTargetBroken},
    {ERR_TARGET_BUSY, kStrErrTargetBusy},
    {ERR_TARGET_BUSY_CHECKING, kStrErrTargetBusyChecking},
    {ERR_TARGET_BUSY_ROLLBACK, kStrErrTargetBusyRollback},
    {ERR_TARGET_BUSY_BACKUP, kStrErrTargetBusyBackup},
    {ERR_TARGET_BUSY_RESTORE, kStrErrTargetBusyRestore},
    {ERR_TARGET_BUSY_UNLINK, kStrErrTargetBusy},
    {ERR_TARGET_BUSY_DELETE, kStrErrTargetBusy},
    {ERR_TARGET_INVALID_OWNER, kStrErrNoTargetPermission},
    {ERR_TARGET_NOT_SUPPORT, kStrErrNotSupported},
    {ERR_TARGET_KEY_MISMATCH, kStrErrTargetKeyMismatch},
    {ERR_VERSION_NOT_EXIST, kStrErrNoAvailableVersion},
};

}  // namespace

QString getErrorString(ErrorCode error_code)
{
    // Linear scan in table order, where the first row with the code wins.
    for (const ErrorText& known : kErrorTexts) {
        if (known.code == error_code) {
            return StrTable::LoadStr(known.entry);
        }
    }
    // Only unmapped codes reach here, and the numeric code is logged so the generic text can still
    // be traced.
    filelog(LOG_PRIO_ERR, "%s:%d Operation Failed. error_code = [%d]", ovreSourceName(__FILE__), __LINE__,
            static_cast<int>(error_code));
    return StrTable::LoadStr(kStrErrOperationFailed);
}

QString errorPathLine(ErrorCode error_code)
{
    const std::string path = getErrorPath();
    // The stored path belongs to the last error only while that error is still `error_code`; for
    // any other code it would name a stale file, so nothing is added.
    if (path.empty() || getError() != error_code) {
        return QString();
    }
    // Escaping keeps a name such as "a<b&c" shown literally instead of read as markup.
    return QStringLiteral("<br>") + QString::fromStdString(path).toHtmlEscaped();
}

void installCopyTexts()
{
    DesktopApi::CopyTexts texts;
    // A plain function pointer, while the lambdas below load their text at call time from whatever
    // catalogue is installed then.
    texts.errorString = getErrorString;
    texts.copyPartial = [] { return StrTable::LoadStr(kStrCopyPartial); };
    texts.logFileNotWritable = [] { return StrTable::LoadStr(kStrLogFileNotWritable); };
    texts.copyDone = [] { return StrTable::LoadStr(kStrCopyDone); };
    texts.foldersWithoutAttributes = [] { return StrTable::LoadStr(kStrFoldersWithoutAttributes); };
    texts.attributeName = [](DesktopApi::CopyAttribute attribute) {
        // Times breaks out of the switch, so Times and any value outside the three enumerators
        // both get the times text.
        switch (attribute) {
        case DesktopApi::CopyAttribute::Owner:
            return StrTable::LoadStr(kStrAttributeOwner);
        case DesktopApi::CopyAttribute::Permissions:
            return StrTable::LoadStr(kStrAttributePermissions);
        case DesktopApi::CopyAttribute::Times:
            break;
        }
        return StrTable::LoadStr(kStrAttributeTimes);
    };
    DesktopApi::setCopyTexts(texts);
}
