#pragma once
// One row of a target's version catalogue, Config/version_info.db, table
// "version_info", and the reader that turns a selected row into it.
//
//   id, name, status, statistics, timestamp, diff_size, source, share,
//   share_info, tag_db_magic, tag_db_file_size_thr      always there
//   locked, missing_src, has_suspend_dup, suspend_history,
//   enc_cksum, depose_time, bad_share, internal_share   probed before use
//
// A statement selects id, name, status, statistics, timestamp and diff_size as
// columns 0 to 5, then the optional columns in the order of VersionRowColumns.

#include <sqlite3.h>

#include <cstdint>
#include <string>

// How much of a row a query reads.
enum VersionDetailType : int32_t {
    VERSION_DETAIL_BASIC = 0,       // the basic columns
    VERSION_DETAIL_SOURCE = 1,      // also source; missing_src reduced to "T"
    VERSION_DETAIL_FULL = 2,        // also source; missing_src in full
};

struct VERSION_INFO {
    int id = 0;
    std::string name;
    std::string status;
    std::string statistics;
    int64_t timestamp = 0;
    int64_t diff_size = 0;
    bool locked = false;
    std::string missing_src;
    bool has_suspend_dup = false;
    std::string source;
    std::string suspend_history;
    std::string enc_cksum;          // raw bytes
    int64_t depose_time = -1;       // -1: not read
};

struct VERSION_SUMMARY {
    int count = 0;
    int64_t oldest = 0;
    int64_t newest = 0;
};

// Which optional columns a statement selected, in the order they follow diff_size.
struct VersionRowColumns {
    bool locked = false;
    bool missingSrc = false;
    bool hasSuspendDup = false;
    bool source = false;
    bool suspendHistory = false;
    bool encCksum = false;
    bool deposeTime = false;
};

// Fills info from the row the statement stands on. "Incomplete" stays only for
// the newest version of a target being backed up; otherwise it reads "Failure".
// 0, or -1 for a null statement.
int VersionInfoRowRead(sqlite3_stmt* stmt, VERSION_INFO& info, int maxVersionId, bool isBackingUp,
                       const VersionRowColumns& selected, VersionDetailType detail);

// Whether a status text is one a backup writes: "Complete", "Incomplete",
// "Failure", "Cancel", "Need-unlink", "Compacting", "Del-Fail", "Suspend",
// "Nodup-Suspend". Anything else is a damaged row.
bool IsVersionStatusWord(const std::string& status);

// The highest version id, 0 for an empty table; -1 on failure.
int MaxVersionIdGet(sqlite3* versionDb);
