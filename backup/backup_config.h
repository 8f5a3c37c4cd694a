#pragma once
// The backup configuration file of the backup application, where repositories
// ("repo_<id>") and tasks ("task_<id>") live. This system never writes it:
// repository and task maps carry the file's lock token, and no lock can be
// taken here, so every creation, save and removal through them fails.

namespace OVRE {
namespace Backup {

constexpr const char* SZF_BACKUP_CONFIG = "/usr/ovre/etc/ovrebackup.conf";
constexpr const char* SZ_BACKUP_CONFIG_LOCK_TOKEN = "ovrebackup.conf.lock";

}  // namespace Backup
}  // namespace OVRE
