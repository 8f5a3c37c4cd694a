#pragma once
// Opening, testing and stat-ing the files of a target. A target kept in the
// local cache of a cloud image stores each file as {name}.{sequence id}; the
// optional SeqIdQueryFunc turns the plain path into the name to open. Without
// one the plain path is used.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

// (plain path, real path out, notExist out) -> sequence id, negative on failure.
// notExist is set only when no generation of the file exists.
using SeqIdQueryFunc = std::function<int(const std::string& path, std::string& realPath, bool& notExist)>;

class ImgOpenManager {
public:
    ImgOpenManager() = delete;

    static FILE* openFile(SeqIdQueryFunc func, const std::string& path, const char* mode);
    // seqId is -1 on entry and the function's answer once it has run.
    static int openFd(SeqIdQueryFunc func, const std::string& path, int flags, long long& seqId);
    static int openFd(SeqIdQueryFunc func, const std::string& path, int flags);
    // Read-only: target databases are never written nor created. A missing
    // database records IMG_ERR_NOT_EXIST.
    static sqlite3* openDb(SeqIdQueryFunc func, const std::string& path, long long& seqId);
    static sqlite3* openDb(SeqIdQueryFunc func, const std::string& path);
    // With SQLite open flags; SQLITE_OPEN_READONLY first tests that the file exists.
    static sqlite3* openDb(SeqIdQueryFunc func, const std::string& path, unsigned int flags, long long& seqId);
    static sqlite3* openDb(SeqIdQueryFunc func, const std::string& path, unsigned int flags);
    static int accessFile(SeqIdQueryFunc func, const std::string& path, int mode);
    // lstat of the mapped path.
    static int doStat(SeqIdQueryFunc func, const std::string& path, struct stat& st);
    // A file the function reports absent is an answer: 0 with both outputs false.
    static int checkExist(SeqIdQueryFunc func, const std::string& path, bool& exists, bool& isFolder);
    // The mapped path; empty when the function fails.
    static std::string getRealPath(SeqIdQueryFunc func, const std::string& path);
};
