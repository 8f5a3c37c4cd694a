#pragma once
// The key database Pool/vkey.db of one target: each version's data key and
// IV, wrapped with the target's key pair. A target holds one ImgVKeyDb and
// forwards loadVKeyDb, checkVKeyDB and getDistinctVKey to it; its FreeAll
// calls close().
//
//   CREATE TABLE vkey (version_id INTEGER, rsa_vkey BLOB, rsa_vkey_iv BLOB, checksum BLOB)
//
// rsa_vkey_iv is missing in older databases and may be NULL in a row; then
// the version's data uses the target's legacy IV. checksum, when 16 bytes, is
// getVkeyChecksum(rsa_vkey, rsa_vkey_iv) and guards both; empty means none.
//
// The database is opened read-only and only when it exists: a missing one is
// reported, never created.

#include <sqlite3.h>

#include <set>
#include <string>

#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/vkey_pair.h"

class ImgVKeyDb {
public:
    ImgVKeyDb() = default;
    ~ImgVKeyDb();
    ImgVKeyDb(const ImgVKeyDb&) = delete;
    ImgVKeyDb& operator=(const ImgVKeyDb&) = delete;

    // The target whose key database this is, and how its files are opened.
    void bind(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc func);

    // Opens the database on first use; hasIv tells whether its table has the
    // rsa_vkey_iv column.
    bool loadVKeyDb(bool& hasIv);
    // On a handle of its own: whether any row carries its own IV. 0 or -1.
    int checkVKeyDB(bool& hasIv) const;
    // The wrapped key and IV of a version not handed out before by this
    // object; a version handed out before gives true with an empty pair. A
    // pair returned with false may hold a key that failed its check.
    bool getDistinctVKey(int versionId, VKeyPair& pair);

    // Finalizes the key statement and closes the database; 0, or -1 when one
    // of them failed. The versions handed out stay handed out.
    int close();

private:
    std::string path() const;

    std::string repoPath_;
    std::string targetId_;
    SeqIdQueryFunc func_;

    sqlite3* db_ = nullptr;
    OVRE::Backup::SqliteStmt keyStmt_;
    std::set<int> handedOut_;
    int lastVersion_ = -1;
    bool hasIv_ = false;
};
