/*
 * Converts ImgTargetStatus values to and from the texts stored in target_info through one table
 * indexed by value, whose second column marks the broken statuses. The value-to-text lookup and
 * isBadTarget bound-check against the table size. The text-to-value lookup uses a map built once
 * from the same table. A text that appears twice in the table resolves to its lower value.
 */
#include "ovrededup/core/img_target_status.h"

#include <map>

namespace {

const std::string STR_UNKNOWN_STATUS = "unknown";

struct StatusRow {
    const char* text;
    bool bad;
};

// Indexed by the status value, 0 to 34.
const StatusRow kStatusTable[] = {
    {"unknown", false},
    {"ready", false},
    {"backing-up", false},
    {"mark-unlink", false},
    {"need-unlink", false},
    {"unlinking", false},
    {"compacting", false},
    {"restoring", false},
    {"restore_done", false},
    {"occupy", false},
    {"deleting", false},
    {"repo-removing", false},
    {"unlink-rolling-back", false},
    {"backup-rolling-back", false},
    {"backup-save-point", false},
    {"unlink-save-point", false},
    {"bad-file-chunk-size", true},
    {"bad-in-peta-share", true},
    {"bad-vf-count", true},
    {"scan-file-chunk-size", false},
    {"need-scan-file-chunk-size", false},
    {"scan-empty-version", false},
    {"need-scan-empty-version", false},
    {"upgrading-virtaul-file-v010", false},  // the stored spelling
    {"upgrading-chunk-index-v010", false},
    {"upgrade-v010-done", false},
    {"need-upgrade", false},
    {"index-upgrading", false},
    {"recover-vf-count", false},
    {"detect-bad", true},
    {"backup-save-point", false},
    {"occupy", false},
    {"mark-bad", true},
    {"recover", true},
    {"unknown", false},
};

// The table has 35 rows (values 0 to 34), so TARGET_STATUS_END has its own row: it reads "unknown"
// and is not broken.
const int kStatusCount = static_cast<int>(sizeof(kStatusTable) / sizeof(kStatusTable[0]));

// Negative values and values of 35 or more fall outside the table.
bool inTable(ImgTargetStatus status)
{
    return status >= 0 && status < kStatusCount;
}

// Built once, thread-safe by the rules of function-local statics; read-only after.
const std::map<std::string, ImgTargetStatus>& textToStatus()
{
    static const std::map<std::string, ImgTargetStatus> map = [] {
        std::map<std::string, ImgTargetStatus> m;
        // The loop stops before END, so row 34 is never added. emplace never replaces an existing
        // key, so "backup-save-point" stays 14 rather than 30, and "occupy" stays 9 rather than
        // 31.
        for (int v = TARGET_STATUS_UNKNOWN; v < TARGET_STATUS_END; ++v) {
            m.emplace(kStatusTable[v].text, static_cast<ImgTargetStatus>(v));  // the first value keeps a text
        }
        // No row has an empty text, so this adds a new key: an empty stored status reads as ready.
        m.emplace(std::string(), TARGET_STATUS_READY);
        return m;
    }();
    return map;
}

}  // namespace

std::string transTargetStatus(ImgTargetStatus status)
{
    // For example, -1 or 35 gives "unknown", while 34 reaches its own row and also gives
    // "unknown".
    if (!inTable(status)) {
        return STR_UNKNOWN_STATUS;
    }
    return kStatusTable[status].text;
}

ImgTargetStatus transTargetStatus(const std::string& text)
{
    const auto& map = textToStatus();
    auto it = map.find(text);
    // Any text missing from the map, including a known text in a different case, gives 0.
    return it == map.end() ? TARGET_STATUS_UNKNOWN : it->second;
}

bool isBadTarget(ImgTargetStatus status)
{
    // A value outside the table counts as broken, but 34 is inside the table and is not.
    return !inTable(status) || kStatusTable[status].bad;
}
