#pragma once
// The information record of one backup target.

#include <cstdint>
#include <string>

namespace OVRE {
namespace Backup {

struct BkpInfo {
    std::string targetId;
    std::string linkKey;
    std::string uniKey;
    std::string bkpType;
    std::string bkpVersion;
    std::string formatType;  // "single", "image" or "cloud_image"
    uint32_t uid = 0;
    std::string userName;
    bool multiVersion = false;
    bool dataEnc = false;
    bool dataComp = false;
    bool enableXattr = false;
    std::string hostName;
};

}  // namespace Backup
}  // namespace OVRE
