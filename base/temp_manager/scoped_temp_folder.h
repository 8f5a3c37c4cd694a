#pragma once
// A scratch folder that lives as long as its guard: created with a unique name
// (mkdtemp, mode 0700), removed with everything in it when the guard ends or
// creates another, unless it was moved (rename) or kept (preserve).

#include <string>

#include "base/temp_manager/temp_path.h"

namespace OVRE {
namespace Backup {

class ScopedTempFolder {
public:
    // `path`: empty for "/tmp/scoped_temp_folder.XXXXXX", a template ending in
    // "XXXXXX", or a path P for a folder "P.XXXXXX" beside it. See isValid.
    explicit ScopedTempFolder(const std::string& path);
    // An empty guard; the argument is not used.
    explicit ScopedTempFolder(int);
    virtual ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    bool create(const std::string& path);
    // Removes an owned tree and gives it up; what cannot be removed stays.
    void unlink();

    bool isValid() const;
    std::string getPath() const;
    bool rename(const std::string& target);
    std::string preserve();

private:
    TempPath::Owned owned_;
};

}  // namespace Backup
}  // namespace OVRE
