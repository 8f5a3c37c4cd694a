/*
 * Implements the helpers declared beside it, each standing alone with no state kept between calls
 * beyond the two constants below. Most failures are logged with IMGERR and recorded through
 * ImgErrorCode before returning -1 or false, so callers read the cause from there rather than from
 * the return value. The SQLite helpers take an open connection, except queryDbFreeSize, which
 * opens and closes its own read-only one. FileRename builds on PathExistCheck and CreateTempFile
 * to replace an existing entry.
 */
#include "ovrededup/core/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>


#include <openssl/evp.h>

#include "base/checksum.h"
#include "base/coding.h"
#include "base/db_util.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "base/read_full.h"
#include "base/sqlite_stmt.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "base/unique_fd.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;
using OVRE::Backup::sqlitePrepare;

namespace {

const int kBusyTimeoutMs = 360000;
const char intToHex[] = "0123456789abcdef";

}  // namespace

std::string IntToStr(int value)
{
    return std::to_string(value);
}

std::string IntToStr(long value)
{
    return std::to_string(value);
}

std::string IntToStr(long long value)
{
    return std::to_string(value);
}

std::string IntToStr(unsigned long long value)
{
    return std::to_string(value);
}

std::string Int64ToBytes(long long value)
{
    // Encodes the two's-complement bits, so 1 gives seven zero bytes then 0x01, and -1 gives eight
    // 0xFF bytes.
    char bytes[8];
    OVRE::Backup::encodeBE<uint64_t>(bytes, static_cast<uint64_t>(value));
    return std::string(bytes, sizeof(bytes));
}

int StrToInt(const std::string& text)
{
    // strtoll already saturates at the long long limits, and the clamps below narrow further:
    // "3000000000" gives INT_MAX, "-3000000000" gives INT_MIN, "abc" gives 0.
    long long value = StrToInt64(text);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

long long StrToInt64(const std::string& text)
{
    // No end pointer is asked for, so text after the digits is ignored and a text without digits
    // cannot be told from "0".
    return strtoll(text.c_str(), nullptr, 10);
}

void BlobToHex(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size() * 2);
    for (char ch : in) {
        // The cast keeps bytes above 0x7F from sign-extending into an index past 15; each byte
        // yields two characters, so a 3-byte input gives 6.
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(intToHex[c & 0x0F]);
        out.push_back(intToHex[c >> 4]);
    }
}

void StrToHex(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size() * 2);
    for (char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        // These two pushes are in the reverse order of BlobToHex's, so hex strings compared with
        // each other must come from the same one of the two.
        out.push_back(intToHex[c >> 4]);
        out.push_back(intToHex[c & 0x0F]);
    }
}

bool memoryAlignBe64toh(const long long* p, long long& out)
{
    if (!p) {
        IMGERR(0, "Error: input pointer is NULL");
        return false;
    }
    // decodeBE reads the eight bytes one at a time through an unsigned char pointer, so p need not
    // be 8-byte aligned; bytes 00 00 00 00 00 00 01 00 give 256.
    out = static_cast<long long>(OVRE::Backup::decodeBE<uint64_t>(reinterpret_cast<const unsigned char*>(p)));
    return true;
}

int StrTailCmp(const char* text, const char* suffix)
{
    if (!text || !suffix) {
        return -1;
    }
    size_t textLen = strlen(text);
    size_t suffixLen = strlen(suffix);
    if (textLen < suffixLen) {
        return -1;
    }
    // Compares only the last suffixLen characters: "data.db" with ".db" gives 0, and an empty
    // suffix matches any text since zero characters are compared.
    return strncmp(text + textLen - suffixLen, suffix, suffixLen);
}

int setDbSync(sqlite3* db, ImgDbSync level)
{
    if (!db) {
        IMGERR(0, "Error: null input DB");
        return -1;
    }
    int value = (level >= IMG_DB_SYNC_OFF && level <= IMG_DB_SYNC_FULL) ? static_cast<int>(level) : -1;
    // sqlite3_mprintf returns null when out of memory; a null buffer is reported as SQLITE_NOMEM
    // without running anything, and SqliteText frees the buffer at scope exit.
    const SqliteText sql(sqlite3_mprintf("PRAGMA main.synchronous = %d;", value));
    int rc = sql ? sqlite3_exec(db, sql.get(), nullptr, nullptr, nullptr) : SQLITE_NOMEM;
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: set DB sync %d failed (%s)", value, sqlite3_errmsg(db));
        return -1;
    }
    return 0;
}

