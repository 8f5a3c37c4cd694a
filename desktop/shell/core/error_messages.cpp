#include "desktop/shell/core/error_messages.h"

#include "base/logging.h"
#include "desktop/api/copy_texts.h"
#include "desktop/widgets/kit/strtable.h"

using namespace OVRE::Backup;

namespace {

struct ErrorText {
    ErrorCode code;
    int entry;  // string-table index
};

// Codes with a text of their own; several share one.
constexpr ErrorText kErrorTexts[] = {
    {ERR_NOT_SUPPORT, 58},
    {ERR_INVALID_PARAM, 75},
    {ERR_CANCEL, 38},
    {ERR_LOCAL_PERMISSION, 73},
    {ERR_LOCAL_NO_SPACE, 59},
    {ERR_LOCAL_QUOTA, 59},
    {ERR_LOCAL_NOT_EXIST, 61},
    {ERR_LOCAL_NOT_REGULAR, 91},
    {ERR_LOCAL_NOT_DIR, 60},
    {ERR_PASSWORD_INVALID, 74},
    {ERR_PERMISSION, 73},
    {ERR_NO_SPACE, 59},
    {ERR_QUOTA, 59},
    {ERR_NOT_EXIST, 61},
    {ERR_NOT_REGULAR, 85},
    {ERR_DEST_FILE_NOT_EXIST, 140},
    {ERR_SERVER_MAINTENANCE, 129},
    {ERR_NO_SUBSCRIPTION, 130},
    {ERR_VERSION_OLD, 149},
    {ERR_VERSION_INCOMPATIBLE, 149},
    {ERR_DEST_OFFLINE, 56},
    {ERR_TIMEOUT, 135},
    {ERR_AUTH_EXPIRED, 136},
    {ERR_TOO_MANY_REQUESTS, 133},
    {ERR_REPO_NOT_EXIST, 62},
    {ERR_REPO_PERMISSION, 73},
    {ERR_REPO_BUSY, 63},
    {ERR_TARGET_NOT_EXIST, 64},
    {ERR_TARGET_PERMISSION, 72},
    {ERR_TARGET_BUSY_PROTECT_ROLLBACK, 65},
    {ERR_TARGET_BROKEN, 91},
    {ERR_TARGET_BUSY, 66},
    {ERR_TARGET_BUSY_CHECKING, 67},
    {ERR_TARGET_BUSY_ROLLBACK, 68},
    {ERR_TARGET_BUSY_BACKUP, 69},
    {ERR_TARGET_BUSY_RESTORE, 70},
    {ERR_TARGET_BUSY_UNLINK, 66},
    {ERR_TARGET_BUSY_DELETE, 66},
    {ERR_TARGET_INVALID_OWNER, 72},
    {ERR_TARGET_NOT_SUPPORT, 58},
    {ERR_TARGET_KEY_MISMATCH, 131},
    {ERR_VERSION_NOT_EXIST, 87},
};

constexpr int kOperationFailed = 57;
constexpr int kCopyPartial = 115;
constexpr int kLogFileNotWritable = 158;

}  // namespace

QString getErrorString(ErrorCode error_code)
{
    for (const ErrorText& known : kErrorTexts) {
        if (known.code == error_code) {
            return StrTable::LoadStr(known.entry);
        }
    }
    filelog(LOG_PRIO_ERR, "%s:%d Operation Failed. error_code = [%d]", ovreSourceName(__FILE__), __LINE__,
            static_cast<int>(error_code));
    return StrTable::LoadStr(kOperationFailed);
}

void installCopyTexts()
{
    DesktopApi::CopyTexts texts;
    texts.errorString = getErrorString;
    texts.copyPartial = [] { return StrTable::LoadStr(kCopyPartial); };
    texts.logFileNotWritable = [] { return StrTable::LoadStr(kLogFileNotWritable); };
    DesktopApi::setCopyTexts(texts);
}
