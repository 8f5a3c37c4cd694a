#pragma once
// The free functions of the version managers: the status code of a version
// row, the translation of a version-list request into the engine's filter,
// the records of versions being deleted, the order of share names, the
// deduplicated size from a version's statistics, and the size of a version's
// change log.

#include <list>
#include <string>

#include "backup/manager_types.h"
#include "backup/share_info.h"
#include "backup/version_info.h"
#include "ovrededup/core/img_filter_opt.h"

namespace OVRE {
namespace Backup {

// The VersionInfo::Status code of a row's status text and missing-source
// marker; texts compare whole and case-sensitively.
int transVersionStatus(const std::string& statusText, const std::string& missingSource);

void FilterOptionTrans(const ListOption& option, IMG_FILTER_OPT& filter);

// One record per item of three parallel comma lists (no separators merged);
// records of the items before a bad one stay appended.
bool parseDelVersions(const std::string& versions, const std::string& startTimes, const std::string& endTimes,
                      std::list<VersionInfo>& out);

// Byte order of the share names.
bool compareShareName(const ShareInfo& a, const ShareInfo& b);

// "unch_chunk_size" of a version's statistics JSON; -1 for an empty or damaged text.
long long GetDedupSize(const std::string& statistics);

// The size of Versionlog/log_<version>.zip; a failure sets size 0 and the
// last error (2003 missing, 2000 not permitted, 3 a target id that is no
// folder name, 1 otherwise).
bool statVersionFileLog(const std::string& repoPath, const std::string& targetId, int version, long long& size);

}  // namespace Backup
}  // namespace OVRE
