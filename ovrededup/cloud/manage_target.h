#pragma once
// Probes of a target kept on a local disk in the cloud image format.

#include <string>

#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// The sequence id that the image's writer last committed, from its local
// control files; -1 when there is none or it cannot be read.
int getLocalCommitedSeqId(const std::string& repoPath, const std::string& targetId);

// Whether the target is a remote-format image kept on a local disk: its writer
// has committed a sequence id and left no local mapping file
// (Control/@writer/seq_mapping). A failure when the control files or the
// mapping file cannot be read.
Result isCloudImageInLocal(const std::string& repoPath, const std::string& targetId, bool& inLocal);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
