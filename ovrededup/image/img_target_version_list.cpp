// Lists of a loaded target's versions, filtered by time window and status
// class, ordered and paged, and the shares one version holds.

#include <set>
#include <vector>

#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/image/img_target.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;
using OVRE::Backup::sqlitePrepare;

namespace {

// Share name that ShareListGet leaves out of the listed shares unless the caller asks for internal
// ones.
const char kAppConfigShare[] = "@AppConfig";

// Maps an ordering option to the ORDER BY clause placed after the WHERE clause. An unknown option
// adds nothing, so SQLite returns the rows in whatever order it reads them.
const char* orderText(int order)
{
    switch (order) {
    case IMG_FILTER_OPT::ORDER_ID_ASC:
        return "ORDER BY id ASC";
    case IMG_FILTER_OPT::ORDER_ID_DESC:
        return "ORDER BY id DESC";
    case IMG_FILTER_OPT::ORDER_TIME_ASC:
        return "ORDER BY timestamp ASC";
    case IMG_FILTER_OPT::ORDER_TIME_DESC:
        return "ORDER BY timestamp DESC";
    default:
        return "";
    }
}

// The pieces of a "," list in order; empty pieces are dropped.
std::vector<std::string> splitNames(const std::string& all)
{
    std::vector<std::string> names;
    std::string::size_type begin = 0;
    // Example: "a,,b," gives "a" and "b". An empty string gives no names, because the first find
    // fails and the zero-length piece is skipped.
    while (begin <= all.size()) {
        const std::string::size_type comma = all.find(',', begin);
        const std::string::size_type end = comma == std::string::npos ? all.size() : comma;
        if (end > begin) {
            names.push_back(all.substr(begin, end - begin));
        }
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    return names;
}

// Reads a text column and splits it as a comma list; used for the share, bad_share and
// internal_share columns.
std::vector<std::string> columnNames(sqlite3_stmt* stmt, int column)
{
    return splitNames(getColumnString(stmt, column));
}

}  // namespace

// Builds the WHERE clause for version_info from the time window and status class, joining the
// conditions with AND. The two flags say whether the optional has_suspend_dup and locked columns
// exist, so no clause names a column the table lacks. Returns an empty string when nothing
// applies, otherwise "WHERE ... " with a trailing space so an ORDER BY can follow at once.
std::string ConstrainFilterSql(const IMG_FILTER_OPT& opt, bool hasSuspendDup, bool hasLocked)
{
    std::string s;
    auto add = [&s](const std::string& clause) {
        if (!s.empty()) {
            s += " AND ";
        }
        s += clause;
    };
    // A start time filters only when it is positive, an end time whenever it is non-negative. For
    // example, startTime 0 with endTime -1 adds no time condition at all.
    if (opt.startTime > 0) {
        add("timestamp >=" + std::to_string(opt.startTime));
    }
    if (opt.endTime >= 0) {
        add("timestamp <=" + std::to_string(opt.endTime));
    }
    switch (opt.statusClass) {
    case IMG_FILTER_OPT::STATUS_COMPLETE:
        add("status='Complete' ");
        break;
    case IMG_FILTER_OPT::STATUS_COMPLETE_UNLOCKED:
        // Without the column no version was ever locked.
        add(hasLocked ? "status='Complete' and locked = 0 " : "status='Complete' ");
        break;
    case IMG_FILTER_OPT::STATUS_BROWSABLE:
        add("status in ('Complete', 'Incomplete', 'Need-unlink', 'Compacting', 'Suspend', 'Nodup-Suspend') ");
        break;
    // has_suspend_dup rows are added only where that column exists. With hasSuspendDup false this
    // yields "(status in ('Complete', 'Suspend', 'Nodup-Suspend'))".
    case IMG_FILTER_OPT::STATUS_COMPLETE_OR_SUSPENDED:
        add(std::string("(status in ('Complete', 'Suspend', 'Nodup-Suspend')") +
            (hasSuspendDup ? " or has_suspend_dup = 1" : "") + ")");
        break;
    default:
        break;
    }
    // Example: statusClass COMPLETE with no time window yields "WHERE status='Complete'  ".
    return s.empty() ? s : "WHERE " + s + " ";
}

// Same query at the basic detail level.
int ImgTarget::VersionInfoGet(const IMG_FILTER_OPT& opt, std::list<VERSION_INFO>& versions, TARGET_ERR& err)
{
    return VersionInfoGet(opt, VERSION_DETAIL_BASIC, versions, err);
}

// Appends one VERSION_INFO per matching row to versions without clearing it. On failure, the
// entries read so far stay in the list, including a partly read last one. err becomes
// TARGET_ERR_NONE only when 0 is returned.
int ImgTarget::VersionInfoGet(const IMG_FILTER_OPT& opt, VersionDetailType detail, std::list<VERSION_INFO>& versions,
                              TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    if (opt.offset < 0) {
        IMGERR(0, "Error: invalid offset %d", opt.offset);
        return -1;
    }
    // versionRowSelect gives the column list for detail and reports which optional columns exist.
    // The same flags feed both the filter and each row read, so the two agree on the columns.
    VersionRowColumns selected;
    std::string columns;
    if (versionRowSelect(detail, "id, name, status, statistics,timestamp, diff_size",
                         "failed to check column for version_info table", selected, columns) < 0) {
        return -1;
    }
    const std::string filter = ConstrainFilterSql(opt, selected.hasSuspendDup, selected.locked);
    // LIMIT and OFFSET always appear. opt.limit goes in as given, and SQLite reads a negative
    // limit as no limit.
    SqliteText sql(sqlite3_mprintf("SELECT %s FROM version_info %s%s LIMIT %d OFFSET %d;", columns.c_str(),
                                   filter.c_str(), orderText(opt.order), opt.limit, opt.offset));

    // The largest version id, handed to every row read.
    const int maxId = MaxVersionIdGet(versionDb_);
    if (maxId < 0) {
        return -1;
    }
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error %s", sql ? sql.get() : "");
        return -1;
    }
    int rc;
    // Stepping stops at the first code that is not a row; only SQLITE_DONE counts as having read
    // every row.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        versions.emplace_back();
        if (VersionInfoRowRead(stmt.get(), versions.back(), maxId, false, selected, detail) < 0) {
            return -1;
        }
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: querying version info. failed\n");
        return -1;
    }
    err = TARGET_ERR_NONE;
    return 0;
}