int doDbSync(sqlite3* db, ImgDbSync level)
{
    if (!db) {
        IMGERR(0, "Error: null input DB");
        return -1;
    }
    bool wal = false;
    int rc = SQLITE_OK;
    SqliteStmt stmt;
    // A prepare or step failure is only logged and leaves wal false, so the fallback is the file
    // flush below rather than an error.
    rc = sqlitePrepare(db, "PRAGMA journal_mode;", stmt);
    if (rc != SQLITE_OK) {
        PROTO_LOG("failed to prepare [%s]", sqlite3_errmsg(db));
    } else if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
        PROTO_LOG("failed to step [%s]", sqlite3_errmsg(db));
    } else {
        const unsigned char* mode = sqlite3_column_text(stmt.get(), 0);
        wal = mode && strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    stmt.reset();
    if (wal) {
        if (setDbSync(db, level) < 0) {
            IMGERR(0, "Error: set db full sync");
            return -1;
        }
        return 0;
    }
    if (syncDb(db) < 0) {
        IMGERR(0, "Error: sync db");
        return -1;
    }
    return 0;
}

int hasDbColumn(sqlite3* db, const std::string& table, const std::string& column, bool& found)
{
    int result = SQLITE_OK;
    // Delegates to the overload that also hands back the SQLite result code, then records that
    // code with empty path and detail.
    if (hasDbColumn(db, table, column, found, result) < 0) {
        ImgErrorCode::setSqlError(result, "", "");
        return -1;
    }
    return 0;
}

int AddDbColumn(const std::string& path, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint)
{
    int result = SQLITE_OK;
    // Same pattern, but the database path is recorded with the error so the failing file is named.
    int ret = AddDbColumn(path, table, column, type, constraint, result);
    if (ret < 0) {
        ImgErrorCode::setSqlError(result, path, "");
    }
    return ret;
}

int AddDbColumn(sqlite3* db, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint)
{
    int result = SQLITE_OK;
    int ret = AddDbColumn(db, table, column, type, constraint, result);
    if (ret < 0) {
        ImgErrorCode::setSqlError(result, "", "");
    }
    return ret;
}

int DBMagicStringGet(sqlite3* db, std::string& out)
{
    // Cleared first so every early return leaves out empty.
    out.clear();
    if (!db) {
        IMGERR(0, "Error: pDB is NULL\n");
        return -1;
    }
    static const char* const kSql =
        "SELECT COUNT(*), SUM(size), SUM(mtime_sec), SUM(mtime_nsec), SUM(ctime_sec), SUM(ctime_nsec) "
        "FROM version_list;";
    int rc = SQLITE_OK;
    SqliteStmt stmt;
    rc = sqlitePrepare(db, kSql, stmt);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for client's last version-list DB Magic query failed %d %s %s\n",
               rc, kSql, sqlite3_errmsg(db));
        return -1;
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: magic string query for lastDB failed [%s]", sqlite3_errmsg(db));
        ImgErrorCode::setSqlError(rc, "", "");
        return -1;
    }
    // An empty version_list makes the SUMs NULL; returning here leaves out empty instead of a row
    // of zeros.
    if (sqlite3_column_int64(stmt.get(), 0) == 0) {
        return 0;
    }
    // Joins the six columns with '|': two rows of sizes 10 and 20 give "2|30|" followed by the
    // four time sums.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            out += "|";
        }
        out += IntToStr(static_cast<long long>(sqlite3_column_int64(stmt.get(), i)));
    }
    return 0;
}

