#pragma once
// The checks made before any path inside a target is built, and the split of a
// target folder into its repository path and target id.

#include <string>

namespace OVRE {
namespace Backup {

// True for a non-empty path; otherwise logs and sets ERR_INVALID_PARAM.
bool isTargetPathValid(const std::string& targetPath);
// True when the target id is one safe path component: not empty, not "." or
// "..", no "/" and no NUL. Otherwise logs and sets ERR_INVALID_PARAM.
bool isTargetPathValid(const std::string& repoPath, const std::string& targetId);
// "/" gives ("", "/"); any other non-empty path (dirname, basename).
bool parseRepoTarget(const std::string& path, std::string& repoPath, std::string& targetId);

}  // namespace Backup
}  // namespace OVRE
