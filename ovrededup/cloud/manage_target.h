#pragma once
// Probes of a target kept on a local disk in the cloud image format.

#include <string>

namespace OVRE {
namespace Dedup {
namespace Cloud {

// The sequence id that the image's writer last committed, from its local
// control files; -1 when there is none or it cannot be read.
int getLocalCommitedSeqId(const std::string& repoPath, const std::string& targetId);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
