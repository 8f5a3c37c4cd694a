#pragma once
// The identity of a version inside its target and the record of one version
// as the version managers list it.

#include <cstdint>
#include <list>
#include <string>

namespace OVRE {
namespace Backup {

// For image targets the decimal text of the version number.
struct VersionId {
    VersionId() = default;
    explicit VersionId(const std::string& text) : id(text) {}
    bool operator==(const VersionId& other) const { return id == other.id; }
    bool operator!=(const VersionId& other) const { return !(*this == other); }

    std::string id;
};

// Carried and copied only; nothing in this system fills it.
struct VersionHistory {
    int64_t first = 0;
    int64_t second = 0;
};

struct VersionInfo {
    // Status codes derived from the version's status word.
    enum Status {
        STATUS_NONE = 0,
        STATUS_INCOMPLETE = 1,
        STATUS_COMPLETE = 2,
        STATUS_FAILURE = 3,
        STATUS_PARTIAL = 4,  // "Complete" with missing sources
        STATUS_CANCEL = 5,
        STATUS_DELETING = 6,  // "Need-unlink" or "Compacting"
        STATUS_DEL_FAIL = 7,
        STATUS_SUSPEND = 8,
    };

    VersionId id;
    int32_t status = STATUS_NONE;
    int64_t time = 0;
    int64_t diffSize = 0;
    bool locked = false;
    std::string missingSource;
    std::string source;
    std::string statistics;
    std::list<VersionHistory> history;
    int64_t dedupSize = 0;
};

}  // namespace Backup
}  // namespace OVRE
