/*
 * Turns one stepped row of a version catalogue query into a VERSION_INFO, tells whether a status
 * text is a known status word, and fetches the highest version id. VersionInfoRowRead reads the
 * six fixed columns, then walks the optional ones with a running column index. A flag in
 * VersionRowColumns consumes a column only when it is set. The maxVersionId it takes decides which
 * row may keep "Incomplete", and MaxVersionIdGet yields such an id.
 */
#include "ovrededup/core/img_version_info.h"

#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::sqlitePrepare;

namespace {

const char kIncomplete[] = "Incomplete";
const char kFailure[] = "Failure";

// Text columns are taken only when they hold something.
void readTextIfAny(sqlite3_stmt* stmt, int column, std::string& out)
{
    // NULL and empty text both leave out as it was, so a VERSION_INFO reused across rows keeps the
    // earlier row's text in such a field.
    if (sqlite3_column_bytes(stmt, column) > 0) {
        out = getColumnString(stmt, column);
    }
}

}  // namespace

int VersionInfoRowRead(sqlite3_stmt* stmt, VERSION_INFO& info, int maxVersionId, bool isBackingUp,
                       const VersionRowColumns& selected, VersionDetailType detail)
{
    if (!stmt) {
        IMGERR(0, "Error: null input\n");
        return -1;
    }
    info.id = sqlite3_column_int(stmt, 0);
    readTextIfAny(stmt, 1, info.name);
    readTextIfAny(stmt, 2, info.status);
    readTextIfAny(stmt, 3, info.statistics);
    info.timestamp = sqlite3_column_int64(stmt, 4);
    info.diff_size = sqlite3_column_int64(stmt, 5);
    info.locked = false;

    // Only the version a running backup is writing is really incomplete.
    if (info.status == kIncomplete && !(info.id == maxVersionId && isBackingUp)) {
        info.status = kFailure;
    }

    // Optional columns start right after diff_size, at column 6. The checks below must follow the
    // SELECT's column order, or every later field reads the wrong column.
    int column = 6;
    if (selected.locked) {
        info.locked = sqlite3_column_int(stmt, column++) != 0;
    }
    if (selected.missingSrc) {
        if (sqlite3_column_bytes(stmt, column) > 0) {
            std::string missing = getColumnString(stmt, column);
            // VERSION_DETAIL_BASIC leaves missing_src as it was, although the column is still
            // consumed.
            if (detail == VERSION_DETAIL_SOURCE) {
                info.missing_src = missing.empty() ? std::string() : "T";
            } else if (detail == VERSION_DETAIL_FULL) {
                info.missing_src = missing;
            }
        }
        // Advanced even for an empty value, so the columns after it stay aligned.
        ++column;
    }
    info.has_suspend_dup = selected.hasSuspendDup ? sqlite3_column_int(stmt, column++) != 0 : false;
    if (selected.source) {
        readTextIfAny(stmt, column++, info.source);
    }
    if (selected.suspendHistory) {
        // Unlike source, this is assigned even when the column is empty or NULL.
        info.suspend_history = getColumnString(stmt, column++);
    }
    if (selected.encCksum) {
        if (sqlite3_column_bytes(stmt, column) > 0) {
            info.enc_cksum = getColumnBlob(stmt, column);
        }
        ++column;
    }
    info.depose_time = selected.deposeTime ? sqlite3_column_int64(stmt, column++) : -1;
    return 0;
}

bool IsVersionStatusWord(const std::string& status)
{
    static const char* const kWords[] = {"Complete",   "Incomplete", "Failure", "Cancel",       "Need-unlink",
                                         "Compacting", "Del-Fail",   "Suspend", "Nodup-Suspend"};
    for (const char* word : kWords) {
        // Exact, case-sensitive match.
        if (status == word) {
            return true;
        }
    }
    return false;
}

int MaxVersionIdGet(sqlite3* versionDb)
{
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb, "SELECT MAX(id) FROM version_info;", stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error");
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: query version failed %d", rc);
        return -1;
    }
    // MAX over no rows gives NULL, which sqlite3_column_int returns as 0.
    return sqlite3_column_int(stmt.get(), 0);
}
