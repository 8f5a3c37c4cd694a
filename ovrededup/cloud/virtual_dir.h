#pragma once
// A scratch SQLite set of wanted image files grouped by folder, so that each
// remote folder is listed once. Folders and files are target-relative; a file
// is kept as its name inside its folder.
//
//   virtual_dir  (id INTEGER PRIMARY KEY AUTOINCREMENT, relative_path TEXT UNIQUE)
//   virtual_file (vdir_id INTEGER, relative_path TEXT, PRIMARY KEY (vdir_id, relative_path))
//
// The first open of an object's life deletes a file left at its path and
// starts empty; later opens keep the rows. While open, one exclusive
// transaction with synchronous writes off holds every insert; closing
// commits it and syncs the file once.

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

class SeqIDMappingGenerator;

class VirtualDir {
public:
    static const std::string virtualDirDBName_;  // "virtual_dir"

    VirtualDir() = default;
    ~VirtualDir();
    VirtualDir(const VirtualDir&) = delete;
    VirtualDir& operator=(const VirtualDir&) = delete;

    // The set's file is <folder>/virtual_dir.
    bool init(const std::string& folder, int debugLevel);
    bool open();
    bool close();
    // A missing file is success unless `mustExist`.
    bool remove(bool mustExist);
    bool addPath(const std::string& folder, const std::string& name);
    // Walks every folder once, then starts again.
    bool enumDir(std::string& folder, bool& hasRow);
    // A folder not in the set yields no names.
    bool openDir(const std::string& folder);
    bool readDir(std::string& name, bool& hasRow);
    bool closeDir();

private:
    friend class SeqIDMappingGenerator;

    struct VirtualDirDB {
        sqlite3* db = nullptr;
        OVRE::Backup::SqliteStmt searchDirId;
        OVRE::Backup::SqliteStmt insertDir;
        OVRE::Backup::SqliteStmt insertFile;
        OVRE::Backup::SqliteStmt dirContents;
        OVRE::Backup::SqliteStmt allDirs;
        std::string path;
        bool created = false;
        bool opened = false;
    };

    bool searchDirID(VirtualDirDB& d, const std::string& folder, bool& found, long long& id);
    bool openDB(VirtualDirDB& d);
    bool createDB(VirtualDirDB& d);
    bool prepareStatement(VirtualDirDB& d);
    bool closeStatement(VirtualDirDB& d);
    bool closeDB(VirtualDirDB& d);
    bool beginExclusive(VirtualDirDB& d);

    int debugLevel_ = -1;
    VirtualDirDB db_;
};

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
