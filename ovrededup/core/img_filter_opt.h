#pragma once
// The filter, order and page of a version listing, and the WHERE clause it
// becomes on table version_info.

#include <cstdint>
#include <string>

struct IMG_FILTER_OPT {
    enum Order : int {
        ORDER_NONE = 0,
        ORDER_ID_ASC = 1,
        ORDER_ID_DESC = 2,
        ORDER_TIME_ASC = 3,
        ORDER_TIME_DESC = 4,
    };
    enum StatusClass : int {
        STATUS_ALL = 0,
        STATUS_COMPLETE = 1,
        STATUS_COMPLETE_UNLOCKED = 2,
        STATUS_BROWSABLE = 3,             // complete, incomplete, need-unlink, compacting, suspended
        STATUS_COMPLETE_OR_SUSPENDED = 4,
    };

    int order = ORDER_NONE;   // any other value: no order clause
    int offset = 0;           // must be 0 or more
    int limit = -1;           // negative: every row
    int64_t endTime = -1;     // inclusive; applied when 0 or more
    int64_t startTime = 0;    // inclusive; applied when above 0
    int statusClass = STATUS_ALL;  // any other value: every version
};

// "WHERE ... " for the filter, or the empty text. hasSuspendDup and hasLocked
// say whether the catalogue has those columns: without "locked" every version
// counts as unlocked.
std::string ConstrainFilterSql(const IMG_FILTER_OPT& opt, bool hasSuspendDup, bool hasLocked = true);
