#pragma once
// What a folder tree holds, to show that reading a target left it exactly as
// written: every entry's bytes (SHA-256), size and modification time.

#include <map>
#include <string>

namespace TestSupport {

struct FileState {
    std::string sha256;
    long long size = 0;
    long long mtimeSec = 0;
    long long mtimeNsec = 0;

    bool operator==(const FileState& o) const
    {
        return sha256 == o.sha256 && size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
    }
};

// Every entry below the folder by its relative path; folders (ending in "/")
// by their names alone. Throws std::runtime_error when an entry cannot be read.
std::map<std::string, FileState> snapshot(const std::string& folder);

// Whether a name ends in a suffix SQLite gives its side files ("-journal", "-wal", "-shm").
bool isSqliteSideFile(const std::string& name);

}  // namespace TestSupport
