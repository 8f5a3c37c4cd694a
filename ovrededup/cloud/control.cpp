#include "ovrededup/cloud/control.h"

#include <iterator>

#include "ovrededup/cloud/cloud_log.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

const std::string Control::ControlID::CONTROL_WRITER = "@writer";
const std::string Control::ControlID::CONTROL_READER = "@reader";
const std::string Control::ControlID::VERSION = "version";

const std::string Control::seqIDFile_ = "sequence_id";
const std::string Control::strTempSuffix_ = ".temp";
const std::string Control::stageFile_ = "stage";
const std::string Control::statusFile_ = "status";
const std::string Control::actionVersionIDFile_ = "actioning_version";
const std::string Control::keepAliveErrorReportFile_ = "keepalive_error_report";
const std::string Control::lockFolder_ = "lock";
const std::string Control::controlInfoSuffix_ = "cinfo";
const std::string Control::controlFormatSuffix_ = "cformat";
const std::string Control::seqMappingFileName_ = "seq_mapping";
const std::string Control::strGenerateSuffix_ = ".generate";
const std::string Control::strDeleteSuffix_ = ".delete_me";
const std::string Control::lockKeepAlivePrefix_ = "lock_keep_alive";
const std::string Control::conflictRemoveName_ = "conflict_remove";
const std::string Control::lockOwnerFile_ = "lock_owner";
const std::string Control::markSuspendFile_ = "mark_suspend";
const std::string Control::everSuspendFile_ = "ever_suspend";
const std::string Control::doInMemoryFile_ = "do_in_memory";
const std::string Control::backupIndexMirrorLog_ = "backup_index_mirror_log";
const std::string Control::suspendQueueMirrorLog_ = "suspend_queue_mirror_log";
const std::string Control::suspendCloudGuard_ = "suspend_cloud_guard";
const std::string Control::deleteVersionIndexCompactMirrorLog_ = "del_version_index_mirror_log";
const std::string Control::deleteVersionBucketCompactMirrorLog_ = "del_version_bucket_mirror_log";
const std::string Control::strVevaduvorTempSuffix_ = ".cumulo_temp";
const std::string Control::strDupSuffix_ = ".dup";
const std::string Control::discardFile_ = "discard";
const std::string Control::cloudRollbackOnlyFile_ = ".cloud_rollback_for_relink";
const std::string Control::timeoutFile_ = "timeout_check";

namespace {

// Indexed by STAGE.
const char* const kStageNames[] = {
    "none",
    "chunking",
    "only_upload",
    "remove_conflict",
    "download_restore",
    "compact_index",
    "upload_index_compact",
    "upload_bucket_compact",
    "upload_after_bucket_compact",
    "remove_compact_conflict_v2",
    "rollback_mark_version_delete",
    "rollback_compact_index",
    "rollback_remove_bucket",
    "start",
    "commit",
    "give-up",
    "delete-control",
    "sync_target",
};
// Older writers name stage 9 without its suffix.
const char kStageRemoveCompactConflictOld[] = "remove_compact_conflict";

struct StatusName {
    const char* name;
    // False for the numbers whose name belongs to another one (or is empty):
    // the name reads back as that other number.
    bool readable;
};

// Indexed by CLOUD_STATUS.
const StatusName kStatusNames[] = {
    {"none", true},
    {"create_target", true},
    {"backup", true},
    {"restore", true},
    {"delete_version", true},
    {"delete_target", true},
    {"rollback_full_link", true},
    {"error_detect", true},
    {"relink_browsing", true},
    {"backup", false},
    {"rollback_backup", false},
    {"", false},
    {"rollback_backup", true},
    {"rollback_restore", true},
    {"rollback_delete_version", true},
    {"rollback_control_only", true},
};

}  // namespace

const char* Control::ToStrStage(STAGE stage)
{
    if (stage < 0 || stage >= static_cast<int>(std::size(kStageNames))) {
        return "";
    }
    return kStageNames[stage];
}

bool Control::StrStageToNum(const std::string& text, STAGE& stage)
{
    for (size_t i = 0; i < std::size(kStageNames); ++i) {
        if (text == kStageNames[i]) {
            stage = static_cast<STAGE>(i);
            return true;
        }
    }
    if (text == kStageRemoveCompactConflictOld) {
        stage = STAGE_REMOVE_COMPACT_CONFLICT_V2;
        return true;
    }
    CLOUD_ERR("Error: unknown stage: [%s]", text.c_str());
    return false;
}

const char* Control::ToStrStatus(CLOUD_STATUS status)
{
    if (status < 0 || status >= static_cast<int>(std::size(kStatusNames))) {
        return "";
    }
    return kStatusNames[status].name;
}

bool Control::StrStatusToNum(const std::string& text, CLOUD_STATUS& status)
{
    for (size_t i = 0; i < std::size(kStatusNames); ++i) {
        if (kStatusNames[i].readable && text == kStatusNames[i].name) {
            status = static_cast<CLOUD_STATUS>(i);
            return true;
        }
    }
    CLOUD_ERR("Error: unknown status: [%s]", text.c_str());
    return false;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
