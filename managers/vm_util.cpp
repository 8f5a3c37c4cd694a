/*
 * Converts version-manager inputs into the engine's forms: status texts into VersionInfo codes,
 * list options into an IMG_FILTER_OPT, and three parallel comma lists into deleting-version
 * records. It also gives the deduplicated size from statistics text and the size of a version's
 * zipped change log. Each function stands alone; the record parser relies on the local
 * splitAtCommas and isDigits helpers to validate every field before converting it.
 */
#include "managers/vm_util.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "backup/target_path.h"
#include "base/error_code.h"
#include "base/filelog.h"
#include "base/logging.h"
#include "ovrededup/core/img_data_collection.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/version_file_log.h"

namespace OVRE {
namespace Backup {

namespace {

// Every record built by parseDelVersions carries this status, both as its own and in its single
// history entry.
const int kDeletingStatus = VersionInfo::STATUS_DELETING;

// Splits on every comma with no trimming: "1,,2" gives "1", "", "2", a trailing comma adds an
// empty last item, and an empty text gives one empty item.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = text.find(',', start);
        if (comma == std::string::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

bool isDigits(const std::string& text)
{
    // Only unsigned decimal digits pass; the empty string fails, so an empty item from
    // splitAtCommas rejects the whole list.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int transVersionStatus(const std::string& statusText, const std::string& missingSource)
{
    if (statusText == "Incomplete") {
        return VersionInfo::STATUS_INCOMPLETE;
    }
    if (statusText == "Complete") {
        // A completed version with a non-empty missing-source marker is only partial.
        return missingSource.empty() ? VersionInfo::STATUS_COMPLETE : VersionInfo::STATUS_PARTIAL;
    }
    if (statusText == "Cancel") {
        return VersionInfo::STATUS_CANCEL;
    }
    if (statusText == "Failure") {
        return VersionInfo::STATUS_FAILURE;
    }
    if (statusText == "Need-unlink" || statusText == "Compacting") {
        return VersionInfo::STATUS_DELETING;
    }
    if (statusText == "Del-Fail") {
        return VersionInfo::STATUS_DEL_FAIL;
    }
    if (statusText == "Suspend" || statusText == "Nodup-Suspend") {
        return VersionInfo::STATUS_SUSPEND;
    }
    // Any text not listed maps to STATUS_NONE.
    return VersionInfo::STATUS_NONE;
}

void FilterOptionTrans(const ListOption& option, IMG_FILTER_OPT& filter)
{
    // Time descending is the default; for example, sortBy 1 with a direction other than 1 or 2
    // keeps it, and so does sortBy 2 with direction 2.
    int order = IMG_FILTER_OPT::ORDER_TIME_DESC;
    if (option.sortBy == 1) {
        if (option.sortDirection == 1) {
            order = IMG_FILTER_OPT::ORDER_ID_ASC;
        } else if (option.sortDirection == 2) {
            order = IMG_FILTER_OPT::ORDER_ID_DESC;
        }
    } else if (option.sortBy == 2 && option.sortDirection == 1) {
        order = IMG_FILTER_OPT::ORDER_TIME_ASC;
    }
    filter.order = order;
    filter.offset = option.offset;
    filter.limit = option.limit;
    filter.endTime = option.timeTo;
    filter.startTime = option.timeFrom;
    // A statusFilter outside 1 to 3, such as 0, selects every status class.
    filter.statusClass = (option.statusFilter >= 1 && option.statusFilter <= 3) ? option.statusFilter
                                                                               : IMG_FILTER_OPT::STATUS_ALL;
}

bool parseDelVersions(const std::string& versions, const std::string& startTimes, const std::string& endTimes,
                      std::list<VersionInfo>& out)
{
    if (versions.empty() || startTimes.empty() || endTimes.empty()) {
        IMGERR(0, "bug: bad parameter");
        return false;
    }
    const std::vector<std::string> ids = splitAtCommas(versions);
    const std::vector<std::string> starts = splitAtCommas(startTimes);
    const std::vector<std::string> ends = splitAtCommas(endTimes);
    // The three lists must split into the same number of items; "1,2" with starts "10" fails here.
    if (ids.size() != starts.size() || ids.size() != ends.size()) {
        IMGERR(0, "bug: version [%s] and time start[%s] end[%s] size not match", versions.c_str(),
               startTimes.c_str(), endTimes.c_str());
        return false;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!isDigits(ids[i]) || !isDigits(starts[i]) || !isDigits(ends[i])) {
            IMGERR(0, "bug: version [%s] or time start[%s] end[%s] is not number ", ids[i].c_str(),
                   starts[i].c_str(), ends[i].c_str());
            return false;
        }
        VersionInfo info;
        info.id = VersionId(ids[i]);
        info.status = kDeletingStatus;
        // strtoll on a digit string too long for long long clamps to LLONG_MAX rather than
        // failing.
        info.time = strtoll(starts[i].c_str(), nullptr, 10);
        VersionHistory end;
        // The end time is recorded as the single history entry, paired with the deleting status.
        end.first = strtoll(ends[i].c_str(), nullptr, 10);
        end.second = kDeletingStatus;
        info.history.push_back(end);
        out.push_back(info);
    }
    return true;
}

bool compareShareName(const ShareInfo& a, const ShareInfo& b)
{
    return a.getName() < b.getName();
}

long long GetDedupSize(const std::string& statistics)
{
    if (statistics.empty()) {
        return -1;
    }
    ImgDataCollection collection;
    if (!collection.Import(statistics)) {
        return -1;
    }
    return collection.getUnchChunkSize();
}

bool statVersionFileLog(const std::string& repoPath, const std::string& targetId, int version, long long& size)
{
    // The target id names one folder of the repository, never a way out of it.
    if (!isTargetPathValid(repoPath, targetId)) {
        size = 0;
        return false;
    }
    const std::string path = VersionFileLog::getLogZipPath(repoPath, targetId, version);
    struct stat st;
    // lstat reports a link's own size rather than its target's.
    if (lstat(path.c_str(), &st) == 0) {
        size = static_cast<long long>(st.st_size);
        return true;
    }
    // errno is copied before setError and logging can change it; only errors other than missing or
    // denied are written to the file log.
    const int err = errno;
    size = 0;
    if (err == ENOENT) {
        setError(ERR_NOT_EXIST);
    } else if (err == EACCES) {
        setError(ERR_PERMISSION);
    } else {
        filelog(LOG_PRIO_ERR, "%s:%d Error: lstat on [%s] failed, %m", ovreSourceName(__FILE__), __LINE__,
                path.c_str());
        setError(ERR_GENERAL);
    }
    return false;
}

}  // namespace Backup
}  // namespace OVRE
