#pragma once
// What the temporary file and folder guards share: the name template rule and
// the record of the one path a guard owns.

#include <cstdint>
#include <string>

namespace OVRE {
namespace Backup {
namespace TempPath {

// An empty path gives `defaultTemplate`, a path ending in "XXXXXX" is the
// template itself, any other path P gives "P.XXXXXX" beside P.
std::string makeTemplate(const std::string& path, const std::string& defaultTemplate);
bool isTemplate(const std::string& path);

// The path a guard owns, with a hash that catches a record gone inconsistent.
class Owned {
public:
    bool owns() const;
    const std::string& path() const { return path_; }
    void set(const std::string& absolutePath);
    void clear();

private:
    static uint64_t hash(const std::string& text);

    std::string path_;
    uint64_t hash_ = 0;
};

// rename(2) in the form moveOwned takes.
bool plainRename(const std::string& from, const std::string& to);

// Moves the owned path onto `target` with `move`; the owned path itself is
// refused with a log line naming `kind`. On success the path is no longer owned.
bool moveOwned(Owned& owned, const std::string& target, const char* kind,
               bool (*move)(const std::string& from, const std::string& to));

}  // namespace TempPath
}  // namespace Backup
}  // namespace OVRE
