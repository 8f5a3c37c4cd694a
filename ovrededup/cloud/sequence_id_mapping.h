#pragma once
// A remote image stores each image file as <target id>/<relative path>.<seq>,
// seq being the writer's commit counter when the object was written; one file
// may exist under several seq ids. SeqIDMapping is the small SQLite store of
// the seq id under which each target-relative path is to be fetched, and the
// owner of the suffix rule:
//
//   name = path "." seq            both parts non-empty
//   parse: only the last "." counts; what follows it must be ASCII digits
//          (kept as text, leading zeros and all); the path may be empty.
//
// Table: sequence_id_mapping (relative_path TEXT PRIMARY KEY, seq_id TEXT).

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"
#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

class SeqIDMapping {
public:
    enum DBJournalMode : int {
        JOURNAL_NO_SYNC = 1,    // synchronous off; one forced sync at close
        JOURNAL_FULL_SYNC = 2,  // synchronous full
    };

    static Result appendSeqID(const std::string& path, const std::string& seqId, std::string& name);
    static Result parseSeqID(const std::string& name, std::string& path, std::string& seqId);
    // <repo>/<target>/Control/@writer/seq_mapping; "" for an empty argument.
    static std::string seqIDMappingDbPath(const std::string& repoPath, const std::string& targetId);
    static std::string seqIDMappingDbTmpPath(const std::string& repoPath, const std::string& targetId);

    SeqIDMapping() = default;
    ~SeqIDMapping();
    SeqIDMapping(const SeqIDMapping&) = delete;
    SeqIDMapping& operator=(const SeqIDMapping&) = delete;

    bool init(const std::string& path, DBJournalMode mode, int debugLevel);
    bool exist() const;
    // The database file given to init.
    const std::string& dbPath() const { return db_.path; }
    // Without create the file must already hold the table: nothing is created.
    bool open(bool create);
    bool close();
    bool remove();

    bool add(const std::string& relativePath, const std::string& seqId);
    // Writes only when the stored seq id differs; `existing` gets the stored
    // one ("" when none).
    bool add(const std::string& relativePath, const std::string& seqId, std::string& existing);
    // Opens a closed handle (without create) first.
    bool search(const std::string& relativePath, std::string& seqId, bool& found);
    // Walks every row once, then starts again.
    bool enumAll(std::string& relativePath, std::string& seqId, bool& hasRow);
    // The rows whose path is marked for deletion (".delete_me"); closeDeleteMe
    // ends the walk.
    bool read(std::string& relativePath, std::string& seqId, bool& hasRow);
    bool closeDeleteMe();
    // The paths of one seq id; closeSeqID ends the walk. Nothing binds the seq
    // id: the walk finds nothing.
    bool read(std::string& relativePath, bool& hasRow);
    bool closeSeqID();

private:
    struct SeqIDMappingDB {
        sqlite3* db = nullptr;
        OVRE::Backup::SqliteStmt insert;
        OVRE::Backup::SqliteStmt selectAll;
        OVRE::Backup::SqliteStmt search;
        OVRE::Backup::SqliteStmt countBySeqId;
        OVRE::Backup::SqliteStmt pathsBySeqId;
        OVRE::Backup::SqliteStmt deleteMarked;
        OVRE::Backup::SqliteStmt remove;
        std::string path;

        bool isValid() const;
    };

    bool openDB(SeqIDMappingDB& db, bool create);
    // openDB's last step: every statement of an open mapping prepared.
    static bool prepareStatements(SeqIDMappingDB& db);
    bool openIfClosed();
    bool resetCursor(OVRE::Backup::SqliteStmt& stmt);

    int debugLevel_ = -1;
    DBJournalMode mode_ = JOURNAL_FULL_SYNC;
    SeqIDMappingDB db_;
};

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
