#pragma once
// A temporary file that lives as long as its guard: created with a unique name
// (mkstemp, mode 0600), deleted when the guard ends or creates another, unless
// it was moved into place (rename, renameWithMode) or kept (preserve).

#include <string>

#include "base/temp_manager/temp_path.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

class ScopedTempFile {
public:
    // `path`: empty for "/tmp/scoped_temp_file.XXXXXX", a template ending in
    // "XXXXXX", or a final path P for a file "P.XXXXXX" beside it.
    ScopedTempFile(const std::string& path, bool closeAfterCreate);
    // An empty guard; the argument is not used.
    explicit ScopedTempFile(int);
    virtual ~ScopedTempFile();
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;

    bool create(const std::string& path);
    // Closes the descriptor; the file stays owned.
    void close();
    // Deletes an owned file and gives it up; the descriptor is left alone.
    void unlink();

    bool isValid() const;
    std::string getPath() const;
    int getFileDescripter() const;

    // Move the file onto `target`; on success the guard no longer owns it.
    // renameWithMode carries a replaced file's mode and owner over.
    bool rename(const std::string& target);
    bool renameWithMode(const std::string& target);

    // Gives the file up so it stays; returns its path (empty when none).
    std::string preserve();

private:
    UniqueFd fd_;
    TempPath::Owned owned_;
};

}  // namespace Backup
}  // namespace OVRE
