#pragma once
// Small stateless helpers of the image engine: conversions, SQLite calls that
// record their failures in ImgErrorCode, file-system tests, whole-buffer I/O
// and the JSON form of a list of missing items.

#include <sqlite3.h>

#include <cstdio>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"

namespace OVRE {
namespace Backup {

// Carried through the two JSON conversions only.
struct MissingItem {
    int first = 0;
    std::string second;
    int third = 0;
    std::string fourth;
};

}  // namespace Backup
}  // namespace OVRE

// SQLite synchronous levels; anything above 2 is sent as -1.
enum ImgDbSync : int32_t {
    IMG_DB_SYNC_OFF = 0,
    IMG_DB_SYNC_NORMAL = 1,
    IMG_DB_SYNC_FULL = 2,
};

// Conversions.
std::string IntToStr(int value);
std::string IntToStr(long value);
std::string IntToStr(long long value);
std::string IntToStr(unsigned long long value);
// 8 bytes, big-endian.
std::string Int64ToBytes(long long value);
// Leading blanks, then digits up to the first non-digit; 0 without digits.
// Values beyond the type's range saturate.
int StrToInt(const std::string& text);
long long StrToInt64(const std::string& text);
// Low nibble first: 0x1A gives "a1".
void BlobToHex(const std::string& in, std::string& out);
// High nibble first: 0x1A gives "1a".
void StrToHex(const std::string& in, std::string& out);
// Reads 8 big-endian bytes at any address.
bool memoryAlignBe64toh(const long long* p, long long& out);
// 0 when text ends with suffix; -1 for null or a text shorter than the suffix.
int StrTailCmp(const char* text, const char* suffix);

// SQLite.
int setDbSync(sqlite3* db, ImgDbSync level);
// WAL databases get the synchronous level, all others a flush of the file.
int doDbSync(sqlite3* db, ImgDbSync level);
int hasDbColumn(sqlite3* db, const std::string& table, const std::string& column, bool& found);
int AddDbColumn(const std::string& path, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint);
int AddDbColumn(sqlite3* db, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint);
// count|sum(size)|sum(mtime_sec)|sum(mtime_nsec)|sum(ctime_sec)|sum(ctime_nsec) of
// version_list; empty for an empty table.
int DBMagicStringGet(sqlite3* db, std::string& out);
// Free bytes inside a database file; -1 on failure. Opens it read-only.
long long queryDbFreeSize(const std::string& path);
// Records the connection's last error with the database's file name.
void log_db_error(sqlite3* db);

// File system.
void PathStrip(std::string& path);
// lstat: a missing path (ENOENT, ENOTDIR) is an answer, exists = false.
int PathExistCheck(const std::string& path, bool& exists, bool& isFolder);
// Adds to `missing` each of the paths that does not exist; -1 when a check fails.
int MissingPathsAdd(const std::vector<std::string>& paths, std::set<std::string>& missing);
int CreateTempFile(const std::string& path, std::string& out, int& err);
int FileRename(const std::string& from, const std::string& to, int& err);
int FileUnLock(int fd, long long offset, long long length);
bool getFilesize(const std::string& path, long long& size);
bool isFsSetOwnerAdmin(const std::string& path);
// CRC-32 of the whole file as 4 bytes, big-endian.
bool getFileCRC32(const std::string& path, std::string& out);
// 16-byte raw MD5 of the text up to its terminating zero.
int getMd5(const char* text, std::string& out);

// Descriptor and stream I/O.
int WriteToFile(int fd, const char* data, long long length, bool engineRecord);
int WriteToFile(FILE* stream, const char* data, unsigned long length);
long readFromFile(int fd, char* buffer, unsigned long size);
ImgErrorCode::Error write_file_errno();
long preadFd(int fd, char* buffer, unsigned long size, long long offset);
int pwriteFd(int fd, const char* data, unsigned long size, long long offset);
int getFlushRawDataThreshold();

// Missing items as compact JSON: [[n, "t", n, "t"], ...] and a newline.
bool missingItemToJson(const std::list<OVRE::Backup::MissingItem>& items, std::string& out);
bool JsonToMissingItems(const std::string& text, std::list<OVRE::Backup::MissingItem>& out);
