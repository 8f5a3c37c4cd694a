#pragma once
// The target manager of a target opened from a folder: the repository folder
// is the option "remote_abs_path", and the key files of a cloud image kept on
// the disk are read under their sequence-id names.

#include <string>

#include "managers/local_tm.h"

namespace OVRE {
namespace Backup {

class TargetManagerBrowseLocal : public TargetManagerLocal {
public:
    explicit TargetManagerBrowseLocal(const Repository& repo);
    ~TargetManagerBrowseLocal() override;

    // "remote_abs_path"; absent: ERR_INVALID_PARAM.
    bool getLocalPath(std::string& path) const override;
    bool isValid() override;
    bool getTargetSpace(const std::string& targetId, long long& size) override;
    bool checkRelinkable(unsigned int uid, const std::string& targetId, const std::string& uniKey) override;
    using TargetManagerLocal::checkRelinkable;
    int verifyPassword(const std::string& targetId, const std::string& uniKey, const std::string& password,
                       EncInfo& info) override;
    int verifyPrivateKey(const std::string& targetId, const std::string& privateKey, EncInfo& info) override;
};

}  // namespace Backup
}  // namespace OVRE
