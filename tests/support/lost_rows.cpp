/*
 * Adds rows that no folder reaches to an existing generation-2 file list. addLostPrefixRows uses
 * SQL to copy the 'sub' row the requested number of times. It renames each copy, sets its folder
 * id to one zero byte and gives it an own id from a SQL expression chosen by the shape; the
 * folder-loop shape then points each copy's folder at the copy before. addLostFolderChain computes
 * the chain's rows in C++ with an MD5 context fed down the path and puts them in a temporary
 * table. It then copies the top folder's row once per entry and overwrites each copy's name, ids
 * and mode.
 */
#include "support/lost_rows.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/image_writer.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

namespace {

struct CtxFree {
    // Frees the OpenSSL context when its owner goes away, so the throws below leave no context
    // behind.
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// The MD5 of what `ctx` was fed, leaving it as it is.
std::string digestOf(const EVP_MD_CTX* ctx)
{
    // Finalising uses up a context, so the digest is taken from a copy and the original can still
    // be fed further names.
    Ctx copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), ctx) != 1 || EVP_DigestFinal_ex(copy.get(), digest, &length) != 1) {
        throw std::runtime_error("MD5 failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

void feed(EVP_MD_CTX* ctx, const std::string& bytes)
{
    if (EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("MD5 failed");
    }
}

// Octal st_mode values: a directory with 755 permissions and a regular file with 644.
const int64_t kFolderMode = 040755;
const int64_t kFileMode = 0100644;

// (name, id, folder id, mode) of each folder, top first, or of the file in
// each when the folders' rows are gone. The digest of the path is fed as the
// chain goes down, each level once: a deep chain costs no more than its
// names.
std::vector<std::vector<WriterSqlite::Value>> chainRows(const LostFolderChain& chain)
{
    Ctx path(EVP_MD_CTX_new());
    if (!path || EVP_DigestInit_ex(path.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 failed");
    }
    // From here on, path holds the MD5 of chain.top followed by "/name" once for each level so
    // far.
    feed(path.get(), chain.top);
    std::string folderDigest = digestOf(path.get());
    std::string folderId = ImageWriter::fileListNameId(chain.top, 2);
    std::vector<std::vector<WriterSqlite::Value>> rows;
    for (int k = 1; k <= chain.rows; ++k) {
        feed(path.get(), "/" + chain.name);
        const std::string digest = digestOf(path.get());
        // Each id is 20 bytes: the first four bytes of the folder's path digest, then this level's
        // 16-byte digest. Only that prefix links a row to its folder.
        const std::string id = folderDigest.substr(0, 4) + digest;
        if (chain.rowsGone) {
            Ctx file(EVP_MD_CTX_new());
            if (!file || EVP_MD_CTX_copy_ex(file.get(), path.get()) != 1) {
                throw std::runtime_error("MD5 failed");
            }
            feed(file.get(), "/f");
            rows.push_back({WriterSqlite::Value::text("f"),
                            WriterSqlite::Value::blob(digest.substr(0, 4) + digestOf(file.get())),
                            WriterSqlite::Value::blob(id), WriterSqlite::Value::integer(kFileMode)});
        } else {
            // With onlyTopLost, only level 1 gets the one-zero-byte folder id and deeper levels
            // keep the previous level's id; otherwise every level is lost.
            const bool lost = k == 1 || !chain.onlyTopLost;
            rows.push_back({WriterSqlite::Value::text(chain.name), WriterSqlite::Value::blob(id),
                            WriterSqlite::Value::blob(lost ? std::string(1, '\0') : folderId),
                            WriterSqlite::Value::integer(kFolderMode)});
        }
        // The next level takes its id prefix and folder id from this one.
        folderDigest = digest;
        folderId = id;
    }
    return rows;
}

}  // namespace

void addLostPrefixRows(const std::string& listPath, LostPrefixShape shape, int rows)
{
    // The own id of each row, 20 bytes, as SQL; %1$d: the rows. Four-digit
    // prefixes wrap at 10,000 rowids to keep every id 20 bytes long.
    const char* id = "";
    // OwnPrefix gives each row a distinct id from its rowid, and SharedId gives all rows one id.
    // PrefixChain makes the second four bytes of each id the next rowid's first four. The loop
    // shapes do the same, except that the last row links back to the first new row.
    switch (shape) {
    case LostPrefixShape::OwnPrefix:
        id = "x'A1B2C3D4A1B2C3D4' || zeroblob(4) || CAST(printf('%%08d', rowid) AS BLOB)";
        break;
    case LostPrefixShape::SharedId:
        id = "x'A1B2C3D4A1B2C3D4' || zeroblob(12)";
        break;
    case LostPrefixShape::PrefixChain:
        id = "CAST(printf('%%04d', rowid %% 10000) AS BLOB) || CAST(printf('%%04d', (rowid + 1) %% 10000) AS BLOB) "
             "|| zeroblob(12)";
        break;
    case LostPrefixShape::PrefixLoop:
    case LostPrefixShape::FolderLoop:
        id = "CAST(printf('%%04d', rowid %% 10000) AS BLOB) || CAST(printf('%%04d', (CASE WHEN rowid = (SELECT "
             "max(rowid) FROM version_list) THEN (SELECT max(rowid) FROM version_list) - %1$d + 1 ELSE rowid + 1 "
             "END) %% 10000) AS BLOB) || zeroblob(12)";
        break;
    }
    char idSql[1024];
    // snprintf turns each %% into the % that SQL's printf and modulo need, and puts the row count
    // in for %1$d. Shapes without %1$d ignore it.
    snprintf(idSql, sizeof idSql, id, rows);
    char sql[2048];
    // The recursive CTE yields 1..rows, so the cross join inserts rows copies of each 'sub' row.
    // The update then touches only the last rows rowids, naming each 'lost' plus its rowid.
    snprintf(sql, sizeof sql,
             "CREATE TEMP TABLE lost AS SELECT * FROM version_list WHERE file_name = 'sub'; "
             "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %d) "
             "INSERT INTO version_list SELECT lost.* FROM lost, k; "
             "UPDATE version_list SET pname_id_v2 = x'00', file_name = 'lost' || rowid, name_id_v2 = %s "
             "WHERE rowid > (SELECT max(rowid) FROM version_list) - %d; "
             "DROP TABLE lost;",
             rows, idSql, rows);
    WriterSqlite::Db list(listPath, WriterSqlite::Db::Existing);
    list.exec(sql);
    if (shape == LostPrefixShape::FolderLoop) {
        // Each row's folder is the row before, the first row's the last:
        // the folder ids agree with the own ids, and go round.
        snprintf(
            sql, sizeof sql,
            "CREATE TEMP TABLE ids AS SELECT rowid AS r, name_id_v2 AS id FROM version_list "
            "WHERE rowid > (SELECT max(rowid) FROM version_list) - %d; "
            "UPDATE version_list SET pname_id_v2 = coalesce((SELECT id FROM ids WHERE r = version_list.rowid - 1), "
            "(SELECT id FROM ids WHERE r = (SELECT max(r) FROM ids))) "
            "WHERE rowid IN (SELECT r FROM ids); "
            "DROP TABLE ids;",
            rows);
        // Runs after the first update, so ids holds the final own ids. The coalesce fallback gives
        // the first copy, whose rowid - 1 is not in ids, the last copy's id.
        list.exec(sql);
    }
}

void addLostFolderChain(const std::string& listPath, const LostFolderChain& chain)
{
    std::vector<std::vector<WriterSqlite::Value>> rows = chainRows(chain);
    if (chain.deepestFirst) {
        // Reversing changes only the insert order, and so the rowids; the names, ids and folder
        // ids stay the same.
        std::reverse(rows.begin(), rows.end());
    }
    // The template row is found by the last path component alone. Without a slash, rfind gives
    // npos and npos + 1 wraps to 0, so the whole string is used.
    const std::string topName = chain.top.substr(chain.top.rfind('/') + 1);
    WriterSqlite::Db list(listPath, WriterSqlite::Db::Existing);
    // LIMIT 1 keeps a single template row even when several rows share the name.
    list.run("CREATE TEMP TABLE chain AS SELECT * FROM version_list WHERE file_name = ?1 LIMIT 1;",
             {WriterSqlite::Value::text(topName)});
    list.exec("CREATE TEMP TABLE ids (name TEXT, id BLOB, folder BLOB, mode INTEGER);");
    // The rowids of ids run 1..n in the rows' order, and the copies are inserted in that order, so
    // copy last + i takes its values from ids row i.
    list.runMany("INSERT INTO ids VALUES (?1, ?2, ?3, ?4);", rows);
    // Copies of the top's row after the last row, then each given its own.
    list.exec(
        "CREATE TEMP TABLE base AS SELECT max(rowid) AS last FROM version_list; "
        "INSERT INTO version_list SELECT chain.* FROM chain, ids ORDER BY ids.rowid; "
        "UPDATE version_list SET "
        "file_name = (SELECT name FROM ids WHERE ids.rowid = version_list.rowid - (SELECT last FROM base)), "
        "name_id_v2 = (SELECT id FROM ids WHERE ids.rowid = version_list.rowid - (SELECT last FROM base)), "
        "pname_id_v2 = (SELECT folder FROM ids WHERE ids.rowid = version_list.rowid - (SELECT last FROM base)), "
        "mode = (SELECT mode FROM ids WHERE ids.rowid = version_list.rowid - (SELECT last FROM base)) "
        "WHERE rowid > (SELECT last FROM base); "
        "DROP TABLE chain; DROP TABLE ids; DROP TABLE base;");
}

}  // namespace TestSupport
