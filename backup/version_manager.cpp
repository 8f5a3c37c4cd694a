/*
 * Gives the base VersionManager its shared parts: it stores the repository and target, accepts any
 * task in setTransferOption, ignores the receive timeout, and forwards the four-argument
 * listVersion to the three-argument form.
 */
#include "backup/version_manager.h"

namespace OVRE {
namespace Backup {

VersionManager::VersionManager(const Repository& repo, const std::string& target) : repository(repo), targetId(target)
{
}

VersionManager::~VersionManager() = default;

bool VersionManager::setTransferOption(const Task& /*task*/)
{
    return true;
}

void VersionManager::setRecvTimeout(int /*seconds*/) {}

bool VersionManager::listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total,
                                 Json::Value& /*extra*/)
{
    return listVersion(option, versions, total);
}

}  // namespace Backup
}  // namespace OVRE
