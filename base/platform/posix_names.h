#pragma once
// POSIX dirname(3) and basename(3) on a private copy of the text. Kept apart
// because <libgen.h> renames `basename` with a macro.

#include <string>

namespace OVRE {
namespace Backup {
namespace Platform {

std::string posixDirname(const std::string& path);
std::string posixBasename(const std::string& path);

}  // namespace Platform
}  // namespace Backup
}  // namespace OVRE
