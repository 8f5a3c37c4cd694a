#pragma once
// A party's control folder of a remote image. So far only the writer's stage
// and status enumerations with their text names, which the control files and
// the restore road's busy words use; the handle itself and its readers come
// with the cloud image cache.

#include <cstdint>
#include <string>

namespace OVRE {
namespace Dedup {
namespace Cloud {

class Control {
public:
    // The writer's step within its operation.
    enum STAGE : int32_t {
        STAGE_NONE = 0,
        STAGE_CHUNKING = 1,
        STAGE_ONLY_UPLOAD = 2,
        STAGE_REMOVE_CONFLICT = 3,
        STAGE_DOWNLOAD_RESTORE = 4,
        STAGE_COMPACT_INDEX = 5,
        STAGE_UPLOAD_INDEX_COMPACT = 6,
        STAGE_UPLOAD_BUCKET_COMPACT = 7,
        STAGE_UPLOAD_AFTER_BUCKET_COMPACT = 8,
        STAGE_REMOVE_COMPACT_CONFLICT_V2 = 9,
        STAGE_ROLLBACK_MARK_VERSION_DELETE = 10,
        STAGE_ROLLBACK_COMPACT_INDEX = 11,
        STAGE_ROLLBACK_REMOVE_BUCKET = 12,
        STAGE_START = 13,
        STAGE_COMMIT = 14,
        STAGE_GIVE_UP = 15,
        STAGE_DELETE_CONTROL = 16,
        STAGE_SYNC_TARGET = 17,
    };

    // The writer's operation. 9 and 10 are older numbers whose names read
    // back as 2 and 12; 11 has no name.
    enum CLOUD_STATUS : int32_t {
        STATUS_NONE = 0,
        STATUS_CREATE_TARGET = 1,
        STATUS_BACKUP = 2,
        STATUS_RESTORE = 3,
        STATUS_DELETE_VERSION = 4,
        STATUS_DELETE_TARGET = 5,
        STATUS_ROLLBACK_FULL_LINK = 6,
        STATUS_ERROR_DETECT = 7,
        STATUS_RELINK_BROWSING = 8,
        STATUS_BACKUP_OLD = 9,
        STATUS_ROLLBACK_BACKUP_OLD = 10,
        STATUS_RESERVED_11 = 11,
        STATUS_ROLLBACK_BACKUP = 12,
        STATUS_ROLLBACK_RESTORE = 13,
        STATUS_ROLLBACK_DELETE_VERSION = 14,
        STATUS_ROLLBACK_CONTROL_ONLY = 15,
    };

    // The name of a stage; "" for a value outside the enumeration.
    static const char* ToStrStage(STAGE stage);
    // The stage of a name (the whole text, byte for byte); an unknown name is
    // logged and leaves `stage` as it was.
    static bool StrStageToNum(const std::string& text, STAGE& stage);
    // The name of a status; "" for 11 and for a value outside the enumeration.
    static const char* ToStrStatus(CLOUD_STATUS status);
    // As StrStageToNum, for the status names.
    static bool StrStatusToNum(const std::string& text, CLOUD_STATUS& status);
};

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
