#pragma once
// The plain records a restore passes between the image, the server helper and
// the controllers: the full entry record, the share database identity, and the
// three writer callbacks through which the data step opens, writes and closes
// a restored file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "header.pb.h"

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/restore/client_restore.h"

namespace Protocol {

struct tr1_restore_callback {
    // (destination, overwrite option, entry, skipped, do not traverse)
    std::function<bool(const std::string&, IMG_OVERWRITE_OPT, const FILE_INFO&, bool&, bool&)> open;
    // (sparse, data, length)
    std::function<bool(bool, const char*, unsigned int)> write;
    // (commit, entry, dropped)
    std::function<bool(bool, const FILE_INFO&, bool&)> close;

    tr1_restore_callback() = default;
    tr1_restore_callback(const tr1_restore_callback& other) = default;
    tr1_restore_callback& operator=(const tr1_restore_callback& other) = default;
};

// The entries a partial restore left out, where they were to go: the first
// few by name (a damaged folder may leave out thousands), all of them counted,
// the result that left out the first, and whether its failure was that very
// destination (it could not be written) rather than the image.
struct LeftOutEntries {
    static constexpr size_t kNamesKept = 10;
    std::vector<std::string> names;
    uint64_t count = 0;
    Header_Result firstResult = Header::ST_SUCCESS;
    bool firstFailedAtDestination = false;

    void add(const std::string& where, Header_Result why, bool failedAtDestination)
    {
        if (count++ == 0) {
            firstResult = why;
            firstFailedAtDestination = failedAtDestination;
        }
        if (names.size() < kNamesKept) {
            names.push_back(where);
        }
    }
    // More entries left out, beyond those named.
    void addUnnamed(uint64_t more, Header_Result why)
    {
        if (count == 0 && more > 0) {
            firstResult = why;
        }
        count += more;
    }
};

// The folders whose own attributes a restore could not set, though what they
// hold was restored (another user's folder keeps its owner, permissions and
// times): the first few by name with the ClientRestore::MetaPart bits not set,
// all of them counted.
struct FoldersWithoutAttributes {
    static constexpr size_t kNamesKept = 10;
    struct Folder {
        std::string where;
        unsigned notSet = 0;
    };
    std::vector<Folder> folders;
    uint64_t count = 0;

    void add(const std::string& where, unsigned notSet)
    {
        ++count;
        if (folders.size() < kNamesKept) {
            folders.push_back(Folder{where, notSet});
        }
    }
};

}  // namespace Protocol
