#include "ovrededup/cloud/manage_target.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

int getLocalCommitedSeqId(const std::string&, const std::string&)
{
    // The writer's control-file readers do not exist yet: no committed id is
    // known, so a cache built on this answer refuses every lookup.
    return -1;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