long long queryDbFreeSize(const std::string& path)
{
    sqlite3* db = nullptr;
    // Only a question: the file is never changed nor created.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        IMGERR(0, "Error: failed open DB");
        // sqlite3_open_v2 may hand back a handle even when it fails, and that handle still has to
        // be closed.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    long long result = -1;
    {
        SqliteStmt pageSize;
        int rc = sqlitePrepare(db, "PRAGMA main.page_size;", pageSize);
        if (rc != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_prepare_v2 for DB failed (%s) (%s)", sqlite3_errmsg(db),
                   "PRAGMA main.page_size;");
        }
        SqliteStmt freeCount;
        // Each later step runs only while rc is still SQLITE_OK, so the first failure skips the
        // rest and result stays -1.
        if (rc == SQLITE_OK) {
            rc = sqlitePrepare(db, "PRAGMA main.freelist_count;", freeCount);
            if (rc != SQLITE_OK) {
                IMGERR(0, "Error: sqlite3_prepare_v2 for DB failed (%s) (%s)", sqlite3_errmsg(db),
                       "PRAGMA main.freelist_count;");
            }
        }
        if (rc == SQLITE_OK) {
            if (sqlite3_step(pageSize.get()) != SQLITE_ROW || sqlite3_step(freeCount.get()) != SQLITE_ROW) {
                IMGERR(0, "Error: query DB failed (%s) (%s)", sqlite3_errmsg(db), path.c_str());
            } else {
                // Free bytes are page size times free pages: 4096-byte pages with 10 on the
                // freelist give 40960.
                result = static_cast<long long>(sqlite3_column_int64(pageSize.get(), 0)) *
                         static_cast<long long>(sqlite3_column_int64(freeCount.get(), 0));
            }
        }
    }
    // A close failure is only logged; the size already computed is still returned.
    if (closeDb(db) < 0) {
        IMGERR(0, "Error: close db %s", path.c_str());
    }
    return result;
}

void log_db_error(sqlite3* db)
{
    // A null db is reported as SQLITE_MISUSE with an empty file name; a connection without a file
    // name also gives an empty name.
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    ImgErrorCode::setSqlError(db ? sqlite3_errcode(db) : SQLITE_MISUSE, name ? name : "", "");
}

void PathStrip(std::string& path)
{
    if (path.empty()) {
        return;
    }
    // Strips trailing slashes only: "a/b//" becomes "a/b", while "///" keeps a single "/" so the
    // root does not become an empty path.
    std::string::size_type last = path.find_last_not_of('/');
    if (last == std::string::npos) {
        path = "/";
        return;
    }
    path.erase(last + 1);
}

