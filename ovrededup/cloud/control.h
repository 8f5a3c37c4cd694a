#pragma once
// A party's control folder of a remote image. So far the writer's stage and
// status enumerations with their text names, which the control files and the
// restore road's busy words use, and the names of the control files, folders
// and suffixes; the handle itself and its readers come with the cloud image
// cache. Many names belong to the writer's side and are never touched here:
// the class carries its whole vocabulary all the same.

#include <cstdint>
#include <string>

namespace OVRE {
namespace Dedup {
namespace Cloud {

class Control {
public:
    // The identity of one party's control folder.
    class ControlID {
    public:
        static const std::string CONTROL_WRITER;  // "@writer"
        static const std::string CONTROL_READER;  // "@reader"
        static const std::string VERSION;         // infix of the long form with version ids
    };

    // Control files this system reads or creates.
    static const std::string seqIDFile_;
    static const std::string strTempSuffix_;
    static const std::string stageFile_;
    static const std::string statusFile_;
    static const std::string actionVersionIDFile_;
    static const std::string keepAliveErrorReportFile_;
    static const std::string lockFolder_;
    static const std::string controlInfoSuffix_;
    static const std::string controlFormatSuffix_;
    static const std::string seqMappingFileName_;
    static const std::string strGenerateSuffix_;
    static const std::string strDeleteSuffix_;
    static const std::string lockKeepAlivePrefix_;
    // The writer's side.
    static const std::string conflictRemoveName_;
    static const std::string lockOwnerFile_;
    static const std::string markSuspendFile_;
    static const std::string everSuspendFile_;
    static const std::string doInMemoryFile_;
    static const std::string backupIndexMirrorLog_;
    static const std::string suspendQueueMirrorLog_;
    static const std::string suspendCloudGuard_;
    static const std::string deleteVersionIndexCompactMirrorLog_;
    static const std::string deleteVersionBucketCompactMirrorLog_;
    static const std::string strVevaduvorTempSuffix_;
    static const std::string strDupSuffix_;
    static const std::string discardFile_;
    static const std::string cloudRollbackOnlyFile_;
    static const std::string timeoutFile_;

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
