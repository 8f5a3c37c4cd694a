#pragma once
// Pushes a file's data to the device itself. The desktop system's drive-cache
// flush (F_FULLFSYNC), else its write barrier (F_BARRIERFSYNC), where they
// exist; fsync on every system.

namespace OVRE {
namespace Backup {
namespace Platform {

// 0, or -1 with errno of the last call tried.
int deviceSync(int fd);

}  // namespace Platform
}  // namespace Backup
}  // namespace OVRE