int PathExistCheck(const std::string& path, bool& exists, bool& isFolder)
{
    if (path.empty()) {
        IMGERR(0, "Error: input path is empty");
        return -1;
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder reports exists with isFolder
    // false.
    if (lstat(path.c_str(), &st) == 0) {
        exists = true;
        isFolder = S_ISDIR(st.st_mode);
        return 0;
    }
    // A missing path, or one that runs through a non-folder, is an answer rather than an error;
    // isFolder is left as the caller set it.
    if (errno == ENOENT || errno == ENOTDIR) {
        exists = false;
        return 0;
    }
    IMGERR(1, "Error: lstat() on %s failed [%d/%m]\n", path.c_str(), errno);
    ImgErrorCode::setError(path, "");
    return -1;
}

int MissingPathsAdd(const std::vector<std::string>& paths, std::set<std::string>& missing)
{
    for (const std::string& path : paths) {
        bool exists = false;
        bool isFolder = false;
        // Stops at the first check that fails; paths found missing before it stay in the set.
        if (PathExistCheck(path, exists, isFolder) < 0) {
            IMGERR(0, "Error: checking %s failed", path.c_str());
            return -1;
        }
        if (!exists) {
            missing.insert(path);
        }
    }
    return 0;
}

namespace {

// An empty file with a unique name from the template; kept when the guard ends.
bool keepTempFile(const std::string& templ, std::string& out, int& err)
{
    // The second argument asks the guard to create the file; preserve() keeps it on disk when the
    // guard is destroyed and returns its name.
    OVRE::Backup::ScopedTempFile file(templ, true);
    if (!file.isValid()) {
        err = errno;
        return false;
    }
    out = file.preserve();
    return true;
}

}  // namespace

int CreateTempFile(const std::string& path, std::string& out, int& err)
{
    if (keepTempFile(path, out, err)) {
        return 0;
    }
    // Only a name that is too long gets a second try, with the short template "r@XXXXXX" in the
    // same folder, so the unique name fits.
    if (err == ENAMETOOLONG &&
        keepTempFile(OVRE::Backup::Path::join(OVRE::Backup::Path::dirname(path), "r@XXXXXX"), out, err)) {
        return 0;
    }
    // Restores errno from err so the errno-carrying log line below reports the failure that ended
    // the attempts.
    errno = err;
    IMGERR(1, "Error: creating temp file for %s failed", path.c_str());
    return -1;
}

int FileRename(const std::string& from, const std::string& to, int& err)
{
    bool exists = false;
    bool isFolder = false;
    // Replacing an existing entry goes in steps: reserve a unique name, move the old entry there,
    // move from into place, then delete the moved-aside entry.
    if (PathExistCheck(to, exists, isFolder) < 0) {
        err = errno;
        IMGERR(0, "Error: checking %s failed", to.c_str());
        return -1;
    }
    std::string aside;
    if (exists) {
        // A folder reserves its name through a temporary folder, anything else through
        // CreateTempFile.
        if (isFolder) {
            OVRE::Backup::ScopedTempFolder folder(to);
            if (!folder.isValid()) {
                err = errno;
                IMGERR(1, "Error: creating temp folder for %s failed", to.c_str());
                return -1;
            }
            aside = folder.preserve();
        } else if (CreateTempFile(to, aside, err) < 0) {
            return -1;
        }
        // Only the unique name was wanted: free it for the entry moved aside.
        if (!OVRE::Backup::removeAll(aside)) {
            err = errno;
            IMGERR(1, "Error: deleting %s failed\n", aside.c_str());
            return -1;
        }
        // Moving the old entry aside first lets the next rename succeed even when to is a
        // non-empty folder, which rename would not replace.
        if (rename(to.c_str(), aside.c_str()) != 0) {
            err = errno;
            IMGERR(1, "Error: renaming %s as %s failed\n", to.c_str(), aside.c_str());
            return -1;
        }
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        err = errno;
        IMGERR(1, "Error: renaming %s as %s failed\n", from.c_str(), to.c_str());
        // Put the old entry back under its name rather than leave it under a temporary one.
        if (!aside.empty() && rename(aside.c_str(), to.c_str()) != 0) {
            IMGERR(1, "Error: renaming %s as %s failed\n", aside.c_str(), to.c_str());
        }
        // err still holds the failure of moving from, not that of the restore attempt.
        errno = err;
        return -1;
    }
    // Here from is already at to; failing to delete the old entry still returns -1 and leaves it
    // under the temporary name.
    if (!aside.empty() && !OVRE::Backup::removeAll(aside)) {
        err = errno;
        IMGERR(1, "Error: deleting %s (rename from %s) failed\n", aside.c_str(), to.c_str());
        return -1;
    }
    return 0;
}

bool getFileCRC32(const std::string& path, std::string& out)
{
    OVRE::Backup::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        IMGERR(1, "Error: open %s failed", path.c_str());
        ImgErrorCode::setError(path, "");
        return false;
    }
    // Starts from 0 and folds each block in, so an empty file yields four zero bytes.
    uint32_t crc = 0;
    char block[4096];
    for (;;) {
        const long long n = OVRE::Backup::readFull(fd.get(), block, sizeof(block));
        if (n < 0) {
            IMGERR(1, "failed to read, flie[%s]\n", path.c_str());
            ImgErrorCode::setError(path, "");
            return false;
        }
        if (n == 0) {
            break;
        }
        crc = crc32(crc, block, static_cast<size_t>(n));
    }
    char bytes[4];
    OVRE::Backup::encodeBE<uint32_t>(bytes, crc);
    out.assign(bytes, sizeof(bytes));
    return true;
}

int getMd5(const char* text, std::string& out)
{
    if (!text) {
        IMGERR(0, "Error: the input path is NULL");
        return -1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The empty text has a digest too, so the library is asked directly.
    if (EVP_Digest(text, strlen(text), digest, &length, OVRE::Backup::md5Method(), nullptr) != 1) {
        return -1;
    }
    out.assign(reinterpret_cast<const char*>(digest), length);
    return 0;
}

int FileUnLock(int /*fd*/, long long /*offset*/, long long /*length*/)
{
    return -1;
}

bool getFilesize(const std::string& path, long long& size)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        IMGERR(1, "Error: doing lstat on %s failed", path.c_str());
        return false;
    }
    size = static_cast<long long>(st.st_size);
    return true;
}

bool isFsSetOwnerAdmin(const std::string& /*path*/)
{
    return false;
}

ImgErrorCode::Error write_file_errno()
{
    // errno must still hold the failing call's value, so this has to run right after the failure,
    // before anything else can change it.
    switch (errno) {
    case ENOSPC:
        return ImgErrorCode::IMG_ERR_NO_SPACE;
    case EROFS:
        return ImgErrorCode::IMG_ERR_READ_ONLY_FS;
    case EDQUOT:
        return ImgErrorCode::IMG_ERR_QUOTA;
    default:
        return ImgErrorCode::IMG_ERR_IO;
    }
}

