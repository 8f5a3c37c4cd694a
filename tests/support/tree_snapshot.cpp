/*
 * Builds a per-entry record of a folder tree so that two records can be compared with FileState's
 * ==. Each file gets a raw binary SHA-256 of its bytes, its size and its nanosecond modification
 * time. Folders keep an all-default state, so only their presence counts. A separate check picks
 * out names ending in SQLite's side-file suffixes.
 */
#include "support/tree_snapshot.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>

#include "support/file_util.h"

namespace TestSupport {

namespace {

std::string sha256(const std::string& bytes)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sha256 failed");
    }
    // The digest is kept as raw bytes, 32 for SHA-256, not as hex text.
    return std::string(reinterpret_cast<const char*>(md), len);
}

}  // namespace

std::map<std::string, FileState> snapshot(const std::string& folder)
{
    std::map<std::string, FileState> out;
    for (const std::string& rel : listTree(folder)) {
        FileState state;
        // Folder entries skip lstat and hashing, so their state stays empty and zero.
        if (rel.back() != '/') {
            const std::string path = folder + "/" + rel;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) {
                throw std::runtime_error("lstat " + path);
            }
            state.sha256 = sha256(readFileBytes(path));
            state.size = st.st_size;
            state.mtimeSec = st.st_mtim.tv_sec;
            state.mtimeNsec = st.st_mtim.tv_nsec;
        }
        out[rel] = state;
    }
    return out;
}

bool isSqliteSideFile(const std::string& name)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const size_t n = strlen(suffix);
        // The strict > means a name that is only the suffix, such as "-wal", is false, while
        // "db-wal" is true.
        if (name.size() > n && name.compare(name.size() - n, std::string::npos, suffix) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace TestSupport
