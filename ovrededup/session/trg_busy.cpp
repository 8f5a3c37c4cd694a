/*
 * Translates what keeps a target busy into one of seven short words, and translates a word into a
 * logger id. Two producers fill in the word: mapToErrTrgBusyInfo from a target status into an
 * error info, and cloudStatusToTrgBusyStr from a cloud action into a string.
 * mapToErrTrgBusyLoggerID matches those same words back to ids. All three share the word constants
 * below, so a word produced by either mapper is one the id lookup knows.
 */
#include "ovrededup/session/trg_busy.h"

#include "base/logging.h"

namespace {

// Matching in mapToErrTrgBusyLoggerID is an exact string comparison, so these spellings are the
// only words it recognizes.
const std::string TRG_BUSY_RESTORE = "restore";
const std::string TRG_BUSY_BACKUP = "backup";
const std::string TRG_BUSY_DEL_VERSION = "delete_version";
const std::string TRG_BUSY_DEL_TRG = "delete_target";
const std::string TRG_BUSY_DEL_REPO = "delete_repo";
const std::string TRG_BUSY_ROLLBACK = "rollback";
const std::string TRG_BUSY_UPGRADE = "upgrade";

// The task state whose unknown busy word has a logger id of its own.
constexpr int kTaskStateOwnId = 8;

}  // namespace

namespace Protocol {

int mapToErrTrgBusyLoggerID(const std::string& busyWord, OVRE::Backup::TaskState state)
{
    // Refers to the namespace-scope constants above, which outlive each call, rather than holding
    // copies.
    struct Entry {
        const std::string& word;
        int id;
    };
    // Seven words map to six ids, because "delete_target" and "delete_repo" both give 27.
    const Entry table[] = {
        {TRG_BUSY_RESTORE, 26}, {TRG_BUSY_BACKUP, 25},   {TRG_BUSY_DEL_VERSION, 24}, {TRG_BUSY_DEL_TRG, 27},
        {TRG_BUSY_DEL_REPO, 27}, {TRG_BUSY_ROLLBACK, 22}, {TRG_BUSY_UPGRADE, 28},
    };
    for (const Entry& entry : table) {
        if (busyWord == entry.word) {
            return entry.id;
        }
    }
    // Reached for any word not in the table, the empty word included. The state is compared as a
    // plain int, so only state 8 gives 29.
    return static_cast<int>(state) == kTaskStateOwnId ? 29 : 21;
}

// `status` is only read. Several statuses fold into each word, and only the message of `info` is
// set.
void mapToErrTrgBusyInfo(ImgTargetStatus& status, ImgErrInfo& info)
{
    switch (status) {
    case TARGET_STATUS_BACKING_UP:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
    case TARGET_STATUS_RESUME_SAVE_POINT:
        info.set_unknown_message(TRG_BUSY_BACKUP);
        break;
    case TARGET_STATUS_MARK_UNLINK:
    case TARGET_STATUS_NEED_UNLINK:
    case TARGET_STATUS_UNLINKING:
    case TARGET_STATUS_COMPACTING:
    case TARGET_STATUS_UNLINK_ROLLING_BACK:
    case TARGET_STATUS_UNLINK_SAVE_POINT:
        info.set_unknown_message(TRG_BUSY_DEL_VERSION);
        break;
    case TARGET_STATUS_RESTORING:
    case TARGET_STATUS_RESTORE_DONE:
        info.set_unknown_message(TRG_BUSY_RESTORE);
        break;
    case TARGET_STATUS_DELETING:
        info.set_unknown_message(TRG_BUSY_DEL_TRG);
        break;
    case TARGET_STATUS_REPO_REMOVING:
        info.set_unknown_message(TRG_BUSY_DEL_REPO);
        break;
    case TARGET_STATUS_BACKUP_ROLLING_BACK:
        info.set_unknown_message(TRG_BUSY_ROLLBACK);
        break;
    case TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010:
    case TARGET_STATUS_UPGRADING_CHUNK_INDEX_V010:
    case TARGET_STATUS_UPGRADE_V010_DONE:
    case TARGET_STATUS_NEED_UPGRADE:
    case TARGET_STATUS_INDEX_UPGRADING:
    case TARGET_STATUS_RECOVER_VF_COUNT:
        info.set_unknown_message(TRG_BUSY_UPGRADE);
        break;
    // Any other status leaves `info` untouched, including any message it already held.
    default:
        break;
    }
}

}  // namespace Protocol

void cloudStatusToTrgBusyStr(OVRE::Dedup::Cloud::Control::CLOUD_STATUS& status, std::string& word)
{
    using Control = OVRE::Dedup::Cloud::Control;
    // Cleared first, so every path that matches no word leaves it empty.
    word.clear();
    // Relies on the enumerators' numeric order. A value below STATUS_NONE or above
    // STATUS_ROLLBACK_CONTROL_ONLY is logged with its number and leaves `word` empty.
    if (status < Control::STATUS_NONE || status > Control::STATUS_ROLLBACK_CONTROL_ONLY) {
        filelog(LOG_PRIO_ERR, "%s:%d failed to find status [%d]", ovreSourceName(__FILE__), __LINE__,
                static_cast<int>(status));
        return;
    }
    switch (status) {
    case Control::STATUS_BACKUP: word = TRG_BUSY_BACKUP; break;
    case Control::STATUS_RESTORE: word = TRG_BUSY_RESTORE; break;
    case Control::STATUS_DELETE_VERSION: word = TRG_BUSY_DEL_VERSION; break;
    case Control::STATUS_DELETE_TARGET: word = TRG_BUSY_DEL_TRG; break;
    // All four rollback actions give the single word "rollback".
    case Control::STATUS_ROLLBACK_BACKUP:
    case Control::STATUS_ROLLBACK_RESTORE:
    case Control::STATUS_ROLLBACK_DELETE_VERSION:
    case Control::STATUS_ROLLBACK_CONTROL_ONLY:
        word = TRG_BUSY_ROLLBACK;
        break;
    default:
        break;  // none, create_target, rollback_full_link, error_detect, relink_browsing and 9 to 11
    }
}