// Counts the versions the same filter would list, ignoring order, limit and offset. Returns the
// count, or -1 with err left at TARGET_ERR_GENERAL.
int ImgTarget::VersionTotalGet(const IMG_FILTER_OPT& opt, TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    bool hasSuspendDup = false;
    bool hasLocked = false;
    // Probes the two optional columns so the count uses the same clause VersionInfoGet builds.
    if (probeColumn("has_suspend_dup", hasSuspendDup, "failed to check column [suspend_dup] for version_info table") <
            0 ||
        probeColumn("locked", hasLocked, "failed to check column [locked] for version_info table") < 0) {
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT COUNT(*) FROM version_info %s;",
                                   ConstrainFilterSql(opt, hasSuspendDup, hasLocked).c_str()));
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error\n");
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: querying version info. failed\n");
        return -1;
    }
    err = TARGET_ERR_NONE;
    return sqlite3_column_int(stmt.get(), 0);
}

// Fills shares for one version from its comma-separated share column and pairs each name with an
// equal slice of the share_info blob. Names listed in bad_share are marked bad, and internal_share
// names are appended without metadata when includeInternal is set. Returns -1 when the version row
// is missing or any step fails; shares may then already hold entries.
int ImgTarget::ShareListGet(int versionId, std::list<OVRE::Backup::ShareInfo>& shares, bool& hasMeta,
                            TARGET_ERR& err, bool includeInternal)
{
    err = TARGET_ERR_GENERAL;
    hasMeta = false;
    if (!loadedCheck()) {
        return -1;
    }
    bool hasBad = false;
    bool hasInternal = false;
    int sqlResult = SQLITE_OK;
    // bad_share and internal_share are optional. Each one found is appended to the SELECT in that
    // order, which fixes their column numbers starting at 2.
    if (hasDbColumn(versionDb_, "version_info", "bad_share", hasBad, sqlResult) < 0 ||
        hasDbColumn(versionDb_, "version_info", "internal_share", hasInternal, sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        IMGERR(0, "failed to check version info db column[%d]", versionId);
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT share, share_info%s%s FROM version_info WHERE id=%d;",
                                   hasBad ? ", bad_share" : "", hasInternal ? ", internal_share" : "", versionId));
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error (%s)", sqlite3_errmsg(versionDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) {
        IMGERR(0, "Error: version (%d) does not exist\n", versionId);
        return -1;
    }
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: share query for version %d failed %d\n", versionId, rc);
        return -1;
    }

    const std::vector<std::string> names = columnNames(stmt.get(), 0);
    const char* meta = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 1));
    const size_t metaSize = static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 1));
    size_t part = 0;
    // The metadata is split evenly across all names: 3 names with 96 bytes give 32 bytes each,
    // while 100 bytes fails. An empty blob or no names leaves hasMeta false and the shares without
    // metadata.
    if (metaSize > 0 && !names.empty()) {
        if (metaSize % names.size() != 0) {
            IMGERR(0, "Error: wrong share meta size[%zu]\n", metaSize);
            return -1;
        }
        part = metaSize / names.size();
        hasMeta = true;
    }
    int column = 2;
    std::set<std::string> bad;
    if (hasBad) {
        const std::vector<std::string> badNames = columnNames(stmt.get(), column++);
        bad.insert(badNames.begin(), badNames.end());
    }
    std::vector<std::string> internal;
    if (hasInternal) {
        internal = columnNames(stmt.get(), column++);
    }

    // i counts every name, including a skipped "@AppConfig", so each share's metadata slice stays
    // at its own position.
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!includeInternal && name == kAppConfigShare) {
            continue;
        }
        OVRE::Backup::ShareInfo share(name);
        if (hasMeta && !share.importMeta(std::string(meta + i * part, part))) {
            IMGERR(0, "failed to import meta, name [%s] version[%d]\n", name.c_str(), versionId);
            return -1;
        }
        share.setBad(bad.count(name) > 0);
        shares.push_back(share);
    }
    // Internal shares get the bad flag but no metadata.
    if (includeInternal) {
        for (const std::string& name : internal) {
            OVRE::Backup::ShareInfo share(name);
            share.setBad(bad.count(name) > 0);
            shares.push_back(share);
        }
    }
    err = TARGET_ERR_NONE;
    return 0;
}
