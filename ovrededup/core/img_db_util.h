#pragma once
// The image engine's SQLite calls beyond base/db_util.h: synchronous levels,
// the version list's magic string and a file's free pages. Failures are
// recorded in ImgErrorCode.

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "ovrededup/core/img_error_code.h"

// SQLite synchronous levels; anything above 2 is sent as -1.
enum ImgDbSync : int32_t {
    IMG_DB_SYNC_OFF = 0,
    IMG_DB_SYNC_NORMAL = 1,
    IMG_DB_SYNC_FULL = 2,
};

int setDbSync(sqlite3* db, ImgDbSync level);
// WAL databases get the synchronous level, all others a flush of the file.
int doDbSync(sqlite3* db, ImgDbSync level);
// count|sum(size)|sum(mtime_sec)|sum(mtime_nsec)|sum(ctime_sec)|sum(ctime_nsec) of
// version_list; empty for an empty table.
int DBMagicStringGet(sqlite3* db, std::string& out);
// Free bytes inside a database file; -1 on failure. Opens it read-only.
long long queryDbFreeSize(const std::string& path);
// Records the connection's last error with the database's file name.
void log_db_error(sqlite3* db);
