#pragma once
// A target's status, stored as a text in the field "status" of target_info,
// and which statuses mean that the target is broken.

#include <cstdint>
#include <string>

enum ImgTargetStatus : int32_t {
    TARGET_STATUS_UNKNOWN = 0,
    TARGET_STATUS_READY = 1,
    TARGET_STATUS_BACKING_UP = 2,
    TARGET_STATUS_MARK_UNLINK = 3,
    TARGET_STATUS_NEED_UNLINK = 4,
    TARGET_STATUS_UNLINKING = 5,
    TARGET_STATUS_COMPACTING = 6,
    TARGET_STATUS_RESTORING = 7,
    TARGET_STATUS_RESTORE_DONE = 8,
    TARGET_STATUS_OCCUPY = 9,
    TARGET_STATUS_DELETING = 10,
    TARGET_STATUS_REPO_REMOVING = 11,
    TARGET_STATUS_UNLINK_ROLLING_BACK = 12,
    TARGET_STATUS_BACKUP_ROLLING_BACK = 13,
    TARGET_STATUS_BACKUP_SAVE_POINT = 14,
    TARGET_STATUS_UNLINK_SAVE_POINT = 15,
    TARGET_STATUS_BAD_FILE_CHUNK_SIZE = 16,
    TARGET_STATUS_BAD_IN_PETA_SHARE = 17,
    TARGET_STATUS_BAD_VF_COUNT = 18,
    TARGET_STATUS_SCAN_FILE_CHUNK_SIZE = 19,
    TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE = 20,
    TARGET_STATUS_SCAN_EMPTY_VERSION = 21,
    TARGET_STATUS_NEED_SCAN_EMPTY_VERSION = 22,
    TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010 = 23,
    TARGET_STATUS_UPGRADING_CHUNK_INDEX_V010 = 24,
    TARGET_STATUS_UPGRADE_V010_DONE = 25,
    TARGET_STATUS_NEED_UPGRADE = 26,
    TARGET_STATUS_INDEX_UPGRADING = 27,
    TARGET_STATUS_RECOVER_VF_COUNT = 28,
    TARGET_STATUS_DETECT_BAD = 29,
    // Share their texts with 14 and 9, so a stored text never reads as them.
    TARGET_STATUS_RESUME_SAVE_POINT = 30,
    TARGET_STATUS_DISCARD_OCCUPY = 31,
    TARGET_STATUS_MARK_BAD = 32,
    TARGET_STATUS_RECOVER = 33,
    TARGET_STATUS_END = 34,
};

// The stored text; values outside the table give "unknown".
std::string transTargetStatus(ImgTargetStatus status);
// The first status with that text, exact and case-sensitive; the empty text is
// "ready" and any other text "unknown" (0).
ImgTargetStatus transTargetStatus(const std::string& text);
// Broken: 16, 17, 18, 29, 32, 33 and every value outside 0 to 34.
bool isBadTarget(ImgTargetStatus status);
