#pragma once
// The mirror log of a local image: a small SQLite database with one table of
// (path, action) pairs, one row per image file a mirroring side acts on, and
// the merging of logs. Also the two path mappings that give the name under
// which a remote image keeps a file of a local image; they need no open log.
//
//   CREATE TABLE collector (path TEXT, action TEXT, PRIMARY KEY (path, action))
//
// The action is stored and copied, never interpreted; 0 is refused.

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"

namespace ImgGuard {
struct FileKey;
}

typedef int MIRROR_ACTION;

class ImgMirrorCollector {
public:
    enum OPEN_MODE : int { OPEN_RDWR = 0, OPEN_RDONLY = 1, OPEN_WRONLY = 2 };

    ImgMirrorCollector() = default;
    ~ImgMirrorCollector();
    ImgMirrorCollector(const ImgMirrorCollector&) = delete;
    ImgMirrorCollector& operator=(const ImgMirrorCollector&) = delete;

    int open(const std::string& path, OPEN_MODE mode);
    int close();
    bool isOpen() const { return opened_; }
    // A pair already present counts as inserted.
    int insert(const std::string& path, MIRROR_ACTION action);
    int insert(const ImgGuard::FileKey& key, MIRROR_ACTION action);
    // 1 a row, 0 the end, -1 an error.
    int read(std::string& path, MIRROR_ACTION& action, long long& rowid);
    int seekRead(long long offset);
    // 1 a row with that path exists, 0 none, -1 an error.
    int isExist(const std::string& path);
    int remove(long long rowid);
    // Commits the open write transaction.
    int flush();
    static int counts(const std::string& path);

    // <target id>/<path>. Always 0.
    static int getRemotePath(const std::string& path, const std::string& targetId, std::string& remote);

    // A local path below <local repo>/<local target id> becomes
    // <remote repo>/<remote target id>/<relative path> (empty parts add
    // nothing) and its target-relative path. 0, or -1 with `remote` empty when
    // the local path does not lie in that target folder.
    static int getRemotePath(const std::string& localPath, const std::string& localRepo,
                             const std::string& remoteRepo, const std::string& localTargetId,
                             const std::string& remoteTargetId, std::string& remote, std::string& relative);

private:
    bool writable() const { return mode_ == OPEN_RDWR || mode_ == OPEN_WRONLY; }
    bool readable() const { return mode_ == OPEN_RDWR || mode_ == OPEN_RDONLY; }
    int checkWrite() const;
    int checkRead() const;
    int prepareStatements();
    int beginTransaction();
    int endTransaction();

    sqlite3* db_ = nullptr;
    OVRE::Backup::SqliteStmt insert_;
    OVRE::Backup::SqliteStmt read_;
    OVRE::Backup::SqliteStmt remove_;
    OVRE::Backup::SqliteStmt exists_;
    std::string path_;
    bool readBound_ = false;
    bool opened_ = false;
    OPEN_MODE mode_ = OPEN_RDWR;
    bool inTransaction_ = false;
};

int catMirrorLog(const std::string& destination, const std::string& source);
// Adds only the paths the destination does not hold in any action.
int distinctCatMirrorLog(const std::string& destination, const std::string& source);
// Merges every log of the folder into the destination, then removes them.
int mergeMirrorFolder(const std::string& folder, const std::string& destination);