int WriteToFile(int fd, const char* data, long long length, bool engineRecord)
{
    if (OVRE::Backup::writeFull(fd, data, length)) {
        return 0;
    }
    IMGERR(1, "Error: writing failed");
    // engineRecord chooses whether the cause is recorded as an engine error or as a client error.
    if (engineRecord) {
        ImgErrorCode::setError(write_file_errno(), "", "");
    } else {
        ImgErrorCode::setClientError(write_file_errno(), "");
    }
    return -1;
}

int WriteToFile(FILE* stream, const char* data, unsigned long length)
{
    if (!stream) {
        IMGERR(0, "bad param");
        return -1;
    }
    unsigned long done = 0;
    while (done < length) {
        // errno is cleared so a short write can be judged: only EINTR from this call lets the loop
        // go on.
        errno = 0;
        size_t n = fwrite(data + done, 1, length - done, stream);
        done += n;
        // Writing 100 bytes, fwrite returns 40 with EINTR: done is 40, the error flag is cleared
        // and the next pass writes the remaining 60.
        if (done < length && errno != EINTR) {
            IMGERR(1, "Error: writing failed: size need to write:[%zd], write actually: [%zd]",
                   static_cast<ssize_t>(length), static_cast<ssize_t>(done));
            ImgErrorCode::setError(write_file_errno(), "", "");
            return -1;
        }
        if (done < length) {
            clearerr(stream);
        }
    }
    return 0;
}

long readFromFile(int fd, char* buffer, unsigned long size)
{
    ssize_t n;
    do {
        // A read interrupted by a signal is repeated; any other result, including a short count or
        // 0 at end of file, is returned as it is.
        n = read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        IMGERR(1, "failed to read");
        ImgErrorCode::setError(write_file_errno(), "", "");
    }
    return static_cast<long>(n);
}

long preadFd(int fd, char* buffer, unsigned long size, long long /*offset*/)
{
    if (fd < 0 || !buffer) {
        IMGERR(0, "invalid argument, fd[%d], stBuf[%p]", fd, static_cast<void*>(buffer));
        return -1;
    }
    return size == 0 ? 0 : -1;
}

int pwriteFd(int fd, const char* data, unsigned long size, long long /*offset*/)
{
    if (fd < 0 || !data) {
        IMGERR(0, "invalid argument, fd[%d], stBuf[%p]", fd, static_cast<const void*>(data));
        return -1;
    }
    return size == 0 ? 0 : -1;
}

int getFlushRawDataThreshold()
{
    return 75497472;
}

bool missingItemToJson(const std::list<OVRE::Backup::MissingItem>& items, std::string& out)
{
    // An empty list gives an empty string rather than "[]".
    if (items.empty()) {
        out.clear();
        return true;
    }
    Json::Value root(Json::arrayValue);
    for (const OVRE::Backup::MissingItem& item : items) {
        // Each item becomes a four-entry array in field order, the fourth written even when empty:
        // {3, "a", 1, ""} gives [3,"a",1,""].
        Json::Value element(Json::arrayValue);
        element.append(item.first);
        element.append(item.second);
        element.append(item.third);
        element.append(item.fourth);
        root.append(element);
    }
    out = Json::FastWriter().write(root);
    return true;
}

bool JsonToMissingItems(const std::string& text, std::list<OVRE::Backup::MissingItem>& out)
{
    if (text.empty()) {
        IMGERR(0, "invalid parameters");
        return false;
    }
    Json::Value root;
    if (!Json::fromString(root, text)) {
        IMGERR(0, "failed to parse json string[%s]", text.c_str());
        return false;
    }
    if (!root.isArray()) {
        IMGERR(0, "invalid missing json format[%s]", text.c_str());
        return false;
    }
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const Json::Value& e = root[i];
        // Needs at least three entries typed int, string, int; a fourth must be a string only when
        // there are exactly four, and with five or more nothing past the third is read.
        bool ok = e.isArray() && e.size() >= 3 && e[0u].isInt() && e[1u].isString() && e[2u].isInt() &&
                  (e.size() != 4 || e[3u].isString());
        // out is not cleared, and items appended before a rejected element stay in it.
        if (!ok) {
            IMGERR(0, "invalid missing json format[%s]", text.c_str());
            return false;
        }
        OVRE::Backup::MissingItem item;
        item.first = Json::asInt(e[0u]);
        item.second = Json::asString(e[1u]);
        item.third = Json::asInt(e[2u]);
        if (e.size() == 4) {
            item.fourth = Json::asString(e[3u]);
        }
        out.push_back(item);
    }
    return true;
}
